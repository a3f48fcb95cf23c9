/*
 * Keeps received command texts in arrival order and turns the oldest into the current command on
 * request. Enqueuing stores the raw text only; DequeueCommand removes it and has ParseCommand
 * split it into the id and arguments that the getters read until the next dequeue or parse. Texts
 * that were not kept hold their place as counted entries, so each still yields one dequeue.
 */
#include "commandlib/ecf_command_queue.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace trovecfc {
namespace {

constexpr int kSyntaxError = 10;
constexpr int kQueueFull = 17;
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

// Leading white space, an optional sign, digits up to the first other
// byte; no digits give 0, values out of range the nearest 32-bit limit.
std::int32_t readId(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && kWhiteSpace.find(text[i]) != std::string_view::npos) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stops once the value is past both limits, before more digits could overflow long long.
    // 2147483648 itself passes, as with a minus sign it is the valid lowest id.
    if (value > static_cast<long long>(INT32_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

}  // namespace

int CEcfCommandQueue::EnqueueCommand(std::string text, std::uint64_t client) {
  // Counts kept texts only; rejected entries take up none of the 255 places.
  if (PendingTexts() >= kCapacity) {
    EnqueueRejected(client);
    return kQueueFull;
  }
  m_arrPending.push_back(Pending{std::move(text), client, 0});
  ++m_nPendingTexts;
  return 0;
}

void CEcfCommandQueue::EnqueueRejected(std::uint64_t client) {
  // Extends the last entry only if it is a rejected run of the same client. Three rejections in a
  // row from client 5 make one entry with a count of 3; one from client 6 then starts another,
  // which keeps order and sender right.
  if (!m_arrPending.empty() && m_arrPending.back().rejected > 0 &&
      m_arrPending.back().client == client) {
    ++m_arrPending.back().rejected;
  } else {
    m_arrPending.push_back(Pending{{}, client, 1});
  }
}

int CEcfCommandQueue::DequeueCommand() {
  if (m_arrPending.empty()) {
    ParseCommand({});
    return 0;
  }
  Pending& head = m_arrPending.front();
  // Copied now because head dangles once the entry is popped.
  const std::uint64_t client = head.client;
  if (head.rejected > 0) {
    // A run gives up one rejection per dequeue and leaves the queue with its last.
    if (--head.rejected == 0) m_arrPending.pop_front();
    ParseCommand({});
  } else {
    const std::string text = std::move(head.text);
    m_arrPending.pop_front();
    --m_nPendingTexts;
    ParseCommand(text);
  }
  if (m_arrPending.empty()) m_arrPending.shrink_to_fit();
  // Must follow ParseCommand, which resets the client to 0.
  m_nCommandClient = client;
  return 0;
}

int CEcfCommandQueue::ParseCommand(std::string_view raw) {
  m_nCommandId = 0;
  m_nArgCount = 0;
  m_nCommandClient = 0;
  m_arrArguments.clear();
  const auto syntaxError = [this] {
    m_nArgCount = 0;
    m_arrArguments.clear();
    return kSyntaxError;
  };

  const std::string_view text = trim(raw);
  if (text.empty()) return 0;
  // The search starts at 1, so close - 1 below cannot wrap around, even for a text that begins
  // with a bracket.
  const auto close = text.find(']', 1);
  if (text[0] != '[' || close == std::string_view::npos) return syntaxError();
  const std::string_view idText = text.substr(1, close - 1);
  const std::string_view args = trim(text.substr(close + 1));

  bool inside = false;
  std::string current;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char c = args[i];
    const bool escaped = i > 0 && args[i - 1] == '\\';
    // The end of the text counts as a following "(", so a final ")" closes its argument even after
    // a backslash. In "(a\)x)" the first ")" is followed by x and becomes part of the argument,
    // giving "a)x".
    const char next = i + 1 < args.size() ? args[i + 1] : '(';
    if (c == '(' && !escaped) {
      if (inside) return syntaxError();
      inside = true;
      ++m_nArgCount;
      // Added empty and filled only at the closing bracket, so an argument left open is counted
      // but reads as empty.
      m_arrArguments.emplace_back();
      current.clear();
    } else if (c == '(') {
      if (!inside) return syntaxError();
      // The backslash was appended in the previous round, so current is not empty here.
      current.pop_back();  // the backslash
      current += '(';
    } else if (c == ')' && (!escaped || next == '(')) {
      if (!inside) return syntaxError();
      m_arrArguments.back() = std::move(current);
      current.clear();
      inside = false;
    } else if (c == ')') {
      if (!inside) return syntaxError();
      current.pop_back();
      current += ')';
    } else {
      if (!inside) return syntaxError();
      current += c;
    }
  }
  // Set last, so that every syntax error leaves the id at 0.
  m_nCommandId = readId(idText);
  return 0;
}

std::string CEcfCommandQueue::GetCommandArgument(int index) const {
  if (index < 0 || index >= m_nArgCount) return {};
  return m_arrArguments[static_cast<std::size_t>(index)];
}

}  // namespace trovecfc
