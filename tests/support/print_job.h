// Printing template fixtures to the output file in tests: a template staged
// in a folder of its own beside the picture it names, and its labels
// printed through the "file" printer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/print/devmode.h"

class CMVDocument;
class CPrinter;

namespace kvztest {

// Copies tests/fixtures/templates/<template_name> into a new folder together
// with images/mark.png, the picture its picture objects name by file name
// (found beside the template). The copied template's path.
std::string StageTemplateWithMark(const std::string& template_name);

// Opens the template at path and prints `labels` labels to the output file,
// failing the running test when it does not open or print; the job's bytes.
std::string PrintLabelsToFile(const std::string& path, int labels);

// What a print into memory gave: whether the job printed, what was written
// of it, and why the print was refused when it was (the processor's
// refused_value()).
struct PrintedJob {
  bool printed = false;
  std::string bytes;
  std::u16string refused;
};

// Prints `labels` labels of an open document into memory through the
// document's print processor (made when it has none). The caller holds the
// document as an export would.
PrintedJob PrintToMemory(CMVDocument& doc, int labels);

// The same, the job's bytes alone: empty when the document has no
// processor or the job failed.
std::string PrintLabelsToMemory(CMVDocument& doc, int labels);

// Switches an open document to printer language `language` (and that
// language's resident fonts, with a new processor) and prints `labels`
// labels into memory.
PrintedJob PrintDocumentInLanguage(CMVDocument& doc, int language, int labels);

// Opens the template at path, switches it to printer language `language`
// (and that language's resident fonts), gives its named variables the
// `values` (name, value) and prints `labels` labels into memory; the job's
// bytes, empty when it failed.
std::string PrintLabelsInLanguage(const std::string& path, int language, int labels,
                                  const std::vector<std::pair<std::u16string, std::u16string>>& values = {});

// What a generator wrote into a memory sink, and whether it ended the job.
struct SinkCapture {
  std::string bytes;
  bool failed = false;
  std::string error;
};

// Runs `write` against an open memory sink and returns what it took.
SinkCapture CaptureSink(const std::function<void(CPrinter&)>& write);

// A printer settings block whose header names a driver: format version
// `format_version`, driver version `version` and `extra` private bytes (all zero)
// after the public header.
platform::DevModeBlock MakeSettingsBlock(std::uint16_t format_version, std::uint16_t version,
                                         std::uint16_t extra);

}  // namespace kvztest
