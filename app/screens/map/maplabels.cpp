/*
 * Builds labels that show their text literally, so a place name with markup characters is not read
 * as rich text. textLabel() sets up the base, and the bold and grey variants add only a style or a
 * role to it.
 */
#include "app/screens/map/maplabels.h"

#include <QLabel>

namespace maplabels {

QLabel *textLabel(const QString &text, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *boldLabel(const QString &text, const char *objectName)
{
    QLabel *label = textLabel(text, objectName);
    label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    return label;
}

QLabel *greyLabel(const QString &text, const char *objectName)
{
    QLabel *label = textLabel(text, objectName);
    label->setProperty("role", QStringLiteral("secondary"));
    return label;
}

} // namespace maplabels
