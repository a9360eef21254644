/*
 * Shows one album of a trip as a three-column photo grid, and runs the actions on it: adding,
 * viewing, deleting, sending and saving photos. What is drawn comes from the trip graph: redraw()
 * looks the album up again whenever the graph is replaced, so adding and deleting go to the
 * server, reload the trip and let the new graph bring the change. The actions are coroutines that
 * can outlive the screen, so they hold a QPointer to it and check that after waiting before they
 * touch members. Most of them emit actionFinished on leaving, whether they succeeded or not.
 */
#include "app/screens/photos/albumscreen.h"

#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/deviceservices.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/photos/photorules.h"
#include "app/screens/photos/phototile.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/seammediaprep.h"
#include "app/session.h"
#include "engine/appentry.h"
#include "engine/binarymessenger.h"
#include "engine/serviceregistry.h"
#include "platform/services/fileopener.h"
#include "platform/services/imagechooser.h"
#include "platform/services/privatetempfiles.h"
#include "platform/services/sharesheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/longlist.h"
#include "platform/ui/recordlistmodel.h"
#include "platform/ui/remoteimages.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/spinner.h"
#include "platform/ui/images.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace photos;

namespace {

constexpr int kColumns = 3;
// Between the tiles of a line, and between lines.
constexpr int kGap = 8;
constexpr int kLineGap = 10;

// Gives nullopt only when the file can't be opened; an empty file gives an empty array, so the
// caller can tell the two apart.
std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The photo in the dialog: a spinner until its bytes arrive, then the whole photo.
class PhotoView final : public QWidget
{
public:
    PhotoView()
    {
        setObjectName(QStringLiteral("photoView"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_spinner = new ui::Spinner;
        m_spinner->setObjectName(QStringLiteral("photoSpinner"));
        m_spinner->setFixedHeight(160);
        column->addWidget(m_spinner, 0, Qt::AlignCenter);
    }
    // The photo as it shows: no larger than the dialog's square, proportions kept.
    static QImage fitted(const QImage &image)
    {
        // The box is 420 by 420 cut down to the image's own size, so small photos are not
        // enlarged: 1000x500 becomes 420x210, 300x1000 becomes 126x420, and 200x100 stays as it
        // is.
        return image.scaled(QSize(420, 420).boundedTo(image.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // Expects an image already passed through fitted(); nothing is scaled here. Call either this
    // or showUnreadable(), and once, since each call adds another label to the layout.
    void showImage(const QImage &fittedImage)
    {
        auto *label = replaceSpinner(QStringLiteral("photoImage"));
        label->setPixmap(QPixmap::fromImage(fittedImage));
    }
    // Bytes that arrived but are no image: say so rather than spin on.
    void showUnreadable()
    {
        auto *label = replaceSpinner(QStringLiteral("photoUnreadable"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setMinimumHeight(160);
        label->setText(QStringLiteral("This photo can’t be shown: its file is not an image this device can read."));
    }

private:
    // Deletes the spinner at once, which also takes it out of the layout, and puts an empty
    // centred label in its place for the caller to fill.
    QLabel *replaceSpinner(const QString &objectName)
    {
        delete m_spinner;
        m_spinner = nullptr;
        auto *label = new QLabel;
        label->setObjectName(objectName);
        label->setAlignment(Qt::AlignCenter);
        layout()->addWidget(label);
        return label;
    }

private:
    ui::Spinner *m_spinner = nullptr;
};

// The value the dialog's delete action closes with; openPhoto compares the dialog's result with it
// to tell a delete from a plain close.
const QString kDelete = QStringLiteral("delete");

} // namespace

// An album that is not a JSON object is replaced by an empty one, so later lookups in m_opened can
// rely on having an object.
AlbumScreen::AlbumScreen(const TripContext &context, Json album, QWidget *parent)
    : ui::Page(parent)
    , m_context(context)
    , m_opened(album.is_object() ? std::move(album) : Json::object())
{
    setObjectName(QStringLiteral("AlbumScreen"));
    setTitleBottom(tripHomeBarBottom());
    m_prep = std::make_unique<SeamMediaPrep>(messenger());

    m_addButton = new QPushButton(ui::icon(QStringLiteral("add_photo_alternate")), QStringLiteral("Add photos"));
    m_addButton->setObjectName(QStringLiteral("addPhotosButton"));
    connect(m_addButton, &QPushButton::clicked, this, [this] { addPhotos(); });
    setFloatingButton(m_addButton);

    m_stack = new QStackedWidget;
    auto *spinner = new ui::Spinner;
    spinner->setObjectName(QStringLiteral("albumSpinner"));
    auto *spinnerBox = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    // The spinner page has to be added first: redraw() selects it as index 0, while the other two
    // pages are selected by pointer.
    m_stack->addWidget(spinnerBox);
    m_empty = new QLabel(QStringLiteral("No photos in this album yet. Tap Add photos and pick a handful from your "
                                        "library."));
    m_empty->setObjectName(QStringLiteral("emptyAlbumText"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMargin(24);
    m_stack->addWidget(m_empty);
    m_model = new ui::RecordListModel(this);
    m_images = new ui::RemoteImages(this);
    m_grid = new ui::LongList;
    m_grid->setObjectName(QStringLiteral("photoGrid"));
    m_grid->setRowsAroundAfterFirstPaint(true);
    m_grid->setColumns(kColumns);
    m_grid->setColumnGap(kGap);
    m_grid->setSpacing(kLineGap);
    m_grid->setTopPadding(12);
    // Rows are matched to photos by position in m_photos. A row past its end gets no widget.
    m_grid->setRowFactory([this](const QModelIndex &index) -> QWidget * {
        return size_t(index.row()) < m_photos.size() ? photoTile(m_photos[size_t(index.row())]) : nullptr;
    });
    // The cast holds because the row factory makes nothing but PhotoTile widgets. Binding hands an
    // existing tile the record now at its row.
    m_grid->setRowBinder([this](QWidget *row, const QModelIndex &index) {
        static_cast<PhotoTile *>(row)->showPhoto(m_photos[size_t(index.row())]);
        return true;
    });
    m_grid->setModel(m_model);
    m_stack->addWidget(m_grid);
    setBody(m_stack);

    // The signal covers later graphs only, so the first drawing is done by hand right after
    // connecting.
    connect(m_context.source(), &TripGraphSource::graphReplaced, this, [this] { redraw(); });
    redraw();
}

// Defined here, where the types held by the unique_ptr members are complete and can be deleted.
AlbumScreen::~AlbumScreen() = default;

// Prefers the platform's messenger. Without one, the screen makes its own on first use and returns
// that same object from then on, so the reference is good only as long as the screen lives.
engine::BinaryMessenger &AlbumScreen::messenger()
{
    const engine::AppContext *platform = m_context.session().platform();
    if (platform && platform->messenger)
        return *platform->messenger;
    if (!m_ownMessenger)
        m_ownMessenger = std::make_unique<engine::BinaryMessenger>();
    return *m_ownMessenger;
}

// Returns the graph's current record for the opened album, or the record the screen was opened
// with when the graph has none. Either way the result is an object, which photosOf() relies on.
Json AlbumScreen::album() const
{
    // Looked up in the graph where it lies: the albums hold every photo record, too many to copy.
    const std::optional<qint64> id = pickInt(m_opened, {"id"});
    // The shared pointer keeps this graph alive during the search, even if the source moves on to
    // another.
    const std::shared_ptr<const Json> graph = m_context.graph();
    if (const auto albums = graph->is_object() ? graph->find("albums") : graph->end();
        albums != graph->end() && albums->is_array()) {
        for (const Json &record : *albums) {
            if (record.is_object() && pickInt(record, {"id"}) == id)
                return record;
        }
    }
    return m_opened;
}

std::vector<Json> AlbumScreen::photosOf(const Json &album)
{
    const auto it = album.find("photos");
    return it == album.end() ? std::vector<Json>() : asMapList(*it);
}

// Gives 0 when the opened record has no usable id.
qint64 AlbumScreen::albumId() const
{
    // The album found in the graph is the one with the opened record's id.
    return pickInt(m_opened, {"id"}).value_or(0);
}

void AlbumScreen::redraw()
{
    const Json record = album();
    setTitle(textOr(record, "name", QStringLiteral("Album")));
    m_addButton->setEnabled(!m_busy);
    // While an add runs, a replaced graph changes only the title. Model and m_photos are both left
    // alone, so they stay in step until the add ends and redraws.
    if (m_busy) {
        m_stack->setCurrentIndex(0);
        return;
    }
    std::vector<Json> list = photosOf(record);
    // A tile is made again only when its photo's record changed; its image then loads anew.
    QList<ui::RecordListModel::Row> rows;
    // Each row carries the photo's id and its whole record as text, which is what reveals a
    // change. A photo without an id gets a negative one from its position, -1 for the first and -3
    // for the third, so such rows differ from each other and from ordinary positive ids.
    for (size_t i = 0; i < list.size(); ++i)
        rows.append({pickInt(list[i], {"id"}).value_or(-qint64(i) - 1), QString(), QByteArray::fromStdString(list[i].dump())});
    // m_photos must be filled before setRows(), because the row factory and binder read it by row
    // number.
    m_photos = std::move(list);
    m_model->setRows(std::move(rows));
    m_stack->setCurrentWidget(m_photos.empty() ? static_cast<QWidget *>(m_empty) : m_grid);
}

QWidget *AlbumScreen::photoTile(const Json &photo)
{
    // Made inside the grid, so that the tile is not moved and styled again once made.
    auto *tile = new PhotoTile(m_context, albumId(), photo, m_images, m_grid->widget());
    // The callbacks use the record the tile hands over rather than capturing `photo`, since the
    // binder can give the same tile another record later.
    tile->setOnTap([this](const Json &shown) { openPhoto(shown); });
    tile->setOnLongPress([this](const Json &shown) { savePhoto(shown); });
    return tile;
}

// Writes the bytes to a private temporary file and returns its path. A missing service and a
// failed write both give nullopt.
std::optional<QString> AlbumScreen::tempFile(const Json &photo, const QByteArray &bytes)
{
    const engine::AppContext *platform = m_context.session().platform();
    auto *files = platform && platform->services ? platform->services->find<platform::PrivateTempFiles>() : nullptr;
    if (!files)
        return std::nullopt;
    const platform::TempFileResult written = files->writeFile(tempFileName(photo), bytes);
    if (!written.ok())
        return std::nullopt;
    return written.path;
}

QCoro::Task<> AlbumScreen::addPhotos()
{
    if (m_busy)
        co_return;
    QPointer<AlbumScreen> self(this);
    // Declared after the busy check, so a refused second add emits nothing, while a cancelled
    // chooser or a failed upload still does.
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    const engine::AppContext *platform = m_context.session().platform();
    platform::ImageChooser *chooser = platform && platform->services
                                          ? platform->services->find<platform::ImageChooser>()
                                          : nullptr;
    if (!chooser)
        co_return;
    const QList<platform::ChosenFile> images = co_await chooser->chooseImages(this, true);
    if (!self || !ui::Navigator::isMounted(self) || images.isEmpty())
        co_return;

    // Set only once photos were picked, so cancelling the chooser leaves the grid showing.
    m_busy = true;
    redraw();
    // Guards run in reverse order of declaration: busy is cleared and the grid redrawn first, then
    // actionFinished is emitted, so its listeners find the screen settled.
    auto clearBusy = qScopeGuard([self] {
        if (self && ui::Navigator::isMounted(self)) {
            self->m_busy = false;
            self->redraw();
        }
    });

    // A copy in the coroutine's frame, so the upload and reload below need nothing from the
    // screen.
    const TripContext context = m_context;
    const Json record = album();
    const qint64 id = albumId();
    QMap<QString, QString> metadata;
    metadata.insert(QStringLiteral("trip"), context.trip().name());
    metadata.insert(QStringLiteral("album"), textOr(record, "name"));
    SeamMediaPrep *prep = m_prep.get();
    std::vector<Json> prepared;
    bool onServer = false;
    try {
        for (const platform::ChosenFile &image : images) {
            const std::optional<QByteArray> bytes = readBytes(image.path);
            // One unreadable file ends the whole add: if the second of three can't be opened, none
            // is sent.
            if (!bytes)
                co_return;
            // Keeps what follows the last slash: "/tmp/pick/a.jpg" gives "a.jpg".
            const QString name = image.path.section(u'/', -1);
            const MediaToAttach media = co_await prep->prepare(*bytes, name, metadata);
            if (!self)
                co_return;
            // A single photo stored on the server is enough for the notice at the end, which
            // appears once however many there were.
            if (media.storageBackend == QStringLiteral("server"))
                onServer = true;
            prepared.push_back(media.toJson());
        }
    } catch (const std::exception &) {
        // A photo that cannot be prepared ends the add before anything is sent.
        co_return;
    }

    try {
        co_await context.api().addPhotos(context.tripId(), id, std::move(prepared));
        // Runs even if the screen was closed during the upload, so the rest of the trip still
        // learns of the new photos.
        co_await context.reload();
    } catch (const ApiException &failure) {
        if (self && ui::Navigator::isMounted(self))
            ui::showSnackBar(self, failure.message());
        co_return;
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    if (onServer)
        ui::showSnackBar(self,
                         QStringLiteral("iCloud media isn’t available on this device yet — these photos were "
                                        "stored on the server instead."),
                         std::chrono::seconds(4));
}

// Builds the dialog, starts the download beside it, then waits for the dialog to close. Deleting
// happens only after that, when the dialog's result is kDelete.
QCoro::Task<> AlbumScreen::openPhoto(Json photo)
{
    const std::optional<qint64> photoId = pickInt(photo, {"id"});
    if (!photoId)
        co_return;
    QPointer<AlbumScreen> self(this);
    const TripContext context = m_context;
    const qint64 album = albumId();

    auto *modal = new ui::Modal(this, ui::Modal::Kind::Dialog);
    modal->setObjectName(QStringLiteral("photoDialog"));
    modal->setTitle(textOr(photo, "name", QStringLiteral("Photo")));
    auto *view = new PhotoView;
    modal->setContent(view);
    const std::optional<AppUser> &user = context.session().user();
    if (addedBy(photo, user ? user->id : std::nullopt)) {
        modal->addAction(QStringLiteral("Delete my photo"), kDelete, ui::Modal::ActionStyle::Destructive)
            ->setObjectName(QStringLiteral("deletePhotoButton"));
    }
    QPushButton *send = modal->addButton(QStringLiteral("Send / save"));
    send->setObjectName(QStringLiteral("sendPhotoButton"));
    // The lambda keeps its own copy of the record, so the button does not depend on this
    // coroutine's `photo`, which is moved away for a delete.
    connect(send, &QPushButton::clicked, this, [this, photo] { sendPhoto(photo); });
    if (textOr(photo, "storage_backend") != QStringLiteral("cloudkit")) {
        QPushButton *save = modal->addButton(QStringLiteral("Save to trip album"));
        save->setObjectName(QStringLiteral("saveToAlbumButton"));
        // Lets saveToTripAlbum() find out whether the dialog was closed while it was working.
        QPointer<ui::Modal> dialog(modal);
        connect(save, &QPushButton::clicked, this, [this, photo, dialog] { saveToTripAlbum(photo, dialog); });
    }
    modal->addDismissAction(QStringLiteral("Close"))->setObjectName(QStringLiteral("closeButton"));

    // The dialog's photo, fetched on its own; a failed fetch leaves the spinner.
    QPointer<PhotoView> viewGuard(view);
    // What it needs comes as arguments, which its frame keeps: a capture would live in this
    // lambda, gone once the dialog closes, while the fetch or decode may still run.
    auto load = [](TripContext context, qint64 album, qint64 id, QPointer<PhotoView> viewGuard) -> QCoro::Task<> {
        try {
            QByteArray bytes = co_await context.api().downloadPhoto(context.tripId(), album, id);
            if (!viewGuard)
                co_return;
            QCoro::Task<QImage> decoding = ui::decodeImage(std::move(bytes), &PhotoView::fitted);
            const QImage image = co_await std::move(decoding);
            if (!viewGuard)
                co_return;
            if (image.isNull())
                viewGuard->showUnreadable();
            else
                viewGuard->showImage(image);
        } catch (const std::exception &) {
        }
    };
    // Not awaited: the task starts at once and carries on after its handle is dropped, so the
    // dialog opens without waiting for the photo.
    load(context, album, *photoId, viewGuard);

    const std::optional<QVariant> result = co_await modal->run();
    if (self && result && result->toString() == kDelete)
        co_await self->deletePhoto(std::move(photo));
}

// The tile stays until the server has accepted the delete and the trip is reloaded; a failure
// leaves the grid unchanged.
QCoro::Task<> AlbumScreen::deletePhoto(Json photo)
{
    QPointer<AlbumScreen> self(this);
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    const std::optional<qint64> photoId = pickInt(photo, {"id"});
    if (!photoId)
        co_return;
    const TripContext context = m_context;
    const qint64 album = albumId();
    try {
        co_await context.api().deletePhoto(context.tripId(), album, *photoId);
        co_await context.reload();
    } catch (const ApiException &failure) {
        if (self && ui::Navigator::isMounted(self))
            ui::showSnackBar(self, failure.message());
        co_return;
    } catch (const std::exception &) {
        co_return;
    }
    if (self && ui::Navigator::isMounted(self))
        self->redraw();
}

// Downloads the photo into a temporary file for sendPhoto() and savePhoto(). Any failure, from a
// missing id to a failed write, comes back as nullopt without a message.
QCoro::Task<std::optional<QString>> AlbumScreen::photoFile(Json photo)
{
    QPointer<AlbumScreen> self(this);
    const std::optional<qint64> photoId = pickInt(photo, {"id"});
    if (!photoId)
        co_return std::nullopt;
    const TripContext context = m_context;
    QByteArray bytes;
    try {
        bytes = co_await context.api().downloadPhoto(context.tripId(), albumId(), *photoId);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    // tempFile() reads the screen's context, so it must not be called once the screen is gone.
    if (!self)
        co_return std::nullopt;
    co_return tempFile(photo, bytes);
}

QCoro::Task<> AlbumScreen::sendPhoto(Json photo)
{
    QPointer<AlbumScreen> self(this);
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    const std::optional<QString> path = co_await photoFile(photo);
    if (!self)
        co_return;
    const engine::AppContext *platform = m_context.session().platform();
    auto *sheet = platform && platform->services ? platform->services->find<platform::ShareSheet>() : nullptr;
    if (!path || !sheet)
        co_return;
    platform::ShareRequest request;
    request.subject = textOr(photo, "name");
    request.files = QStringList{*path};
    co_await sheet->share(this, std::move(request));
}

QCoro::Task<> AlbumScreen::saveToTripAlbum(Json photo, QPointer<ui::Modal> dialog)
{
    QPointer<AlbumScreen> self(this);
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    const std::optional<qint64> photoId = pickInt(photo, {"id"});
    if (!photoId)
        co_return;
    const TripContext context = m_context;
    // This may be the screen's own messenger, so it is used only after the check that follows the
    // download.
    engine::BinaryMessenger &channels = messenger();
    const QString tripName = context.trip().name();
    const QString fileName = photoFileName(photo);
    bool saved = false;
    try {
        const QByteArray bytes = co_await context.api().downloadPhoto(context.tripId(), albumId(), *photoId);
        if (!self)
            co_return;
        saved = co_await DeviceServices::savePhotoToTripAlbum(channels, bytes, tripName, fileName);
    } catch (const std::exception &) {
        co_return;
    }
    // The outcome is reported only while the dialog is still open; closing it early does not stop
    // the save, only the message.
    if (!self || !dialog || !dialog->isVisible())
        co_return;
    ui::showSnackBar(self, saved ? QStringLiteral("Saved into your “") + tripName + QStringLiteral("” Photos album.")
                                 : QStringLiteral("Saving to the trip album isn’t available on this device — use "
                                                  "Send / save instead."));
}

// Hands a temporary copy of the photo to the platform's file opener; unlike saveToTripAlbum(), it
// puts nothing into an album itself.
QCoro::Task<> AlbumScreen::savePhoto(Json photo)
{
    QPointer<AlbumScreen> self(this);
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    const std::optional<QString> path = co_await photoFile(photo);
    if (!self)
        co_return;
    const engine::AppContext *platform = m_context.session().platform();
    auto *opener = platform && platform->services ? platform->services->find<platform::FileOpener>() : nullptr;
    if (path && opener)
        opener->openFile(*path);
}
