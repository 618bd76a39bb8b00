// Templates whose numbers no real label has (resolutions, sizes, counts,
// gaps, barcode heights, module widths, font sizes, line widths, positions
// at the ends of the int range, zero or negative) still print: the job is
// written without any arithmetic overflow (the sanitizers of the test build
// stop the program on one) and every number the ZPL commands carry stays
// within what the command accepts.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/xml_load.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "platform/text/ustring.h"
#include "tests/support/test_env.h"

namespace {

// An ordinary 60 x 40 mm roll label at 203 dpi on the ZPL language with a
// box, a line, printer-font texts (one line and a block), a Code 128 and an
// EAN-13 drawn by the printer, a text in an installed face (sent as a
// graphic) and a serial number the printer counts.
const char kPrinterFields[] = "templates/printer_fields.mvdx";

// Opens the template with the attributes a query selects set to a value
// (none: as it is) and prints its labels to memory; the job, or what was
// written of it when the print was refused with its reason (a text the
// numbers put past the label's edge on some label).
std::string PrintWith(const std::vector<std::pair<std::string, long long>>& changes) {
  GetGlobalInfo().Init();
  pugi::xml_document tree;
  EXPECT_TRUE(XmlLoadBytes(tree, kvztest::ReadFileBytes(kvztest::Fixture(kPrinterFields))));
  for (const auto& [query, value] : changes) {
    const pugi::xpath_node_set selected = tree.select_nodes(query.c_str());
    EXPECT_FALSE(selected.empty()) << query;
    for (const pugi::xpath_node& node : selected) node.attribute().set_value(value);
  }
  CMVDocument doc;
  EXPECT_TRUE(doc.ParseXml(tree));
  CreatePrinterDriver(doc);
  if (!doc.m_processor || !DocumentProcessor(doc)->BeginPrint(true)) return {};
  std::ostringstream out;
  if (!DocumentProcessor(doc)->RunJobToStream(out)) {
    const platform::UString why = DocumentProcessor(doc)->refused_value();
    EXPECT_NE(why.find(u"超出了标签的"), platform::UString::npos)
        << platform::ToUtf8(why) << DocumentProcessor(doc)->last_error();
  }
  DocumentProcessor(doc)->EndPrint();
  return out.str();
}

// One command of a job: its name ("FO", "GB", "BC", "A0", ...) and its
// parameters split at the commas.
struct ZplCommand {
  std::string name;
  std::vector<std::string> parameters;
};

// The format and control commands of a job. Field data goes out escaped,
// so every "^" and "~" in the stream starts a command.
std::vector<ZplCommand> Commands(const std::string& job) {
  std::vector<ZplCommand> out;
  size_t at = job.find_first_of("^~");
  while (at != std::string::npos) {
    const size_t end = job.find_first_of("^~\x0F\n", at + 1);
    const std::string text = job.substr(at + 1, (end == std::string::npos ? job.size() : end) - at - 1);
    ZplCommand command;
    command.name = text.substr(0, 2);
    std::string rest = text.size() > 2 ? text.substr(2) : std::string();
    size_t from = 0;
    while (!rest.empty()) {
      const size_t comma = rest.find(',', from);
      command.parameters.push_back(rest.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    out.push_back(command);
    at = end == std::string::npos ? end : job.find_first_of("^~", end);
  }
  return out;
}

// A parameter that must be a whole number in a range.
struct Range {
  size_t index;
  long long low;
  long long high;
};

// The commands that carry dots, module widths or ratios, with the ranges
// the ZPL manual gives for those parameters. Barcode commands name their
// orientation right after the command, so their first parameter starts
// with it.
const std::map<std::string, std::vector<Range>>& CommandRanges() {
  static const std::map<std::string, std::vector<Range>> ranges = {
      {"FO", {{0, 0, 32000}, {1, 0, 32000}}},
      {"PW", {{0, 2, 32000}}},
      {"LL", {{0, 1, 32000}}},
      {"LT", {{0, -120, 120}}},
      {"TA", {{0, -120, 120}}},
      // A box side of 0 draws a line as thick as the border.
      {"GB", {{0, 0, 32000}, {1, 0, 32000}, {2, 1, 32000}}},
      {"BY", {{0, 1, 10}}},
      {"BC", {{1, 1, 32000}}},
      {"B2", {{1, 1, 32000}}},
      {"BA", {{1, 1, 32000}}},
      {"BE", {{1, 1, 32000}}},
      {"BU", {{1, 1, 32000}}},
      {"B8", {{1, 1, 32000}}},
      {"B9", {{1, 1, 32000}}},
      {"B3", {{2, 1, 32000}}},
      {"BK", {{2, 1, 32000}}},
  };
  return ranges;
}

// Every number out of its command's range, as "command parameter value".
std::vector<std::string> OutOfRange(const std::string& job) {
  std::vector<std::string> wrong;
  auto check = [&](const ZplCommand& c, size_t index, long long low, long long high) {
    const std::string text = index < c.parameters.size() ? c.parameters[index] : std::string();
    long long v = 0;
    size_t used = 0;
    try {
      v = std::stoll(text, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != text.size() || v < low || v > high)
      wrong.push_back(c.name + " " + std::to_string(index) + " '" + text + "'");
  };
  for (const ZplCommand& c : Commands(job)) {
    const auto it = CommandRanges().find(c.name);
    if (it != CommandRanges().end()) {
      for (const Range& r : it->second) check(c, r.index, r.low, r.high);
    }
    if (c.name == "BY" && c.parameters.size() > 1) {
      // The wide-to-narrow ratio: 2.0 to 3.0.
      const double ratio = std::atof(c.parameters[1].c_str());
      if (ratio < 2.0 || ratio > 3.0) wrong.push_back("BY 1 '" + c.parameters[1] + "'");
    }
    if (c.name[0] == 'A' && c.name.size() == 2) {
      // "^A<font><orientation>,height,width": 0 takes the font's own size.
      check(c, 1, 0, 32000);
      check(c, 2, 0, 32000);
    }
  }
  return wrong;
}

}  // namespace

TEST(ExtremeNumbers, AnOrdinaryTemplateWritesEveryKindOfField) {
  const std::string job = PrintWith({});
  EXPECT_EQ(OutOfRange(job), std::vector<std::string>{});
  for (const char* command : {"^PW479", "^GB", "^A0N", "^ACN", "^BCN", "^BEN", "^XG", "~DG", "^SN"})
    EXPECT_NE(job.find(command), std::string::npos) << command << "\n" << job;
}

// Each number at each extreme, at an ordinary resolution and at the largest
// one (where every size in dots is huge).
TEST(ExtremeNumbers, EveryNumberStaysInItsCommandsRange) {
  const char* const numbers[] = {
      "//printer/@dpix",
      "//printer/@dpiy",
      "//paper/paper/@width | //label/@width",
      "//paper/paper/@height | //label/@height",
      "//label/@cols",
      "//label/@rows",
      "//label/@colgap",
      "//label/@rowgap",
      "//labelformat/page/@left",
      "//labelformat/page/@top",
      "//paper/paper/@leftoffect",
      "//paper/paper/@topoffect",
      "//printer/@copy",
      "//drawobj[@type='drawrect' or @id='3']/@left",
      "//drawobj[@type='drawrect' or @id='3']/@top",
      "//drawobj[@type='drawline']/@right",
      "//rect/@linewidth",
      "//line/@linewidth",
      "//drawobj[@id='3' or @id='4']/font/@height",
      "//drawobj[@id='3']/font/@width",
      "//text/@spacing",
      "//barcode/@barwidth",
      "//barcode/@radio",
      "//barcode/@high",
      "//drawobj[@id='7']/font/@height",
      "//variable[@type='serial']/@serialstep",
  };
  const long long values[] = {INT_MIN, -100000, 0, 1000000000, INT_MAX};
  for (const long long dpi : {203LL, static_cast<long long>(INT_MAX)}) {
    for (const char* number : numbers) {
      for (const long long value : values) {
        SCOPED_TRACE(std::string(number) + " = " + std::to_string(value) + " at " + std::to_string(dpi) +
                     " dpi");
        const std::string job = PrintWith({{"//printer/@dpix | //printer/@dpiy", dpi}, {number, value}});
        EXPECT_EQ(OutOfRange(job), std::vector<std::string>{});
      }
    }
  }
}
