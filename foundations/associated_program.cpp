#include "foundations/associated_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include "foundations/file_operations.h"
#include "foundations/text_bytes.h"

namespace SysOperations {
namespace {

// The key-value lines of one group of a desktop-entry style file; the first
// occurrence of a key counts. Lines are read capped, so a hostile file costs
// at most its length in time.
QHash<QString, QString> readGroup(const QString& path, const QString& group) {
  QHash<QString, QString> values;
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return values;
  QByteArray bytes;
  bool failed = false;
  bool inGroup = false;
  while (TextBytes::ReadLine(in, bytes, failed)) {
    const QString line = QString::fromUtf8(bytes).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      inGroup = line == '[' + group + ']';
      continue;
    }
    if (!inGroup) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    if (!values.contains(key)) values.insert(key, line.mid(eq + 1).trimmed());
  }
  return values;
}

// The general escapes of a string value: \s \n \t \r \\.
QString unescapeValue(const QString& value) {
  QString out;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const QChar next = value[++i];
    if (next == 's') out += ' ';
    else if (next == 'n') out += '\n';
    else if (next == 't') out += '\t';
    else if (next == 'r') out += '\r';
    else if (next == '\\') out += '\\';
    else out += QStringLiteral("\\") + next;
  }
  return out;
}

QStringList configDirs() {
  return QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
}

QStringList applicationDirs() {
  QStringList dirs;
  for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    dirs.append(dir + QStringLiteral("/applications"));
  }
  return dirs;
}

// The mimeapps lists in the order the desktop reads them, desktop-specific
// ones first in each folder; the older defaults.list last.
QStringList mimeappsLists() {
  QStringList desktops;
  for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts)) {
    desktops.append(d.toLower());
  }
  QStringList lists;
  auto addFolder = [&](const QString& dir) {
    for (const QString& d : desktops) lists.append(dir + '/' + d + QStringLiteral("-mimeapps.list"));
    lists.append(dir + QStringLiteral("/mimeapps.list"));
  };
  for (const QString& dir : configDirs()) addFolder(dir);
  for (const QString& dir : applicationDirs()) addFolder(dir);
  for (const QString& dir : applicationDirs()) lists.append(dir + QStringLiteral("/defaults.list"));
  return lists;
}

// A desktop-file id such as "vendor-viewer.desktop" in the applications
// folders, also as "vendor/viewer.desktop".
QString findDesktopFile(const QString& id) {
  if (id.isEmpty() || id.contains('/') || id.startsWith('.') || !id.endsWith(QLatin1String(".desktop"))) {
    return QString();
  }
  QStringList names = {id};
  qsizetype dash = id.indexOf('-');
  if (dash > 0) names.append(id.left(dash) + '/' + id.mid(dash + 1));
  for (const QString& dir : applicationDirs()) {
    for (const QString& name : names) {
      const QString path = dir + '/' + name;
      if (QFileInfo(path).isFile()) return path;
    }
  }
  return QString();
}

QString resolveProgram(const QString& program) {
  QString path;
  if (program.contains('/')) {
    if (!QDir::isAbsolutePath(program)) return QString();
    path = program;
  } else {
    path = QStandardPaths::findExecutable(program);
  }
  if (path.isEmpty()) return QString();
  const QFileInfo info(path);
  if (!FileOperations::FileExists(path) || !info.isFile() || !info.isExecutable()) return QString();
  return info.absoluteFilePath();
}

// `chosen`: named in a mimeapps list, so it runs as it is even when it asks
// for a terminal; an entry only declaring the type must show a window.
std::optional<AssociatedCommand> commandOfEntry(const QString& desktopFile, const QString& file,
                                                bool chosen) {
  const QHash<QString, QString> entry = readGroup(desktopFile, QStringLiteral("Desktop Entry"));
  if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) return std::nullopt;
  if (!chosen && entry.value(QStringLiteral("Terminal")) == QLatin1String("true")) return std::nullopt;
  const QString exec = unescapeValue(entry.value(QStringLiteral("Exec")));
  std::optional<QStringList> argv = ExpandExecLine(exec, file);
  if (!argv || argv->isEmpty()) return std::nullopt;
  const QString program = resolveProgram(argv->takeFirst());
  if (program.isEmpty()) return std::nullopt;
  return AssociatedCommand{program, *argv};
}

QStringList idsOf(const QString& value) {
  QStringList ids;
  for (const QString& id : value.split(';', Qt::SkipEmptyParts)) ids.append(id.trimmed());
  return ids;
}

// The types an applications folder's entries declare (type -> desktop-file
// ids): its mimeinfo.cache, or, in a folder nobody made one for, the
// MimeType lines of its entries.
QHash<QString, QString> declaredTypes(const QString& dir) {
  const QString cache = dir + QStringLiteral("/mimeinfo.cache");
  if (QFileInfo(cache).isFile()) return readGroup(cache, QStringLiteral("MIME Cache"));
  QHash<QString, QString> declared;
  const QStringList names = QDir(dir).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
  for (const QString& name : names) {
    const QHash<QString, QString> entry = readGroup(dir + '/' + name, QStringLiteral("Desktop Entry"));
    for (const QString& type : idsOf(entry.value(QStringLiteral("MimeType")))) {
      declared[type] += name + ';';
    }
  }
  return declared;
}

// What one folder says beyond the defaults: the associations its mimeapps.list
// removes and, for an applications folder, the ones its entries declare.
struct FolderAssociations {
  QHash<QString, QString> removed;
  QHash<QString, QString> declared;
};

QList<FolderAssociations> folderAssociations() {
  const QString group = QStringLiteral("Removed Associations");
  QList<FolderAssociations> folders;
  for (const QString& dir : configDirs()) {
    folders.append({readGroup(dir + QStringLiteral("/mimeapps.list"), group), {}});
  }
  for (const QString& dir : applicationDirs()) {
    folders.append({readGroup(dir + QStringLiteral("/mimeapps.list"), group), declaredTypes(dir)});
  }
  return folders;
}

// Where no mimeapps list names a program, the first usable entry declaring
// the type, folder by folder; a removal counts in its own folder and the
// ones after it.
std::optional<AssociatedCommand> declaredCommand(const QList<FolderAssociations>& folders,
                                                 const QString& mime, const QString& file) {
  QStringList removed;
  for (const FolderAssociations& folder : folders) {
    removed += idsOf(folder.removed.value(mime));
    for (const QString& id : idsOf(folder.declared.value(mime))) {
      if (removed.contains(id)) continue;
      const QString desktopFile = findDesktopFile(id);
      if (desktopFile.isEmpty()) continue;
      if (auto command = commandOfEntry(desktopFile, file, false)) return command;
    }
  }
  return std::nullopt;
}

// Replaces the field codes of one argument; `hadFileCode` notes a file code,
// `onlyDropped` whether the argument consisted of dropped codes alone.
QString expandCodes(const QString& arg, const QString& file, bool& hadFileCode, bool& onlyDropped) {
  QString out;
  bool dropped = false;
  for (qsizetype i = 0; i < arg.size(); ++i) {
    if (arg[i] != '%' || i + 1 == arg.size()) {
      out += arg[i];
      continue;
    }
    const QChar code = arg[++i];
    if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
      out += file;
      hadFileCode = true;
    } else if (code == '%') {
      out += '%';
    } else {
      dropped = true;
    }
  }
  onlyDropped = dropped && out.isEmpty();
  return out;
}

}  // namespace

std::optional<QStringList> ExpandExecLine(const QString& exec, const QString& file) {
  // Tokens by the quoting rules: blanks separate; inside double quotes a
  // backslash takes the next character literally.
  QStringList tokens;
  QString current;
  bool inToken = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = true;
      inToken = true;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inToken) tokens.append(current);
      current.clear();
      inToken = false;
    } else {
      current += c;
      inToken = true;
    }
  }
  if (quoted) return std::nullopt;
  if (inToken) tokens.append(current);
  if (tokens.isEmpty()) return std::nullopt;

  QStringList argv;
  bool hadFileCode = false;
  for (qsizetype t = 0; t < tokens.size(); ++t) {
    // The program itself takes no field codes.
    if (t == 0) {
      argv.append(tokens[0]);
      continue;
    }
    bool onlyDropped = false;
    const QString arg = expandCodes(tokens[t], file, hadFileCode, onlyDropped);
    if (!onlyDropped) argv.append(arg);
  }
  if (!hadFileCode) argv.append(file);
  return argv;
}

std::optional<AssociatedCommand> ResolveAssociatedCommand(const QString& file) {
  if (file.isEmpty()) return std::nullopt;
  const QMimeDatabase mimes;
  const QMimeType type = mimes.mimeTypeForFile(file);
  if (!type.isValid()) return std::nullopt;
  QStringList candidates = {type.name()};
  candidates += type.allAncestors();
  // A path that begins with "-" would read as an option to the program.
  const QString argument = QFileInfo(file).absoluteFilePath();
  const QStringList lists = mimeappsLists();
  const QList<FolderAssociations> folders = folderAssociations();
  for (const QString& mime : candidates) {
    for (const QString& group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
      for (const QString& list : lists) {
        for (const QString& id : idsOf(readGroup(list, group).value(mime))) {
          const QString desktopFile = findDesktopFile(id);
          if (desktopFile.isEmpty()) continue;
          if (auto command = commandOfEntry(desktopFile, argument, true)) return command;
        }
      }
    }
    // Many systems associate their browser and viewers only this way.
    if (auto command = declaredCommand(folders, mime, argument)) return command;
  }
  return std::nullopt;
}

bool StartAssociatedProgram(const QString& file) {
  const std::optional<AssociatedCommand> command = ResolveAssociatedCommand(file);
  return command && QProcess::startDetached(command->program, command->arguments);
}

}  // namespace SysOperations
