#include "app/screens/shared/plainlabel.h"

#include "platform/ui/textlabel.h"

QLabel *plainLabel(const QString &text, const QString &objectName, const char *role, QWidget *parent)
{
    // Rows of long lists are made of these: a label that shapes its text once per text.
    auto *label = new ui::TextLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (role)
        label->setProperty("role", QString::fromLatin1(role));
    return label;
}
