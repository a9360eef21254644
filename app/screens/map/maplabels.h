#pragma once

#include <QString>

class QLabel;

// The plain-text labels of the map screen and the place sheet: wrapped, never rich text.
namespace maplabels {

QLabel *textLabel(const QString &text, const char *objectName);
QLabel *boldLabel(const QString &text, const char *objectName);
QLabel *greyLabel(const QString &text, const char *objectName);

} // namespace maplabels
