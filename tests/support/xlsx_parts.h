// Small .xlsx workbooks written part by part for tests (libzip, which the
// test support library links; the engine reaches it only through its
// workbook module): one sheet from its cell XML, or any parts at all for
// damaged and hostile workbooks.
#pragma once

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace kvztest {

// Writes a zip archive of the given parts (name to bytes); false on error.
inline bool WriteZipParts(const std::string& path, const std::map<std::string, std::string>& parts) {
  int code = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (zip == nullptr) return false;
  for (const auto& [name, bytes] : parts) {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    if (source == nullptr || zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(source);
      zip_discard(zip);
      return false;
    }
  }
  return zip_close(zip) == 0;
}

// The parts of a workbook of one sheet "Sheet1" whose <sheetData> holds
// `rows`, with the shared strings `strings` (the <si> elements) and the
// workbook attributes `workbookPr` (for example date1904="1").
inline std::map<std::string, std::string> OneSheetParts(const std::string& rows,
                                                        const std::string& strings = "",
                                                        const std::string& workbookPr = "") {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  const std::string rel = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  return {
      {"xl/workbook.xml",
       "<workbook " + ns + " " + rel + "><workbookPr " + workbookPr +
           "/><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" + rows + "</sheetData></worksheet>"},
      {"xl/sharedStrings.xml", "<sst " + ns + ">" + strings + "</sst>"},
      {"xl/styles.xml",
       "<styleSheet " + ns +
           "><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/></numFmts>"
           "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"22\"/></cellXfs>"
           "</styleSheet>"},
  };
}

}  // namespace kvztest
