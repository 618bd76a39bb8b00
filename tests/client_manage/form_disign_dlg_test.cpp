// The print-time input design dialog over a real engine document: the two
// lists and their texts, adding, removing, prompting and moving items, what
// "保存" writes into the document, what "取消" drops, the read-only mode and
// a dialog without a document.
#include "client/manage/form_disign_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "client/groups/preview_area.h"
#include "engine/api/korvane.h"
#include "tests/client/client_widgets.h"
#include "tests/client_manage/manage_test_support.h"
#include "tests/support/test_env.h"

namespace {

using Dlg = CTqzFormDisignDlg;
using kvztest::ControlOf;
using kvztest::Entries;
using Items = std::vector<std::pair<std::u16string, std::u16string>>;

// Builds a QString from a UTF-16 literal, so expectations can hold the dialog's Chinese texts
// exactly as they are.
QString Q(const char16_t* text) {
  return QString::fromUtf16(text);
}

// The fixture template: variables Product (苹果), an unnamed one (无名内容),
// Weight (5kg) and Batch (B01); input items 重量 for Weight and 旧项目 for a
// variable the template no longer has.
class FormDisignTest : public ::testing::Test {
 protected:
  // gtest makes a new fixture for each test, so every test starts from the template as stored, and
  // items saved in one test cannot reach another.
  FormDisignTest() : m_document(kvztest::FixtureTemplateXml("input_design.mvdx")) {
    kvztest::ClientApplication();
  }

  // A negative handle means the fixture's document; any other value, 0 included, goes to the
  // dialog as given. A new dialog replaces and destroys the previous one. Waiting for the window
  // to be exposed lets the later mouse clicks land on a shown dialog.
  Dlg& Open(bool read_only = false, int handle = -1) {
    m_dialog = std::make_unique<Dlg>(handle < 0 ? m_document.handle() : handle, read_only);
    m_dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get(), kvztest::kLoadedMachineWaitMs));
    return *m_dialog;
  }
  // These lookups dereference without a check: they need Open() first, and a control missing under
  // its id crashes the test instead of failing an expectation.
  QListWidget& Variables() { return *ControlOf<QListWidget>(*m_dialog, Dlg::kIdVariables); }
  QListWidget& InputItems() { return *ControlOf<QListWidget>(*m_dialog, Dlg::kIdInputItems); }
  QPushButton& Button(int id) { return *ControlOf<QPushButton>(*m_dialog, id); }
  QLineEdit& Prompt() { return *ControlOf<QLineEdit>(*m_dialog, Dlg::kIdPrompt); }
  QString Content() { return ControlOf<QPlainTextEdit>(*m_dialog, Dlg::kIdContent)->toPlainText(); }
  // A real mouse click does nothing on a disabled button, which is how the read-only test shows
  // that the buttons refuse; calling a handler directly goes around that.
  void Click(int id) { QTest::mouseClick(&Button(id), Qt::LeftButton); }
  // Chooses an entry as a click does.
  void Choose(QListWidget& list, int row) {
    // Clicking the centre of the row inside the viewport sends the selection through the same
    // mouse path a user takes.
    const QRect at = list.visualItemRect(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at.center());
  }
  // The preview counts as shown while its image is not null.
  bool HasPreview() { return !ControlOf<CTqzPreviewArea>(*m_dialog, Dlg::kIdPreview)->image().isNull(); }

  // Declared before m_dialog, so it is destroyed after it: the dialog always goes before the
  // document's handle is closed.
  kvztest::OpenDocument m_document;
  std::unique_ptr<Dlg> m_dialog;
};

TEST_F(FormDisignTest, ListsShowUnusedVariablesAndTheItems) {
  Dlg& dialog = Open();
  EXPECT_EQ(dialog.windowTitle(), Q(u"打印时输入设计"));
  // Weight is asked for already; the unnamed variable shows its content.
  EXPECT_EQ(Entries(Variables()), QStringList({Q(u"[Product] 苹果"), Q(u"无名内容"), Q(u"[Batch] B01")}));
  // Items read "[prompt] content"; 旧项目 asks for Gone, a variable the template lacks, so its
  // content part is empty.
  EXPECT_EQ(Entries(InputItems()), QStringList({Q(u"[重量] 5kg"), Q(u"[旧项目] ")}));
  // The input kind offers only the text box and cannot be changed.
  auto* kind = ControlOf<QComboBox>(dialog, Dlg::kIdInputKind);
  EXPECT_EQ(kind->currentText(), Q(u"文字输入框"));
  EXPECT_EQ(kind->count(), 1);
  EXPECT_FALSE(kind->isEnabled());
  // Set stays disabled until an input item has been chosen.
  EXPECT_FALSE(Button(Dlg::kIdSet).isEnabled());
  const std::pair<int, const char16_t*> buttons[] = {
      {Dlg::kIdAdd, u">>"},   {Dlg::kIdRemove, u"<<"}, {Dlg::kIdMoveUp, u"上移"}, {Dlg::kIdMoveDown, u"下移"},
      {Dlg::kIdSet, u"设置"}, {Dlg::kIdSave, u"保存"}, {Dlg::kIdCancel, u"取消"}};
  for (const auto& [id, text] : buttons) EXPECT_EQ(Button(id).text(), Q(text)) << id;

  // Choosing a variable shows its content and its preview.
  EXPECT_TRUE(HasPreview());
  Choose(Variables(), 0);
  EXPECT_EQ(Content(), Q(u"苹果"));
  // Choosing a variable rather than an item leaves the prompt empty.
  EXPECT_TRUE(Prompt().text().isEmpty());
  EXPECT_TRUE(HasPreview());
  Choose(InputItems(), 0);
  EXPECT_EQ(Prompt().text(), Q(u"重量"));
  EXPECT_EQ(Content(), Q(u"5kg"));
  EXPECT_TRUE(Button(Dlg::kIdSet).isEnabled());
  kvztest::SaveClientScreenshot(dialog, "form_disign_dialog");
}

TEST_F(FormDisignTest, UnnamedVariableHasNoPromptUntilSet) {
  Open();
  Choose(Variables(), 1);
  // Adding moves the chosen variable out of the left list and appends its item, which becomes the
  // current row.
  Click(Dlg::kIdAdd);
  EXPECT_EQ(Entries(Variables()), QStringList({Q(u"[Product] 苹果"), Q(u"[Batch] B01")}));
  ASSERT_EQ(InputItems().count(), 3);
  EXPECT_EQ(InputItems().item(2)->text(), Q(u"[] 无名内容"));
  EXPECT_EQ(InputItems().currentRow(), 2);
  EXPECT_EQ(Content(), Q(u"无名内容"));
  // Becoming current through Add does not enable Set; choosing the item does, as the next lines
  // show.
  EXPECT_FALSE(Button(Dlg::kIdSet).isEnabled());

  Choose(InputItems(), 2);
  ASSERT_TRUE(Button(Dlg::kIdSet).isEnabled());
  Prompt().setText(Q(u"备注"));
  // Set writes the prompt into the item's text, then clears the current row, which disables Set
  // again.
  Click(Dlg::kIdSet);
  EXPECT_EQ(InputItems().item(2)->text(), Q(u"[备注] 无名内容"));
  EXPECT_EQ(InputItems().currentRow(), -1);
  EXPECT_FALSE(Button(Dlg::kIdSet).isEnabled());

  // Save accepts the dialog and writes the items in list order; 旧项目 is kept although its variable
  // is gone, and the unnamed variable's item refers to it as _VARIABLE_2.
  Click(Dlg::kIdSave);
  EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
  EXPECT_EQ(kvztest::PrintFormItems(m_document.handle()),
            (Items{{u"重量", u"Weight"}, {u"旧项目", u"Gone"}, {u"备注", u"_VARIABLE_2"}}));
}

TEST_F(FormDisignTest, MovingStopsAtTheEndsAndSwapsNeighbours) {
  Open();
  Choose(Variables(), 0);
  Click(Dlg::kIdAdd);  // 重量, 旧项目, Product
  // Each case starts from the list the previous one left. At an end nothing moves and the chosen
  // row stays chosen; otherwise the item swaps with its neighbour and the selection follows it: in
  // the third case Product goes from row 2 to row 1, in the fourth 重量 goes from row 0 to row 1.
  const struct {
    int chosen;
    int button;
    QStringList prompts;
    int selected;
  } cases[] = {
      {0, Dlg::kIdMoveUp, {Q(u"[重量] 5kg"), Q(u"[旧项目] "), Q(u"[Product] 苹果")}, 0},
      {2, Dlg::kIdMoveDown, {Q(u"[重量] 5kg"), Q(u"[旧项目] "), Q(u"[Product] 苹果")}, 2},
      {2, Dlg::kIdMoveUp, {Q(u"[重量] 5kg"), Q(u"[Product] 苹果"), Q(u"[旧项目] ")}, 1},
      {0, Dlg::kIdMoveDown, {Q(u"[Product] 苹果"), Q(u"[重量] 5kg"), Q(u"[旧项目] ")}, 1},
  };
  for (const auto& c : cases) {
    Choose(InputItems(), c.chosen);
    Click(c.button);
    EXPECT_EQ(Entries(InputItems()), c.prompts) << c.chosen << " " << c.button;
    EXPECT_EQ(InputItems().currentRow(), c.selected) << c.chosen << " " << c.button;
  }
  // Product was added without Set, so its saved prompt is its variable name.
  Click(Dlg::kIdSave);
  EXPECT_EQ(kvztest::PrintFormItems(m_document.handle()),
            (Items{{u"Product", u"Product"}, {u"重量", u"Weight"}, {u"旧项目", u"Gone"}}));
}

TEST_F(FormDisignTest, RemovingReturnsOnlyAVariableThatExists) {
  Open();
  // The item of a variable the template lost returns nothing.
  Choose(InputItems(), 1);
  Click(Dlg::kIdRemove);
  EXPECT_EQ(Entries(InputItems()), QStringList({Q(u"[重量] 5kg")}));
  // Gone is no variable of the template, so the left list keeps its 3 entries.
  EXPECT_EQ(Variables().count(), 3);
  // Weight's item gives Weight back, at the end.
  Choose(InputItems(), 0);
  Click(Dlg::kIdRemove);
  EXPECT_EQ(InputItems().count(), 0);
  // Weight comes back appended at row 3, not at the place it had when the dialog opened.
  EXPECT_EQ(Variables().item(3)->text(), Q(u"[Weight] 5kg"));
  EXPECT_FALSE(Button(Dlg::kIdSet).isEnabled());
  Click(Dlg::kIdSave);
  // Saving an empty list leaves the document with no input items at all.
  EXPECT_TRUE(kvztest::PrintFormItems(m_document.handle()).empty());
}

TEST_F(FormDisignTest, VariableAskedForTwiceReturnsOnceWithItsLastItem) {
  // Added before the dialog opens, this gives the items 重量, 旧项目 and 再次重量, two of them asking for
  // Weight.
  ASSERT_TRUE(KVZPrintFormAddItemW(m_document.handle(), 1, u"再次重量", u"Weight"));
  Open();
  Choose(InputItems(), 0);
  Click(Dlg::kIdRemove);
  // 再次重量 still asks for Weight, so Weight does not come back yet.
  EXPECT_EQ(Variables().count(), 3);
  Choose(InputItems(), 1);
  // Row 1 is now 再次重量, the last item for Weight; removing it returns Weight, once.
  Click(Dlg::kIdRemove);
  EXPECT_EQ(Entries(InputItems()), QStringList({Q(u"[旧项目] ")}));
  EXPECT_EQ(Entries(Variables()),
            QStringList({Q(u"[Product] 苹果"), Q(u"无名内容"), Q(u"[Batch] B01"), Q(u"[Weight] 5kg")}));
}

TEST_F(FormDisignTest, CancelAndEscapeDropTheEditsAndLeaveTheDocumentOpen) {
  // Each pass opens a new dialog over the same document, which the previous pass must have left
  // unchanged.
  for (const bool escape : {false, true}) {
    Open();
    Choose(Variables(), 0);
    Click(Dlg::kIdAdd);
    if (escape) {
      QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    } else {
      Click(Dlg::kIdCancel);
    }
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    // The dialog's document still holds its 2 items: the added one lived only in the list.
    EXPECT_EQ(m_dialog->document().input_items().size(), 2u);
    // Destroying the dialog writes nothing either, and the handle stays usable for the read below.
    m_dialog.reset();
    EXPECT_EQ(kvztest::PrintFormItems(m_document.handle()),
              (Items{{u"重量", u"Weight"}, {u"旧项目", u"Gone"}}));
  }
}

TEST_F(FormDisignTest, EnterDoesNotEndTheDialog) {
  Open();
  Prompt().setFocus();
  QTest::keyClick(&Prompt(), Qt::Key_Return);
  QTest::keyClick(m_dialog.get(), Qt::Key_Enter);
  EXPECT_TRUE(m_dialog->isVisible());
  // QDialog::Rejected is also 0, so it is the visibility check above that shows the dialog did not
  // end.
  EXPECT_EQ(m_dialog->result(), 0);
}

TEST_F(FormDisignTest, ReadOnlyAllowsBrowsingOnly) {
  Dlg& dialog = Open(true);
  // Every editing button and Save start disabled; only Cancel and browsing remain.
  for (int id : {Dlg::kIdSet, Dlg::kIdAdd, Dlg::kIdRemove, Dlg::kIdMoveUp, Dlg::kIdMoveDown, Dlg::kIdSave}) {
    EXPECT_FALSE(Button(id).isEnabled()) << id;
  }
  EXPECT_FALSE(ControlOf<QLineEdit>(dialog, Dlg::kIdPrompt)->isEnabled());
  EXPECT_TRUE(Button(Dlg::kIdCancel).isEnabled());
  Choose(InputItems(), 0);
  EXPECT_EQ(Content(), Q(u"5kg"));
  EXPECT_TRUE(HasPreview());
  EXPECT_FALSE(Button(Dlg::kIdSet).isEnabled());
  // The handlers themselves refuse as well.
  Choose(Variables(), 0);
  // Called directly, around the disabled buttons: Add moves nothing, and Save neither writes nor
  // closes.
  dialog.OnBnClickedAdd();
  dialog.OnBnClickedSave();
  EXPECT_EQ(InputItems().count(), 2);
  EXPECT_TRUE(dialog.isVisible());
  Click(Dlg::kIdCancel);
  EXPECT_EQ(kvztest::PrintFormItems(m_document.handle()),
            (Items{{u"重量", u"Weight"}, {u"旧项目", u"Gone"}}));
}

TEST_F(FormDisignTest, WithoutDocumentListsAreEmptyAndSaveStillEnds) {
  // A handle of 0 passes Open's negative check as given, so the dialog gets no document.
  Open(false, 0);
  EXPECT_EQ(Variables().count(), 0);
  EXPECT_EQ(InputItems().count(), 0);
  Click(Dlg::kIdSave);
  EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

}  // namespace
