// The records the client's global state keeps in its lists: the member's
// extended user information, the start page's news items and the print log
// entries waiting for their worker thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/text/ustring.h"

class CTqzGlobalInfo;

// One value of the member's extended user information.
class CUserInfoExItem {
 public:
  enum Type { kText = 0, kInteger = 1, kReal = 2 };

  // The value as text: the text value, "%d" of the integer or "%.2f" of the
  // real, by type; empty for a type we do not know.
  platform::UString GetValueText() const;

  platform::UString m_name;
  std::int32_t m_type = kInteger;
  platform::UString m_strValue;
  std::int32_t m_intValue = 0;
  double m_doubleValue = 0.0;
};

// One news item of the start page, as the service sends it.
class CInterActionItem {
 public:
  platform::UString m_title;
  platform::UString m_summary;
  platform::UString m_link;
  platform::UString m_gLink;
  platform::UString m_modifyDate;
};

// What a print log reports: the template, the printer and the labels
// printed (quantity times copies), and the member who printed them, taken
// when the print ends so that a later logout or login cannot change whose
// print the log reports.
class CTqzPrintLogData {
 public:
  platform::UString m_templateId;
  platform::UString m_printerName;
  std::int32_t m_total = 0;
  std::int32_t m_userId = -1;
  // The day of the print, "YYYY-MM-DD"; empty: the day it is sent.
  platform::UString m_date;
};

// One pending service log.
class CTqzLogContext {
 public:
  enum Kind { kPrintLog = 0 };

  std::int32_t m_kind = kPrintLog;
  CTqzGlobalInfo* m_owner = nullptr;
  std::unique_ptr<CTqzPrintLogData> m_data;
};
