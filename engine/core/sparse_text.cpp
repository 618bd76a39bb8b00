/*
 * Implements SparseText's copying, assignment and appending so that a string is allocated only
 * when a non-empty text arrives or an append adds a character; once allocated it is kept and
 * reused, even when the text becomes empty.
 */
#include "engine/core/sparse_text.h"

#include <utility>

using platform::UString;
using platform::UStringView;

SparseText::SparseText(const SparseText& other) {
  if (!other.empty()) m_text = std::make_unique<UString>(*other.m_text);
}

SparseText& SparseText::operator=(const SparseText& other) {
  // Copy assignment goes through the view overload, reusing this object's string when it has one.
  if (this != &other) *this = UStringView(other.str());
  return *this;
}

SparseText& SparseText::operator=(UStringView text) {
  if (m_text) {
    // Assigned from its own text (or a part of it): assign copies the
    // characters before it lets the old ones go.
    m_text->assign(text.data(), text.size());
  } else if (!text.empty()) {
    m_text = std::make_unique<UString>(text);
  }
  return *this;
}

SparseText& SparseText::operator=(UString&& text) {
  if (m_text) {
    *m_text = std::move(text);
  } else if (!text.empty()) {
    m_text = std::make_unique<UString>(std::move(text));
  }
  return *this;
}

SparseText& SparseText::operator+=(UStringView text) {
  if (!text.empty()) Own().append(text.data(), text.size());
  return *this;
}

SparseText& SparseText::operator+=(char16_t c) {
  Own().push_back(c);
  return *this;
}

UString& SparseText::Own() {
  if (!m_text) m_text = std::make_unique<UString>();
  return *m_text;
}
