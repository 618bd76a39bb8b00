#include "engine/data/print_value_pass.h"

#include "engine/core/process_stamp.h"
#include "engine/data/variable_context.h"

// Pass numbers are process stamps: a value kept in one pass, even of
// another document the variable has since moved to, is never taken for
// another pass's.
CPrintValuePass::CPrintValuePass(CVariableContext* doc)
    : m_slot(doc != nullptr ? doc->ValuePassSlot() : nullptr) {
  if (m_slot == nullptr) return;
  m_outer = *m_slot;
  *m_slot = NextProcessStamp();
}

void CPrintValuePass::Close() {
  if (m_slot == nullptr) return;
  *m_slot = m_outer;
  m_slot = nullptr;
}
