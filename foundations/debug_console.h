#pragma once
// The command line of the debug window: which rule a command text runs and
// the document id it names, and the rules' effects. The effects that need the
// database session or the viewer are registered by the main program, as the
// log writer's sink is; one left empty does nothing.
// User-interface thread only.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace DebugConsole {

enum class Rule { None, Abr, CreatePdb, CreateDat, Load, Properties, Quit, DisplayContent };

struct Command {
  Rule rule = Rule::None;
  std::optional<std::int32_t> id;  // Load and DisplayContent: the id, when one could be read
  bool operator==(const Command&) const = default;
};

// The first rule the text matches, case told apart: "abr" as its first
// three characters, then "create_pdb", "create_dat", "load", "properties",
// "quit" found from the second character on, "displaycontent". The id
// follows the word and one more character, blanks trimmed, as a 32-bit
// whole number.
Command ParseCommand(const QString& text);

struct ImageProperties {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  bool autoRepaint = false;
  int xResolution = 0;
  int yResolution = 0;
};

struct Effects {
  std::function<void(std::int32_t id)> loadPicture;  // frmMain.LoadPicture
  // The shown image's properties; nothing when no image is shown.
  std::function<std::optional<ImageProperties>()> imageProperties;
  // The recognised text of document id; nothing when there is no row, the
  // text is Null or no database is open.
  std::function<std::optional<QString>(std::int32_t id)> documentContent;
  std::function<void()> closeMainWindow;  // unloads frmMain
  // The program is busy (a long operation pumps events): no command runs.
  std::function<bool()> busy;
};

void SetEffects(Effects effects);

// The bytes of the empty archive files the create_pdb and create_dat rules
// write, handed down by the database layer at start-up (it owns them); while
// none are set those rules write nothing.
struct Templates {
  std::function<QByteArray()> pictures;  // Empty.pdb
  std::function<QByteArray()> folders;   // Empty.dat
};
void SetTemplates(Templates templates);

// Runs the text as one command (Enter in a non-empty field). While the
// program is busy a command is refused with a red line saying why: the
// window is outside the busy state's reach, and a command run in the middle
// of a long operation would work on what that operation is changing.
// Never fails towards the caller.
void Run(const QString& text);

// Writes bytes to path beside it and renames them over it: the file ends up
// holding exactly the bytes, and a link at path is replaced, not followed.
bool ReplaceFileContents(const QString& path, const QByteArray& bytes);

// "Content" + id + ".txt" in the temporary folder.
QString ContentFilePath(std::int32_t id);

}  // namespace DebugConsole
