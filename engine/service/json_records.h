// The JSON records of the web protocol: every message exchanged with the web
// service is a JSON object, and each kind has a record that reads itself
// from a JSON value and writes itself into one. Reading never trusts a
// reply: a member of the wrong kind, or a value that is no object at all,
// leaves the field as it was.
//
// JsonWriteCompact writes the compact one-line form the protocol signs and
// sends: members in byte order of their names, texts as raw UTF-8, a line
// feed at the end.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/service/json_parse.h"
#include "platform/text/ustring.h"

// Reads member key of value into text when it is a string; false otherwise
// (text unchanged). A value that is not an object has no members.
bool JsonReadString(const Json::Value& value, const char* key, platform::UString& text);
// Reads member key into number when it is an integer within the 32-bit
// signed range; false otherwise (number unchanged).
bool JsonReadInt(const Json::Value& value, const char* key, std::int32_t& number);
// Stores text, converted to UTF-8, as a string member.
void JsonWriteString(Json::Value& object, const char* key, const platform::UString& text);
// Stores number as an integer member.
void JsonWriteInt(Json::Value& object, const char* key, std::int32_t number);

// The compact text of a value: no spaces, object members in ascending byte
// order of their names, strings as raw UTF-8 with only the quote, the
// backslash and control characters escaped, and a line feed at the end.
std::string JsonWriteCompact(const Json::Value& value);

class CJsonClassBase {
 public:
  CJsonClassBase() = default;
  virtual ~CJsonClassBase() = default;
  CJsonClassBase(const CJsonClassBase&) = default;
  CJsonClassBase& operator=(const CJsonClassBase&) = default;

  // Fills the record from a JSON value; the base reads nothing.
  virtual void FromJson(Json::Value value);
  // Writes the record's members into object; the base writes nothing.
  virtual void ToJson(Json::Value& object) const;
};

// The request body of the stored-procedure endpoints.
class JsonSql : public CJsonClassBase {
 public:
  void FromJson(Json::Value value) override;
  void ToJson(Json::Value& object) const override;

  platform::UString m_token;
  platform::UString m_time;
  platform::UString m_executetype;
  platform::UString m_returntype;
  platform::UString m_sql;
  platform::UString m_proc;
  platform::UString m_procparams;
  platform::UString m_sign;
};

// Result code of a successful call.
inline constexpr std::int32_t kResultOk = 0;
// Result code of a call made with an expired token.
inline constexpr std::int32_t kResultTokenExpired = 1001;

// The reply of every call. A reply without a result code that reads as an
// int keeps code 0 (success); m_otherCode tells that it wrote one in
// another form (a real, a text, a number beyond the int range) that still
// names a code other than 0, which is a failure.
class JsonResult : public CJsonClassBase {
 public:
  void FromJson(Json::Value value) override;
  void ToJson(Json::Value& object) const override;

  std::int32_t m_resultcode = kResultOk;
  platform::UString m_resultinfo;
  platform::UString m_version;
  Json::Value m_resultdata;
  bool m_otherCode = false;
};

// User id of nobody logged in.
inline constexpr std::int32_t kNoUserId = -1;

// The logged-in member.
class JsonMember : public CJsonClassBase {
 public:
  void FromJson(Json::Value value) override;
  void ToJson(Json::Value& object) const override;

  platform::UString m_token;
  platform::UString m_username;
  std::int32_t m_userid = kNoUserId;
};

// The reply of the login call; each part is read only from an object.
class LoginResult : public CJsonClassBase {
 public:
  void FromJson(Json::Value value) override;
  void ToJson(Json::Value& object) const override;

  JsonResult m_result;
  JsonMember m_member;
};

// The zero identifier: a template without a parent.
inline constexpr char16_t kZeroTemplateId[] = u"00000000-0000-0000-0000-000000000000";
// The name of a template that has none yet ("untitled").
inline constexpr char16_t kUntitledTemplateName[] = u"无标题";

// The web metadata of one label template, held by every document.
class LabelTemplate : public CJsonClassBase {
 public:
  void FromJson(Json::Value value) override;
  void ToJson(Json::Value& object) const override;
  // Copies every field of another record.
  virtual void CopyFrom(const LabelTemplate& other);

  platform::UString ID;
  // Made with their lengths known: every document holds a record, and a
  // wide text's length is otherwise counted character by character.
  platform::UString ParentID{kZeroTemplateId, std::size(kZeroTemplateId) - 1};
  platform::UString Category;
  std::int32_t CategoryID = 0;
  platform::UString Name{kUntitledTemplateName, std::size(kUntitledTemplateName) - 1};
  std::int32_t ActiveStatus = 0;
  std::int32_t Version = 0;
  std::int32_t fmtVesion = 0;
  platform::UString ShareTime;
  std::int32_t MemberID = kNoUserId;
  platform::UString DefaultPrinter;
  std::int32_t LabelWidth = 0;
  std::int32_t LabelHeight = 0;
  std::int32_t PageType = 0;
  std::int32_t PageWidth = 0;
  std::int32_t PageHeight = 0;
  platform::UString Layout;
  platform::UString Thumbnail;
  platform::UString XML;
  platform::UString CreateTime;
  platform::UString UpdateTime;
  platform::UString LastVisitTime;
  platform::UString LastPrintTime;
  std::int32_t PrintAmount = 0;
  std::int32_t VisitAmount = 0;
  std::int32_t UpdateAmount = 0;
  platform::UString Keywords;
  platform::UString Description;
};
