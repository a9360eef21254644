#pragma once

#include "app/core/json.h"
#include "app/screens/shared/docentry.h"
#include "app/screens/shared/uploadbox.h"
#include "app/screens/trip/tripcontext.h"
#include "engine/appentry.h"
#include "platform/ui/page.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class DocumentSectionCard;
namespace ui {
class LoadSwitch;
class LongList;
class RecordListModel;
} // namespace ui

// Every file attached anywhere in one trip, grouped by stay, leg, shopping item and expense,
// plus the trip-wide "General" files; files are added, opened and removed in place and can be
// moved to General or to a stay.
class DocumentsScreen final : public ui::Page
{
    Q_OBJECT

public:
    explicit DocumentsScreen(const TripContext &context, QWidget *parent = nullptr);

    // Fetches every file list again, one request after another. Never fails: a failure becomes
    // the screen's error text.
    QCoro::Task<> load();

    bool isLoading() const { return m_loading; }
    std::optional<QString> errorText() const { return m_error; }

    // The title of a leg's section.
    static QString legName(const Json &leg);
    // Where the files of a section may be moved to.
    QList<UploadBox::MoveTarget> targetsFor(bool isGeneral, std::optional<qint64> stayId) const;

Q_SIGNALS:
    // After every load, successful or not, once the screen shows its outcome.
    void loadFinished();


private:
    using AddCall = std::function<QCoro::Task<Json>(QString name, QByteArray base64, QString mime)>;
    using OpenCall = std::function<QCoro::Task<QByteArray>(Json docId)>;
    using RemoveCall = std::function<QCoro::Task<>(Json docId)>;

    struct Section
    {
        QList<DocEntry> files;
        QString icon;
        AddCall add;
        OpenCall open;
        RemoveCall remove;
        QString title;
        bool isGeneral = false;
        bool movable = true;
        std::optional<qint64> stayId;
    };

    // A stay files may be moved to, by its id.
    struct StayTarget
    {
        qint64 id = 0;
        UploadBox::MoveTarget target;
    };
    std::vector<StayTarget> stayTargets() const;

    QCoro::Task<> loadLists();
    QCoro::Task<> move(DocEntry entry, QString target);
    QCoro::Task<> addFile(AddCall add, QString name, QByteArray bytes, std::optional<QString> mime);
    QCoro::Task<> removeFile(RemoveCall remove, DocEntry entry);
    QCoro::Task<> openFile(OpenCall open, DocEntry entry);
    void showState();
    void rebuild();
    QWidget *section(int position);
    // One piece of the next section's card, made ahead in idle time; false when there is none left.
    bool prepareAhead();
    // What a section card shows, on a card made for it and on one that showed another section;
    // with `files` false, everything but the files of its box.
    void showSection(DocumentSectionCard *card, int position, bool files = true);

    TripContext m_ctx;
    // Stands in when the session carries no platform.
    engine::AppContext m_noPlatform;

    bool m_loading = true;
    std::optional<QString> m_error;
    QList<DocEntry> m_general;
    QHash<qint64, QList<DocEntry>> m_byStay;
    QHash<qint64, QList<DocEntry>> m_byLeg;
    QHash<qint64, QList<DocEntry>> m_byShopping;
    QHash<qint64, QList<DocEntry>> m_byExpense;
    // Counts loads, so an older load still in flight leaves the state to the newer one.
    quint64 m_loadSerial = 0;

    // The sections of the last rebuild, one list row each; a rebuild makes the shown ones again.
    std::vector<Section> m_sections;
    // The stays files may move to, read once per rebuild for every section.
    std::vector<StayTarget> m_stayTargets;
    quint64 m_rebuilds = 0;

    ui::LoadSwitch *m_switch = nullptr;
    ui::RecordListModel *m_model = nullptr;
    ui::LongList *m_list = nullptr;
    // A card made ahead, hidden, for the next section the list needs, and the section it is made for.
    DocumentSectionCard *m_ahead = nullptr;
    int m_nextSection = -1;
};
