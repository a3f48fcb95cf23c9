/*
 * Drives the properties command end to end: real rows in a fresh archive, the real dialogs, and
 * Main playing the main window through the hooks. A test stores its rows, sets what is selected or
 * focused, and puts the user's steps into m.onEdit or m.onFolder, which run while the dialog is
 * up. The command then returns, and the test compares the stored columns, the list entry or tree
 * node, the message boxes and the log. Two tests open the same archive file a second time from
 * inside that callback, so that the row changes between the dialog's reading it and OK.
 */
#include "editing/edit_properties.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "capture/ocr_template_state.h"
#include "editing/dlg_edit.h"
#include "editing/properties_data.h"
#include "editing/properties_test_main.h"
#include "folders/dlg_new_folder.h"
#include "folders/folders_test_util.h"
#include "folders/item_keys.h"
#include "foundations/custom_date.h"
#include "foundations/lanuage.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_colour_log.h"
#include "testsupport/message_box_answerer.h"

namespace editing {
namespace {

using folderstest::ValueOf;
using testsupport::MessageBoxAnswerer;

using propertiestest::Editor;
using propertiestest::Key;
using propertiestest::Main;
using propertiestest::SetColumn;

// The fixture for the tests that need one connection only. The tests with a second writer are
// plain TESTs, because they must keep the archive's path to open it again.
class Properties : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag is a global of the whole process, so a value left by an earlier test would carry
    // over into this one.
    g_bReadOnlyDatabase = false;
    db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  }
  dao::Database db;
};

// Checks which dialog each kind of list entry leads to, and that an empty or multiple selection
// leads to none. The numbers in a row are the expected edit dialogs, folder dialogs and calls of
// clearUndo.
TEST_F(Properties, ListKindsAndSelections) {
  const std::int32_t pic = folderstest::Add(db, {"pic"});
  const std::int32_t file = folderstest::Add(db, {"file.pdf"});
  const std::int32_t multi = folderstest::Add(db, {"multi", 0, false, "MP[p1]"});
  const std::int32_t folder = folderstest::AddFolder(db, "folder");
  struct Case {
    QStringList selected;
    int edits;
    int folders;
    int undo;
  };
  // Only the PK entry clears the undo state; PY, DY and MK open the same dialog without doing so.
  // The same file row is tried under both PY and DY. RK opens no dialog at all, and neither does a
  // selection of two entries, though each of the two would open one by itself.
  const Case cases[] = {
      {{Key("PK", pic)}, 1, 0, 1},
      {{Key("PY", file)}, 1, 0, 0},
      {{Key("DY", file)}, 1, 0, 0},
      {{Key("MK", multi)}, 1, 0, 0},
      {{Key("FK", folder)}, 0, 1, 0},
      {{Key("RK", 0)}, 0, 0, 0},
      {{}, 0, 0, 0},
      {{Key("PK", pic), Key("PY", file)}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A new Main for each case starts the counters at zero, so the expected numbers are per case
    // and not running totals.
    Main m(&db);
    m.selected = c.selected;
    m.onEdit = [](dlgEdit& d) { QTest::mouseClick(d.CancelButton(), Qt::LeftButton); };
    m.onFolder = [](dlgNewFolder& d) { QTest::mouseClick(d.CancelButton(), Qt::LeftButton); };
    ColourLog log;
    PropertiesCommands cmd(m.hooks());
    cmd.EditProperties();
    const QString what = c.selected.join(",");
    EXPECT_EQ(m.editShown, c.edits) << what.toStdString();
    EXPECT_EQ(m.folderShown, c.folders) << what.toStdString();
    EXPECT_EQ(m.undoCleared, c.undo) << what.toStdString();
    // Repainting goes off and then on again, once and in that order, exactly where undo is
    // cleared. A list left at {false} would mean the picture stays frozen after the command.
    EXPECT_EQ(m.repaint, c.undo ? QList<bool>({false, true}) : QList<bool>()) << what.toStdString();
    // The log line comes before the choice of dialog is settled: RK logs it although nothing
    // opens. With no selection, or with two entries, the command ends without logging it.
    EXPECT_EQ(log.has("Edit current field", LOG_INFO), c.edits + c.folders > 0 ||
                                                           c.selected == QStringList{Key("RK", 0)});
    EXPECT_FALSE(log.has("Entry was updated!", LOG_INFO));
    // The list counts as focused afterwards in every case, also where no dialog came up or where
    // Cancel closed it.
    EXPECT_TRUE(m.listFocus);
    EXPECT_FALSE(m.treeFocus);
  }
  // Busy: nothing at all.
  Main m(&db);
  // The selection below is one that opens the dialog in the first case above, so a count of 0 can
  // only come from the busy state.
  m.busy = true;
  m.selected = {Key("PK", pic)};
  PropertiesCommands(m.hooks()).EditProperties();
  EXPECT_EQ(m.editShown, 0);
}

// Takes a multipage document through the whole dialog by keyboard and checks every stored column
// it could disturb. The head row must take the changes, and what the dialog cannot show faithfully
// must come back as it was.
TEST_F(Properties, WriteBackThroughTheDialog) {
  const std::int32_t head = folderstest::Add(db, {"multi", 0, false, "MP[p1]", "19250317"});
  const std::int32_t page = folderstest::Add(db, {"page2", 0, false, "MC" + QString::number(head), "20040105", 2});
  SetColumn(db, head, "Notes", "line1\r\nline2");
  // The combo box cannot offer "Gone" and shows the no-template entry instead. Writing back what
  // the box shows would lose the name, so the check after OK expects "0,Gone" unchanged.
  SetColumn(db, head, "Template2", "0,Gone");  // its template file is missing
  db.execute("INSERT INTO Words (Word) VALUES ('Alpha')");
  Main m(&db);
  const QString key = Key("MK", head);
  m.selected = {key};
  m.list[key] = {"multi", "", "DT19250317"};
  // Ten characters more than the name column is expected to hold: of the 60 typed, the first 50
  // are stored and shown in the list.
  const QString longName = QString(60, 'x');
  m.onEdit = [&](dlgEdit& d) {
    EXPECT_EQ(d.Name(), "multi");
    EXPECT_EQ(d.Date(), QDate(1925, 3, 17));
    // The text box works with LF only, while the row holds CR LF. Since the user leaves the notes
    // alone, the stored text must keep its CR LF, which is checked after OK.
    EXPECT_EQ(d.txtNotes()->toPlainText(), "line1\nline2");
    EXPECT_TRUE(d.CancelButton()->isVisible());
    EXPECT_EQ(d.txtWord(0)->count(), 1);  // the predefined words
    EXPECT_EQ(d.cmbTemplates()->currentText(), capture::noTemplateEntry());
    EXPECT_EQ(d.focusWidget(), d.txtNotes());  // ProtectedScroll
    QWidget* name = Editor(d.ActiveCombo());
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, longName);
    // Enter in a word box moves on and adds nothing to its list.
    for (int i = 0; i < 5; ++i) {
      // The boxes count from 0 and the columns from 1: "w4", typed into box 4, is looked for in
      // Word5 below. Each Enter passes the focus on, so after the fifth it stands in the postal
      // box.
      QTest::keyClicks(Editor(d.txtWord(i)), QStringLiteral("w%1").arg(i));
      QTest::keyClick(Editor(d.txtWord(i)), Qt::Key_Return);
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(d.txtWord(i)->count(), 1);
    }
    EXPECT_EQ(d.focusWidget(), d.txtPostal());
    QTest::keyClicks(d.txtPostal(), "1234 AB");
    QTest::keyClick(d.txtPostal(), Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), d.txtNotes());
    QTest::keyClick(name, Qt::Key_Return);  // Enter in the name box is OK
    EXPECT_FALSE(d.isVisible());
  };
  ColourLog log;
  PropertiesCommands(m.hooks()).EditProperties();
  ASSERT_EQ(m.editShown, 1);
  EXPECT_EQ(ValueOf(db, head, "Name").toString(), longName.left(50));
  EXPECT_EQ(ValueOf(db, head, "Word5").toString(), "w4");
  EXPECT_EQ(ValueOf(db, head, "Postal").toString(), "1234 AB");
  EXPECT_EQ(ValueOf(db, head, "Date").toString(), "19250317");
  EXPECT_EQ(ValueOf(db, head, "Notes").toString(), "line1\r\nline2");
  EXPECT_EQ(ValueOf(db, head, "Template2").toString(), "0,Gone");
  EXPECT_EQ(ValueOf(db, head, "Template1").toString(), "MP[p1]");
  // The page has a row of its own that refers to the head. Editing the head must leave the page's
  // name and date alone.
  EXPECT_EQ(ValueOf(db, page, "Name").toString(), "page2");
  EXPECT_EQ(ValueOf(db, page, "Date").toString(), "20040105");
  EXPECT_EQ(m.list[key].text, longName.left(50));
  EXPECT_EQ(m.list[key].dateText, CustomDate::FormatDisplayDate("19250317"));
  EXPECT_TRUE(log.has("Entry was updated!", LOG_INFO));
}

// Another program writes the row while the dialog is up (a second
// connection to the same archive file): OK writes only the boxes the user
// changed, the user's value standing where both changed one.
TEST(PropertiesBesideAnotherProgram, OkWritesOnlyWhatTheUserChanged) {
  g_bReadOnlyDatabase = false;
  struct Case {
    const char* what;
    std::function<void(dlgEdit&)> user;  // through the boxes' keys
    QMap<QString, QString> expected;     // column: value after OK
  };
  // Ctrl+A first, so the typed text replaces what the box held instead of being added to it. Real
  // key events are used so that the dialog sees the change as it would from a user.
  const auto typeInto = [](QWidget* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
  };
  // Each case gives the row expected once both writers are done. In the first, the user changes
  // only word 2, so "mine2" joins the other program's name, word 3 and notes. In the second, the
  // user adds "+" to the "old notes" the dialog had loaded, giving "old notes+": a changed box
  // replaces the column as a whole, and the two texts are not merged. In the third, OK without a
  // change leaves everything the other program wrote.
  const Case cases[] = {
      {"only word 2",
       [&](dlgEdit& d) { typeInto(Editor(d.txtWord(1)), "mine2"); },
       {{"Name", "theirs"}, {"Word2", "mine2"}, {"Word3", "theirs3"},
        {"Notes", "their\r\nnotes"}, {"Template2", "1,<None>"}, {"Date", "20040105"}}},
      {"name and notes too: the user's stand",
       [&](dlgEdit& d) {
         typeInto(Editor(d.ActiveCombo()), "mine");
         d.txtNotes()->setFocus();
         QTest::keyClick(d.txtNotes(), Qt::Key_End, Qt::ControlModifier);
         QTest::keyClicks(d.txtNotes(), "+");
       },
       {{"Name", "mine"}, {"Word2", "w2"}, {"Word3", "theirs3"},
        {"Notes", "old notes+"}, {"Template2", "1,<None>"}}},
      {"nothing",
       [](dlgEdit&) {},
       {{"Name", "theirs"}, {"Word2", "w2"}, {"Word3", "theirs3"},
        {"Notes", "their\r\nnotes"}, {"Template2", "1,<None>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = folderstest::MakeArchivePath();
    dao::Database db = folderstest::OpenArchive(path);
    const std::int32_t id = folderstest::Add(db, {"doc"});
    SetColumn(db, id, "Word2", "w2");
    SetColumn(db, id, "Word3", "w3");
    SetColumn(db, id, "Notes", "old notes");
    SetColumn(db, id, "Template2", "0,<None>");
    Main m(&db);
    const QString key = Key("PK", id);
    m.selected = {key};
    m.list[key] = {"doc", "", ""};
    // The order matters: the dialog has already read the row when the other connection writes, and
    // that connection's scope ends before OK. Written any earlier, these values would simply be
    // loaded into the boxes and the test would prove nothing.
    m.onEdit = [&](dlgEdit& d) {
      {
        // The other program: renamed, word 3, notes, recognised.
        dao::Database other = folderstest::OpenArchive(path);
        SetColumn(other, id, "Name", "theirs");
        SetColumn(other, id, "Word3", "theirs3");
        SetColumn(other, id, "Notes", "their\r\nnotes");
        SetColumn(other, id, "Template2", "1,<None>");
        // The dialog has no box for this column among those used here. It stands for data that a
        // write of the whole row from old values would wipe out.
        SetColumn(other, id, "Content", "recognised text");
      }
      c.user(d);
      QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    };
    ColourLog log;
    PropertiesCommands(m.hooks()).EditProperties();
    ASSERT_EQ(m.editShown, 1);
    for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
      EXPECT_EQ(ValueOf(db, id, it.key()).toString().toStdString(), it.value().toStdString())
          << it.key().toStdString();
    EXPECT_EQ(ValueOf(db, id, "Content").toString(), "recognised text");
    // The entry shows the row as it is stored now.
    EXPECT_EQ(m.list[key].text.toStdString(), c.expected.value("Name").toStdString());
    // Holds for the case without changes too: OK counts as an update even when the user altered
    // nothing.
    EXPECT_TRUE(log.has("Entry was updated!", LOG_INFO));
  }
}

// The same for a folder: its name and notes.
TEST(PropertiesBesideAnotherProgram, FolderOkWritesOnlyWhatTheUserChanged) {
  g_bReadOnlyDatabase = false;
  const QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  const std::int32_t folder = folderstest::AddFolder(db, "Before");
  SetColumn(db, folder, "Notes", "old");
  Main m(&db);
  m.tree[folder] = "Before";
  m.onFolder = [&](dlgNewFolder& d) {
    {
      dao::Database other = folderstest::OpenArchive(path);
      SetColumn(other, folder, "Name", "Theirs");
    }
    // The caret goes to the end of the loaded "old", so typing "er" makes "older". The name box is
    // not touched, so the other program's "Theirs" must stay in the row, and the tree node must
    // take it from there and not from the dialog's "Before".
    d.txtNotes()->setFocus();
    QTest::keyClick(d.txtNotes(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(d.txtNotes(), "er");
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  };
  EXPECT_TRUE(PropertiesCommands(m.hooks()).EditFolderInfo(folder, FolderPlace::Tree));
  EXPECT_EQ(ValueOf(db, folder, "Name").toString().toStdString(), "Theirs");
  EXPECT_EQ(ValueOf(db, folder, "Notes").toString().toStdString(), "older");
  EXPECT_EQ(m.tree[folder].toStdString(), "Theirs");
}

TEST_F(Properties, CancelEscAndCloseWriteNothing) {
  const std::int32_t id = folderstest::Add(db, {"doc"});
  // Three ways to leave the dialog after typing into the name box: the button, Esc pressed in
  // another box, and closing the window. None may save.
  const std::function<void(dlgEdit&)> ways[] = {
      [](dlgEdit& d) {
        QTest::keyClicks(Editor(d.ActiveCombo()), "zz");
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
      },
      [](dlgEdit& d) {
        QTest::keyClicks(Editor(d.ActiveCombo()), "zz");
        QTest::keyClick(d.txtDate(), Qt::Key_Escape);
      },
      [](dlgEdit& d) {
        QTest::keyClicks(Editor(d.ActiveCombo()), "zz");
        d.close();
        EXPECT_FALSE(d.isVisible());
      },
  };
  for (const auto& way : ways) {
    Main m(&db);
    m.selected = {Key("PK", id)};
    m.onEdit = way;
    ColourLog log;
    EXPECT_FALSE(PropertiesCommands(m.hooks()).EditDocInfo(id, Key("PK", id), true));
    EXPECT_EQ(m.editShown, 1);
    EXPECT_EQ(ValueOf(db, id, "Name").toString(), "doc");
    // The notes were never set, so the column is NULL. An empty string here would show that the
    // row had been written after all.
    EXPECT_TRUE(ValueOf(db, id, "Notes").isNull());
    EXPECT_FALSE(log.has("Entry was updated!", LOG_INFO));
  }
}

TEST_F(Properties, DatesAndEmptyName) {
  struct Case {
    QVariant stored;
    const char* written;  // empty: today
    const char* problem;
  };
  // Dates that can be read are kept as they are, even the year 500, far below the 1752 minimum a
  // QDateEdit starts with. Month 13, 31 February and a date with hyphens are not accepted. Blanks
  // and NULL count as empty, with their own log text. In all the rejected cases today's date is
  // written on OK, although the user never touched the date.
  const Case cases[] = {
      {"19250317", "19250317", ""},
      {"05000101", "05000101", ""},
      {"20041399", "", "Not a numeric date field!"},
      {"20040231", "", "Not a numeric date field!"},
      {"2004-01-05", "", "Not a numeric date field!"},
      {"   ", "", "Empty date field!"},
      {QVariant(), "", "Empty date field!"},
  };
  for (const Case& c : cases) {
    const std::int32_t id = folderstest::Add(db, {"doc"});
    SetColumn(db, id, "Date", c.stored);
    Main m(&db);
    // Clearing the name is refused with box 676; the rest is stored.
    m.onEdit = [](dlgEdit& d) {
      d.ActiveCombo()->setEditText("");
      d.txtWord(0)->setEditText("kept");
      QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    };
    ColourLog log;
    MessageBoxAnswerer answerer;
    // The result is true although the name was refused: the old name stays, the word typed next to
    // it is stored, and one box tells the user.
    EXPECT_TRUE(PropertiesCommands(m.hooks()).EditDocInfo(id, QString(), false));
    const QString expected = *c.written ? QString(c.written) : CustomDate::DateToYMD(QDate::currentDate());
    EXPECT_EQ(ValueOf(db, id, "Date").toString(), expected) << c.stored.toString().toStdString();
    EXPECT_EQ(ValueOf(db, id, "Name").toString(), "doc");
    EXPECT_EQ(ValueOf(db, id, "Word1").toString(), "kept");
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_TRUE(answerer.boxes()[0].text.contains("may not be empty"));
    if (*c.problem) {
      EXPECT_TRUE(log.has(c.problem, LOG_ERROR));
    }
  }
}

TEST_F(Properties, RecognitionFrame) {
  const QString applied = Lanuage::GetText(890, "Applied");
  const QString notApplied = Lanuage::GetText(891, "Not applied");
  struct Case {
    const char* name;
    QVariant template2;
    QString caption;  // empty: the design text
    bool enabled;
  };
  // Template2 holds a state and a name with a comma between them. State 1 reads as applied; 0,
  // NULL and the unreadable "x" read as not applied; 9 leaves the caption the form was designed
  // with. The stored file has state 1 and still must show as not applied, with its frame disabled.
  const Case cases[] = {
      {"scan", "1,<None>", applied, true},
      {"scan", "0,<None>", notApplied, true},
      {"scan", QVariant(), notApplied, true},
      {"scan", "x", notApplied, true},
      {"scan", "9,abc", QString(), true},
      {"file.pdf", "1,<None>", notApplied, false},  // a stored file
  };
  for (const Case& c : cases) {
    // The .pdf name decides the whole setup of the row: its Template1 value and, further down, the
    // PY key in place of PK.
    const bool stored = QString(c.name).endsWith(".pdf");
    const std::int32_t id =
        folderstest::Add(db, {c.name, 0, false, stored ? QVariant("FFSTR_PDF") : QVariant()});
    SetColumn(db, id, "Template2", c.template2);
    Main m(&db);
    QString caption;
    bool enabled = false;
    m.onEdit = [&](dlgEdit& d) {
      caption = d.Frame(1)->title();
      enabled = d.Frame(1)->isEnabled() && d.cmbTemplates()->isEnabled();
      QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    };
    const QString key = stored ? Key("PY", id) : Key("PK", id);
    PropertiesCommands(m.hooks()).EditDocInfo(id, key, true);
    const QString what = c.template2.toString();
    if (c.caption.isEmpty())
      EXPECT_EQ(caption, "Tekstherkenning: (Nog niet toegepast)") << what.toStdString();
    else
      EXPECT_TRUE(caption.contains(c.caption)) << what.toStdString() << caption.toStdString();
    EXPECT_EQ(enabled, c.enabled) << what.toStdString();
  }
  // "9,abc" keeps its state and name when nothing was picked.
  const std::int32_t odd = folderstest::Add(db, {"odd"});
  SetColumn(db, odd, "Template2", "9,abc");
  Main m(&db);
  PropertiesCommands(m.hooks()).EditDocInfo(odd, QString(), false);
  EXPECT_EQ(ValueOf(db, odd, "Template2").toString(), "9,abc");

  // A picked entry is written, with the state read.
  const std::int32_t picked = folderstest::Add(db, {"picked"});
  SetColumn(db, picked, "Template2", "1,Gone");
  m.onEdit = [](dlgEdit& d) {
    // Added last, so that the End key picks it. The choice is made by key and not by setting the
    // index, since a combo box reports only a user's choice as activated.
    d.cmbTemplates()->addItem("Invoice");
    d.cmbTemplates()->setFocus();
    QTest::keyClick(d.cmbTemplates(), Qt::Key_End);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  };
  PropertiesCommands(m.hooks()).EditDocInfo(picked, QString(), false);
  EXPECT_EQ(ValueOf(db, picked, "Template2").toString(), "1,Invoice");
}

TEST_F(Properties, ReadOnlyLayoutWritesNothing) {
  const std::int32_t id = folderstest::Add(db, {"doc"});
  const std::int32_t folder = folderstest::AddFolder(db, "folder");
  Main m(&db);
  m.readOnly = true;
  m.onEdit = [](dlgEdit& d) {
    EXPECT_FALSE(d.CancelButton()->isVisible());
    // With Cancel hidden, OK moves out to the right edge of the frame.
    EXPECT_EQ(d.OkButton()->geometry().right(), d.Frame(0)->geometry().right());
    EXPECT_FALSE(d.ActiveCombo()->isEnabled());
    EXPECT_FALSE(d.txtWord(2)->isEnabled());
    EXPECT_FALSE(d.txtDate()->isEnabled());
    EXPECT_FALSE(d.cmbTemplates()->isEnabled());
    // The notes stay enabled but read-only, so that a long text can still be scrolled and
    // selected; a disabled box would prevent that.
    EXPECT_TRUE(d.txtNotes()->isEnabled());
    EXPECT_TRUE(d.txtNotes()->isReadOnly());
    // Setting the text from code works on a disabled box as well. OK then has a changed name at
    // hand, and the row must still keep "doc".
    d.ActiveCombo()->setEditText("changed");
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  };
  m.onFolder = [](dlgNewFolder& d) {
    EXPECT_FALSE(d.CancelButton()->isVisible());
    EXPECT_EQ(d.OkButton()->geometry().right(), d.Frame()->geometry().right());
    EXPECT_FALSE(d.ActiveCombo()->isEnabled());
    EXPECT_TRUE(d.txtNotes()->isReadOnly());
    d.ActiveCombo()->setEditText("changed");
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  };
  ColourLog log;
  PropertiesCommands cmd(m.hooks());
  EXPECT_FALSE(cmd.EditDocInfo(id, QString(), true));
  EXPECT_FALSE(cmd.EditFolderInfo(folder, FolderPlace::Tree));
  EXPECT_EQ(m.editShown, 1);
  EXPECT_EQ(m.folderShown, 1);
  EXPECT_EQ(ValueOf(db, id, "Name").toString(), "doc");
  EXPECT_EQ(ValueOf(db, folder, "Name").toString(), "folder");
  EXPECT_FALSE(log.has("Entry was updated!", LOG_INFO));
  EXPECT_FALSE(log.has("Edit Folder Properties", LOG_INFO));
}

TEST_F(Properties, FailuresAreReported) {
  const std::int32_t pic = folderstest::Add(db, {"pic"});
  struct Case {
    QString key;
    bool located;
    const char* box;
    const char* logged;
  };
  // The archive is new and holds a single row, so ids 999 and 998 do not exist. The third case has
  // a good row but its sub database cannot be located, which gives a different box; its empty last
  // field means that the log is not checked.
  const Case cases[] = {
      // A row deleted after the list was filled.
      {Key("PY", 999), true, "An error occurred while changing the data.", "Error code 3021"},
      {Key("FK", 998), true, "An error occurred while changing the data.", "Error code 3021"},
      {Key("PK", pic), false, "sub database was not found", ""},
  };
  for (const Case& c : cases) {
    Main m(&db);
    m.selected = {c.key};
    m.located = c.located;
    ColourLog log;
    MessageBoxAnswerer answerer;
    PropertiesCommands(m.hooks()).EditProperties();
    // The failure shows up before any dialog opens, so the user never fills in boxes for a row
    // that cannot be saved.
    EXPECT_EQ(m.editShown + m.folderShown, 0) << c.key.toStdString();
    ASSERT_EQ(answerer.boxes().size(), 1) << c.key.toStdString();
    EXPECT_TRUE(answerer.boxes()[0].text.contains(c.box)) << c.key.toStdString();
    if (*c.logged) {
      EXPECT_TRUE(log.has(c.logged, LOG_ERROR));
    }
  }
  // The tree road reports a vanished folder the same way.
  Main m(&db);
  m.focus = PropertiesFocus::Tree;
  m.treeKey = Key("FK", 997);
  ColourLog log;
  MessageBoxAnswerer answerer;
  PropertiesCommands(m.hooks()).EditProperties();
  EXPECT_TRUE(m.treeFocus);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(log.has("Error code 3021", LOG_ERROR));
}

TEST_F(Properties, RootGivesTheInformationBox) {
  struct Case {
    std::int64_t size;
    bool known;
    const char* sizeText;
  };
  // 5 GiB is 5368709120 bytes, too much for 32 bits; in units of 1024 bytes it is 5242880, which
  // begins with the expected 5242. In the last case the information cannot be had, and no box may
  // appear.
  const Case cases[] = {{12345678, true, "12"}, {5LL * 1024 * 1024 * 1024, true, "5242"}, {1, false, ""}};
  for (const Case& c : cases) {
    Main m(&db);
    m.focus = PropertiesFocus::Tree;
    m.treeKey = folders::kRootKey;
    m.size = c.size;
    m.infoKnown = c.known;
    PropertiesCommands(m.hooks()).EditProperties();
    ASSERT_EQ(m.info.size(), c.known ? 1 : 0);
    if (!c.known) continue;
    EXPECT_TRUE(m.info[0].contains("/archives/Scan.dat"));
    EXPECT_TRUE(m.info[0].contains(DatabaseSizeText(c.size))) << m.info[0].toStdString();
    // The line above compares with the program's own formatting function, so it would pass even if
    // that function were wrong. These fixed digits check the size independently.
    EXPECT_TRUE(m.info[0].contains(c.sizeText));
    EXPECT_TRUE(m.info[0].contains("7 Document"));
  }
}

TEST_F(Properties, FolderCases) {
  const std::int32_t folder = folderstest::AddFolder(db, "Beta");
  SetColumn(db, folder, "Notes", "a\r\nb");
  const QString hit = Key("FK", folder);
  struct Case {
    FolderPlace place;
    QString typed;  // replaces the name
    QString stored;
    bool inTree;
    bool treeThrows;
  };
  // The cases run in this order on one and the same folder. The second clears the name, which is
  // refused, so it expects the 50 letters the first one stored. In the last, renaming the tree
  // node throws, and the row and the search hit must get the new name all the same.
  const Case cases[] = {
      {FolderPlace::Tree, QString(60, 'A'), QString(50, 'A'), true, false},
      {FolderPlace::Tree, "", QString(50, 'A'), true, false},  // refused: 676
      {FolderPlace::SearchResults, "Gamma", "Gamma", false, false},
      {FolderPlace::SearchResults, "Delta", "Delta", true, true},  // stepped over
  };
  for (const Case& c : cases) {
    Main m(&db);
    if (c.inTree) m.tree[folder] = "old";
    m.treeThrows = c.treeThrows;
    m.list[hit] = {"old", "", ""};
    m.onFolder = [&](dlgNewFolder& d) {
      EXPECT_EQ(d.windowTitle(), Lanuage::GetText(1165, "Properties of this folder"));
      EXPECT_EQ(d.txtNotes()->toPlainText(), "a\nb");
      d.ActiveCombo()->setEditText(c.typed);
      QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    };
    ColourLog log;
    MessageBoxAnswerer answerer;
    EXPECT_TRUE(PropertiesCommands(m.hooks()).EditFolderInfo(folder, c.place));
    EXPECT_EQ(answerer.boxes().size(), c.typed.isEmpty() ? 1 : 0);
    EXPECT_EQ(ValueOf(db, folder, "Name").toString(), c.stored);
    EXPECT_EQ(ValueOf(db, folder, "Notes").toString(), "a\r\nb");  // unchanged notes kept
    // The entry in the list is renamed for both places, also when the folder was chosen in the
    // tree.
    EXPECT_EQ(m.list[hit].text, c.stored);
    if (c.inTree && !c.treeThrows) {
      EXPECT_EQ(m.tree[folder], c.stored);
    }
    EXPECT_TRUE(log.has("Edit Folder Properties", LOG_INFO));
    EXPECT_TRUE(log.has("Entry was updated", LOG_INFO));
  }
  // Cancel and Esc write and log nothing; a typed line break is CR LF.
  for (const auto& close : {std::function<void(dlgNewFolder&)>([](dlgNewFolder& d) {
                              QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
                            }),
                            std::function<void(dlgNewFolder&)>([](dlgNewFolder& d) {
                              QTest::keyClick(d.txtNotes(), Qt::Key_Escape);
                            })}) {
    Main m(&db);
    m.onFolder = [&](dlgNewFolder& d) {
      d.ActiveCombo()->setEditText("Other");
      close(d);
    };
    ColourLog log;
    EXPECT_FALSE(PropertiesCommands(m.hooks()).EditFolderInfo(folder, FolderPlace::Tree));
    EXPECT_FALSE(log.has("Edit Folder Properties", LOG_INFO));
  }
  Main m(&db);
  m.onFolder = [](dlgNewFolder& d) {
    d.txtNotes()->setFocus();
    // The box shows "a" and "b" on two lines; Enter and "c" add a third. Now that the notes have
    // changed they are written anew, with every line break turned back into CR LF.
    QTest::keyClick(d.txtNotes(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(d.txtNotes(), Qt::Key_Return);
    QTest::keyClicks(d.txtNotes(), "c");
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  };
  EXPECT_TRUE(PropertiesCommands(m.hooks()).EditFolderInfo(folder, FolderPlace::Tree));
  EXPECT_EQ(ValueOf(db, folder, "Notes").toString(), "a\r\nb\r\nc");
}

// The dialogs are children of the main window, so deleting the window deletes the open dialog too.
// The command has to notice this when the modal run ends: it must not read the dialog any more,
// and it returns false with nothing written.
TEST_F(Properties, OwnerGoneWhileTheDialogIsUp) {
  const std::int32_t id = folderstest::Add(db, {"doc"});
  const std::int32_t folder = folderstest::AddFolder(db, "folder");
  Main m(&db);
  PropertiesHooks h = m.hooks();
  auto* owner = new QWidget;
  owner->show();
  h.mainWindow = owner;
  m.onEdit = [&](dlgEdit& d) {
    d.ActiveCombo()->setEditText("changed");
    delete owner;  // takes the dialog with it
  };
  PropertiesCommands cmd(h);
  EXPECT_FALSE(cmd.EditDocInfo(id, QString(), true));
  EXPECT_EQ(ValueOf(db, id, "Name").toString(), "doc");

  // A command object keeps its own copy of the hooks, so cmd still points to the deleted widget.
  // The second half therefore makes a new window and builds a new command from h.
  owner = new QWidget;
  owner->show();
  h.mainWindow = owner;
  m.onFolder = [&](dlgNewFolder&) { delete owner; };
  EXPECT_FALSE(PropertiesCommands(h).EditFolderInfo(folder, FolderPlace::Tree));
  EXPECT_EQ(ValueOf(db, folder, "Name").toString(), "folder");
}

TEST_F(Properties, MergeRoadFindsTheEntryById) {
  const std::int32_t id = folderstest::Add(db, {"merged", 0, false, "MP[x]", "20040105"});
  Main m(&db);
  m.documentList = false;  // the sort key is set on this road all the same
  // No key is passed to EditDocInfo, so this entry has to be found by the document's id. Its old
  // sort key differs from the row's date, which shows whether it gets refreshed to "DT20040105".
  m.list[Key("MK", id)] = {"old", "", "DTold"};
  m.onEdit = [](dlgEdit& d) {
    d.ActiveCombo()->setEditText("renamed");
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  };
  EXPECT_TRUE(PropertiesCommands(m.hooks()).EditDocInfo(id, QString(), false));
  EXPECT_EQ(m.list[Key("MK", id)].text, "renamed");
  EXPECT_EQ(m.list[Key("MK", id)].sortKey, "DT20040105");

  // With an item in the search results, the sort key is left alone.
  m.selected = {Key("MK", id)};
  PropertiesCommands(m.hooks()).EditProperties();
  EXPECT_EQ(m.list[Key("MK", id)].sortKey, "DT20040105");
  // The sort key already equals the one the date would give, so the run before could not tell a
  // key left alone from one set again. "DTx" matches no date, and its survival proves that the key
  // is not touched on this road.
  m.list[Key("MK", id)].sortKey = "DTx";
  PropertiesCommands(m.hooks()).EditProperties();
  EXPECT_EQ(m.list[Key("MK", id)].sortKey, "DTx");
}

}  // namespace
}  // namespace editing
