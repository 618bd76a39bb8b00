#include "tests/client_print/print_templates.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <sstream>

#include "tests/client/client_test_support.h"
#include "tests/support/test_env.h"

namespace kvztest {
namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A variable's stored value is base64 of its UTF-8 bytes.
std::string Base64(const std::string& bytes) {
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    value = (value << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kBase64Digits[(value >> bits) & 0x3F];
    }
  }
  if (bits > 0) out += kBase64Digits[(value << (6 - bits)) & 0x3F];
  while (out.size() % 4 != 0) out += '=';
  return out;
}

constexpr char kFont[] =
    R"(<font facename="Liberation Sans" style="0" charset="1" height="700" width="0" italic="0" steikeout="0" )"
    R"(underline="0" family="0" color="0,0,0" bkcolor="255,255,255" />)";

std::string TextObject(int id, int left, int top, int right, int bottom) {
  std::ostringstream out;
  out << R"(<drawobj type="drawtext" id=")" << id << R"(" name="Text)" << id << R"(" left=")" << left
      << R"(" top=")" << top << R"(" right=")" << right << R"(" bottom=")" << bottom
      << R"(" rotation="none" style="0" halign="0" valign="0" tpalign="0" tvalign="0">)"
      << R"(<text type="1" width="0" align="0" cut="0" spactype="0" spacing="0" charextra="0" template="0" )"
      << R"(templtestr="" circr="0" circradian="0" circstart="0" circtw="0" circway="0" />)" << kFont
      << "</drawobj>\n";
  return out.str();
}

std::string BarcodeObject(int id, int left, int top, int right, int bottom) {
  std::ostringstream out;
  out << R"(<drawobj type="drawbarcode" id=")" << id << R"(" name="Code128" left=")" << left << R"(" top=")"
      << top << R"(" right=")" << right << R"(" bottom=")" << bottom
      << R"(" rotation="none" style="0" halign="0" valign="0" tpalign="0" tvalign="0">)"
      << R"(<barcode btype="2" barwidth="1000" charextra="0" gapwidth="0" radio="300" wide="300" )"
      << R"(reduction="0" high="1000" readable="0" ralign="2" rcolgap="0" readx="0" ready="0" templet="0" )"
      << R"(templtestr="" />)" << kFont
      << R"(<baroption check="0" stchar="0" fullascii="0" c128codeset="0" c128ean="0" codabarschar="0" )"
      << R"(codabarechar="0" c25schar="0" c25echar="0" eanaddon="0" itf14bar="1" itf14barwidth="5" )"
      << R"(itf14barspace="10" itf14check="1" rsstype="0" rssseph="1" rsssegr="11" rsshold="0" />)"
      << R"(<baroption2 p417cols="0" p4172rows="0" p417ecc="0" p417t="0" qrecc="0" dmbw="0" mxsize="0" )"
      << R"(mxmode="0" hsecc="0" hsencrypt="0" hskey="" hsver="0" codepage="0" stdisx="4" stdisy="4" )"
      << R"(stdot="1" width2d="2000" height2d="2000" /></drawobj>)"
      << "\n";
  return out.str();
}

std::string Variable(int id, const std::string& kind, const std::string& name, const std::string& value,
                     const std::string& field) {
  std::ostringstream out;
  out << R"(<variable type=")" << kind << R"(" id=")" << id << R"(" name="V)" << id << R"(" shareid=")"
      << name << R"(" data=")" << Base64(value)
      << R"(" serialtype="0" serialstep="1" serialrepeat="1" serealreptype="0" serealreset="0" )"
      << R"(serealchars="" serealupper="" sereallower="" serealfield="" serealsrc="0" databasefield=")"
      << field
      << R"(" keyboardprompt="" datatimetype="0" datatimeoffect="0" datatimeformat="" usertc="0" rtctype="0" )"
      << R"(scripttext="" scriptpriv=""><limit filled="left" fillchar="0" cutout="right" /><cut /></variable>)"
      << "\n";
  return out.str();
}

}  // namespace

std::string PrintTemplateXml(const PrintTemplateOptions& options) {
  const int w = options.label_width;
  const int h = options.label_height;
  std::ostringstream objects, links, variables;
  // Text rows down the left half, the barcode in the right half.
  const int count = static_cast<int>(options.variables.size()) + (options.data_file.empty() ? 0 : 1);
  const int row = count > 0 ? std::max(1, (h - 200) / count) : h;
  int id = 0;
  int var_id = 0;
  auto add_variable_text = [&](int variable) {
    ++id;
    const int top = 100 + (id - 1) * row;
    objects << TextObject(id, 100, top, w / 2 - 100, top + row - 20);
    links << ":" << id << "," << variable;
  };
  if (!options.data_file.empty()) {
    variables << Variable(++var_id, "database", "Code", "", "0|Code");
    add_variable_text(var_id);
  }
  for (const auto& [name, value] : options.variables) {
    variables << Variable(++var_id, "keyboard", name, value, "");
    add_variable_text(var_id);
  }
  if (options.barcode && var_id > 0) {
    ++id;
    objects << BarcodeObject(id, w / 2 + 100, 200, w - 200, h - 200);
    links << ":" << id << ",1";
  }
  std::ostringstream out;
  out << R"(<?xml version="1.0" encoding="utf-8"?>)"
      << "\n"
      << R"(<mirovaddocument version="1.2" date="2026-12-14 06:00:00" docid="b3f0c9a2-7d41-4e55-8a6b-1c2d3e4f5a6b">)"
      << R"(<labelform version="1.1"><paper name="未命名" code="0" brand="0" cate="0" syslabel="0" type="0" )"
      << R"(maxid=")" << id << R"(">)"
      << R"(<paper size="256" atuoset="0" width=")" << w * options.columns << R"(" height=")" << h
      << R"(" orientation="1" color="255,255,255" leftoffect="0" topoffect="0" />)"
      << R"(<printer name=")" << options.printer << R"(" dev="" dpix="203" dpiy="203" lang=")"
      << options.language << R"(" set="0" total="1" repeat="1" copy="1" startrecord="1" )"
      << R"(gcopy="1" amount="0" script="" /></paper>)"
      << R"(<labellayer><labelformat name="未命名" uint="0"><page left="0" top="0" right="0" bottom="0" )"
      << R"(viewrotate="0" /><label width=")" << w << R"(" height=")" << h << R"(" rows="1" cols=")"
      << options.columns << R"(" rowgap="0" colgap="0" rotation="0" />)"
      << R"(<form corner="0" hole="0" holesize="0" order="LTH" /></labelformat><labelobjects>)"
      << "\n"
      << objects.str() << R"(</labelobjects><objvarlink link=")" << links.str() << R"(" /></labellayer>)"
      << "<variables>\n"
      << variables.str() << "</variables></labelform>";
  if (options.data_file.empty()) {
    out << R"(<database version="1.0"><Connection type="1" table="" colout="" config="" file="" )"
        << R"(parameter="0|9|1"><fields /></Connection></database>)";
  } else {
    out << R"(<database version="1.0"><Connection type="1" table="" colout="" config="" file=")"
        << options.data_file << R"(" parameter="0|0|0"><fields><field id="0" name="Code" /></fields>)"
        << "</Connection></database>";
  }
  out << "<pictures />";
  if (!options.inputs.empty()) {
    out << "<printform><items>";
    for (const auto& [prompt, name] : options.inputs) {
      out << R"(<item type="edit" prompt=")" << prompt << R"(" varname=")" << name << R"(" />)";
    }
    out << "</items></printform>";
  }
  out << "</mirovaddocument>\n";
  return out.str();
}

std::string WriteRecordFile(int count) {
  std::string text = "Code\r\n";
  for (int i = 1; i <= count; ++i) text += "REC" + std::to_string(i) + "\r\n";
  const std::string path = MakeTempDir("records") + "/records.csv";
  EXPECT_TRUE(WriteFileBytes(path, text));
  return path;
}

std::string PrintListScript(const std::vector<ListedTemplate>& templates, int user_id,
                            const std::string& members) {
  Json::Value store(Json::objectValue);
  Json::Value& list = store["user"];
  list = Json::Value(Json::arrayValue);
  for (const ListedTemplate& t : templates) {
    Json::Value row;
    row["ID"] = t.id;
    row["Name"] = t.name;
    row["XML"] = t.xml;
    row["Group"] = 0;
    row["Link"] = "";
    row["State"] = 1;
    row["CreateOpr"] = user_id;
    row["ModifyTime"] = "2026-12-01 10:00:00";
    list.append(row);
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  std::string script =
      ScriptWith(ClientScript(user_id), R"("template_store":)" + Json::writeString(writer, store));
  return members.empty() ? script : ScriptWith(script, members);
}

}  // namespace kvztest
