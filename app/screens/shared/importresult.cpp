/*
 * Turns an import reply into a report of display texts and shows that report in a modal dialog.
 * fromReply() settles the fallbacks and maps field keys to labels, so the dialog code only lays
 * out what it is given.
 */
#include "app/screens/shared/importresult.h"

#include "app/screens/shared/sectionheading.h"
#include "platform/ui/modal.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <array>
#include <utility>

QString importedFieldLabel(const QString &key)
{
    static constexpr std::array<std::pair<QStringView, QStringView>, 10> kLabels{{
        {u"address", u"Address"},
        {u"unit_number", u"Unit number"},
        {u"wifi_name", u"Wi-Fi name"},
        {u"wifi_password", u"Wi-Fi password"},
        {u"check_in", u"Check-in"},
        {u"check_out", u"Check-out"},
        {u"confirmation", u"Confirmation"},
        {u"door_code", u"Door code"},
        {u"checkout_instructions", u"Check-out instructions"},
        {u"host_contact", u"Host / contact"},
    }};
    for (const auto &[field, label] : kLabels) {
        if (key == field)
            return label.toString();
    }
    return key;
}

// With a null reason and "applied" holding "wifi_name" and "pool", the report keeps the default
// reason and lists "Wi-Fi name" and "pool".
ImportReport ImportReport::fromReply(const Json &reply)
{
    const Json import = subMap(reply, "import");
    ImportReport report;
    report.reason = QStringLiteral("Nothing could be read from that link.");
    if (const auto it = import.find("reason"); it != import.end() && !it->is_null())
        report.reason = jsonText(*it).value_or(report.reason);
    // Anything but an array counts as nothing filled in, and the order of the reply is kept.
    if (const auto it = import.find("applied"); it != import.end() && it->is_array()) {
        for (const Json &item : *it)
            report.filledIn << importedFieldLabel(jsonText(item).value_or(QString()));
    }
    return report;
}

// The reply is taken by value because the coroutine outlives the call that started it.
QCoro::Task<> showImportResult(QWidget *context, Json reply)
{
    const ImportReport report = ImportReport::fromReply(reply);
    auto *modal = new ui::Modal(context);
    modal->setObjectName(QStringLiteral("importResultDialog"));
    modal->setTitle(QStringLiteral("Import from link"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *reason = new QLabel(report.reason, content);
    reason->setObjectName(QStringLiteral("importReason"));
    // The reason can come from the reply, so it is shown as written; a label left to detect the
    // format could read markup in it.
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    column->addWidget(reason);
    // With no filled fields the heading is left out too, and the reason stands alone.
    if (!report.filledIn.isEmpty()) {
        auto *heading = sectionHeading(QStringLiteral("Filled in:"), content);
        heading->setObjectName(QStringLiteral("importFilledIn"));
        column->addSpacing(8);
        column->addWidget(heading);
        for (const QString &label : report.filledIn) {
            auto *line = new QLabel(u"• " + label, content);
            line->setObjectName(QStringLiteral("importFilledField"));
            line->setTextFormat(Qt::PlainText);
            column->addWidget(line);
        }
    }
    modal->setContent(content);
    modal->addAction(QStringLiteral("OK"), true);
    co_await modal->run();
}
