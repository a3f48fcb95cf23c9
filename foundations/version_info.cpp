/*
 * Reads a library's version through the query function that library exports, turns the text into
 * four numbers and decides whether they meet a minimum. CheckFileVersion drives the rest:
 * ReadVersionInfo fills a fresh VersionInfo, an empty text in it stands for a failed read, and
 * VersionAcceptable judges the fields through CompareVersion. The outcome reaches the user as a
 * message box and the caller as a bool.
 */
#include "foundations/version_info.h"

#include <QLocale>
#include <QMessageBox>

#include <limits>

#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/registry.h"
#include "foundations/user_utilities.h"
#include "platform/files/library_loader.h"
#include "platform/ui/message_box.h"
#include "resourcelib/trov5wui.h"

namespace Resource {

// Each part starts as "0", so a field without digits reads as 0: "12..7" gives 12 0 7 0. A minus
// sign separates like any other character, so no field comes out negative. Whatever follows the
// fourth field is dropped.
void VersionFields(const QString& text, std::int16_t field[4]) {
  QString parts[4] = {"0", "0", "0", "0"};
  int current = 0;
  for (QChar c : text) {
    if (c.isDigit()) {
      parts[current] += c;
    } else if (++current > 3) {
      break;
    }
  }
  // Cutting to twelve characters keeps the number inside 64 bits; toLongLong gives 0 on overflow,
  // which would turn a huge field into the smallest one.
  for (int i = 0; i < 4; ++i) {
    // A field past the 16-bit range saturates rather than wrapping around.
    const qlonglong value = parts[i].left(12).toLongLong();
    field[i] = static_cast<std::int16_t>(std::min<qlonglong>(value, std::numeric_limits<std::int16_t>::max()));
  }
}

QString LanguageName(int languageId) {
  struct Known {
    int id;
    QLocale::Language language;
    QLocale::Territory territory;
  };
  static constexpr Known kKnown[] = {
      {0x0409, QLocale::English, QLocale::UnitedStates},
      {0x0809, QLocale::English, QLocale::UnitedKingdom},
      {0x0413, QLocale::Dutch, QLocale::Netherlands},
      {0x0813, QLocale::Dutch, QLocale::Belgium},
      {0x0407, QLocale::German, QLocale::Germany},
      {0x040C, QLocale::French, QLocale::France},
      {0x0410, QLocale::Italian, QLocale::Italy},
      {0x0C0A, QLocale::Spanish, QLocale::Spain},
  };
  for (const auto& k : kKnown) {
    if (k.id == languageId) {
      return QLocale::languageToString(k.language) + " (" +
             QLocale::territoryToString(k.territory) + ")";
    }
  }
  return QString();
}

void ReadVersionInfo(const QString& file, VersionInfo& info) {
  LoadedLibrary library(file);
  auto query = library.function<VerQueryValueFn>("VerQueryValue");
  const char* translation = query ? query("\\VarFileInfo\\Translation") : nullptr;
  bool ok = false;
  // The translation is hex text: "040904B0" carries the language id 0x0409 in its upper half. ok
  // stays false for a missing function, a missing entry and text that is not hex, so one test
  // covers all three.
  const uint block = translation ? QByteArray(translation).toUInt(&ok, 16) : 0;
  if (!ok) {
    User::WriteLog(QStringLiteral("Could not get language version info."), true, LOG_ERROR);
    return;
  }
  const QString blockName = QStringLiteral("%1").arg(block, 8, 16, QChar('0')).toUpper();
  info.language = LanguageName(static_cast<int>(block >> 16));
  const QByteArray path = "\\StringFileInfo\\" + blockName.toLatin1() + "\\FileVersion";
  // The pointer may lead into the library, so the text is copied while `library` still lives. A
  // block without FileVersion leaves an empty text and zero fields, with no error logged.
  const char* version = query(path.constData());
  info.text = User::RemoveSpaces(QString::fromUtf8(version ? version : ""));
  VersionFields(info.text, info.field);
  Registry::SetString(HKEY_CURRENT_USER, Registry::kSettingsKey, "Language", blockName);
}

std::int16_t CompareVersion(std::int16_t a1, std::int16_t a2, std::int16_t a3, std::int16_t a4,
                            std::int16_t b1, std::int16_t b2, std::int16_t b3, std::int16_t b4) {
  const std::int16_t a[] = {a1, a2, a3, a4};
  const std::int16_t b[] = {b1, b2, b3, b4};
  for (int i = 0; i < 4; ++i) {
    if (a[i] < b[i]) return 2;
    if (a[i] > b[i]) return 1;
  }
  return 3;
}

bool VersionAcceptable(const std::int16_t field[4], std::int16_t r1, std::int16_t r2,
                       std::int16_t r4) {
  // The third field takes no part: 0 stands against 0 in the fourth place.
  return CompareVersion(field[0], field[1], field[3], 0, r1, r2, r4, 0) != 2;
}

bool CheckFileVersion(const QString& file, std::int16_t r1, std::int16_t r2, std::int16_t r4) {
  VersionInfo info;
  ReadVersionInfo(file, info);
  if (info.text.isEmpty()) {
    ui::MsgBox(Lanuage::FormatText("A file is missing: %s%n%nPlease reinstall Sortavo.", {file}),
               QMessageBox::Warning, QMessageBox::Ok, "Error..");
    return true;
  }
  if (!VersionAcceptable(info.field, r1, r2, r4)) {
    // A text such as 4,3,9,9 is shown with dots to match the required version, whose third place
    // is a fixed 0.
    QString installed = info.text;
    installed.replace(',', '.');
    installed = User::RemoveSpaces(installed);
    ui::MsgBox(Lanuage::FormatText("Version mismatch in file %s. Please update this file. %n"
                                   "Version required: %i.%i.%i.%i%n"
                                   "Installed version: %s",
                                   {file, r1, r2, 0, r4, installed}),
               QMessageBox::Warning, QMessageBox::Ok, "Version mismatch..");
    return false;
  }
  if (file == "trov5wui.dll") {
    User::WriteLog("Language library found, version " + info.text + " [" + info.language + "]",
                   true, LOG_INFO);
  }
  return true;
}

bool CheckResourceLibraryVersion() { return CheckFileVersion("trov5wui.dll", 4, 4, 1); }

}  // namespace Resource
