/*
 * Declares a panel that reaches its surroundings through two callbacks: it asks one for the
 * current stop id when a search starts and gives the picked place to the other. The public
 * coroutines report failures in message() rather than by throwing standard exceptions to the
 * caller.
 */
#pragma once

#include "app/mapsearch.h"
#include "app/screens/trip/tripcontext.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace engine {
class BinaryMessenger;
}
namespace ui {
class TextField;
}

// The "Find things to do" panel of the activity editor: searches around the chosen stop or a US
// ZIP code through the host's map search and hands the tapped result back to the editor.
class ThingsToDoFinder final : public QWidget
{
    Q_OBJECT
public:
    using LocationId = std::function<std::optional<qint64>()>;
    using PickHandler = std::function<void(const MapPlace &place)>;

    ThingsToDoFinder(TripContext ctx, LocationId locationId, PickHandler onPick, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    // The reference shows the live list, whose contents change when a search starts or ends and
    // when a result is picked; copy it to keep it.
    const QList<MapPlace> &results() const { return m_results; }
    std::optional<QString> message() const { return m_message; }

    QCoro::Task<> searchZip();
    QCoro::Task<> searchNearLocation();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // These three let exceptions through, so they are to be awaited from searchZip() or
    // searchNearLocation(), which catch them.
    QCoro::Task<> runZipSearch();
    QCoro::Task<> runStopSearch();
    QCoro::Task<> searchArea(double latitude, double longitude);
    void endWithFailure(const std::exception &failure);
    engine::BinaryMessenger *messenger() const;
    void setBusy(bool busy);
    void setMessage(std::optional<QString> message);
    void setResults(QList<MapPlace> results);
    void pick(const MapPlace &place);

    TripContext m_ctx;
    LocationId m_locationId;
    PickHandler m_onPick;

    bool m_busy = false;
    QList<MapPlace> m_results;
    // No value means the label is hidden.
    std::optional<QString> m_message;

    QPushButton *m_nearButton = nullptr;
    ui::TextField *m_zip = nullptr;
    QPushButton *m_zipButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_messageLabel = nullptr;
    QVBoxLayout *m_resultRows = nullptr;
};
