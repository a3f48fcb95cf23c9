// The template list the properties dialog copies from the recognition form
// (asked without "<Predefined>"), built in both editions from the same
// source: the main program leaves "<Predefined>" out, the reader keeps it as
// the form built it. Both list the region template files after it.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>

#include "capture/frm_ocr.h"
#include "capture/ocr_template_file.h"
#include "foundations/file_operations.h"
#include "foundations/program_state/reader_edition.h"
#include "testsupport/own_program_folder.h"

namespace {

// Run in a program folder of its own, whose templates are the test's only.
TEST(OcrTemplateList, PropertiesListPerEdition) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  const QString folder = FileOperations::GetAppPath() + "/Templates";
  QDir().mkpath(folder);
  // Written out of order: the list sorts them by name, case aside.
  for (const char* name : {"Zebra", "apple", "Mango"}) {
    QFile f(folder + "/" + name + ".osl");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(capture::encodeTemplateFile({{100, 200, 3000, 1500}}));
  }
  frmOcr form;
  form.SetState(false, false, false, 0, false);
  QStringList entries;
  for (int i = 0; i < form.cmbTemplates->count(); ++i) entries << form.cmbTemplates->itemText(i);

  QStringList expected{"<None>"};
  if (ReaderEdition) expected << "<Predefined>";
  expected << "apple" << "Mango" << "Zebra";
  EXPECT_EQ(entries, expected) << entries.join("|").toStdString();
}

}  // namespace
