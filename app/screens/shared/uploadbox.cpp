#include "app/screens/shared/uploadbox.h"

#include "app/screens/common/messages.h"
#include "app/screens/shared/documentformat.h"
#include "app/screens/shared/documentrow.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/channelerrors.h"
#include "engine/methodchannel.h"
#include "engine/serviceregistry.h"
#include "platform/services/droptarget.h"
#include "platform/services/filechooser.h"
#include "platform/ui/buttons.h"
#include "platform/ui/icons.h"
#include "platform/ui/longlist.h"
#include "platform/ui/paintbands.h"
#include "platform/ui/recordlistmodel.h"
#include "platform/ui/textlabel.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// A failure the box composes itself; its text is what the snack bar shows.
class UploadFailure : public std::runtime_error
{
public:
    explicit UploadFailure(const QString &text) : std::runtime_error(text.toStdString()) { }
};

QByteArray readFileBytes(const QString &path, const QString &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UploadFailure(u"Could not read " + name + u" (" + file.errorString() + u')');
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw UploadFailure(u"Could not read " + name + u" (" + file.errorString() + u')');
    return data;
}

QColor withAlpha(QRgb rgb, qreal opacity)
{
    QColor color = QColor::fromRgba(rgb);
    color.setAlphaF(float(opacity));
    return color;
}

// The two layers of the drop zone's look: its rounded panel, and the outline over it. Each is
// blended on its own: one picture of both would round the outline's edge differently.
enum class ZoneLayer { Panel, Outline };

void paintZoneLayer(QPainter &painter, const QSize &size, bool dragging, ZoneLayer layer)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal border = 1.4;
    const QRectF frame = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath path;
    path.addRoundedRect(frame, 12, 12);
    if (layer == ZoneLayer::Panel) {
        painter.fillPath(path, dragging ? withAlpha(theme::primary, 0.08) : withAlpha(theme::border, 0.35));
    } else {
        painter.setPen(QPen(dragging ? withAlpha(theme::primary, 0.6) : withAlpha(theme::muted, 0.6), border));
        painter.drawPath(path);
    }
}

// A layer of the zone drawn once per size, state and pixel ratio, shared by every zone.
QPixmap zoneLayer(const QSize &size, qreal ratio, bool dragging, ZoneLayer layer)
{
    const QString key = QStringLiteral("roamwell-uploadzone/%1x%2/%3/%4/%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(int(dragging))
                            .arg(int(layer));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintZoneLayer(painter, size, dragging, layer);
    }
    pixmap = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

// The drop zone: a rounded panel that takes the keyboard focus when clicked, so that
// Ctrl+V or Cmd+V pastes into this box and no other.
class UploadBox::Zone final : public QWidget
{
public:
    explicit Zone(UploadBox *box)
        : QWidget(box)
        , m_box(box)
    {
        setObjectName(QStringLiteral("uploadZone"));
        setFocusPolicy(Qt::ClickFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        const bool dragging = m_box->isDragging();
        // Where the zone lies on whole device pixels, its two layers are drawn once per look and
        // blended one after the other, a band at a time (see drawInBands), which gives the pixels
        // of the two paths drawn in place: drawing those paths again on every paint hands each
        // tall fill to the raster engine's worker threads, and waking them costs more than the fill.
        const QTransform device = painter.deviceTransform();
        const qreal ratio = device.m11();
        const bool whole = device.type() <= QTransform::TxScale && ratio >= 1 && ratio == device.m22()
                           && ratio == std::round(ratio) && device.dx() == std::round(device.dx())
                           && device.dy() == std::round(device.dy()) && !size().isEmpty();
        for (const ZoneLayer layer : {ZoneLayer::Panel, ZoneLayer::Outline}) {
            if (whole) {
                ui::drawInBands(painter, QPoint(), zoneLayer(size(), ratio, dragging, layer), event->rect());
            } else {
                painter.save();
                paintZoneLayer(painter, size(), dragging, layer);
                painter.restore();
            }
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        if (event->key() == Qt::Key_V && shortcut && !event->isAutoRepeat()) {
            event->accept();
            m_box->paste();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    UploadBox *m_box;
};

UploadBox::UploadBox(const engine::AppContext &platform, QWidget *parent)
    : QWidget(parent)
    , m_messenger(platform.messenger)
    , m_services(platform.services)
{
    setObjectName(QStringLiteral("uploadBox"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_zone = new Zone(this);
    auto *zoneColumn = new QVBoxLayout(m_zone);
    zoneColumn->setContentsMargins(16, 16, 16, 16);
    zoneColumn->setSpacing(6);
    auto *icon = new QLabel(m_zone);
    icon->setPixmap(ui::iconPixmap(QStringLiteral("upload_file"), 32, QColor::fromRgba(theme::muted),
                                   devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    zoneColumn->addWidget(icon);
    // Labels that keep their text laid out: every box shows these two, and a long list of boxes
    // paints them on every scroll step.
    auto *line = new ui::TextLabel(QStringLiteral("Drop a file here, paste it, or tap Add file to browse."), m_zone);
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    zoneColumn->addWidget(line);
    auto *hint = new ui::TextLabel(
        QStringLiteral("Booking emails (.eml, .msg), PDFs, photos and other files are saved here for quick reference."),
        m_zone);
    hint->setTextFormat(Qt::PlainText);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setProperty("role", QStringLiteral("secondary"));
    hint->setStyleSheet(QStringLiteral("font-size: 13px;"));
    zoneColumn->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_addFile = ui::filledButton(QStringLiteral("Add file"), m_zone);
    m_addFile->setObjectName(QStringLiteral("addFileButton"));
    m_addFile->setIcon(ui::icon(QStringLiteral("folder_open"), Qt::white));
    m_paste = ui::outlinedButton(QStringLiteral("Paste"), QStringLiteral("content_paste"), m_zone);
    m_paste->setObjectName(QStringLiteral("pasteButton"));
    buttons->addWidget(m_addFile);
    buttons->addWidget(m_paste);
    buttons->addStretch();
    zoneColumn->addLayout(buttons);
    m_progress = new QProgressBar(m_zone);
    m_progress->setObjectName(QStringLiteral("uploadProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_progress->hide();
    zoneColumn->addWidget(m_progress);
    column->addWidget(m_zone);

    // Placed in the box only once it fits its content, so that the theme's rule for such lists
    // applies even where the box itself is made in place.
    m_rows = new ui::LongList;
    m_rows->setObjectName(QStringLiteral("documentRows"));
    m_rows->setFitsContent(true);
    m_rows->setPadding(0);
    m_rows->setSpacing(0);
    m_rowsModel = new ui::RecordListModel(m_rows);
    m_rows->setRowFactory([this](const QModelIndex &index) { return documentRow(index.row()); });
    // A row that scrolled out shows a file scrolling in, when it has the buttons that file needs.
    m_rows->setRowKind([this](const QModelIndex &index) {
        if (index.row() >= m_documents.size())
            return QVariant();
        const DocEntry &entry = m_documents.at(index.row());
        return QVariant(int(DocumentRow::hasOpen(canOpen(), entry)) | int(DocumentRow::hasMove(canMove(), entry)) << 1);
    });
    m_rows->setRowBinder([this](QWidget *row, const QModelIndex &index) {
        showRow(static_cast<DocumentRow *>(row), index.row());
        return true;
    });
    m_rows->setModel(m_rowsModel);
    column->addWidget(m_rows);

    m_addAnother = ui::textButton(QStringLiteral("Add another document"), this);
    m_addAnother->setObjectName(QStringLiteral("addAnotherButton"));
    m_addAnother->setIcon(ui::icon(QStringLiteral("add")));
    m_addAnother->hide();
    column->addWidget(m_addAnother, 0, Qt::AlignLeft);

    connect(m_addFile, &QPushButton::clicked, this, &UploadBox::browse);
    connect(m_addAnother, &QPushButton::clicked, this, &UploadBox::browse);
    connect(m_paste, &QPushButton::clicked, this, &UploadBox::paste);

    if (m_services) {
        if (auto *target = m_services->find<platform::DropTarget>()) {
            platform::DropZone *drops = target->attach(m_zone);
            connect(drops, &platform::DropZone::entered, this, [this] { setDragging(true); });
            connect(drops, &platform::DropZone::left, this, [this] { setDragging(false); });
            connect(drops, &platform::DropZone::dropped, this, [this](const QList<platform::DroppedFile> &files) {
                setDragging(false);
                QList<QString> paths;
                QList<std::optional<QByteArray>> contents;
                for (const platform::DroppedFile &file : files) {
                    paths.append(file.path);
                    contents.append(file.bytes);
                }
                run([this, paths, contents]() { return addDropped(paths, contents); });
            });
        }
    }
}

UploadBox::~UploadBox() = default;

void UploadBox::setDocuments(QList<DocEntry> documents)
{
    m_documents = std::move(documents);
    rebuildRows();
}

// A row's buttons read the box's handlers when pressed: a new handler changes the rows only where
// it gives or takes a button.
void UploadBox::setOnOpen(EntryHandler handler)
{
    const bool could = canOpen();
    m_onOpen = std::move(handler);
    if (canOpen() != could)
        rebuildRows();
}

void UploadBox::setMoveTargets(QList<MoveTarget> targets)
{
    const auto same = [](const MoveTarget &a, const MoveTarget &b) { return a.label == b.label && a.value == b.value; };
    const bool changed = !std::equal(targets.begin(), targets.end(), m_moveTargets.begin(), m_moveTargets.end(), same);
    if (changed)
        ++m_targetsRevision;
    const bool could = canMove();
    m_moveTargets = std::move(targets);
    if (canMove() != could) {
        rebuildRows();
        return;
    }
    if (!changed)
        return;
    // The rows keep their buttons; only the Move menus of the rows there are change.
    for (int i = 0; i < int(m_documents.size()); ++i) {
        if (auto *row = qobject_cast<DocumentRow *>(m_rows->rowWidget(i)))
            row->setMoveTargets(m_moveTargets, m_targetsRevision);
    }
}

void UploadBox::setOnMove(MoveHandler handler)
{
    const bool could = canMove();
    m_onMove = std::move(handler);
    if (canMove() != could)
        rebuildRows();
}

void UploadBox::browse()
{
    run([this]() { return browseFiles(); });
}

void UploadBox::paste()
{
    run([this]() { return pasteFiles(); });
}

QCoro::Task<> UploadBox::run(std::function<QCoro::Task<>()> action)
{
    if (m_busy)
        co_return;
    setBusy(true);
    QPointer<UploadBox> self(this);
    try {
        co_await action();
    } catch (const std::exception &failure) {
        if (self)
            showError(self, failure);
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> UploadBox::browseFiles()
{
    platform::FileChooser *chooser = m_services ? m_services->find<platform::FileChooser>() : nullptr;
    if (!chooser)
        throw UploadFailure(QStringLiteral("Choosing files is not available on this device."));
    // NOTE: the box may go away while the chooser is open or a file is handed over; nothing of
    // it is touched after an await, and the handler is kept by value.
    const AddHandler onAdd = m_onAdd;
    const QList<platform::ChosenFile> files = co_await chooser->chooseFiles(this);
    for (const platform::ChosenFile &file : files) {
        QByteArray bytes = readFileBytes(file.path, file.name);
        if (onAdd)
            co_await onAdd(file.name, std::move(bytes), mimeTypeForName(file.name));
    }
}

QCoro::Task<> UploadBox::addDropped(QList<QString> paths, QList<std::optional<QByteArray>> contents)
{
    const AddHandler onAdd = m_onAdd;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString name = paths[i].section(u'/', -1);
        QByteArray bytes = contents[i] ? *contents[i] : readFileBytes(paths[i], name);
        if (onAdd)
            co_await onAdd(name, std::move(bytes), mimeTypeForName(name));
    }
}

QCoro::Task<> UploadBox::pasteFiles()
{
    QPointer<UploadBox> self(this);
    const AddHandler onAdd = m_onAdd;
    if (!m_messenger)
        throw UploadFailure(QStringLiteral("Paste is not available on this device."));
    const engine::MethodChannel channel(QStringLiteral("travel/pasteboard"), *m_messenger);
    engine::Value reply;
    try {
        reply = co_await channel.invoke(QStringLiteral("readClipboardFiles"));
    } catch (const engine::MissingPluginError &) {
        throw UploadFailure(QStringLiteral("Paste is not available on this device."));
    }

    int added = 0;
    if (const engine::ValueList *items = reply.asList()) {
        for (const engine::Value &item : *items) {
            if (!item.isMap())
                continue;
            const engine::Value *nameValue = item.find(engine::Value("name"));
            const auto nameText = nameValue ? nameValue->asString() : std::nullopt;
            const QString name = nameText ? QString::fromUtf8(*nameText) : QStringLiteral("pasted-file");
            const engine::Value *bytesValue = item.find(engine::Value("bytes"));
            const engine::ByteArray *data = bytesValue ? bytesValue->asBytes() : nullptr;
            if (!data)
                continue;
            QByteArray bytes(reinterpret_cast<const char *>(data->data()), qsizetype(data->size()));
            if (onAdd)
                co_await onAdd(name, std::move(bytes), mimeTypeForName(name));
            ++added;
        }
    }
    if (added == 0 && self)
        showError(self, QStringLiteral("Nothing to paste — copy a file or image first, then paste."));
}

void UploadBox::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_progress->setVisible(busy);
    updateEnabled();
    Q_EMIT busyChanged(busy);
}

void UploadBox::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    m_zone->update();
}

void UploadBox::updateEnabled()
{
    const bool enabled = !m_busy;
    m_addFile->setEnabled(enabled);
    m_paste->setEnabled(enabled);
    m_addAnother->setEnabled(enabled);
    const QList<QToolButton *> rowButtons = m_rows->findChildren<QToolButton *>();
    for (QToolButton *button : rowButtons)
        button->setEnabled(enabled);
}

void UploadBox::rebuildRows()
{
    // A row stays while the file at its place needs the same buttons and lines (so the same height);
    // it then only shows that file, and its presses reach the handlers the box holds at the time.
    QList<ui::RecordListModel::Row> rows;
    rows.reserve(m_documents.size());
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        const DocEntry &entry = m_documents.at(i);
        QByteArray kind("...");
        if (DocumentRow::hasOpen(canOpen(), entry))
            kind[0] = 'o';
        if (DocumentRow::hasMove(canMove(), entry))
            kind[1] = 'm';
        if (!DocumentRow::subtitleOf(entry).isEmpty())
            kind[2] = 's';
        rows.append({qint64(i) + 1, QString(), kind});
    }
    m_shownInRebuild.clear();
    m_rebuilding = true;
    m_rowsModel->setRows(std::move(rows));
    m_rebuilding = false;
    // Rows the model kept show the files and handlers of now too.
    for (int i = 0; i < int(m_documents.size()); ++i) {
        auto *row = qobject_cast<DocumentRow *>(m_rows->rowWidget(i));
        if (row && std::find(m_shownInRebuild.begin(), m_shownInRebuild.end(), row) == m_shownInRebuild.end())
            showRow(row, i);
    }
    m_shownInRebuild.clear();
    m_addAnother->setVisible(!m_documents.isEmpty());
}

QWidget *UploadBox::documentRow(int position)
{
    if (position >= m_documents.size())
        return nullptr;
    const DocEntry &entry = m_documents.at(position);
    const bool withOpen = DocumentRow::hasOpen(canOpen(), entry);
    const bool withMove = DocumentRow::hasMove(canMove(), entry);
    DocumentRow *row = nullptr;
    const auto prepared = std::find_if(m_prepared.begin(), m_prepared.end(), [withOpen, withMove](DocumentRow *made) {
        return made->hasOpenButton() == withOpen && made->hasMoveButton() == withMove;
    });
    if (prepared != m_prepared.end()) {
        row = *prepared;
        m_prepared.erase(prepared);
    } else {
        row = newRow(withOpen, withMove);
    }
    showRow(row, position);
    return row;
}

void UploadBox::prepareRow(bool withOpen, bool withMove)
{
    DocumentRow *row = newRow(withOpen, withMove);
    // Styled now, inside the list it will show in, so that showing it later styles nothing.
    row->ensurePolished();
    m_prepared.push_back(row);
}

void UploadBox::dropPreparedRows()
{
    for (DocumentRow *row : std::exchange(m_prepared, {}))
        delete row;
}

DocumentRow *UploadBox::newRow(bool withOpen, bool withMove)
{
    // Made inside the list, so that the row is not moved and styled again once made.
    auto *row = new DocumentRow(withOpen, withMove, m_rows->widget());
    connect(row, &DocumentRow::openPressed, this, [this, row] {
        const EntryHandler handler = m_onOpen;
        if (handler)
            run([handler, entry = row->entry()]() { return handler(entry); });
    });
    connect(row, &DocumentRow::movePicked, this, [this, row](const QString &target) {
        const MoveHandler handler = m_onMove;
        if (handler)
            run([handler, entry = row->entry(), target]() { return handler(entry, target); });
    });
    connect(row, &DocumentRow::removePressed, this, [this, row] {
        const EntryHandler handler = m_onRemove;
        if (handler)
            run([handler, entry = row->entry()]() { return handler(entry); });
    });
    return row;
}

void UploadBox::showRow(DocumentRow *row, int position)
{
    if (m_rebuilding)
        m_shownInRebuild.push_back(row);
    row->setMoveTargets(m_moveTargets, m_targetsRevision);
    row->bind(m_documents.at(position), !m_busy);
}
