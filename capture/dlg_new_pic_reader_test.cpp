// The reader's scan dialog: no scanner is looked for, the check before a
// session passes without one, and the stored scanner values are neither read
// nor written, whatever they hold.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QFile>
#include <QStringList>

#include "capture/dlg_new_pic.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "foundations/test_log.h"
#include "testsupport/test_environment.h"

namespace {

static_assert(ReaderEdition);

const QString kKey = QString::fromLatin1(Registry::kSettingsKey);
const char* const kScannerValues[] = {"ScannerRes",    "ScannerSize", "ScannerBits",
                                      "ScannerShowUI", "ScannerADF",  "ScannerInvert"};

QByteArray settingsFile() {
  QFile f(testsupport::settingsDir() + "/Velmora/Sortavo 5.conf");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool loaded(const char* library) {
  QFile maps("/proc/self/maps");
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

QStringList textsOf(const QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) {
    texts << box->itemText(i) + '=' + box->itemData(i).toString();
  }
  return texts;
}

TEST(ReaderScanDialog, LoadKeepsTheChoicesAndNoScannerLibraryIsLoaded) {
  TestLog log;
  dlgNewPic dialog;
  dialog.Form_Initialize(true);
  dialog.SetCaption();
  EXPECT_EQ(textsOf(dialog.cmbScannerRes), (QStringList{"Low=75", "Average=150", "High=300"}));
  EXPECT_EQ(textsOf(dialog.cmbScannerBits),
            (QStringList{"Black and white=1", "Greyscale=8", "Color=24"}));
  QStringList sizes;
  for (int i = 0; i < dialog.cmbScannerSize->count(); ++i) sizes << dialog.cmbScannerSize->itemText(i);
  // The paper formats are the form's own: no paper-format file is read.
  EXPECT_EQ(sizes, (QStringList{"A4", "A5"}));
  EXPECT_FALSE(log.text().contains("Read custom paper format")) << log.text().toStdString();
  EXPECT_FALSE(log.text().contains("Twain")) << log.text().toStdString();
  EXPECT_EQ(dialog.windowTitle(), "Start new session");
  EXPECT_TRUE(dialog.CheckScanner());
  // Choosing a source or the chooser button does nothing at all.
  dialog.show();
  dialog.cmbSources->addItem("test:0");
  emit dialog.cmbSources->activated(0);
  emit dialog.ScannerButton->clicked();
  EXPECT_EQ(dialog.windowTitle(), "Start new session");
  EXPECT_TRUE(dialog.cmbSources->toolTip().isEmpty());
  EXPECT_FALSE(log.text().contains("scanner")) << log.text().toStdString();
  dialog.hide();
  EXPECT_FALSE(loaded("libtrovtwn"));
  EXPECT_FALSE(loaded("libtrovocr3"));
}

TEST(ReaderScanDialog, NoScannerAndTheStoredScannerValuesUntouched) {
  // Missing values stay missing; values stored as text stay as they are.
  const struct {
    const char* name;
    const char* stored;  // null: missing
  } cases[] = {
      {"missing", nullptr},
      {"text", "300 dpi"},
      {"number", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(testsupport::settingsDir() + "/Velmora/Sortavo 5.conf");
    // The import location the dialog reads (with its default) is there.
    ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey, QStringLiteral("LastImportLocation"),
                                    testsupport::settingsDir()));
    if (c.stored != nullptr) {
      for (const char* name : kScannerValues) {
        ASSERT_TRUE(Registry::SetString(HKEY_CURRENT_USER, kKey, QString::fromLatin1(name),
                                        QString::fromLatin1(c.stored)));
      }
    }
    const QByteArray before = settingsFile();
    ASSERT_FALSE(before.isEmpty());
    g_bScannerPresent = true;
    {
      dlgNewPic dialog;
      dialog.Form_Initialize(true);
      EXPECT_FALSE(g_bScannerPresent);
      dialog.EnsureScannersDetected();
      EXPECT_FALSE(g_bScannerPresent);
      EXPECT_TRUE(dialog.CheckScanner());  // no scanner, still True
      dialog.ApplyScannerOptions();
    }
    EXPECT_EQ(settingsFile(), before);
    for (const char* name : kScannerValues) {
      std::int32_t value = 0;
      const long rc = Registry::QueryDWORDValue(HKEY_CURRENT_USER, kKey,
                                                QString::fromLatin1(name), value);
      if (c.stored == nullptr) {
        EXPECT_EQ(rc, Registry::kErrorFileNotFound) << name;
      }
    }
  }
}

}  // namespace
