#include "app/screens/shared/plainlabel.h"

#include <QLabel>

QLabel *plainLabel(const QString &text, const QString &objectName, const char *role)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (role)
        label->setProperty("role", QString::fromLatin1(role));
    return label;
}
