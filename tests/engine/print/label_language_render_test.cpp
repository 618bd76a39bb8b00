// The full fixture label printed in each label language and checked the
// way a printer of that language would print it: the jobs are drawn by the
// test-side renderer (tests/support/label_job_render.h, written from the
// printers' references), every barcode is read back with ZXing, and every
// graphic, line and box must land on its object's rectangle within 2 dots.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/env/global_info.h"
#include "engine/printers/known_drivers.h"
#include "tests/support/cups_server.h"
#include "tests/support/fixture_label.h"
#include "tests/support/label_job_render.h"
#include "tests/support/print_job.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_render.h"

namespace {

using kvztest::Ean13CheckDigit;

constexpr int kDpi = kvztest::kFixtureDpi;
constexpr int kFirstSerial = kvztest::kFixtureFirstSerial;
constexpr int kLabels = 120;
// The fixture's label, 100 x 70 mm, in dots.
constexpr int kWidth = 799;
constexpr int kHeight = 559;
constexpr int kTolerance = 2;

int Dots(int hundredths) {
  return kvztest::FixtureDots(hundredths);
}

struct TemplateObject {
  std::string name;
  int left = 0, top = 0, right = 0, bottom = 0;  // dots
};

std::map<std::string, TemplateObject> ReadTemplateObjects(const std::string& path) {
  std::map<std::string, TemplateObject> objects;
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return objects;
  for (pugi::xpath_node node : doc.select_nodes("//labelobjects/drawobj")) {
    const pugi::xml_node obj = node.node();
    const std::string name = obj.attribute("name").value();
    objects[name] = {name, Dots(obj.attribute("left").as_int()), Dots(obj.attribute("top").as_int()),
                     Dots(obj.attribute("right").as_int()), Dots(obj.attribute("bottom").as_int())};
  }
  return objects;
}

bool Near(int a, int b) {
  return a - b <= kTolerance && b - a <= kTolerance;
}

// What one rendered label must carry: the serial as a printer-drawn Code
// 128 and as a QR Code graphic, the product as a second Code 128, the
// EAN-13 of twelve digits with its check digit, and nothing else.
void ExpectLabelCodes(const kvztest::GreyImage& image, int serial, const std::string& product,
                      const std::string& ean12) {
  std::multimap<std::string, std::string> codes;
  for (const kvztest::FoundCode& code : kvztest::DecodeAllCodes(image)) codes.emplace(code.format, code.text);
  auto texts = [&codes](const std::string& format) {
    std::multiset<std::string> out;
    for (auto [it, end] = codes.equal_range(format); it != end; ++it) out.insert(it->second);
    return out;
  };
  const std::string number = std::to_string(serial);
  EXPECT_EQ(codes.size(), 4u);
  EXPECT_EQ(texts("Code128"), (std::multiset<std::string>{number, product}));
  EXPECT_EQ(texts("QRCode"), (std::multiset<std::string>{number}));
  EXPECT_EQ(texts("EAN-13"), (std::multiset<std::string>{ean12 + Ean13CheckDigit(ean12)}));
}

struct Language {
  const char* name;
  int code;
  kvztest::LabelLanguage renderer;
};

}  // namespace

TEST(LabelLanguageRender, FixtureLabelsReadBackAndLandOnTheirObjects) {
  const Language languages[] = {
      {"TSPL", printer_language::kTspl, kvztest::LabelLanguage::kTspl},
      {"GPR", printer_language::kGpr, kvztest::LabelLanguage::kTspl},
      {"TPCL", printer_language::kTpcl, kvztest::LabelLanguage::kTpcl},
      {"EPL2", printer_language::kEpl, kvztest::LabelLanguage::kEpl2},
      {"PPLB", printer_language::kPplb, kvztest::LabelLanguage::kPplb},
  };
  const std::string path = kvztest::StageTemplateWithMark("zpl_fixture_set.mvdx");
  const std::map<std::string, TemplateObject> objects = ReadTemplateObjects(path);
  const std::string ean12 = "690123456789";
  for (const Language& language : languages) {
    SCOPED_TRACE(language.name);
    const std::string job = kvztest::PrintLabelsInLanguage(path, language.code, kLabels);
    ASSERT_FALSE(job.empty());
    const std::vector<kvztest::RenderedLabel> labels =
        kvztest::RenderLabelJob(job, language.renderer, kWidth, kHeight, kDpi);
    ASSERT_EQ(labels.size(), static_cast<size_t>(kLabels));
    // The first labels, the two either side of the step from 99 to 100,
    // and the last.
    for (int i : {0, 1, 2, kLabels - 1}) {
      SCOPED_TRACE("label " + std::to_string(i));
      ExpectLabelCodes(labels[static_cast<size_t>(i)].image, kFirstSerial + i, "SAMPLE", ean12);
    }
    // Graphics, lines and boxes fill their objects' rectangles (the QR
    // Code too, whether sent as a graphic or drawn by the printer); texts
    // sent as graphics keep their ink inside theirs.
    const std::vector<kvztest::DrawnItem>& items = labels[0].items;
    for (const char* name : {"Frame", "Rule", "Divider", "SerialQr", "Mark"}) {
      SCOPED_TRACE(name);
      ASSERT_EQ(objects.count(name), 1u);
      const TemplateObject& o = objects.at(name);
      const bool symbol = std::string(name) == "SerialQr";
      bool found = false;
      for (const kvztest::DrawnItem& item : items) {
        found = found || ((symbol || item.kind != kvztest::DrawnItem::kBarcode) &&
                          item.kind != kvztest::DrawnItem::kText && Near(item.left, o.left) &&
                          Near(item.top, o.top) && Near(item.right, o.right) && Near(item.bottom, o.bottom));
      }
      EXPECT_TRUE(found) << "no ink on " << o.left << "," << o.top << " - " << o.right << "," << o.bottom;
    }
    for (const char* name : {"ArialText", "SongText", "TimesText", "ArialLeft", "ArialInvert"}) {
      SCOPED_TRACE(name);
      ASSERT_EQ(objects.count(name), 1u);
      const TemplateObject& o = objects.at(name);
      bool found = false;
      for (const kvztest::DrawnItem& item : items) {
        found = found || (item.kind == kvztest::DrawnItem::kGraphic && item.left >= o.left - kTolerance &&
                          item.top >= o.top - kTolerance && item.right <= o.right + kTolerance &&
                          item.bottom <= o.bottom + kTolerance && item.right - item.left > 2);
      }
      EXPECT_TRUE(found);
    }
  }
}

TEST(LabelLanguageRender, TypedValuesThroughAPrivateQueueOfEachLanguage) {
  // The client's way of printing in every language: open, type the values
  // by name, choose the queue, print; the job reaches a printer behind a
  // CUPS queue whose driver description was compiled with ppdc.
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  std::string own, samples;
  ASSERT_TRUE(server.CompileLabelPpds(own, samples)) << server.error();
  const struct {
    const char* queue;
    std::string ppd;
    int code;
    kvztest::LabelLanguage renderer;
  } queues[] = {
      {"lang_tspl", own + "/te210.ppd", printer_language::kTspl, kvztest::LabelLanguage::kTspl},
      {"lang_gpr", own + "/gp3120tu.ppd", printer_language::kGpr, kvztest::LabelLanguage::kTspl},
      {"lang_tpcl", own + "/bex4t1.ppd", printer_language::kTpcl, kvztest::LabelLanguage::kTpcl},
      {"lang_epl2", samples + "/zebraep2.ppd", printer_language::kEpl, kvztest::LabelLanguage::kEpl2},
      {"lang_pplb", own + "/c168.ppd", printer_language::kPplb, kvztest::LabelLanguage::kPplb},
  };
  const std::u16string path = platform::FromUtf8(kvztest::StageTemplateWithMark("zpl_fixture_set.mvdx"));
  const std::string ean12 = "400638133393";
  const std::u16string product = u"Kv-77/b";
  constexpr int kQueueLabels = 4;
  for (const auto& q : queues) {
    SCOPED_TRACE(q.queue);
    kvztest::LoopbackListener printer;
    ASSERT_TRUE(printer.listening());
    ASSERT_TRUE(server.AddQueue(
        q.queue, printer.uri(), q.ppd,
        {"mirovad-language-default=" + std::to_string(q.code), "printer-resolution-default=203dpi"}))
        << server.error();
    ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
    // The queue was added after the engine read its catalogue: read it anew.
    const kvztest::ScopedPrinterCatalogue catalogue;
    GetGlobalInfo().printers.Refresh();
    int handle = 0;
    ASSERT_EQ(KVZOpenDocumentW(path.c_str(), &handle), KVZ_OK);
    EXPECT_EQ(KVZSetNamedVariableW(handle, u"Ean", platform::FromUtf8(ean12).c_str()), KVZ_OK);
    EXPECT_EQ(KVZSetNamedVariableW(handle, u"Product", product.c_str()), KVZ_OK);
    ASSERT_EQ(KVZSetPrinterNameW(handle, platform::FromUtf8(q.queue).c_str()), KVZ_OK);
    const int printed = KVZOutputDocument(handle, kQueueLabels, 1, 0);
    EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
    ASSERT_EQ(printed, KVZ_OK);
    ASSERT_TRUE(printer.WaitForConnections(1, kvztest::kLoadedMachineWait)) << server.LogTail();
    EXPECT_TRUE(server.RemoveQueue(q.queue)) << server.error();
    const std::vector<kvztest::RenderedLabel> labels =
        kvztest::RenderLabelJob(printer.Received().back(), q.renderer, kWidth, kHeight, kDpi);
    ASSERT_EQ(labels.size(), static_cast<size_t>(kQueueLabels));
    for (int i = 0; i < kQueueLabels; ++i) {
      SCOPED_TRACE("label " + std::to_string(i));
      ExpectLabelCodes(labels[static_cast<size_t>(i)].image, kFirstSerial + i, platform::ToUtf8(product),
                       ean12);
    }
  }
}

TEST(LabelLanguageRender, TpclCarriesBracesBarsAndItsCodePrefixInData) {
  // A value holding TPCL's framing bytes and its Code 128 code prefix
  // prints on every label: the barcode reads back as the value, and the
  // commands after its field still draw (the serial, the QR Code, the
  // EAN-13).
  const std::string path = kvztest::StageTemplateWithMark("zpl_fixture_set.mvdx");
  const std::string product = "Kv>7{a|}b";
  constexpr int kTpclLabels = 3;
  const std::string job = kvztest::PrintLabelsInLanguage(path, printer_language::kTpcl, kTpclLabels,
                                                         {{u"Product", platform::FromUtf8(product)}});
  ASSERT_FALSE(job.empty());
  EXPECT_NE(job.find("\x1b"
                     "XB"),
            std::string::npos)
      << job;
  const std::vector<kvztest::RenderedLabel> labels =
      kvztest::RenderLabelJob(job, kvztest::LabelLanguage::kTpcl, kWidth, kHeight, kDpi);
  ASSERT_EQ(labels.size(), static_cast<size_t>(kTpclLabels));
  for (int i = 0; i < kTpclLabels; ++i) {
    SCOPED_TRACE("label " + std::to_string(i));
    ExpectLabelCodes(labels[static_cast<size_t>(i)].image, kFirstSerial + i, product, "690123456789");
  }
}

TEST(LabelLanguageRender, PplbDrawsItsTwoDimensionalSymbols) {
  // 60 x 40 mm at 203 dpi: PDF417 and Data Matrix drawn by the printer's
  // own commands, read back, each at its object's top-left corner.
  constexpr int kSmallWidth = 479;
  constexpr int kSmallHeight = 319;
  const std::string path = kvztest::StageTemplateWithMark("golden_matrix.mvdx");
  const std::map<std::string, TemplateObject> objects = ReadTemplateObjects(path);
  const std::string job = kvztest::PrintLabelsInLanguage(path, printer_language::kPplb, 1);
  ASSERT_NE(job.find("\r\nb"), std::string::npos) << job;
  const std::vector<kvztest::RenderedLabel> labels =
      kvztest::RenderLabelJob(job, kvztest::LabelLanguage::kPplb, kSmallWidth, kSmallHeight, kDpi);
  ASSERT_EQ(labels.size(), 1u);
  const struct {
    const char* name;
    const char* format;
    const char* text;
  } symbols[] = {{"Pdf417", "PDF417", "PDF417 LABEL"}, {"DataMatrix", "DataMatrix", "DM-2026"}};
  constexpr int kQuietZone = 10;
  for (const auto& symbol : symbols) {
    SCOPED_TRACE(symbol.name);
    const TemplateObject& o = objects.at(symbol.name);
    const kvztest::DrawnItem* drawn = nullptr;
    for (const kvztest::DrawnItem& item : labels[0].items) {
      if (item.kind == kvztest::DrawnItem::kBarcode && Near(item.left, o.left) && Near(item.top, o.top))
        drawn = &item;
    }
    ASSERT_NE(drawn, nullptr) << "no symbol at " << o.left << "," << o.top;
    // Read back from its own ink alone, with a quiet zone around it.
    const kvztest::GreyImage& label = labels[0].image;
    kvztest::GreyImage crop;
    crop.width = drawn->right - drawn->left + 2 * kQuietZone;
    crop.height = drawn->bottom - drawn->top + 2 * kQuietZone;
    crop.pixels.assign(static_cast<size_t>(crop.width) * crop.height, 255);
    for (int y = drawn->top; y < drawn->bottom; ++y)
      for (int x = drawn->left; x < drawn->right; ++x)
        crop.pixels[static_cast<size_t>(y - drawn->top + kQuietZone) * crop.width + x - drawn->left +
                    kQuietZone] = label.pixels[static_cast<size_t>(y) * label.width + x];
    std::multimap<std::string, std::string> codes;
    for (const kvztest::FoundCode& code : kvztest::DecodeAllCodes(crop))
      codes.emplace(code.format, code.text);
    EXPECT_EQ(codes, (std::multimap<std::string, std::string>{{symbol.format, symbol.text}}));
  }
}

TEST(LabelLanguageRender, HeadersAPrinterWouldRefusePrintNothing) {
  // The renderer stands for the printer: a header value outside the
  // manual's range gives no labels and says which value it was.
  const struct {
    const char* job;
    kvztest::LabelLanguage language;
    const char* value;
  } cases[] = {
      {"SPEED 0\r\nSIZE 60 mm,40 mm\r\nCLS\r\nPRINT 1,1\r\n", kvztest::LabelLanguage::kTspl, "SPEED"},
      {"DENSITY 16\r\nCLS\r\nPRINT 1,1\r\n", kvztest::LabelLanguage::kTspl, "DENSITY"},
      {"GAP 0.00 mm,1.00 mm\r\nCLS\r\nPRINT 1,1\r\n", kvztest::LabelLanguage::kTspl, "GAP"},
      {"SHIFT 300\r\nCLS\r\nPRINT 1,1\r\n", kvztest::LabelLanguage::kTspl, "SHIFT"},
      {"S0\r\nN\r\nP1,1\r\n", kvztest::LabelLanguage::kEpl2, "S"},
      {"D16\r\nN\r\nP1,1\r\n", kvztest::LabelLanguage::kEpl2, "D"},
      {"Q1,0\r\nN\r\nP1,1\r\n", kvztest::LabelLanguage::kEpl2, "Q form length"},
      {"Q319,4\r\nN\r\nP1,1\r\n", kvztest::LabelLanguage::kEpl2, "Q gap"},
      {"H21\r\nN\r\nW1,1\r\n", kvztest::LabelLanguage::kPplb, "H"},
      {"{C|}\r\n{XS;I,0001,0000C0001|}\r\n", kvztest::LabelLanguage::kTpcl, "issue speed"},
      {"{AY;+11,0|}\r\n{XS;I,0001,0000C3001|}\r\n", kvztest::LabelLanguage::kTpcl, "AY"},
      {"{AY;+05,2|}\r\n{XS;I,0001,0000C3001|}\r\n", kvztest::LabelLanguage::kTpcl, "print method"},
      // Check-digit type 6 is none; type 2 (the data's own check digit
      // checked) of a Code 128 is no symbol the renderer draws faithfully.
      {"{XB01;0100,0200,A,6,02,0,0100,+0000000000,000,0,00=>6ab|}\r\n{XS;I,0001,0000C3001|}\r\n",
       kvztest::LabelLanguage::kTpcl, "check-digit type '6'"},
      {"{XB01;0100,0200,A,2,02,0,0100,+0000000000,000,0,00=>6ab|}\r\n{XS;I,0001,0000C3001|}\r\n",
       kvztest::LabelLanguage::kTpcl, "check-digit type 2"},
      // Ink past the label: the printer prints it beyond the label's edge.
      {"CLS\r\nBAR 400,10,80,4\r\nPRINT 1,1\r\n", kvztest::LabelLanguage::kTspl, "past its edges"},
      {"N\r\nLO10,300,40,20\r\nP1,1\r\n", kvztest::LabelLanguage::kEpl2, "past its edges"},
      // "128M" data the printer reads in other code sets than written.
      {"CLS\r\nBARCODE 10,10,\"128M\",40,0,0,2,4,\"!105123\"\r\nPRINT 1,1\r\n", kvztest::LabelLanguage::kTspl,
       "odd count of set C digits"},
      {"CLS\r\nBARCODE 10,10,\"128M\",40,0,0,2,4,\"!103ab\"\r\nPRINT 1,1\r\n", kvztest::LabelLanguage::kTspl,
       "in set A"},
      {"CLS\r\nBARCODE 10,10,\"128M\",40,0,0,2,4,\"!10\"\r\nPRINT 1,1\r\n", kvztest::LabelLanguage::kTspl,
       "without a code value"},
      {"N\r\nB10,10,0,1C,2,4,40,N,\"123\"\r\nW1,1\r\n", kvztest::LabelLanguage::kPplb, "digit pairs"},
      {"N\r\nB10,10,0,1A,2,4,40,N,\"ab\"\r\nW1,1\r\n", kvztest::LabelLanguage::kPplb, "set A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    std::string error;
    EXPECT_TRUE(kvztest::RenderLabelJob(c.job, c.language, 479, 319, kDpi, &error).empty());
    EXPECT_NE(error.find(c.value), std::string::npos) << error;
  }
  // The same jobs with values the printers take print their label: a
  // bar ending on the label's edge, "128M" data switching from set C to
  // B after a pair.
  std::string error;
  EXPECT_EQ(
      kvztest::RenderLabelJob("SPEED 4\r\nDENSITY 8\r\nGAP 2 mm,0 mm\r\nSHIFT -16\r\nCLS\r\n"
                              "BAR 399,10,80,4\r\nBARCODE 10,10,\"128M\",40,0,0,2,4,\"!10512!1003\"\r\n"
                              "PRINT 1,1\r\n",
                              kvztest::LabelLanguage::kTspl, 479, 319, kDpi, &error)
          .size(),
      1u)
      << error;
  EXPECT_EQ(kvztest::RenderLabelJob("S4\r\nD8\r\nQ319,16+0\r\nN\r\nP1,1\r\n", kvztest::LabelLanguage::kEpl2,
                                    479, 319, kDpi, &error)
                .size(),
            1u)
      << error;
  EXPECT_EQ(
      kvztest::RenderLabelJob("{AY;-05,1|}\r\n{XB01;0100,0200,A,3,02,0,0100,+0000000000,000,0,00=>6ab|}\r\n"
                              "{XS;I,0001,0000C3001|}\r\n",
                              kvztest::LabelLanguage::kTpcl, 479, 319, kDpi, &error)
          .size(),
      1u)
      << error;
}

TEST(LabelLanguageRender, ZplSetupValuesOutsideTheManualAreNamed) {
  const struct {
    const char* setup;
    const char* value;  // empty: the printer takes it
  } cases[] = {
      {"^XA^MTT~SD12^MD-30^MMT^PW479^MNW^LL320^PR4,A,14^LT-120~TA120^LS-9999^XZ", ""},
      {"^XA~SD31^XZ", "~SD"},
      {"^XA~SD8^XZ", "~SD"},
      {"^XA~SD08^XZ", ""},
      {"^XA^MD31^XZ", "^MD"},
      {"^XA^PR0^XZ", "^PR"},
      {"^XA^PR4,15^XZ", "^PR"},
      {"^XA^MNX^XZ", "^MN"},
      {"^XA^MTR^XZ", "^MT"},
      {"^XA^MMZ^XZ", "^MM"},
      {"^XA^LL0^XZ", "^LL"},
      {"^XA^LT121^XZ", "^LT"},
      {"^XA~TA-121^XZ", "~TA"},
      {"^XA^LS10000^XZ", "^LS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup);
    const std::string refusal = kvztest::ZplSetupRefusal(c.setup);
    if (*c.value == '\0') {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_EQ(refusal.rfind(c.value, 0), 0u) << refusal;
    }
  }
}
