#pragma once

#include <QString>

#include <exception>

class QWidget;

// The text by which every screen reports a failure: for a refused request the server's message,
// for anything else the failure's own description.
QString failureMessage(const std::exception &failure);

// A snack bar with the failure's message on the page of `context`; nothing when that page is gone.
void showError(const QWidget *context, const std::exception &failure);
// The same for a message the screen composed itself (its validation texts).
void showError(const QWidget *context, const QString &message);
// A snack bar with an information text on the page of `context`.
void showInfo(const QWidget *context, const QString &text);
