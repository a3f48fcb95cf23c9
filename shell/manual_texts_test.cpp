// The user's manual against the windows: every menu entry, tab, field label,
// button and caption part a page names (as <em>...</em>, or quoted where a
// row says so) is the text the real window shows in the English program, at
// the place the page names it. One table, one row a named text; the same
// source runs in the main program's build (with the maintenance tool) and in
// the reader's.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "capture/dlg_new_pic.h"
#include "capture/dlg_scan_msg.h"
#include "capture/frm_import.h"
#include "capture/frm_ocr.h"
#include "folders/dlg_new_folder.h"
#include "folders/dlg_search_destination.h"
#include "folders/frm_destination.h"
#include "folders/list_row.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/app_help.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "shell/frm_main.h"
#include "shell/main_startup.h"
#include "shell/menus/main_menus.h"
#include "shell/message_window.h"
#include "shell/program_hooks.h"
#include "shell/settings/dlg_settings.h"
#include "shell/settings/settings_host.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/mouse_buttons.h"
#include "testsupport/test_environment.h"
#if !SORTAVO_READER_EDITION
#include "dbmaint/frm_main.h"
#endif

namespace {

// Compares two lists of strings per table row: the names cut out of a page's HTML and the texts a
// finder reads from live widgets. The finders are stored closures that run later against one main
// window, which the fixture starts with its database hooks stubbed; some read that window, others
// build a dialog or the maintenance window just long enough to copy its texts. Problems such as a
// hidden control or a missing entry are written into the text itself, so they surface as an
// ordinary mismatch. A second test goes the other way, from the pages to the table, and needs no
// window.
enum class Program { Main, Reader, Maintenance };

// A text as the window shows it: without its mnemonic marks and without a
// label's closing colon or a sentence's full stop ("..." stays).
QString shownText(QString text) {
  // A doubled ampersand is a literal one, so it is parked as a control character while the single
  // mnemonic marks are removed. "Save && E&xit:" becomes "Save & Exit".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove('&');
  text.replace(QChar(1), '&');
  text = text.trimmed();
  // Runs after trimming so that a trailing blank can't hide the mark. One character goes at most:
  // "Name:" gives "Name", while "Open..." ends in ".." and stays whole.
  if (text.endsWith(':') || (text.endsWith('.') && !text.endsWith(QStringLiteral(".."))))
    text.chop(1);
  return text;
}

// A control's text; a control its window keeps hidden says so.
QString shown(const QWidget* w, const QString& text) {
  // Uses isHidden() rather than !isVisible(), because the dialogs here are read without being
  // shown: a child of an unshown window is not visible, yet counts as hidden only if it was hidden
  // itself.
  return (w->isHidden() ? QStringLiteral("(hidden) ") : QString()) + shownText(text);
}
QString shown(const QAbstractButton* b) { return shown(b, b->text()); }

QString shown(const QAction* a) {
  // A null action turns into a text no page contains, so the row fails with a readable message
  // instead of a crash.
  if (!a) return QStringLiteral("(no such entry)");
  return (a->isVisible() ? QString() : QStringLiteral("(hidden) ")) + shownText(a->text());
}

// A menu path as the pages write it: "Options > Settings".
QString path(const QList<const QAction*>& entries) {
  // Each step goes through shown(), so a hidden parent shows up as well: "(hidden) Options >
  // Settings" would not match the page.
  QStringList parts;
  for (const QAction* a : entries) parts << shown(a);
  return parts.join(QStringLiteral(" > "));
}

using Finder = std::function<QStringList(frmMain&)>;

// A main-window menu entry by its path of item names.
Finder menu(std::initializer_list<const char*> names) {
  // The names are copied because the array behind an initializer_list ends with the call, while
  // the returned finder runs much later, when the test walks the table.
  QList<QString> list;
  for (const char* n : names) list << QString::fromLatin1(n);
  return [list](frmMain& m) {
    QList<const QAction*> entries;
    // The items are looked up when the finder runs, since the main window does not exist yet when
    // the table names them.
    for (const QString& n : list) entries << m.Menus().Item(n);
    return QStringList{path(entries)};
  };
}

// The same, for an entry the page says cannot be chosen.
Finder unavailable(std::initializer_list<const char*> names) {
  Finder find = menu(names);
  // Needs at least one name. The last one is the entry whose state counts; the menus leading to it
  // may be enabled.
  const QString last = QString::fromLatin1(*(names.end() - 1));
  return [find, last](frmMain& m) {
    QStringList texts = find(m);
    // An enabled entry gets a prefix that breaks the comparison: "(available) Common > Undo"
    // differs from the page's "Common > Undo".
    if (m.Menus().Item(last)->isEnabled()) texts.front().prepend(QStringLiteral("(available) "));
    return texts;
  };
}

// The entry the document list's pop-up shows as its merge entry, with
// `keys` listed and selected and the first of them right-pressed.
Finder listPopUpMergeEntry(QStringList keys) {
  return [keys](frmMain& m) {
    folders::MainFolders& f = m.Folders();
    folders::ListView* list = f.lvFolders;
    // The rows of the table share one main window, so the list is emptied before and after use and
    // no keys leak into the next finder.
    list->clear();
    for (const QString& key : keys) {
      auto row = std::make_unique<folders::ListRow>(QStringList{key});
      row->setData(0, folders::kKeyRole, key);
      // The list takes ownership of the row, so selection goes through the pointer it returns,
      // once the row belongs to the list.
      list->addTopLevelItem(std::move(row))->setSelected(true);
    }
    // The right press can open a pop-up that runs its own event loop and does not return until it
    // closes. The timer must therefore be running before the press; it polls every 10 ms and
    // closes the pop-up from inside that loop.
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&close] {
      if (QWidget* popUp = QApplication::activePopupWidget()) {
        // Stopped before closing, so that no further tick acts on a later pop-up.
        close.stop();
        popUp->close();
      }
    });
    close.start(10);
    QTest::mousePress(list->viewport(), Qt::RightButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    testsupport::releaseMouseButtons();  // over the pop-up, gone by now
    list->clear();
    // Read after the pop-up has been prepared for the selection, as the same entry serves both
    // cases: the table expects "Merge" for PK1 with MK2 and "Split" for MK2 alone.
    return QStringList{shown(m.Menus().Item(QStringLiteral("miMerge")))};
  };
}

// Takes the whole bar in order, so a tab the page leaves out fails the row just like a renamed
// one. The reader's row relies on this to prove that "General" stands alone.
QStringList tabs(const QTabBar* bar) {
  QStringList texts;
  for (int i = 0; i < bar->count(); ++i) texts << shownText(bar->tabText(i));
  return texts;
}

// The settings dialog as the Options menu loads it.
template <typename F>
Finder settingsDialog(F read) {
  return [read](frmMain&) {
    // The reading function has to return copies of the texts, because the dialog is unloaded
    // before they are compared. Unloading also makes the next settings row start from a fresh
    // load.
    const QStringList texts = read(settings::LoadedSettings());
    settings::UnloadSettings();
    return texts;
  };
}

// The recognition options: after a scan (true) or for chosen documents.
template <typename F>
Finder recognitionOptions(bool afterScan, F read) {
  return [afterScan, read](frmMain& m) {
    frmOcr form(&m);
    // The flag drives three arguments: true passes true, false, false and false passes false,
    // true, true. Controls belonging to the other mode may be hidden, which shown() would report.
    form.SetState(afterScan, !afterScan, !afterScan, 0, true);
    return read(form);
  };
}

// The destination chooser and its folder search.
template <typename F>
Finder destinationChooser(F read) {
  return [read](frmMain&) {
    frmDestination chooser;
    // The search window is built on the chooser and its hooks, so the chooser comes first; being
    // declared second, the search window is also destroyed first.
    dlgSearchDestination search(&chooser, chooser.SearchHooks());
    return read(chooser, search);
  };
}

// What the caption shows after the program name and version.
QStringList captionAfterVersion(frmMain& m) {
  // Captures the first word after the version: "Name 2.1 [VIEWER] more" gives "[VIEWER]". The
  // program name must be a single word, followed by one space and a dotted number.
  static const QRegularExpression nameAndVersion(QStringLiteral(R"(^\S+ \d+(?:\.\d+)* (\S+))"));
  const QRegularExpressionMatch match = nameAndVersion.match(m.windowTitle());
  // Without a match the full caption is returned, so the failure shows what the window had
  // instead.
  return {match.hasMatch() ? match.captured(1)
                           : QStringLiteral("(caption: %1)").arg(m.windowTitle())};
}

#if !SORTAVO_READER_EDITION
// A menu has no entry text of its own to read in a path; its menuAction() carries the title, which
// lets menus and plain items share one list. The overload is picked by the type of the member
// pointer.
const QAction* entryOf(const dbmaint::frmMain& tool, QMenu* dbmaint::frmMain::*menu) {
  return (tool.*menu)->menuAction();
}
const QAction* entryOf(const dbmaint::frmMain& tool, QAction* dbmaint::frmMain::*item) {
  return tool.*item;
}

// The maintenance tool's menu entry along `members` of its window.
template <typename... Members>
Finder maintenanceMenu(Members... members) {
  // The member pointers are captured by value and applied to a tool window built for this one row.
  // The path is turned into text before that window goes out of scope.
  return [=](frmMain&) {
    dbmaint::frmMain tool;
    QList<const QAction*> entries;
    (entries << ... << entryOf(tool, members));
    return QStringList{path(entries)};
  };
}

// Entries of the tool's Check menu by their place in it.
Finder maintenanceChecks(std::initializer_list<int> places) {
  const QList<int> list(places);
  return [list](frmMain&) {
    dbmaint::frmMain tool;
    QStringList texts;
    // Places count from 0 in the order of miCheckSub: the table reads 0, 1 and 2 for the quick,
    // normal and thorough checks and 4 for the empty folders.
    for (int i : list) texts << shown(tool.miCheckSub[i]);
    return texts;
  };
}
#endif

// One claim of the manual. The words serve twice: they must occur literally in the page, and the
// names inside them must equal what the finder returns, in number and order.
struct Row {
  const char* page;
  // The page's words that name the texts, as its HTML has them; the named
  // texts are those in <em>...</em> or &quot;...&quot;, in their order.
  const char* words;
  // The edition or tool whose window is read; checkedHere() uses it to skip rows that this build
  // cannot check.
  Program program;
  Finder find;  // the texts the program shows there, in the same order
};

// Built on the first call and kept until the program ends, so references to its rows stay valid.
// Both tests read the same table.
const std::vector<Row>& rows() {
  using P = Program;
  static const std::vector<Row> table = [] {
    std::vector<Row> t = {
        // The main window.
        {"index.htm", "(the tab <em>Documents</em>)", P::Main,
         [](frmMain& m) { return QStringList{shownText(m.Folders().tsListView->tabText(0))}; }},
        {"index.htm", "(the tab <em>Search results</em>)", P::Main,
         [](frmMain& m) { return QStringList{shownText(m.Folders().tsListView->tabText(1))}; }},
        {"archive_search.htm", "<em>Search results</em> tab", P::Main,
         [](frmMain& m) { return QStringList{shownText(m.Folders().tsListView->tabText(1))}; }},
        {"archive_search.htm", "<em>Options &gt; Search</em>", P::Main,
         menu({"miOptions", "miSearch"})},
        {"archive_search.htm", "<em>Search</em> in a folder&#39;s pop-up menu", P::Main,
         menu({"piSearch"})},
        {"archives.htm", "<em>Options &gt; New database</em>", P::Main,
         menu({"miOptions", "miNewDB"})},
        {"archives.htm", "<em>Options &gt; Open database</em>", P::Main,
         menu({"miOptions", "miOpenDB"})},
        {"archives.htm", "the <em>Options</em> menu", P::Main, menu({"miOptions"})},
        {"viewer.htm", "<em>Common &gt; Undo</em> stays unavailable", P::Main,
         unavailable({"miCommon", "miUndo"})},
        {"folders.htm", "choose <em>New folder</em>", P::Main, menu({"piNewFolder"})},
        {"folders.htm", "<em>Options &gt; New folder</em>", P::Main,
         menu({"miOptions", "miCreateFolder"})},
        {"move.htm", "<em>Common &gt; Move</em>", P::Main, menu({"miCommon", "miMove"})},
        {"move.htm", "<em>Move</em> in a pop-up menu", P::Main, menu({"piMove"})},
        {"editing.htm", "<em>Image &gt; Create copy</em>", P::Main, menu({"miImage", "miCopy"})},
        {"editing.htm", "<em>Copy</em> in the page&#39;s pop-up menu", P::Main, menu({"piCopy"})},
        {"editing.htm", "<em>Selection &gt; Copy to new image</em>", P::Main,
         menu({"miSelection", "miCopySel"})},
        {"editing.htm", "right-click one: <em>Merge</em>", P::Main,
         listPopUpMergeEntry({QStringLiteral("PK1"), QStringLiteral("MK2")})},
        {"editing.htm", "Right-click a multipage document in the document list for <em>Split</em>",
         P::Main, listPopUpMergeEntry({QStringLiteral("MK2")})},
        {"documents.htm", "<em>Options &gt; New scan session</em>", P::Main,
         menu({"miOptions", "miStart"})},
        {"documents.htm", "<em>Options &gt; Import file(s)</em>", P::Main,
         menu({"miOptions", "miImport"})},
        {"Ocr_manual.htm", "<em>Options &gt; Text recognition</em>", P::Main,
         menu({"miOptions", "miOcr"})},
        {"Ocr_manual.htm", "<em>Text recognition</em> in the list&#39;s pop-up menu", P::Main,
         menu({"piOcr"})},
        {"output.htm", "<em>Common &gt; Export document(s)</em>", P::Main,
         menu({"miCommon", "miSave"})},
        {"output.htm", "<em>Export</em> in a pop-up menu", P::Main, menu({"piExport"})},
        {"output.htm", "<em>Options &gt; Send by mail</em>", P::Main,
         menu({"miOptions", "miMail"})},
        {"output.htm", "<em>Send by mail</em> in a pop-up menu", P::Main, menu({"piMail"})},
        {"settings.htm", "<em>Options &gt; Settings</em>", P::Main,
         menu({"miOptions", "miSettings"})},

        // The settings.
        {"settings.htm",
         "three tabs: <em>General</em>, <em>Text recognition</em> and <em>Advanced</em>", P::Main,
         settingsDialog([](dlgSettings& d) { return tabs(d.TabStrip1); })},
        {"settings.htm", "<em>OK</em> or <kbd>Esc</kbd> saves, <em>Cancel</em> discards", P::Main,
         settingsDialog([](dlgSettings& d) {
           return QStringList{shown(d.cmdOk), shown(d.cmdCancel)};
         })},
        {"output.htm",
         "<em>Export the name, key words, notes, etc. of a document as a text file when "
         "exporting</em>",
         P::Main,
         settingsDialog([](dlgSettings& d) { return QStringList{shown(d.CheckExportText)}; })},
        {"output.htm", "<em>Compress documents when send by e-mail</em>", P::Main,
         settingsDialog([](dlgSettings& d) { return QStringList{shown(d.CheckCompressMail)}; })},
        {"reader.htm", "the <em>General</em> tab only", P::Reader,
         settingsDialog([](dlgSettings& d) { return tabs(d.TabStrip1); })},

        // The reader's caption.
        {"reader.htm", "the program name and version followed by &quot;[VIEWER]&quot;", P::Reader,
         captionAfterVersion},

        // The folder dialog: every field it has.
        {"folders.htm",
         "<em>Name</em> (up to 50 characters; the list offers the predefined words of the archive) "
         "and, if you like, <em>Notes</em>",
         P::Main,
         [](frmMain& m) {
           // Collects the visible labels instead of asking for two known ones, so a field added to
           // the dialog fails the row until the page names it. Hidden labels are dropped here, not
           // marked as elsewhere.
           dlgNewFolder d(&m);
           QStringList labels;
           for (const QLabel* l : d.findChildren<QLabel*>())
             if (!l->isHidden()) labels << shownText(l->text());
           return labels;
         }},

        // The destination chooser and its folder search.
        {"move.htm", "make a new one there with <em>New folder</em>, and press <em>OK</em>",
         P::Main, destinationChooser([](frmDestination& c, dlgSearchDestination&) {
           return QStringList{shown(c.cmdCreateFolder), shown(c.cmdOk)};
         })},
        {"move.htm", "<em>Search Folder</em> finds folders by name (<em>Next</em> goes on", P::Main,
         destinationChooser([](frmDestination& c, dlgSearchDestination& s) {
           // The two names live in different windows: the first button is on the chooser, the
           // second on its search window.
           return QStringList{shown(c.cmdSearchFolder), shown(s.cmdSearch)};
         })},

        // Scanning and importing.
        {"documents.htm", "(<em>Number</em>)", P::Main,
         [](frmMain& m) { return QStringList{shown(dlgNewPic(nullptr, &m).chkNumberAdd)}; }},
        {"documents.htm", "press <em>Scan</em>", P::Main,
         [](frmMain& m) { return QStringList{shown(dlgNewPic(nullptr, &m).OkButton)}; }},
        {"documents.htm",
         "(<em>Store scans as one multipage document</em> or <em>Store scans as single pages</em>)",
         P::Main,
         [](frmMain& m) {
           dlgScanMsg d(&m);
           return QStringList{shown(d.optionSavePages[0]), shown(d.optionSavePages[1])};
         }},
        {"documents.htm", "press <em>Import</em>", P::Main,
         [](frmMain& m) { return QStringList{shown(frmImport(&m).cmdOk)}; }},

        // Text recognition.
        {"ocr_auto.htm",
         "tick <em>Apply text recognition (OCR) immediately after this scan session</em>", P::Main,
         recognitionOptions(true,
                            [](frmOcr& f) { return QStringList{shown(f.chkCreateSearchIndex)}; })},
        {"ocr_auto.htm",
         "tick <em>Make this the default setting and don&#39;t ask this question again</em>",
         P::Main,
         recognitionOptions(true, [](frmOcr& f) { return QStringList{shown(f.chkDontAsk)}; })},
        {"Ocr_manual.htm", "<em>Templates</em>", P::Main,
         recognitionOptions(
             false,
             [](frmOcr& f) { return QStringList{shown(f.FrameSub[0], f.FrameSub[0]->title())}; })},
        {"Ocr_manual.htm", "&quot;&lt;Predefined&gt;&quot; keeps the template", P::Main,
         recognitionOptions(false,
                            [](frmOcr& f) { return QStringList{f.cmbTemplates->itemText(1)}; })},
        {"Ocr_manual.htm", "<em>Only documents where textrecognition has not yet been applied</em>",
         P::Main,
         recognitionOptions(false,
                            [](frmOcr& f) { return QStringList{shown(f.chkUnprocessedOnly)}; })},
        {"Ocr_manual.htm",
         "<em>Also store recognized text in a text file in the following folder</em>", P::Main,
         recognitionOptions(false, [](frmOcr& f) { return QStringList{shown(f.chkExport)}; })},
    };
#if !SORTAVO_READER_EDITION
    using dbmaint::frmMain;
    // From the using-declaration above, frmMain means the maintenance tool's window and hides the
    // main window's class of the same name. These rows therefore need their own table after the
    // first one, whose lambdas take the main window.
    const std::vector<Row> maintenance = {
        {"dbmaint.htm", "<em>Database &gt; Open...</em>", P::Maintenance,
         maintenanceMenu(&frmMain::miDatabase, &frmMain::miOpen)},
        {"dbmaint.htm", "<em>Database &gt; Check</em>", P::Maintenance,
         maintenanceMenu(&frmMain::miDatabase, &frmMain::miAnalyse)},
        {"dbmaint.htm", "(<em>Quick...</em>, <em>Normal...</em>, <em>Thorough...</em>)",
         P::Maintenance, maintenanceChecks({0, 1, 2})},
        {"dbmaint.htm", "<em>Empty folders...</em>", P::Maintenance, maintenanceChecks({4})},
        {"dbmaint.htm", "<em>Documents &gt; Information...</em>", P::Maintenance,
         maintenanceMenu(&frmMain::miDocuments, &frmMain::miDocumentInfo)},
        {"dbmaint.htm", "<em>Documents &gt; Remove</em>", P::Maintenance,
         maintenanceMenu(&frmMain::miDocuments, &frmMain::miRemoveDocs)},
        {"dbmaint.htm", "<em>Database &gt; Reorganise...</em>", P::Maintenance,
         maintenanceMenu(&frmMain::miDatabase, &frmMain::miReorganize)},
    };
    t.insert(t.end(), maintenance.begin(), maintenance.end());
#endif
    return t;
  }();
  return table;
}

// The pages are read from the folder of the program's default help file, so the manual tested is
// the one that path leads to.
QString helpFolder() { return QFileInfo(AppHelp::DefaultHelpFile()).absolutePath(); }

// A page that can't be opened gives an empty string. That contains no row's words, so a mistyped
// page name fails in the first test.
QString page(const QString& name) {
  QFile f(helpFolder() + '/' + name);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString plainHtml(QString text) {
  text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  // The ampersand has to come last. Decoded first, "&amp;gt;" would turn into "&gt;" and then into
  // ">", instead of the literal "&gt;" the page shows.
  text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return text;
}

QStringList namedTexts(const QString& words) {
  // The lazy match ends at the nearest closing mark, so two names in one row stay apart. Matches
  // come in text order, which is the order a finder must follow.
  static const QRegularExpression named(QStringLiteral("<em>(.*?)</em>|&quot;(.*?)&quot;"));
  QStringList texts;
  for (auto m = named.globalMatch(words); m.hasNext();) {
    const QRegularExpressionMatch match = m.next();
    // An empty first group means the quoted form matched. "&quot;&lt;Predefined&gt;&quot;" is
    // captured without its quotes and decoded to "<Predefined>".
    texts << plainHtml(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
  }
  return texts;
}

// The rows this build checks: the reader's in the reader's; the main
// program's and the maintenance tool's (linked in beside it) in the main one.
bool checkedHere(Program program) {
  if constexpr (ReaderEdition) return program == Program::Reader;
  return program != Program::Reader;
}

// Starts a real main window for the test and takes it down again. Hooks, settings and the
// activation flag are global state, so SetUp puts them in a known condition and TearDown clears
// the hooks and the flag.
class ManualTexts : public testing::Test {
 protected:
  void SetUp() override {
    // No archive: the windows' texts are there without one.
    Registry::SetString(
        HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey), QStringLiteral("Database"),
        testsupport::makeScratchDir(QStringLiteral("manual")) + QStringLiteral("/none.dat"));
    // Cleared before the start, so that the wait at the end of SetUp can't be satisfied by an
    // earlier activation.
    g_bActivated = false;
    shell::Hooks() = {};
    shell::InstallProgramHooks();
    auto& h = shell::Hooks();
    // Set after InstallProgramHooks(), so these replacements win over whatever it installed. The
    // three database steps report success without touching a file, and the command to open a
    // database does nothing.
    h.dbCheckVersion = [](const QString&, bool) { return true; };
    h.addMemoSupport = [](const QString&) { return true; };
    h.dbInitialise = [](const QString&) { return true; };
    h.openDatabaseCommand = [] {};
    window = std::make_unique<frmMain>();
    startup = std::make_unique<shell::MainStartup>(*window);
    startup->Create(true);
    // Create() alone is not taken as the end of the start. The wait processes events, so pending
    // startup work can run, and gives up after 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(g_bActivated, 30000);
  }
  void TearDown() override {
    settings::UnloadSettings();
    // The startup object was built on a reference to the window, so it goes first. The hooks are
    // cleared only after the window is gone, as its destruction may still call them.
    startup.reset();
    window.reset();
    shell::Hooks() = {};
    shell::CloseMessageWindow();
    g_bActivated = false;
  }
  // Declared ahead of the window, so it is in place before SetUp runs and outlives both objects
  // below. The test later asks it whether any message box came up.
  testsupport::MessageBoxAnswerer answerer;
  std::unique_ptr<frmMain> window;
  std::unique_ptr<shell::MainStartup> startup;
};

TEST_F(ManualTexts, EveryTextAPageNamesIsTheTextTheWindowShows) {
  int checked = 0;
  // The rows run in table order on the same window, so a finder has to leave that window as it
  // found it. The checks are EXPECTs, so one run reports all the mismatches, each traced to its
  // page and words.
  for (const Row& row : rows()) {
    if (!checkedHere(row.program)) continue;
    SCOPED_TRACE(std::string(row.page) + ": " + row.words);
    // Compares raw HTML, entities included, so the row's words must be spelled exactly as in the
    // page source.
    EXPECT_TRUE(page(QLatin1String(row.page)).contains(QString::fromUtf8(row.words)))
        << "the page does not say this";
    // Whole lists are compared: a missing, extra or reordered text fails as surely as a different
    // one.
    EXPECT_EQ(namedTexts(QString::fromUtf8(row.words)), row.find(*window));
    ++checked;
  }
  // Guards against a pass with nothing tested, should the edition filter skip the whole table.
  EXPECT_GT(checked, 0);
  // Building and reading the windows must not raise a message; a box answered unseen would
  // otherwise go unnoticed.
  EXPECT_TRUE(answerer.boxes().empty());
}

#if !SORTAVO_READER_EDITION
// A page may name no window text the table leaves unchecked.
TEST(ManualTextsTable, HoldsEveryTextThePagesName) {
  // Covers the emphasised names; quoted ones are checked only where a row lists them. The test is
  // left out of the reader's build, whose table has no rows for the maintenance tool.
  static const QRegularExpression emphasis(QStringLiteral("<em>.*?</em>"));
  const QStringList pages = QDir(helpFolder()).entryList({QStringLiteral("*.htm")}, QDir::Files);
  // Stops here if the folder holds too few pages, since the loop below would pass on an empty or
  // wrong folder.
  ASSERT_GE(pages.size(), 10);
  for (const QString& name : pages) {
    QStringList rowWords;
    // Takes rows of all programs without asking checkedHere(): the reader's "General" row counts
    // as coverage here, although the first test skips it in this build.
    for (const Row& row : rows())
      if (name == QLatin1String(row.page)) rowWords << QString::fromUtf8(row.words);
    const QString text = page(name);
    for (auto m = emphasis.globalMatch(text); m.hasNext();) {
      // Keeps the tags, so names are compared whole: a row with "<em>Search results</em>" does not
      // cover "<em>Search</em>".
      const QString named = m.next().captured(0);
      bool listed = false;
      // Looks just at the rows of the same page. A name used on two pages needs a row for each, as
      // "Search results" has for index.htm and archive_search.htm.
      for (const QString& words : rowWords) listed = listed || words.contains(named);
      EXPECT_TRUE(listed) << name.toStdString() << " names " << named.toStdString()
                          << ", which no row checks";
    }
  }
}
#endif

}  // namespace
