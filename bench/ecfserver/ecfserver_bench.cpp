// Commands through the real program in hidden command mode, each answered
// before the next is sent, against anchors measured in the same run:
//  - an empty command (ACCESSTYPE, "[60]" answered "<NUM>1") against the
//    same exchange over a bare Unix-domain socket: one 32-byte round trip
//    for each of the command's 14 window messages (start, 4 bytes, end to
//    the program; start, 6 bytes, end back);
//  - 1,000 SETNAME commands on one document against the same 1,000 UPDATEs
//    of its Name done directly with SQLite on the same archive file;
//  - a mix of FOLDERID, DBNAME, GETVPATHID and PRINT 4, printed for
//    information.
//
//   ecfserver_bench [--rounds N]      (from the program folder)

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_smoke.h"
#include "bench/ecf/bare_round_trips.h"
#include "commandlib/client/ecf_client.h"
#include "platform/dao/dutch_collation.h"
#include "testsupport/program_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// "[60]" and "<NUM>1", each framed by a start and an end message.
constexpr int kEmptyCommandMessages = (4 + 2) + (6 + 2);

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

int fail(const std::string& what) {
  std::fprintf(stderr, "ecfserver_bench: %s\n", what.c_str());
  return 1;
}

// Sends every text `rounds` times, each answered before the next; the
// seconds taken, or -1 on a reply not starting with its prefix.
double drive(ecfclient::EcfClient& client, const std::vector<std::pair<std::string, std::string>>& texts,
             int rounds, std::string* error) {
  const auto start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (const auto& [text, prefix] : texts) {
      const auto reply = client.Command(text, 10000, error);
      if (!reply || reply->rfind(prefix, 0) != 0) {
        *error = text + " answered " + reply.value_or("nothing") + " " + *error;
        return -1;
      }
    }
  }
  return seconds(start);
}

std::string nameText(int i) { return "Bench name " + std::to_string(i); }

// The SETNAME commands' updates done directly: the seconds of `count`
// single-statement UPDATEs (each its own transaction, as each command's),
// -1 on a failure; `last` receives the name then stored.
double directUpdates(const std::string& path, int id, int count, std::string& last, std::string* error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    *error = "cannot open the archive: " + std::string(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return -1;
  }
  sqlite3_busy_timeout(db, 10000);
  dao::detail::registerDutchCollation(db);  // the order of the archive's text indexes
  double elapsed = -1;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(db, "UPDATE Folders SET Name = ?1 WHERE ID = ?2", -1, &update, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT Name FROM Folders WHERE ID = ?1", -1, &select, nullptr) == SQLITE_OK) {
    bool ok = true;
    const auto start = Clock::now();
    for (int i = 0; i < count && ok; ++i) {
      const std::string name = nameText(i);
      sqlite3_bind_text(update, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(update, 2, id);
      ok = sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db) == 1;
      sqlite3_reset(update);
    }
    if (ok) elapsed = seconds(start);
    sqlite3_bind_int(select, 1, id);
    if (sqlite3_step(select) == SQLITE_ROW)
      last = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
  }
  if (elapsed < 0) *error = "direct updates failed: " + std::string(sqlite3_errmsg(db));
  sqlite3_finalize(update);
  sqlite3_finalize(select);
  sqlite3_close(db);
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rounds = bench::size(25, 2);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  const int emptyCommands = bench::size(2000, 20);
  const int fieldSets = bench::size(1000, 20);

  QTemporaryDir root;
  for (const char* sub : {"config/Velmora", "tmp", "runtime", "program", "db", "files"})
    QDir().mkpath(root.path() + "/" + sub);
  QFile::setPermissions(root.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config"));
  qputenv("TMPDIR", QFile::encodeName(root.path() + "/tmp"));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path() + "/runtime"));
  qputenv("QT_QPA_PLATFORM", "offscreen");

  // The document whose name the field sets change.
  const QString page = root.path() + "/files/page.png";
  QImage image(320, 240, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  if (!image.save(page)) return fail("cannot write " + page.toStdString());

  // A program folder of its own (the program copied: its folder holds its
  // log), with the installer's registrations.
  const QString bin = QCoreApplication::applicationDirPath();
  const QString program = root.path() + "/program";
  if (!testsupport::fillProgramFolder(bin, program, "sortavo_main"))
    return fail("sortavo_main could not be copied into a program folder");
  if (const QString error = testsupport::registerInstalledComponents(bin); !error.isEmpty())
    return fail(error.toStdString());

  QProcess main;
  // Its standard output unread would fill the pipe and stop it.
  main.setStandardOutputFile(QProcess::nullDevice());
  // The offscreen platform's notes would bury the figures.
  main.setStandardErrorFile(QProcess::nullDevice());
  main.start(program + "/sortavo_main", {"-ecf", "-hidden"});
  ecfclient::EcfClient client;
  std::string error;
  // A generous limit for a busy machine; a program that ended is told at once.
  QDeadlineTimer up(120000);
  while (!client.Connect(1000, &error)) {
    if (main.state() == QProcess::NotRunning || main.waitForFinished(0))
      return fail("the program ended before it listened (exit code " + std::to_string(main.exitCode()) + ")");
    if (up.hasExpired()) return fail("the program did not listen: " + error);
    QThread::msleep(100);
  }
  const std::string db = (root.path() + "/db/bench.dat").toStdString();
  if (drive(client, {{"[8](" + db + ")", "<BOOL>1"},
                     {"[11](\\Inbox\\2024\\March)", "<NUM>"},
                     {"[11](\\Inbox\\2025)", "<NUM>"}},
            1, &error) < 0)
    return fail(error);
  const auto imported = client.Command("[43](\\Bench\\Fields)(" + page.toStdString() + ")", 60000, &error);
  if (!imported || imported->rfind("<NUM>", 0) != 0)
    return fail("IMPORT answered " + imported.value_or("nothing") + " " + error);
  const int id = std::atoi(imported->c_str() + 5);
  if (id <= 0) return fail("IMPORT gave no document id: " + *imported);

  // Warm-up, then the empty commands.
  if (drive(client, {{"[60]", "<NUM>1"}}, 20, &error) < 0) return fail(error);
  const double emptySeconds = drive(client, {{"[60]", "<NUM>1"}}, emptyCommands, &error);
  if (emptySeconds < 0) return fail(error);

  const std::string idText = std::to_string(id);
  const auto setsStart = Clock::now();
  for (int i = 0; i < fieldSets; ++i) {
    const std::string text = "[25](" + idText + ")(" + nameText(i) + ")";
    const auto reply = client.Command(text, 10000, &error);
    if (reply != "<BOOL>1") return fail(text + " answered " + reply.value_or("nothing") + " " + error);
  }
  const double setsSeconds = seconds(setsStart);
  const auto stored = client.Command("[30](" + idText + ")", 10000, &error);

  const std::vector<std::pair<std::string, std::string>> mix{
      {"[15]", "<NUM>"}, {"[75]", "<STR>"}, {"[12](\\Inbox\\2024\\March)", "<NUM>"}, {"[24](4)(7)", "<BOOL>1"}};
  const double mixSeconds = drive(client, mix, rounds, &error);
  if (mixSeconds < 0) return fail(error);
  client.SendText("[7]", &error);
  if (!main.waitForFinished(30000)) return fail("the program did not end after QUIT");

  std::string directLast;
  const double directSeconds = directUpdates(db, id, fieldSets, directLast, &error);
  if (directSeconds < 0) return fail(error);
  const std::string expected = nameText(fieldSets - 1);
  bench::agree(stored == "<STR>" + expected, "the program stored " + stored.value_or("nothing") +
                                                 ", expected " + expected);
  bench::agree(directLast == expected, "the direct updates stored " + directLast + ", expected " + expected);

  const int bareCount = emptyCommands * kEmptyCommandMessages;
  const double bareSeconds = bench::bareRoundTrips(bareCount);
  if (bareSeconds < 0) return fail("bare socket round trips failed");

  const double emptyUs = emptySeconds * 1e6 / emptyCommands;
  const double roundTripUs = bareSeconds * 1e6 / bareCount;
  const double exchangeUs = roundTripUs * kEmptyCommandMessages;
  const int mixCommands = rounds * int(mix.size());
  std::printf("Command server: sortavo_main -ecf -hidden, each command answered before the next\n");
  std::printf("  empty command (ACCESSTYPE): %d in %.3f s = %.1f us each; the same %d messages over a "
              "bare socket %.1f us (one round trip %.1f us, %.0fx)\n",
              emptyCommands, emptySeconds, emptyUs, kEmptyCommandMessages, exchangeUs, roundTripUs,
              emptyUs / roundTripUs);
  std::printf("  SETNAME on one document: %d in %.3f s = %.3f ms each; direct SQLite UPDATEs %.3f s "
              "= %.3f ms each\n",
              fieldSets, setsSeconds, setsSeconds * 1000 / fieldSets, directSeconds,
              directSeconds * 1000 / fieldSets);
  std::printf("  mix (FOLDERID, DBNAME, GETVPATHID, PRINT 4): %d commands, %.1f commands/s\n", mixCommands,
              mixCommands / mixSeconds);
  bench::goal("ecfserver: empty command vs its 14 messages over a bare socket", emptyUs, exchangeUs, "us",
              3.0);
  bench::goal("ecfserver: " + std::to_string(fieldSets) + " SETNAME vs direct SQL UPDATEs",
              setsSeconds * 1000, directSeconds * 1000, "ms", 2.0);
  return 0;
}
