/*
 * Builds the editing form for a packing item and hands its values back trimmed. The constructor
 * fills the boxes from the existing item's raw record, or with defaults for a new one, and nothing
 * is written back to that item: the owner reads the getters when it saves. Quantity and picked
 * photo live in members, and their widgets are refreshed by the two update methods after each
 * change. Picking a photo only notes its name and path; the file is read when photoBase64 is
 * called.
 */
#include "app/screens/packing/itemform.h"

#include "app/core/json.h"
#include "app/screens/common/messages.h"
#include "app/theme.h"
#include "engine/appentry.h"
#include "engine/serviceregistry.h"
#include "platform/services/imagechooser.h"
#include "platform/ui/buttons.h"
#include "platform/ui/icons.h"
#include "platform/ui/textfield.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringBuilder>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The field is made without a parent; it gets one, and with it an owner, when the constructor adds
// it to the column.
ui::TextField *box(const QString &label, const QString &value, const char *objectName)
{
    auto *field = new ui::TextField(label);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setText(value);
    return field;
}

QString text(const Json &raw, JsonKeys keys)
{
    return pickStr(raw, keys).value_or(QString());
}

// Callers outside this unit cannot name this type; they catch it as std::runtime_error or
// std::exception and show its message.
class PhotoReadError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// The platform pointer is kept, not owned, and is read again on each press of the photo button, so
// it must outlive the form. It may be null: the form still works, and only choosing a photo is
// refused.
ItemForm::ItemForm(const QString &title, const std::optional<PackingItem> &existing, const engine::AppContext *platform,
                   QWidget *parent)
    : QWidget(parent)
    , m_platform(platform)
{
    setObjectName(QStringLiteral("itemForm"));
    // An empty object stands in for a new item, so the lookups below find nothing and leave their
    // boxes blank.
    const Json raw = existing ? existing->raw() : Json::object();
    m_hadPhoto = existing && existing->hasPhoto();
    m_quantity = existing ? existing->quantity() : 1;

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(20, 0, 20, 0);
    m_column->setSpacing(10);

    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("itemFormTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    m_column->addWidget(heading);

    m_name = box(QStringLiteral("Name"), text(raw, {"name"}), "nameField");
    m_group = box(QStringLiteral("Group (Gear, Clothing, \u2026)"),
                  existing ? text(raw, {"group_name", "groupName"}) : QString(), "groupField");
    // Covers a new item as well as an existing one with no group. The user can still clear the
    // box, so group() applies the same default again.
    if (m_group->text().isEmpty())
        m_group->setText(QStringLiteral("General"));
    m_detail = box(QStringLiteral("Detail (optional)"), text(raw, {"detail"}), "detailField");
    m_owner = box(QStringLiteral("Owner (optional)"), text(raw, {"owner"}), "ownerField");
    m_storage = box(QStringLiteral("Location \u2014 where it's stored between trips"),
                    text(raw, {"storage_location", "storageLocation"}), "storageField");
    m_storage->lineEdit()->setPlaceholderText(QStringLiteral("Garage, storage unit, a house\u2026"));
    m_storage->setLeadingIcon(QStringLiteral("warehouse"));
    m_serial = box(QStringLiteral("Serial number (optional)"), text(raw, {"serial_number", "serialNumber"}), "serialField");
    m_loanedTo = box(QStringLiteral("Loaned to (optional)"), text(raw, {"loaned_to", "loanedTo"}), "loanedToField");
    m_loanedTo->lineEdit()->setPlaceholderText(QStringLiteral("Blank = not loaned / returned"));
    m_loanedTo->setLeadingIcon(QStringLiteral("handshake"));
    // The order here is the order on the page.
    for (QWidget *field : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_group), static_cast<QWidget *>(m_detail),
                           static_cast<QWidget *>(m_owner), static_cast<QWidget *>(m_storage),
                           static_cast<QWidget *>(m_serial), static_cast<QWidget *>(m_loanedTo)})
        m_column->addWidget(field);

    auto *notesLabel = new QLabel(QStringLiteral("Notes (optional)"));
    m_column->addWidget(notesLabel);
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setPlainText(text(raw, {"notes"}));
    // Room for three lines of text plus 16 pixels for frame and margins; at a line spacing of 17
    // that is 67 pixels. Longer notes scroll.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 16);
    m_column->addWidget(m_notes);
    // Must be taken after the notes and before the quantity row. At this point the column holds
    // the heading, seven boxes, the notes label and the notes, so the index is 10.
    m_sectionIndex = m_column->count();

    auto *quantityRow = new QWidget;
    auto *quantityLayout = new QHBoxLayout(quantityRow);
    quantityLayout->setContentsMargins(0, 0, 0, 0);
    auto *quantityTitle = new QLabel(QStringLiteral("Quantity"));
    quantityTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
    quantityLayout->addWidget(quantityTitle, 1);
    m_minus = new QPushButton(ui::icon(QStringLiteral("remove")), QString());
    m_minus->setObjectName(QStringLiteral("quantityMinus"));
    m_minus->setAccessibleName(QStringLiteral("Less"));
    m_quantityLabel = new QLabel;
    m_quantityLabel->setObjectName(QStringLiteral("quantityValue"));
    m_quantityLabel->setStyleSheet(QStringLiteral("font-weight: 800;"));
    auto *plus = new QPushButton(ui::icon(QStringLiteral("add")), QString());
    plus->setObjectName(QStringLiteral("quantityPlus"));
    plus->setAccessibleName(QStringLiteral("More"));
    quantityLayout->addWidget(m_minus);
    quantityLayout->addWidget(m_quantityLabel);
    quantityLayout->addWidget(plus);
    // Stepping down stops at 1. An existing item may come with a lower quantity; it is shown as it
    // is, with the minus button disabled.
    connect(m_minus, &QPushButton::clicked, this, [this] {
        if (m_quantity >= 2) {
            --m_quantity;
            updateQuantity();
        }
    });
    connect(plus, &QPushButton::clicked, this, [this] {
        ++m_quantity;
        updateQuantity();
    });
    m_column->addWidget(quantityRow);

    m_photo = ui::outlinedButton(QString(), QStringLiteral("photo_camera"));
    m_photo->setObjectName(QStringLiteral("photoButton"));
    connect(m_photo, &QPushButton::clicked, this, [this] { choosePhoto(); });
    m_column->addWidget(m_photo);

    // The quantity label and the photo button have no text until these calls, which need the
    // widgets made above.
    updateQuantity();
    updatePhotoButton();
}

// The index moves on with each insertion, so several sections stand in the order they were added:
// the first at 10, the next at 11.
void ItemForm::insertSection(QWidget *section)
{
    m_column->insertWidget(m_sectionIndex++, section);
}

QString ItemForm::name() const { return m_name->text().trimmed(); }
QString ItemForm::group() const
{
    const QString group = m_group->text().trimmed();
    return group.isEmpty() ? QStringLiteral("General") : group;
}
QString ItemForm::detail() const { return m_detail->text().trimmed(); }
QString ItemForm::owner() const { return m_owner->text().trimmed(); }
QString ItemForm::storage() const { return m_storage->text().trimmed(); }
QString ItemForm::serial() const { return m_serial->text().trimmed(); }
QString ItemForm::loanedTo() const { return m_loanedTo->text().trimmed(); }
QString ItemForm::notes() const { return m_notes->toPlainText().trimmed(); }

// Name and path are set together, so either both are present or neither is. A second pick replaces
// the first.
void ItemForm::setPickedPhoto(const QString &name, const QString &path)
{
    m_photoName = name;
    m_photoPath = path;
    updatePhotoButton();
}

// Has to follow each change of m_quantity, or the label and the minus button would show the old
// state.
void ItemForm::updateQuantity()
{
    m_quantityLabel->setText(QString::number(m_quantity));
    m_minus->setEnabled(m_quantity >= 2);
}

// A newly picked image takes precedence over the stored one. Its name is not set as it stands
// because Qt reads an ampersand in button text as a shortcut mark.
void ItemForm::updatePhotoButton()
{
    if (m_photoName)
        m_photo->setText(ui::literalText(QStringLiteral("Photo: ") % *m_photoName));
    else
        m_photo->setText(m_hadPhoto ? QStringLiteral("Replace photo") : QStringLiteral("Add photo"));
}

void ItemForm::choosePhoto()
{
    // A missing platform, missing services and a missing chooser all end in null and in the same
    // message.
    platform::ImageChooser *chooser =
        m_platform && m_platform->services ? m_platform->services->find<platform::ImageChooser>() : nullptr;
    if (!chooser) {
        showError(this, QStringLiteral("Choosing photos is not available on this device."));
        return;
    }
    // The lambda captures nothing on purpose: it is gone once choosePhoto returns, while the
    // coroutine may still be waiting. Parameters are copied into the coroutine's own frame and
    // outlast it.
    auto pick = [](QPointer<ItemForm> self, platform::ImageChooser *chooser) -> QCoro::Task<> {
        const QList<platform::ChosenFile> images = co_await chooser->chooseImages(self, false);
        // The form may have been destroyed during the wait, which the QPointer shows as null. An
        // empty list leaves an earlier pick in place.
        if (!self || images.isEmpty())
            co_return;
        const platform::ChosenFile &image = images.first();
        self->setPickedPhoto(image.name, image.path);
    };
    pick(QPointer<ItemForm>(this), chooser);
}

// The name serves only the error text, and the throw comes when the file cannot be opened. The
// whole file is held in memory, and the text is a third larger: 3 bytes become 4 characters.
QByteArray photoBase64(const QString &path, const QString &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PhotoReadError(QStringLiteral("Couldn't read %1.").arg(name).toStdString());
    return file.readAll().toBase64();
}
