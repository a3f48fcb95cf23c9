// The template list the properties dialog copies from the recognition form
// (asked without "<Predefined>"), built in both editions from the same
// source: the main program leaves "<Predefined>" out, the reader keeps it as
// the form built it. Both list the region template files after it.

#include <gtest/gtest.h>

#include <algorithm>

#include <QComboBox>
#include <QDir>
#include <QFile>

#include "capture/frm_ocr.h"
#include "capture/ocr_template_file.h"
#include "foundations/file_operations.h"
#include "foundations/program_state/reader_edition.h"

namespace {

TEST(OcrTemplateList, PropertiesListPerEdition) {
  const QString folder = FileOperations::GetAppPath() + "/Templates";
  QDir().mkpath(folder);
  // Names of this test's own, sorting before and after others' files; the
  // two editions' tests share the program folder and may run at once.
  const QString edition = ReaderEdition ? "reader" : "main";
  const QStringList names = {"0000 edition list a " + edition, "zzzz edition list b " + edition};
  for (const QString& name : names) {
    QFile f(folder + "/" + name + ".osl");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(capture::encodeTemplateFile({{100, 200, 3000, 1500}}));
  }
  frmOcr form;
  form.SetState(false, false, false, 0, false);
  QStringList entries;
  for (int i = 0; i < form.cmbTemplates->count(); ++i) entries << form.cmbTemplates->itemText(i);
  for (const QString& name : names) QFile::remove(folder + "/" + name + ".osl");

  ASSERT_GE(entries.size(), 3);
  EXPECT_EQ(entries[0], "<None>");
  const int first = ReaderEdition ? 2 : 1;
  if (ReaderEdition) {
    EXPECT_EQ(entries[1], "<Predefined>");
  } else {
    EXPECT_FALSE(entries.contains("<Predefined>"));
  }
  // The files follow, in order of their names.
  const int a = entries.indexOf(names[0]);
  EXPECT_GE(a, first) << entries.join("|").toStdString();
  EXPECT_GT(entries.indexOf(names[1]), a) << entries.join("|").toStdString();
  EXPECT_TRUE(std::is_sorted(entries.begin() + first, entries.end(),
                             [](const QString& x, const QString& y) {
                               return x.compare(y, Qt::CaseInsensitive) < 0;
                             }))
      << entries.join("|").toStdString();
}

}  // namespace
