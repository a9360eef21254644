/*
 * Refuses names that are empty, lead to another folder or contain a NUL.
 */
#include "platform/services/privatetempfiles.h"

namespace platform {

bool isPlainFileName(const QString &fileName)
{
    return !fileName.isEmpty() && fileName != u"." && fileName != u".." && !fileName.contains(u'/')
        && !fileName.contains(QChar(u'\0'));
}

} // namespace platform
