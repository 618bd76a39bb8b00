#include "engine/core/defaulted_text.h"

#include <utility>

DefaultedText& DefaultedText::operator=(platform::UStringView text) {
  // Assigned from its own view (or a part of it): the text is copied
  // before the constant is let go, so the source stays valid.
  m_own.assign(text.data(), text.size());
  m_shared = nullptr;
  return *this;
}

DefaultedText& DefaultedText::operator=(platform::UString&& text) {
  m_own = std::move(text);
  m_shared = nullptr;
  return *this;
}
