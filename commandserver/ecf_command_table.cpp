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
constexpr auto No = HeldAnswer::None;

constexpr std::array<CommandSpec, 68> kCommands{{
    {10, "OPENINBOX", D, "TS", R::Num32, true, E31},
    {11, "OPENVPATH", D, "T", R::Num32, false, E31},
    {12, "GETVPATHID", D, "T", R::Num32, false, E31},
    {13, "MOVEFOLDER", D, "LTF", R::Bool1, true, E31},
    {14, "VPATHID", D, "L", R::Bool1, false, E31},
    {15, "FOLDERID", D, "", R::Num32, false, E31},
    {16, "OPENDOC", D, "LF", R::Bool1, false, E31},
    {17, "CLEARLST", D, "", R::Bool1, false, E31},
    {18, "ENUMSEL", D, "", R::Num16, false, E31},
    {19, "CLEARSEL", D, "", R::None, false, No},
    {20, "SELECTEDITM", D, "S", R::Num32, false, E31},
    {21, "MOVEDOC", D, "RRR", R::Bool1, true, E31},
    {22, "ACTIVEITEMID", D, "", R::Num32, false, E31},
    {23, "ITEMTYPE", D, "L", R::Num16, false, E31},
    {24, "PRINT", D, "SL", R::Bool1, false, E31},
    {25, "SETNAME", D, "LT", R::Bool1, true, E31},
    {26, "SETWORD", D, "LST", R::Bool1, true, E31},
    {27, "SETZIP", D, "LT", R::Bool1, true, E31},
    {28, "SETNOTES", D, "LT", R::Bool1, true, E31},
    {29, "SETDATE", D, "LT", R::Bool1, true, E31},
    {30, "GETNAME", D, "L", R::Str, false, E31},
    {31, "GETWORD", D, "LS", R::Str, false, E31},
    {32, "GETZIP", D, "L", R::Str, false, E31},
    {33, "GETNOTES", D, "L", R::Str, false, E31},
    {34, "GETDATE", D, "L", R::Str, false, E31},
    {35, "SCANSELECT", D, "", R::Bool1, true, E31},
    {36, "SCANFLAGS", D, "S", R::Bool1, true, E31},
    {38, "SCANBITS", D, "S", R::Bool1, true, E31},
    {39, "SCANRES", D, "S", R::Bool1, true, E31},
    {40, "PAPERFORMAT", D, "S", R::Bool1, true, E31},
    {41, "SCAN", D, "TT", R::Num16, true, E31},
    {42, "SCN2", D, "TTTTTTTTTT", R::Num16, true, E31},
    {43, "IMPORT", D, "TT", R::Special, true, M1},
    {44, "CLEARSDESCR", D, "", R::Bool1, false, E31},
    {45, "SEARCH", D, "STF", R::Bool1, false, E31},
    {46, "SEARCHNAME", D, "T", R::Bool1, false, E31},
    {47, "SEARCHWORD", D, "ST", R::Bool1, false, E31},
    {48, "SEARCHNOTES", D, "T", R::Bool1, false, E31},
    {49, "SEARCHBETWEEN", D, "TT", R::Bool1, false, E31},
    {50, "SEARCHZIP", D, "T", R::Bool1, false, E31},
    {51, "SCANNEDID", D, "L", R::Num32, true, E31},
    {61, "GETCONTENT", D, "L", R::Str, false, E31},
    {62, "OCRPROCESS", D, "SL", R::Special, true, E3},
    {63, "ACQUIRETEXT", D, "L", R::Str, true, E3},
    {64, "DELETEDOC", D, "L", R::Bool1, true, F},
    {65, "EXPORT", D, "LT", R::Bool1, false, E31},
    {67, "SCANMODE", D, "F", R::Bool1, true, E31},
    {69, "SEARCHCONTENT", D, "T", R::Bool1, false, E31},
    {72, "DELETEFOLDER", D, "L", R::Bool1, true, E31},
    {77, "SIMPLESEARCH", D, "TF", R::Bool1, false, E31},
    {1, "MINIMIZEWND", G, "", R::None, false, No},
    {2, "ACTIVATEWND", G, "", R::None, false, No},
    {3, "HIDEWND", G, "", R::Bool, false, E31},
    {4, "SHOWWND", G, "", R::Bool, false, E31},
    {5, "LAYOUT", G, "S", R::None, false, No},
    {6, "ABOUT", G, "", R::None, false, No},
    {7, "QUIT", G, "", R::None, false, No},
    {8, "NEWDB", G, "T", R::Bool1, true, E3},
    {9, "OPENDB", G, "T", R::Bool1, false, E3},
    {59, "ERRORMSGS", G, "O", R::Bool1, false, E31},
    {60, "ACCESSTYPE", G, "", R::Num16, false, E31},
    {68, "ALLOWUSERCLOSE", G, "O", R::Bool1, false, E31},
    {70, "MERGE", G, "SLLT", R::Num32, true, E3},
    {71, "SPLIT", G, "L", R::Bool1, true, E7},
    {75, "DBNAME", G, "", R::Str, false, E31},
    {76, "LASTDB", G, "", R::Bool1, false, E3},
    {905, "BTNTXT", G, "STT", R::None, false, No},
    {906, "WAITFORRESONSE", G, "", R::None, false, No},
}};

// Every command decides its answer to another program's hold.
constexpr bool allDecided() {
  for (const CommandSpec& spec : kCommands)
    if (spec.held == HeldAnswer::Undecided) return false;
  return true;
}
static_assert(allDecided(), "a command without its answer to another program's hold");

}  // namespace

std::span<const CommandSpec> Commands() { return kCommands; }

const CommandSpec* FindCommand(std::int16_t id, CommandGroup group) {
  for (const CommandSpec& spec : kCommands)
    if (spec.id == id && spec.group == group) return &spec;
  return nullptr;
}

bool WritesArchive(std::int16_t id) {
  // Making folders ([11]), moves, the field writes, scans, the import,
  // deletions and the split.
  static constexpr std::int16_t kWriting[] = {11, 13, 21, 25, 26, 27, 28,
                                              29, 41, 42, 43, 64, 71, 72};
  for (const std::int16_t writing : kWriting)
    if (writing == id) return true;
  return false;
}

QString TraceName(const CommandSpec& spec) {
  return QStringLiteral("ECF_CMD_") + QString::fromLatin1(spec.word.data(), qsizetype(spec.word.size()));
}

}  // namespace ECF
