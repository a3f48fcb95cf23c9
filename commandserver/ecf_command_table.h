#pragma once
// The external command set: every command id with its traced word, its
// group, the kinds of its arguments and its reply. The main program knows
// all 68; the reader lacks the ones marked main-only.

#include <QString>
#include <cstdint>
#include <span>
#include <string_view>

namespace ECF {

enum class CommandGroup { Database, Global };

// How argument n is read. Text arguments are taken as received; num16 and
// num32 are decimal numbers rounded to the nearest integer of that size;
// a flag is true exactly for "1"; on/off goes through ParseOnOff. Arguments
// the operation reads itself are marked Raw.
enum class ArgKind : char { Text = 'T', Num16 = 'S', Num32 = 'L', Flag = 'F', OnOff = 'O', Raw = 'R' };

enum class ReplyKind { None, Bool1, Bool, Num16, Num32, Str, Special };

// What a command answers when another program's hold of the archive (its
// main database or a sub database) stopped it past its waits: the failure
// its client already knows it by. <ERR>31 is the channel's word for an
// archive another program kept busy; a command whose failures are told
// otherwise keeps that form: <ERR>3 for those refused as busy (opening an
// archive, recognition, a merge), <ERR>7 for the split, <BOOL>0 for a
// document that stays, <NUM>-1 for a file not imported. The commands
// without a reply send none. A row left Undecided is refused when the
// table is built.
enum class HeldAnswer : char { Undecided, Err3, Err7, Err31, False, MinusOne, None };

// What a command does with the open archive. One that uses none of it (the
// window, the scanner's settings, the lists and the search description kept
// in the program) never meets another program's hold. A writing command
// writes it in every form it takes: the dispatcher runs it as a write
// (dao::LockWaitForWrite), so that another program's hold is waited for as
// long as a write waits, its first reads included. [62] and [70] write in
// some forms only and are marked as reading; their operations take the
// write's wait there.
enum class ArchiveUse : char { None, Reads, Writes };

struct CommandSpec {
  std::int16_t id;
  std::string_view word;  // traced as "ECF_CMD_" + word
  CommandGroup group;
  std::string_view args;  // one ArgKind letter per argument
  ReplyKind reply;
  bool mainOnly;  // not served by the reader
  ArchiveUse archive;
  HeldAnswer held;
};

// The whole table, database group first, each group in id order.
std::span<const CommandSpec> Commands();

// The command of `id` in `group`, or nullptr.
const CommandSpec* FindCommand(std::int16_t id, CommandGroup group);

// Whether the command of `id` is marked ArchiveUse::Writes.
bool WritesArchive(std::int16_t id);

// The command's trace word: "ECF_CMD_" + word.
QString TraceName(const CommandSpec& spec);

// The id the server acts on: the low 16 bits of the channel's id, signed.
constexpr std::int16_t CommandId16(std::int32_t raw) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(raw) & 0xFFFFu));
}

}  // namespace ECF
