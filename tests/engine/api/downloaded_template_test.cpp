// A template fetched through a template address, or fetched by the caller
// and opened as downloaded, stays fenced in wherever it goes: saved, saved
// under another name, reopened from disk and handed round as XML text, its
// data files and pictures still come only from the user's own folders, so
// it can neither print /etc/passwd record by record nor print (or embed,
// and so upload) a private picture; and since its data did not load, it
// does not print at all. A template the user wrote and opens from disk is
// not mistaken for one.
#include "tests/support/downloaded_template.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/objects/draw_picture.h"
#include "engine/print/printer.h"
#include "tests/support/test_env.h"

namespace {

using platform::UString;

// The bound-records template reading /etc/passwd (every account a record,
// split at ":") with three pictures: a linked file inside the user's
// folders, one outside them, and an "embedded" picture that names a file
// outside them instead of carrying its pixels.
std::string FencedTemplate(const std::string& inside_png, const std::string& outside_png) {
  std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/bound_records.mvdx"));
  const auto replace = [&xml](const std::string& from, const std::string& to) {
    const std::size_t at = xml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) xml.replace(at, from.size(), to);
  };
  replace("file=\"C:\\Labels\\bound_records.csv\" parameter=\"0|0|0\"",
          "file=\"/etc/passwd\" parameter=\"0|1|3|:\"");
  std::string pictures;
  const std::pair<const char*, std::string> linked[] = {
      {"Inside", "type=\"1\" file=\"" + inside_png + "\""},
      {"Outside", "type=\"1\" file=\"" + outside_png + "\""},
      {"Embedded", "type=\"0\" file=\"" + outside_png + "\""},
  };
  int id = 90;
  for (const auto& [name, picture] : linked) {
    pictures += "<drawobj type=\"drawpicture\" id=\"" + std::to_string(id++) + "\" name=\"" + name +
                "\" left=\"400\" top=\"400\" right=\"2000\" bottom=\"1600\" rotation=\"none\" style=\"256\" "
                "halign=\"0\" valign=\"0\" tpalign=\"0\" tvalign=\"0\"><picture " +
                picture +
                " scale=\"2\" keep=\"0\" change=\"0\" onerr=\"3\" dbscale=\"0\" dbalign=\"0\"/></drawobj>";
  }
  replace("</labelobjects>", pictures + "</labelobjects>");
  return xml;
}

// A scratch folder in the user's documents with a picture, the same
// picture outside the user's folders, and the template naming both.
struct FencedFiles {
  FencedFiles() : outside(kvztest::MakeTempDir("outside")) {
    const std::string png = kvztest::Fixture("images/alpha.png");
    std::filesystem::copy_file(png, docs.path() + "/inside.png");
    std::filesystem::copy_file(png, outside + "/private.png");
    xml = FencedTemplate(docs.path() + "/inside.png", outside + "/private.png");
  }
  kvztest::UserFolderScratch docs{platform::SpecialFolder::kDocuments};
  std::string outside;
  std::string xml;
};

// The size of the picture file (images/alpha.png).
constexpr int kPictureWidth = 7;
constexpr int kPictureHeight = 5;

struct Seen {
  bool records_read = false;          // the data file loaded
  std::vector<std::string> pictures;  // names of the pictures that loaded
};

Seen WhatTheDocumentRead(int handle) {
  Seen seen;
  CDocumentLock doc = FindDocument(handle);
  EXPECT_TRUE(doc);
  if (!doc) return seen;
  seen.records_read = doc->m_recordCount > 0;
  for (const auto& obj : doc->m_layers.front()->m_objects) {
    const auto* picture = dynamic_cast<const CDrawPicture*>(obj.get());
    if (picture == nullptr) continue;
    // A picture that did not load shows the placeholder or nothing.
    const CDibBitmap& bitmap = picture->Bitmap();
    if (bitmap.HasImage() && bitmap.m_width == kPictureWidth && bitmap.m_height == kPictureHeight)
      seen.pictures.push_back(platform::ToUtf8(obj->m_name));
  }
  return seen;
}

// Opens a saved copy or an XML text of the document and closes the first.
int Reopen(int handle, const std::string& how, const std::string& folder) {
  int next = 0;
  if (how == "save as, open from disk") {
    const UString path = platform::FromUtf8(folder + "/copy.mvdx");
    EXPECT_EQ(KVZSaveAsDocumentW(handle, path.c_str()), KVZ_OK);
    EXPECT_EQ(KVZOpenDocumentW(path.c_str(), &next), KVZ_OK);
  } else if (how == "XML text") {
    const char16_t* xml = nullptr;
    EXPECT_EQ(KVZGetDocumentXMLW(handle, &xml), KVZ_OK);
    const UString text = xml != nullptr ? UString(xml) : UString();
    EXPECT_EQ(KVZOpenDocumentXMLW(text.c_str(), &next, 1), KVZ_OK);
  } else {
    const char* xml = nullptr;
    EXPECT_EQ(KVZGetDocumentXMLA(handle, &xml), KVZ_OK);
    const std::string text = xml != nullptr ? xml : "";
    EXPECT_EQ(KVZOpenDocumentXMLA(text.c_str(), &next, 1), KVZ_OK);
  }
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  return next;
}

}  // namespace

TEST(DownloadedTemplate, StaysFencedInThroughSavesReopensAndXmlTexts) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  const FencedFiles files;
  const kvztest::UserFolderScratch& docs = files.docs;
  const std::string& outside = files.outside;
  const std::string& xml = files.xml;

  kvztest::ServedTemplate served(xml);
  int handle = 0;
  ASSERT_EQ(KVZOpenDocumentW(u"mirovad:\\\\4711_1.mvdx", &handle), KVZ_OK);
  const std::vector<std::string> fenced_pictures{"Inside"};
  Seen seen = WhatTheDocumentRead(handle);
  EXPECT_FALSE(seen.records_read);
  EXPECT_EQ(seen.pictures, fenced_pictures);
  // Each way on from the one before: a copy of a copy stays fenced too.
  for (const std::string how :
       {"save as, open from disk", "XML text", "save as, open from disk", "ANSI XML text"}) {
    SCOPED_TRACE(how);
    handle = Reopen(handle, how, docs.path());
    seen = WhatTheDocumentRead(handle);
    EXPECT_FALSE(seen.records_read);
    EXPECT_EQ(seen.pictures, fenced_pictures);
    std::u16string definition;
    ASSERT_EQ(KVZGetDatabaseInfoW(handle, definition), KVZ_TRUE);
    EXPECT_NE(definition.find(u"outside the user's folders"), std::u16string::npos)
        << platform::ToUtf8(definition);
  }
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);

  // The user's own template, saved by the user outside those folders,
  // reads what it names.
  const std::string own = outside + "/own.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(own, xml));
  const UString own_path = platform::FromUtf8(own);
  ASSERT_EQ(KVZOpenDocumentW(own_path.c_str(), &handle), KVZ_OK);
  seen = WhatTheDocumentRead(handle);
  EXPECT_TRUE(seen.records_read);
  EXPECT_EQ(seen.pictures, (std::vector<std::string>{"Inside", "Outside", "Embedded"}));
  const UString saved = platform::FromUtf8(outside + "/own-copy.mvdx");
  ASSERT_EQ(KVZSaveAsDocumentW(handle, saved.c_str()), KVZ_OK);
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  ASSERT_EQ(KVZOpenDocumentW(saved.c_str(), &handle), KVZ_OK);
  EXPECT_TRUE(WhatTheDocumentRead(handle).records_read);
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
}

// Template XML a caller fetched itself (a print client's service and its
// cache) opens fenced in as a template address does, in both text forms;
// the same text opened as the caller's own reads what it names. The fenced
// one prints nothing (its data did not load) and says why.
TEST(DownloadedTemplate, XmlTheCallerFetchedOpensFencedAndDoesNotPrintWithoutItsData) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  const FencedFiles files;
  const kvztest::UserFolderScratch& docs = files.docs;
  std::string xml = files.xml;
  // One label a record, whatever the record holds.
  const std::string same_column = "colout=\"1,Qty,2,0,0\"";
  ASSERT_NE(xml.find(same_column), std::string::npos);
  xml.replace(xml.find(same_column), same_column.size(), "colout=\"\"");
  const UString wide = platform::FromUtf8(xml);
  const struct {
    const char* what;
    std::function<int(int*)> open;
    bool fenced;
  } cases[] = {
      {"downloaded, UTF-16", [&](int* h) { return KVZOpenDownloadedXMLW(wide.c_str(), h, 1); }, true},
      {"downloaded, ANSI", [&](int* h) { return KVZOpenDownloadedXMLA(xml.c_str(), h, 1); }, true},
      {"the caller's own", [&](int* h) { return KVZOpenDocumentXMLW(wide.c_str(), h, 1); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int handle = 0;
    ASSERT_EQ(c.open(&handle), KVZ_OK);
    const Seen seen = WhatTheDocumentRead(handle);
    EXPECT_EQ(seen.records_read, !c.fenced);
    const std::vector<std::string> pictures = c.fenced
                                                  ? std::vector<std::string>{"Inside"}
                                                  : std::vector<std::string>{"Inside", "Outside", "Embedded"};
    EXPECT_EQ(seen.pictures, pictures);
    std::u16string definition;
    ASSERT_EQ(KVZGetDatabaseInfoW(handle, definition), KVZ_TRUE);
    EXPECT_EQ(
        definition.find(u"loaderror=\"the data file &quot;/etc/passwd&quot; (/etc/passwd) lies outside the "
                        u"user's folders\"") != std::u16string::npos,
        c.fenced)
        << platform::ToUtf8(definition);
    // A saved copy prints to the output file only when its data loaded.
    const UString copy = platform::FromUtf8(docs.path() + "/copy.mvdx");
    ASSERT_EQ(KVZSaveAsDocumentW(handle, copy.c_str()), KVZ_OK);
    EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
    std::remove(CPrinter::OutputFilePath().c_str());
    EXPECT_EQ(KVZPrintLabelsW(u"file", copy.c_str(), nullptr, nullptr, 1, 1, 0),
              c.fenced ? KVZ_ERR_PRINT : KVZ_OK);
    EXPECT_EQ(std::filesystem::exists(CPrinter::OutputFilePath()), !c.fenced);
  }
}
