#include "engine/service/json_records.h"

#include <json/writer.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

#include "engine/service/record_fields.h"

using platform::UString;

namespace {

constexpr std::array<TextField<JsonSql>, 8> kSqlTexts{{
    {"token", &JsonSql::m_token},
    {"time", &JsonSql::m_time},
    {"executetype", &JsonSql::m_executetype},
    {"returntype", &JsonSql::m_returntype},
    {"sql", &JsonSql::m_sql},
    {"proc", &JsonSql::m_proc},
    {"procparams", &JsonSql::m_procparams},
    {"sign", &JsonSql::m_sign},
}};

constexpr std::array<TextField<LabelTemplate>, 15> kTemplateTexts{{
    {"ID", &LabelTemplate::ID},
    {"ParentID", &LabelTemplate::ParentID},
    {"Category", &LabelTemplate::Category},
    {"Name", &LabelTemplate::Name},
    {"ShareTime", &LabelTemplate::ShareTime},
    {"DefaultPrinter", &LabelTemplate::DefaultPrinter},
    {"Layout", &LabelTemplate::Layout},
    {"Thumbnail", &LabelTemplate::Thumbnail},
    {"XML", &LabelTemplate::XML},
    {"CreateTime", &LabelTemplate::CreateTime},
    {"UpdateTime", &LabelTemplate::UpdateTime},
    {"LastVisitTime", &LabelTemplate::LastVisitTime},
    {"LastPrintTime", &LabelTemplate::LastPrintTime},
    {"Keywords", &LabelTemplate::Keywords},
    {"Description", &LabelTemplate::Description},
}};

constexpr std::array<IntField<LabelTemplate>, 13> kTemplateInts{{
    {"CategoryID", &LabelTemplate::CategoryID},
    {"ActiveStatus", &LabelTemplate::ActiveStatus},
    {"Version", &LabelTemplate::Version},
    {"fmtVesion", &LabelTemplate::fmtVesion},
    {"MemberID", &LabelTemplate::MemberID},
    {"LabelWidth", &LabelTemplate::LabelWidth},
    {"LabelHeight", &LabelTemplate::LabelHeight},
    {"PageType", &LabelTemplate::PageType},
    {"PageWidth", &LabelTemplate::PageWidth},
    {"PageHeight", &LabelTemplate::PageHeight},
    {"PrintAmount", &LabelTemplate::PrintAmount},
    {"VisitAmount", &LabelTemplate::VisitAmount},
    {"UpdateAmount", &LabelTemplate::UpdateAmount},
}};

// The member of an object, or null: a value that is not an object (an
// array, a number, null) has no members, and jsoncpp would assert on it.
const Json::Value* Member(const Json::Value& value, const char* key) {
  if (!value.isObject()) return nullptr;
  return value.find(key, key + std::char_traits<char>::length(key));
}

// Whether a result code that the integer reading leaves alone (a real, a
// number written as text, an integer beyond the int range) still names a
// code other than 0: the service reports a failure, whatever its form.
bool NamesOtherCode(const Json::Value* code) {
  if (code == nullptr || code->isBool()) return false;
  const bool integer = code->type() == Json::intValue || code->type() == Json::uintValue;
  if (integer && code->isInt()) return false;  // read as the code itself
  if (code->isNumeric()) return code->asDouble() != 0;
  if (!code->isString()) return false;
  const std::string text = code->asString();
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0' && number != 0;
}

void WriteQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void WriteValue(std::string& out, const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      out += "null";
      break;
    case Json::intValue:
      out += std::to_string(value.asLargestInt());
      break;
    case Json::uintValue:
      out += std::to_string(value.asLargestUInt());
      break;
    case Json::realValue: {
      // Reals are written as jsoncpp writes them; the protocol sends none.
      Json::StreamWriterBuilder builder;
      builder["indentation"] = "";
      out += Json::writeString(builder, value);
      break;
    }
    case Json::stringValue:
      WriteQuoted(out, value.asString());
      break;
    case Json::booleanValue:
      out += value.asBool() ? "true" : "false";
      break;
    case Json::arrayValue:
      out += '[';
      for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        if (i > 0) out += ',';
        WriteValue(out, value[i]);
      }
      out += ']';
      break;
    case Json::objectValue: {
      out += '{';
      bool first = true;
      // jsoncpp keeps members in byte order of their names.
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        WriteQuoted(out, it.name());
        out += ':';
        WriteValue(out, *it);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

bool JsonReadString(const Json::Value& value, const char* key, UString& text) {
  const Json::Value* member = Member(value, key);
  if (member == nullptr || !member->isString()) return false;
  text = platform::FromUtf8(member->asString());
  return true;
}

bool JsonReadInt(const Json::Value& value, const char* key, std::int32_t& number) {
  const Json::Value* member = Member(value, key);
  if (member == nullptr) return false;
  // The reader types a non-negative integer literal as unsigned only when it
  // does not fit the signed range; both kinds count when the number fits.
  if (member->type() != Json::intValue && member->type() != Json::uintValue) return false;
  if (!member->isInt()) return false;
  number = member->asInt();
  return true;
}

void JsonWriteString(Json::Value& object, const char* key, const UString& text) {
  object[key] = platform::ToUtf8(text);
}

void JsonWriteInt(Json::Value& object, const char* key, std::int32_t number) {
  object[key] = number;
}

std::string JsonWriteCompact(const Json::Value& value) {
  std::string out;
  WriteValue(out, value);
  out += '\n';
  return out;
}

void CJsonClassBase::FromJson(Json::Value) {}

void CJsonClassBase::ToJson(Json::Value&) const {}

void JsonSql::FromJson(Json::Value value) {
  ReadJsonFields(value, *this, kSqlTexts);
}

void JsonSql::ToJson(Json::Value& object) const {
  WriteJsonFields(object, *this, kSqlTexts);
}

void JsonResult::FromJson(Json::Value value) {
  JsonReadString(value, "resultinfo", m_resultinfo);
  JsonReadString(value, "version", m_version);
  JsonReadInt(value, "resultcode", m_resultcode);
  m_otherCode = NamesOtherCode(Member(value, "resultcode"));
  // The data is the bulk of a reply (a data set's rows): taken out of the
  // reply, never copied, since a tree near the value budget takes hundreds
  // of megabytes.
  m_resultdata = Json::Value();
  if (value.isObject()) value.removeMember("resultdata", &m_resultdata);
}

void JsonResult::ToJson(Json::Value& object) const {
  JsonWriteString(object, "resultinfo", m_resultinfo);
  JsonWriteString(object, "version", m_version);
  JsonWriteInt(object, "resultcode", m_resultcode);
  object["resultdata"] = m_resultdata;
}

void JsonMember::FromJson(Json::Value value) {
  JsonReadString(value, "token", m_token);
  JsonReadString(value, "username", m_username);
  JsonReadInt(value, "userid", m_userid);
}

void JsonMember::ToJson(Json::Value& object) const {
  JsonWriteString(object, "token", m_token);
  JsonWriteString(object, "username", m_username);
  JsonWriteInt(object, "userid", m_userid);
}

void LoginResult::FromJson(Json::Value value) {
  // Each part is taken out of the reply rather than copied.
  Json::Value part;
  if (value.isObject() && value.removeMember("Result", &part) && part.isObject())
    m_result.FromJson(std::move(part));
  part = Json::Value();
  if (value.isObject() && value.removeMember("Member", &part) && part.isObject())
    m_member.FromJson(std::move(part));
}

void LoginResult::ToJson(Json::Value& object) const {
  Json::Value result;
  m_result.ToJson(result);
  object["Result"] = result;
  Json::Value member;
  m_member.ToJson(member);
  object["Member"] = member;
}

void LabelTemplate::FromJson(Json::Value value) {
  ReadJsonFields(value, *this, kTemplateTexts);
  ReadJsonFields(value, *this, kTemplateInts);
}

void LabelTemplate::ToJson(Json::Value& object) const {
  WriteJsonFields(object, *this, kTemplateTexts);
  WriteJsonFields(object, *this, kTemplateInts);
}

void LabelTemplate::CopyFrom(const LabelTemplate& other) {
  *this = other;
}
