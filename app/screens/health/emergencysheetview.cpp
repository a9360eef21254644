/*
 * Lays out one emergency sheet as a scrolling column, once, in the constructor. The profile
 * supplies the single-value rows, and the medication and contact lists supply one row per entry.
 * Small helpers make the selectable labels, so the headings and labelled rows look and behave
 * alike. Nothing is kept from the sheet afterwards: to show another sheet, another view is made.
 */
#include "app/screens/health/emergencysheetview.h"

#include "app/screens/health/healthrow.h"
#include "app/screens/health/healthtext.h"
#include "app/screens/shared/plainlabel.h"
#include "platform/ui/scrollcolumn.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kNoneListed = QStringLiteral("None listed");

// The sheet is read out to others: its texts can be selected, to copy them.
QLabel *plain(const QString &text, const QString &objectName, const char *role = nullptr, QWidget *parent = nullptr)
{
    // The role is passed on to plainLabel(); a null role, the default, asks for none.
    QLabel *label = plainLabel(text, objectName, role, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// One labelled row: the label in bold, the value on the line below.
QWidget *row(const QString &label, const QString &value, const QString &objectName)
{
    auto *box = new QWidget;
    box->setObjectName(objectName);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    // Both labels are made with the box as their parent, so adding them to its layout doesn't move
    // them to another widget.
    auto *title = plain(label, QStringLiteral("sheetRowLabel"), nullptr, box);
    // The bold font starts from the label's own font, so family and size stay as they are and just
    // the weight changes.
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(plain(value, QStringLiteral("sheetRowValue"), nullptr, box));
    return box;
}

QLabel *heading(const QString &text, const QString &objectName)
{
    return plain(text, objectName, "heading");
}

} // namespace

EmergencySheetView::EmergencySheetView(const Json &sheet, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EmergencySheetView"));
    const Json profile = health::mapOf(sheet, "profile");
    // The keys are tested before they are read: a sheet that isn't an object, or that lacks the
    // list, hands asMapList() a null Json instead of reading a key that isn't there.
    const std::vector<Json> medications = asMapList(sheet.is_object() && sheet.contains("medications") ? sheet["medications"] : Json());
    const std::vector<Json> contacts = asMapList(sheet.is_object() && sheet.contains("contacts") ? sheet["contacts"] : Json());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new ui::ScrollColumn;
    column->setObjectName(QStringLiteral("sheetList"));
    column->setPadding(16);
    column->setSpacing(8);
    outer->addWidget(column);

    // filledText() gives no value when there is no text to show, and the row then says "None
    // listed", so a reader can tell an empty entry from a missing row.
    column->addWidget(row(QStringLiteral("Allergies"), health::filledText(profile, "allergies").value_or(kNoneListed),
                          QStringLiteral("allergiesRow")));

    column->addWidget(heading(QStringLiteral("Medications"), QStringLiteral("medicationsHeading")));
    // The loop below adds nothing for an empty list, so this line keeps the heading from standing
    // alone.
    if (medications.empty())
        column->addWidget(plain(kNoneListed, QStringLiteral("noMedications")));
    for (const Json &medication : medications) {
        const bool hidden = health::isPrivate(medication);
        QString subtitle = health::joinedParts(medication, {"dose", "schedule"});
        // The separator is added just when something stands before it: "5 mg" becomes "5 mg ·
        // Private — only on your own sheet", and an empty subtitle becomes the private note alone.
        if (hidden)
            subtitle += (subtitle.isEmpty() ? QString() : QStringLiteral(" · ")) + QStringLiteral("Private — only on your own sheet");
        // No trailing icon is passed, which is what makes a HealthRow unclickable: the sheet is
        // for reading. The same holds for the contacts below.
        auto *item = new HealthRow(hidden ? QStringLiteral("lock") : QStringLiteral("medication"), QColor(),
                                   health::valueText(medication, "name").value_or(QString()), subtitle);
        item->setObjectName(QStringLiteral("sheetMedication"));
        column->addWidget(item);
    }

    column->addWidget(heading(QStringLiteral("Emergency contacts"), QStringLiteral("contactsHeading")));
    if (contacts.empty())
        column->addWidget(plain(kNoneListed, QStringLiteral("noContacts")));
    for (const Json &contact : contacts) {
        auto *item = new HealthRow(QStringLiteral("contact_phone"), QColor(),
                                   health::valueText(contact, "name").value_or(QString()),
                                   health::joinedParts(contact, {"relation", "phone"}));
        item->setObjectName(QStringLiteral("sheetContact"));
        column->addWidget(item);
    }

    // The doctor and insurance lines are put together from several profile fields by the health
    // helpers, which take the whole profile.
    column->addWidget(row(QStringLiteral("Primary doctor"), health::doctorLine(profile), QStringLiteral("doctorRow")));
    column->addWidget(row(QStringLiteral("Insurance"), health::insuranceLine(profile), QStringLiteral("insuranceRow")));
    column->addWidget(row(QStringLiteral("Health history"),
                          health::filledText(profile, "health_history").value_or(kNoneListed),
                          QStringLiteral("historyRow")));
    // Takes up the height left over, so a short sheet stays at the top.
    column->addStretch();
}
