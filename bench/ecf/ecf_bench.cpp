// Throughput of the command channel: 20-byte command texts sent and
// answered per second between this process and the test host program,
// against bare Unix-domain socket round trips in the same run, and the time
// of 255 texts queued while the host is busy.

#include "commandlib/client/ecf_client.h"

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <string>
#include "bench/bench_smoke.h"
#include "bench/ecf/bare_round_trips.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kCommands = bench::size(2000, 100);
const int kBareRoundTrips = bench::size(50000, 500);
constexpr int kQueued = 255;
// The bare run sends the same text, padded with zeros to its 32-byte datagram.
const std::string kCommand = "[4](abcdefghijklmno)";  // 20 bytes; the reply "<STR>..." too

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Returns false so that a failing step can report and leave run in one statement.
bool fail(const std::string& what) {
  std::fprintf(stderr, "ecf_bench: %s\n", what.c_str());
  return false;
}

// Any failed step ends the run early. The QProcess destructor then kills the host if it is still
// running.
bool run() {
  // Measured before the host starts, so the two don't compete for the processor. Zero is refused
  // along with -1 because the time is a divisor later.
  const double bare = bench::bareRoundTrips(kBareRoundTrips, kCommand);
  if (bare <= 0) return fail("bare socket round trips failed");

  QProcess host;
  host.start(QCoreApplication::applicationDirPath() + "/ecf_test_host",
             {"--quiet", "--tick", "0"});
  // The host's line is awaited before connecting; without it the client could be earlier than the
  // listener.
  if (!host.waitForStarted(5000) || !host.waitForReadyRead(5000) ||
      !host.readLine().startsWith("LISTEN 1")) {
    return fail("the test host did not start listening");
  }
  ecfclient::EcfClient client;
  std::string error;
  if (!client.Connect(5000, &error)) return fail(error);

  const std::string expected = "<STR>abcdefghijklmno";
  auto start = Clock::now();
  // Each reply is awaited before the next command goes out, so this measures round trips one after
  // another, not a filled pipeline.
  for (int i = 0; i < kCommands; ++i) {
    const auto reply = client.Command(kCommand, 5000, &error);
    if (reply != expected) return fail("unexpected reply: " + reply.value_or(error));
  }
  const double channel = seconds(start);

  // The acknowledgement is awaited so that all the texts are sent while the host is already busy.
  host.write("busy\n");
  if (!host.waitForReadyRead(5000) || !host.readLine().startsWith("OK busy")) {
    return fail("the test host did not turn busy");
  }
  start = Clock::now();
  for (int i = 0; i < kQueued; ++i) {
    if (!client.SendText(kCommand, &error)) return fail(error);
  }
  const double queued = seconds(start);
  // The clock starts before "idle" is written, so the time includes waking the host.
  start = Clock::now();
  host.write("idle\n");
  host.waitForBytesWritten();
  // All the texts are equal, so this checks the number and content of the replies but can't show
  // their order.
  for (int i = 0; i < kQueued; ++i) {
    if (client.WaitReply(10000, &error) != expected) return fail("queued reply missing: " + error);
  }
  const double drained = seconds(start);
  host.write("quit\n");
  host.waitForFinished(3000);

  // One message a byte plus two for each text: 2 * (20 + 2) = 44. Doubling is right only while the
  // reply is as long as the command.
  const int messages = 2 * (static_cast<int>(kCommand.size()) + 2);
  const double commandsPerSecond = kCommands / channel;
  const double bareRate = kBareRoundTrips / bare;
  std::printf("Command channel, %zu-byte command texts with %zu-byte replies\n", kCommand.size(),
              expected.size());
  std::printf("  channel:      %d commands in %.3f s = %.0f commands/s (%d messages each, %.0f "
              "messages/s)\n",
              kCommands, channel, commandsPerSecond, messages, commandsPerSecond * messages);
  std::printf("  bare socket:  %d request/reply round trips in %.3f s = %.0f round trips/s\n",
              kBareRoundTrips, bare, bareRate);
  // The first ratio is 44 times the second, as one command takes that many messages.
  std::printf("  ratio:        a bare round trip is %.1fx faster than a channel command, "
              "%.2fx faster than one channel message\n",
              bareRate / commandsPerSecond, bareRate / (commandsPerSecond * messages));
  std::printf("  %d queued:   sent in %.1f ms while the host was busy, all answered %.1f ms "
              "after it was free\n",
              kQueued, queued * 1000, drained * 1000);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return run() ? 0 : 1;
}
