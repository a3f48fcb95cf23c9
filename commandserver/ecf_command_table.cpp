#include "commandserver/ecf_command_table.h"

#include <array>

namespace ECF {
namespace {

constexpr auto D = CommandGroup::Database;
constexpr auto G = CommandGroup::Global;
using R = ReplyKind;

constexpr std::array<CommandSpec, 68> kCommands{{
    {10, "OPENINBOX", D, "TS", R::Num32, true},
    {11, "OPENVPATH", D, "T", R::Num32, false},
    {12, "GETVPATHID", D, "T", R::Num32, false},
    {13, "MOVEFOLDER", D, "LTF", R::Bool1, true},
    {14, "VPATHID", D, "L", R::Bool1, false},
    {15, "FOLDERID", D, "", R::Num32, false},
    {16, "OPENDOC", D, "LF", R::Bool1, false},
    {17, "CLEARLST", D, "", R::Bool1, false},
    {18, "ENUMSEL", D, "", R::Num16, false},
    {19, "CLEARSEL", D, "", R::None, false},
    {20, "SELECTEDITM", D, "S", R::Num32, false},
    {21, "MOVEDOC", D, "RRR", R::Bool1, true},
    {22, "ACTIVEITEMID", D, "", R::Num32, false},
    {23, "ITEMTYPE", D, "L", R::Num16, false},
    {24, "PRINT", D, "SL", R::Bool1, false},
    {25, "SETNAME", D, "LT", R::Bool1, true},
    {26, "SETWORD", D, "LST", R::Bool1, true},
    {27, "SETZIP", D, "LT", R::Bool1, true},
    {28, "SETNOTES", D, "LT", R::Bool1, true},
    {29, "SETDATE", D, "LT", R::Bool1, true},
    {30, "GETNAME", D, "L", R::Str, false},
    {31, "GETWORD", D, "LS", R::Str, false},
    {32, "GETZIP", D, "L", R::Str, false},
    {33, "GETNOTES", D, "L", R::Str, false},
    {34, "GETDATE", D, "L", R::Str, false},
    {35, "SCANSELECT", D, "", R::Bool1, true},
    {36, "SCANFLAGS", D, "S", R::Bool1, true},
    {38, "SCANBITS", D, "S", R::Bool1, true},
    {39, "SCANRES", D, "S", R::Bool1, true},
    {40, "PAPERFORMAT", D, "S", R::Bool1, true},
    {41, "SCAN", D, "TT", R::Num16, true},
    {42, "SCN2", D, "TTTTTTTTTT", R::Num16, true},
    {43, "IMPORT", D, "TT", R::Special, true},
    {44, "CLEARSDESCR", D, "", R::Bool1, false},
    {45, "SEARCH", D, "STF", R::Bool1, false},
    {46, "SEARCHNAME", D, "T", R::Bool1, false},
    {47, "SEARCHWORD", D, "ST", R::Bool1, false},
    {48, "SEARCHNOTES", D, "T", R::Bool1, false},
    {49, "SEARCHBETWEEN", D, "TT", R::Bool1, false},
    {50, "SEARCHZIP", D, "T", R::Bool1, false},
    {51, "SCANNEDID", D, "L", R::Num32, true},
    {61, "GETCONTENT", D, "L", R::Str, false},
    {62, "OCRPROCESS", D, "SL", R::Special, true},
    {63, "ACQUIRETEXT", D, "L", R::Str, true},
    {64, "DELETEDOC", D, "L", R::Bool1, true},
    {65, "EXPORT", D, "LT", R::Bool1, false},
    {67, "SCANMODE", D, "F", R::Bool1, true},
    {69, "SEARCHCONTENT", D, "T", R::Bool1, false},
    {72, "DELETEFOLDER", D, "L", R::Bool1, true},
    {77, "SIMPLESEARCH", D, "TF", R::Bool1, false},
    {1, "MINIMIZEWND", G, "", R::None, false},
    {2, "ACTIVATEWND", G, "", R::None, false},
    {3, "HIDEWND", G, "", R::Bool, false},
    {4, "SHOWWND", G, "", R::Bool, false},
    {5, "LAYOUT", G, "S", R::None, false},
    {6, "ABOUT", G, "", R::None, false},
    {7, "QUIT", G, "", R::None, false},
    {8, "NEWDB", G, "T", R::Bool1, true},
    {9, "OPENDB", G, "T", R::Bool1, false},
    {59, "ERRORMSGS", G, "O", R::Bool1, false},
    {60, "ACCESSTYPE", G, "", R::Num16, false},
    {68, "ALLOWUSERCLOSE", G, "O", R::Bool1, false},
    {70, "MERGE", G, "SLLT", R::Num32, true},
    {71, "SPLIT", G, "L", R::Bool1, true},
    {75, "DBNAME", G, "", R::Str, false},
    {76, "LASTDB", G, "", R::Bool1, false},
    {905, "BTNTXT", G, "STT", R::None, false},
    {906, "WAITFORRESONSE", G, "", R::None, false},
}};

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
