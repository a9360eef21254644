#pragma once

#include "platform/services/sharesheet.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class QWidget;

namespace platform {

// The sharing service for a finished PDF document, found through the engine's service
// registry as engine::ServiceRegistry::find<platform::PdfShare>().
class PdfShare
{
public:
    virtual ~PdfShare() = default;

    // Offers the PDF under the file name (no folder part) to the user over `parent`'s window.
    virtual QCoro::Task<ShareOutcome> sharePdf(QWidget *parent, QByteArray pdf, QString fileName) = 0;
};

} // namespace platform

#define Roamwell_PdfShare_iid "org.roamwell.platform.PdfShare/1"
Q_DECLARE_INTERFACE(platform::PdfShare, Roamwell_PdfShare_iid)
