#pragma once
// The queue of received command texts and the current command parsed from
// the one taken last.
//
// A command text is "[" id "]" followed by "(" argument ")" groups written
// one after the other, with optional white space at both ends and around the
// argument part. A backslash before "(" or ")" puts that character into the
// argument, except that a ")" ending the text or followed by "(" always
// closes the argument (the backslash then stays): "(\A\B\)" is \A\B\.
// Texts are bytes; the parser knows no multi-byte characters.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace trovecfc {

class CEcfCommandQueue {
 public:
  static constexpr int kCapacity = 255;

  // `client` names who sent the text (0: not known); it goes with the text
  // and becomes the current command's client, so that the answer finds the
  // sender whoever came since.
  //
  // 0 when queued; 17 (queue full) when 255 texts are pending: the text is
  // not kept, but its place is: it dequeues as id 0 after the texts that
  // came before it, so every text is still answered in the order sent.
  int EnqueueCommand(std::string text, std::uint64_t client = 0);
  // A text that arrived but cannot be kept (too long): it dequeues as id 0
  // in its place, like a text dropped for a full queue.
  void EnqueueRejected(std::uint64_t client = 0);
  // The oldest pending entry becomes the current command; with nothing
  // pending the current command is id 0 without arguments and no client.
  // Returns 0.
  int DequeueCommand();
  // Makes `text` the current command: 0 when parsed, 10 (syntax error)
  // when malformed; a malformed text leaves id 0 without arguments.
  int ParseCommand(std::string_view text);

  std::int32_t CommandId() const { return m_nCommandId; }
  // Who sent the current command; 0 when not known.
  std::uint64_t CommandClient() const { return m_nCommandClient; }
  std::int32_t ArgCount() const { return m_nArgCount; }
  // Argument `index` of the current command; empty when out of range or
  // when the argument was never closed.
  std::string GetCommandArgument(int index) const;

  int PendingTexts() const { return m_nPendingTexts; }
  // Whether a dequeue would find nothing, neither a text nor a rejected one.
  bool IsEmpty() const { return m_arrPending.empty(); }

 private:
  // A kept text, or a run of `rejected` texts of one client that were not
  // kept (they cost no more room than one entry).
  struct Pending {
    std::string text;
    std::uint64_t client = 0;
    std::uint64_t rejected = 0;
  };
  std::int32_t m_nCommandId = 0;
  std::int32_t m_nArgCount = 0;
  std::uint64_t m_nCommandClient = 0;
  std::vector<std::string> m_arrArguments;
  std::deque<Pending> m_arrPending;
  int m_nPendingTexts = 0;  // kept texts among m_arrPending
};

}  // namespace trovecfc
