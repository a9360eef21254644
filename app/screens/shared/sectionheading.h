#pragma once

#include <QString>

class QLabel;
class QWidget;

// The bold heading of an editing block.
QLabel *sectionHeading(const QString &text, QWidget *parent = nullptr);
// The grey, wrapping line of help under a heading.
QLabel *helpLine(const QString &text, QWidget *parent = nullptr);
