// LibreOffice, run headless, as an independent maker and reader of
// workbooks: it converts CSV or flat OpenDocument files into .xlsx and .xls
// and workbooks back into CSV. Every run has its own user profile below the
// output folder, so that tests running side by side do not collide.
#pragma once

#include <string>

namespace kvztest {

// Converts `input` into `format` ("xlsx", "xls", "csv", or a format with
// filter options such as "csv:Text - txt - csv (StarCalc):44,34,76") in
// `outDir`, reading it with the import filter `inFilter` when that is not
// empty. Returns the path written, or empty with the reason in `error`.
std::string ConvertWithLibreOffice(const std::string& input, const std::string& format,
                                   const std::string& outDir, const std::string& inFilter,
                                   std::string& error);

}  // namespace kvztest
