/*
 * Exercises the reading and writing of a row's state and template name, exact selection in the
 * list, and the list built from a folder. The database cases each start from a fresh scratch
 * archive and compare the raw Template2 text as well as the values handed back. The writing case
 * reuses one row and the same name and state variables, so its steps depend on their order.
 */
#include "capture/ocr_template_state.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "capture/ocr_template_file.h"
#include "capture/ocr_test_archive.h"
#include "foundations/test_log.h"

using namespace capture;

namespace {

// A failed ASSERT_TRUE leaves only this helper; the calling test is marked as failed but runs on.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(OcrTemplateState, ReadingFollowsTheRowsKind) {
  TestArchive a;
  struct Case {
    QVariant template1;
    QVariant template2;
    int state;
    const char* name;
  };
  // FFSTR_PDF turns a stored 1 into 2 but keeps the name, so "1,Invoices" reads as 2 and
  // "Invoices"; the MP and MC rows keep their stored state. Nothing after the comma reads as
  // "<None>".
  const Case cases[] = {
      {QVariant(), "1,Invoices", 1, "Invoices"}, {QVariant(), "  1,Invoices  ", 1, "Invoices"},
      {QVariant(), QVariant(), 0, "<None>"},     {"MP[Letter]", QVariant(), 0, "<None>"},
      {"MC12", "0,<None>", 0, "<None>"},         {QVariant(), "1,", 1, "<None>"},
      {"FFSTR_PDF", QVariant(), 2, "<None>"},    {"FFSTR_PDF", "1,Invoices", 2, "Invoices"},
      {QVariant(), "2,<None>", 2, "<None>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.template2.toString().toStdString());
    const archive::OcrState s = TPGReadTemplate(a.db, a.row(c.template1, c.template2));
    EXPECT_EQ(s.state, c.state);
    EXPECT_EQ(s.templateName, QString::fromLatin1(c.name));
  }
  const archive::OcrState missing = TPGReadTemplate(a.db, 999);
  EXPECT_EQ(missing.state, 2);
  EXPECT_EQ(missing.templateName, "<None>");
}

TEST(OcrTemplateState, WritingKeepsWhatItIsAskedToKeep) {
  TestArchive a;
  const qint32 stored = a.row(QVariant(), "1,Invoices");
  // An empty name and kKeepOcrState together ask for both stored parts, so the row must come out
  // unchanged.
  QString name;
  int state = kKeepOcrState;
  TPGWriteTemplate(a.db, stored, name, state, false);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(name, "Invoices");
  EXPECT_EQ(a.value(stored, "Template2").toString(), "1,Invoices");

  name = "  Letters ";
  state = 0;
  TPGWriteTemplate(a.db, stored, name, state, false);
  EXPECT_EQ(a.value(stored, "Template2").toString(), "0,Letters");

  // A stored "<None>" is not handed back as a name: the variable stays empty while state 1 is
  // still written.
  const qint32 none = a.row(QVariant(), "0,<None>");
  name.clear();
  state = 1;
  TPGWriteTemplate(a.db, none, name, state, false);
  EXPECT_TRUE(name.isEmpty());
  EXPECT_EQ(TPGReadTemplate(a.db, none).templateName, "<None>");
  EXPECT_EQ(TPGReadTemplate(a.db, none).state, 1);

  // Read-only writes nothing but still hands back the kept state.
  name = "Other";
  // The row holds "0,Letters" from the second write, hence the 0 expected back.
  state = kKeepOcrState;
  TPGWriteTemplate(a.db, stored, name, state, true);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(a.value(stored, "Template2").toString(), "0,Letters");

  // A missing row stays missing.
  state = 1;
  // readOnly is false and name still holds "Other", so only the missing row can prevent a write.
  TPGWriteTemplate(a.db, 999, name, state, false);
  EXPECT_TRUE(a.db.openRecordset("SELECT ID FROM Folders WHERE ID = 999").eof());
}

TEST(OcrTemplateState, SelectingANameIsExact) {
  const QStringList entries{"<None>", "<Predefined>", "Invoices", "Letters"};
  struct Case {
    const char* name;
    int index;
    bool found;
  };
  // A miss gives index 0, which is also the place of "<None>"; "<None>" itself counts as not
  // found.
  const Case cases[] = {{"Letters", 3, true}, {"letters", 0, false}, {"<None>", 0, false},
                        {"<none>", 0, false}, {"", 0, false},        {"<Predefined>", 1, true}};
  for (const Case& c : cases) {
    const TemplateSelection s = selectOcrTemplate(entries, c.name);
    EXPECT_EQ(s.index, c.index) << c.name;
    EXPECT_EQ(s.found, c.found) << c.name;
  }
}

TEST(OcrTemplateState, TheTemplateListAndItsPreselection) {
  TestLog log;
  const QString folder = testsupport::makeScratchDir() + "/Templates";
  EXPECT_EQ(buildTemplateList(folder, 0, 0, "").entries, (QStringList{"<None>", "<Predefined>"}));
  EXPECT_TRUE(QDir(folder).exists());  // made when missing

  touch(folder + "/Letters.osl");
  touch(folder + "/InvoiceBig.osl");
  touch(folder + "/notes.txt");
  touch(folder + "/" + QString(99, 'L') + ".osl");  // "1," + 99 characters: too long
  touch(folder + "/" + QString(98, 'K') + ".osl");  // exactly 100: fits
  // "invoicebig" finds the third entry although the case differs, hence index 2; selectOcrTemplate
  // would miss it.
  TemplateList list = buildTemplateList(folder, 1, 1, "invoicebig");
  EXPECT_EQ(list.entries,
            (QStringList{"<None>", "<Predefined>", "InvoiceBig", QString(98, 'K'), "Letters"}));
  EXPECT_EQ(list.templateMode, 1);
  EXPECT_EQ(list.selected, 2);
  EXPECT_TRUE(log.text().contains("too long"));

  // With mode 1 an absent default falls back to index 1; with either flag 0 the mode is 0 and even
  // an existing "Letters" is not preselected.
  EXPECT_EQ(buildTemplateList(folder, 1, 1, "Gone").selected, 1);
  EXPECT_EQ(buildTemplateList(folder, 0, 1, "Letters").selected, 0);
  EXPECT_EQ(buildTemplateList(folder, 0, 1, "Letters").templateMode, 0);
  EXPECT_EQ(buildTemplateList(folder, 1, 0, "Letters").selected, 0);
}

TEST(OcrTemplateState, PredefinedEntryComesAndGoes) {
  QStringList entries{"<None>", "<Predefined>", "Letters"};
  // Adding twice or removing twice must change nothing the second time.
  setPredefinedEntry(entries, true);
  EXPECT_EQ(entries.size(), 3);
  setPredefinedEntry(entries, false);
  EXPECT_EQ(entries, (QStringList{"<None>", "Letters"}));
  setPredefinedEntry(entries, false);
  EXPECT_EQ(entries.size(), 2);
  setPredefinedEntry(entries, true);
  EXPECT_EQ(entries, (QStringList{"<None>", "<Predefined>", "Letters"}));
}
