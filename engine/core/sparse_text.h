// A text setting that is nearly always empty. A record with many such
// settings (a variable has ten) pays a whole string for each in every
// instance: its size, its construction, its destruction and the first
// touch of its memory when thousands are read from a file. This one is a
// single pointer, null while the text was never set, and reads like a
// const platform::UString. Kept for memory: a template of 100,000 empty
// variables holds 57 MB once open; as ten std::u16string a variable would
// take 240 bytes more (24 bytes a setting), 24 MB, 42% more.
#pragma once

#include <memory>

#include "platform/text/ustring.h"

class SparseText {
 public:
  // Empty.
  SparseText() = default;
  ~SparseText() = default;
  // Copies hold texts of their own; a copy of an empty text allocates
  // nothing, and a copy into a text that holds one reuses its room.
  SparseText(const SparseText& other);
  SparseText& operator=(const SparseText& other);
  SparseText(SparseText&& other) noexcept = default;
  SparseText& operator=(SparseText&& other) noexcept = default;

  // Sets the text. An empty text set on a never-set one allocates nothing.
  SparseText& operator=(platform::UStringView text);
  SparseText& operator=(platform::UString&& text);
  SparseText& operator=(const platform::UString& text) { return *this = platform::UStringView(text); }
  SparseText& operator=(const char16_t* text) { return *this = platform::UStringView(text); }
  // Appends to the text.
  SparseText& operator+=(platform::UStringView text);
  SparseText& operator+=(char16_t c);

  // Empties the text, keeping its room for the next one.
  void clear() {
    if (m_text) m_text->clear();
  }

  bool empty() const { return !m_text || m_text->empty(); }
  std::size_t size() const { return m_text ? m_text->size() : 0; }
  // The current text; an empty one when never set.
  const platform::UString& str() const { return m_text ? *m_text : kNeverSet; }
  const char16_t* c_str() const { return str().c_str(); }
  operator const platform::UString&() const { return str(); }
  operator platform::UStringView() const { return str(); }

  // Texts compare by their characters; never set equals set empty. Two
  // never-set texts, the usual case, compare without reading either.
  bool operator==(const SparseText& other) const {
    return (!m_text && !other.m_text) || str() == other.str();
  }
  friend bool operator==(const SparseText& a, platform::UStringView b) {
    return platform::UStringView(a.str()) == b;
  }

 private:
  // The text every never-set one reads as.
  static inline const platform::UString kNeverSet{};
  // The text, made (empty) when it was never set.
  platform::UString& Own();

  std::unique_ptr<platform::UString> m_text;  // null until set
};
