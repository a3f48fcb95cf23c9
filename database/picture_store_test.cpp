// Page images between the imaging control and the sub databases.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/main_store.h"
#include "database/picture_load.h"
#include "database/sub_database.h"
#include "database/test_archive.h"
#include "foundations/file_operations.h"
#include "foundations/private_temp.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_colour_log.h"
#include "foundations/test_log.h"
#include "platform/imaging/imaging_control.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::MessageBoxAnswerer;

// Fixture around a MainStore whose neighbours are lambdas: they answer from the fields below or
// count and note what the store asks for, so a test can check the store's requests without a real
// window.
class PictureStoreTest : public storetest::ArchiveTest {
 protected:
  // The lambdas capture `this` and read the fields when they are called, so a test can switch
  // resized_ or mixed_ between two loads and the store sees the new value at once.
  void SetUp() override {
    storetest::ArchiveTest::SetUp();
    database::MainStoreNeighbours n;
    n.lMain = &lMain_;
    n.resizedBefore = [this] { return resized_; };
    n.clearUndo = [this] { ++undoCleared_; };
    n.setState = [this] { ++stateSet_; };
    n.activeListVisible = [] { return true; };
    n.activeListIsFolders = [] { return true; };
    n.mixedContent = [this] { return mixed_; };
    n.mayExpand = [] { return true; };
    n.getParent = [] { return 42; };
    // Each selection is noted as "id/expand": folder 42 from getParent with expand true becomes
    // "42/1". unselectTreeNode adds "none" to the same list, so the last entry tells which of the
    // two came last.
    n.selectFolderNode = [this](qint32 id, bool expand) {
      selected_ << QString("%1/%2").arg(id).arg(expand);
    };
    n.unselectTreeNode = [this] { selected_ << "none"; };
    store_ = std::make_unique<database::MainStore>(n);
  }
  // A document in sub database `sub` holding an image of the given size.
  qint32 addPicture(qint32 subId, const QString& subPath, int width, int bits = 1) {
    // The row goes into the main database and the image into the file at subPath, so subId and
    // subPath must belong to the same sub database. The height is always 40; tests tell images
    // apart by their width.
    const qint32 id = addRow("Doc", 0, false, QVariant(), subId);
    putPicture(subPath, id, storetest::encodedImage(bits, width, 40));
    return id;
  }
  imaging::ImagingControl lMain_;
  bool resized_ = true;
  bool mixed_ = false;
  int undoCleared_ = 0;
  int stateSet_ = 0;
  QStringList selected_;
  // Declared last, so it is destroyed first: the store holds a pointer to lMain_ and its lambdas
  // use the fields above.
  std::unique_ptr<database::MainStore> store_;
};

// Saves one image for each depth, checks the first bytes of the stored field and loads it back.
// "II*" opens a TIFF, "\x89PNG" a PNG and FF D8 a JPEG, so 1 bit goes to TIFF, 4 bits to PNG, and
// 8-bit grey and 24 bits to JPEG.
TEST_F(PictureStoreTest, TheFormatFollowsTheDepth) {
  TestLog log;
  openArchive();
  const QString sub = makeSub(1);
  ASSERT_EQ(DAOImpl::DBOpenPicbase(sub, false, false, storetest::version5()), 0);
  struct Case {
    int bits;
    bool grey;
    QByteArray magic;
    int loadedBits;
  } cases[] = {{1, false, "II*", 1},
               {4, false, "\x89PNG", 4},
               {8, true, "\xFF\xD8", 8},
               {24, false, "\xFF\xD8", 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const qint32 id = addRow("Doc", 0, false, QVariant(), 1);
    // The Pictures row has to exist before the save, even with a NULL picture: DBPicSave2 fails
    // for an id without a row.
    putPicture(sub, id, QVariant());
    imaging::ImageHolder holder;
    ASSERT_EQ(holder.ImgCreate(64, 32, c.bits), 0);
    // Checks the starting image, not the save: the JPEG expected at 8 bits is for a grey image.
    // Below 8 bits the `grey` value of the case is not looked at.
    if (c.bits >= 8) {
      ASSERT_EQ(holder.ImgIsGreyscale(), c.grey);
    }
    // With false as second argument an unchanged image would be skipped, and the field would stay
    // NULL. A newly created image counts as changed, so it is written here.
    EXPECT_TRUE(store_->DBPicSave2(id, false, &holder));
    const QByteArray stored = readPicture(sub, id).toByteArray();
    EXPECT_TRUE(stored.startsWith(c.magic)) << stored.left(4).toHex().toStdString();
    imaging::ImageHolder back;
    ASSERT_TRUE(DAOImpl::DBLoadPicture(id, back));
    EXPECT_EQ(back.ImgBits(), c.loadedBits);
    EXPECT_EQ(back.ImgWidth(), 64);
    EXPECT_TRUE(log.text().contains(QString("Save image [%1 bpp]").arg(holder.ImgBits())));
  }
}

TEST_F(PictureStoreTest, SavingNothingOrIntoNoRow) {
  TestLog log;
  openArchive();
  const QString sub = makeSub(1);
  ASSERT_EQ(DAOImpl::DBOpenPicbase(sub, false, false, storetest::version5()), 0);
  const qint32 id = addRow("Doc", 0, false, QVariant(), 1);
  putPicture(sub, id, QVariant());

  imaging::ImageHolder holder;
  EXPECT_FALSE(store_->DBPicSave2(id, true, &holder));  // no image
  holder.ImgCreate(10, 10, 1);
  // ImgCreate leaves the image marked as changed; the mark is taken off so that the second
  // argument alone decides. False then skips the write and still returns True; true writes the
  // same unchanged image further down.
  holder.setImgChanged(false);
  EXPECT_TRUE(store_->DBPicSave2(id, false, &holder));  // unchanged: nothing to do
  EXPECT_TRUE(readPicture(sub, id).isNull());
  EXPECT_TRUE(log.text().contains("No need to save data... no changes"));
  // Passes true so that the save is not skipped as unchanged, which would return True before the
  // missing row mattered.
  EXPECT_FALSE(store_->DBPicSave2(id + 100, true, &holder));  // no Pictures row
  EXPECT_TRUE(store_->DBPicSave2(id, true, &holder));
  EXPECT_FALSE(readPicture(sub, id).isNull());
}

TEST_F(PictureStoreTest, LoadingShowsEachDocumentOnce) {
  openArchive();
  const QString sub = makeSub(1);
  const qint32 a = addPicture(1, sub, 100);
  const qint32 b = addPicture(1, sub, 200);

  // While resizedBefore answers false, LoadPicture refuses and leaves the control empty. The same
  // call succeeds once the field is true again.
  resized_ = false;
  EXPECT_FALSE(store_->LoadPicture(a));
  EXPECT_EQ(lMain_.ImgHandle(), 0);
  resized_ = true;

  ASSERT_TRUE(store_->LoadPicture(a));
  EXPECT_EQ(lMain_.ImgWidth(), 100);
  EXPECT_EQ(store_->m_nShownDocumentId, a);
  EXPECT_EQ(store_->g_nViewerDocumentId, a);
  EXPECT_EQ(selected_, QStringList{"42/1"});
  // Asking again loads nothing: a changed row is not read.
  putPicture(sub, a, storetest::encodedImage(1, 300, 40));
  ASSERT_TRUE(store_->LoadPicture(a));
  EXPECT_EQ(lMain_.ImgWidth(), 100);

  // With mixed content the store takes the selection off the tree instead of selecting the parent
  // folder, so "none" is noted rather than a second "42/1".
  mixed_ = true;
  ASSERT_TRUE(store_->LoadPicture(b));
  EXPECT_EQ(lMain_.ImgWidth(), 200);
  EXPECT_EQ(selected_.last(), "none");

  // The count is taken just before the call because the earlier loads may have cleared the undo
  // too; only the growth from here on belongs to LoadPicture(0).
  const int undo = undoCleared_;
  // Id 0 empties the view and counts as success: the image goes, and both document ids fall back
  // to -1.
  EXPECT_TRUE(store_->LoadPicture(0));
  EXPECT_EQ(lMain_.ImgHandle(), 0);
  EXPECT_EQ(store_->m_nShownDocumentId, -1);
  EXPECT_EQ(store_->g_nViewerDocumentId, -1);
  EXPECT_GT(undoCleared_, undo);
  EXPECT_TRUE(lMain_.ImgRepaint());
  EXPECT_GT(stateSet_, 0);
}

TEST_F(PictureStoreTest, AStoredFileOnlyOpensItsSubDatabase) {
  openArchive();
  const QString sub = makeSub(1);
  const qint32 pdf = addRow("Pdf", 0, false, "FFSTR_PDF", 1);
  putPicture(sub, pdf, QByteArray("%PDF-1.4"));
  const qint32 lost = addRow("Lost", 0, false, "FFSTR_PDF", 7);
  // Only the Databases row is made for number 7, no file, so opening the sub database of `lost`
  // has to fail.
  addDatabase(folder_ + "/Scan_7.pdb", 7);
  // An image 33 wide serves as a marker: if either load below touched the control, the width would
  // differ at the end.
  lMain_.ImgCreate(33, 33, 1);

  EXPECT_FALSE(store_->LoadPicture(pdf));  // opened: False
  EXPECT_EQ(g_sOpenSubDatabase, sub);
  MessageBoxAnswerer answerer;
  EXPECT_TRUE(store_->LoadPicture(lost));  // cannot be opened: True
  EXPECT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(lMain_.ImgWidth(), 33);  // left as it was
}

TEST_F(PictureStoreTest, LoadingReachesTheDocumentsOwnSubDatabase) {
  openArchive();
  const QString first = makeSub(1);
  const QString second = makeSub(2);
  // Gives the first sub database a picture of its own under another id, so the lookup there misses
  // because of b's id and not because the table is empty.
  addPicture(1, first, 100);
  const qint32 b = addPicture(2, second, 150);
  // The wrong sub database is opened on purpose. The load must miss in it, then switch to the
  // second one, which stays open afterwards.
  ASSERT_EQ(DAOImpl::DBOpenPicbase(first, false, false, storetest::version5()), 0);
  imaging::ImageHolder holder;
  ASSERT_TRUE(DAOImpl::DBLoadPicture(b, holder));
  EXPECT_EQ(holder.ImgWidth(), 150);
  EXPECT_EQ(g_sOpenSubDatabase, second);
  EXPECT_FALSE(DAOImpl::DBLoadPicture(9999, holder));  // no row: False, image kept
  EXPECT_EQ(holder.ImgWidth(), 150);
}

TEST_F(PictureStoreTest, AnotherSubDatabaseOfAnArchiveNotEndingInDat) {
  openArchive("Scan.data");
  const QString first = makeSub(1);
  const QString second = makeSub(2);
  const qint32 a = addPicture(1, first, 100);
  const qint32 b = addPicture(2, second, 250);
  ASSERT_TRUE(store_->LoadPicture(a));
  ASSERT_EQ(lMain_.ImgWidth(), 100);

  // The first sub database is still open from loading a. The widths 100 and 250 show whether the
  // store really moved on to the second file.
  ASSERT_TRUE(store_->LoadPicture(b));
  EXPECT_EQ(lMain_.ImgWidth(), 250);  // b's own image, not a's under b's id
  EXPECT_EQ(store_->g_nViewerDocumentId, b);
  EXPECT_EQ(g_sOpenSubDatabase, second);
}

// A Databases row naming another file beside the main database keeps that
// path, and its pictures are read, shown and written there: the file at the
// derived name may be a stray (another archive's sub database copied in),
// never touched. Any other stored path leads to the derived file.
TEST_F(PictureStoreTest, PicturesAreReadAndWrittenInTheFileTheirRowKeeps) {
  enum class Stored { Beside, TextBeside, OtherFolder, Derived };
  const struct {
    const char* what;
    Stored stored;
  } cases[] = {
      {"another sub database beside", Stored::Beside},
      {"a text file beside", Stored::TextBeside},
      {"a sub database in another folder", Stored::OtherFolder},
      {"the derived name itself", Stored::Derived},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store_->LoadPicture(0));  // the next archive's document has the same id
    // Closed before the next archive is made, so that no round starts with the sub database of the
    // one before still open.
    DAOImpl::DBClosePicbase();
    openArchive();
    const QString derived = archive::subDatabasePath(main_, 1);
    QString stored = derived;
    QString own = derived;  // where the document's picture lies
    QString other;          // a sub database with another picture under its id
    // Sets three paths for each case. With Beside, the row's own file holds the picture and the
    // derived file is the stray; with OtherFolder it is the reverse. TextBeside and Derived have
    // no stray, so `other` stays empty and its checks are skipped.
    switch (c.stored) {
      case Stored::Beside:
        stored = own = folder_ + "/Scan_x.pdb";
        other = derived;
        break;
      case Stored::TextBeside: {
        stored = folder_ + "/notes.txt";
        QFile f(stored);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("notes\n");
        break;
      }
      case Stored::OtherFolder:
        stored = other = testsupport::makeScratchDir("elsewhere") + "/Scan_1.pdb";
        break;
      case Stored::Derived:
        break;
    }
    archive::writeTemplate(archive::Template::Pictures, own);
    if (!other.isEmpty()) archive::writeTemplate(archive::Template::Pictures, other);
    addDatabase(stored, 1);
    const qint32 doc = addRow("Doc", 0, false, QVariant(), 1);
    putPicture(own, doc, storetest::encodedImage(1, 100, 40));
    // The stray holds a picture 300 wide under the same document id, against 100 in the right
    // file. Reading the wrong file would therefore succeed and show only by its width.
    const QByteArray strayBytes = storetest::encodedImage(1, 300, 40);
    if (!other.isEmpty()) putPicture(other, doc, strayBytes);

    // Shown and saved after an edit.
    ASSERT_TRUE(store_->LoadPicture(doc));
    EXPECT_EQ(lMain_.ImgWidth(), 100);
    EXPECT_EQ(g_sOpenSubDatabase, own);
    // Replaces the shown image by one 120 wide. The save names no holder, and the 120 read back
    // further down shows that the main control's image was written.
    ASSERT_EQ(lMain_.ImgCreate(120, 40, 1), 0);
    ASSERT_TRUE(store_->DBPicSave2(doc, true));
    // Read for an export, a print or recognition with no sub database open.
    DAOImpl::DBClosePicbase();
    // The sub database is closed before each of the three ways in, so each must find the file from
    // the document's row and cannot profit from the one before.
    QByteArray bytes;
    ASSERT_TRUE(DAOImpl::DBReadPicture(doc, bytes));
    EXPECT_EQ(bytes, readPicture(own, doc).toByteArray());
    EXPECT_EQ(g_sOpenSubDatabase, own);
    DAOImpl::DBClosePicbase();
    imaging::ImageHolder holder;
    ASSERT_TRUE(DAOImpl::DBLoadPicture(doc, holder));
    EXPECT_EQ(holder.ImgWidth(), 120);
    DAOImpl::DBClosePicbase();
    EXPECT_TRUE(DAOImpl::DBOpenPicbaseForId(doc));
    EXPECT_EQ(g_sOpenSubDatabase, own);
    // Compared after the save and all reads: the same bytes mean the edited image did not land in
    // the stray.
    if (!other.isEmpty()) {
      EXPECT_EQ(readPicture(other, doc).toByteArray(), strayBytes);
    }
    // Opening may rewrite the stored path. Only Beside keeps its own; a row that named the text
    // file or the other folder ends up with the derived path.
    EXPECT_EQ(rowCount("SELECT * FROM DATABASES WHERE ID = 1 AND DATABASE = ?1",
                       {c.stored == Stored::Beside ? stored : derived}),
              1);
  }
}

TEST_F(PictureStoreTest, UnreadablePicturesClearTheImageAndKeepTheBytes) {
  openArchive();
  const QString sub = makeSub(1);
  // The bytes go to the process's own folder; a name planted in the shared
  // temporary folder, or left in the own one, is never followed.
  const QString shared = FileOperations::GetTempDir() + "/raw.cmp";
  const QString raw = PrivateTemp::Folder() + "/raw.cmp";
  const QString victim = testsupport::makeScratchDir("victim") + "/victim.txt";
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("precious");
  }
  // Leftovers of an earlier run go first, since QFile::link fails when the name is already taken.
  QFile::remove(shared);
  QFile::remove(raw);
  ASSERT_TRUE(QFile::link(victim, shared));
  ASSERT_TRUE(QFile::link(victim, raw));

  // The length is given because the data contains zero bytes; without it QByteArray would stop at
  // the first one.
  const QByteArray hugeHeader(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\xff\xff\x00\x00"
      "\xff\xff\x08\x02\x00\x00\x00\x39\x67\x4e\x07\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63"
      "\x60\xa0\x3d\x00\x00\x00\x64\x00\x01\x86\x64\x3c\x35",
      57);
  const qint32 shown = addPicture(1, sub, 100);
  struct Case {
    QByteArray picture;
    bool reported;  // an error of the control: a red line with its number and one box
  };
  // The order matters for the end of the test: the empty field raises no error and leaves no bytes
  // behind, so raw.cmp must still hold those of the second case.
  const Case cases[] = {{"garbage, not an image", true}, {hugeHeader, true}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.left(8).toStdString());
    // Puts a good image into the control first, so that the handle of 0 checked below proves it
    // was cleared and not just never filled.
    ASSERT_TRUE(store_->LoadPicture(shown));
    const qint32 id = addRow("Bad", 0, false, QVariant(), 1);
    putPicture(sub, id, c.picture);
    ColourLog log;
    MessageBoxAnswerer answerer;
    EXPECT_FALSE(store_->LoadPicture(id));
    EXPECT_EQ(lMain_.ImgHandle(), 0);  // never the earlier image under this id
    EXPECT_EQ(store_->g_nViewerDocumentId, -1);
    // Copied because the result is a reference to the last failure, which the loads further down
    // replace.
    const int number = DAOImpl::LastPictureLoadFailure().number;
    EXPECT_EQ(number != 0, c.reported);
    if (!c.reported) {
      EXPECT_TRUE(answerer.boxes().isEmpty());
      continue;
    }
    EXPECT_TRUE(log.has("Picture [" + QString::number(id) + "] could not be loaded: " +
                            DAOImpl::LastPictureLoadFailure().description + " (" + QString::number(number) + ")",
                        LOG_ERROR));
    EXPECT_FALSE(DAOImpl::LastPictureLoadFailure().description.isEmpty());
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_TRUE(answerer.boxes()[0].text.startsWith("An error occured while loading the document."));
    EXPECT_TRUE(answerer.boxes()[0].text.endsWith("Code: " + QString::number(number)))
        << answerer.boxes()[0].text.toStdString();
    // Shown again (a refresh): no second box. After another document, again one.
    EXPECT_FALSE(store_->LoadPicture(id));
    EXPECT_EQ(answerer.boxes().size(), 1);
    ASSERT_TRUE(store_->LoadPicture(shown));
    EXPECT_FALSE(store_->LoadPicture(id));
    EXPECT_EQ(answerer.boxes().size(), 2);
  }
  // The planted link in the private folder must have been replaced by a plain file with the bytes,
  // not written through. The link in the shared folder is still a link, and the file both pointed
  // to keeps its text.
  QFile f(raw);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), hugeHeader);
  EXPECT_FALSE(QFileInfo(raw).isSymLink());
  EXPECT_TRUE(QFileInfo(shared).isSymLink());
  QFile v(victim);
  ASSERT_TRUE(v.open(QIODevice::ReadOnly));
  EXPECT_EQ(v.readAll(), QByteArray("precious"));
}

}  // namespace
