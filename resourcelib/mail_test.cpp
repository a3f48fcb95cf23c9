// Mail through the library's exports, with a recording xdg-email first on
// PATH. The library looks for xdg-email when it is loaded, and deletes the
// files of mails handed over when the process ends, so each case runs in a
// child process of its own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <thread>
#include <vector>

#include "resourcelib/service_test_util.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

using servicetest::eventually;
using servicetest::ServiceLibrary;
using Arguments = QList<QByteArray>;

// Records each call's arguments in records/call<n>, each followed by a NUL
// byte. While records/hold exists the call waits; records/exit holds the
// exit code to give.
const char* kRecorder = R"(#!/bin/sh
dir="$XDG_EMAIL_RECORDS"
n=0
while [ -e "$dir/call$n" ]; do n=$((n+1)); done
for a in "$@"; do printf '%s\000' "$a"; done > "$dir/partial$n"
mv "$dir/partial$n" "$dir/call$n"
while [ -e "$dir/hold" ]; do sleep 0.01; done
code=0
[ -f "$dir/exit" ] && read code < "$dir/exit"
exit "$code"
)";

// The parent test sets these variables for its child process, so the helpers below that build on
// them point at the folders of that one run.
QString env(const char* name) { return qEnvironmentVariable(name); }
QString records() { return env("XDG_EMAIL_RECORDS"); }
QString caseDir() { return env("MAIL_CASE_DIR"); }
QString logPath() { return caseDir() + "/sortavo.log"; }
QByteArray log() { return servicetest::readAll(logPath()); }

// The recorder ends each argument with a NUL, so "a\0b\0" splits into "a", "b" and one empty piece
// too many. Dropping just that piece keeps a truly empty argument visible. A missing record also
// reads as an empty list, so a test waits for the call before it compares.
Arguments recordedCall(int n) {
  Arguments arguments = servicetest::readAll(records() + QString("/call%1").arg(n)).split('\0');
  if (!arguments.isEmpty()) arguments.removeLast();  // after the last NUL
  return arguments;
}
// The recorder writes to partial<n> and renames it to call<n> when done, so a counted call has its
// whole argument list on disk.
int callCount() { return int(QDir(records()).entryList({"call*"}, QDir::Files).size()); }

// Takes and returns raw bytes and uses the POSIX calls, because a name such as caf\xe9.txt is not
// valid UTF-8 and may not survive a trip through QString. The path comes back even when creation
// failed; the failure is then already reported.
QByteArray makeFile(const QByteArray& name) {
  const QByteArray path = QFile::encodeName(caseDir()) + '/' + name;
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0) << path.constData();
  if (fd >= 0) {
    EXPECT_EQ(::write(fd, "scan", 4), 4);
    ::close(fd);
  }
  return path;
}
bool exists(const QByteArray& path) { return ::access(path.constData(), F_OK) == 0; }

// Counts over the whole log since the child began, so successive mails in one test wait for 1, 2,
// 3 and so on.
bool logHolds(int count, const char* text) {
  return eventually([&] { return log().count(text) >= count; });
}

// The files every child makes: names with blanks, a percent sign, quotes, a
// leading "-" and a byte that is not UTF-8; and one that does not exist.
struct Files {
  // The initialisers create the files, so declaring a Files object is enough to put them in the
  // case folder.
  QByteArray percent = makeFile("100% scan.tif");
  QByteArray quoted = makeFile("it's \"quoted\" & blank.pdf");
  QByteArray dash = makeFile("-leading dash.txt");
  QByteArray latin1 = makeFile("caf\xe9.txt");
  // Only a path: nothing is created, which gives the removal step a file that it cannot delete.
  QByteArray missing = QFile::encodeName(caseDir()) + "/missing.tif";
};

// The cases carry DISABLED_ so that a plain test run skips them; the Mail fixture below starts
// each by name with its own environment. That environment has to be in place before the process
// starts, since constructing lib loads the library, which then looks for xdg-email once.
class MailChild : public testing::Test {
 protected:
  // The log is switched on before the first mail, which lets the tests match the log from its very
  // first character.
  void SetUp() override {
    ASSERT_TRUE(lib.complete());
    lib.enableLog(logPath().toUtf8().constData());
  }
  ServiceLibrary lib;
};

TEST_F(MailChild, DISABLED_HandsMailsOver) {
  Files f;
  lib.mailClearAttach();
  lib.mailAttach(nullptr);  // attaches nothing
  for (const QByteArray& p : {f.percent, f.quoted, f.dash, f.latin1, f.missing}) {
    lib.mailAttach(p.constData());
  }
  // The blanks around the address are trimmed and the empty subject yields no --subject option,
  // while the line break inside the body has to arrive unchanged.
  lib.mailSend("  archive@example.org\t\n", "", "Documents:\r\nscan 1", 1);
  // The line is logged after the recorder has exited, so the record can be read without further
  // waiting.
  ASSERT_TRUE(logHolds(1, "Mail: Sent: [0]\r\n")) << log().constData();
  EXPECT_EQ(recordedCall(0),
            Arguments({"--utf8", "--body", "Documents:\r\nscan 1", "--attach", f.percent,
                       "--attach", f.quoted, "--attach", f.dash, "--attach", f.latin1, "--attach",
                       f.missing, "--to", "archive@example.org"}));

  // An attachment added while a mail is on its way belongs to the next one.
  const QByteArray early = makeFile("early.txt"), late = makeFile("late.txt");
  lib.mailAttach(early.constData());
  // Creates an empty file that keeps the recorder from exiting once it has recorded its call. This
  // holds the second mail in progress for as long as the test needs.
  ASSERT_TRUE(QFile(records() + "/hold").open(QIODevice::WriteOnly));
  lib.mailSend("-x\nsecond line", "Subject\nwith newline", "", 0);
  // Two records, call0 and call1, mean that the second mail's arguments are fixed although its
  // send has not finished. The late file is attached inside that window.
  ASSERT_TRUE(eventually([] { return callCount() == 2; }));
  lib.mailAttach(late.constData());
  QFile::remove(records() + "/hold");
  ASSERT_TRUE(logHolds(2, "Mail: Sent: [0]\r\n"));
  EXPECT_EQ(recordedCall(1), Arguments({"--utf8", "--subject", "Subject\nwith newline", "--attach",
                                        early, "--to", "-x\nsecond line"}));
  // Null strings arrive as empty ones, so the call has no --to, --subject or --body. It does carry
  // late.txt, which the previous send left in the list.
  lib.mailSend(nullptr, nullptr, nullptr, 0);
  ASSERT_TRUE(logHolds(3, "Mail: Sent: [0]\r\n"));
  EXPECT_EQ(recordedCall(2), Arguments({"--utf8", "--attach", late}));
  lib.mailSend("   ", "", "", 1);  // the list was emptied by the send
  ASSERT_TRUE(logHolds(4, "Mail: Sent: [0]\r\n"));
  EXPECT_EQ(recordedCall(3), Arguments({"--utf8"}));

  // Handed over: the mail program may still read them until the process ends.
  for (const QByteArray& p : {f.percent, f.quoted, f.dash, f.latin1, early, late}) {
    EXPECT_TRUE(exists(p)) << p.constData();
  }
  // The anchored match below allows four repeats of these three lines and nothing else, which also
  // shows that no file removal was logged while the process was running.
  static const QRegularExpression oneMail(
      R"(Mail: Executing thread \d+\r\nMail: Open dialog...\r\nMail: Sent: \[0\]\r\n)");
  EXPECT_TRUE(QRegularExpression("\\A(" + oneMail.pattern() + "){4}\\z")
                  .match(QString::fromUtf8(log()))
                  .hasMatch())
      << log().constData();
}

// A non-zero exit of the mail program counts as a failed hand-over. The recorder's 3 does not
// reach the log: send() turns it into 2.
TEST_F(MailChild, DISABLED_FailedHandOverDeletesAtOnce) {
  Files f;
  QFile exitCode(records() + "/exit");
  ASSERT_TRUE(exitCode.open(QIODevice::WriteOnly));
  exitCode.write("3\n");
  // Closing writes the buffered text out, so the recorder finds the code when the mail starts it.
  exitCode.close();
  lib.mailAttach(f.percent.constData());
  // Placed between two real files so that a failed removal has to be followed by a further one.
  lib.mailAttach(f.missing.constData());
  lib.mailAttach(f.dash.constData());
  lib.mailSend("archive@example.org", "Scan", "", 1);
  // "2Mail:" is no slip: the error message has no line end, so the next log line starts right
  // behind the code.
  const QRegularExpression expected(
      R"(\AMail: Executing thread \d+\r\nMail: Open dialog...\r\nMail: Sent: \[2\]\r\n)"
      R"(E-mail kon niet worden verstuurd!\r\n\r\n MAPI code: 2Mail: Removing temporary files...\r\n)"
      R"(Mail: Error: could not remove temp file!\r\n\z)");
  ASSERT_TRUE(eventually([&] { return expected.match(QString::fromUtf8(log())).hasMatch(); }))
      << log().constData();
  EXPECT_FALSE(exists(f.percent));
  EXPECT_FALSE(exists(f.dash));
  EXPECT_TRUE(exists(f.quoted));  // never attached
}

// With no program found, send() returns -1 before it logs anything, so neither "Open dialog" nor
// "Sent" may appear between the thread line and the error.
TEST_F(MailChild, DISABLED_WithoutXdgEmail) {
  Files f;
  lib.mailAttach(f.percent.constData());
  lib.mailSend("archive@example.org", "Scan", "Body", 1);
  const QRegularExpression expected(
      R"(\AMail: Executing thread \d+\r\nE-mail kon niet worden verstuurd!\r\n\r\n MAPI code: -1)"
      R"(Mail: Removing temporary files...\r\n\z)");
  ASSERT_TRUE(eventually([&] { return expected.match(QString::fromUtf8(log())).hasMatch(); }))
      << log().constData();
  EXPECT_FALSE(exists(f.percent));
  lib.mailAttach(f.quoted.constData());
  lib.mailSend("archive@example.org", "", "", 0);
  // The first send already logged this text once, so only a count of 2 proves that the second one
  // has failed too.
  ASSERT_TRUE(logHolds(2, "MAPI code: -1"));
  EXPECT_TRUE(exists(f.quoted));
  EXPECT_FALSE(log().contains("Open dialog"));
}

// Attaching and sending are two separate steps, so threads may interleave: if two attach before
// either sends, one mail takes both files and the other none. The test therefore checks the files
// of all mails together, not one file per mail.
TEST_F(MailChild, DISABLED_ConcurrentSendsLoseNoAttachment) {
  constexpr int kSenders = 8;
  std::vector<QByteArray> files;
  for (int i = 0; i < kSenders; ++i) files.push_back(makeFile(QByteArray::number(i) + ".tif"));
  std::vector<std::thread> senders;
  for (int i = 0; i < kSenders; ++i) {
    // i is captured by value because the loop goes on changing it; files is complete before the
    // first thread starts and is only read from then on.
    senders.emplace_back([&, i] {
      lib.mailAttach(files[i].constData());
      lib.mailSend("archive@example.org", "", "", 0);
    });
  }
  // This ends the callers only. The mails run on worker threads of the library, hence the wait on
  // the log that follows.
  for (auto& t : senders) t.join();
  ASSERT_TRUE(logHolds(kSenders, "Mail: Sent: [0]\r\n"));
  // The recorder takes the first free number, which works without a lock because the library runs
  // one mail program at a time.
  ASSERT_EQ(callCount(), kSenders);
  std::vector<QByteArray> attached;
  for (int n = 0; n < kSenders; ++n) {
    const Arguments call = recordedCall(n);
    // The bound i + 1 leaves room for the path that follows each --attach.
    for (int i = 0; i + 1 < call.size(); ++i) {
      if (call[i] == "--attach") attached.push_back(call[i + 1]);
    }
  }
  // The order of the mails depends on thread timing, so both lists are sorted before they are
  // compared.
  std::sort(attached.begin(), attached.end());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(attached, files);
}

// The parent side: a case folder, the recorder first on PATH.
class Mail : public testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::makeScratchDir("mail");
    for (const char* sub : {"bin", "records", "case"}) QDir(root).mkpath(sub);
    QFile script(root + "/bin/xdg-email");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(kRecorder);
    script.close();
    // The library runs the script as a program, which needs the execute permission.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The recorder's folder goes in front of the normal PATH, not in its place, because the script
  // itself needs tools such as mv and sleep. Without the recorder, PATH is just the empty records
  // folder, so an xdg-email installed on the machine is not found either.
  testsupport::ChildResult run(const char* child, bool withRecorder = true) {
    const QString path =
        withRecorder ? root + "/bin:" + qEnvironmentVariable("PATH") : root + "/records";
    return testsupport::runChildTest(QString("MailChild.DISABLED_") + child, 30000,
                                     {"PATH=" + path, "XDG_EMAIL_RECORDS=" + root + "/records",
                                      "MAIL_CASE_DIR=" + root + "/case"});
  }
  // A name that is not UTF-8 is beyond the temporary folder's own removal.
  void TearDown() override {
    ::unlink((QFile::encodeName(root) + "/case/caf\xe9.txt").constData());
  }
  QString casePath(const QByteArray& name) { return root + "/case/" + QFile::decodeName(name); }
  QString root;
};

// The removal happens in the library's destructor function as the child exits, so only the parent
// can see its effect.
TEST_F(Mail, HandsMailsOverAndDeletesTheirFilesWhenTheProcessEnds) {
  const auto result = run("HandsMailsOver");
  ASSERT_TRUE(result.passed()) << result.output.toStdString();
  for (const char* deleted :
       {"100% scan.tif", "it's \"quoted\" & blank.pdf", "-leading dash.txt"}) {
    EXPECT_FALSE(QFileInfo::exists(casePath(deleted))) << deleted;
  }
  // Checked by its bytes, as casePath() would take the name through QString.
  EXPECT_NE(::access((QFile::encodeName(root) + "/case/caf\xe9.txt").constData(), F_OK), 0);
  // Sent without the delete flag: kept.
  EXPECT_TRUE(QFileInfo::exists(casePath("early.txt")));
  EXPECT_TRUE(QFileInfo::exists(casePath("late.txt")));
  const QByteArray log = servicetest::readAll(root + "/case/sortavo.log");
  // One removal pass covers the files of all mails that asked for it. The single error line
  // belongs to missing.tif.
  EXPECT_TRUE(
      log.endsWith("Mail: Sent: [0]\r\nMail: Removing temporary files...\r\n"
                   "Mail: Error: could not remove temp file!\r\n"))
      << log.constData();
}

TEST_F(Mail, FailedHandOverDeletesAtOnce) {
  const auto result = run("FailedHandOverDeletesAtOnce");
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

TEST_F(Mail, WithoutXdgEmailEverySendFails) {
  const auto result = run("WithoutXdgEmail", false);
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
  // No record at all: the recorder was on disk but never ran.
  EXPECT_EQ(QDir(root + "/records").entryList(QDir::Files), QStringList());
}

TEST_F(Mail, ConcurrentSendsLoseNoAttachment) {
  const auto result = run("ConcurrentSendsLoseNoAttachment");
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

}  // namespace
