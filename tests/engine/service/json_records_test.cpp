// The JSON records of the web protocol and the compact text the protocol
// signs: member rules, replies of the wrong shape, and the byte-exact
// "procparams" text.
#include "engine/service/json_records.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/service/proc_params.h"
#include "tests/support/memory_limit.h"
#include "tests/support/test_env.h"

using platform::UString;

namespace {

// Wraps JsonParseText and records a test failure on text that does not parse; the value is then
// left as it was, a null value.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(JsonParseText(text, value)) << text;
  return value;
}

// Holds the reply text, the number expected both in the out-parameter and in m_userid, and whether
// JsonReadInt reports a read.
struct IntMemberCase {
  const char* reply;
  std::int32_t expected;
  bool read;
};

// Only integers that fit in 32 bits are read, from -2147483648 to 2147483647. The values
// 3000000000, 0.0, "7", true, null, [7] and a missing member return false and leave the output at
// its earlier -1. JsonMember::FromJson ends with m_userid -1 in the same cases.
TEST(JsonRecords, IntegerMembersAreReadOnlyFromSignedIntegersInRange) {
  const IntMemberCase cases[] = {
      {R"({"userid":7})", 7, true},
      {R"({"userid":-2147483648})", -2147483648, true},
      {R"({"userid":2147483647})", 2147483647, true},
      {R"({"userid":3000000000})", -1, false},
      {R"({"userid":-3000000000})", -1, false},
      {R"({"userid":0.0})", -1, false},
      {R"({"userid":"7"})", -1, false},
      {R"({"userid":true})", -1, false},
      {R"({"userid":null})", -1, false},
      {R"({"userid":[7]})", -1, false},
      {R"({})", -1, false},
  };
  for (const IntMemberCase& c : cases) {
    Json::Value value = Parse(c.reply);
    // The number starts at -1 so that a read which fails is seen as an unchanged value.
    std::int32_t number = -1;
    EXPECT_EQ(JsonReadInt(value, "userid", number), c.read) << c.reply;
    EXPECT_EQ(number, c.expected) << c.reply;
    JsonMember member;
    member.FromJson(value);
    EXPECT_EQ(member.m_userid, c.expected) << c.reply;
  }
}

// m_resultcode stays kResultOk unless an int is read. A code of zero in another form, a null, a
// boolean or a non-numeric string is not marked. A nonzero number in the wrong form (5.0, "5",
// "1001", or 3000000000, which is past 32 bits) sets m_otherCode.
TEST(JsonRecords, ResultCodeOnlyAnIntReadsAndOtherFormsOfFailureAreMarked) {
  struct Case {
    const char* reply;
    bool otherCode;
  } cases[] = {
      {R"({"resultinfo":"x"})", false},   {R"({"resultcode":0.0})", false},
      {R"({"resultcode":"0"})", false},   {R"({"resultcode":null})", false},
      {R"({"resultcode":true})", false},  {R"({"resultcode":"ok"})", false},
      {R"({"resultcode":5.0})", true},    {R"({"resultcode":"5"})", true},
      {R"({"resultcode":"1001"})", true}, {R"({"resultcode":3000000000})", true},
  };
  for (const Case& c : cases) {
    JsonResult result;
    result.FromJson(Parse(c.reply));
    EXPECT_EQ(result.m_resultcode, kResultOk) << c.reply;
    EXPECT_EQ(result.m_otherCode, c.otherCode) << c.reply;
  }
  // A well-formed reply reads 1001 as kResultTokenExpired, and also takes the info text and the
  // data array.
  JsonResult result;
  result.FromJson(Parse(R"({"resultcode":1001,"resultinfo":"过期","resultdata":[{"a":1}]})"));
  EXPECT_FALSE(result.m_otherCode);
  EXPECT_EQ(result.m_resultcode, kResultTokenExpired);
  EXPECT_EQ(result.m_resultinfo, u"过期");
  EXPECT_EQ(result.m_resultdata[0u]["a"].asInt(), 1);
}

// Arrays, numbers, strings, null and booleans given where a record is read leave every member at
// its default.
TEST(JsonRecords, ValuesThatAreNoObjectLeaveEveryRecordUnchanged) {
  // A reply is an object or an array; the values inside it may be anything.
  const Json::Value values[] = {Parse("[1,2]"), Json::Value(42), Json::Value("text"), Json::Value(),
                                Json::Value(true)};
  for (const Json::Value& value : values) {
    // The compact text only labels a failing case.
    const std::string text = JsonWriteCompact(value);
    LabelTemplate tpl;
    tpl.FromJson(value);
    EXPECT_EQ(tpl.Name, kUntitledTemplateName) << text;
    EXPECT_EQ(tpl.MemberID, kNoUserId) << text;
    LoginResult login;
    login.FromJson(value);
    EXPECT_EQ(login.m_member.m_userid, kNoUserId) << text;
    JsonResult result;
    result.FromJson(value);
    EXPECT_EQ(result.m_resultcode, kResultOk) << text;
    EXPECT_FALSE(result.m_otherCode) << text;
    EXPECT_TRUE(result.m_resultdata.isNull()) << text;
  }
}

// A "Result" given as an array is not read at all: its code 5 is neither taken nor marked. A
// "Member" object is read. A "Member" that is a string leaves the token empty and m_userid at
// kNoUserId.
TEST(JsonRecords, LoginReplyReadsOnlyEmbeddedObjects) {
  LoginResult login;
  login.FromJson(Parse(R"({"Result":[{"resultcode":5}],"Member":{"userid":7,"token":"t"}})"));
  EXPECT_FALSE(login.m_result.m_otherCode);
  EXPECT_EQ(login.m_result.m_resultcode, kResultOk);
  EXPECT_EQ(login.m_member.m_userid, 7);
  EXPECT_EQ(login.m_member.m_token, u"t");

  LoginResult without;
  without.FromJson(Parse(R"({"Result":{"resultcode":0},"Member":"nobody"})"));
  EXPECT_EQ(without.m_result.m_resultcode, kResultOk);
  EXPECT_EQ(without.m_member.m_token, u"");
  EXPECT_EQ(without.m_member.m_userid, kNoUserId);
}

// A new template writes 28 members, with fmtVesion as an int, the untitled name and MemberID -1.
// On reading, a "Name" given as the number 7 keeps the untitled name, so that member is taken only
// from a string.
TEST(JsonRecords, NewLabelTemplateWritesAll28Members) {
  LabelTemplate tpl;
  EXPECT_TRUE(tpl.ID.empty());
  EXPECT_EQ(tpl.ParentID, u"00000000-0000-0000-0000-000000000000");
  Json::Value object;
  tpl.ToJson(object);
  EXPECT_EQ(object.size(), 28u);
  EXPECT_TRUE(object["fmtVesion"].isInt());
  EXPECT_EQ(object["Name"].asString(), "无标题");
  EXPECT_EQ(object["MemberID"].asInt(), -1);

  LabelTemplate read;
  read.FromJson(Parse(R"({"ID":"t1","XML":"<a/>","LabelWidth":500,"fmtVesion":3,"Name":7})"));
  EXPECT_EQ(read.ID, u"t1");
  EXPECT_EQ(read.XML, u"<a/>");
  EXPECT_EQ(read.LabelWidth, 500);
  EXPECT_EQ(read.fmtVesion, 3);
  EXPECT_EQ(read.Name, kUntitledTemplateName);
  LabelTemplate copy;
  copy.CopyFrom(read);
  EXPECT_EQ(copy.XML, u"<a/>");
  EXPECT_EQ(copy.LabelWidth, 500);
}

// ToJson writes the members sorted by name, including an empty "sql" that was never set. Non-ASCII
// text stays raw UTF-8. procparams is embedded as an escaped string with its newline as \n. The
// output ends in a newline. FromJson gets back the same units.
TEST(JsonRecords, RequestBodyIsCompactSortedUtf8) {
  JsonSql sql;
  sql.m_token = u"T1&#+% 令";
  sql.m_time = u"2026-01-02 03:04:05";
  sql.m_executetype = u"1";
  sql.m_returntype = u"2";
  sql.m_proc = u"P";
  sql.m_procparams = u"{\"@N\":\"名\\\"\"}\n";
  sql.m_sign = u"S";
  Json::Value body;
  sql.ToJson(body);
  EXPECT_EQ(JsonWriteCompact(body),
            "{\"executetype\":\"1\",\"proc\":\"P\",\"procparams\":\"{\\\"@N\\\":\\\"名\\\\\\\"\\\"}\\n\","
            "\"returntype\":\"2\",\"sign\":\"S\",\"sql\":\"\",\"time\":\"2026-01-02 03:04:05\","
            "\"token\":\"T1&#+% 令\"}\n");
  JsonSql back;
  back.FromJson(body);
  EXPECT_EQ(back.m_procparams, sql.m_procparams);
  EXPECT_EQ(back.m_token, sql.m_token);
}

struct WriterCase {
  const char* json;
  const char* compact;
};

TEST(JsonRecords, CompactWriterEscapesOnlyWhatJsonRequires) {
  const WriterCase cases[] = {
      {R"({"b":1,"a":[true,false,null],"B":"x"})", "{\"B\":\"x\",\"a\":[true,false,null],\"b\":1}\n"},
      {R"({"t":"tab\there\u0001\\/"})", "{\"t\":\"tab\\there\\u0001\\\\/\"}\n"},
      {R"({"中":"é€😀"})", "{\"中\":\"é€😀\"}\n"},
      {R"({"n":-2147483648,"u":4294967295})", "{\"n\":-2147483648,\"u\":4294967295}\n"},
      {"[]", "[]\n"},
      {"{}", "{}\n"},
  };
  for (const WriterCase& c : cases) EXPECT_EQ(JsonWriteCompact(Parse(c.json)), c.compact) << c.json;
}

TEST(JsonRecords, DamagedRepliesDoNotParse) {
  // An empty body, non-JSON text, a cut-off object, trailing text and two values in a row each
  // fail to parse.
  const char* bodies[] = {"", "<html>", "{\"a\":1", "{\"a\":1} trailing", "{\"a\":1}{}"};
  for (const char* body : bodies) {
    // The value is preset to 5 so that a failed parse is seen to leave it untouched.
    Json::Value value = 5;
    EXPECT_FALSE(JsonParseText(body, value)) << body;
    EXPECT_EQ(value.asInt(), 5) << body;
  }
}

struct BudgetCase {
  const char* what;
  std::string text;
  JsonParseError expected;
};

// Reserves once, so that building texts of tens of megabytes does not reallocate again and again.
std::string Repeated(const std::string& piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Texts a few bytes per value long would make a tree many times their size,
// and deep nesting makes the reader recurse: both are refused before a
// tree is built, with a reason, and without an exception.
TEST(JsonRecords, TextsBeyondTheBudgetAreRefusedWithAReason) {
  constexpr std::size_t kWidthBomb = 20000000;  // 60 MB of "{},"
  // "as many as allowed" is kJsonMaxValues - 1 numbers plus the array, which is exactly
  // kJsonMaxValues values, and one more is refused. For "member names", kJsonMaxValues / 2 + 1
  // pairs overflow only if names count as values along with their zeros. kJsonMaxDepth levels of
  // nesting pass; one more gives kTooDeep. A leading byte-order mark is skipped.
  const BudgetCase cases[] = {
      {"empty objects", R"({"resultcode":0,"resultdata":[)" + Repeated("{},", kWidthBomb) + "{}]}",
       JsonParseError::kTooManyValues},
      {"numbers", "[" + Repeated("1,", kJsonMaxValues) + "1]", JsonParseError::kTooManyValues},
      {"member names", "{" + Repeated(R"("":0,)", kJsonMaxValues / 2) + R"("":0})",
       JsonParseError::kTooManyValues},
      {"arrays 1001 deep", Repeated("[", 1001) + Repeated("]", 1001), JsonParseError::kTooDeep},
      {"objects 100000 deep", Repeated(R"({"a":)", 100000) + "0" + Repeated("}", 100000),
       JsonParseError::kTooDeep},
      {"one level too deep", Repeated("[", kJsonMaxDepth + 1) + Repeated("]", kJsonMaxDepth + 1),
       JsonParseError::kTooDeep},
      // Brackets, quotes and letters inside a string are text, not values.
      {"brackets in a string", R"(["[[[[{{{{\"]]]]", "\\", true, null, -1.5e3])", JsonParseError::kNone},
      {"as deep as allowed", Repeated("[", kJsonMaxDepth) + Repeated("]", kJsonMaxDepth),
       JsonParseError::kNone},
      {"as many as allowed", "[" + Repeated("1,", kJsonMaxValues - 2) + "1]", JsonParseError::kNone},
      {"unclosed", Repeated("[", 10), JsonParseError::kDamaged},
      // Strict JSON, as the walk reads it: a comment, which a lenient
      // parser would skip while the walk took its quote for the start of a
      // string, and every other form beside the standard is damage.
      {"a block comment", R"(/*"*/[{},{}])", JsonParseError::kDamaged},
      {"a line comment", "//\"\n{\"resultcode\":0}", JsonParseError::kDamaged},
      {"a comment after the value", R"({"a":1}/**/)", JsonParseError::kDamaged},
      {"a comment between values", R"([1,/*"*/2])", JsonParseError::kDamaged},
      {"single quotes", "['a']", JsonParseError::kDamaged},
      {"a trailing comma", "[1,]", JsonParseError::kDamaged},
      {"a left-out value", "[1,,2]", JsonParseError::kDamaged},
      {"a bare number", "5", JsonParseError::kDamaged},
      {"a bare string", R"("text")", JsonParseError::kDamaged},
      {"NaN", "[NaN]", JsonParseError::kDamaged},
      {"a byte-order mark", "\xEF\xBB\xBF{\"a\":[1]}", JsonParseError::kNone},
      {"every kind of space", " \t\r\n{ \"a\" :\t[ 1 ,\n2 ] }\r\n", JsonParseError::kNone},
  };
  for (const BudgetCase& c : cases) {
    Json::Value value = "kept";
    // The error is preset to kDamaged, so if JsonParse threw, the expected error would be missed
    // as well.
    JsonParseError error = JsonParseError::kDamaged;
    EXPECT_NO_THROW(error = JsonParse(c.text, value)) << c.what;
    EXPECT_EQ(error, c.expected) << c.what;
    // JsonParseText succeeds only where JsonParse answers kNone. A refused text leaves the "kept"
    // string in place. Only kTooManyValues and kTooDeep count as over budget, and every error has
    // a non-empty text.
    EXPECT_EQ(JsonParseText(c.text, value), c.expected == JsonParseError::kNone) << c.what;
    if (c.expected == JsonParseError::kNone) continue;
    EXPECT_EQ(value.asString(), "kept") << c.what;
    EXPECT_EQ(JsonParseOverBudget(error), c.expected != JsonParseError::kDamaged) << c.what;
    EXPECT_FALSE(JsonParseErrorText(error).empty()) << c.what;
  }
}

// Comment bombs: a comment whose quote the walk would take for the start of
// a string hides 60 MB of empty objects from the budget. They are refused
// as damaged before a tree is built, well inside 300 MB and 10 s (the
// child's memory is bounded; the time only stops a child that hangs).
TEST(JsonRecords, CommentsCannotHideValuesFromTheBudget) {
  constexpr std::size_t kObjects = 20000000;  // 60 MB of "{},"
  // 300 << 20 is 314572800 bytes, that is 300 MiB.
  constexpr std::size_t kMemory = std::size_t{300} << 20;
  const std::string objects = Repeated("{},", kObjects) + "{}";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a block comment", "/*\"*/[" + objects + "]"},
      {"a line comment", "//\"\n{\"resultcode\":0,\"resultdata\":[" + objects + "]}"},
  };
  for (const auto& c : cases) {
    // The lambda runs in the child under kMemory. It turns its error code into text through int,
    // and the test compares that text with the expected code.
    const kvztest::LimitedRun run = kvztest::RunUnderMemoryLimit(
        kMemory,
        [&] {
          Json::Value value;
          return std::to_string(static_cast<int>(JsonParse(c.text, value)));
        },
        kvztest::kLoadedMachineWait);
    ASSERT_TRUE(run.completed) << c.what << ": " << run.failure;
    // kDamaged here, and not kTooManyValues, shows the comment was refused before the hidden
    // objects were counted.
    EXPECT_EQ(run.answer, std::to_string(static_cast<int>(JsonParseError::kDamaged))) << c.what;
    EXPECT_LT(run.peak_growth, kMemory) << c.what;
  }
}

// An empty list is written as "null\n". Names are sorted, so "@TID" comes before "@UID", and the
// double quote is escaped while the apostrophe and "--" stay as they are. For a name given twice,
// Find ignores case and answers the first entry, but the text carries the later value.
TEST(ProcParamsText, IsByteExact) {
  CSqlProcParamArray empty;
  EXPECT_EQ(SqlProcParamsToJsonText(empty), u"null\n");

  CSqlProcParamArray list;
  list.AddInt(u"@UID", 5);
  list.AddString(u"@TID", u"模板 'a\" -- b");
  EXPECT_EQ(SqlProcParamsToJsonText(list), u"{\"@TID\":\"模板 'a\\\" -- b\",\"@UID\":5}\n");

  CSqlProcParamArray twice;
  twice.AddString(u"@ID", u"first");
  twice.AddString(u"@ID", u"second");
  EXPECT_EQ(twice.Find(u"@id")->text, u"first");
  EXPECT_EQ(twice.Find(u"@IDX"), nullptr);
  EXPECT_EQ(SqlProcParamsToJsonText(twice), u"{\"@ID\":\"second\"}\n");

  CSqlProcParamArray real;
  // The braced values fill the type, name, text, integer and real, in that order. The real 2.5
  // prints as 2.5, and the entry of type 7 is left out of the text.
  real.params.push_back(CSqlProcHelperParam{CSqlProcHelperParam::kReal, u"@R", u"", 0, 2.5});
  real.params.push_back(CSqlProcHelperParam{7, u"@X", u"skipped", 0, 0.0});
  EXPECT_EQ(SqlProcParamsToJsonText(real), u"{\"@R\":2.5}\n");
}

}  // namespace
