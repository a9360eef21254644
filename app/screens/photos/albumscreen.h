#pragma once

#include "app/core/json.h"
#include "app/screens/trip/tripcontext.h"
#include "platform/ui/page.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class SeamMediaPrep;
namespace engine {
class BinaryMessenger;
}
namespace ui {
class LongList;
class Modal;
class RecordListModel;
class RemoteImages;
}

// One shared album as a grid of photos: adds photos from the device, opens, sends, saves and
// (for the user's own photos) deletes them.
class AlbumScreen final : public ui::Page
{
    Q_OBJECT
public:
    AlbumScreen(const TripContext &context, Json album, QWidget *parent = nullptr);
    ~AlbumScreen() override;

    bool isBusy() const { return m_busy; }

    // The album as the trip graph holds it now, else the record the screen was opened with.
    Json album() const;
    // The photo records of an album record.
    static std::vector<Json> photosOf(const Json &album);
    qint64 albumId() const;

    QCoro::Task<> addPhotos();
    // The photo dialog; nothing for a photo without an id.
    QCoro::Task<> openPhoto(Json photo);
    // Opens the photo with the desktop's default application.
    QCoro::Task<> savePhoto(Json photo);
    QCoro::Task<> deletePhoto(Json photo);

Q_SIGNALS:
    // An action of the screen has run to its end (tests wait for it).
    void actionFinished();

private:
    QCoro::Task<> sendPhoto(Json photo);
    QCoro::Task<> saveToTripAlbum(Json photo, QPointer<ui::Modal> dialog);
    // Writes the bytes under the photo's file name in the private temporary folder.
    std::optional<QString> tempFile(const Json &photo, const QByteArray &bytes);
    // Downloads the photo into a private temporary file; none when the photo has no id, the
    // download or the write fails, or the screen has gone meanwhile.
    QCoro::Task<std::optional<QString>> photoFile(Json photo);
    engine::BinaryMessenger &messenger();
    void redraw();
    QWidget *photoTile(const Json &photo);

    TripContext m_context;
    Json m_opened;
    bool m_busy = false;
    std::unique_ptr<engine::BinaryMessenger> m_ownMessenger;
    std::unique_ptr<SeamMediaPrep> m_prep;

    QPushButton *m_addButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_empty = nullptr;
    ui::LongList *m_grid = nullptr;
    ui::RecordListModel *m_model = nullptr;
    ui::RemoteImages *m_images = nullptr;
    // The photos shown, one a tile of the grid.
    std::vector<Json> m_photos;
};
