#include "app/screens/packing/packingitemrow.h"

#include "app/screens/packing/packinglists.h"
#include "app/screens/shared/plainlabel.h"
#include "app/theme.h"
#include "platform/ui/iconmark.h"
#include "platform/ui/icons.h"
#include "platform/ui/textlabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStringBuilder>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum RowPart {
    Photo = 1,
    Detail = 2,
    Stored = 4,
    Serial = 8,
    Loaned = 16,
    Private = 32,
    // A name crossed out or not: the style sheet's rules for it are worked out when the row is
    // made, and working them out again for another item costs most of showing it.
    Packed = 64,
};

// The row's texts take their colour and font from the theme, by their names.
QLabel *rowLabel(const char *name, QWidget *parent)
{
    return plainLabel({}, QLatin1String(name), nullptr, parent);
}

std::optional<QString> storedOf(const Json &raw) { return pickStr(raw, {"storage_location", "storageLocation"}); }
std::optional<QString> serialOf(const Json &raw) { return pickStr(raw, {"serial_number", "serialNumber"}); }
std::optional<QString> loanedOf(const Json &raw) { return pickStr(raw, {"loaned_to", "loanedTo"}); }

// The details column of a row, which opens the editor when clicked.
class RowDetails final : public QWidget
{
public:
    std::function<void()> onClicked;

    // The row gives the column the room its other parts leave (its stretch) and takes the
    // column's height for that width. The column's own preferred size is never what shows, and
    // working it out would lay every line out once more at no width at all.
    QSize sizeHint() const override { return QSize(0, 0); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClicked)
            onClicked();
    }
};

} // namespace

int PackingItemRow::kindOf(const PackingItem &item)
{
    const Json &raw = item.raw();
    return (item.hasPhoto() ? Photo : 0) | (pickStr(raw, {"detail"}) ? Detail : 0) | (storedOf(raw) ? Stored : 0) |
           (serialOf(raw) ? Serial : 0) | (loanedOf(raw) ? Loaned : 0) | (item.isPrivate() ? Private : 0) |
           (pickBool(raw, {"packed"}) ? Packed : 0);
}

PackingItemRow::PackingItemRow(const PackingItem &item, PhotoSource photos, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_photos(std::move(photos))
    , m_kind(kindOf(item))
{
    // Every widget is made in its place, each part inside the row, so that none is moved and
    // styled again once made.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);

    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("packedBox"));
    connect(m_check, &QCheckBox::clicked, this, [this](bool wanted) {
        m_check->setChecked(!wanted);
        Q_EMIT packedClicked(wanted);
    });
    layout->addWidget(m_check);

    if (m_kind & Photo) {
        m_photo = new PhotoThumb({}, 8, this);
        layout->addWidget(m_photo);
    } else {
        // The placeholder of a row without a photo is painted by the row.
        m_placeholder = new ui::IconMarkItem(24);
        m_placeholder->setIcon(QStringLiteral("image"), QColor::fromRgba(theme::muted), devicePixelRatioF());
        layout->addItem(m_placeholder);
    }
    layout->addSpacing(8);

    auto *details = new RowDetails;
    details->setParent(this);
    details->setObjectName(QStringLiteral("itemDetails"));
    details->setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The lines are placed by their heights for the column's width alone (see TextLabelItem).
    m_name = rowLabel("itemName", details);
    column->addItem(new ui::TextLabelItem(m_name));
    const auto optional = [&](int part, const char *line) -> QLabel * {
        if (!(m_kind & part))
            return nullptr;
        QLabel *label = rowLabel(line, details);
        column->addItem(new ui::TextLabelItem(label));
        return label;
    };
    m_detail = optional(Detail, "itemDetail");
    m_stored = optional(Stored, "itemNote");
    m_serial = optional(Serial, "itemNote");
    m_loaned = optional(Loaned, "itemLoaned");
    if (m_kind & Private) {
        // The lock and its line stand side by side in the column's layout, with no widget around them.
        // Apart by the style's spacing, as in a row of widgets of its own.
        auto *markRow = new QHBoxLayout;
        markRow->setSpacing(std::max(0, style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing)));
        column->addLayout(markRow);
        markRow->addWidget(new ui::IconMark(QStringLiteral("lock"), 13, QColor::fromRgba(theme::danger), details));
        m_private = rowLabel("privateMark", details);
        markRow->addWidget(m_private, 1);
    }
    details->onClicked = [this] { Q_EMIT detailsClicked(); };
    layout->addWidget(details, 1);

    m_privacy = new QToolButton(this);
    m_privacy->setIconSize(QSize(20, 20));
    m_privacy->setMinimumSize(36, 36);
    connect(m_privacy, &QToolButton::clicked, this, &PackingItemRow::privacyClicked);
    layout->addWidget(m_privacy);

    m_minus = new QToolButton(this);
    m_minus->setObjectName(QStringLiteral("minusButton"));
    m_minus->setIcon(ui::icon(QStringLiteral("remove")));
    connect(m_minus, &QToolButton::clicked, this, [this] { Q_EMIT quantityStepped(-1); });
    layout->addWidget(m_minus);
    m_quantity = rowLabel("quantityLabel", this);
    m_quantity->setWordWrap(false);
    layout->addWidget(m_quantity);
    auto *plus = new QToolButton(this);
    plus->setObjectName(QStringLiteral("plusButton"));
    plus->setIcon(ui::icon(QStringLiteral("add")));
    connect(plus, &QToolButton::clicked, this, [this] { Q_EMIT quantityStepped(1); });
    layout->addWidget(plus);

    m_handle = new ui::IconMark(QStringLiteral("drag_handle"), 24, QColor::fromRgba(theme::muted), this);
    m_handle->setCursor(Qt::OpenHandCursor);
    m_handle->setProperty("dragHandle", true);
    layout->addWidget(m_handle);

    bind(item);
}

void PackingItemRow::bind(const PackingItem &item)
{
    m_item = item;
    const Json &raw = item.raw();
    const qint64 id = item.id();
    const bool packed = pickBool(raw, {"packed"});
    const qint64 quantity = item.quantity();
    const bool isPrivate = item.isPrivate();

    setObjectName(QStringLiteral("itemRow-%1").arg(id));
    m_check->setChecked(packed);
    if (m_photo)
        m_photo->setFetch(m_photos ? m_photos(id) : PhotoThumb::Fetch());

    m_name->setText(item.name());
    packing::setPackedMark(m_name, packed);
    if (m_detail)
        m_detail->setText(pickStr(raw, {"detail"}).value_or(QString()));
    if (m_stored)
        m_stored->setText(QStringLiteral("Stored: ") % storedOf(raw).value_or(QString()));
    if (m_serial)
        m_serial->setText(QStringLiteral("Serial: ") % serialOf(raw).value_or(QString()));
    if (m_loaned)
        m_loaned->setText(QStringLiteral("Loaned to: ") % loanedOf(raw).value_or(QString()));
    if (m_private) {
        const QStringList viewers = item.viewerNames();
        m_private->setText(viewers.isEmpty() ? QStringLiteral("Private")
                                             : QStringLiteral("Private \u2022 shared with ") % viewers.join(QStringLiteral(", ")));
    }

    m_privacy->setObjectName(QStringLiteral("private-toggle-%1").arg(id));
    m_privacy->setIcon(ui::icon(isPrivate ? QStringLiteral("lock") : QStringLiteral("lock_open"),
                                QColor::fromRgba(isPrivate ? theme::danger : theme::muted)));
    m_privacy->setToolTip(isPrivate ? QStringLiteral("Make public") : QStringLiteral("Make private"));
    m_minus->setEnabled(quantity >= 2);
    m_quantity->setText(QString::number(quantity));
    m_handle->setObjectName(QStringLiteral("trip-handle-%1").arg(id));
}

void PackingItemRow::paintEvent(QPaintEvent *)
{
    if (m_placeholder) {
        QPainter painter(this);
        m_placeholder->paint(painter);
    }
}
