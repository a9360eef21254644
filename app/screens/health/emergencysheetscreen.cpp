/*
 * Fetches one member's emergency sheet and shows it, with actions to share the member's card as
 * text and to open the insurance card photo. The constructor builds the page and starts load(),
 * which stores either the sheet or an error text; redraw() then turns that stored state into what
 * the loader shows. share() and viewInsuranceCard() make requests of their own and leave the
 * stored state alone. After waiting on the server, the coroutines check that the screen still
 * exists and is mounted before they touch it.
 */
#include "app/screens/health/emergencysheetscreen.h"

#include "app/core/apiclient.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/health/emergencysheetview.h"
#include "app/screens/health/healthtext.h"
#include "app/screens/trip/graphloader.h"
#include "app/core/apifailure.h"
#include "app/session.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/sharesheet.h"
#include "platform/ui/buttons.h"
#include "platform/ui/icons.h"
#include "platform/ui/modal.h"
#include "platform/ui/navigator.h"
#include "platform/ui/images.h"

#include <QAction>
#include <QImage>
#include <QUrl>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

EmergencySheetScreen::EmergencySheetScreen(const TripContext &context, qint64 userId, const QString &name, QWidget *parent)
    : ui::Page(parent), m_ctx(context), m_userId(userId), m_name(name)
{
    setObjectName(QStringLiteral("EmergencySheetScreen"));
    setTitle(name + QStringLiteral(" — emergency sheet"));
    m_share = new QAction(ui::icon(QStringLiteral("share")), QStringLiteral("Share emergency card"), this);
    m_share->setObjectName(QStringLiteral("shareAction"));
    m_share->setToolTip(QStringLiteral("Share emergency card (email, text, print…)"));
    // Stays off until redraw() finds a sheet, so nothing can be shared while the first load runs
    // or after it fails.
    m_share->setEnabled(false);
    connect(m_share, &QAction::triggered, this, [this] { share(); });
    addTitleAction(m_share);
    setTitleBottom(tripHomeBarBottom());
    m_loader = new GraphLoader;
    m_loader->setObjectName(QStringLiteral("sheetLoader"));
    connect(m_loader, &ui::LoadSwitch::retryRequested, this, [this] { load(); });
    setBody(m_loader);
    // Puts the loader in its waiting state before load() sends the request. Both need m_share and
    // m_loader, so they come last.
    redraw();
    load();
}

QCoro::Task<> EmergencySheetScreen::load()
{
    QPointer<EmergencySheetScreen> self(this);
    // Copied into the coroutine, so the request doesn't depend on the screen's members if the
    // screen goes away while it runs.
    const TripContext ctx = m_ctx;
    const qint64 userId = m_userId;
    Json sheet;
    try {
        Json reply = co_await ctx.api().emergencySheet(ctx.tripId(), userId);
        // A reply that isn't an object counts as an empty sheet, which the view shows with its
        // "None listed" texts.
        sheet = reply.is_object() ? reply : Json::object();
    } catch (const std::exception &failure) {
        if (!self || !ui::Navigator::isMounted(self))
            co_return;
        m_loading = false;
        // m_sheet is left as it was: a sheet fetched earlier stays on show, since redraw() looks
        // at the error only when there is no sheet.
        m_error = failureMessage(failure);
        redraw();
        co_return;
    }
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    m_sheet = std::move(sheet);
    m_loading = false;
    m_error.reset();
    redraw();
}

// Without a sheet the loader shows waiting or the error with its retry. With one, the whole
// content is built anew from m_sheet and handed to the loader.
void EmergencySheetScreen::redraw()
{
    m_share->setEnabled(m_sheet.has_value());
    if (!m_sheet) {
        m_loader->setState(m_loading, m_error);
        return;
    }
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sheetContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->addWidget(new EmergencySheetView(*m_sheet), 1);
    // The button depends on the server's flag, so the photo itself is not requested until the
    // button is pressed.
    if (health::isTrue(health::mapOf(*m_sheet, "profile"), "has_insurance_card")) {
        auto *view = ui::outlinedButton(QStringLiteral("View insurance card"), QStringLiteral("badge"));
        view->setObjectName(QStringLiteral("viewInsuranceCardButton"));
        connect(view, &QPushButton::clicked, this, [this] { viewInsuranceCard(); });
        layout->addWidget(view, 0, Qt::AlignHCenter);
    }
    m_loader->setContent(content);
    m_loader->setState(false, std::nullopt);
}

QCoro::Task<> EmergencySheetScreen::share()
{
    QPointer<EmergencySheetScreen> self(this);
    const TripContext ctx = m_ctx;
    QString text;
    try {
        // The text comes from the server rather than from m_sheet, so sharing costs a request each
        // time.
        text = co_await ctx.api().emergencyCardText(ctx.tripId(), m_userId);
    } catch (const ApiException &failure) {
        if (self && ui::Navigator::isMounted(self))
            showError(this, failure);
        co_return;
    } catch (const std::exception &) {
        co_return;
    }
    // An empty text ends the action before the share sheet is looked up.
    if (!self || !ui::Navigator::isMounted(self) || text.isEmpty())
        co_return;
    const engine::AppContext *platform = ctx.session().platform();
    platform::ShareSheet *sheet =
        platform && platform->services ? platform->services->find<platform::ShareSheet>() : nullptr;
    if (!sheet)
        co_return;
    // NOTE: built before the co_await: GCC 12 miscompiles braced lists inside one.
    platform::ShareRequest request;
    request.text = text;
    request.subject = QStringLiteral("Emergency card — ") + m_name;
    co_await sheet->share(this, std::move(request));
}

QCoro::Task<> EmergencySheetScreen::viewInsuranceCard()
{
    QPointer<EmergencySheetScreen> self(this);
    const TripContext ctx = m_ctx;
    QByteArray bytes;
    try {
        bytes = co_await ctx.api().memberInsuranceCard(ctx.tripId(), m_userId);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    // Limits the photo to 640 pixels wide and keeps its proportions: 1280 × 800 becomes 640 × 400,
    // while a photo of 640 or less is left at its size.
    ui::ImageShape shape = [](const QImage &card) {
        return card.width() > 640 ? card.scaledToWidth(640, Qt::SmoothTransformation) : card;
    };
    QCoro::Task<QImage> decoding = ui::decodeImage(std::move(bytes), std::move(shape));
    const QImage decoded = co_await std::move(decoding);
    // Decoding is a second wait, so the screen has to be checked again before it becomes the
    // dialog's parent.
    if (!self || !ui::Navigator::isMounted(self))
        co_return;
    auto *image = new QLabel;
    image->setObjectName(QStringLiteral("insuranceCardImage"));
    image->setAlignment(Qt::AlignCenter);
    // Bytes that don't decode give a null image; the dialog then opens with an empty label.
    if (!decoded.isNull())
        image->setPixmap(QPixmap::fromImage(decoded));
    auto *modal = new ui::Modal(this);
    modal->setObjectName(QStringLiteral("insuranceCardDialog"));
    modal->setTitle(QStringLiteral("Insurance card"));
    modal->setContent(image);
    modal->addDismissAction(QStringLiteral("Close"));
    co_await modal->run();
}
