#include "foundations/associated_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

#include "foundations/file_operations.h"

namespace SysOperations {
namespace {

// Lists, caches and entries are read up to this many bytes: the largest, a
// full desktop's mimeinfo.cache (about a thousand types), is some tens of
// kilobytes, an entry with many translations a few tens; a cache of 100,000
// types, about 5 MB, still fits whole. Reading and splitting this much takes
// about a quarter of a second.
constexpr qsizetype kListBytesCap = 8 * 1024 * 1024;

// The text of a list, cache or entry, when it is a regular file (after links):
// a named pipe would block the open until some writer came, a device such as
// /dev/zero never ends. Past the cap, up to the last whole line before it.
std::optional<QByteArray> readListFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st;
  // The look first, so that no device is opened at all; the check on the
  // descriptor holds against a name replaced meanwhile.
  if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  QByteArray bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  while (ok && bytes.size() <= kListBytesCap) {
    const qsizetype have = bytes.size();
    bytes.resize(std::min<qsizetype>(have + 64 * 1024, kListBytesCap + 1));
    const ssize_t got = ::read(fd, bytes.data() + have, static_cast<size_t>(bytes.size() - have));
    if (got < 0 && errno == EINTR) {
      bytes.resize(have);
      continue;
    }
    ok = got >= 0;
    bytes.resize(have + std::max<ssize_t>(got, 0));
    if (got <= 0) break;
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  if (bytes.size() > kListBytesCap) bytes.truncate(bytes.lastIndexOf('\n', kListBytesCap - 1) + 1);
  return bytes;
}

using Group = QHash<QString, QString>;

// The key-value lines of each group of a desktop-entry style text, by group
// name; the first occurrence of a key counts.
QHash<QString, Group> groupsOf(const QByteArray& bytes) {
  QHash<QString, Group> groups;
  Group* current = nullptr;
  for (qsizetype start = 0; start < bytes.size();) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    const QString line = QString::fromUtf8(bytes.constData() + start, end - start).trimmed();
    start = end + 1;
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      current = line.endsWith(']') ? &groups[line.mid(1, line.size() - 2)] : nullptr;
      continue;
    }
    if (current == nullptr) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    if (!current->contains(key)) current->insert(key, line.mid(eq + 1).trimmed());
  }
  return groups;
}

// Nothing from a file that is not a readable regular file.
QHash<QString, Group> readGroups(const QString& path) {
  const std::optional<QByteArray> bytes = readListFile(path);
  return bytes ? groupsOf(*bytes) : QHash<QString, Group>();
}

Group readGroup(const QString& path, const QString& group) { return readGroups(path).value(group); }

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
  const Group entry = readGroup(desktopFile, QStringLiteral("Desktop Entry"));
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
Group declaredTypes(const QString& dir) {
  if (const auto cache = readListFile(dir + QStringLiteral("/mimeinfo.cache"))) {
    return groupsOf(*cache).value(QStringLiteral("MIME Cache"));
  }
  Group declared;
  // QDir::Files leaves out pipes and devices but not links to them: reading
  // checks again.
  const QStringList names = QDir(dir).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
  for (const QString& name : names) {
    const Group entry = readGroup(dir + '/' + name, QStringLiteral("Desktop Entry"));
    for (const QString& type : idsOf(entry.value(QStringLiteral("MimeType")))) {
      declared[type] += name + ';';
    }
  }
  return declared;
}

// What one folder says beyond the defaults: the associations its mimeapps.list
// removes and, for an applications folder, the ones its entries declare.
struct FolderAssociations {
  Group removed;
  Group declared;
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

}  // namespace

std::optional<AssociatedCommand> ResolveAssociatedCommand(const QString& file, const QString& typeOf) {
  if (file.isEmpty()) return std::nullopt;
  const QMimeDatabase mimes;
  const QMimeType type = mimes.mimeTypeForFile(typeOf.isEmpty() ? file : typeOf);
  if (!type.isValid()) return std::nullopt;
  QStringList candidates = {type.name()};
  candidates += type.allAncestors();
  // A path that begins with "-" would read as an option to the program.
  const QString argument = QFileInfo(file).absoluteFilePath();
  // Each list is read once, though asked for each type.
  QList<QHash<QString, Group>> lists;
  for (const QString& list : mimeappsLists()) lists.append(readGroups(list));
  const QList<FolderAssociations> folders = folderAssociations();
  for (const QString& mime : candidates) {
    for (const QString& group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
      for (const QHash<QString, Group>& list : lists) {
        for (const QString& id : idsOf(list.value(group).value(mime))) {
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
