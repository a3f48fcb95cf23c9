// The recognition library through the binding the programs use, with real
// Tesseract on pages drawn here. The library is one per process and keeps
// its working folder, languages and log file from call to call: a test sets
// those it relies on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "foundations/file_operations.h"
#include "platform/imaging/dib_packed.h"
#include "platform/imaging/global_memory.h"
#include "platform/imaging/image_holder.h"
#include "platform/ocr/ocr_wrapper.h"
#include "platform/ocr/text_pages.h"
#include "platform/ui/work_windows.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

// A packed bitmap of a page at 1, 8 or 24 bits, freed at the end of scope.
struct Dib {
  std::intptr_t handle = 0;
  Dib(const QImage& page, int bits) {
    const QImage::Format format = bits == 1   ? QImage::Format_Mono
                                  : bits == 8 ? QImage::Format_Grayscale8
                                              : QImage::Format_RGB888;
    imaging::ImageHolder holder;
    holder.setImage(imaging::ImageBuffer::fromQImage(page.convertToFormat(format)));
    handle = holder.ImgGetDib(imaging::kDibPackedGlobal);
  }
  ~Dib() { imaging::GlobalFree(handle); }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;
  unsigned char* bytes() const { return reinterpret_cast<unsigned char*>(handle); }
};

QString programOcrFolder() { return FileOperations::GetAppPath() + QStringLiteral("/Ocr"); }

// A folder holding links to some of the program folder's language files.
QString folderWith(const QStringList& languages) {
  const QString dir = testsupport::makeScratchDir(QStringLiteral("ocr"));
  for (const QString& lang : languages) {
    const QString file = lang + QStringLiteral(".traineddata");
    EXPECT_TRUE(QFile::link(QFileInfo(programOcrFolder() + '/' + file).canonicalFilePath(),
                            dir + '/' + file));
  }
  return dir;
}

QString readLog(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QImage smallPage(const QString& text) { return textpages::render(text, 300, 210, 80); }

}  // namespace

TEST(Trovocr3, ExportsExactlyTheNineNames) {
  const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
  ASSERT_FALSE(nm.isEmpty());
  QProcess process;
  process.start(nm, {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                     FileOperations::GetAppPath() + QStringLiteral("/libtrovocr3.so")});
  ASSERT_TRUE(process.waitForFinished());
  QSet<QString> names;
  for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() == 3 && parts[1] != "A") names << QString::fromLatin1(parts[2]);
  }
  const QSet<QString> expected{"SetLogFile",       "SetWorkingDir",    "InitEngine",
                               "OcrSetCaption",    "OcrSetProgress",   "SetLanguages",
                               "SetDocumentTotal", "SetDocumentIndex", "ProcessPageMem2"};
  EXPECT_EQ(names, expected);
}

TEST(Trovocr3, TheBuildLinksTheLanguageFiles) {
  for (const char* lang : {"eng", "nld", "deu", "fra", "ita", "spa"}) {
    const QFileInfo file(programOcrFolder() + '/' + lang + ".traineddata");
    EXPECT_TRUE(file.isSymLink() && file.exists()) << lang;
  }
}

// Run as a process of its own: the library keeps its engine and working
// folder for the life of the process, so "before InitEngine" holds only
// until the process's first start of the engine.
TEST(Trovocr3, DISABLED_NothingIsRecognisedBeforeInitEngineOrWithoutLanguageFiles) {
  const QString log = testsupport::makeScratchDir() + QStringLiteral("/ocr.log");
  trovocr3::SetLogFile(log);
  const Dib dib(smallPage(textpages::englishSample()), 8);
  int status = 0;
  EXPECT_TRUE(trovocr3::ProcessPageMem2(dib.handle, status).isEmpty());
  EXPECT_EQ(status, 1);
  EXPECT_EQ(trovocr3::OcrSetProgress(1, 2, 2), 1);  // progress calls are harmless

  // No working folder, an empty one, one with only unrelated files.
  EXPECT_EQ(trovocr3::InitEngine(0, QString()), 0);
  const QString empty = testsupport::makeScratchDir();
  trovocr3::SetWorkingDir(empty);
  EXPECT_EQ(trovocr3::InitEngine(0, QString()), 0);
  QFile other(empty + QStringLiteral("/osd.traineddata"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  EXPECT_EQ(trovocr3::InitEngine(0, QString()), 0);
  status = 0;
  EXPECT_TRUE(trovocr3::ProcessPageMem2(dib.handle, status).isEmpty());
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(readLog(log).contains(QStringLiteral("no language file")));
}

TEST(Trovocr3, NothingIsRecognisedBeforeInitEngineOrWithoutLanguageFiles) {
  const testsupport::ChildResult child = testsupport::runChildTest(QStringLiteral(
      "Trovocr3.DISABLED_NothingIsRecognisedBeforeInitEngineOrWithoutLanguageFiles"));
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST(Trovocr3, RecognisesRenderedEnglishAndDutchPages) {
  trovocr3::SetWorkingDir(programOcrFolder());
  ASSERT_NE(trovocr3::InitEngine(0, QStringLiteral("test")), 0);
  struct Case {
    int code;
    QString text;
    int bits;
  };
  const Case cases[] = {{1, textpages::englishSample(), 8},
                        {1, textpages::englishSample(), 1},
                        {1, textpages::englishSample(), 24},
                        {10, textpages::dutchSample(), 1},
                        {10, textpages::dutchSample(), 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << ", " << c.bits << " bits");
    trovocr3::SetLanguages(c.code, 0);
    const Dib dib(smallPage(c.text), c.bits);
    int status = 1;
    const QString text = trovocr3::ProcessPageMem2(dib.handle, status);
    EXPECT_EQ(status, 0);
    const textpages::WordScore score = textpages::wordsCorrect(c.text, text);
    EXPECT_GE(score.matched, score.total - 1) << text.toStdString();
    if (c.code == 10) {
      EXPECT_TRUE(text.contains(QStringLiteral("vóór")) && text.contains(QStringLiteral("Eén")))
          << text.toStdString();
    }
  }
}

TEST(Trovocr3, BlankPageGivesAnEmptyValidText) {
  trovocr3::SetWorkingDir(programOcrFolder());
  ASSERT_NE(trovocr3::InitEngine(0, QString()), 0);
  const Dib dib(smallPage(QString()), 1);
  int status = 1;
  EXPECT_TRUE(trovocr3::ProcessPageMem2(dib.handle, status).trimmed().isEmpty());
  EXPECT_EQ(status, 0);
}

TEST(Trovocr3, LanguagesLeftOutAreLoggedAndAChangedPairReloads) {
  const QString log = testsupport::makeScratchDir() + QStringLiteral("/ocr.log");
  trovocr3::SetLogFile(log);
  trovocr3::SetWorkingDir(folderWith({QStringLiteral("nld"), QStringLiteral("eng")}));
  trovocr3::SetLanguages(1, 0);  // English alone, as the library starts
  ASSERT_NE(trovocr3::InitEngine(0, QString()), 0);
  const Dib dib(smallPage(textpages::englishSample()), 8);
  auto recognise = [&] {
    int status = 1;
    const QString text = trovocr3::ProcessPageMem2(dib.handle, status);
    EXPECT_EQ(status, 0);
    return textpages::wordsCorrect(textpages::englishSample(), text).matched;
  };
  const int wordCount = textpages::wordsCorrect(textpages::englishSample(), {}).total;

  // German is not in the folder, 99 is no language: both left out, English
  // stays; a pair that gives the same languages loads nothing again.
  trovocr3::SetLanguages(2, 1);
  EXPECT_GE(recognise(), wordCount - 1);
  trovocr3::SetLanguages(99, 1);
  EXPECT_GE(recognise(), wordCount - 1);
  QString text = readLog(log);
  EXPECT_TRUE(text.contains(QStringLiteral("deu.traineddata missing")));
  EXPECT_TRUE(text.contains(QStringLiteral("unknown language code 99")));
  EXPECT_EQ(text.count(QStringLiteral("loading languages")), 0);  // eng since InitEngine

  trovocr3::SetLanguages(1, 10);
  recognise();
  trovocr3::SetLanguages(1, 10);
  recognise();
  text = readLog(log);
  EXPECT_EQ(text.count(QStringLiteral("loading languages eng+nld")), 1);

  // Nothing chosen is there: English when present.
  trovocr3::SetLanguages(3, 4);
  EXPECT_GE(recognise(), wordCount - 1);
  EXPECT_TRUE(readLog(log).contains(QStringLiteral("using eng")));
}

TEST(Trovocr3, WithoutEnglishTheFirstPresentLanguageIsUsed) {
  const QString log = testsupport::makeScratchDir() + QStringLiteral("/ocr.log");
  trovocr3::SetLogFile(log);
  trovocr3::SetWorkingDir(folderWith({QStringLiteral("nld")}));
  trovocr3::SetLanguages(1, 0);
  ASSERT_NE(trovocr3::InitEngine(0, QString()), 0);
  const Dib dib(smallPage(textpages::dutchSample()), 8);
  int status = 1;
  const QString text = trovocr3::ProcessPageMem2(dib.handle, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(text.contains(QStringLiteral("vóór")));
  EXPECT_TRUE(readLog(log).contains(QStringLiteral("using nld")));
}

TEST(Trovocr3, ALyingBitmapHeaderIsRefused) {
  trovocr3::SetWorkingDir(programOcrFolder());
  ASSERT_NE(trovocr3::InitEngine(0, QString()), 0);
  struct Lie {
    const char* what;
    int offset;
    int size;  // 2 or 4 bytes
    std::int64_t value;
  };
  const Lie lies[] = {
      {"taller than the block", 8, 4, -4000},
      {"bottom-up and taller", 8, 4, 4000},
      {"wider than the block", 4, 4, 20000},
      {"huge width", 4, 4, 0x7fffffff},
      {"lowest height", 8, 4, INT32_MIN},
      {"zero width", 4, 4, 0},
      {"header size 12", 0, 4, 12},
      {"32 bits", 14, 2, 32},
      {"4 bits", 14, 2, 4},
      {"compressed", 16, 4, 1},
      {"long colour table", 32, 4, 300},
      {"image size too small", 20, 4, 16},
  };
  for (const Lie& lie : lies) {
    SCOPED_TRACE(lie.what);
    const Dib dib(smallPage(QStringLiteral("Header")), 8);
    for (int i = 0; i < lie.size; ++i) {
      dib.bytes()[lie.offset + i] = static_cast<unsigned char>(std::uint64_t(lie.value) >> (8 * i));
    }
    int status = 0;
    EXPECT_TRUE(trovocr3::ProcessPageMem2(dib.handle, status).isEmpty());
    EXPECT_EQ(status, 1);
  }
  int status = 0;
  trovocr3::ProcessPageMem2(0, status);
  EXPECT_EQ(status, 1);
}

QWidget* progressWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("trovocr3Progress")) return w;
  }
  return nullptr;
}

// The program that loaded the library decides whether its window appears
// and takes the focus; the recognition and its Cancel state go on the same.
TEST(Trovocr3, TheProgramsRuleKeepsTheWindowHiddenOrOutOfTheFocus) {
  struct RuleBack {
    ~RuleBack() { ui::SetWorkWindowRule({}); }
  } ruleBack;
  trovocr3::SetWorkingDir(programOcrFolder());
  ASSERT_NE(trovocr3::InitEngine(0, QString()), 0);
  trovocr3::SetLanguages(1, 0);
  const struct {
    ui::WorkWindowPermission rule;
    int mode;
  } cases[] = {{{false, false}, 1}, {{false, false}, 4}, {{true, false}, 1}, {{true, false}, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "appear " << c.rule.appear << ", mode " << c.mode);
    ui::SetWorkWindowRule([&c] { return c.rule; });
    ASSERT_EQ(trovocr3::OcrSetProgress(0, 0, c.mode), 1);
    QWidget* window = progressWindow();
    if (c.rule.appear) {
      ASSERT_NE(window, nullptr);
      EXPECT_TRUE(window->isVisible());
      EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    } else {
      EXPECT_TRUE(window == nullptr || !window->isVisible());
    }
    trovocr3::SetDocumentTotal(1);
    trovocr3::SetDocumentIndex(1);
    EXPECT_EQ(trovocr3::OcrSetProgress(1, 1, 2), 1);  // not cancelled
    const Dib dib(smallPage(QStringLiteral("Quarterly invoice received")), 8);
    int status = 1;
    const QString text = trovocr3::ProcessPageMem2(dib.handle, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("invoice"))) << text.toStdString();
    EXPECT_EQ(trovocr3::OcrSetProgress(1, 1, 2), 1);
    EXPECT_EQ(trovocr3::OcrSetProgress(0, 0, 3), 1);
    if (QWidget* w = progressWindow()) {
      EXPECT_FALSE(w->isVisible());
    }
  }
}

TEST(Trovocr3, CancelInTheProgressWindowWhileTheOwnerIsDisabled) {
  const QString log = testsupport::makeScratchDir() + QStringLiteral("/ocr.log");
  trovocr3::SetLogFile(log);
  QWidget owner;
  owner.resize(400, 300);
  owner.show();
  owner.setEnabled(false);  // the main window while the program is busy
  trovocr3::SetWorkingDir(programOcrFolder());
  ASSERT_NE(trovocr3::InitEngine(std::intptr_t(owner.winId()), QString()), 0);
  trovocr3::OcrSetCaption(4, QStringLiteral("Stop"));
  trovocr3::OcrSetCaption(3, QStringLiteral("Page %d of %d"));
  trovocr3::SetDocumentTotal(3);
  trovocr3::SetDocumentIndex(2);
  EXPECT_EQ(trovocr3::OcrSetProgress(0, 0, 1), 1);

  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("trovocr3Progress")) window = w;
  }
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->parentWidget(), nullptr);
  EXPECT_EQ(window->windowHandle()->transientParent(), owner.windowHandle());
  auto* cancel = window->findChild<QPushButton*>(QStringLiteral("cancel"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("Stop"));
  EXPECT_TRUE(cancel->isEnabled());
  QStringList labels;
  for (const QLabel* label : window->findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("Page 2 of 3"))) << labels.join('|').toStdString();

  // The click arrives through the caller's event loop while the page is read.
  const Dib dib(textpages::render(textpages::englishSample().repeated(6), 300), 8);
  bool clicked = false;
  int nestedStatus = 0;
  QTimer::singleShot(0, cancel, [&] {
    // A page asked for while one is being read is refused, not queued.
    trovocr3::ProcessPageMem2(dib.handle, nestedStatus);
    clicked = true;
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  int status = 0;
  EXPECT_TRUE(trovocr3::ProcessPageMem2(dib.handle, status).isEmpty());
  EXPECT_TRUE(clicked);
  EXPECT_EQ(nestedStatus, 1);
  EXPECT_EQ(status, -1);
  // The engine stopped on its own monitor, long before the page was read.
  static const QRegularExpression stoppedAt(QStringLiteral("recognition cancelled at (\\d+)%"));
  const QRegularExpressionMatch match = stoppedAt.match(readLog(log));
  ASSERT_TRUE(match.hasMatch());
  EXPECT_LT(match.captured(1).toInt(), 50);
  // The driver learns of it between pages too; the next page is not read.
  EXPECT_EQ(trovocr3::OcrSetProgress(1, 3, 2), 0);
  status = 0;
  trovocr3::ProcessPageMem2(dib.handle, status);
  EXPECT_EQ(status, -1);

  // Opening the window again starts afresh.
  EXPECT_EQ(trovocr3::OcrSetProgress(0, 0, 1), 1);
  EXPECT_EQ(trovocr3::OcrSetProgress(1, 3, 2), 1);
  const Dib small(smallPage(textpages::englishSample()), 1);
  trovocr3::ProcessPageMem2(small.handle, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(trovocr3::OcrSetProgress(0, 0, 3), 1);
  EXPECT_FALSE(window->isVisible());

  // Preparing: a busy bar until positions arrive.
  auto* documentBar = window->findChild<QProgressBar*>(QStringLiteral("document"));
  ASSERT_NE(documentBar, nullptr);
  EXPECT_EQ(trovocr3::OcrSetProgress(0, 0, 4), 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(documentBar->maximum(), 0);
  EXPECT_EQ(trovocr3::OcrSetProgress(2, 5, 2), 1);
  EXPECT_EQ(documentBar->maximum(), 5);
  EXPECT_EQ(documentBar->value(), 2);
  trovocr3::OcrSetProgress(0, 0, 3);
}

namespace {

// The progress window shown and hidden again, as after a recognition, and
// then another window closed and destroyed (that is what first makes some of
// Qt's own globals), so that the process's end finds it loaded.
void showAndHideTheProgressWindow() {
  EXPECT_EQ(trovocr3::OcrSetProgress(0, 0, 1), 1);
  EXPECT_EQ(trovocr3::OcrSetProgress(0, 0, 3), 1);
  {
    QWidget other;
    other.show();
    QCoreApplication::processEvents();
  }
  std::printf("window loaded\n");
  std::fflush(stdout);
}

}  // namespace

// Child: exit() with the window loaded, as the display's loss ends a program.
TEST(Trovocr3, DISABLED_ExitWithTheApplicationUp) {
  showAndHideTheProgressWindow();
  std::exit(0);
}

// Child: the test ends with the window loaded; the test program's main then
// destroys the application object and returns.
TEST(Trovocr3, DISABLED_EndAfterTheApplicationObject) { showAndHideTheProgressWindow(); }

TEST(Trovocr3, ALoadedProgressWindowNeverCrashesTheEnd) {
  EXPECT_EQ(testsupport::uncleanEnds(QStringLiteral("Trovocr3"), QStringLiteral("window loaded\n")),
            QString());
}

// Child: exit(), as the display's loss gives it, from the interface thread
// inside the page's event loop while the page's worker still reads it.
TEST(Trovocr3, DISABLED_ExitWhileAPageIsRead) {
  trovocr3::SetWorkingDir(programOcrFolder());
  trovocr3::SetLanguages(1, 0);
  ASSERT_NE(trovocr3::InitEngine(0, QString()), 0);
  ASSERT_EQ(trovocr3::OcrSetProgress(0, 0, 1), 1);
  QProgressBar* bar = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("trovocr3Progress")) {
      bar = w->findChild<QProgressBar*>(QStringLiteral("recognition"));
    }
  }
  ASSERT_NE(bar, nullptr);
  // A full page: seconds of reading after the first word. The bar follows
  // the engine's own progress, so a part shown means the worker is at it.
  const Dib dib(textpages::render(textpages::englishSample().repeated(12), 300), 8);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [bar] {
    if (bar->value() > 0 && bar->value() < 100) {
      std::printf("page being read\n");
      std::fflush(stdout);
      std::exit(3);
    }
  });
  watch.start(5);
  int status = 1;
  trovocr3::ProcessPageMem2(dib.handle, status);
  ADD_FAILURE() << "the page was read (status " << status << ") before the exit came";
}

TEST(Trovocr3, AnExitWhileAPageIsReadEndsCleanly) {
  const testsupport::ChildResult child =
      testsupport::runChildTest(QStringLiteral("Trovocr3.DISABLED_ExitWhileAPageIsRead"), 90000);
  const QString faults = testsupport::uncleanExit(child, 3, QStringLiteral("page being read\n"));
  EXPECT_TRUE(faults.isEmpty()) << faults.toStdString();
}
