#include "app/screens/common/messages.h"

#include "platform/ui/snackbarhost.h"

QString failureMessage(const std::exception &failure)
{
    // NOTE: every failure type of the app core carries its user-facing text as what(); a refused
    // request's what() is the server's message itself, not a description of the type.
    return QString::fromUtf8(failure.what());
}

void showError(const QWidget *context, const std::exception &failure)
{
    ui::showSnackBar(context, failureMessage(failure));
}

void showError(const QWidget *context, const QString &message)
{
    ui::showSnackBar(context, message);
}

void showInfo(const QWidget *context, const QString &text)
{
    ui::showSnackBar(context, text);
}
