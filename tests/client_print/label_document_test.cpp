// The label document helper against the real engine: the named variables
// and input items it reads (the "_" names, items joined by name), the ten
// input pairs it shows, the printer it selects in a combo box, the size
// line, and every call refused without a document.
#include "client/document/label_document.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <algorithm>
#include <cstdio>
#include <map>
#include <span>
#include <string>

#include "client/print/print_messages.h"
#include "engine/api/korvane.h"
#include "tests/client/client_widgets.h"
#include "tests/client_print/print_queue.h"
#include "tests/client_print/print_templates.h"

namespace {

using platform::UString;

// The ten prompt and edit pairs of a dialog as a table.
class ControlTable : public CTqzInputControls {
 public:
  ControlTable() {
    for (int i = 0; i < kPairCount; ++i) {
      m_controls[kFirstPromptId + i] = {};
      m_controls[kFirstEditId + i] = {};
    }
  }
  QString ControlText(int id) const override {
    auto found = m_controls.find(id);
    return found != m_controls.end() ? found->second.text : QString();
  }
  void SetControlText(int id, const QString& text) override {
    if (m_controls.count(id)) m_controls[id].text = text;
  }
  void ShowControl(int id, bool shown) override {
    if (m_controls.count(id)) m_controls[id].shown = shown;
  }
  bool Shown(int id) const { return m_controls.at(id).shown; }

 private:
  struct Control {
    QString text;
    bool shown = true;
  };
  std::map<int, Control> m_controls;
};

UString Wide(const std::string& utf8) {
  return platform::FromUtf8(utf8);
}

UString Value(int handle, const char16_t* name) {
  UString value;
  KVZGetNamedVarValueExCPPW(handle, name, value);
  return value;
}

// What one record of a helper's lists should hold; content and value are
// the same after an open.
struct ExpectedItem {
  int kind;
  const char16_t* prompt;
  const char16_t* name;
  const char16_t* content;
  int id;
};

void ExpectItems(const CTqzTemplateInputList& list, std::span<const ExpectedItem> expected) {
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const CTqzTemplateInputItem& got = *list[i];
    EXPECT_EQ(got.m_kind, expected[i].kind) << i;
    EXPECT_EQ(got.m_prompt, expected[i].prompt) << i;
    EXPECT_EQ(got.m_varName, expected[i].name) << i;
    EXPECT_EQ(got.m_content, expected[i].content) << i;
    EXPECT_EQ(got.m_value, expected[i].content) << i;
    EXPECT_EQ(got.m_varId, expected[i].id) << i;
  }
}

// A helper with a template of `items` variables V1..Vn, each asked for by
// an input item "提示k".
void OpenWithItems(CTqzLabelDocument& document, int items) {
  kvztest::PrintTemplateOptions options;
  for (int i = 1; i <= items; ++i) {
    options.variables.push_back({"V" + std::to_string(i), "value" + std::to_string(i)});
    options.inputs.push_back({"提示" + std::to_string(i), "V" + std::to_string(i)});
  }
  ASSERT_TRUE(document.OpenTemplate(u"T1", Wide(kvztest::PrintTemplateXml(options))));
}

TEST(LabelDocument, ReadsNamedVariablesAndJoinsTheInputItemsByName) {
  kvztest::PrintTemplateOptions options;
  options.variables = {{"Name", "Alpha"}, {"", "Beta"}, {"_lot", ""}};
  options.inputs = {{"名称", "Name"}, {"批号", "_lot"}, {"没有", "Missing"}, {"大小写", "name"}};
  CTqzLabelDocument document;
  ASSERT_TRUE(document.OpenTemplate(u"42", Wide(kvztest::PrintTemplateXml(options))));
  EXPECT_EQ(document.template_id(), u"42");

  const ExpectedItem variables[] = {
      {0, u"Name", u"Name", u"Alpha", 1},
      {0, u"", u"_VARIABLE_2", u"Beta", 2},  // unnamed: no prompt
      {0, u"", u"_lot", u"", 3},             // a "_" name: no prompt
  };
  ExpectItems(document.named_variables(), variables);
  const ExpectedItem items[] = {
      {1, u"名称", u"Name", u"Alpha", 1},
      {1, u"批号", u"_lot", u"", 3},
      {1, u"没有", u"Missing", u"", 0},  // no such variable
      {1, u"大小写", u"name", u"", 0},   // names are matched in their case
  };
  ExpectItems(document.input_items(), items);
}

TEST(LabelDocument, ShowsAtMostTenInputPairsAndSetsTheirVariables) {
  kvztest::ClientApplication();
  for (const int items : {0, 3, 12}) {
    CTqzLabelDocument document;
    OpenWithItems(document, items);
    ASSERT_EQ(document.input_items().size(), static_cast<std::size_t>(items));
    ControlTable controls;
    ASSERT_TRUE(document.BuildInputControls(controls));
    for (int i = 0; i < CTqzInputControls::kPairCount; ++i) {
      const int prompt = CTqzInputControls::kFirstPromptId + i;
      const int edit = CTqzInputControls::kFirstEditId + i;
      const bool shown = i < items;
      EXPECT_EQ(controls.Shown(prompt), shown) << items << " items, pair " << i;
      EXPECT_EQ(controls.Shown(edit), shown) << items << " items, pair " << i;
      if (shown) {
        EXPECT_EQ(controls.ControlText(prompt).toStdU16String(), Wide("提示" + std::to_string(i + 1)));
        EXPECT_EQ(controls.ControlText(edit).toStdU16String(), Wide("value" + std::to_string(i + 1)));
      }
    }
    // The last edit shown sets its item's variable; an edit past the items
    // sets nothing.
    const int last_edit = CTqzInputControls::kFirstEditId + std::min(items, 10) - 1;
    if (items > 0) {
      controls.SetControlText(last_edit, "typed");
      EXPECT_TRUE(document.SetVariable(controls, last_edit));
      EXPECT_EQ(Value(document.handle(), Wide("V" + std::to_string(std::min(items, 10))).c_str()), u"typed");
    }
    EXPECT_FALSE(document.SetVariable(controls, CTqzInputControls::kFirstEditId + items)) << items;
    EXPECT_FALSE(document.SetVariable(controls, CTqzInputControls::kFirstEditId - 1)) << items;
  }
}

TEST(LabelDocument, WritesTheInputItemsBackInListOrder) {
  CTqzLabelDocument document;
  OpenWithItems(document, 3);
  auto& items = document.input_items();
  std::swap(items[0], items[2]);
  items.pop_back();
  items[1]->m_prompt = u"新提示";
  ASSERT_TRUE(document.WriteInputItems());
  ASSERT_TRUE(document.ReadInputItems());
  ASSERT_EQ(document.input_items().size(), 2u);
  EXPECT_EQ(document.input_items()[0]->m_varName, u"V3");
  EXPECT_EQ(document.input_items()[0]->m_content, u"value3");
  EXPECT_EQ(document.input_items()[1]->m_varName, u"V2");
  EXPECT_EQ(document.input_items()[1]->m_prompt, u"新提示");
}

TEST(LabelDocument, SizeLineInMillimetresAndColumns) {
  struct Case {
    int width, height, columns;
    const char16_t* expected;
  } cases[] = {
      {10000, 2550, 2, u"标签尺寸: 100 * 25.5 mm 2 列"},
      {6000, 4000, 1, u"标签尺寸: 60 * 40 mm 1 列"},
      {5005, 1234, 3, u"标签尺寸: 50.05 * 12.34 mm 3 列"},
  };
  for (const Case& c : cases) {
    kvztest::PrintTemplateOptions options;
    options.label_width = c.width;
    options.label_height = c.height;
    options.columns = c.columns;
    options.variables = {{"A", "a"}};
    options.printer = kvztest::kClientQueue;
    CTqzLabelDocument document;
    ASSERT_TRUE(document.OpenTemplate(u"1", Wide(kvztest::PrintTemplateXml(options))));
    EXPECT_EQ(document.GetSizeText(), c.expected);
  }
}

TEST(LabelDocument, SelectsTheFirstPrinterThatBeginsWithTheDocumentsPrinter) {
  kvztest::ClientApplication();
  ASSERT_NE(kvztest::PrintQueueListener(), nullptr) << kvztest::PrintQueueError();
  kvztest::PrintTemplateOptions options;
  options.variables = {{"A", "a"}};
  options.printer = "CLIENT_zpl";  // the queue, named in another case
  CTqzLabelDocument document;
  QComboBox combo;
  // Without a document nothing is asked.
  combo.addItems({"Office", "client_zpl_wide", "client_zpl"});
  combo.setCurrentIndex(0);
  EXPECT_EQ(document.SelectDocumentPrinter(combo), 0);
  ASSERT_TRUE(document.OpenTemplate(u"1", Wide(kvztest::PrintTemplateXml(options))));
  EXPECT_EQ(document.GetPrinterName(), u"CLIENT_zpl");
  EXPECT_EQ(document.SelectDocumentPrinter(combo), 1);
  EXPECT_EQ(combo.currentIndex(), 1);
  // A list without the printer: nothing is selected anew.
  QComboBox other;
  other.addItems({"Office", "Laser"});
  other.setCurrentIndex(1);
  EXPECT_EQ(document.SelectDocumentPrinter(other), CTqzLabelDocument::kNoEntry);
  EXPECT_EQ(other.currentIndex(), 1);
}

TEST(LabelDocument, ListsTheQueuesTheEngineTakesOnce) {
  kvztest::ClientApplication();
  ASSERT_NE(kvztest::PrintQueueListener(), nullptr) << kvztest::PrintQueueError();
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  CTqzLabelDocument document;
  const std::vector<UString> names = document.GetPrinterNames();
  EXPECT_NE(std::find(names.begin(), names.end(), Wide(kvztest::kClientQueue)), names.end());
  // A queue added later is not seen by this helper. Nor by a new one: the
  // engine read its printers before, so it would not print there, and the
  // list holds only printers the engine takes.
  ASSERT_TRUE(server.AddQueue("client_later", "file:///dev/null")) << server.error();
  EXPECT_EQ(document.GetPrinterNames(), names);
  QComboBox combo;
  combo.addItem("stale");
  EXPECT_EQ(document.FillPrinterCombo(combo), static_cast<int>(names.size()));
  ASSERT_EQ(combo.count(), static_cast<int>(names.size()));
  for (int i = 0; i < combo.count(); ++i) EXPECT_EQ(combo.itemText(i).toStdU16String(), names[i]);
  CTqzLabelDocument fresh;
  EXPECT_EQ(fresh.GetPrinterNames(), names);
  EXPECT_TRUE(server.RemoveQueue("client_later"));
}

TEST(LabelDocument, EveryCallIsRefusedWithoutADocument) {
  kvztest::ClientApplication();
  CTqzLabelDocument document;
  OpenWithItems(document, 2);
  const int old_handle = document.handle();
  ASSERT_GT(old_handle, 0);
  // A failed open leaves no document: the previous one is closed.
  EXPECT_FALSE(document.OpenTemplate(u"2", u"<not a template"));
  EXPECT_FALSE(document.is_open());
  EXPECT_EQ(document.template_id(), u"2");
  int width = 0;
  EXPECT_NE(KVZGetDocumentFormat(old_handle, nullptr, &width, nullptr, nullptr, nullptr), KVZ_OK);
  EXPECT_TRUE(document.named_variables().empty());
  EXPECT_TRUE(document.input_items().empty());

  ControlTable controls;
  EXPECT_FALSE(document.Print(1, 1));
  EXPECT_FALSE(document.SetVariable(controls, CTqzInputControls::kFirstEditId));
  EXPECT_FALSE(document.WriteInputItems());
  EXPECT_TRUE(document.GetSizeText().empty());
  EXPECT_TRUE(document.GetPrinterName().empty());
  QComboBox combo;
  combo.addItem("x");
  EXPECT_EQ(document.SelectDocumentPrinter(combo), 0);
}

TEST(LabelDocument, LeavesADocumentItWasLentOpen) {
  kvztest::PrintTemplateOptions options;
  options.variables = {{"A", "a"}};
  options.inputs = {{"提示", "A"}};
  const UString xml = Wide(kvztest::PrintTemplateXml(options));
  int handle = 0;
  ASSERT_EQ(KVZOpenDocumentXMLW(xml.c_str(), &handle, 0), KVZ_OK);
  {
    CTqzLabelDocument document;
    document.AdoptDocument(handle);
    ASSERT_TRUE(document.ReadNamedVariables());
    ASSERT_TRUE(document.ReadInputItems());
    ASSERT_EQ(document.input_items().size(), 1u);
    EXPECT_EQ(document.input_items()[0]->m_varId, 1);
  }
  // The lender still has it, and closes it itself.
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
}

// The print list's templates come from the service or its cache: someone
// else wrote them, so they open fenced in as the engine's own fetches do
// (the engine marks every copy it writes of such a template). When such a
// template's own data does not load, the engine prints nothing, and the
// helper gives the engine's reason for the message.
TEST(LabelDocument, ServiceTemplatesOpenFencedInAndAPrintWithoutTheirDataSaysWhy) {
  kvztest::PrintTemplateOptions options;
  options.variables = {{"A", "a"}};
  options.data_file = kvztest::WriteRecordFile(3);  // outside the user's folders
  const UString xml = Wide(kvztest::PrintTemplateXml(options));
  CTqzLabelDocument opened;
  ASSERT_TRUE(opened.OpenTemplate(u"1", xml));
  UString written;
  ASSERT_EQ(KVZGetDocumentXMLCPPW(opened.handle(), written), KVZ_OK);
  EXPECT_NE(written.find(u"downloaded=\"1\""), UString::npos) << platform::ToUtf8(written);
  // Opened without its data connection: nothing failed to load.
  EXPECT_TRUE(opened.DataLoadError().empty());

  int handle = 0;
  ASSERT_EQ(KVZOpenDownloadedXMLW(xml.c_str(), &handle, 1), KVZ_OK);
  CTqzLabelDocument with_data;
  with_data.AdoptDocument(handle);
  EXPECT_FALSE(with_data.Print(1, 1));
  EXPECT_EQ(with_data.last_print_result(), KVZ_ERR_PRINT);
  EXPECT_NE(with_data.DataLoadError().find(u"outside the user's folders"), UString::npos)
      << platform::ToUtf8(with_data.DataLoadError());
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
}

// A document kept open whose data file is removed after it opened: the
// next print reads the file again, prints nothing, and the helper gives
// the engine's reason, which the print dialog's message tells in Chinese.
TEST(LabelDocument, AKeptDocumentWhoseDataFileWentAwaySaysWhyInChinese) {
  kvztest::PrintTemplateOptions options;
  options.variables = {{"A", "a"}};
  options.data_file = kvztest::WriteRecordFile(3);
  const UString xml = Wide(kvztest::PrintTemplateXml(options));
  int handle = 0;
  ASSERT_EQ(KVZOpenDocumentXMLW(xml.c_str(), &handle, 1), KVZ_OK);
  CTqzLabelDocument document;
  document.AdoptDocument(handle);
  EXPECT_TRUE(document.DataLoadError().empty());
  ASSERT_EQ(std::remove(options.data_file.c_str()), 0);
  EXPECT_FALSE(document.Print(1, 1));
  EXPECT_EQ(document.last_print_result(), KVZ_ERR_PRINT);
  // The template opened from text has no folder: the file is looked for
  // under its bare name too.
  const UString reason = document.DataLoadError();
  EXPECT_EQ(reason, Wide("the data file \"" + options.data_file +
                         "\" is missing; beside the template: the data file \"records.csv\" is missing"));
  EXPECT_EQ(document.GetPrintError(), reason);
  EXPECT_EQ(DataNotLoadedText(reason).toStdString(),
            "打印失败：模板的数据文件没有读入，没有打印任何标签。原因：数据文件“" + options.data_file +
                "”不存在；模板所在文件夹中：数据文件“records.csv”不存在");
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
}

}  // namespace
