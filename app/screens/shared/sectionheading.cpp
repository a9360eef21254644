#include "app/screens/shared/sectionheading.h"

#include "platform/ui/textlabel.h"

#include <QLabel>

QLabel *sectionHeading(const QString &text, QWidget *parent)
{
    // Cards of long lists carry one ("Receipt" on every shopping card): a label that keeps its
    // text laid out rather than shaping it on every paint.
    auto *label = new ui::TextLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *helpLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("role", QStringLiteral("secondary"));
    return label;
}
