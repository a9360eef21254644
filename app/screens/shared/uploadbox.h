#pragma once

#include "app/screens/shared/docentry.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class DocumentRow;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace ui {
class LongList;
class RecordListModel;
}

namespace engine {
class BinaryMessenger;
class ServiceRegistry;
struct AppContext;
} // namespace engine

// The attached files of an entry: lists them and adds new ones by drop, paste (button or
// Ctrl/Cmd+V on the focused zone) and the file chooser. It never talks to the server: every
// file goes to the owner's add handler, which uploads it or keeps it pending. One action at a
// time: while one runs, the controls are disabled and further actions are ignored.
class UploadBox final : public QWidget
{
    Q_OBJECT

public:
    // Each handler completes when the owner is done with the file or row, or throws to stop.
    using AddHandler = std::function<QCoro::Task<>(QString name, QByteArray bytes, std::optional<QString> mimeType)>;
    using EntryHandler = std::function<QCoro::Task<>(DocEntry entry)>;
    using MoveHandler = std::function<QCoro::Task<>(DocEntry entry, QString target)>;

    // A place a document may be moved to.
    struct MoveTarget
    {
        QString label;
        QString value;
    };

    // Drops come through the context's drop target, browsing through its file chooser and
    // pasting over its "travel/pasteboard" channel.
    explicit UploadBox(const engine::AppContext &platform, QWidget *parent = nullptr);
    ~UploadBox() override;

    void setDocuments(QList<DocEntry> documents);
    const QList<DocEntry> &documents() const { return m_documents; }
    void setOnAdd(AddHandler handler) { m_onAdd = std::move(handler); }
    // Without an open handler the rows have no Open button.
    void setOnOpen(EntryHandler handler);
    void setOnRemove(EntryHandler handler) { m_onRemove = std::move(handler); }
    // The Move menu shows only with a move handler and at least one target.
    void setMoveTargets(QList<MoveTarget> targets);
    void setOnMove(MoveHandler handler);

    // Makes a file row of this kind ahead of need, hidden and styled, in idle time: the next file
    // of that kind the box shows takes it instead of a new one.
    void prepareRow(bool withOpen, bool withMove);
    int preparedRowCount() const { return int(m_prepared.size()); }
    // Drops the rows made ahead that no file took.
    void dropPreparedRows();

    bool isBusy() const { return m_busy; }
    bool isDragging() const { return m_dragging; }

    // The actions of the "Add file" and "Paste" buttons.
    void browse();
    void paste();

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    class Zone;

    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    QCoro::Task<> browseFiles();
    QCoro::Task<> pasteFiles();
    QCoro::Task<> addDropped(QList<QString> paths, QList<std::optional<QByteArray>> contents);
    void setBusy(bool busy);
    void setDragging(bool dragging);
    void rebuildRows();
    QWidget *documentRow(int position);
    DocumentRow *newRow(bool withOpen, bool withMove);
    // What a file row shows, on a row made for it and on one that showed another file before.
    void showRow(DocumentRow *row, int position);
    bool canOpen() const { return bool(m_onOpen); }
    bool canMove() const { return m_onMove && !m_moveTargets.isEmpty(); }
    void updateEnabled();

    engine::BinaryMessenger *m_messenger = nullptr;
    engine::ServiceRegistry *m_services = nullptr;

    QList<DocEntry> m_documents;
    AddHandler m_onAdd;
    EntryHandler m_onOpen;
    EntryHandler m_onRemove;
    QList<MoveTarget> m_moveTargets;
    MoveHandler m_onMove;

    bool m_busy = false;
    bool m_dragging = false;

    Zone *m_zone = nullptr;
    QPushButton *m_addFile = nullptr;
    QPushButton *m_paste = nullptr;
    QProgressBar *m_progress = nullptr;
    // The files, each row made only when it comes into view (a box may hold thousands).
    ui::LongList *m_rows = nullptr;
    ui::RecordListModel *m_rowsModel = nullptr;
    // Counts changes of the move targets, so that a row brings its Move menu up to date only after one.
    quint64 m_targetsRevision = 1;
    // Rows the list made or showed again while the box was taking new rows: they show the files
    // already, and need no second pass.
    std::vector<const QWidget *> m_shownInRebuild;
    bool m_rebuilding = false;
    // Rows made ahead of need, hidden, not shown yet.
    std::vector<DocumentRow *> m_prepared;
    QPushButton *m_addAnother = nullptr;
};
