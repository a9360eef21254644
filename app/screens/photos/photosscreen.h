#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QCoro/QCoroTask>

namespace ui {
class ScrollColumn;
}

// The trip's shared photo albums as cards: opens an album and creates new ones.
class PhotosScreen final : public ui::Page
{
    Q_OBJECT
public:
    explicit PhotosScreen(const TripContext &context, QWidget *parent = nullptr);

    // Loads the trip again, then shows its albums (also the refresh action).
    QCoro::Task<> refreshAlbums();
    QCoro::Task<> newAlbum();

Q_SIGNALS:
    // An action of the screen has run to its end (tests wait for it).
    void actionFinished();

private:
    QCoro::Task<> openAlbum(Json album);
    void showAlbums();
    QWidget *albumCard(const Json &album);

    TripContext m_context;
    ui::ScrollColumn *m_list = nullptr;
};
