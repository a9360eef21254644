#include "app/screens/documents/documentsscreen.h"

#include "app/core/apiclient.h"
#include "app/screens/common/messages.h"
#include "app/screens/common/triphomebutton.h"
#include "app/screens/documents/documentsectioncard.h"
#include "app/screens/shared/opendocument.h"
#include "app/screens/shared/documentrow.h"
#include "app/screens/shared/plainlabel.h"
#include "app/screens/trip/tilescreens.h"
#include "app/screens/trip/tripgraphsource.h"
#include "app/session.h"
#include "engine/serviceregistry.h"
#include "platform/ui/loadswitch.h"
#include "platform/ui/longlist.h"
#include "platform/ui/navigator.h"
#include "platform/ui/recordlistmodel.h"

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

#include <stdexcept>
#include <utility>

namespace {

constexpr int kMaxContentWidth = 640;

// A file list reply as rows; anything but a list is no files.
QList<DocEntry> entriesOf(const Json &reply)
{
    QList<DocEntry> entries;
    for (const Json &record : asMapList(reply))
        entries.append(DocEntry::fromJson(record));
    return entries;
}

QString stayLabel(const Json &stay)
{
    return pickStr(stay, {"name"}).value_or(QStringLiteral("Stay"));
}

// Joins the pieces that are not empty.
QString joinPresent(const QStringList &pieces, const QString &separator)
{
    QStringList present;
    for (const QString &piece : pieces) {
        if (!piece.isEmpty())
            present.append(piece);
    }
    return present.join(separator);
}

// The error a move reports when its target is none this screen offers.
// Stands in for the platform's services when the session carries none: nothing can be chosen,
// pasted or opened then.
engine::ServiceRegistry &noServices()
{
    static engine::ServiceRegistry registry;
    return registry;
}

QCoro::Task<> nothing()
{
    co_return;
}

class MoveTargetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

QWidget *createDocumentsScreen(const TripContext &context)
{
    return new DocumentsScreen(context);
}

DocumentsScreen::DocumentsScreen(const TripContext &context, QWidget *parent)
    : ui::Page(parent)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("DocumentsScreen"));
    setTitle(QStringLiteral("Documents"));
    setTitleBottom(tripHomeBarBottom());

    m_noPlatform.services = &noServices();

    m_model = new ui::RecordListModel(this);
    m_list = new ui::LongList;
    m_list->setObjectName(QStringLiteral("documentsList"));
    m_list->setMaximumContentWidth(kMaxContentWidth);
    m_list->setRowFactory([this](const QModelIndex &index) { return section(index.row()); });
    // A section that scrolled out shows one scrolling in, unless its box is still busy with a file.
    m_list->setRowBinder([this](QWidget *row, const QModelIndex &index) {
        auto *card = static_cast<DocumentSectionCard *>(row);
        if (card->box()->isBusy())
            return false;
        showSection(card, index.row());
        return true;
    });
    // A new card costs the making and styling of its file rows, far more than an idle turn should
    // take: the next one is made ahead a few rows at a time.
    m_list->setRowPreparer([this] { return prepareAhead(); });
    m_list->setModel(m_model);
    // Muted by the theme's rule for secondary text rather than by a style sheet of its own; a label
    // that keeps its text laid out, as the list measures it more than once while the page opens.
    m_list->setHeader(plainLabel(
        QStringLiteral(
            "Every file uploaded anywhere in this trip lands here, grouped by the stay or travel entry it belongs to — "
            "General is for trip-wide files. Add a file inside a section to file it under that entry; any file can be "
            "moved later."),
        QStringLiteral("documentsIntro"), "secondary"));
    m_switch = new ui::LoadSwitch(m_list);
    setBody(m_switch);
    connect(m_switch, &ui::LoadSwitch::retryRequested, this, [this] { load(); });
    setRefreshHandler([this]() { return load(); });

    // A move reloads the trip; the sections then follow the reloaded graph.
    connect(m_ctx.source(), &TripGraphSource::graphReplaced, this, [this] {
        if (!m_loading && !m_error)
            rebuild();
    });

    showState();
    load();
}

QCoro::Task<> DocumentsScreen::load()
{
    QPointer<DocumentsScreen> self(this);
    const quint64 serial = ++m_loadSerial;
    m_loading = true;
    m_error.reset();
    showState();
    try {
        co_await loadLists();
        if (!self || serial != m_loadSerial)
            co_return;
        m_loading = false;
    } catch (const std::exception &failure) {
        if (!self || serial != m_loadSerial)
            co_return;
        m_loading = false;
        m_error = failureMessage(failure);
    }
    if (m_error)
        showState();
    else
        rebuild();
    Q_EMIT loadFinished();
}

QCoro::Task<> DocumentsScreen::loadLists()
{
    // NOTE: every step checks that the screen is still there and that no newer load has taken
    // over, since the state it fills belongs to the latest load only.
    QPointer<DocumentsScreen> self(this);
    const quint64 serial = m_loadSerial;
    const auto stale = [&self, serial] { return !self || serial != self->m_loadSerial; };
    ApiClient &api = m_ctx.api();
    const qint64 tripId = m_ctx.tripId();

    const Json general = co_await api.tripDocuments(tripId);
    if (stale())
        co_return;
    m_general = entriesOf(general);

    const auto fetchKind = [&](const std::vector<Json> &records, QHash<qint64, QList<DocEntry>> &map,
                               std::function<QCoro::Task<Json>(qint64)> fetch) -> QCoro::Task<bool> {
        map.clear();
        for (const Json &record : records) {
            const auto id = pickInt(record, {"id"});
            if (!id)
                continue;
            const Json reply = co_await fetch(*id);
            if (stale())
                co_return false;
            map.insert(*id, entriesOf(reply));
        }
        co_return true;
    };

    const std::function<QCoro::Task<Json>(qint64)> stayFiles = [&api, tripId](qint64 id) {
        return api.documents(tripId, QStringLiteral("stays"), id);
    };
    const std::function<QCoro::Task<Json>(qint64)> legFiles = [&api, tripId](qint64 id) {
        return api.documents(tripId, QStringLiteral("legs"), id);
    };
    const std::function<QCoro::Task<Json>(qint64)> shoppingFiles = [&api, tripId](qint64 id) {
        return api.shoppingDocuments(tripId, id);
    };
    const std::function<QCoro::Task<Json>(qint64)> expenseFiles = [&api, tripId](qint64 id) {
        return api.expenseDocuments(tripId, id);
    };
    // The graph is read afresh at each kind, as the load reaches it.
    const std::vector<Json> stays = m_ctx.stays();
    const bool staysDone = co_await fetchKind(stays, m_byStay, stayFiles);
    if (!staysDone)
        co_return;
    const std::vector<Json> legs = m_ctx.legs();
    const bool legsDone = co_await fetchKind(legs, m_byLeg, legFiles);
    if (!legsDone)
        co_return;
    const std::vector<Json> shopping = m_ctx.shopping();
    const bool shoppingDone = co_await fetchKind(shopping, m_byShopping, shoppingFiles);
    if (!shoppingDone)
        co_return;
    const std::vector<Json> expenses = m_ctx.expenses();
    co_await fetchKind(expenses, m_byExpense, expenseFiles);
}

void DocumentsScreen::showState()
{
    m_switch->setState(m_loading, m_error);
    // Refreshing is offered with the list only; the error view has its "Retry".
    if (auto *button = findChild<QToolButton *>(QStringLiteral("refreshButton")))
        button->setVisible(!m_error);
}

QString DocumentsScreen::legName(const Json &leg)
{
    if (const auto name = pickStr(leg, {"name"}))
        return *name;
    const QString flight = joinPresent(
        {pickStr(leg, {"carrier"}).value_or(QString()), pickStr(leg, {"identifier"}).value_or(QString())},
        QStringLiteral(" "));
    const QString route = joinPresent({pickStr(leg, {"from_place", "fromPlace"}).value_or(QString()),
                                       pickStr(leg, {"to_place", "toPlace"}).value_or(QString())},
                                      QStringLiteral(" → "));
    const QString title = joinPresent({flight, route}, QStringLiteral(" · "));
    return title.isEmpty() ? QStringLiteral("Travel entry") : title;
}

QList<UploadBox::MoveTarget> DocumentsScreen::targetsFor(bool isGeneral, std::optional<qint64> stayId) const
{
    QList<UploadBox::MoveTarget> targets;
    targets.reserve(qsizetype(m_stayTargets.size()) + 1);
    if (!isGeneral)
        targets.append({QStringLiteral("General"), QStringLiteral("trip")});
    for (const StayTarget &stay : m_stayTargets) {
        if (stay.id != stayId)
            targets.append(stay.target);
    }
    return targets;
}

std::vector<DocumentsScreen::StayTarget> DocumentsScreen::stayTargets() const
{
    std::vector<StayTarget> stays;
    for (const Json &stay : m_ctx.stays()) {
        if (const auto id = pickInt(stay, {"id"}))
            stays.push_back({*id, {stayLabel(stay), u"stay:" + QString::number(*id)}});
    }
    return stays;
}

QCoro::Task<> DocumentsScreen::move(DocEntry entry, QString target)
{
    QPointer<DocumentsScreen> self(this);
    ApiClient &api = m_ctx.api();
    const qint64 tripId = m_ctx.tripId();
    if (target == u"trip") {
        co_await api.moveDocument(tripId, entry.id, QStringLiteral("trip"));
    } else if (target.startsWith(u"stay:")) {
        bool ok = false;
        const qint64 stayId = target.mid(5).toLongLong(&ok);
        if (!ok)
            throw MoveTargetError("This file cannot be moved there.");
        co_await api.moveDocument(tripId, entry.id, QStringLiteral("stay"), stayId);
    } else {
        throw MoveTargetError("This file cannot be moved there.");
    }
    if (!self)
        co_return;
    co_await load();
    if (!self)
        co_return;
    const TripContext context = m_ctx;
    co_await context.reload();
}

QCoro::Task<> DocumentsScreen::addFile(AddCall add, QString name, QByteArray bytes, std::optional<QString> mime)
{
    QPointer<DocumentsScreen> self(this);
    const QByteArray base64 = bytes.toBase64();
    const QString mimeType = mime.value_or(QString());
    co_await add(name, base64, mimeType);
    if (self)
        co_await load();
}

QCoro::Task<> DocumentsScreen::removeFile(RemoveCall remove, DocEntry entry)
{
    QPointer<DocumentsScreen> self(this);
    co_await remove(entry.id);
    if (self)
        co_await load();
}

QCoro::Task<> DocumentsScreen::openFile(OpenCall open, DocEntry entry)
{
    const engine::AppContext *platform = m_ctx.session().platform();
    const engine::ServiceRegistry &services =
        platform && platform->services ? *platform->services : noServices();
    const Json id = entry.id;
    // NOTE: named, not written into the co_await: gcc 12 destroys a lambda made inside a
    // co_await operand twice (its captures freed twice).
    std::function<QCoro::Task<QByteArray>()> fetch = [open, id]() { return open(id); };
    co_await openDocumentBytes(services, entry.name, std::move(fetch));
}

void DocumentsScreen::rebuild()
{
    if (waitUntilShown([this] { rebuild(); }))
        return;
    std::vector<Section> sections;

    ApiClient *api = &m_ctx.api();
    const qint64 tripId = m_ctx.tripId();
    const auto filesOf = [](const QHash<qint64, QList<DocEntry>> &map, qint64 id) { return map.value(id); };

    for (const Json &stay : m_ctx.stays()) {
        const auto id = pickInt(stay, {"id"});
        if (!id)
            continue;
        const qint64 entryId = *id;
        Section built;
        built.files = filesOf(m_byStay, entryId);
        built.icon = QStringLiteral("hotel");
        built.title = stayLabel(stay);
        built.stayId = entryId;
        built.add = [api, tripId, entryId](QString name, QByteArray base64, QString mime) {
            return api->uploadDocument(tripId, QStringLiteral("stays"), entryId, name, base64, mime);
        };
        built.open = [api, tripId, entryId](Json docId) {
            return api->downloadDocument(tripId, QStringLiteral("stays"), entryId, docId);
        };
        built.remove = [api, tripId, entryId](Json docId) {
            return api->deleteDocument(tripId, QStringLiteral("stays"), entryId, docId);
        };
        sections.push_back(std::move(built));
    }

    for (const Json &leg : m_ctx.legs()) {
        const auto id = pickInt(leg, {"id"});
        if (!id)
            continue;
        const qint64 entryId = *id;
        Section built;
        built.files = filesOf(m_byLeg, entryId);
        built.icon = QStringLiteral("flight");
        built.title = legName(leg);
        built.add = [api, tripId, entryId](QString name, QByteArray base64, QString mime) {
            return api->uploadDocument(tripId, QStringLiteral("legs"), entryId, name, base64, mime);
        };
        built.open = [api, tripId, entryId](Json docId) {
            return api->downloadDocument(tripId, QStringLiteral("legs"), entryId, docId);
        };
        built.remove = [api, tripId, entryId](Json docId) {
            return api->deleteDocument(tripId, QStringLiteral("legs"), entryId, docId);
        };
        sections.push_back(std::move(built));
    }

    for (const Json &item : m_ctx.shopping()) {
        const auto id = pickInt(item, {"id"});
        if (!id)
            continue;
        const qint64 entryId = *id;
        Section built;
        built.files = filesOf(m_byShopping, entryId);
        built.icon = QStringLiteral("shopping_bag");
        built.title = u"Shopping — " + pickStr(item, {"name"}).value_or(QStringLiteral("Item"));
        built.movable = false;
        built.add = [api, tripId, entryId](QString name, QByteArray base64, QString mime) {
            return api->uploadShoppingDocument(tripId, entryId, name, base64, mime);
        };
        built.open = [api, tripId, entryId](Json docId) {
            return api->downloadShoppingDocument(tripId, entryId, docId);
        };
        built.remove = [api, tripId, entryId](Json docId) {
            return api->deleteShoppingDocument(tripId, entryId, docId);
        };
        sections.push_back(std::move(built));
    }

    for (const Json &expense : m_ctx.expenses()) {
        const auto id = pickInt(expense, {"id"});
        if (!id)
            continue;
        const qint64 entryId = *id;
        const QList<DocEntry> files = filesOf(m_byExpense, entryId);
        if (files.isEmpty())
            continue;
        Section built;
        built.files = files;
        built.icon = QStringLiteral("receipt");
        built.title = u"Expense — " + pickStr(expense, {"name"}).value_or(QStringLiteral("Expense"));
        built.movable = false;
        built.add = [api, tripId, entryId](QString name, QByteArray base64, QString mime) {
            return api->uploadExpenseDocument(tripId, entryId, name, base64, mime);
        };
        built.open = [api, tripId, entryId](Json docId) {
            return api->downloadExpenseDocument(tripId, entryId, docId);
        };
        built.remove = [api, tripId, entryId](Json docId) {
            return api->deleteExpenseDocument(tripId, entryId, docId);
        };
        sections.push_back(std::move(built));
    }

    Section general;
    general.files = m_general;
    general.icon = QStringLiteral("folder_open");
    general.title = QStringLiteral("General");
    general.isGeneral = true;
    general.add = [api, tripId](QString name, QByteArray base64, QString mime) {
            return api->uploadTripDocument(tripId, name, base64, mime);
        };
    general.open = [api, tripId](Json docId) { return api->downloadTripDocument(tripId, docId); };
    general.remove = [api, tripId](Json docId) { return api->deleteTripDocument(tripId, docId); };
    sections.push_back(std::move(general));

    // Every rebuild makes the shown sections again, as their boxes hold the files and handlers of
    // this load. The stays files may move to are read once for all of them.
    m_sections = std::move(sections);
    m_stayTargets = stayTargets();
    ++m_rebuilds;
    QList<ui::RecordListModel::Row> rows;
    for (size_t i = 0; i < m_sections.size(); ++i)
        rows.append({qint64(i) + 1, QString(), QByteArray::number(m_rebuilds)});
    // The list is shown before it takes the sections, so that the cards it makes are shown in
    // their places as they are made.
    showState();
    m_model->setRows(std::move(rows));
}

QWidget *DocumentsScreen::section(int position)
{
    DocumentSectionCard *card = std::exchange(m_ahead, nullptr);
    if (!card) {
        const engine::AppContext *platform = m_ctx.session().platform();
        // Made inside the list, so that the section is not moved and styled again once made.
        card = new DocumentSectionCard(platform ? *platform : m_noPlatform, m_list->widget());
        // A new card is neither placed nor shown yet: its box, given the files now, would make
        // the file rows of a whole screen from its own top, though the heading and the drop zone
        // above them leave room for half as many. A shown list places and shows the card before
        // it measures it; given the files then, the box makes the rows the page shows. Only the
        // first section of a list at its top: its rows are in view, and the box measures them as
        // it would have; a box whose rows all lie below the view would measure none, and the card
        // would be placed by an estimate of their height.
        if (position == 0 && m_list->isVisible() && m_list->verticalScrollBar()->value() == 0) {
            showSection(card, position, false);
            const quint64 rebuild = m_rebuilds;
            card->setOnShown([this, card, position, rebuild] {
                if (rebuild != m_rebuilds)
                    return;
                // Placed at the height the list estimates for it, the card would squeeze what lies
                // above the box, and the box would see more of its rows in view than the page
                // shows: it is laid out at its own height first (the rows come below all else).
                const int width = card->width();
                const int height = card->hasHeightForWidth() ? card->heightForWidth(width) : -1;
                card->resize(width, height >= 0 ? height : card->sizeHint().height());
                card->box()->setDocuments(m_sections[size_t(position)].files);
            });
            m_nextSection = position + 1;
            return card;
        }
    }
    showSection(card, position);
    // Rows made ahead are taken by a box that has not been shown yet only: shown, a box leaves
    // the rows off the view to idle time and would measure them there as ones of its own.
    card->box()->dropPreparedRows();
    m_nextSection = position + 1;
    return card;
}

bool DocumentsScreen::prepareAhead()
{
    // Rows a piece: about what a scroll step costs besides.
    constexpr int kRowsAPiece = 2;
    // A box makes the rows of its first screenful at once, and the rest as they come into view.
    constexpr int kRowsAhead = 16;
    if (m_nextSection < 0 || size_t(m_nextSection) >= m_sections.size())
        return false;
    if (!m_ahead) {
        const engine::AppContext *platform = m_ctx.session().platform();
        m_ahead = new DocumentSectionCard(platform ? *platform : m_noPlatform, m_list->widget());
        // Styled now, inside the list it will show in, so that showing it later styles nothing.
        m_ahead->ensurePolished();
        return true;
    }
    const Section &next = m_sections[size_t(m_nextSection)];
    // The buttons showSection gives the box: Open always, Move with a target to move to.
    const bool canMove = next.movable && (!next.isGeneral || !m_stayTargets.empty());
    UploadBox *box = m_ahead->box();
    const int wanted = int(std::min<qsizetype>(next.files.size(), kRowsAhead));
    int made = 0;
    for (int i = box->preparedRowCount(); i < wanted && made < kRowsAPiece; ++i, ++made) {
        const DocEntry &entry = next.files[i];
        box->prepareRow(DocumentRow::hasOpen(true, entry), DocumentRow::hasMove(canMove, entry));
    }
    return made > 0;
}

void DocumentsScreen::showSection(DocumentSectionCard *card, int position, bool files)
{
    const Section &shown = m_sections[size_t(position)];
    card->showHeading(shown.icon, shown.title, shown.files.size());
    UploadBox *box = card->box();
    const QPointer<DocumentsScreen> self(this);
    // NOTE: a finished add, remove or move reloads the lists, which replaces this box while its
    // action is still winding down; the box guards itself and the handlers hold only values.
    box->setOnAdd([self, add = shown.add](QString name, QByteArray bytes, std::optional<QString> mime) {
        return self ? self->addFile(add, name, bytes, mime) : nothing();
    });
    box->setOnOpen([self, open = shown.open](DocEntry entry) { return self ? self->openFile(open, entry) : nothing(); });
    box->setOnRemove([self, remove = shown.remove](DocEntry entry) {
        return self ? self->removeFile(remove, entry) : nothing();
    });
    if (shown.movable) {
        box->setMoveTargets(targetsFor(shown.isGeneral, shown.stayId));
        box->setOnMove([self](DocEntry entry, QString target) {
            return self ? self->move(entry, target) : nothing();
        });
    } else {
        box->setMoveTargets({});
        box->setOnMove({});
    }
    // The files come last: every handler given to the box shows its rows again. A card shown
    // again for another section before it was first shown takes the files of this one now.
    if (!files)
        return;
    card->setOnShown({});
    box->setDocuments(shown.files);
}
