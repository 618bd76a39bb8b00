/*
 * Drives the engine's printing for tests. PrintLabelsToFile prints a template through
 * PrintDocument to the printer's output file, while PrintToMemory runs the document's own
 * processor into a string stream and records whether it printed and what was refused. The language
 * helpers switch the printer language before printing, and CaptureSink records what a writer sends
 * to a CPrinter over a stream.
 */
#include "tests/support/print_job.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <utility>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/printer.h"
#include "platform/text/ustring.h"
#include "tests/support/test_env.h"

namespace kvztest {

std::string StageTemplateWithMark(const std::string& template_name) {
  const std::string dir = MakeTempDir("staged");
  const std::string path = dir + "/" + template_name;
  std::filesystem::copy_file(Fixture("templates/" + template_name), path);
  std::filesystem::copy_file(Fixture("images/mark.png"), dir + "/mark.png");
  return path;
}

std::string PrintLabelsToFile(const std::string& path, int labels) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  EXPECT_TRUE(doc.Open(platform::FromUtf8(path)));
  doc.m_pageFormat.m_total = labels;
  // The old output file is removed first so that the bytes read back cannot be an earlier job's
  // output.
  std::remove(CPrinter::OutputFilePath().c_str());
  EXPECT_EQ(PrintDocument(doc, u"file"), KVZ_OK);
  return ReadFileBytes(CPrinter::OutputFilePath());
}

PrintedJob PrintToMemory(CMVDocument& doc, int labels) {
  PrintedJob out;
  doc.m_pageFormat.m_total = labels;
  // A processor is made only when the document has none, so one reset by PrintDocumentInLanguage
  // is rebuilt here.
  if (!doc.m_processor) CreatePrinterDriver(doc);
  CPrnProcessor* processor = DocumentProcessor(doc);
  if (processor == nullptr) return out;
  if (processor->BeginPrint(true)) {
    std::ostringstream job;
    out.printed = processor->RunJobToStream(job);
    processor->EndPrint();
    out.bytes = job.str();
  }
  // This is read even when BeginPrint failed; in that case printed stays false and bytes stay
  // empty.
  out.refused = processor->refused_value();
  return out;
}

std::string PrintLabelsToMemory(CMVDocument& doc, int labels) {
  PrintedJob job = PrintToMemory(doc, labels);
  return job.printed ? std::move(job.bytes) : std::string();
}

PrintedJob PrintDocumentInLanguage(CMVDocument& doc, int language, int labels) {
  doc.m_pageFormat.m_lang = language;
  doc.RefreshPrinterFonts();
  // The processor is dropped after the fonts are refreshed so that PrintToMemory creates a driver
  // for the new language.
  doc.m_processor.reset();
  return PrintToMemory(doc, labels);
}

std::string PrintLabelsInLanguage(const std::string& path, int language, int labels,
                                  const std::vector<std::pair<std::u16string, std::u16string>>& values) {
  GetGlobalInfo().Init();
  CMVDocument doc;
  EXPECT_TRUE(doc.Open(platform::FromUtf8(path)));
  for (const auto& [name, value] : values) EXPECT_EQ(doc.SetNamedVariable(name, value), KVZ_OK);
  PrintedJob job = PrintDocumentInLanguage(doc, language, labels);
  return job.printed ? std::move(job.bytes) : std::string();
}

SinkCapture CaptureSink(const std::function<void(CPrinter&)>& write) {
  std::ostringstream stream;
  CPrinter sink(&stream);
  SinkCapture capture;
  EXPECT_EQ(sink.Open(), 0);
  write(sink);
  sink.Close();
  capture.bytes = stream.str();
  capture.failed = sink.failed();
  capture.error = sink.error();
  return capture;
}

platform::DevModeBlock MakeSettingsBlock(std::uint16_t format_version, std::uint16_t version,
                                         std::uint16_t extra) {
  // The block is the header plus extra zero bytes, and kSize counts the header alone: with extra
  // 8, it holds kHeaderSize + 8 bytes, and kDriverExtra counts the last 8.
  platform::DevModeBlock block(std::vector<std::uint8_t>(platform::devmode::kHeaderSize + extra, 0));
  block.WriteU16(platform::devmode::kSpecVersion, format_version);
  block.WriteU16(platform::devmode::kDriverVersion, version);
  block.WriteU16(platform::devmode::kSize, platform::devmode::kHeaderSize);
  block.WriteU16(platform::devmode::kDriverExtra, extra);
  return block;
}

}  // namespace kvztest
