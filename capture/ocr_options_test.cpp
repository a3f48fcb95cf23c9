/*
 * Checks the dialog values against the settings they are read from and written to, without opening
 * a window. Each test first takes fresh settings, then loads the options, changes fields as a user
 * would, accepts or cancels, and compares both the struct and the stored values.
 */
#include "capture/ocr_options.h"

#include <gtest/gtest.h>

#include "foundations/file_operations.h"
#include "foundations/registry.h"
#include "testsupport/restored_file.h"
#include "testsupport/test_environment.h"

using namespace capture;

namespace {

const QString kOcr = QString::fromLatin1(Registry::kSettingsKey) + "\\Ocr";

// Each test starts from a new user's settings and leaves the program's as
// they were.
testsupport::RestoredFile freshSettings() {
  // Keep the returned object in a local variable for the whole test, as the program's own settings
  // come back when it is destroyed.
  return testsupport::RestoredFile(testsupport::programSettingsFile(),
                                   testsupport::RestoredFile::During::Absent);
}

// Reads from the settings and not from the struct, so a value that was changed but never written
// is noticed.
std::int32_t stored(const char* name) {
  return Registry::GetDWORD(HKEY_CURRENT_USER, kOcr, QString::fromLatin1(name));
}

}  // namespace

TEST(OcrOptions, AfterScanAnswerTable) {
  const auto settings = freshSettings();
  struct Case {
    bool dontAsk, createIndex;
    int afterScan;
    bool ok;
  };
  // The last two rows store the same 2 and differ only in ok: the answer counts for this session,
  // but the question will come again.
  const Case cases[] = {{true, true, 0, true},
                        {true, false, 1, false},
                        {false, true, 2, true},
                        {false, false, 2, false}};
  for (const Case& c : cases) {
    OcrOptions options;
    loadOcrOptions(options);
    options.dontAsk = c.dontAsk;
    options.createSearchIndex = c.createIndex;
    acceptOcrOptions(options, 0, "<None>");
    EXPECT_EQ(stored("OcrAfterScan"), c.afterScan) << c.dontAsk << c.createIndex;
    EXPECT_EQ(options.ok, c.ok);
  }
}

TEST(OcrOptions, QuestionAtStartUpKeepsTheStoredExportMode) {
  const auto settings = freshSettings();
  // The stored 1 differs from the default of 0, so a mode lost between loading and accepting would
  // show.
  Registry::SetDWORD(HKEY_CURRENT_USER, kOcr, "ExportMode", 1);
  OcrOptions options;
  loadOcrOptions(options);
  EXPECT_EQ(options.exportFolder, FileOperations::GetTempDir());
  EXPECT_EQ(options.layout, OcrDialogLayout::Question);
  acceptOcrOptions(options, 0, "<None>");  // no manual layout shown yet
  EXPECT_EQ(stored("ExportMode"), 1);
}

TEST(OcrOptions, ManualLayoutFollowsTheDocuments) {
  const auto settings = freshSettings();
  struct Case {
    bool multi, selection;
    int state;
    bool templates, unprocessed;
    const char* caption;
  };
  // The first row has state 2 on purpose: for a single document it would disable the templates, as
  // in the fourth row, but with several documents it is ignored. The last row disables them
  // through the selection alone.
  const Case cases[] = {
      {true, false, 2, true, true, "Text recognition: (Multiple documents)"},
      {false, false, 1, true, false, "Text recognition: (Applied)"},
      {false, false, 0, true, false, "Text recognition: (Not applied)"},
      {false, false, 2, false, false, "Text recognition: (Not applied)"},
      {false, true, 0, false, false, "Text recognition: (Not applied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    OcrOptions options;
    loadOcrOptions(options);
    setOcrState(options, false, c.multi, c.selection, c.state);
    EXPECT_EQ(options.layout, OcrDialogLayout::Manual);
    EXPECT_EQ(options.templatesEnabled, c.templates);
    EXPECT_EQ(options.unprocessedOnly, c.unprocessed);
    EXPECT_EQ(options.unprocessedOnlyEnabled, c.unprocessed);
    EXPECT_EQ(options.manualCaption, QString::fromLatin1(c.caption));
  }
  OcrOptions options;
  options.manualCaption = "before";
  // State 7 matches no caption, so the text set before must remain.
  setOcrState(options, false, false, false, 7);
  EXPECT_EQ(options.manualCaption, "before");
}

TEST(OcrOptions, SavingTemplatesAndCancel) {
  const auto settings = freshSettings();
  Registry::SetString(HKEY_CURRENT_USER, kOcr, "Template", "Kept");
  OcrOptions options;
  loadOcrOptions(options);
  setOcrState(options, false, false, false, 0);
  // Set after setOcrState, which reads ExportMode again for the manual layout and would reset the
  // box.
  options.exportToFile = true;
  options.exportFolder = "/tmp/out";
  acceptOcrOptions(options, 0, "<None>");
  EXPECT_TRUE(options.ok);
  EXPECT_EQ(stored("TemplateEnabled"), 0);
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kOcr, "Template"), "Kept");
  EXPECT_EQ(stored("ExportMode"), 1);
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kOcr, "ExportLocation"), "/tmp/out");

  // Index 3 is capped to 1 in TemplateEnabled, and only from index 2 up is the name stored. The
  // later call with index 1 must therefore leave "Invoices" in place.
  acceptOcrOptions(options, 3, "Invoices");
  EXPECT_EQ(stored("TemplateEnabled"), 1);
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kOcr, "Template"), "Invoices");
  acceptOcrOptions(options, 1, "<Predefined>");
  EXPECT_EQ(Registry::GetString(HKEY_CURRENT_USER, kOcr, "Template"), "Invoices");

  // The box now disagrees with the stored 1, so a cancel that saved anything would turn ExportMode
  // into 0.
  options.exportToFile = false;
  options.ok = true;
  cancelOcrOptions(options);
  EXPECT_FALSE(options.ok);
  EXPECT_EQ(stored("ExportMode"), 1);  // nothing written
}
