// A text setting that stays a shared constant until it is set. Records
// keep settings whose long default text nearly always stays as it is (a
// variable's script); a plain string would copy that text into every
// record, allocating once per record. This one only points at the
// constant and owns a copy of its own once a different text is assigned.
// Kept for memory: a variable's default script of 62 units would take a
// heap block of 144 bytes in each variable, 14 MB (24% more) in the 57 MB
// a template of 100,000 variables holds once open.
#pragma once

#include "platform/text/ustring.h"

class DefaultedText {
 public:
  // The text `shared`, which must outlive every copy (a literal or a
  // static array).
  explicit DefaultedText(const char16_t* shared) : m_shared(shared) {}

  // Sets the text; from now on the record owns it.
  DefaultedText& operator=(platform::UStringView text);
  DefaultedText& operator=(platform::UString&& text);
  DefaultedText& operator=(const char16_t* text) { return *this = platform::UStringView(text); }
  DefaultedText& operator=(const platform::UString& text) { return *this = platform::UStringView(text); }

  // The current text.
  platform::UStringView view() const { return m_shared != nullptr ? platform::UStringView(m_shared) : m_own; }
  operator platform::UStringView() const { return view(); }
  // A copy of the current text.
  platform::UString str() const { return platform::UString(view()); }

  // Texts compare by their characters, wherever they are kept.
  // Two records that both still share one constant are equal without
  // reading it (print values compare whole settings records per label).
  bool operator==(const DefaultedText& other) const {
    return (m_shared != nullptr && m_shared == other.m_shared) || view() == other.view();
  }
  friend bool operator==(const DefaultedText& a, platform::UStringView b) { return a.view() == b; }

 private:
  const char16_t* m_shared;  // the constant, or null once set
  platform::UString m_own;   // the text set, while m_shared is null
};
