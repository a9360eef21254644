#pragma once

#include "app/core/json.h"

#include <QCoro/QCoroTask>
#include <QStringList>

class QWidget;

// The display label of a field an import filled in ("wifi_name" → "Wi-Fi name"); an unknown
// key shows as itself.
QString importedFieldLabel(const QString &key);

// What the dialog says for an import reply: the reason, and the labels of the filled fields.
struct ImportReport
{
    QString reason;
    QStringList filledIn;

    static ImportReport fromReply(const Json &reply);
};

// The "Import from link" dialog for a link import's reply; completes when it is closed.
QCoro::Task<> showImportResult(QWidget *context, Json reply);
