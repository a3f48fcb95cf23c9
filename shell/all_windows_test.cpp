// Every window and dialog of the program, opened as the program opens it on
// a real archive, at the default font: every label, button, check box,
// option, group title and tab shows its whole text, and every control lies
// wholly inside its frame and its window. A window class added to the
// sources without an entry in the table below fails the last test. The
// same source runs in the main program's build and in the reader's, which
// opens the windows the reader has.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTest>
#include <atomic>
#include <functional>
#include <memory>
#include <set>

#include "capture/dlg_new_pic.h"
#include "capture/dlg_scan_msg.h"
#include "capture/frm_import.h"
#include "capture/frm_ocr.h"
#include "database/dao_session.h"
#include "database/session_test_support.h"
#include "database/test_archive.h"
#include "editing/dlg_edit.h"
#include "folders/dlg_new_folder.h"
#include "folders/dlg_search_destination.h"
#include "folders/frm_destination.h"
#include "foundations/frm_debug.h"
#include "foundations/frm_progress.h"
#include "foundations/frm_searchwords.h"
#include "foundations/message_dialogs.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "platform/imaging/twain_windows.h"
#include "platform/ocr/progress_window.h"
#include "platform/ui/text_fit.h"
#include "search/dlg_search.h"
#include "search/dlg_search_msg.h"
#include "shell/frm_about.h"
#include "shell/frm_main.h"
#include "shell/frm_splash.h"
#include "shell/main_startup.h"
#include "shell/program_hooks.h"
#include "shell/settings/settings_host.h"
#include "testsupport/own_program_folder.h"

namespace {

QString plain(QString text) {
  // "&&" shows one ampersand; a single "&" marks the mnemonic and takes no room.
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove('&');
  text.replace(QChar(1), '&');
  return text;
}

int widest(const QFontMetrics& fm, const QString& text) {
  int w = 0;
  for (const QString& line : text.split('\n')) w = std::max(w, fm.horizontalAdvance(line));
  return w;
}

// What does not fit, in words; empty when everything does.
QString cut(const QWidget* c) {
  const QFontMetrics fm = c->fontMetrics();
  if (const auto* l = qobject_cast<const QLabel*>(c)) {
    if (l->text().isEmpty() || l->textFormat() == Qt::RichText || !l->pixmap().isNull()) return {};
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(),
                                                  -l->margin());
    const QString text = plain(l->text());
    if (l->wordWrap()) {
      const QRect need = fm.boundingRect(room, int(l->alignment()) | Qt::TextWordWrap, text);
      if (need.height() > room.height())
        return QStringLiteral("wrapped height %1 > %2").arg(need.height()).arg(room.height());
      return {};
    }
    const int lines = text.count('\n') + 1;
    if (widest(fm, text) > room.width())
      return QStringLiteral("width %1 > %2").arg(widest(fm, text)).arg(room.width());
    if (lines * fm.height() > room.height() + 2)
      return QStringLiteral("height %1 > %2").arg(lines * fm.height()).arg(room.height());
    return {};
  }
  if (const auto* b = qobject_cast<const QAbstractButton*>(c)) {
    QStyle::SubElement element;
    if (qobject_cast<const QCheckBox*>(b))
      element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(b))
      element = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QPushButton*>(b))
      element = QStyle::SE_PushButtonContents;
    else
      return {};
    if (b->text().isEmpty()) return {};
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QRect room = b->style()->subElementRect(element, &opt, b);
    int need = widest(fm, plain(b->text()));
    if (!b->icon().isNull()) need += b->iconSize().width();
    if (need > room.width()) return QStringLiteral("width %1 > %2").arg(need).arg(room.width());
    if (fm.height() > room.height())
      return QStringLiteral("height %1 > %2").arg(fm.height()).arg(room.height());
    return {};
  }
  if (const auto* g = qobject_cast<const QGroupBox*>(c)) {
    if (g->title().isEmpty()) return {};
    const int need = fm.horizontalAdvance(plain(g->title())) + 2 * 8;
    if (need > g->width()) return QStringLiteral("title %1 > %2").arg(need).arg(g->width());
    return {};
  }
  if (const auto* t = qobject_cast<const QTabBar*>(c)) {
    for (int i = 0; i < t->count(); ++i) {
      const QRect tab = t->tabRect(i);
      // The style keeps a margin on either side of a tab's text.
      const int need = fm.horizontalAdvance(plain(t->tabText(i))) + 2 * fm.averageCharWidth();
      if (t->height() < t->sizeHint().height())
        return QStringLiteral("tab bar height %1 < %2").arg(t->height()).arg(t->sizeHint().height());
      if (tab.right() >= t->width() || need > tab.width())
        return QStringLiteral("tab \"%1\" %2 in %3 at %4 of %5")
            .arg(t->tabText(i))
            .arg(need)
            .arg(tab.width())
            .arg(tab.x())
            .arg(t->width());
    }
  }
  return {};
}

QString nameOf(const QWidget* w) {
  return QStringLiteral("%1 %2 \"%3\"")
      .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
           qobject_cast<const QLabel*>(w)           ? qobject_cast<const QLabel*>(w)->text()
           : qobject_cast<const QAbstractButton*>(w) ? qobject_cast<const QAbstractButton*>(w)->text()
           : qobject_cast<const QGroupBox*>(w)       ? qobject_cast<const QGroupBox*>(w)->title()
                                                     : QString());
}

// Where `c` draws its text, in its own coordinates; empty for a control
// without text.
QRect textArea(const QWidget* c) {
  const QFontMetrics fm = c->fontMetrics();
  if (const auto* l = qobject_cast<const QLabel*>(c)) {
    if (l->text().isEmpty() || l->textFormat() == Qt::RichText || !l->pixmap().isNull()) return {};
    const QRect room = l->contentsRect();
    const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
    return fm.boundingRect(room, flags, plain(l->text())).intersected(room);
  }
  if (const auto* g = qobject_cast<const QGroupBox*>(c)) {
    if (g->title().isEmpty()) return {};
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.subControls = QStyle::SC_GroupBoxLabel;
    opt.textAlignment = g->alignment();
    return g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
  }
  if (const auto* b = qobject_cast<const QAbstractButton*>(c)) {
    if (b->text().isEmpty()) return {};
    const QString text = plain(b->text());
    QRect area(0, 0, std::min(widest(fm, text), b->width()), fm.height());
    area.moveCenter(b->rect().center());
    return area;
  }
  return {};
}

// A control drawn over another's text hides it as surely as a short frame:
// every point of the text must show the control itself (or one of its own
// children), not a sibling or a control of another branch stacked above it.
QString covered(QWidget* window, const QWidget* c) {
  const QRect area = textArea(c).adjusted(1, 1, -1, -1);
  if (area.width() <= 0 || area.height() <= 0) return {};
  for (int i = 0; i <= 4; ++i) {
    for (int j = 0; j <= 2; ++j) {
      const QPoint p(area.left() + area.width() * i / 4, area.top() + area.height() * j / 2);
      const QWidget* top = window->childAt(c->mapTo(window, p));
      if (!top || top == c || c->isAncestorOf(top)) continue;
      // A control that lets the mouse through is not found there: no verdict.
      if (top->isAncestorOf(c)) continue;
      return QStringLiteral("text at %1,%2 covered by %3")
          .arg(p.x())
          .arg(p.y())
          .arg(QStringLiteral("%1 %2").arg(QLatin1String(top->metaObject()->className()),
                                           top->objectName()));
    }
  }
  return {};
}

// A parent shows only what lies inside it: the frame or window that cuts a
// part of `c` off, in words; empty when `c` shows whole.
QString cutOffBy(QWidget* window, const QWidget* c) {
  const QRect own(c->mapTo(window, QPoint(0, 0)), c->size());
  for (const QWidget* p = c->parentWidget(); p; p = p->parentWidget()) {
    const QRect room(p == window ? QPoint(0, 0) : p->mapTo(window, QPoint(0, 0)), p->size());
    if (!room.contains(own)) {
      const auto place = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
      };
      return QStringLiteral("at ") + place(own) + QStringLiteral(" outside ") +
             (p == window ? QStringLiteral("the window") : nameOf(p)) + QStringLiteral(" at ") +
             place(room);
    }
    if (p == window) break;
  }
  return {};
}

// Every visible control of `window` that shows text fits it, shows it
// uncovered, and lies inside its frames and the window.
void expectWhole(QWidget* window, const QString& entry) {
  SCOPED_TRACE(entry.toStdString());
  // A main window's band bar shows what fits of its toolbars.
  const bool clipsItsBars = window->inherits("QMainWindow");
  // Dialogs carry no minimise or maximise button.
  if (window->inherits("QDialog")) {
    EXPECT_FALSE(window->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  }
  // A fixed border: no sizing handle, no maximising.
  if (window->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint)) {
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
  }
  for (QWidget* c : window->findChildren<QWidget*>()) {
    if (!c->isVisibleTo(window) || c->window() != window) continue;
    const QString problem = cut(c);
    EXPECT_TRUE(problem.isEmpty()) << nameOf(c).toStdString() << ": " << problem.toStdString();
    if (!clipsItsBars) {
      const QString hidden = covered(window, c);
      EXPECT_TRUE(hidden.isEmpty()) << nameOf(c).toStdString() << ": " << hidden.toStdString();
    }
    if (c->parentWidget() == window || qobject_cast<const QLabel*>(c) ||
        qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QGroupBox*>(c)) {
      // Controls inside a scroll area are clipped by it, by design.
      bool scrolled = false;
      for (QWidget* p = c->parentWidget(); p && p != window; p = p->parentWidget())
        if (p->inherits("QAbstractScrollArea") || p->inherits("QComboBox")) scrolled = true;
      if (!scrolled && !clipsItsBars) {
        const QString outside = cutOffBy(window, c);
        EXPECT_TRUE(outside.isEmpty()) << nameOf(c).toStdString() << ": " << outside.toStdString();
      }
    }
  }
}

// The reader neither scans, imports, recognises nor moves, and its settings
// dialog has the General tab only: those windows are the main program's.
enum class Shown { Both, MainOnly };

struct Entry {
  const char* windowClass;  // the class the entry shows
  const char* state;
  // Opens the window on the started main window; returns it shown.
  std::function<QWidget*(frmMain&, std::vector<std::shared_ptr<void>>&)> open;
  Shown in = Shown::Both;
};

bool shownHere(const Entry& e) { return !ReaderEdition || e.in == Shown::Both; }

template <typename W, typename... Args>
W* keep(std::vector<std::shared_ptr<void>>& keepAlive, Args&&... args) {
  auto w = std::make_shared<W>(std::forward<Args>(args)...);
  keepAlive.push_back(w);
  return w.get();
}

QWidget* shown(QWidget* w) {
  w->show();
  QApplication::processEvents();
  return w;
}

dlgSettings& settingsOnTab(int tab) {
  dlgSettings& d = settings::LoadedSettings();
  shown(&d);
  QTest::mouseClick(d.TabStrip1, Qt::LeftButton, {}, d.TabStrip1->tabRect(tab).center());
  return d;
}

const std::vector<Entry>& entries() {
  static const std::vector<Entry> table = {
      {"frmMain", "on an archive", [](frmMain& m, auto&) { return static_cast<QWidget*>(&m); }},
      {"dlgSettings", "General", [](frmMain&, auto&) -> QWidget* { return &settingsOnTab(0); }},
      {"dlgSettings", "Text recognition",
       [](frmMain&, auto&) -> QWidget* { return &settingsOnTab(1); }, Shown::MainOnly},
      {"dlgSettings", "Advanced, warning",
       [](frmMain&, auto&) -> QWidget* { return &settingsOnTab(2); }, Shown::MainOnly},
      {"dlgSettings", "Advanced, after continue",
       [](frmMain&, auto&) -> QWidget* {
         dlgSettings& d = settingsOnTab(2);
         QTest::mouseClick(d.cmdDisplayAdv, Qt::LeftButton);
         return &d;
       },
       Shown::MainOnly},
      {"frmOcr", "question after a scan",
       [](frmMain& m, auto& k) {
         auto* f = keep<frmOcr>(k, &m);
         f->SetState(true, false, false, 0, true);
         return shown(f);
       },
       Shown::MainOnly},
      {"frmOcr", "options",
       [](frmMain& m, auto& k) {
         auto* f = keep<frmOcr>(k, &m);
         f->SetState(false, true, true, 0, true);
         return shown(f);
       },
       Shown::MainOnly},
      {"dlgScanMsg", "", [](frmMain& m, auto& k) { return shown(keep<dlgScanMsg>(k, &m)); },
       Shown::MainOnly},
      {"frmImport", "", [](frmMain& m, auto& k) { return shown(keep<frmImport>(k, &m)); },
       Shown::MainOnly},
      {"dlgNewPic", "", [](frmMain& m, auto& k) {
         return shown(keep<dlgNewPic>(k, nullptr, &m));
       },
       Shown::MainOnly},
      {"dlgNewFolder", "", [](frmMain& m, auto& k) { return shown(keep<dlgNewFolder>(k, &m)); }},
      {"dlgEdit", "", [](frmMain& m, auto& k) { return shown(keep<dlgEdit>(k, &m)); }},
      {"frmDestination", "",
       [](frmMain& m, auto& k) {
         auto* f = keep<frmDestination>(k);
         f->ShowOwnedBy(&m);
         QApplication::processEvents();
         return static_cast<QWidget*>(f);
       },
       Shown::MainOnly},
      {"dlgSearchDestination", "",
       [](frmMain&, auto& k) {
         auto* chooser = keep<frmDestination>(k);
         return shown(keep<dlgSearchDestination>(k, chooser, chooser->SearchHooks()));
       },
       Shown::MainOnly},
      {"frmDebug", "", [](frmMain&, auto&) { return shown(frmDebug::Load()); }},
      {"frmProgress", "one bar",
       [](frmMain& m, auto& k) {
         auto* f = keep<frmProgress>(k);
         f->SetState(true, true);
         f->SetGeometry(&m);
         return shown(f);
       }},
      {"frmProgress", "two bars",
       [](frmMain& m, auto& k) {
         auto* f = keep<frmProgress>(k);
         f->SetState(false, true);
         f->SetGeometry(&m);
         return shown(f);
       }},
      {"frmSearchwords", "", [](frmMain& m, auto& k) { return shown(keep<frmSearchwords>(k, &m)); },
       Shown::MainOnly},
      {"dlgAdvMsg", "yes, no, cancel",
       [](frmMain&, auto& k) {
         auto* d = keep<dlgAdvMsg>(k);
         d->SetMessage(QStringLiteral("Place the next page in the feeder, then press Yes to "
                                      "scan it or No to end the scan session."),
                       0, QStringLiteral("Scan"));
         return shown(d);
       },
       Shown::MainOnly},
      {"dlgHalftoneMsg", "",
       [](frmMain&, auto& k) {
         auto* d = keep<dlgHalftoneMsg>(k);
         d->SetQuestion(QStringLiteral("This page is in colour. Convert it to black and white?"));
         return shown(d);
       }},
      {"frmExViewer", "checking",
       [](frmMain& m, auto& k) {
         auto* f = keep<frmExViewer>(k);
         f->CheckMode(&m);
         return shown(f);
       }},
      {"TwainProgressWindow", "",
       [](frmMain& m, auto& k) {
         static std::atomic<bool> cancel{false};
         auto* w = keep<imaging::TwainProgressWindow>(k, &m, cancel);
         w->setPages(12);
         return shown(w);
       },
       Shown::MainOnly},
      {"ProgressWindow", "", [](frmMain&, auto& k) { return shown(keep<trovocr::ProgressWindow>(k)); },
       Shown::MainOnly},
      {"dlgSearch", "", [](frmMain& m, auto& k) { return shown(keep<dlgSearch>(k, &m)); }},
      {"dlgSearch", "advanced",
       [](frmMain& m, auto& k) {
         auto* d = keep<dlgSearch>(k, &m);
         d->cmdAdvSearch_Click();
         return shown(d);
       }},
      {"dlgSearchMsg", "",
       [](frmMain& m, auto& k) {
         return shown(keep<dlgSearchMsg>(k, static_cast<dlgSearch*>(nullptr), &m));
       }},
      {"Form", "splash", [](frmMain&, auto&) { return shown(frmSplash::Instance()); }},
      {"frmAbout", "", [](frmMain& m, auto& k) { return shown(keep<frmAbout>(k, &m)); }},
  };
  return table;
}

class AllWindows : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    storetest::ArchiveTest::SetUp();
    sessiontest::registerComponent();
    g_bActivated = false;
    g_bOccupied = false;
    g_bEcfMode = false;
    g_bEcfHidden = false;
    shell::Hooks() = {};
    shell::InstallProgramHooks();
    ui::InstallTextFitting();
    openArchive(QStringLiteral("Letters.dat"));
    addRow(QStringLiteral("Invoices"), 0, true);
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    Registry::SetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                        QStringLiteral("Database"), main_);
    window = std::make_unique<frmMain>();
    startup = std::make_unique<shell::MainStartup>(*window);
    startup->Create(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    startup->Activate();
  }
  void TearDown() override {
    settings::UnloadSettings();
    frmDebug::Unload();
    frmSplash::Unload();
    startup.reset();
    window.reset();
    shell::Hooks() = {};
    g_bActivated = false;
    storetest::ArchiveTest::TearDown();
  }
  std::unique_ptr<frmMain> window;
  std::unique_ptr<shell::MainStartup> startup;
};

// The start-up window sets up the program's log beside the program: run in
// a program folder of its own.
TEST_F(AllWindows, EveryTextFitsAndEveryControlShows) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  for (const Entry& e : entries()) {
    if (!shownHere(e)) continue;
    std::vector<std::shared_ptr<void>> keepAlive;
    QWidget* w = e.open(*window, keepAlive);
    ASSERT_NE(w, nullptr) << e.windowClass;
    const QString entry = QStringLiteral("%1 (%2)").arg(QLatin1String(e.windowClass),
                                                       QLatin1String(e.state));
    expectWhole(w, entry);
    // Windows it opened on its way are checked too.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != w && top != window.get() && top->isVisible() && !top->inherits("QMenu"))
        expectWhole(top, entry + QStringLiteral(" opened ") + top->objectName());
    if (w != window.get()) w->hide();
    settings::UnloadSettings();
    // Owned windows go before their owners.
    while (!keepAlive.empty()) keepAlive.pop_back();
  }
}

TEST(AllWindowsTable, NamesEveryWindowClassOfTheSources) {
  std::set<QString> listed;
  for (const Entry& e : entries()) listed.insert(QLatin1String(e.windowClass));
  // Windows: dialogs, main windows, forms named as forms, and plain widgets
  // made as windows.
  static const QRegularExpression windowClass(QStringLiteral(
      R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:QDialog|QMainWindow)\b|)"
      R"(class\s+((?:frm|dlg)\w+|\w*Window)\s*(?:final\s*)?:\s*public\s+QWidget\b)"));
  std::set<QString> found;
  QDirIterator it(QStringLiteral(SORTAVO_SOURCE_DIR), {QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // The maintenance tool and the setup launcher are programs of their own:
    // this table opens the windows of the main program.
    if (path.contains(QStringLiteral("/build")) || path.contains(QStringLiteral("/bench/")) ||
        path.contains(QStringLiteral("/dbmaint/")) || path.contains(QStringLiteral("/setup/")))
      continue;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString source = QString::fromUtf8(file.readAll());
    for (auto m = windowClass.globalMatch(source); m.hasNext();) {
      const auto match = m.next();
      found.insert(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1));
    }
  }
  ASSERT_GT(found.size(), 10u);
  for (const QString& name : found)
    EXPECT_TRUE(listed.count(name)) << name.toStdString() << " has no entry in the table";
}

}  // namespace
