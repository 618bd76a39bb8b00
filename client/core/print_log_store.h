// The print logs that could not be sent, kept in a file of the client's own
// (one JSON line each, in its data folder) until a later send takes them,
// so that no print goes unlogged when the service fails for a while or the
// program ends first. Safe to use from the log threads at once.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "client/core/global_items.h"

// Today as a print log gives its day, "YYYY-MM-DD" in local time.
platform::UString PrintLogDay();

class CTqzPrintLogStore {
 public:
  // The store's file; empty: nothing is kept.
  void SetPath(std::string path);
  // Appends a log; false when it could not be written.
  bool Keep(const CTqzPrintLogData& data);
  // Takes every kept log out of the store, which is then empty. A line that
  // is no log is dropped.
  std::vector<CTqzPrintLogData> TakeAll();

 private:
  std::mutex m_mutex;
  std::string m_path;
};
