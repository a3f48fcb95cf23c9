/*
 * Holds the external command set as one constant table and answers lookups on it. Two checks walk
 * the rows while compiling, so a row without a decided answer to a hold, or an id used twice,
 * stops the build. At run time the rows are only read: FindCommand matches id and group together,
 * while WritesArchive goes by the id alone and so depends on the second check.
 */
#include "commandserver/ecf_command_table.h"

#include <array>

namespace ECF {
namespace {

constexpr auto D = CommandGroup::Database;
constexpr auto G = CommandGroup::Global;
using R = ReplyKind;
constexpr auto E3 = HeldAnswer::Err3;
constexpr auto E7 = HeldAnswer::Err7;
constexpr auto E31 = HeldAnswer::Err31;
constexpr auto F = HeldAnswer::False;
constexpr auto M1 = HeldAnswer::MinusOne;
// No and Nil are the None of two different enum classes, so swapping them in a row does not
// compile.
constexpr auto No = HeldAnswer::None;
constexpr auto Nil = ArchiveUse::None;
constexpr auto Rd = ArchiveUse::Reads;
constexpr auto Wr = ArchiveUse::Writes;

// Adding or removing a row means changing the 68 as well: one row too many does not compile, and
// one too few leaves a zeroed last row, which allDecided refuses. As an example of the columns,
// SETWORD takes "LST", a 32-bit number, a 16-bit number and a text, answers Bool1, is main-only,
// writes the archive and answers a hold with Err31.
constexpr std::array<CommandSpec, 68> kCommands{{
    {10, "OPENINBOX", D, "TS", R::Num32, true, Rd, E31},
    {11, "OPENVPATH", D, "T", R::Num32, false, Wr, E31},
    {12, "GETVPATHID", D, "T", R::Num32, false, Rd, E31},
    {13, "MOVEFOLDER", D, "LTF", R::Bool1, true, Wr, E31},
    {14, "VPATHID", D, "L", R::Bool1, false, Rd, E31},
    {15, "FOLDERID", D, "", R::Num32, false, Nil, E31},
    {16, "OPENDOC", D, "LF", R::Bool1, false, Rd, E31},
    {17, "CLEARLST", D, "", R::Bool1, false, Nil, E31},
    {18, "ENUMSEL", D, "", R::Num16, false, Nil, E31},
    {19, "CLEARSEL", D, "", R::None, false, Nil, No},
    {20, "SELECTEDITM", D, "S", R::Num32, false, Nil, E31},
    {21, "MOVEDOC", D, "RRR", R::Bool1, true, Wr, E31},
    {22, "ACTIVEITEMID", D, "", R::Num32, false, Nil, E31},
    {23, "ITEMTYPE", D, "L", R::Num16, false, Rd, E31},
    {24, "PRINT", D, "SL", R::Bool1, false, Rd, E31},
    {25, "SETNAME", D, "LT", R::Bool1, true, Wr, E31},
    {26, "SETWORD", D, "LST", R::Bool1, true, Wr, E31},
    {27, "SETZIP", D, "LT", R::Bool1, true, Wr, E31},
    {28, "SETNOTES", D, "LT", R::Bool1, true, Wr, E31},
    {29, "SETDATE", D, "LT", R::Bool1, true, Wr, E31},
    {30, "GETNAME", D, "L", R::Str, false, Rd, E31},
    {31, "GETWORD", D, "LS", R::Str, false, Rd, E31},
    {32, "GETZIP", D, "L", R::Str, false, Rd, E31},
    {33, "GETNOTES", D, "L", R::Str, false, Rd, E31},
    {34, "GETDATE", D, "L", R::Str, false, Rd, E31},
    {35, "SCANSELECT", D, "", R::Bool1, true, Nil, E31},
    {36, "SCANFLAGS", D, "S", R::Bool1, true, Nil, E31},
    {38, "SCANBITS", D, "S", R::Bool1, true, Nil, E31},
    {39, "SCANRES", D, "S", R::Bool1, true, Nil, E31},
    {40, "PAPERFORMAT", D, "S", R::Bool1, true, Nil, E31},
    {41, "SCAN", D, "TT", R::Num16, true, Wr, E31},
    {42, "SCN2", D, "TTTTTTTTTT", R::Num16, true, Wr, E31},
    {43, "IMPORT", D, "TT", R::Special, true, Wr, M1},
    {44, "CLEARSDESCR", D, "", R::Bool1, false, Nil, E31},
    {45, "SEARCH", D, "STF", R::Bool1, false, Rd, E31},
    {46, "SEARCHNAME", D, "T", R::Bool1, false, Nil, E31},
    {47, "SEARCHWORD", D, "ST", R::Bool1, false, Nil, E31},
    {48, "SEARCHNOTES", D, "T", R::Bool1, false, Nil, E31},
    {49, "SEARCHBETWEEN", D, "TT", R::Bool1, false, Nil, E31},
    {50, "SEARCHZIP", D, "T", R::Bool1, false, Nil, E31},
    {51, "SCANNEDID", D, "L", R::Num32, true, Nil, E31},
    {61, "GETCONTENT", D, "L", R::Str, false, Rd, E31},
    {62, "OCRPROCESS", D, "SL", R::Special, true, Rd, E3},
    {63, "ACQUIRETEXT", D, "L", R::Str, true, Rd, E3},
    {64, "DELETEDOC", D, "L", R::Bool1, true, Wr, F},
    {65, "EXPORT", D, "LT", R::Bool1, false, Rd, E31},
    {67, "SCANMODE", D, "F", R::Bool1, true, Nil, E31},
    {69, "SEARCHCONTENT", D, "T", R::Bool1, false, Nil, E31},
    {72, "DELETEFOLDER", D, "L", R::Bool1, true, Wr, E31},
    {77, "SIMPLESEARCH", D, "TF", R::Bool1, false, Rd, E31},
    {1, "MINIMIZEWND", G, "", R::None, false, Nil, No},
    {2, "ACTIVATEWND", G, "", R::None, false, Nil, No},
    {3, "HIDEWND", G, "", R::Bool, false, Nil, E31},
    {4, "SHOWWND", G, "", R::Bool, false, Nil, E31},
    {5, "LAYOUT", G, "S", R::None, false, Nil, No},
    {6, "ABOUT", G, "", R::None, false, Nil, No},
    {7, "QUIT", G, "", R::None, false, Nil, No},
    {8, "NEWDB", G, "T", R::Bool1, true, Nil, E3},
    {9, "OPENDB", G, "T", R::Bool1, false, Rd, E3},
    {59, "ERRORMSGS", G, "O", R::Bool1, false, Nil, E31},
    {60, "ACCESSTYPE", G, "", R::Num16, false, Nil, E31},
    {68, "ALLOWUSERCLOSE", G, "O", R::Bool1, false, Nil, E31},
    {70, "MERGE", G, "SLLT", R::Num32, true, Rd, E3},
    {71, "SPLIT", G, "L", R::Bool1, true, Wr, E7},
    {75, "DBNAME", G, "", R::Str, false, Nil, E31},
    {76, "LASTDB", G, "", R::Bool1, false, Rd, E3},
    {905, "BTNTXT", G, "STT", R::None, false, Nil, No},
    {906, "WAITFORRESONSE", G, "", R::None, false, Nil, No},
}};

// Every command decides its answer to another program's hold; a command
// without a reply sends none for it either, and no command without one
// uses the archive.
constexpr bool allDecided() {
  for (const CommandSpec& spec : kCommands) {
    // Undecided is the enum's zero value, so a row that leaves out its last column ends up here.
    if (spec.held == HeldAnswer::Undecided) return false;
    // Compares both ways: a None reply with E31 fails, and so does a Bool1 reply with No.
    if ((spec.reply == ReplyKind::None) != (spec.held == HeldAnswer::None)) return false;
    // Without a reply, such a command could not tell its client that a hold had stopped it.
    if (spec.reply == ReplyKind::None && spec.archive != ArchiveUse::None) return false;
  }
  return true;
}
static_assert(allDecided(), "a command without its answer to another program's hold");

// An id names one command: WritesArchive asks by the id alone.
constexpr bool idsUnique() {
  // Meets each pair of rows once and leaves the group out, so one id in both D and G fails too.
  for (std::size_t i = 0; i < kCommands.size(); ++i)
    for (std::size_t j = i + 1; j < kCommands.size(); ++j)
      if (kCommands[i].id == kCommands[j].id) return false;
  return true;
}
static_assert(idsUnique(), "a command id in both groups");

}  // namespace

std::span<const CommandSpec> Commands() { return kCommands; }

const CommandSpec* FindCommand(std::int16_t id, CommandGroup group) {
  // Iterates by reference because the address of the row is returned; it points into the constant
  // table and stays valid for the whole run.
  for (const CommandSpec& spec : kCommands)
    if (spec.id == id && spec.group == group) return &spec;
  // Also reached when the id exists only in the other group, as with 10 asked for in Global.
  return nullptr;
}

bool WritesArchive(std::int16_t id) {
  for (const CommandSpec& spec : kCommands)
    if (spec.id == id) return spec.archive == ArchiveUse::Writes;
  // An unknown id counts as not writing.
  return false;
}

QString TraceName(const CommandSpec& spec) {
  // The length is passed along because a string_view need not end in a null character.
  return QStringLiteral("ECF_CMD_") + QString::fromLatin1(spec.word.data(), qsizetype(spec.word.size()));
}

}  // namespace ECF
