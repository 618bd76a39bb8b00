// The engine's printer catalogue belongs to its one settings object and is
// filled once per process, so a printer a test puts there would be offered
// to every test after it (and a queue of the test scheduler would outlive
// its queue). Tests that need printers of their own put them in through
// ScopedPrinterCatalogue, which sets the catalogue aside for its lifetime.
#pragma once

#include <deque>
#include <vector>

#include "engine/printers/mv_prn.h"

namespace kvztest {

// A catalogue record of a test printer: its name, language code,
// resolution (dots per inch both ways), sheet flag and one paper of that
// size (0.01 mm).
CMVPrn TestPrinter(const char16_t* name, int language, int dpi, int sheet, int paperWidth = 1000,
                   int paperHeight = 700);

class ScopedPrinterCatalogue {
 public:
  // Initialises the engine's settings object when it is not yet, sets its
  // catalogue aside and leaves exactly these records in it (call Refresh on
  // it to add the spooler's queues).
  explicit ScopedPrinterCatalogue(std::vector<CMVPrn> records = {});
  // Puts the catalogue back as it was; records that were there keep their
  // addresses.
  ~ScopedPrinterCatalogue();
  ScopedPrinterCatalogue(const ScopedPrinterCatalogue&) = delete;
  ScopedPrinterCatalogue& operator=(const ScopedPrinterCatalogue&) = delete;

 private:
  std::deque<CMVPrn> m_saved;
};

}  // namespace kvztest
