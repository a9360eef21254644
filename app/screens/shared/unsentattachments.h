#pragma once

#include "app/screens/shared/pendingdocument.h"
#include "app/screens/shared/pendingemaillink.h"

#include <stdexcept>
#include <vector>

// The failure of a save whose create reply named no id: the entry was made, but the links and
// files held for it could not be attached. Its message names each of them, so nothing the user
// queued goes without a word.
class UnsentAttachments final : public std::runtime_error
{
public:
    UnsentAttachments(const std::vector<PendingEmailLink> &links, const std::vector<PendingDocument> &files);
};
