/*
 * Runs typed debug commands: Run parses the text into a rule and an optional id, refuses it while
 * the program is busy, and otherwise carries out the rule. Work outside this code goes through two
 * function-local statics holding callbacks, which SetEffects and SetTemplates replace as a whole
 * and which are tested for being set before they are called. Files are written through a temporary
 * neighbour and a rename. An exception thrown by a command stops in Run.
 */
#include "foundations/debug_console.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <cstdio>
#include <cstdlib>

#include "foundations/associated_program.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/private_temp.h"

namespace DebugConsole {
namespace {

Effects& effects() {
  static Effects e;
  return e;
}

Templates& templates() {
  static Templates t;
  return t;
}

std::optional<std::int32_t> idAfter(const QString& text, const QString& word) {
  const qsizetype at = text.indexOf(word);
  // For "load 17" the word starts at 0 and has 4 letters, so reading starts at 5 and gives 17;
  // "load17" loses its 1 the same way and gives 7.
  const qsizetype from = at + word.size() + 1;  // the word, then one character skipped
  // With nothing after the skipped character there is no id; nor is there one when toInt fails on
  // letters, a fraction or a number beyond 32 bits.
  if (at < 0 || from >= text.size()) return std::nullopt;
  bool ok = false;
  const std::int32_t id = text.mid(from).trimmed().toInt(&ok, 10);
  return ok ? std::optional<std::int32_t>(id) : std::nullopt;
}

void logRed(const QString& line) { User::WriteLog(line, true, LOG_ERROR); }

void logProperties() {
  const std::optional<ImageProperties> p =
      effects().imageProperties ? effects().imageProperties() : std::nullopt;
  if (!p) {
    logRed(QStringLiteral("No properties available"));
    return;
  }
  logRed(Lanuage::FormatText(QStringLiteral("Size: %s x %s"), {p->width, p->height}));
  logRed(Lanuage::FormatText(QStringLiteral("Bits per Pixel: %s"), {p->bitsPerPixel}));
  logRed(Lanuage::FormatText(QStringLiteral("AutoRepaint: %s"),
                             {p->autoRepaint ? QStringLiteral("On") : QStringLiteral("Off")}));
  logRed(Lanuage::FormatText(QStringLiteral("XRes: %s"), {p->xResolution}));
  logRed(Lanuage::FormatText(QStringLiteral("YRes: %s"), {p->yResolution}));
}

void displayContent(std::int32_t id) {
  if (!effects().documentContent) return;
  const std::optional<QString> content = effects().documentContent(id);
  if (!content) return;
  const QString path = ContentFilePath(id);
  if (!ReplaceFileContents(path, (*content + QStringLiteral("\r\n")).toUtf8())) return;
  // The user's text editor, started on its own and not waited for.
  if (const auto command = SysOperations::ResolveAssociatedCommand(path))
    QProcess::startDetached(command->program, command->arguments);
  else
    QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

}  // namespace

Command ParseCommand(const QString& text) {
  // The order decides when several words occur: "create_dat load 5" writes the template and loads
  // nothing.
  if (text.startsWith(QLatin1String("abr"))) return {Rule::Abr, {}};
  if (text.contains(QLatin1String("create_pdb"))) return {Rule::CreatePdb, {}};
  if (text.contains(QLatin1String("create_dat"))) return {Rule::CreateDat, {}};
  if (text.contains(QLatin1String("load"))) return {Rule::Load, idAfter(text, QStringLiteral("load"))};
  if (text.contains(QLatin1String("properties"))) return {Rule::Properties, {}};
  // indexOf gives the first occurrence, so quit at the very start returns 0 and blocks this rule
  // even if the word comes again later.
  if (text.indexOf(QLatin1String("quit")) >= 1) return {Rule::Quit, {}};
  if (text.contains(QLatin1String("displaycontent")))
    return {Rule::DisplayContent, idAfter(text, QStringLiteral("displaycontent"))};
  return {};
}

void SetEffects(Effects e) { effects() = std::move(e); }

void SetTemplates(Templates t) { templates() = std::move(t); }

QString ContentFilePath(std::int32_t id) {
  // The process's own folder: the text goes when the program ends.
  const QString folder = PrivateTemp::Folder();
  return (folder.isEmpty() ? FileOperations::GetTempDir() : folder) + QStringLiteral("/Content") +
         QString::number(id) + QStringLiteral(".txt");
}

bool ReplaceFileContents(const QString& path, const QByteArray& bytes) {
  // A new file beside, renamed over the name: a link there is replaced
  // rather than written through, and a failure leaves the old file.
  QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
  if (!file.open()) return false;
  // Flushed before the rename, so buffered bytes that cannot be written are noticed while the old
  // file still stands.
  if (file.write(bytes) != bytes.size() || !file.flush()) return false;
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  // The temporary file lies in the same folder, hence on the same file system, which rename needs
  // to replace the name in one step.
  if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
    return false;
  // Set only after the rename succeeded, so each earlier return still lets the destructor delete
  // the temporary file.
  file.setAutoRemove(false);
  return true;
}

void Run(const QString& text) {
  try {
    const Command command = ParseCommand(text);
    // Text matching no rule skips the busy check and so gets no answer, whereas abr is refused
    // like the other rules although it does nothing.
    if (command.rule != Rule::None && effects().busy && effects().busy()) {
      logRed(QStringLiteral("The program is busy; the command '%1' was not run").arg(text));
      return;
    }
    switch (command.rule) {
      case Rule::None:
      case Rule::Abr:
        break;
      case Rule::CreatePdb:
        if (templates().pictures)
          ReplaceFileContents(FileOperations::GetAppPath() + QStringLiteral("/Empty.pdb"),
                              templates().pictures());
        break;
      case Rule::CreateDat:
        if (templates().folders)
          ReplaceFileContents(FileOperations::GetAppPath() + QStringLiteral("/Empty.dat"),
                              templates().folders());
        break;
      case Rule::Load:
        if (command.id && effects().loadPicture) effects().loadPicture(*command.id);
        break;
      case Rule::Properties:
        logProperties();
        break;
      case Rule::Quit:
        if (effects().closeMainWindow) effects().closeMainWindow();
        // _Exit runs no destructors or exit handlers and does not return, which is why this case
        // has no break.
        std::_Exit(0);
      case Rule::DisplayContent:
        if (command.id) displayContent(*command.id);
        break;
    }
  } catch (...) {
    // A failing command ends silently; the field is emptied all the same.
  }
}

}  // namespace DebugConsole
