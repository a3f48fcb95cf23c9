// The options dialog as a user works it: real widgets, real clicks and keys,
// and what it leaves in the Ocr settings.

#include "capture/frm_ocr.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "capture/ocr_engine_start.h"
#include "capture/ocr_template_file.h"
#include "foundations/file_operations.h"
#include "foundations/registry.h"
#include "foundations/test_log.h"
#include "testsupport/child_test.h"
#include "testsupport/own_program_folder.h"
#include "testsupport/restored_file.h"
#include "testsupport/test_environment.h"

namespace {

QString key() { return QString::fromLatin1(Registry::kSettingsKey) + "\\Ocr"; }
// The default -99 marks a missing value, as none of the tests expects it to be stored.
int setting(const char* name) {
  return Registry::GetDWORDDefault(HKEY_CURRENT_USER, key(), name, -99);
}
bool has(const char* name) {
  return Registry::GetStringDefault(HKEY_CURRENT_USER, key(), name, "missing") != "missing";
}

// Each test starts without settings and leaves the program's as they were.
class FrmOcr : public testing::Test {
 protected:
  testsupport::RestoredFile settings_{testsupport::programSettingsFile(),
                                      testsupport::RestoredFile::During::Absent};
};

// Shows the dialog modally and runs `act` on it while it is up.
void showAnd(frmOcr& form, const std::function<void()>& act) {
  // exec() blocks, so the action is queued beforehand and runs inside the dialog's own event loop.
  // It has to end by hiding the form, or exec() does not return. The captured references stay
  // valid because this function waits in exec() meanwhile.
  QTimer::singleShot(0, &form, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    act();
  });
  form.exec();
  EXPECT_TRUE(form.isHidden());
}

// With "don't ask" ticked, OK writes 0 for recognition and 1 for none; without it, 2 is written
// either way. m_bOk follows the recognition box alone. One form goes through all four cases, so
// each starts from what the one before left.
TEST_F(FrmOcr, AfterScanQuestionWritesOcrAfterScan) {
  // Created before the form, because the constructor already logs.
  TestLog log;
  frmOcr form;
  EXPECT_TRUE(log.text().contains("OCR: Loading engine\r\n"));
  const struct {
    bool dontAsk, create;
    int written;
    bool ok;
  } cases[] = {{true, false, 1, false},
               {true, true, 0, true},
               {false, false, 2, false},
               {false, true, 2, true}};
  for (const auto& c : cases) {
    form.SetState(true, false, false, 0, false);
    EXPECT_TRUE(form.cbCancel->isHidden());
    EXPECT_FALSE(form.Frame[0]->isHidden());
    EXPECT_TRUE(form.Frame[1]->isHidden());
    showAnd(form, [&] {
      // A click toggles, so the box is clicked only when it differs from the state the case wants.
      if (form.chkDontAsk->isChecked() != c.dontAsk)
        QTest::mouseClick(form.chkDontAsk, Qt::LeftButton);
      if (form.chkCreateSearchIndex->isChecked() != c.create)
        QTest::mouseClick(form.chkCreateSearchIndex, Qt::LeftButton);
      QTest::mouseClick(form.cbOk, Qt::LeftButton);
    });
    EXPECT_EQ(setting("OcrAfterScan"), c.written) << c.dontAsk << c.create;
    EXPECT_EQ(form.m_bOk, c.ok) << c.dontAsk << c.create;
  }
}

TEST_F(FrmOcr, CancelEscAndClosingWriteNothingAndOnlyHide) {
  frmOcr form;
  // The button and Esc end in reject(), while close() goes through closeEvent, so both paths are
  // covered.
  const std::function<void()> ways[] = {
      [&] { QTest::mouseClick(form.cbCancel, Qt::LeftButton); },
      [&] { QTest::keyClick(&form, Qt::Key_Escape); }, [&] { form.close(); },  // Alt+F4
  };
  for (const auto& way : ways) {
    // The manual layout is needed here: the question hides Cancel and the export box. Ticking that
    // box first gives each way out a change that it must not write.
    form.SetState(false, true, false, 0, true);
    showAnd(form, [&] {
      QTest::mouseClick(form.chkExport, Qt::LeftButton);
      way();
    });
    EXPECT_FALSE(form.m_bOk);
  }
  for (const char* name : {"OcrAfterScan", "ExportMode", "TemplateEnabled", "Template"}) {
    EXPECT_FALSE(has(name)) << name;
  }
}

// The export box shows the stored ExportMode from the form's load on, so an
// OK in the question before any manual layout keeps it.
TEST_F(FrmOcr, QuestionOkKeepsTheStoredExportMode) {
  // Stored before the form is built, since the constructor loads the options.
  Registry::SetDWORD(HKEY_CURRENT_USER, key(), "ExportMode", 1);
  frmOcr form;
  form.SetState(true, false, false, 0, false);
  showAnd(form, [&] { QTest::mouseClick(form.cbOk, Qt::LeftButton); });
  EXPECT_EQ(setting("ExportMode"), 1);
}

// Several documents outweigh the state: state 2 disables the templates for a single document but
// leaves them enabled in the last case. That case follows two disabled ones on the same form, so
// it also shows that the widgets are enabled again.
TEST_F(FrmOcr, ManualLayoutFollowsTheDocuments) {
  frmOcr form;
  const QString applied = "Text recognition: (Applied)";
  const struct {
    bool multi, selection;
    int state;
    bool templates, unprocessed;
    QString caption;
  } cases[] = {
      {false, false, 1, true, false, applied},
      {false, false, 2, false, false, "Text recognition: (Not applied)"},
      {false, true, 0, false, false, "Text recognition: (Not applied)"},
      {true, true, 2, true, true, "Text recognition: (Multiple documents)"},
  };
  for (const auto& c : cases) {
    form.SetState(false, c.multi, c.selection, std::uint8_t(c.state), true);
    EXPECT_EQ(form.FrameSub[0]->isEnabled(), c.templates) << c.state;
    EXPECT_EQ(form.cmbTemplates->isEnabled(), c.templates) << c.state;
    EXPECT_EQ(form.chkUnprocessedOnly->isChecked(), c.unprocessed);
    EXPECT_EQ(form.chkUnprocessedOnly->isEnabled(), c.unprocessed);
    EXPECT_EQ(form.Frame[1]->title(), c.caption);
    EXPECT_FALSE(form.cbCancel->isHidden());
    EXPECT_EQ(form.cmbTemplates->itemText(1), "<Predefined>");
  }
  // The same form loses the entry it had in the loop. itemText gives an empty text past the end,
  // so the check also holds for a list with one entry.
  form.SetState(false, false, false, 0, false);
  EXPECT_NE(form.cmbTemplates->itemText(1), "<Predefined>");
}

// The template is written into a program folder of the test's own.
TEST_F(FrmOcr, OkSavesTheTemplateAndTheExportFolder) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  const QString folder = FileOperations::GetAppPath() + "/Templates";
  QDir().mkpath(folder);
  const QString file = folder + "/Invoices.osl";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(capture::encodeTemplateFile({{100, 200, 3000, 1500}}));
  f.close();
  // The template file has to be closed and in place by now, because the form fills its list from
  // the folder.
  frmOcr form;
  form.SetState(false, false, false, 0, true);
  const int index = form.cmbTemplates->findText("Invoices");
  // Place 0 is the list's first entry and place 1 the predefined one allowed above, so a template
  // from a file comes at 2 or later.
  ASSERT_GE(index, 2);
  showAnd(form, [&] {
    form.cmbTemplates->setCurrentIndex(index);
    if (!form.chkExport->isChecked()) QTest::mouseClick(form.chkExport, Qt::LeftButton);
    EXPECT_TRUE(form.txtExpFolder->isEnabled());
    form.txtExpFolder->setText("/srv/texts");
    // Return presses this button because it is the dialog's default.
    QTest::keyClick(form.cbOk, Qt::Key_Return);
  });
  EXPECT_TRUE(form.m_bOk);
  EXPECT_EQ(Registry::GetStringDefault(HKEY_CURRENT_USER, key(), "Template", ""), "Invoices");
  EXPECT_EQ(setting("TemplateEnabled"), 1);
  EXPECT_EQ(setting("ExportMode"), 1);
  EXPECT_EQ(Registry::GetStringDefault(HKEY_CURRENT_USER, key(), "ExportLocation", ""),
            "/srv/texts");
  // The name is found exactly, case included.
  EXPECT_TRUE(form.TPGSetTemplate("Invoices"));
  EXPECT_FALSE(form.TPGSetTemplate("invoices"));
  // A name that is not found moves the selection to the first entry instead of leaving it on
  // Invoices.
  EXPECT_EQ(form.cmbTemplates->currentIndex(), 0);
}

}  // namespace

namespace {

// Run in a program folder of its own whose Ocr folder holds no language.
TEST_F(FrmOcr, DISABLED_EngineWithAnEmptyOcrFolder) {
  TestLog log;
  QDir().mkpath(FileOperations::GetAppPath() + "/Ocr");
  frmOcr form;
  // Starts True, so that a callback that does not run is noticed as much as one that passes the
  // wrong value.
  bool barcode = true;
  int captions = 0;
  EXPECT_FALSE(form.InitialiseOcrEngine(
      0, [&](bool on) { barcode = on; }, [&] { ++captions; }));
  EXPECT_FALSE(g_bOcrInitialised);
  EXPECT_FALSE(g_bOcrAvailable);
  EXPECT_FALSE(barcode);
  EXPECT_EQ(captions, 1);
  EXPECT_TRUE(log.text().contains("OCR: Engine could not be initialised [1]\r\n"));
}

// The DISABLED_ prefix keeps the test above out of ordinary runs; here it is started by name in a
// child process. The scratch folder is given the engine library, so what the child lacks is a
// language in its empty Ocr folder.
TEST_F(FrmOcr, EngineWithAnEmptyOcrFolder) {
  const QString folder = testsupport::makeScratchDir("program");
  const testsupport::ChildResult child = testsupport::runChildTestInProgramFolder(
      "FrmOcr.DISABLED_EngineWithAnEmptyOcrFolder", folder,
      {{FileOperations::GetAppPath() + "/libtrovocr3.so", "libtrovocr3.so"}});
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

// A program closed while the engine still starts: the start's answer is
// logged before the engine's unloading, never after the program's last lines.
TEST_F(FrmOcr, UnloadWhileTheEngineStartsLogsItsAnswerFirst) {
  TestLog log(2);
  QWidget main;
  // The flags are global and may still hold what an earlier test left.
  g_bOcrInitialised = false;
  g_bOcrAvailable = false;
  capture::startOcrEngine(std::intptr_t(main.winId()), &main, [](bool) {});
  // Without a start still under way the order checked below would prove nothing about the waiting.
  ASSERT_TRUE(capture::ocrEngineStarting());
  {
    frmOcr form;
    // Waits for the start and logs the unloading. The form's destructor follows at the end of the
    // block and must not log it again, which the count of 1 checks.
    form.Form_Unload();
  }
  EXPECT_FALSE(capture::ocrEngineStarting());
  // Delivers whatever the start left in the event queue, so that an answer logged twice would show
  // in the count.
  QCoreApplication::processEvents();
  const QString text = log.text();
  const qsizetype initialised = text.indexOf("OCR: Engine initialised [3]\r\n");
  const qsizetype unloading = text.indexOf("OCR: Unloading engine\r\n");
  // A missing line gives -1, which would pass the comparison below, so its presence is asserted
  // first.
  ASSERT_GE(initialised, 0);
  EXPECT_LT(initialised, unloading);
  EXPECT_EQ(text.count("OCR: Engine initialised [3]"), 1);
  EXPECT_EQ(text.count("OCR: Unloading engine"), 1);
}

}  // namespace
