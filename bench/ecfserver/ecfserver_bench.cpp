// Commands through the real program in hidden command mode, each answered
// before the next is sent, against anchors measured in the same run:
//  - an empty command (ACCESSTYPE, "[60]" answered "<NUM>1") against the
//    same exchange over a bare Unix-domain socket: one 32-byte round trip
//    for each of the command's 14 window messages (start, 4 bytes, end to
//    the program; start, 6 bytes, end back);
//  - 1,000 SETNAME commands on one document against the same 1,000 UPDATEs
//    of its Name done directly with SQLite on a copy of the archive beside
//    it (the program holds the archive itself exclusively);
//  - a mix of FOLDERID, DBNAME, GETVPATHID and PRINT 4, printed for
//    information.
// The program's commands and the anchors alternate in blocks.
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

// The SETNAME commands' updates done directly with SQLite on a copy of the
// archive: one single-statement UPDATE (its own transaction, as each
// command's) per name.
class DirectArchive {
 public:
  DirectArchive(const std::string& path, int id) : id_(id) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
    sqlite3_busy_timeout(db_, 10000);
    dao::detail::registerDutchCollation(db_);  // the order of the archive's text indexes
    sqlite3_prepare_v2(db_, "UPDATE Folders SET Name = ?1 WHERE ID = ?2", -1, &update_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT Name FROM Folders WHERE ID = ?1", -1, &select_, nullptr);
  }
  ~DirectArchive() {
    sqlite3_finalize(update_);
    sqlite3_finalize(select_);
    sqlite3_close(db_);
  }
  DirectArchive(const DirectArchive&) = delete;
  DirectArchive& operator=(const DirectArchive&) = delete;

  std::string error() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }
  // Seconds of the updates to the names from..from+count-1; -1 on a failure.
  double update(int from, int count) {
    if (!update_ || !select_) return -1;
    bool ok = true;
    const auto start = Clock::now();
    for (int i = from; i < from + count && ok; ++i) {
      const std::string name = nameText(i);
      sqlite3_bind_text(update_, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(update_, 2, id_);
      ok = sqlite3_step(update_) == SQLITE_DONE && sqlite3_changes(db_) == 1;
      sqlite3_reset(update_);
    }
    return ok ? seconds(start) : -1;
  }
  std::string name() {
    std::string name;
    sqlite3_bind_int(select_, 1, id_);
    if (sqlite3_step(select_) == SQLITE_ROW) name = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
    sqlite3_reset(select_);
    return name;
  }

 private:
  int id_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* update_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rounds = bench::size(25, 2);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  const int emptyCommands = bench::size(2000, 20);
  const int fieldSets = bench::size(1000, 20);
  const int kBlocks = bench::size(10, 2);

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

  // The anchors run beside the program, block by block, so that a load
  // spell on the machine falls on both sides alike.
  const std::string direct = (root.path() + "/db/direct.dat").toStdString();
  if (!QFile::copy(QString::fromStdString(db), QString::fromStdString(direct)))
    return fail("cannot copy the archive");
  DirectArchive archive(direct, id);
  bench::BareEcho echo;
  if (drive(client, {{"[60]", "<NUM>1"}}, 20, &error) < 0) return fail(error);  // warm-up

  const std::string idText = std::to_string(id);
  double emptySeconds = 0, bareSeconds = 0, setsSeconds = 0, directSeconds = 0;
  for (int block = 0; block < kBlocks; ++block) {
    const double empty = drive(client, {{"[60]", "<NUM>1"}}, emptyCommands / kBlocks, &error);
    if (empty < 0) return fail(error);
    emptySeconds += empty;
    const double bare = echo.run(emptyCommands / kBlocks * kEmptyCommandMessages);
    if (bare < 0) return fail("bare socket round trips failed");
    bareSeconds += bare;

    const int from = block * (fieldSets / kBlocks);
    const auto setsStart = Clock::now();
    for (int i = from; i < from + fieldSets / kBlocks; ++i) {
      const std::string text = "[25](" + idText + ")(" + nameText(i) + ")";
      const auto reply = client.Command(text, 10000, &error);
      if (reply != "<BOOL>1") return fail(text + " answered " + reply.value_or("nothing") + " " + error);
    }
    setsSeconds += seconds(setsStart);
    const double updates = archive.update(from, fieldSets / kBlocks);
    if (updates < 0) return fail("direct updates failed: " + archive.error());
    directSeconds += updates;
  }
  const auto stored = client.Command("[30](" + idText + ")", 10000, &error);

  const std::vector<std::pair<std::string, std::string>> mix{
      {"[15]", "<NUM>"}, {"[75]", "<STR>"}, {"[12](\\Inbox\\2024\\March)", "<NUM>"}, {"[24](4)(7)", "<BOOL>1"}};
  const double mixSeconds = drive(client, mix, rounds, &error);
  if (mixSeconds < 0) return fail(error);
  client.SendText("[7]", &error);
  if (!main.waitForFinished(30000)) return fail("the program did not end after QUIT");

  const std::string expected = nameText(fieldSets - 1);
  bench::agree(stored == "<STR>" + expected, "the program stored " + stored.value_or("nothing") +
                                                 ", expected " + expected);
  const std::string directLast = archive.name();
  bench::agree(directLast == expected, "the direct updates stored " + directLast + ", expected " + expected);

  const int bareCount = emptyCommands / kBlocks * kBlocks * kEmptyCommandMessages;
  const double emptyUs = emptySeconds * 1e6 / (emptyCommands / kBlocks * kBlocks);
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
