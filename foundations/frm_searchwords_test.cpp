// The caption editor driven by keys and clicks, over a real labels file.

#include "foundations/frm_searchwords.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "foundations/field_labels.h"
#include "foundations/program_state/database_globals.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

// Gives each test its own scratch folder with a labels file beside the database path. Only the
// path is set; the database file itself is not created here.
struct EditorFixture : ::testing::Test {
  void SetUp() override {
    dir = testsupport::makeScratchDir("editor");
    g_sOpenDatabase = dir + "/archive.dat";
    QFile f(dir + "/archive.ifw");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The eight captions are joined by CR LF and scrambled as one text; the closing CR LF is added
    // afterwards, unscrambled.
    f.write((User::ScrambleText("Client\r\nYear\r\nKind\r\nPlace\r\nCase\r\nRef\r\nPost\r\nMemo",
                                User::kLabelsKey) +
             "\r\n")
                .toLatin1());
  }
  // The path is a global, so it is cleared to keep one test's database from reaching the next.
  void TearDown() override { g_sOpenDatabase.clear(); }
  // Loads the captions afresh through the program's own reader, so a test sees what was stored and
  // not what the editor holds. `which` follows kOrder's positions: 0 is the name, 6 the postal
  // code, 7 the notes.
  QString readCaption(int which) {
    QString name, postal, notes;
    std::array<QString, 6> words;
    QWidget form;
    User::GetSearchDescriptionLabels(&form, name, words, postal, notes, false);
    const QStringList all = {name, words[0], words[1], words[2], words[3], words[4], postal, notes};
    return all[which];
  }
  QString dir;
};

TEST_F(EditorFixture, LoadsStandardLabelsAndCurrentCaptions) {
  frmSearchwords editor;
  EXPECT_EQ(editor.windowTitle(), "Edit search description...");
  EXPECT_EQ(editor.lblWord(0)->text(), "Name:");
  EXPECT_EQ(editor.lblWord(1)->text(), "Word 1:");
  EXPECT_EQ(editor.lblWord(9)->text(), "Zip code:");
  EXPECT_EQ(editor.lblWord(10)->text(), "Notes:");
  const QStringList expected = {"Client", "Year", "Kind", "Place", "Case", "Ref", "Post", "Memo"};
  for (std::size_t i = 0; i < frmSearchwords::kOrder.size(); ++i) {
    // Position i of the file must land in box kOrder[i], so "Post", at position 6, is expected in
    // box 9.
    EXPECT_EQ(editor.txtWord(frmSearchwords::kOrder[i])->text(), expected[i]);
  }
  for (int hidden : {6, 7, 8}) EXPECT_TRUE(editor.txtWord(hidden)->isHidden());
}

TEST_F(EditorFixture, EnterCyclesThroughTheBoxes) {
  frmSearchwords editor;
  editor.show();
  editor.txtWord(0)->setFocus();
  QList<int> visited;
  for (int step = 0; step < 8; ++step) {
    QTest::keyClick(editor.focusWidget(), Qt::Key_Return);
    // Looks at all eleven boxes, so focus landing on a hidden one would show up in the list as 6,
    // 7 or 8.
    for (int i = 0; i < frmSearchwords::kCount; ++i) {
      if (editor.focusWidget() == editor.txtWord(i)) visited.append(i);
    }
  }
  // Eight steps from box 0 make one full round: 5 jumps to 9, and 10 wraps to 0.
  EXPECT_EQ(visited, (QList<int>{1, 2, 3, 4, 5, 9, 10, 0}));
  EXPECT_TRUE(editor.isVisible());  // Enter pressed no button
}

TEST_F(EditorFixture, TwentyTypedCharactersAtMost) {
  frmSearchwords editor;
  editor.show();
  QLineEdit* box = editor.txtWord(3);
  box->clear();
  box->setFocus();
  QTest::keyClicks(box, "abcdefghijklmnopqrstuvwxyz");
  // Of 26 keys the first 20 pass, so the text ends at "t".
  EXPECT_EQ(box->text(), "abcdefghijklmnopqrst");
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(box->text(), "abcdefghijklmnopqrs");
  QTest::keyClicks(box, "XY");
  // Backspace left 19 characters; X makes 20 and Y is refused.
  EXPECT_EQ(box->text(), "abcdefghijklmnopqrsX");
  box->setSelection(0, 3);
  QTest::keyClick(box, 'z');
  // The box is full, but three characters are selected, so z replaces them: 20 - 3 + 1 = 18.
  EXPECT_EQ(box->text(), "zdefghijklmnopqrsX");
  // Pasting is not limited.
  QApplication::clipboard()->setText("0123456789");
  // Puts the cursor at the end without a selection, so the paste appends: 18 + 10 = 28 characters.
  box->end(false);
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(box->text(), "zdefghijklmnopqrsX0123456789");
}

TEST_F(EditorFixture, EscapeCancelsWithoutWriting) {
  // Read before the editor exists, so a write at any point of its life, loading included, would
  // show in the comparison.
  const QByteArray before = [&] {
    QFile f(dir + "/archive.ifw");
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  frmSearchwords editor;
  editor.show();
  editor.txtWord(0)->setText("Changed");
  QTest::keyClick(editor.txtWord(0), Qt::Key_Escape);
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(editor.result(), QDialog::Rejected);
  QFile f(dir + "/archive.ifw");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

TEST_F(EditorFixture, OkSavesAndCloses) {
  frmSearchwords editor;
  editor.show();
  editor.txtWord(9)->setText("Postcode");
  QTest::mouseClick(editor.OKButton(), Qt::LeftButton);
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  // Position 6 is box 9, the one edited; position 0 shows that an untouched caption survives the
  // save.
  EXPECT_EQ(readCaption(6), "Postcode");
  EXPECT_EQ(readCaption(0), "Client");
}

TEST_F(EditorFixture, OkClosesAfterAFailedSave) {
  frmSearchwords editor;
  editor.show();
  // Changed only after the constructor has loaded the captions, so loading succeeds and just the
  // save meets the folder that is not there.
  g_sOpenDatabase = dir + "/gone/archive.dat";
  // Set up before the click, because the save and its error box run while the click is still being
  // handled.
  testsupport::MessageBoxAnswerer answerer;
  QTest::mouseClick(editor.OKButton(), Qt::LeftButton);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(answerer.boxes()[0].text.startsWith("Error saving search descriptions."));
  EXPECT_FALSE(editor.isVisible());
}

}  // namespace
