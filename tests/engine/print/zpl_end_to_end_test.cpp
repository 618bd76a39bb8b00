// Templates printed to a ZPL job file and rendered the way a ZPL printer
// prints them (zpl-renderer-js); ZXing reads every barcode of every label
// back: the serial number counting over the labels as a printer-drawn
// Code 128 and as a downloaded QR Code graphic, and a typed value set by
// name. Needs Node.js and the renderer (tests/support/required_tool.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/printer.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_job.h"
#include "tests/support/zpl_render.h"

TEST(ZplEndToEnd, EveryLabelCarriesItsSerialAndTheTypedValue) {
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  GetGlobalInfo().Init();
  CMVDocument doc;
  ASSERT_TRUE(doc.Open(platform::FromUtf8(kvztest::Fixture("templates/zpl_end_to_end.mvdx"))));
  ASSERT_EQ(doc.SetNamedVariable(u"Product", u"KV-77"), KVZ_OK);
  constexpr int kLabels = 12;
  doc.m_pageFormat.m_total = kLabels;
  std::remove(CPrinter::OutputFilePath().c_str());
  ASSERT_EQ(PrintDocument(doc, u"file"), KVZ_OK);
  const std::string job = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
  ASSERT_EQ(job.rfind("^XA^SZ2^MCY", 0), 0u);

  // The renderer needs the graphic name defaults spelled out and no field
  // prefix bytes (see ForZplRenderer).
  const std::string rendered = kvztest::ForZplRenderer(job);
  const std::vector<kvztest::GreyImage> images = kvztest::RenderZpl(rendered, 80, 50, 8);
  ASSERT_EQ(images.size(), static_cast<size_t>(kLabels));

  for (int label = 0; label < kLabels; ++label) {
    std::multimap<std::string, std::string> codes;
    for (const kvztest::FoundCode& code : kvztest::DecodeAllCodes(images[static_cast<size_t>(label)]))
      codes.emplace(code.format, code.text);
    const std::string serial = std::to_string(1000 + label);
    EXPECT_EQ(codes.count("Code128"), 2u) << label;
    std::multiset<std::string> code128;
    for (auto [it, end] = codes.equal_range("Code128"); it != end; ++it) code128.insert(it->second);
    EXPECT_EQ(code128, (std::multiset<std::string>{serial, "KV-77"})) << label;
    auto qr = codes.find("QRCode");
    ASSERT_NE(qr, codes.end()) << label;
    EXPECT_EQ(qr->second, serial) << label;
  }
  // The frame's top edge is printed on the first label.
  EXPECT_TRUE(images[0].IsDark(200, 8));
}
