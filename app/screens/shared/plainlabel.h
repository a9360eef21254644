#pragma once

#include <QString>

class QLabel;
class QWidget;

// A wrapping label that shows its text literally (server and user texts are never markup),
// named for tests and styled by `role` ("secondary" for the grey lines) when one is given.
// Rows pass themselves as `parent`, so that the label is styled once, in its place.
QLabel *plainLabel(const QString &text, const QString &objectName, const char *role = nullptr,
                   QWidget *parent = nullptr);
