/*
 * Shows the albums of the trip graph as a column of cards, rebuilt whole by showAlbums on each
 * change. Creating an album or coming back from one ends in refreshAlbums, which reloads the trip
 * and draws from the new graph; a graph replaced elsewhere redraws through the source's signal.
 * The actions are coroutines that can outlive the screen, so each holds a QPointer to it and
 * checks that before touching members after a wait.
 */
#include "app/screens/photos/photosscreen.h"

#include "app/core/apiclient.h"
#include "app/core/apifailure.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/photos/albumscreen.h"
#include "app/screens/photos/photorules.h"
#include "app/screens/shared/plainlabel.h"
#include "app/screens/shared/tappablecard.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/theme.h"
#include "platform/ui/card.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scrollcolumn.h"
#include "platform/ui/snackbarhost.h"
#include "platform/ui/textfield.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace photos;

QWidget *createPhotosScreen(const TripContext &context)
{
    return new PhotosScreen(context);
}

PhotosScreen::PhotosScreen(const TripContext &context, QWidget *parent)
    : ui::Page(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("PhotosScreen"));
    setTitle(QStringLiteral("Photos"));
    setTitleBottom(tripHomeBarBottom());

    auto *fab = new QPushButton(ui::icon(QStringLiteral("create_new_folder")), QStringLiteral("New album"));
    fab->setObjectName(QStringLiteral("newAlbumButton"));
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    connect(fab, &QPushButton::clicked, this, [this] { newAlbum(); });
    setFloatingButton(fab);

    m_list = new ui::ScrollColumn;
    m_list->setObjectName(QStringLiteral("albumList"));
    m_list->setPadding(16);
    m_list->setSpacing(12);
    setBody(m_list);
    setRefreshHandler([this]() -> QCoro::Task<> { return refreshAlbums(); });

    // The list is the trip graph's: it follows every reload of the hub.
    connect(m_context.source(), &TripGraphSource::graphReplaced, this, [this] { showAlbums(); });
    // The signal covers later changes only, so the albums already in the graph are drawn here.
    showAlbums();
}

void PhotosScreen::showAlbums()
{
    // Everything is built anew, the intro included, so repeated calls do not add cards twice.
    m_list->clear();
    auto *intro = plainLabel(QStringLiteral("One shared spot for the group’s photos — no more texting pictures to "
                                            "everyone one by one. Anyone can create an album and anyone can add to "
                                            "any album; only the person who added a photo can delete it."),
                             QStringLiteral("photosIntro"));
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme::muted).name()));
    m_list->addWidget(intro);

    const std::vector<Json> albums = m_context.albums();
    if (albums.empty()) {
        auto *card = new ui::Card;
        card->setObjectName(QStringLiteral("noAlbumsCard"));
        card->column()->addWidget(plainLabel(QStringLiteral("No albums yet. Tap New album to start one — “Dinner "
                                                            "Night Out”, the slope you skied, the get-together…"),
                                             QStringLiteral("noAlbumsText")));
        m_list->addWidget(card);
    }
    for (const Json &album : albums)
        m_list->addWidget(albumCard(album));
    m_list->addStretch();
}

QWidget *PhotosScreen::albumCard(const Json &album)
{
    // The handler holds its own copy of the record, since the vector it came from ends with
    // showAlbums.
    auto *card = new TappableCard([this, album] { openAlbum(album); });
    card->setObjectName(QStringLiteral("albumCard"));
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto *icon = new QLabel;
    icon->setPixmap(ui::iconPixmap(QStringLiteral("photo_album"), 32, QColor::fromRgba(0xFFEC4899), devicePixelRatioF()));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = plainLabel(textOr(album, "name", QStringLiteral("Album")), QStringLiteral("albumName"));
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // The count comes from the record; without a usable photo_count the card reads “0 photo(s)”.
    const qint64 count = pickInt(album, {"photo_count"}).value_or(0);
    auto *subtitle = plainLabel(QString::number(count) + QStringLiteral(" photo(s)"), QStringLiteral("albumCount"));
    subtitle->setProperty("role", QStringLiteral("secondary"));
    texts->addWidget(name);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *chevron = new QLabel;
    chevron->setPixmap(ui::iconPixmap(QStringLiteral("chevron_right"), 22, QColor::fromRgba(theme::muted), devicePixelRatioF()));
    row->addWidget(chevron);
    card->column()->addLayout(row);
    return card;
}

QCoro::Task<> PhotosScreen::refreshAlbums()
{
    QPointer<PhotosScreen> self(this);
    // Copied into the coroutine's frame, so that the reload does not depend on m_context if the
    // screen is deleted meanwhile.
    const TripContext context = m_context;
    co_await context.reload();
    // A screen that is alive but no longer mounted is not redrawn.
    if (self && ui::Navigator::isMounted(self))
        self->showAlbums();
}

// The record is taken by value and so belongs to the coroutine, which can move it into the new
// screen.
QCoro::Task<> PhotosScreen::openAlbum(Json album)
{
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    QPointer<PhotosScreen> self(this);
    co_await nav->push(new AlbumScreen(m_context, std::move(album)), QStringLiteral("album"));
    // Photos may have been added or deleted in the album, which changes the counts on the cards.
    if (self && ui::Navigator::isMounted(self))
        co_await self->refreshAlbums();
}

QCoro::Task<> PhotosScreen::newAlbum()
{
    QPointer<PhotosScreen> self(this);
    // Runs on every way out, be it cancel, an empty name, success or failure; a deleted screen
    // emits nothing.
    auto finished = qScopeGuard([self] {
        if (self)
            Q_EMIT self->actionFinished();
    });
    auto *modal = new ui::Modal(this, ui::Modal::Kind::Dialog);
    modal->setObjectName(QStringLiteral("newAlbumDialog"));
    modal->setTitle(QStringLiteral("New album"));
    auto *field = new ui::TextField(QStringLiteral("Album name"));
    field->setObjectName(QStringLiteral("albumNameField"));
    field->lineEdit()->setPlaceholderText(QStringLiteral("Dinner Night Out, Slope Day, …"));
    modal->setContent(field);
    modal->addDismissAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("cancelButton"));
    QPushButton *create = modal->addButton(QStringLiteral("Create"), ui::Modal::ActionStyle::Filled);
    create->setObjectName(QStringLiteral("createButton"));
    // If the field is gone when the button is pressed, the dialog ends with an empty text, which
    // counts as no name.
    QPointer<ui::TextField> fieldGuard(field);
    connect(create, &QPushButton::clicked, modal, [modal, fieldGuard] {
        modal->finish(fieldGuard ? fieldGuard->text().trimmed() : QString());
    });
    // Enter takes the same path as the button, trimming included.
    connect(field->lineEdit(), &QLineEdit::returnPressed, create, &QPushButton::click);
    field->lineEdit()->setFocus();
    const std::optional<QVariant> result = co_await modal->run();
    if (!self || !result)
        co_return;
    const QString name = result->toString();
    // A name of blanks only was trimmed to nothing: “Create” then closes the dialog and makes no
    // album.
    if (name.isEmpty())
        co_return;

    // From here on the album is created even if the screen goes; only the refresh and the message
    // need it.
    const TripContext context = m_context;
    try {
        co_await context.api().createAlbum(context.tripId(), name);
        if (self)
            co_await self->refreshAlbums();
    } catch (const ApiException &failure) {
        if (self && ui::Navigator::isMounted(self))
            ui::showSnackBar(self, failure.message());
    }
}
