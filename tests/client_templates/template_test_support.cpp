/*
 * Lists a member's active templates through the helper and fetches the first one into the caller's
 * item, copying its Group and Link first.
 */
#include "tests/client_templates/template_test_support.h"

namespace tmpltest {

bool FetchFirstPrintListEntry(CQvkTemplateHelper& helper, std::int32_t member, CTqzTemplateItem& fetched) {
  // Both checks must pass before indexing, so an empty list returns false instead of reading past
  // the end.
  if (!helper.GetUserTemplates(member, kListStateActive) || helper.Templates().empty()) return false;
  const CTqzTemplateItem& entry = helper.Templates()[0];
  fetched.Group = entry.Group;
  fetched.Link = entry.Link;
  return helper.FetchTemplate(member, entry.ID, fetched, true);
}

}  // namespace tmpltest
