#pragma once

#include <QString>

class QLabel;

// A wrapping label that shows its text literally (server and user texts are never markup),
// named for tests and styled by `role` ("secondary" for the grey lines) when one is given.
QLabel *plainLabel(const QString &text, const QString &objectName, const char *role = nullptr);
