// Values a printer language cannot print as they are: a two-dimensional
// code carries the bytes of the code page its template names, a value its
// symbol cannot hold (too long, a character outside the set) ends the print
// with the object named and the reason, and ZPL field data carries every
// control byte as an escape rather than raw.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/barcode/symbology.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/zpl_printer.h"
#include "engine/printers/known_drivers.h"
#include "platform/text/ustring.h"
#include "tests/support/label_job_render.h"
#include "tests/support/print_job.h"
#include "tests/support/roll_template.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_render.h"

namespace {

// The typed variable "Value" of the one-object templates below.
constexpr char kValueVariable[] =
    R"(<variable type="keyboard" id="1" name="Value" shareid="Value" data="MQ==" serialtype="0" serialstep="1" serialrepeat="1" serealreptype="0" serealreset="0" serealchars="" serealupper="" sereallower="" serealfield="" serealsrc="0" databasefield="" keyboardprompt="Value" datatimetype="0" datatimeoffect="0" datatimeformat="" usertc="0" rtctype="0" scripttext="" scriptpriv="">
<limit filled="left" fillchar="0" cutout="right" />
<cut />
</variable>)";

// A 60 x 40 mm label of one barcode, named "ItemCode", of symbology
// `btype` and code page `codepage`, whose value is the typed variable
// "Value".
std::string OneBarcodeTemplate(int btype, int codepage) {
  kvztest::RollTemplate parts;
  parts.width = 6000;
  parts.height = 4000;
  parts.objects =
      R"(
<drawobj type="drawbarcode" id="1" name="ItemCode" left="400" top="400" right="5600" bottom="3600" rotation="none" style="0" halign="0" valign="0" tpalign="0" tvalign="0">
<barcode btype=")" +
      std::to_string(btype) +
      R"(" barwidth="1000" charextra="0" gapwidth="0" radio="300" wide="300" reduction="0" high="1000" readable="1" ralign="2" rcolgap="0" readx="0" ready="0" templet="0" templtestr="" />
<font facename="Arial" style="0" charset="1" height="900" width="0" italic="0" steikeout="0" underline="0" family="0" color="0,0,0" bkcolor="255,255,255" />
<baroption check="0" stchar="0" fullascii="0" c128codeset="0" c128ean="0" codabarschar="0" codabarechar="0" c25schar="0" c25echar="0" eanaddon="0" itf14bar="1" itf14barwidth="5" itf14barspace="10" itf14check="1" rsstype="0" rssseph="1" rsssegr="11" rsshold="0" />
<baroption2 p417cols="0" p4172rows="0" p417ecc="0" p417t="0" qrecc="0" dmbw="0" mxsize="0" mxmode="0" hsecc="0" hsencrypt="0" hskey="" hsver="0" codepage=")" +
      std::to_string(codepage) + R"(" stdisx="4" stdisy="4" stdot="1" width2d="1800" height2d="1800" />
</drawobj>)";
  parts.links = ":1,1";
  parts.variables = kValueVariable;
  return kvztest::RollTemplateXml(parts);
}

// What a print of a template gave: the job's bytes and, when it was
// refused, why.
using Printed = kvztest::PrintedJob;

// A print of the template `xml` in `language`, with the typed variable
// "Value" set to `value` when one is given.
Printed PrintTemplate(const std::string& xml, int language, const std::u16string* value) {
  GetGlobalInfo().Init();
  const std::string path = kvztest::MakeTempDir("values") + "/label.mvdx";
  std::ofstream(path) << xml;
  CMVDocument doc;
  EXPECT_TRUE(doc.Open(platform::FromUtf8(path)));
  if (value != nullptr) {
    EXPECT_EQ(doc.SetNamedVariable(u"Value", *value), 0);
  }
  return kvztest::PrintDocumentInLanguage(doc, language, 1);
}

// A 60 x 40 mm label of one single-line text, named "Note", 49 x 6 mm at
// (4, 4) mm, aligned by `align` (0 left, 1 right, 2 centre), whose value
// is the typed variable "Value", above a box (a label of graphics alone is
// no label to the ZPL renderer).
std::string OneTextTemplate(int align) {
  kvztest::RollTemplate parts;
  parts.width = 6000;
  parts.height = 4000;
  parts.objects =
      R"(<drawobj type="drawtext" id="1" name="Note" left="400" top="400" right="5300" bottom="1000" rotation="none" style="0" halign="0" valign="0" tpalign="0" tvalign="0">
<text type="1" width="0" align=")" +
      std::to_string(align) +
      R"(" cut="0" spactype="0" spacing="0" charextra="0" template="0" templtestr="" circr="0" circradian="0" circstart="0" circtw="0" circway="0" />
<font facename="Liberation Sans" style="0" charset="1" height="1000" width="0" italic="0" steikeout="0" underline="0" family="0" color="0,0,0" bkcolor="255,255,255" />
</drawobj>
<drawobj type="drawrect" id="2" name="Box" left="400" top="2000" right="5600" bottom="3600" rotation="none" style="0" halign="0" valign="0" tpalign="0" tvalign="0">
<rect type="rect" linewidth="40" linecolor="0,0,0" />
</drawobj>)";
  parts.links = ":1,1";
  parts.variables = kValueVariable;
  return kvztest::RollTemplateXml(parts);
}

Printed PrintOneBarcode(int btype, int codepage, int language, const std::u16string& value) {
  return PrintTemplate(OneBarcodeTemplate(btype, codepage), language, &value);
}

// A 100 x 150 mm label of `count` Code 39 barcodes, one below the other,
// each of a serial of its own: the printer counts every one.
std::string SerialBarcodesTemplate(int count) {
  kvztest::RollTemplate parts;
  parts.width = 10000;
  parts.height = 15000;
  for (int i = 1; i <= count; ++i) {
    const std::string id = std::to_string(i);
    const std::string top = std::to_string(200 + (i - 1) * 1200);
    const std::string bottom = std::to_string(200 + (i - 1) * 1200 + 1000);
    parts.objects += R"(<drawobj type="drawbarcode" id=")" + id + R"(" name="Serial)" + id +
                     R"(" left="200" top=")" + top + R"(" right="9000" bottom=")" + bottom +
                     R"(" rotation="none" style="0" halign="0" valign="0" tpalign="0" tvalign="0">
<barcode btype="1" barwidth="1000" charextra="0" gapwidth="0" radio="300" wide="300" reduction="0" high="800" readable="0" ralign="2" rcolgap="0" readx="0" ready="0" templet="0" templtestr="" />
<font facename="Arial" style="0" charset="1" height="900" width="0" italic="0" steikeout="0" underline="0" family="0" color="0,0,0" bkcolor="255,255,255" />
</drawobj>)";
    parts.links += ":" + id + "," + id;
    parts.variables +=
        R"(<variable type="serial" id=")" + id + R"(" name="S)" + id + R"(" shareid="S)" + id +
        R"(" data="MTAwMA==" serialtype="0" serialstep="1" serialrepeat="1" serealreptype="0" serealreset="0" serealchars="" serealupper="" sereallower="" serealfield="" serealsrc="0" databasefield="" keyboardprompt="" datatimetype="0" datatimeoffect="0" datatimeformat="" usertc="0" rtctype="0" scripttext="" scriptpriv="">
<limit filled="left" fillchar="0" cutout="right" />
<cut />
</variable>)";
  }
  return kvztest::RollTemplateXml(parts);
}

constexpr int kCode128 = static_cast<int>(Symbology::kCode128);
constexpr int kQrCode = static_cast<int>(Symbology::kQrCode);
constexpr int kCodePageUtf8 = 65001;
constexpr int kCodePageAnsi = 0;

struct LanguageOf {
  const char* name;
  int code;
};
constexpr LanguageOf kLanguages[] = {{"ZPL", printer_language::kZpl},  {"TSPL", printer_language::kTspl},
                                     {"GPR", printer_language::kGpr},  {"TPCL", printer_language::kTpcl},
                                     {"EPL2", printer_language::kEpl}, {"PPLB", printer_language::kPplb}};

}  // namespace

TEST(PrintableValues, AQrCodeCarriesTheBytesOfItsTemplatesCodePage) {
  // PPLB draws QR codes itself: the symbol the printer draws must read as
  // the template's text, not as its system code page bytes (GBK read as
  // UTF-8 gives other characters).
  const std::u16string url = u"https://example.com/标签?id=7";
  const struct {
    int codepage;
    std::string bytes;  // the data's bytes in the job
  } cases[] = {{kCodePageUtf8, platform::ToUtf8(url)},
               {kCodePageAnsi, std::string("https://example.com/\xb1\xea\xc7\xa9?id=7")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codepage);
    const Printed job = PrintOneBarcode(kQrCode, c.codepage, printer_language::kPplb, url);
    ASSERT_TRUE(job.printed) << platform::ToUtf8(job.refused);
    EXPECT_NE(job.bytes.find(",QR,"), std::string::npos) << job.bytes;
    EXPECT_NE(job.bytes.find("\"" + c.bytes + "\"\r\n"), std::string::npos) << job.bytes;
  }
  // The printer's symbol, drawn from the job, reads back as the text.
  const Printed utf8 = PrintOneBarcode(kQrCode, kCodePageUtf8, printer_language::kPplb, url);
  std::string refused;
  const std::vector<kvztest::RenderedLabel> labels =
      kvztest::RenderLabelJob(utf8.bytes, kvztest::LabelLanguage::kPplb, 479, 319, 203, &refused);
  EXPECT_EQ(refused, "");
  ASSERT_EQ(labels.size(), 1u);
  std::vector<std::string> read;
  for (const kvztest::FoundCode& found : kvztest::DecodeAllCodes(labels[0].image)) read.push_back(found.text);
  EXPECT_EQ(read, std::vector<std::string>{platform::ToUtf8(url)});
}

TEST(PrintableValues, AValueNoSymbolCanHoldEndsThePrintNamingTheObject) {
  // Chinese text in Code 128, a Code 128 longer than its label and a value
  // longer than any QR Code holds: every language refuses the print (a
  // spooler job is cancelled, nothing prints) and says which object and why,
  // instead of sending a label without the barcode or with other bytes.
  const std::u16string too_long(8000, u'9');
  const struct {
    const char* name;
    int btype;
    std::u16string value;
    std::u16string why;
  } cases[] = {
      {"Chinese in Code 128", kCode128, u"标签01", u"Code 128 条码只能编码 ASCII 字符"},
      // Its symbol grows past the label's edge.
      {"too long for the label", kCode128, std::u16string(400, u'A'), u"条码超出了标签"},
      {"too long for QR Code", kQrCode, too_long, u"条码字符个数超出范围！"},
  };
  for (const LanguageOf& language : kLanguages) {
    SCOPED_TRACE(language.name);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const Printed job = PrintOneBarcode(c.btype, kCodePageAnsi, language.code, c.value);
      EXPECT_FALSE(job.printed) << job.bytes;
      EXPECT_NE(job.refused.find(u"对象“ItemCode”"), std::u16string::npos) << platform::ToUtf8(job.refused);
      EXPECT_NE(job.refused.find(c.why), std::u16string::npos) << platform::ToUtf8(job.refused);
    }
    // An ordinary value prints and leaves no reason behind.
    const Printed fine = PrintOneBarcode(kCode128, kCodePageAnsi, language.code, u"AB-1234");
    EXPECT_TRUE(fine.printed) << platform::ToUtf8(fine.refused);
    EXPECT_EQ(fine.refused, u"");
  }
}

TEST(PrintableValues, ATextLongerThanItsLabelEndsThePrintNamingTheObject) {
  // A thousand-character line is metres wide, past the label's right edge
  // or (centred, right-aligned) its left one: rather than a label without
  // it, every language refuses the print, naming the text; a text that
  // fits prints, and the printer draws ink where it stands.
  const std::string xml = OneTextTemplate(0);
  const std::u16string long_line(1000, u'W');
  const std::u16string fits = u"LOT 42";
  // The text's rectangle in dots at 203 dpi (8 dots a millimetre).
  constexpr int kLeft = 32, kTop = 32, kRight = 424, kBottom = 80;
  for (const LanguageOf& language : kLanguages) {
    SCOPED_TRACE(language.name);
    for (const int align : {0, 1, 2}) {
      SCOPED_TRACE(align);
      const Printed refused = PrintTemplate(OneTextTemplate(align), language.code, &long_line);
      EXPECT_FALSE(refused.printed) << refused.bytes.size() << " bytes";
      EXPECT_NE(refused.refused.find(u"对象“Note”"), std::u16string::npos)
          << platform::ToUtf8(refused.refused);
      EXPECT_NE(refused.refused.find(u"文字超出了标签"), std::u16string::npos)
          << platform::ToUtf8(refused.refused);
    }

    const Printed printed = PrintTemplate(xml, language.code, &fits);
    ASSERT_TRUE(printed.printed) << platform::ToUtf8(printed.refused);
    if (language.code == printer_language::kZpl) {
      // The ZPL renderer draws no recalled graphic: the label recalls one
      // where the text stands, and its download carries ink.
      EXPECT_NE(printed.bytes.find("^FO32,32^XG"), std::string::npos) << printed.bytes.substr(0, 200);
      const size_t graphic = printed.bytes.find("~DG");
      ASSERT_NE(graphic, std::string::npos);
      const std::string data = printed.bytes.substr(graphic, printed.bytes.find("^XA", graphic) - graphic);
      EXPECT_NE(data.substr(data.rfind(',') + 1).find_first_not_of("0\r\n"), std::string::npos);
      continue;
    }
    const kvztest::LabelLanguage renderer =
        language.code == printer_language::kEpl    ? kvztest::LabelLanguage::kEpl2
        : language.code == printer_language::kPplb ? kvztest::LabelLanguage::kPplb
        : language.code == printer_language::kTpcl ? kvztest::LabelLanguage::kTpcl
                                                   : kvztest::LabelLanguage::kTspl;
    std::string reader_refused;
    const std::vector<kvztest::RenderedLabel> labels =
        kvztest::RenderLabelJob(printed.bytes, renderer, 479, 319, 203, &reader_refused);
    EXPECT_EQ(reader_refused, "");
    ASSERT_EQ(labels.size(), 1u);
    int ink = 0;
    for (int y = kTop; y < kBottom; ++y) {
      for (int x = kLeft; x < kRight; ++x) ink += labels[0].image.IsDark(x, y) ? 1 : 0;
    }
    EXPECT_GT(ink, 0) << "no text where the object stands";
  }
}

TEST(PrintableValues, ZplFieldDataCarriesControlBytesAsEscapes) {
  const struct {
    std::string data;
    std::string expected;
  } cases[] = {
      {"a\x01z", "^FH_^FDa_01z^FS"},
      {"line\r\nbreak", "^FH_^FDline_0D_0Abreak^FS"},
      {std::string("nul\0x", 5), "^FH_^FDnul_00x^FS"},
      {"tab\tdel\x7f", "^FH_^FDtab_09del_7F^FS"},
      {"^XZ~JR_", "^FH_^FD_5EXZ_7EJR_5F^FS"},
      {"plain", "^FDplain^FS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.data));
    const std::string command = CZPLPrinter::DataCommand(c.data, false, 1);
    EXPECT_EQ(command, c.expected);
    // Nothing below a blank reaches the printer but the field prefix.
    for (char byte : command) EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << command;
  }
  // A Code 128 value with a group separator prints and reads back.
  const Printed job = PrintOneBarcode(kCode128, kCodePageAnsi, printer_language::kZpl, u"AB\u001d12");
  ASSERT_TRUE(job.printed) << platform::ToUtf8(job.refused);
  EXPECT_EQ(job.bytes.find('\x1d'), std::string::npos);
  EXPECT_NE(job.bytes.find("_1D"), std::string::npos) << job.bytes;
}

TEST(PrintableValues, AJobEndedForWantOfCountersBlamesNoValue) {
  // EPL2 counts with C0 to C9: eleven serials on a label are more than
  // the printer has. The job ends, but no object's value is the reason.
  const struct {
    int serials;
    bool printed;
  } cases[] = {{10, true}, {11, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serials);
    const Printed job = PrintTemplate(SerialBarcodesTemplate(c.serials), printer_language::kEpl, nullptr);
    EXPECT_EQ(job.printed, c.printed) << job.bytes;
    EXPECT_EQ(job.refused, u"") << platform::ToUtf8(job.refused);
  }
  // A value the language cannot carry still names its object.
  const Printed control = PrintOneBarcode(kCode128, kCodePageAnsi, printer_language::kEpl, u"A\nB");
  EXPECT_FALSE(control.printed);
  EXPECT_NE(control.refused.find(u"对象“ItemCode”"), std::u16string::npos)
      << platform::ToUtf8(control.refused);
}
