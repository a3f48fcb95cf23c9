/*
 * Covers the naming of text files, the choice of their folder, the exact bytes written, and the
 * storing of text in a row. Rows come from a scratch archive and files go to scratch folders, so
 * each test sets up its own starting point. The box and opener callbacks record their calls, which
 * lets the tests check that they stay silent when they should. Log text is compared where a result
 * alone would not show the reason.
 */
#include "capture/ocr_text_output.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "capture/ocr_test_archive.h"
#include "foundations/file_operations.h"
#include "foundations/private_temp.h"
#include "foundations/test_colour_log.h"
#include "foundations/test_log.h"

using namespace capture;

TEST(OcrTextOutput, FileNamesFollowTheDocument) {
  TestLog log;
  TestArchive a;
  const qint32 head = a.row(QVariantMap{{"Name", "Invoice"}, {"Template1", "MP[Invoice]"}});
  // The head must be added first, because its ID goes into this row's "MC" text. The name
  // "ignored" would show up if the page's own name were used.
  const qint32 page3 = a.row(
      QVariantMap{{"Name", "ignored"}, {"Template1", "MC" + QString::number(head)}, {"Page", 3}});
  const qint32 picture = a.row(QVariantMap{{"Name", "a/b:c?"}});
  // No Name is set, so the field stays Null and must give an empty base name.
  const qint32 unnamed = a.row(QVariantMap{{"Template1", QVariant()}});
  // Points to a head that does not exist: only the separator and the page number remain.
  const qint32 orphan = a.row(QVariantMap{{"Template1", "MC999"}, {"Page", 2}});

  EXPECT_EQ(ocrTextBaseName(a.db, head), "Invoice - 1");
  EXPECT_EQ(ocrTextBaseName(a.db, page3), "Invoice - 3");
  EXPECT_EQ(ocrTextBaseName(a.db, picture), "a/b:c?");
  EXPECT_EQ(ocrTextBaseName(a.db, unnamed), "");
  EXPECT_EQ(ocrTextBaseName(a.db, orphan), " - 2");

  const QString folder = testsupport::makeScratchDir();
  const QString first = ocrTextFilePath(a.db, page3, folder);
  EXPECT_EQ(first, folder + "/Invoice - 3.txt");
  // The file has to exist before the next call, since ocrTextFilePath creates nothing; only then
  // is the name taken and "_001" added.
  ASSERT_TRUE(WriteOcrTextFile(first, "x", false, {}));
  EXPECT_EQ(ocrTextFilePath(a.db, page3, folder), folder + "/Invoice - 3_001.txt");
  // Each of "/", ":" and "?" becomes "#", so the name stays one path component.
  EXPECT_EQ(ocrTextFilePath(a.db, picture, folder), folder + "/a#b#c#.txt");
  EXPECT_TRUE(log.text().contains("OCR: Output = " + first + "\r\n"));
}

TEST(OcrTextOutput, OutputFolderByExportMode) {
  TestLog log;
  const QString scratch = testsupport::makeScratchDir();
  int boxes = 0;
  QString boxFolder;
  const auto box = [&](const QString& folder, const QString& temp) {
    ++boxes;
    boxFolder = folder;
    EXPECT_EQ(temp, FileOperations::GetTempDir());
  };
  // Mode 0: the process's own folder, never the shared temporary folder.
  EXPECT_EQ(ocrOutputFolder(0, scratch, scratch, box), PrivateTemp::Folder());
  EXPECT_NE(PrivateTemp::Folder(), FileOperations::GetTempDir());
  // An empty sPath falls through to the export folder, which is made and loses its trailing "/".
  EXPECT_EQ(ocrOutputFolder(1, "", scratch + "/export/", box), scratch + "/export");
  EXPECT_TRUE(QDir(scratch + "/export").exists());
  // Both folders are given here, and sPath wins.
  EXPECT_EQ(ocrOutputFolder(1, scratch + "/given", scratch + "/export", box), scratch + "/given");
  EXPECT_TRUE(log.text().contains("OCR: Export format identifier: 0\r\n"));
  EXPECT_EQ(boxes, 0);

  // A folder below a file cannot be made: the box, then the temporary folder.
  QFile blocker(scratch + "/file");
  // A plain file in the place of a parent folder makes the creation fail whatever rights the test
  // runs with.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_EQ(ocrOutputFolder(1, scratch + "/file/sub", "", box), FileOperations::GetTempDir());
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(boxFolder, scratch + "/file/sub");
}

TEST(OcrTextOutput, TextFileIsUtf8WithALineEnd) {
  TestLog log;
  const QString dir = testsupport::makeScratchDir();
  QStringList opened;
  const auto opener = [&](const QString& path) { opened << path; };
  ASSERT_TRUE(WriteOcrTextFile(dir + "/t.txt", QString::fromUtf8("één\nzin"), true, opener));
  QFile file(dir + "/t.txt");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Each "é" takes two bytes, and the inner "\n" stays a bare LF; only the end gets CR LF.
  EXPECT_EQ(file.readAll(), QByteArray("\xc3\xa9\xc3\xa9n\nzin\r\n"));
  EXPECT_EQ(opened, QStringList{dir + "/t.txt"});

  // Succeeds with open false, so the count stays at the one call made before.
  ASSERT_TRUE(WriteOcrTextFile(dir + "/u.txt", "", false, opener));
  EXPECT_EQ(opened.size(), 1);
  // The parent folder is missing, so creation fails and the opener is not called although open is
  // true.
  EXPECT_FALSE(WriteOcrTextFile(dir + "/missing/t.txt", "x", true, opener));
  EXPECT_EQ(opened.size(), 1);
  // The line stays open: the next log line continues it.
  EXPECT_TRUE(g_sPendingLogText.startsWith("OCR: Error processing output: "));
}

TEST(OcrTextOutput, StoredTextIsReplacedOrAppendedWithoutSeparator) {
  TestLog log;
  TestArchive a;
  const qint32 id = a.row(QVariantMap{{"Name", "Doc"}});
  EXPECT_TRUE(storeOcrText(a.db, id, "first", false));  // Null counts as empty
  EXPECT_TRUE(storeOcrText(a.db, id, "second", false));
  EXPECT_EQ(a.value(id, "Content").toString(), "firstsecond");
  EXPECT_TRUE(storeOcrText(a.db, id, "whole page", true));
  EXPECT_EQ(a.value(id, "Content").toString(), "whole page");
  // "whole page" has 10 characters, while "first" and "second" have 5 and 6, so this line can only
  // come from the replacing call.
  EXPECT_TRUE(log.text().contains("OCR: 10 characters have been attached to document [" +
                                  QString::number(id) + "]\r\n"));
}

TEST(OcrTextOutput, TextForADocumentThatNoLongerExistsIsReportedAsNotStored) {
  TestLog log;
  TestArchive a;
  const qint32 id = a.row(QVariantMap{{"Name", "Doc"}});
  // Deleting a row that was really there gives an ID that was valid once, as when a document
  // disappears during recognition.
  a.db.execute("DELETE FROM FOLDERS WHERE ID = ?1", {id});
  // Replacing does not need the old text, yet it must fail on a missing row just as appending
  // does.
  for (const bool replace : {true, false}) {
    ColourLog colours;
    EXPECT_FALSE(storeOcrText(a.db, id, "nobody", replace));
    EXPECT_TRUE(colours.has("OCR: Error processing output: the document [" + QString::number(id) +
                                "] no longer exists; its text was not stored",
                            LOG_ERROR));
  }
  EXPECT_FALSE(log.text().contains("characters have been attached"));
}

TEST(OcrTextOutput, ATextFileIsMadeNewNeverOverAnotherFileOrThroughALink) {
  TestLog log;
  const QString dir = testsupport::makeScratchDir();
  const QString victim = dir + "/victim";
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("precious");
  }
  ASSERT_TRUE(QFile::link(victim, dir + "/planted.txt"));
  int opened = 0;
  const auto opener = [&](const QString&) { ++opened; };
  // Tries a link to an existing file and then the file itself; creation must refuse both names.
  for (const QString& taken : {dir + "/planted.txt", victim}) {
    SCOPED_TRACE(taken.toStdString());
    EXPECT_FALSE(WriteOcrTextFile(taken, "text", true, opener));
  }
  EXPECT_EQ(opened, 0);
  QFile v(victim);
  ASSERT_TRUE(v.open(QIODevice::ReadOnly));
  EXPECT_EQ(v.readAll(), QByteArray("precious"));
  // The failed call must also leave the link in place: it returns before the clean-up that removes
  // a partly written file.
  EXPECT_TRUE(QFileInfo(dir + "/planted.txt").isSymLink());
}
