#pragma once

#include "app/core/placedetails.h"
#include "app/mapsearch.h"
#include "app/screens/trip/tripcontext.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The bottom sheet of one found place: the server's details and reviews over the map item's
// values, links to the place and to directions on the maps web service, and adding the place to
// the itinerary (under the stop chosen on the map, if any) or to the Idea Board.
class PlaceSheet final : public QWidget
{
    Q_OBJECT
public:
    PlaceSheet(TripContext ctx, MapPlace place, std::optional<qint64> locationId, QWidget *parent = nullptr);

    const MapPlace &place() const { return m_place; }
    bool isBusy() const { return m_busy; }
    bool isLoadingDetails() const { return m_loadingDetails; }
    QUrl mapsUrl() const;
    QUrl directionsUrl() const;

    // Opens the sheet over `context` and completes when it has closed.
    static QCoro::Task<> show(QWidget *context, TripContext ctx, MapPlace place, std::optional<qint64> locationId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> fetchDetails();
    QCoro::Task<> addTo(QString kind, Json entry, QString doneText);
    void addToItinerary();
    void addToIdeas();
    void launch(const QUrl &url);
    void setBusy(bool busy);
    void remeasure();
    void renderFields();
    void renderReviews();
    QWidget *reviewBlock(const QString &label, const std::optional<SourceReviews> &reviews);

    TripContext m_ctx;
    MapPlace m_place;
    std::optional<qint64> m_locationId;
    QUrl m_webBase;

    std::optional<PlaceDetails> m_details;
    bool m_loadingDetails = true;
    bool m_detailsFailed = false;
    bool m_busy = false;

    QList<QBoxLayout *> m_buttonRows;
    QVBoxLayout *m_fields = nullptr;
    QVBoxLayout *m_reviews = nullptr;
    QPushButton *m_addItinerary = nullptr;
    QPushButton *m_addIdeas = nullptr;
};
