// The exported document functions: handles, result codes and the W, A and
// string-object forms.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "platform/text/codepage.h"
#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

using platform::FromUtf8;
using platform::UString;

const UString kMinimal = FromUtf8(kvztest::Fixture("templates/minimal.mvdx"));
const UString kFull = FromUtf8(kvztest::Fixture("templates/full.mvdx"));

// The XML without its time of writing, which may tick between two calls.
template <typename S>
S WithoutDate(S xml) {
  using C = typename S::value_type;
  const S key = {C('d'), C('a'), C('t'), C('e'), C('='), C('"')};
  std::size_t at = xml.find(key);
  if (at != S::npos) xml.erase(at, key.size() + 20);  // "YYYY-MM-DD hh:mm:ss""
  return xml;
}

// The XML with the declaration the A forms give it: the ANSI code page.
UString AnsiDeclared(UString xml) {
  const UString utf8 = u"encoding=\"utf-8\"";
  const std::size_t at = xml.find(utf8);
  if (at != UString::npos)
    xml.replace(at, utf8.size(), u"encoding=\"" + FromUtf8(platform::AnsiCodePage()) + u"\"");
  return xml;
}

// Opens a fixture and closes it again at the end of the test.
struct OpenDoc {
  explicit OpenDoc(const UString& path) { rc = KVZOpenDocumentW(path.c_str(), &handle); }
  ~OpenDoc() {
    if (handle != 0) KVZCloseDocument(handle);
  }
  int rc = -1;
  int handle = 0;
};

TEST(DocumentExports, HandlesCountFromOneCounterAndFailedOpensUseANumber) {
  EXPECT_EQ(KVZInitLibrary(), KVZ_OK);
  OpenDoc first(kMinimal);
  ASSERT_EQ(first.rc, KVZ_OK);
  ASSERT_GT(first.handle, 0);
  int h = 123;
  EXPECT_EQ(KVZOpenDocumentW(u"/no/such.mvdx", &h), KVZ_ERR_OPEN);
  EXPECT_EQ(h, 0);
  OpenDoc second(kMinimal);
  ASSERT_EQ(second.rc, KVZ_OK);
  EXPECT_EQ(second.handle, first.handle + 2);

  EXPECT_EQ(KVZOpenDocumentXMLW(u"<broken", &h, 1), KVZ_ERR_OPEN);
  EXPECT_EQ(KVZOpenDocumentXMLW(nullptr, &h, 1), KVZ_ERR_OPEN);
  EXPECT_EQ(KVZOpenDocumentW(nullptr, &h), KVZ_ERR_OPEN);
  EXPECT_EQ(KVZOpenDocumentW(u"", nullptr), KVZ_ERR_OPEN);
  EXPECT_EQ(KVZOpenDocumentA(nullptr, &h), KVZ_ERR_OPEN);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(KVZOpenDocumentW(u"mirovad:\\\\123_2.mvdx", &h), KVZ_ERR_OPEN);  // no template store yet
  EXPECT_EQ(KVZOpenDocumentW(u"/x/a.mvd", &h), KVZ_ERR_OPEN);                // no converter on this platform
}

// An element carrying the same attribute twice, wherever it stands in a
// template (an object, a child an object reader reads, an object in a group,
// a variable, the links, the printer and record settings, an element no
// reader reads), refuses the open by text and by file with the answer of any
// malformed template and no handle. A new name in the same place opens, so
// each row's element is really read.
TEST(DocumentExports, ARepeatedAttributeAnywhereRefusesTheOpen) {
  const std::string full = kvztest::ReadFileBytes(kvztest::Fixture("templates/full.mvdx"));
  ASSERT_FALSE(full.empty());
  struct Row {
    const char* where;
    const char* tagStart;  // found once in the template
    const char* repeated;  // an attribute the element already carries
  } rows[] = {
      {"the root", "<mirovaddocument version=\"1.2\"", " docid=\"x\""},
      {"an object", "<drawobj type=\"drawtext\" id=\"1\" name=\"标题\"", " top=\"5\""},
      {"a text object's text", "<text type=\"0\"", " cut=\"1\""},
      {"a text object's font", "<font facename=\"宋体\"", " height=\"1\""},
      {"a barcode's options", "<baroption check=\"0\"", " stchar=\"1\""},
      {"a group", "<drawobj type=\"drawgroup\" id=\"6\"", " style=\"1\""},
      {"an object in a group", "<drawobj type=\"drawtext\" id=\"7\"", " bottom=\"1\""},
      {"a group's list of objects", "<objects", " a=\"1\" a=\"2\""},
      {"an element beside a group's objects",
       "<drawobj type=\"drawgroup\" id=\"6\" name=\"组\" left=\"500\" top=\"7000\" right=\"1464\" "
       "bottom=\"8350\" rotation=\"none\" style=\"0\" halign=\"0\" valign=\"0\" tpalign=\"0\" tvalign=\"0\">",
       "<extra a=\"1\" a=\"2\"/>"},
      {"a picture's settings", "<picture type=\"1\"", " keep=\"0\""},
      {"an RFID object's settings", "<rfid readertype=\"0\"", " epc=\"1\""},
      {"an RFID object's passwords", "<rfid readertype=\"0\"", " wdkill=\"1\""},
      {"a variable", "<variable type=\"serial\" id=\"1\"", " data=\"QQ==\""},
      {"a variable's limits", "<limit minlength=\"6\"", " filled=\"left\""},
      {"the links", "<objvarlink link=\":9,2\"", " link=\":9,1\""},
      {"a layer's label format", "<label width=\"5000\"", " rows=\"1\""},
      {"the printer", "<printer name=\"Label Printer 203\"", " dpix=\"300\""},
      {"a record field", "<field id=\"1\"", " name=\"x\""},
      {"the data connection", "<Connection type=\"2\"", " table=\"x\""},
      {"the data connection's other names", "<Connection type=\"2\"", " a=\"1\" a=\"2\""},
      {"the record settings", "<database version=\"1.0\"", " version=\"2\""},
      {"the list of record fields", "<fields", " a=\"1\" a=\"2\""},
      {"the label form", "<labelform version=\"1.1\"", " version=\"1\""},
      {"the page", "<paper name=\"物流标签\"", " code=\"x\""},
      {"a layer's label format itself", "<labelformat name=\"100x150\"", " uint=\"1\""},
      {"the list of variables", "<variables", " a=\"1\" a=\"2\""},
      {"a print form item", "<item type=\"edit\" prompt=\"序号\"", " varname=\"x\""},
      {"an element no reader reads", "<pictures", " a=\"1\" a=\"2\""},
  };
  const std::string path = kvztest::MakeTempDir("repeated") + "/template.mvdx";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    const std::string tagStart = row.tagStart;
    const std::size_t at = full.find(tagStart);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(full.find(tagStart, at + 1), std::string::npos);
    for (const bool repeat : {true, false}) {
      std::string xml = full;
      xml.insert(at + tagStart.size(), repeat ? row.repeated : " fresh=\"1\"");
      const int expected = repeat ? KVZ_ERR_OPEN : KVZ_OK;
      int handle = -1;
      EXPECT_EQ(KVZOpenDocumentXMLW(FromUtf8(xml).c_str(), &handle, 0), expected) << repeat;
      EXPECT_EQ(handle > 0, !repeat);
      if (handle > 0) KVZCloseDocument(handle);
      ASSERT_TRUE(kvztest::WriteFileBytes(path, xml));
      const OpenDoc byFile(FromUtf8(path));
      EXPECT_EQ(byFile.rc, expected) << repeat;
      EXPECT_EQ(byFile.handle > 0, !repeat);
    }
  }
}

// A picture object whose settings child is missing still answers for its
// own attributes: a repeated one refuses the open, a new one opens.
TEST(DocumentExports, APictureWithoutItsSettingsRefusesARepeatedAttribute) {
  std::string full = kvztest::ReadFileBytes(kvztest::Fixture("templates/full.mvdx"));
  const std::string tagStart = "<drawobj type=\"drawpicture\" id=\"3\"";
  const std::size_t at = full.find(tagStart);
  ASSERT_NE(at, std::string::npos);
  const std::size_t child = full.find("<picture ", at);
  const std::size_t childEnd = full.find("/>", child);  // the fixture's settings are an empty element
  ASSERT_NE(childEnd, std::string::npos);
  ASSERT_EQ(full.find('<', child + 1), full.find('<', childEnd));
  ASSERT_LT(full.find('>', at), child);
  full.erase(child, childEnd + 2 - child);
  for (const bool repeat : {true, false}) {
    std::string xml = full;
    xml.insert(at + tagStart.size(), repeat ? " top=\"5\"" : " fresh=\"1\"");
    int handle = -1;
    EXPECT_EQ(KVZOpenDocumentXMLW(FromUtf8(xml).c_str(), &handle, 0), repeat ? KVZ_ERR_OPEN : KVZ_OK)
        << repeat;
    EXPECT_EQ(handle > 0, !repeat);
    if (handle > 0) KVZCloseDocument(handle);
  }
}

TEST(DocumentExports, UnknownHandlesGetEachExportsAnswer) {
  OpenDoc closed(kMinimal);
  ASSERT_EQ(closed.rc, KVZ_OK);
  const int gone = closed.handle;
  ASSERT_EQ(KVZCloseDocument(gone), KVZ_OK);
  closed.handle = 0;

  for (int handle : {0, -1, gone, 1 << 30}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(KVZCloseDocument(handle), KVZ_ERR_NO_DOCUMENT);
    EXPECT_EQ(KVZSaveDocument(handle), KVZ_ERR_NO_DOCUMENT);
    EXPECT_EQ(KVZSaveAsDocumentW(handle, u"/tmp/x.mvdx"), KVZ_ERR_NO_DOCUMENT);
    EXPECT_EQ(KVZSaveAsDocumentA(handle, "/tmp/x.mvdx"), KVZ_ERR_NO_DOCUMENT);

    int kind = 7, w = 7;
    EXPECT_EQ(KVZGetDocumentFormat(handle, &kind, &w, nullptr, nullptr, nullptr), KVZ_ERR_FAILED);
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(w, 7);

    const char16_t* xmlW = u"x";
    EXPECT_EQ(KVZGetDocumentXMLW(handle, &xmlW), KVZ_ERR_NO_DOCUMENT);
    EXPECT_EQ(xmlW, nullptr);
    const char* xmlA = "x";
    EXPECT_EQ(KVZGetDocumentXMLA(handle, &xmlA), KVZ_ERR_NO_DOCUMENT);
    EXPECT_EQ(xmlA, nullptr);
    std::u16string wide = u"keep";
    EXPECT_EQ(KVZGetDocumentXMLCPPW(handle, wide), KVZ_ERR_NO_DOCUMENT);
    EXPECT_EQ(wide, u"keep");  // CPPW leaves the caller's string
    std::string narrow = "keep";
    EXPECT_EQ(KVZGetDocumentXMLCPPA(handle, narrow), KVZ_ERR_NO_DOCUMENT);
    EXPECT_EQ(narrow, "");  // CPPA assigns in every case

    EXPECT_EQ(KVZGetDocumentIDW(handle, wide), KVZ_FALSE);
    EXPECT_EQ(wide, u"keep");
    narrow = "keep";
    EXPECT_EQ(KVZGetDocumentIDA(handle, narrow), KVZ_FALSE);
    EXPECT_EQ(narrow, "");
    EXPECT_EQ(KVZSetDocumentIDW(handle, u"x"), KVZ_FALSE);
    EXPECT_EQ(KVZSetDocumentIDA(handle, "x"), KVZ_FALSE);

    EXPECT_EQ(KVZPrintFormGetItemCount(handle), 0);
    EXPECT_EQ(KVZPrintFormClearItem(handle), KVZ_FALSE);
    EXPECT_EQ(KVZPrintFormAddItemW(handle, 1, u"p", u"v"), KVZ_FALSE);
    EXPECT_EQ(KVZPrintFormAddItemA(handle, 1, "p", "v"), KVZ_FALSE);
    int type = 9;
    std::u16string p = u"keep", v = u"keep";
    EXPECT_EQ(KVZPrintFormGetItemW(handle, 0, &type, p, v), KVZ_FALSE);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(p, u"keep");
    std::string pa = "keep", va = "keep";
    EXPECT_EQ(KVZPrintFormGetItemA(handle, 0, &type, pa, va), KVZ_FALSE);
    EXPECT_EQ(pa, "");
    EXPECT_EQ(va, "");
  }
}

TEST(DocumentExports, SavingFindsTheDocumentByItsHandle) {
  std::string dir = kvztest::MakeTempDir("exports");
  std::string firstPath = dir + "/first.mvdx";
  std::string secondPath = dir + "/second.mvdx";
  ASSERT_TRUE(
      kvztest::WriteFileBytes(firstPath, kvztest::ReadFileBytes(kvztest::Fixture("templates/minimal.mvdx"))));
  ASSERT_TRUE(
      kvztest::WriteFileBytes(secondPath, kvztest::ReadFileBytes(kvztest::Fixture("templates/full.mvdx"))));
  OpenDoc first(FromUtf8(firstPath));
  OpenDoc second(FromUtf8(secondPath));
  ASSERT_EQ(first.rc, KVZ_OK);
  ASSERT_EQ(second.rc, KVZ_OK);

  // The second document is not the head of the list; it saves all the same.
  EXPECT_EQ(KVZSetDocumentIDW(second.handle, u"second-id"), KVZ_TRUE);
  EXPECT_EQ(KVZSaveDocument(second.handle), KVZ_OK);
  EXPECT_NE(kvztest::ReadFileBytes(secondPath).find("docid=\"second-id\""), std::string::npos);

  EXPECT_EQ(KVZSaveAsDocumentW(first.handle, u""), KVZ_ERR_SAVE);
  EXPECT_EQ(KVZSaveAsDocumentW(first.handle, nullptr), KVZ_ERR_SAVE);
  EXPECT_EQ(KVZSaveAsDocumentA(first.handle, nullptr), KVZ_ERR_SAVE);
  EXPECT_EQ(KVZSaveAsDocumentW(first.handle, FromUtf8(dir + "/missing/x.mvdx").c_str()), KVZ_ERR_SAVE);
  std::string copyPath = dir + "/副本.mvdx";
  EXPECT_EQ(KVZSaveAsDocumentA(first.handle, platform::WideToAnsi(FromUtf8(copyPath)).c_str()), KVZ_OK);
  EXPECT_NE(kvztest::ReadFileBytes(copyPath).find("<mirovaddocument"), std::string::npos);
  // Save as leaves the document's own path: a later save writes there.
  EXPECT_EQ(KVZSetDocumentIDA(first.handle, "first-id"), KVZ_TRUE);
  EXPECT_EQ(KVZSaveDocument(first.handle), KVZ_OK);
  EXPECT_NE(kvztest::ReadFileBytes(firstPath).find("docid=\"first-id\""), std::string::npos);
  EXPECT_EQ(kvztest::ReadFileBytes(copyPath).find("first-id"), std::string::npos);

  // A document opened from XML has no path to save to.
  int xmlHandle = 0;
  ASSERT_EQ(KVZOpenDocumentXMLW(u"<mirovaddocument/>", &xmlHandle, 0), KVZ_OK);
  EXPECT_EQ(KVZSaveDocument(xmlHandle), KVZ_ERR_SAVE);
  EXPECT_EQ(KVZCloseDocument(xmlHandle), KVZ_OK);
}

TEST(DocumentExports, SaveReplacesOnlyARegularFile) {
  const std::string dir = kvztest::MakeTempDir("exports");
  ASSERT_TRUE(kvztest::WriteFileBytes(dir + "/real.mvdx", "old"));
  ASSERT_EQ(symlink("real.mvdx", (dir + "/link.mvdx").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/pipe.mvdx").c_str(), 0600), 0);
  // A link to a device stands in for a device node, which only root can
  // make: the save follows the link and finds the device.
  ASSERT_EQ(symlink("/dev/null", (dir + "/device.mvdx").c_str()), 0);
  OpenDoc doc(kMinimal);
  ASSERT_EQ(doc.rc, KVZ_OK);
  struct Case {
    const char* name;
    int rc;
    std::filesystem::file_type after;  // of the path, its link not followed
  } cases[] = {
      {"pipe.mvdx", KVZ_ERR_SAVE, std::filesystem::file_type::fifo},
      {"device.mvdx", KVZ_ERR_SAVE, std::filesystem::file_type::symlink},
      {"link.mvdx", KVZ_OK, std::filesystem::file_type::symlink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    EXPECT_EQ(KVZSaveAsDocumentA(doc.handle, path.c_str()), c.rc);
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), c.after);
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  // The link was followed: the file it names holds the document.
  EXPECT_NE(kvztest::ReadFileBytes(dir + "/real.mvdx").find("<mirovaddocument"), std::string::npos);
  // Nothing else was left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 4);
}

// A template store that knows one template.
class OneTemplate : public CTemplateSource {
 public:
  bool GetRecentTemplateInfo(const UString& key, LabelTemplate& out) override {
    out.XML = u"<mirovaddocument docid='from-store'><labelform><labellayer/></labelform></mirovaddocument>";
    return key == u"123_2";
  }
  bool GetSharedTemplateInfo(const UString&, LabelTemplate&) override { return false; }
  bool GetPrivateTemplateInfo(const UString&, LabelTemplate&) override { return false; }
};

TEST(DocumentExports, TemplateAddressesOpenFromTheStoreButSaveNowhere) {
  OneTemplate store;
  CTemplateSource* old = SetTemplateSource(&store);
  int h = 0;
  ASSERT_EQ(KVZOpenDocumentW(u"mirovad:\\\\123_2.mvdx", &h), KVZ_OK);
  std::u16string id;
  EXPECT_EQ(KVZGetDocumentIDW(h, id), KVZ_TRUE);
  EXPECT_EQ(id, u"from-store");
  EXPECT_EQ(CDocumentRegistry::Instance().Lock(h)->m_path, u"mirovad:\\\\123_2.mvdx");
  EXPECT_EQ(KVZSaveDocument(h), KVZ_ERR_SAVE);
  EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);
  EXPECT_EQ(KVZOpenDocumentW(u"mirovad:\\\\123_1.mvdx", &h), KVZ_ERR_OPEN);
  SetTemplateSource(old);
}

TEST(DocumentExports, FormatXmlAndIds) {
  OpenDoc doc(kFull);
  ASSERT_EQ(doc.rc, KVZ_OK);
  int kind = -1, w = -1, h = -1, cols = -1, rows = -1;
  EXPECT_EQ(KVZGetDocumentFormat(doc.handle, &kind, &w, &h, &cols, &rows), KVZ_OK);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(w, 10000);
  EXPECT_EQ(h, 15000);
  EXPECT_EQ(cols, 1);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(KVZGetDocumentFormat(doc.handle, nullptr, nullptr, nullptr, nullptr, nullptr), KVZ_OK);

  std::u16string id;
  EXPECT_EQ(KVZGetDocumentIDW(doc.handle, id), KVZ_TRUE);
  EXPECT_EQ(id, u"6f1c2a3e-0b4d-4e5f-8a9b-1c2d3e4f5a6b");
  EXPECT_EQ(KVZSetDocumentIDA(doc.handle, nullptr), KVZ_TRUE);  // null reads as empty
  std::string idA = "x";
  EXPECT_EQ(KVZGetDocumentIDA(doc.handle, idA), KVZ_TRUE);
  EXPECT_EQ(idA, "");

  const char16_t* first = nullptr;
  ASSERT_EQ(KVZGetDocumentXMLW(doc.handle, &first), KVZ_OK);
  ASSERT_NE(first, nullptr);
  const UString firstText(first);  // the A getter below replaces this family's text
  EXPECT_EQ(firstText.rfind(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><mirovaddocument", 0), 0u);
  const char* ansi = nullptr;
  ASSERT_EQ(KVZGetDocumentXMLA(doc.handle, &ansi), KVZ_OK);
  // The ANSI text is the wide one in the code page, which it declares: the
  // Chinese names come through as GBK.
  const UString declaredAnsi = AnsiDeclared(CDocumentRegistry::Instance().Lock(doc.handle).Texts().xml.wide);
  EXPECT_EQ(platform::AnsiToWide(ansi), declaredAnsi);
  EXPECT_EQ(WithoutDate(platform::AnsiToWide(ansi)), WithoutDate(AnsiDeclared(firstText)));
  std::u16string cppw;
  ASSERT_EQ(KVZGetDocumentXMLCPPW(doc.handle, cppw), KVZ_OK);
  std::string cppa;
  ASSERT_EQ(KVZGetDocumentXMLCPPA(doc.handle, cppa), KVZ_OK);
  EXPECT_EQ(WithoutDate(cppa), WithoutDate(std::string(ansi)));
  EXPECT_EQ(WithoutDate(cppw), WithoutDate(firstText));
  // A second call of the same family replaces the text handed out.
  KVZSetDocumentIDW(doc.handle, u"new-id");
  const char16_t* second = nullptr;
  ASSERT_EQ(KVZGetDocumentXMLW(doc.handle, &second), KVZ_OK);
  EXPECT_NE(UString(second).find(u"docid=\"new-id\""), UString::npos);
}

// An XML parser reads the A text by its declaration: the Chinese prompt of
// the print form comes out as it is in the template.
TEST(DocumentExports, NarrowXmlReadsInAnXmlParser) {
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("xmllint", "--version"));
  OpenDoc doc(kFull);
  ASSERT_EQ(doc.rc, KVZ_OK);
  const char* ansi = nullptr;
  ASSERT_EQ(KVZGetDocumentXMLA(doc.handle, &ansi), KVZ_OK);
  std::string cppa;
  ASSERT_EQ(KVZGetDocumentXMLCPPA(doc.handle, cppa), KVZ_OK);
  const std::string dir = kvztest::MakeTempDir("exports");
  for (const std::string& text : {std::string(ansi), cppa}) {
    ASSERT_TRUE(kvztest::WriteFileBytes(dir + "/narrow.xml", text));
    std::string prompt;
    EXPECT_EQ(kvztest::RunShell(
                  "xmllint --xpath 'string(//item[@varname=\"Weight\"]/@prompt)' '" + dir + "/narrow.xml'",
                  &prompt),
              0);
    EXPECT_EQ(prompt, "请输入重量\n");  // xmllint ends the text with a line
  }
}

// The narrow open reads text in the ANSI code page as the wide open reads
// the same text decoded: Chinese names in GBK, a byte GBK does not have as
// U+FFFD, a null text as no document.
TEST(DocumentExports, NarrowXmlOpensAsItsDecodedWideText) {
  OpenDoc doc(kFull);
  ASSERT_EQ(doc.rc, KVZ_OK);
  std::string ansi;
  ASSERT_EQ(KVZGetDocumentXMLCPPA(doc.handle, ansi), KVZ_OK);
  const std::size_t id = ansi.find("docid=\"");
  ASSERT_NE(id, std::string::npos);
  ansi.insert(id + 7, "\xD6\xD0\xFF\x81");
  int narrow = 0, wide = 0;
  ASSERT_EQ(KVZOpenDocumentXMLA(ansi.c_str(), &narrow, 1), KVZ_OK);
  ASSERT_EQ(KVZOpenDocumentXMLW(platform::AnsiToWide(ansi).c_str(), &wide, 1), KVZ_OK);
  std::u16string narrowXml, wideXml;
  EXPECT_EQ(KVZGetDocumentXMLCPPW(narrow, narrowXml), KVZ_OK);
  EXPECT_EQ(KVZGetDocumentXMLCPPW(wide, wideXml), KVZ_OK);
  EXPECT_NE(narrowXml.find(u"docid=\"中\uFFFD"), std::u16string::npos);
  EXPECT_EQ(WithoutDate(narrowXml), WithoutDate(wideXml));
  EXPECT_EQ(KVZCloseDocument(narrow), KVZ_OK);
  EXPECT_EQ(KVZCloseDocument(wide), KVZ_OK);
  int none = -1;
  EXPECT_EQ(KVZOpenDocumentXMLA(nullptr, &none, 1), KVZ_ERR_OPEN);
  EXPECT_EQ(none, 0);
}

TEST(DocumentExports, PrintFormItems) {
  OpenDoc doc(kFull);
  ASSERT_EQ(doc.rc, KVZ_OK);
  EXPECT_EQ(KVZPrintFormGetItemCount(doc.handle), 2);
  int type = -1;
  std::u16string prompt, var;
  EXPECT_EQ(KVZPrintFormGetItemW(doc.handle, 0, &type, prompt, var), KVZ_TRUE);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(prompt, u"请输入重量");
  EXPECT_EQ(var, u"Weight");
  for (int index : {-1, 2}) {
    std::u16string p = u"keep";
    type = 9;
    EXPECT_EQ(KVZPrintFormGetItemW(doc.handle, index, &type, p, var), KVZ_FALSE);
    EXPECT_EQ(p, u"keep");
    EXPECT_EQ(type, 9);
  }
  std::string promptA, varA;
  EXPECT_EQ(KVZPrintFormGetItemA(doc.handle, 1, &type, promptA, varA), KVZ_TRUE);
  EXPECT_EQ(promptA, platform::WideToAnsi(u"序号"));

  EXPECT_EQ(KVZPrintFormClearItem(doc.handle), KVZ_TRUE);
  EXPECT_EQ(KVZPrintFormGetItemCount(doc.handle), 0);
  // Only an edit field (type 1) is an item: any other type adds nothing
  // and says so, in both forms.
  for (int itemType = 0; itemType <= 7; ++itemType) {
    SCOPED_TRACE(itemType);
    const unsigned char added = itemType == 1 ? KVZ_TRUE : KVZ_FALSE;
    EXPECT_EQ(KVZPrintFormAddItemW(doc.handle, itemType, u"a", u"b"), added);
    EXPECT_EQ(KVZPrintFormAddItemA(doc.handle, itemType, "a", "b"), added);
    EXPECT_EQ(KVZPrintFormGetItemCount(doc.handle), itemType >= 1 ? 2 : 0);
  }
  EXPECT_EQ(KVZPrintFormAddItemW(doc.handle, -1, u"a", u"b"), KVZ_FALSE);
  EXPECT_EQ(KVZPrintFormClearItem(doc.handle), KVZ_TRUE);
  EXPECT_EQ(KVZPrintFormAddItemW(doc.handle, 1, nullptr, u"V1"), KVZ_TRUE);
  EXPECT_EQ(KVZPrintFormAddItemA(doc.handle, 1, platform::WideToAnsi(u"数量").c_str(), nullptr), KVZ_TRUE);
  ASSERT_EQ(KVZPrintFormGetItemCount(doc.handle), 2);
  EXPECT_EQ(KVZPrintFormGetItemW(doc.handle, 1, nullptr, prompt, var), KVZ_TRUE);
  EXPECT_EQ(prompt, u"数量");
  EXPECT_EQ(var, u"");

  // Items go out with the XML and come back with it; without items there
  // is no print form element.
  std::u16string xml;
  ASSERT_EQ(KVZGetDocumentXMLCPPW(doc.handle, xml), KVZ_OK);
  int again = 0;
  ASSERT_EQ(KVZOpenDocumentXMLW(xml.c_str(), &again, 1), KVZ_OK);
  EXPECT_EQ(KVZPrintFormGetItemCount(again), 2);
  KVZPrintFormClearItem(again);
  ASSERT_EQ(KVZGetDocumentXMLCPPW(again, xml), KVZ_OK);
  EXPECT_EQ(xml.find(u"printform"), std::u16string::npos);
  EXPECT_EQ(KVZCloseDocument(again), KVZ_OK);
}

TEST(DocumentExports, ClosingEverythingAtUnload) {
  CDocumentRegistry& registry = CDocumentRegistry::Instance();
  registry.CloseAll();
  int a = 0, b = 0;
  ASSERT_EQ(KVZOpenDocumentW(kMinimal.c_str(), &a), KVZ_OK);
  ASSERT_EQ(KVZOpenDocumentA(platform::WideToAnsi(kFull).c_str(), &b), KVZ_OK);
  EXPECT_FALSE(registry.Empty());
  registry.CloseAll();
  EXPECT_TRUE(registry.Empty());
  EXPECT_EQ(KVZCloseDocument(a), KVZ_ERR_NO_DOCUMENT);
}

}  // namespace
