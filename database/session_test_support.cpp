/*
 * Helpers shared by session tests: hooks that note each call as text, a second process that keeps
 * a database open, and small functions for files, texts and logs. The hooks hold a shared pointer
 * to one Calls object, so a test can read the list after handing them over. Holder starts the
 * running test program again with only the disabled test below, passes its settings through the
 * environment and waits for "HELD". Closing that process's input ends it.
 */
#include "database/session_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

#include "database/archive_passwords.h"
#include "foundations/lanuage.h"
#include "platform/dao/database.h"

namespace sessiontest {

namespace {

// Waits for the program to end and gives its exit code; a failed start or a crash gives a negative
// number.
int regsvr(const QStringList& args) {
  return QProcess::execute(QCoreApplication::applicationDirPath() + "/sortavo_regsvr", args);
}

// canonicalFilePath resolves links and gives an empty string when the file does not exist.
QString library() {
  return QFileInfo(QCoreApplication::applicationDirPath() + "/libvmdbconvert.so")
      .canonicalFilePath();
}

}  // namespace

// A failed ASSERT_EQ leaves only this function; the calling test runs on.
void registerComponent() { ASSERT_EQ(regsvr({library()}), 0); }
void unregisterComponent() { ASSERT_EQ(regsvr({"-u", library()}), 0); }

database::MainSessionHooks recordingHooks(const std::shared_ptr<Calls>& c) {
  database::MainSessionHooks h;
  h.foldersLoad = [c](qint32 id, qint32 nId, bool tab, bool parent) {
    c->list << QStringLiteral("FoldersLoad(%1,%2,%3,%4)").arg(id).arg(nId).arg(tab).arg(parent);
  };
  h.clearTreeAndList = [c] { c->list << "ClearTreeAndList"; };
  h.clearSearchResults = [c] { c->list << "ClearSearchResults"; };
  h.searchSetSearchDescription = [c](bool d) {
    c->list << QStringLiteral("dlgSearch.SetSearchDescription(%1)").arg(d);
  };
  h.searchDoRefresh = [c] { c->list << "dlgSearch.DoRefresh"; };
  h.newPicSetSearchDescription = [c](bool d) {
    c->list << QStringLiteral("dlgNewPic.SetSearchDescription(%1)").arg(d);
  };
  // The list gets only the name; the text is kept apart for tests that compare it.
  h.setSearchResultInfo = [c](const QString& s) {
    c->list << "m_sSearchResultInfo";
    c->searchResultInfo = s;
  };
  h.clearUndo = [c] { c->list << "ClearUndo"; };
  h.clearMainImage = [c] { c->list << "lMain.Clear"; };
  h.deInitViewer = [c] { c->list << "DeInitViewer"; };
  h.showViewer = [c](bool v) { c->list << QStringLiteral("ShowViewer(%1)").arg(v); };
  h.setCaption = [c] { c->list << "SetCaption"; };
  h.setUserMode = [c](bool a) { c->list << QStringLiteral("SetUserMode(%1)").arg(a); };
  // Answers from the field at call time and is not noted in the list.
  h.adminMode = [c] { return c->admin; };
  h.setupMRU = [c] { c->list << "SetupMRU"; };
  return h;
}

struct Holder::Process {
  QProcess process;
};

Holder::Holder(const QString& path, bool exclusive, const QString& password)
    : process_(std::make_unique<Process>()) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOLD_DB", path);
  env.insert("HOLD_EXCLUSIVE", exclusive ? "1" : "0");
  env.insert("HOLD_PWD", password);
  process_->process.setProcessEnvironment(env);
  process_->process.start(
      QCoreApplication::applicationFilePath(),
      {"--gtest_filter=SessionHolder.DISABLED_Hold", "--gtest_also_run_disabled_tests"});
  if (!process_->process.waitForStarted()) return;
  QByteArray out;
  // Output may arrive in pieces and starts with the test framework's own lines, so it is collected
  // until "HELD" appears. The 30 seconds apply to each wait, not to the whole.
  while (!out.contains("HELD") && process_->process.waitForReadyRead(30000)) {
    out += process_->process.readAllStandardOutput();
  }
  held_ = out.contains("HELD");
}

Holder::~Holder() {
  // The end of input stops the read loop in the other process; waiting then lets it close the
  // database first.
  process_->process.closeWriteChannel();
  process_->process.waitForFinished(30000);
}

// Holds HOLD_DB open until its input closes.
TEST(SessionHolder, DISABLED_Hold) {
  dao::Database db = dao::Database::open(qEnvironmentVariable("HOLD_DB"),
                                         qEnvironmentVariable("HOLD_EXCLUSIVE") == "1", false,
                                         ";PWD=" + qEnvironmentVariable("HOLD_PWD"));
  std::printf("HELD\n");
  // Output to a pipe is buffered, so without the flush the parent would wait in vain.
  std::fflush(stdout);
  char c = 0;
  while (std::fread(&c, 1, 1, stdin) == 1) {
  }
}

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  // The marker text tells a file that cannot be opened from an empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Replaces existing content, and returns the path even when the file could not be opened.
QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

}  // namespace sessiontest

#include "foundations/test_colour_log.h"
namespace sessiontest {
std::string dump(const ColourLog& log) {
  std::string out;
  for (const auto& l : log.lines()) out += l.first.toStdString() + "\n";
  return out;
}
}  // namespace sessiontest

namespace sessiontest {

QString text(int number) { return Lanuage::GetText(number, QString()); }
QString format(int number, const QVariantList& args) {
  return Lanuage::FormatText(text(number), args);
}
QString v5() { return archive::connectString(archive::PasswordRole::Version5); }

}  // namespace sessiontest
