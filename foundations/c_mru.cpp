/*
 * Keeps the list of recent paths twice, in items_ and in the settings values File1 to File4, and
 * holds the two in step. The constructor fills items_ from the settings; AddItem shifts entries in
 * memory and writes each shifted position straight back. SameFile decides there whether a path is
 * already listed, and GetItem can pass an entry through AbbreviateName for menus.
 */
#include "foundations/c_mru.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "foundations/registry.h"

namespace {

QString mruKey() { return QString::fromLatin1(Registry::kSettingsKey) + QStringLiteral("\\MRU"); }
QString valueName(int position) { return QStringLiteral("File%1").arg(position); }

// "//server" for a network path, else empty: a path from "/" has no root
// name of its own.
QString rootPart(const QString& name) {
  if (!name.startsWith(QStringLiteral("//"))) return {};
  const qsizetype next = name.indexOf('/', 2);
  return next < 0 ? name : name.left(next);
}

}  // namespace

CMRU::CMRU() {
  for (int position = 1; position <= kMaxItems; ++position) {
    const QString value = Registry::GetString(HKEY_CURRENT_USER, mruKey(), valueName(position));
    if (value.isEmpty()) break;
    items_.append(value);
  }
}

QVariant CMRU::GetItem(int position, bool abbreviate) const {
  if (position < 1 || position > items_.size()) return {};
  const QString& item = items_[position - 1];
  return abbreviate ? AbbreviateName(item, kMenuLength) : item;
}

bool CMRU::SameFile(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  // canonicalFilePath() is empty for a missing file, so without the existence checks any two
  // missing files would compare equal.
  if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
  return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

void CMRU::AddItem(const QString& fileName) {
  if (fileName.isEmpty()) return;
  qsizetype count = items_.size();
  // count + 1 stands for no match. Taking a match off the count here and adding one below keeps
  // the length for a moved entry: /B added to /A, /B, /C gives match 2 and count 3.
  qsizetype match = count + 1;
  for (qsizetype i = 1; i <= count; ++i) {
    if (SameFile(items_[i - 1], fileName)) {
      match = i;
      --count;
      break;
    }
  }
  count = std::min<qsizetype>(count + 1, kMaxItems);
  // The list keeps its old entries below the count; grow it to the new size.
  while (items_.size() < count) items_.append(QString());
  while (items_.size() > count) items_.removeLast();
  // Going from the lower end upwards copies each entry before it is overwritten. Positions beyond
  // the match keep their values and are not written.
  for (qsizetype p = std::min(count, match); p >= 2; --p) {
    items_[p - 1] = items_[p - 2];
    Registry::SetString(HKEY_CURRENT_USER, mruKey(), valueName(int(p)), items_[p - 1]);
  }
  items_[0] = fileName;
  Registry::SetString(HKEY_CURRENT_USER, mruKey(), valueName(1), fileName);
}

QString CMRU::AbbreviateName(const QString& fullName, int maxLength) {
  const QString name = fullName.trimmed();
  const qsizetype L = std::max(maxLength, 0);
  // An empty name is not shorter than a length of 0 and would otherwise come out as "/.../".
  if (name.size() < L || name.isEmpty()) return name;

  const QString root = rootPart(name);
  const qsizetype lastSlash = name.lastIndexOf('/');
  const QString file = lastSlash < 0 ? name : name.mid(lastSlash + 1);
  if (root.size() + file.size() > L) {
    // A length under 3 leaves no room for the root at all.
    return root.left(std::max<qsizetype>(L - 3, 0)) + QStringLiteral("/.../") + file +
           QStringLiteral("...");
  }

  // Folders between the root and the file, innermost last.
  const QString middle =
      lastSlash < 0 ? QString()
                    : name.mid(root.size(), std::max<qsizetype>(lastSlash - root.size(), 0));
  const QStringList folders = middle.split('/', Qt::SkipEmptyParts);
  QString tail = file;
  QString notFitting;
  for (qsizetype i = folders.size() - 1; i >= 0; --i) {
    const QString& folder = folders[i];
    // The 6 is "/.../" plus the slash between the folder and the tail.
    if (folder.size() + root.size() + tail.size() + 6 > L) {
      notFitting = folder;
      break;
    }
    tail = folder + '/' + tail;
  }
  const qsizetype c = root.size() + 5 + tail.size();
  // c is the length without a cut folder. The ".../" behind such a folder takes 4 characters, so
  // with 4 or fewer left none of its letters would show.
  if (L - c <= 4 || notFitting.isEmpty()) return root + QStringLiteral("/.../") + tail;
  return root + QStringLiteral("/.../") + notFitting.left(L - c - 4) + QStringLiteral(".../") +
         tail;
}
