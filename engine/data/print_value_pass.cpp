#include "engine/data/print_value_pass.h"

#include <atomic>

#include "engine/data/variable_context.h"

namespace {

// The number of the last pass opened in any document. Numbers are never
// given twice in a process: a value kept in one pass, even of another
// document the variable has since moved to, is never taken for another's.
std::atomic<unsigned long long> g_lastValuePass{0};

}  // namespace

CPrintValuePass::CPrintValuePass(CVariableContext* doc)
    : m_slot(doc != nullptr ? doc->ValuePassSlot() : nullptr) {
  if (m_slot == nullptr) return;
  m_outer = *m_slot;
  *m_slot = g_lastValuePass.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CPrintValuePass::Close() {
  if (m_slot == nullptr) return;
  *m_slot = m_outer;
  m_slot = nullptr;
}
