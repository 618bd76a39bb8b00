// The data-file converter through its dialog: round trips between delimited
// text and workbooks (checked with LibreOffice and iconv), the mapping XML,
// the moves, kind changes, reopening, and the mappings kept when the first
// line holds no names or after a mapping XML is imported.
#include "client/convert/file_converter.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/convert/convert_dialog.h"
#include "client/convert/input_data_dialog.h"
#include "client/grid/list_ctrl.h"
#include "engine/records/sheet_record_source.h"
#include "engine/records/text_record_source.h"
#include "platform/text/codepage.h"
#include "tests/client/client_widgets.h"
#include "tests/client_grid/grid_test_support.h"
#include "tests/support/encoded_text.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

using gridtest::ScriptedUiServices;

// A comma file with quotes: leading zeros, a long digit code, Chinese, a
// separator and quotes inside fields, an empty value.
constexpr char kQuotedCsv[] =
    "code,名称,note\r\n000123,苹果,\"a,b\"\r\n12345678901234567890,梨,\"say \"\"hi\"\"\"\r\n007,,plain\r\n";
// The same values as LibreOffice writes them as CSV.
constexpr char kQuotedAsCsv[] =
    "code,名称,note\n000123,苹果,\"a,b\"\n12345678901234567890,梨,\"say \"\"hi\"\"\"\n007,,plain\n";
// A TAB file without a line of names.
constexpr char kPlainTabs[] = "A1\tB1\tC1\r\nA2\tB2\tC2\r\n";

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = kvztest::MakeTempDir("convert"); }

  // Writes a data file in the ANSI code page (the text is UTF-8 here).
  std::string WriteData(const std::string& name, const std::string& utf8) {
    const std::string path = m_dir + "/" + name;
    kvztest::WriteFileBytes(path, platform::WideToAnsi(platform::FromUtf8(utf8)));
    return path;
  }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  // A file's ANSI bytes as UTF-8.
  static std::string Utf8Of(const std::string& path) {
    return platform::ToUtf8(platform::AnsiToWide(kvztest::ReadFileBytes(path)));
  }

  void Open() { m_dialog = std::make_unique<CTqzFileConvertDlg>(&m_converter); }
  void Close() { m_dialog.reset(); }

  template <class T>
  T* Find(int id) const {
    T* control = m_dialog->findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  void Click(int id) { Find<QAbstractButton>(id)->click(); }
  // Chooses a combo box item as the user does.
  void Choose(int id, int index) {
    auto* combo = Find<QComboBox>(id);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  void Pick(int list_id, int row) { Find<QListWidget>(list_id)->setCurrentRow(row); }
  std::vector<std::string> Items(int list_id) const {
    std::vector<std::string> items;
    auto* list = Find<QListWidget>(list_id);
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
  }
  std::string Text(int id) const { return Find<QLabel>(id)->text().toStdString(); }
  std::string ComboText(int id) const { return Find<QComboBox>(id)->currentText().toStdString(); }

  // Imports a file as the source (its kind and settings already chosen).
  void ImportSource(const std::string& path) {
    m_ui.files.push_back(QString::fromStdString(path));
    Click(CTqzFileConverter::kIdImportSource);
  }
  // Moves every listed source field right, in list order.
  void MoveAllRight() {
    while (Find<QListWidget>(CTqzFileConverter::kIdSourceList)->count() > 0) {
      Pick(CTqzFileConverter::kIdSourceList, 0);
      Click(CTqzFileConverter::kIdMoveRight);
    }
  }
  // Saves the converted file under the path.
  void SaveConverted(const std::string& path) {
    m_ui.files.push_back(QString::fromStdString(path));
    Click(CTqzFileConverter::kIdSaveConverted);
  }
  // The source as a comma file with quotes.
  void ChooseQuotedCommas(int mode_combo, int separator_combo) {
    Choose(mode_combo, 1);
    Choose(separator_combo, 1);
  }

  QApplication& m_application = kvztest::ClientApplication();
  ScriptedUiServices m_ui;
  std::string m_dir;
  CTqzFileConverter m_converter;
  std::unique_ptr<CTqzFileConvertDlg> m_dialog;
};

// A data file in each common encoding goes through a workbook and back into
// a text file in the encoding it came in (UTF-16 little-endian for either
// UTF-16), every value kept.
class ConverterEncodingTest : public ConverterTest,
                              public ::testing::WithParamInterface<kvztest::NamedFileEncoding> {};

TEST_P(ConverterEncodingTest, TextToWorkbookToTextKeepsEveryValue) {
  KVZ_REQUIRE_TOOL(gridtest::MissingFileTools());
  const kvztest::FileEncoding encoding = GetParam().encoding;
  Open();
  ChooseQuotedCommas(1015, 1016);
  const std::string in = Path("in.txt");
  kvztest::WriteFileBytes(in, kvztest::EncodeFileText(kQuotedCsv, encoding));
  ImportSource(in);
  EXPECT_EQ(m_dialog->grid()->rowCount(), 3);
  EXPECT_EQ(Items(CTqzFileConverter::kIdSourceList), (std::vector<std::string>{"code", "名称", "note"}));
  MoveAllRight();
  Choose(CTqzFileConverter::kIdTargetKind, 1);
  SaveConverted(Path("out.xlsx"));
  EXPECT_TRUE(m_ui.messages.isEmpty()) << m_ui.messages.join("|").toStdString();
  EXPECT_EQ(Text(1063), "文件名：out.xlsx");
  std::string error;
  EXPECT_EQ(gridtest::WorkbookAsCsv(Path("out.xlsx"), error), kQuotedAsCsv) << error;

  // And back: the workbook as the source, a comma file with quotes as the
  // target (every text value quoted, inner quotes doubled).
  Choose(CTqzFileConverter::kIdSourceKind, 1);
  Choose(CTqzFileConverter::kIdTargetKind, 0);
  ChooseQuotedCommas(1018, 1019);
  ImportSource(Path("out.xlsx"));
  EXPECT_EQ(ComboText(1015), "Sheet1");
  MoveAllRight();
  ASSERT_EQ(m_converter.TargetFields().size(), 3u) << "the earlier targets stay, and link again by name";
  SaveConverted(Path("back.txt"));
  const std::string back =
      "\"code\",\"名称\",\"note\"\r\n\"000123\",\"苹果\",\"a,b\"\r\n"
      "\"12345678901234567890\",\"梨\",\"say \"\"hi\"\"\"\r\n\"007\",\"\",\"plain\"\r\n";
  const kvztest::FileEncoding written =
      encoding == kvztest::FileEncoding::kUtf16Be ? kvztest::FileEncoding::kUtf16Le : encoding;
  EXPECT_EQ(kvztest::ReadFileBytes(Path("back.txt")), kvztest::EncodeFileText(back, written));
  if (encoding == kvztest::FileEncoding::kGbk) {
    EXPECT_EQ(gridtest::DecodeCp936WithIconv(Path("back.txt"), error), back) << error;
  }
  EXPECT_TRUE(m_ui.messages.isEmpty()) << m_ui.messages.join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Encodings, ConverterEncodingTest, ::testing::ValuesIn(kvztest::FileEncodings()),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

TEST_F(ConverterTest, MovesRestoreTheSourceListAndOrderTheTargets) {
  Open();
  ChooseQuotedCommas(1015, 1016);
  ImportSource(WriteData("in.txt", kQuotedCsv));
  Pick(CTqzFileConverter::kIdSourceList, 1);
  Click(CTqzFileConverter::kIdMoveRight);
  EXPECT_EQ(Items(CTqzFileConverter::kIdSourceList), (std::vector<std::string>{"code", "note"}));
  EXPECT_EQ(Items(CTqzFileConverter::kIdTargetList), std::vector<std::string>{"[名称] 名称"});
  Pick(CTqzFileConverter::kIdTargetList, 0);
  Click(CTqzFileConverter::kIdMoveLeft);
  EXPECT_EQ(Items(CTqzFileConverter::kIdSourceList), (std::vector<std::string>{"code", "名称", "note"}));
  EXPECT_TRUE(Items(CTqzFileConverter::kIdTargetList).empty());

  MoveAllRight();
  EXPECT_TRUE(Items(CTqzFileConverter::kIdSourceList).empty());
  const struct {
    int button, row;
    std::vector<std::string> targets;
    int selected;
  } moves[] = {
      {CTqzFileConverter::kIdMoveUp, 0, {"[code] code", "[名称] 名称", "[note] note"}, 0},  // first stays
      {CTqzFileConverter::kIdMoveDown, 0, {"[名称] 名称", "[code] code", "[note] note"}, 1},
      {CTqzFileConverter::kIdMoveDown, 2, {"[名称] 名称", "[code] code", "[note] note"}, 2},  // last stays
      {CTqzFileConverter::kIdMoveUp, 2, {"[名称] 名称", "[note] note", "[code] code"}, 1},
  };
  for (const auto& move : moves) {
    Pick(CTqzFileConverter::kIdTargetList, move.row);
    Click(move.button);
    EXPECT_EQ(Items(CTqzFileConverter::kIdTargetList), move.targets) << move.button << " " << move.row;
    EXPECT_EQ(Find<QListWidget>(CTqzFileConverter::kIdTargetList)->currentRow(), move.selected);
  }
  for (int t = 0; t < 3; ++t)
    EXPECT_EQ(m_converter.TargetFields()[static_cast<std::size_t>(t)]->m_desIndex, t);

  // Without a selection nothing moves.
  Find<QListWidget>(CTqzFileConverter::kIdTargetList)->clearSelection();
  Click(CTqzFileConverter::kIdMoveLeft);
  EXPECT_EQ(Items(CTqzFileConverter::kIdTargetList).size(), 3u);
}

TEST_F(ConverterTest, ReopeningKeepsListsSettingsAndSampleRows) {
  Open();
  ChooseQuotedCommas(1015, 1016);
  Click(1061);  // the first line is a record
  ImportSource(WriteData("in.txt", "A1,B1,C1\r\nA2,B2,C2\r\n"));
  Pick(CTqzFileConverter::kIdSourceList, 2);
  Click(CTqzFileConverter::kIdMoveRight);
  Choose(CTqzFileConverter::kIdTargetKind, 1);
  Close();

  Open();
  EXPECT_EQ(Items(CTqzFileConverter::kIdSourceList), (std::vector<std::string>{"字段1", "字段2"}));
  EXPECT_EQ(Items(CTqzFileConverter::kIdTargetList), std::vector<std::string>{"[字段3] 字段3"});
  EXPECT_EQ(ComboText(CTqzFileConverter::kIdSourceKind), "文本文件");
  EXPECT_EQ(ComboText(CTqzFileConverter::kIdTargetKind), "EXCEL文件");
  EXPECT_EQ(ComboText(1015), "分隔符和引号");
  EXPECT_EQ(ComboText(1016), "逗号");
  EXPECT_FALSE(Find<QCheckBox>(1061)->isChecked());
  EXPECT_EQ(Text(1058), "文件名：in.txt");
  EXPECT_EQ(Text(1064), "工作表：");
  EXPECT_TRUE(Find<QComboBox>(1019)->isHidden());
  EXPECT_EQ(m_dialog->grid()->rowCount(), 2);

  // Choosing the kind the source has keeps its file and settings; another
  // kind starts afresh on the same controls.
  Choose(CTqzFileConverter::kIdSourceKind, 0);
  EXPECT_EQ(Text(1058), "文件名：in.txt");
  EXPECT_EQ(ComboText(1016), "逗号");
  Choose(CTqzFileConverter::kIdSourceKind, 1);
  EXPECT_EQ(Text(1058), "文件名：");
  EXPECT_EQ(Text(1060), "工作表：");
  EXPECT_TRUE(Find<QComboBox>(1016)->isHidden());
  EXPECT_TRUE(Find<QCheckBox>(1061)->isChecked());
}

TEST_F(ConverterTest, MappingXmlRoundTrip) {
  Open();
  ChooseQuotedCommas(1015, 1016);
  const std::string in = WriteData("in.txt", kQuotedCsv);
  ImportSource(in);
  Pick(CTqzFileConverter::kIdSourceList, 2);
  Click(CTqzFileConverter::kIdMoveRight);
  Pick(CTqzFileConverter::kIdSourceList, 0);
  Click(CTqzFileConverter::kIdMoveRight);
  Choose(CTqzFileConverter::kIdTargetKind, 1);
  platform::UString xml;
  ASSERT_TRUE(m_converter.SaveMappingXml(xml));
  const std::string expected =
      "<dbsconvert>\n"
      "\t<sourcefile filetype=\"Text\" filename=\"" +
      in +
      "\" fieldtype=\"1\" comparechar=\"44\" startline=\"0\" "
      "firstlfname=\"1\" />\n"
      "\t<targetfile filetype=\"Excel\" filename=\"\" sheet=\"\" startline=\"0\" firstlfname=\"1\" />\n"
      "\t<srcfields>\n"
      "\t\t<field srcfield=\"code\" srcindex=\"0\" />\n"
      "\t\t<field srcfield=\"名称\" srcindex=\"1\" />\n"
      "\t\t<field srcfield=\"note\" srcindex=\"2\" />\n"
      "\t</srcfields>\n"
      "\t<targetfields>\n"
      "\t\t<field srcfield=\"note\" srcindex=\"2\" desfield=\"note\" desindex=\"0\" />\n"
      "\t\t<field srcfield=\"code\" srcindex=\"0\" desfield=\"code\" desindex=\"1\" />\n"
      "\t</targetfields>\n"
      "</dbsconvert>\n";
  EXPECT_EQ(platform::ToUtf8(xml), expected);

  // A converter without a dialog reads it back to the same setup.
  CTqzFileConverter other;
  ASSERT_TRUE(other.LoadMappingXml(xml));
  platform::UString again;
  ASSERT_TRUE(other.SaveMappingXml(again));
  EXPECT_EQ(again, xml);
  auto* source = dynamic_cast<CMVTextDatabase*>(other.Source());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->m_separator, ',');
  EXPECT_NE(dynamic_cast<CMVExcelDatabase*>(other.Target()), nullptr);

  // Texts that are no mapping change nothing.
  for (const char16_t* bad : {u"", u"<dbsconvert>", u"not xml", u"<other/>"}) {
    EXPECT_FALSE(m_converter.LoadMappingXml(bad)) << platform::ToUtf8(bad);
  }
  ASSERT_TRUE(m_converter.SaveMappingXml(again));
  EXPECT_EQ(again, xml);
}

TEST_F(ConverterTest, ExcelTargetFromXmlSwitchesTheKindAndItsControls) {
  Open();
  ASSERT_TRUE(m_converter.LoadMappingXml(
      u"<dbsconvert><targetfile filetype=\"Excel\" filename=\"/x/y.xlsx\" sheet=\"数据\" firstlfname=\"0\"/>"
      u"<targetfields><field srcfield=\"a\" desfield=\"A\" "
      u"default=\"d\"/><other/></targetfields></dbsconvert>"));
  EXPECT_EQ(ComboText(CTqzFileConverter::kIdTargetKind), "EXCEL文件");
  EXPECT_EQ(ComboText(CTqzFileConverter::kIdSourceKind), "文本文件");
  EXPECT_EQ(Text(1063), "文件名：y.xlsx");
  EXPECT_EQ(Text(1064), "工作表：");
  EXPECT_EQ(ComboText(1018), "数据");
  EXPECT_TRUE(Find<QComboBox>(1019)->isHidden());
  EXPECT_FALSE(Find<QCheckBox>(1065)->isChecked());
  // A missing attribute keeps its initial value; unknown children are
  // skipped.
  ASSERT_EQ(m_converter.TargetFields().size(), 1u);
  EXPECT_EQ(m_converter.TargetFields()[0]->m_default, u"d");
  EXPECT_EQ(Items(CTqzFileConverter::kIdTargetList), std::vector<std::string>{"[a] A"});

  // A kind the XML does not know leaves the source as it is.
  ASSERT_TRUE(m_converter.LoadMappingXml(u"<dbsconvert><targetfile filetype=\"Odbc\"/></dbsconvert>"));
  EXPECT_EQ(ComboText(CTqzFileConverter::kIdTargetKind), "EXCEL文件");
  EXPECT_TRUE(m_converter.TargetFields().empty());
}

TEST_F(ConverterTest, MappingsWithoutNamesSurviveReopeningAndXmlImport) {
  Open();
  Click(1061);  // the first line is a record
  ImportSource(WriteData("in.txt", kPlainTabs));
  for (int row : {2, 0}) {  // 字段3, then 字段1
    Pick(CTqzFileConverter::kIdSourceList, row);
    Click(CTqzFileConverter::kIdMoveRight);
  }
  Close();
  Open();
  SaveConverted(Path("reopened.txt"));
  // The source is plain ASCII: the names come out in UTF-8, the default.
  const std::string expected = "字段3\t字段1\r\nC1\tA1\r\nC2\tA2\r\n";
  EXPECT_EQ(kvztest::ReadFileBytes(Path("reopened.txt")), expected);

  // Through a mapping XML, into a converter that has imported nothing.
  platform::UString xml;
  ASSERT_TRUE(m_converter.SaveMappingXml(xml));
  Close();
  CTqzFileConverter fresh;
  ASSERT_TRUE(fresh.LoadMappingXml(xml));
  ASSERT_EQ(fresh.TargetFields().size(), 2u);
  EXPECT_EQ(fresh.TargetFields()[0]->m_srcIndex, 2);
  EXPECT_EQ(fresh.TargetFields()[1]->m_srcIndex, 0);
  CTqzFileConvertDlg dialog(&fresh);
  m_ui.files.push_back(QString::fromStdString(Path("imported.txt")));
  dialog.OnCommand(CTqzFileConverter::kIdSaveConverted, kNotifyClicked);
  EXPECT_EQ(kvztest::ReadFileBytes(Path("imported.txt")), expected);
  EXPECT_TRUE(m_ui.messages.isEmpty()) << m_ui.messages.join("|").toStdString();
}

TEST_F(ConverterTest, TargetWithoutItsSourceIsWrittenFromItsDefault) {
  const std::string in = WriteData("in.txt", kQuotedCsv);
  const std::string xml = "<dbsconvert><sourcefile filetype=\"Text\" filename=\"" + in +
                          "\" fieldtype=\"1\" comparechar=\"44\"/>"
                          "<targetfile filetype=\"Text\" firstlfname=\"1\"/><targetfields>"
                          "<field srcfield=\"CODE\" srcindex=\"7\" desfield=\"编码\"/>"
                          "<field srcfield=\"nosuch\" srcindex=\"1\" desfield=\"产地\" default=\"本地\"/>"
                          "</targetfields></dbsconvert>";
  ASSERT_TRUE(m_converter.LoadMappingXml(platform::FromUtf8(xml)));
  Open();
  SaveConverted(Path("out.txt"));
  // "CODE" finds "code" by name; "nosuch" has no source and only its
  // default, which also heads its column.
  EXPECT_EQ(m_converter.TargetFields()[0]->m_srcIndex, 0);
  EXPECT_EQ(m_converter.TargetFields()[1]->m_srcIndex, -1);
  EXPECT_EQ(Utf8Of(Path("out.txt")),
            "code\t本地\r\n000123\t本地\r\n12345678901234567890\t本地\r\n007\t本地\r\n");
}

TEST_F(ConverterTest, AFileNotWrittenIsNeverShownAsWritten) {
  Open();
  ImportSource(WriteData("in.txt", kPlainTabs));
  MoveAllRight();
  SaveConverted(Path("first.txt"));
  EXPECT_EQ(Text(1063), "文件名：first.txt");

  // A folder that does not exist: the user hears of it, and the dialog and
  // the target keep the file written before.
  SaveConverted(Path("missing/second.txt"));
  // The engine's reason, in Chinese.
  EXPECT_EQ(m_ui.messages, QStringList{QString::fromUtf16(u"warning:保存数据失败！\n数据文件“%1”无法创建")
                                           .arg(QString::fromStdString(Path("missing/second.txt")))})
      << m_ui.messages.join("|").toStdString();
  EXPECT_EQ(Text(1063), "文件名：first.txt");
  EXPECT_EQ(m_converter.Target()->m_fileName, platform::FromUtf8(Path("first.txt")));

  // An import that fails keeps the fields and says so; a cancel says
  // nothing.
  m_ui.messages.clear();
  ImportSource(Path("no-such-file.txt"));
  EXPECT_EQ(m_ui.messages,
            QStringList{QString::fromUtf16(u"warning:导入数据失败！\n数据文件“%1”不存在或不是普通文件")
                            .arg(QString::fromStdString(Path("no-such-file.txt")))})
      << m_ui.messages.join("|").toStdString();
  EXPECT_EQ(m_converter.SourceFields().size(), 3u);
  m_ui.messages.clear();
  Click(CTqzFileConverter::kIdImportSource);
  SaveConverted("");
  EXPECT_TRUE(m_ui.messages.isEmpty());
}

TEST_F(ConverterTest, HostileMappingValuesAreRefusedOrReportedNeverFatal) {
  // A GBK source: the target is written in GBK as well.
  const std::string in = WriteData("in.txt", "甲1\tB1\tC1\r\nA2\tB2\tC2\r\n");
  const std::string xml =
      "<dbsconvert><sourcefile filetype=\"Text\" filename=\"" + in +
      "\" fieldtype=\"9\" comparechar=\"-5\" firstlfname=\"0\" startline=\"-3\"/>"
      "<targetfile filetype=\"Text\" fieldtype=\"7\" comparechar=\"70000\"/><targetfields>"
      "<field srcfield=\"x\" srcindex=\"2147483647\" desfield=\"a\"/>"
      "<field srcindex=\"-99\" desfield=\"b\" default=\"笑😀\"/>"
      "</targetfields></dbsconvert>";
  ASSERT_TRUE(m_converter.LoadMappingXml(platform::FromUtf8(xml)));
  Open();
  EXPECT_EQ(Find<QComboBox>(1015)->currentIndex(), -1) << "a mode the dialog does not offer selects none";
  SaveConverted(Path("out.txt"));
  // The default holds a character the code page cannot write: the export
  // fails, says so and leaves no file.
  EXPECT_EQ(m_ui.messages,
            QStringList{QString::fromUtf16(u"warning:保存数据失败！\n值“笑😀”无法按代码页 %1 写入")
                            .arg(QString::fromStdString(platform::AnsiCodePage()))})
      << m_ui.messages.join("|").toStdString();
  EXPECT_TRUE(kvztest::ReadFileBytes(Path("out.txt")).empty());
  EXPECT_EQ(Text(1063), "文件名：");
}

// Runs `check` on the text dialog once it shows, then closes it with the
// button.
void OnTextDialog(std::function<void(CInputDataDlg&)> check, int button) {
  QTimer::singleShot(0, [check, button] {
    auto* dialog = dynamic_cast<CInputDataDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "the text dialog did not open";
      return;
    }
    check(*dialog);
    dialog->findChild<QPushButton*>(QString::number(button))->click();
  });
}

TEST_F(ConverterTest, XmlButtonsShowAndTakeTheMappingInTheTextDialog) {
  Open();
  ChooseQuotedCommas(1015, 1016);
  ImportSource(WriteData("in.txt", kQuotedCsv));
  MoveAllRight();
  m_dialog->grid()->selectRow(1);
  m_dialog->show();
  kvztest::SaveClientScreenshot(*m_dialog, "file_convert_dialog");
  EXPECT_TRUE(m_dialog->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(m_dialog->windowTitle().toStdString(), "文件格式转换");

  platform::UString xml;
  m_converter.SaveMappingXml(xml);
  OnTextDialog(
      [&xml](CInputDataDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "配置XML");
        EXPECT_EQ(dialog.findChild<QLabel*>("1070")->text().toStdString(), "配置 XML");
        EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("1069")->toPlainText().toStdU16String(), xml);
        EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
        kvztest::SaveClientScreenshot(dialog, "input_data_dialog");
      },
      CInputDataDlg::kIdCancel);
  Click(CTqzFileConvertDlg::kIdExportXml);

  // Entered text that is no mapping is ignored without a message.
  OnTextDialog(
      [](CInputDataDlg& dialog) { dialog.findChild<QPlainTextEdit*>("1069")->setPlainText("<oops"); },
      CInputDataDlg::kIdOk);
  Click(CTqzFileConvertDlg::kIdImportXml);
  EXPECT_EQ(m_converter.TargetFields().size(), 3u);
  EXPECT_TRUE(m_ui.messages.isEmpty());

  // A mapping entered and confirmed replaces the setup.
  OnTextDialog(
      [](CInputDataDlg& dialog) {
        EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("1069")->toPlainText().isEmpty());
        dialog.findChild<QPlainTextEdit*>("1069")->setPlainText(
            "<dbsconvert><targetfields><field srcfield=\"note\" "
            "desfield=\"备注\"/></targetfields></dbsconvert>");
      },
      CInputDataDlg::kIdOk);
  Click(CTqzFileConvertDlg::kIdImportXml);
  EXPECT_EQ(Items(CTqzFileConverter::kIdTargetList), std::vector<std::string>{"[note] 备注"});
  Click(CTqzFileConvertDlg::kIdReturn);
  EXPECT_FALSE(m_dialog->isVisible());
}

}  // namespace
