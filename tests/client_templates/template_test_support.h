// What the template tests share: fetching a print-list entry the way the
// print dialog does.
#pragma once

#include <cstdint>

#include "client/templates/template_helper.h"

namespace tmpltest {

// Lists the member's print list (templates in use) and fetches its first
// entry as the print dialog does: the entry's Group and Link carried, the
// linked flag set. False when the list is empty or a call fails.
bool FetchFirstPrintListEntry(CQvkTemplateHelper& helper, std::int32_t member, CTqzTemplateItem& fetched);

}  // namespace tmpltest
