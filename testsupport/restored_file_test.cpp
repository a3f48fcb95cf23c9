/*
 * Checks that a file's bytes or absence return when the guard goes out of scope, and that
 * QSettings then sees the old values. Both tests end the guard's inner block before they look at
 * the result. The first runs a table of cases on plain bytes, the second goes through QSettings
 * and its cache.
 */
#include "testsupport/restored_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <optional>

#include "testsupport/test_environment.h"

namespace testsupport {
namespace {

// Gives nullopt for a missing file and an empty array for an empty one, so the final comparison
// tells the two apart.
std::optional<QByteArray> read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

TEST(RestoredFile, TheFileComesBackAsItWas) {
  const struct {
    const char* what;
    std::optional<QByteArray> before;
    RestoredFile::During during;
    std::optional<QByteArray> meanwhile;  // nothing: removed
  } cases[] = {
      {"changed", QByteArray("old"), RestoredFile::During::AsItIs, QByteArray("new bytes")},
      {"removed", QByteArray("old"), RestoredFile::During::AsItIs, std::nullopt},
      {"made", std::nullopt, RestoredFile::During::AsItIs, QByteArray("new")},
      {"taken away for the test", QByteArray("old"), RestoredFile::During::Absent, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = makeScratchDir("restored") + "/file.conf";
    if (c.before) write(path, *c.before);
    {
      RestoredFile restored(path, c.during);
      if (c.during == RestoredFile::During::Absent) {
        EXPECT_FALSE(QFile::exists(path));
      }
      if (c.meanwhile) {
        write(path, *c.meanwhile);
      } else {
        // In the Absent case the file is already gone and this does nothing.
        QFile::remove(path);
      }
    }
    EXPECT_EQ(read(path), c.before);
  }
}

// QSettings keeps what it read in the process: a value the test changed,
// even to a text of the same length, reads as before once the file is back.
TEST(RestoredFile, SettingsReadTheRestoredValues) {
  const QString path = makeScratchDir("restored") + "/settings.conf";
  {
    // The inner block matters: destroying the QSettings writes the value out, so the file exists
    // when RestoredFile reads it.
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue("Value", "before");
  }
  {
    RestoredFile restored(path);
    // Declared after the guard and so destroyed before it; no late write of these settings can
    // follow the restore.
    QSettings settings(path, QSettings::IniFormat);
    ASSERT_EQ(settings.value("Value").toString(), "before");
    // "before" and "during" are both six characters, so the file's size cannot reveal the change.
    settings.setValue("Value", "during");
    settings.sync();
  }
  QSettings settings(path, QSettings::IniFormat);
  EXPECT_EQ(settings.value("Value").toString(), "before");
}

}  // namespace
}  // namespace testsupport
