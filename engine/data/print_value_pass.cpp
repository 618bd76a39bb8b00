#include "engine/data/print_value_pass.h"

#include "engine/data/variable_context.h"

CPrintValuePass::CPrintValuePass(CVariableContext* doc) : m_document(doc) {
  if (m_document == nullptr) return;
  m_outer = m_document->m_valuePass;
  // Each pass has a number of its own within its document: a value kept
  // in an earlier pass is never taken for one of this pass.
  m_document->m_valuePass = ++m_document->m_lastValuePass;
}

void CPrintValuePass::Close() {
  if (m_document == nullptr) return;
  m_document->m_valuePass = m_outer;
  m_document = nullptr;
}
