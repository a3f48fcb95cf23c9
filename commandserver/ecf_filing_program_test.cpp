// The filing commands end to end: the real program in hidden command mode
// on the offscreen platform, a real archive with pictures in two sub
// databases, and a client talking through the real channel. Replies are
// checked, and so are the rows afterwards and the lists as the client sees
// them (walked with the navigation views of OPENINBOX).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <string>

#include "commandserver/ecf_program_harness.h"
#include "database/dao_session.h"
#include "editing/delete_test_archive.h"
#include "editing/raw_sql_for_tests.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"

namespace {

using ecftest::ask;
using ecftest::Exchange;
using ecftest::expectReplies;

std::string n(qint64 value) { return std::to_string(value); }
std::string num(qint64 value) { return "<NUM>" + n(value); }

class EcfFiling : public deletetest::DeleteArchiveTest {
 protected:
  void SetUp() override {
    DeleteArchiveTest::SetUp();
    A = addFolder("Archief");
    B = addFolder("Bank");
    C = addFolder("Contracten", A);
    a1 = addDocument("a1", A, 1, {1})[0];
    a2 = addDocument("a2", A, 1, {2})[0];
    am = addDocument("am", A, 3, {1, 2});
    au = addRow("au", A, false, QStringLiteral("FFSTR_UDFa"), 1);
    putPicture(subPath(1), au, QByteArray("stored file"));
    b1 = addDocument("b1", B, 1, {2})[0];
    bm = addDocument("bm", B, 2, {2, 1});
    c1 = addDocument("c1", C, 1, {1})[0];
    // A follow-up page whose head is gone.
    orphan = addRow("orphan", 0, false, QStringLiteral("MC9999"), 1);
    g_dbMain.execute(QStringLiteral("UPDATE Folders SET Page = 2 WHERE ID = ?1"), {orphan});
    // Two folders under each other, reachable from nowhere: a damaged tree.
    loopX = addFolder("X");
    loopY = addFolder("Y", loopX);
    g_dbMain.execute(QStringLiteral("UPDATE Folders SET Parent = ?1 WHERE ID = ?2"), {loopY, loopX});
    // Real pictures, so that showing a document decodes an image.
    for (qint32 id : QList<qint32>{a1, a2, am[0], am[1], am[2], b1, bm[0], bm[1], c1})
      putPicture(subPath(pageSub(id)), id, storetest::encodedImage(24, 48, 32));
    beforeProgram();
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    program_ = std::make_unique<ecftest::Program>(programOptions());
    client_ = ecftest::connected();
    ASSERT_EQ(ask(*client_, "[9](" + main_.toStdString() + ")"), "<BOOL>1");
  }
  void TearDown() override {
    client_.reset();
    program_.reset();
    DeleteArchiveTest::TearDown();
  }
  // How the program is started.
  virtual ecftest::ProgramOptions programOptions() const { return {}; }
  // Changes the archive before the program opens it.
  virtual void beforeProgram() {}

  qint32 pageSub(qint32 id) {
    for (qint32 sub : {1, 2})
      if (readPicture(subPath(sub), id).isValid() && readPicture(subPath(sub), id).toByteArray() != "<no row>")
        return sub;
    return 1;
  }

  // A value of the archive as the program left it, read through a fresh
  // connection: "<none>" when the row is missing, "<null>" for Null.
  std::string value(const QString& sql, const QVariantList& params = {}) {
    dao::Database db = dao::Database::open(main_, false, true, storetest::version5());
    dao::Recordset rs = db.openRecordset(sql, params);
    if (rs.eof()) return "<none>";
    const QVariant v = rs.field(0).value();
    return v.isNull() ? "<null>" : v.toString().toStdString();
  }
  std::string field(qint32 id, const char* column) {
    return value(QStringLiteral("SELECT %1 FROM Folders WHERE ID = ?1").arg(column), {id});
  }
  bool exists(qint32 id) { return field(id, "ID") != "<none>"; }

  // The ids of the list on show, first to last, as the navigation views of
  // OPENINBOX on the folder on show walk it.
  std::vector<std::string> listed(const std::string& path) {
    std::vector<std::string> ids;
    std::string reply = ask(*client_, "[10](" + path + ")(0)");
    for (int guard = 0; guard < 50 && (ids.empty() || ids.back() != reply); ++guard) {
      ids.push_back(reply);
      reply = ask(*client_, "[10](" + path + ")(1)");
    }
    return ids;
  }
  std::vector<std::string> nums(std::initializer_list<qint32> ids) {
    std::vector<std::string> out;
    for (qint32 id : ids) out.push_back(num(id));
    return out;
  }

  ecfclient::EcfClient& client() { return *client_; }

  qint32 A = 0, B = 0, C = 0, loopX = 0, loopY = 0, orphan = 0, a1 = 0, a2 = 0, au = 0, b1 = 0, c1 = 0;
  QList<qint32> am, bm;
  std::unique_ptr<ecftest::Program> program_;
  std::unique_ptr<ecfclient::EcfClient> client_;
};

TEST_F(EcfFiling, OpenInboxWalksTheListAndSelectFolderOpensFolders) {
  expectReplies(client(), {
      {"[10](\\Archief)(2)", num(a1)},  // another folder: its first item, whatever the view
      {"[15]", num(A)},
      {"[10](\\Archief)(1)", num(a2)},
      {"[10](\\Archief)(1)", num(am[0])},
      {"[10](\\Archief)(2)", num(au)},
      {"[10](\\Archief)(3)", num(am[0])},
      {"[10](\\Archief)(4)", num(am[0])},
      {"[10](\\Archief)(9)", "<ERR>7"},
      {"[10](\\Archief)(-1)", "<ERR>7"},
      {"[10](\\Archief)(40000)", "<ERR>7"},
      {"[22]", num(am[0])},
      {"[10](\\bank)(9)", num(b1)},
      {"[15]", num(B)},
      // A path naming no folder creates nothing and opens the folder -1.
      {"[10](\\Nowhere\\Else)(0)", "<NUM>-1"},
      {"[15]", "<NUM>0"},  // the folder -1 lists as the top level
      {"[12](\\Nowhere)", "<NUM>-1"},
      {"[10](\\\\)(0)", "<NUM>-1"},
      {"[10](\\..\\)(0)", "<NUM>-1"},
      {"[14](" + n(C) + ")", "<BOOL>1"},
      {"[15]", num(C)},
      {"[22]", num(c1)},
      {"[14](" + n(a1) + ")", "<ERR>15"},
      {"[14](999)", "<ERR>15"},
      {"[14](-1)", "<ERR>15"},
      {"[14](12a)", "<ERR>7"},
      {"[14]", "<ERR>8"},
      {"[14](0)", "<BOOL>1"},
      {"[15]", "<NUM>0"},
  });
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += "\\n" + n(i);
  EXPECT_EQ(ask(client(), "[10](" + thousand + ")(0)"), "<NUM>-1");
  EXPECT_EQ(value("SELECT COUNT(*) FROM Folders WHERE IsFolder <> 0"), "5");
  EXPECT_EQ(listed("\\Archief"), nums({a1, a2, am[0], au}));
}

TEST_F(EcfFiling, MoveFolderMakesThePathAndRefusesLoops) {
  const std::string long60(60, 'L');
  expectReplies(client(), {
      {"[13](" + n(C) + ")(\\Bank)(0)", "<BOOL>1"},
      {"[13](" + n(C) + ")(\\Bank)(1)", "<BOOL>1"},  // already there
      {"[13](" + n(A) + ")(\\Bank\\Contracten\\Nieuw)(0)", "<BOOL>1"},
      {"[13](" + n(B) + ")(\\Bank\\Diep)(0)", "<ERR>15"},  // into its own subtree
      {"[13](" + n(a1) + ")(\\Bank)(0)", "<ERR>15"},
      {"[13](999)(\\Bank)(0)", "<ERR>15"},
      {"[13](12a)(\\Bank)(0)", "<ERR>7"},
      {"[13](" + n(C) + ")(\\" + long60 + ")(0)", "<BOOL>1"},
      {"[13](" + n(C) + ")(\\)(0)", "<BOOL>1"},
  });
  EXPECT_EQ(field(C, "Parent"), "<null>");
  const std::string nieuw = value("SELECT ID FROM Folders WHERE Name = 'Nieuw'");
  EXPECT_EQ(field(A, "Parent"), nieuw);
  // The folders made for a refused move stay.
  EXPECT_NE(value("SELECT ID FROM Folders WHERE Name = 'Diep'"), "<none>");
  EXPECT_EQ(value("SELECT Name FROM Folders WHERE Name LIKE 'LLL*'"), std::string(50, 'L'));
  // Every row still reaches the top level: no folder was hung under itself.
  EXPECT_EQ(value("SELECT COUNT(*) FROM Folders WHERE Parent = ID"), "0");
}

TEST_F(EcfFiling, ItemTypesAndTheSelection) {
  expectReplies(client(), {
      {"[23](" + n(A) + ")", "<NUM>1"},
      {"[23](" + n(a1) + ")", "<NUM>2"},
      {"[23](" + n(am[0]) + ")", "<NUM>8"},
      {"[23](" + n(am[2]) + ")", "<NUM>8"},
      {"[23](" + n(au) + ")", "<NUM>0"},
      {"[23](999)", "<ERR>14"},
      {"[23](0)", "<ERR>14"},
      {"[23](-1)", "<ERR>14"},
      {"[23](12a)", "<ERR>7"},
      {"[18]", "<NUM>0"},
      {"[20](1)", "<ERR>7"},
      {"[22]", "<NUM>-1"},
      {"[10](\\Archief)(1)", num(a1)},
      {"[18]", "<NUM>1"},
      {"[20](1)", num(a1)},
      {"[20](0)", "<ERR>7"},
      {"[20](2)", "<ERR>7"},
      {"[20](40000)", "<ERR>7"},
      {"[19]", "(none)"},
      {"[20](1)", "<ERR>7"},
      {"[22]", num(a1)},
  });
}

TEST_F(EcfFiling, OpenDocumentShowsItsFolderOrGathersAMixedList) {
  expectReplies(client(), {
      {"[16](" + n(am[1]) + ")(0)", "<BOOL>1"},  // a page: its head
      {"[15]", num(A)},
      {"[22]", num(am[0])},
      {"[16](" + n(b1) + ")(0)", "<BOOL>1"},
      {"[15]", num(B)},
      {"[22]", num(b1)},
      {"[16](" + n(bm[0]) + ")(0)", "<BOOL>1"},  // same folder: no reload
      {"[22]", num(bm[0])},
      {"[16](" + n(A) + ")(0)", "<ERR>14"},
      {"[16](" + n(au) + ")(0)", "<BOOL>1"},  // a stored file of its own format
      {"[22]", num(au)},
      {"[16](" + n(bm[0]) + ")(0)", "<BOOL>1"},
      {"[16](999)(0)", "<ERR>14"},
      {"[16](12a)(0)", "<ERR>7"},
      {"[16](" + n(a1) + ")(1)", "<BOOL>1"},
      {"[16](" + n(c1) + ")(1)", "<BOOL>1"},
      {"[16](" + n(am[2]) + ")(1)", "<BOOL>1"},
      {"[15]", num(B)},  // gathering opens no folder
      {"[22]", num(am[0])},
      {"[16](" + n(a1) + ")(1)", "<BOOL>1"},  // already listed: selected again
      {"[22]", num(a1)},
      {"[72](" + n(C) + ")", "<ERR>3"},
  });
  EXPECT_TRUE(program_->log().contains("ECF: Using multipage parent instead!"));
  EXPECT_EQ(listed("\\Bank"), nums({a1, c1, am[0]}));
  EXPECT_EQ(ask(client(), "[17]"), "<BOOL>1");
  EXPECT_EQ(ask(client(), "[18]"), "<NUM>0");
  // Still the mixed list: gathering starts again from nothing.
  EXPECT_EQ(ask(client(), "[16](" + n(b1) + ")(1)"), "<BOOL>1");
  EXPECT_EQ(listed("\\Bank"), nums({b1}));
  EXPECT_TRUE(exists(C));
  // A folder load ends it; CLEARLST then leaves the folder's list alone.
  EXPECT_EQ(ask(client(), "[14](" + n(A) + ")"), "<BOOL>1");
  EXPECT_EQ(ask(client(), "[17]"), "<BOOL>1");
  EXPECT_EQ(listed("\\Archief"), nums({a1, a2, am[0], au}));
}

TEST_F(EcfFiling, FieldsAreCutToFiftyCharactersAndShown) {
  const std::string sixty(60, 'n');
  const std::string notes(200, 'x');
  // The frame has no escape for brackets; everything else passes as it is.
  const std::string odd = "it's \"%s\" Müller; DROP [x] \xe2\x9c\x93";
  expectReplies(client(), {
      {"[10](\\Archief)(0)", num(a1)},
      {"[25](" + n(a1) + ")(" + sixty + ")", "<BOOL>1"},
      {"[30](" + n(a1) + ")", "<STR>" + std::string(50, 'n')},
      {"[28](" + n(a1) + ")(" + notes + ")", "<BOOL>1"},
      {"[33](" + n(a1) + ")", "<STR>" + std::string(50, 'x')},
      {"[33](" + n(a2) + ")", "<STR>"},
      {"[61](" + n(a2) + ")", "<STR>"},
      {"[26](" + n(a1) + ")(0)(w)", "<ERR>7"},
      {"[26](" + n(a1) + ")(6)(w)", "<ERR>7"},
      {"[26](" + n(a1) + ")(40000)(w)", "<ERR>7"},
      {"[26](" + n(a1) + ")(5)(vijf)", "<BOOL>1"},
      {"[31](" + n(a1) + ")(5)", "<STR>vijf"},
      {"[31](" + n(a1) + ")(6)", "<ERR>7"},
      {"[31](999)(6)", "<ERR>7"},
      {"[27](" + n(a1) + ")(1234 AB)", "<BOOL>1"},
      {"[32](" + n(a1) + ")", "<STR>1234 AB"},
      {"[29](" + n(a1) + ")(20240230)", "<BOOL>1"},
      {"[34](" + n(a1) + ")", "<STR>20240230"},
      {"[29](" + n(a1) + ")(2024-02-03)", "<ERR>7"},
      {"[29](" + n(a1) + ")(2024021)", "<ERR>7"},
      {"[34](" + n(a1) + ")", "<STR>20240230"},
      {"[25](" + n(a2) + ")(" + odd + ")", "<BOOL>1"},
      {"[30](" + n(a2) + ")", "<STR>" + odd},
      {"[25](" + n(A) + ")(Archief 2)", "<BOOL>1"},
      {"[30](" + n(A) + ")", "<STR>Archief 2"},
      {"[30](999)", "<ERR>14"},
      {"[25](999)(x)", "<ERR>14"},
      {"[29](999)(20240101)", "<ERR>14"},
      {"[30](12a)", "<ERR>7"},
  });
  EXPECT_EQ(field(a1, "Name"), std::string(50, 'n'));
  EXPECT_EQ(field(a1, "Notes"), std::string(50, 'x'));
  EXPECT_EQ(field(a1, "Word5"), "vijf");
  EXPECT_EQ(field(a2, "Name"), odd);
  EXPECT_EQ(field(A, "Name"), "Archief 2");
  // The renamed folder is found by its new path; the list kept its items.
  EXPECT_EQ(ask(client(), "[12](\\Archief 2)"), num(A));
  EXPECT_EQ(listed("\\Archief 2"), nums({a1, a2, am[0], au}));
}

TEST_F(EcfFiling, DeleteDocumentRemovesRowsPicturesAndItems) {
  expectReplies(client(), {
      {"[10](\\Archief)(1)", num(a1)},
      {"[64](" + n(A) + ")", "<ERR>14"},
      {"[64](999)", "<ERR>14"},
      {"[64](0)", "<ERR>14"},
      {"[64](-1)", "<ERR>14"},
      {"[64](12a)", "<ERR>7"},
      {"[64](" + n(a1) + ")", "<BOOL>1"},  // the document on show
      {"[22]", "<NUM>-1"},  // the viewer is empty
      {"[16](" + n(am[0]) + ")(0)", "<BOOL>1"},
      {"[64](" + n(am[1]) + ")", "<BOOL>1"},  // page 2 of 3
      {"[64](" + n(am[0]) + ")", "<BOOL>1"},  // the head: page 3 takes over
      {"[22]", num(am[2])},  // the document on show is shown again under its new head
  });
  EXPECT_FALSE(exists(a1));
  EXPECT_EQ(pictureIn(1, a1).toByteArray(), QByteArray("<no row>"));
  EXPECT_FALSE(exists(am[0]));
  EXPECT_FALSE(exists(am[1]));
  EXPECT_EQ(field(am[2], "Template1").substr(0, 2), "MP");
  EXPECT_EQ(field(am[2], "Page"), "1");
  EXPECT_EQ(listed("\\Archief"), nums({a2, am[2], au}));
  EXPECT_EQ(ask(client(), "[23](" + n(am[2]) + ")"), "<NUM>8");
}

TEST_F(EcfFiling, DeleteDocumentWhosePictureCannotBeReachedKeepsRowAndItem) {
  // b1's sub database is gone: nothing is deleted and the client hears so.
  ASSERT_TRUE(QFile::remove(subPath(2)));
  expectReplies(client(), {
      {"[10](\\Bank)(0)", num(b1)},
      {"[64](" + n(b1) + ")", "<ERR>14"},
  });
  EXPECT_TRUE(exists(b1));
  EXPECT_EQ(listed("\\Bank"), nums({b1, bm[0]}));
  // A page whose document cannot take the removal: nothing deleted, 14.
  EXPECT_EQ(ask(client(), "[64](" + n(orphan) + ")"), "<ERR>14");
  EXPECT_TRUE(exists(orphan));
  EXPECT_EQ(ask(client(), "[16](" + n(orphan) + ")(0)"), "<ERR>14");
  EXPECT_EQ(ask(client(), "[21](" + n(orphan) + ")(\\Archief)(0)"), "<ERR>14");
  EXPECT_EQ(field(orphan, "Parent"), "<null>");
}

// A picture that cannot be deleted (a full disk): the document stays
// whole, and the client hears that it was not deleted.
TEST_F(EcfFiling, DeleteWhosePictureCannotGoKeepsTheDocumentAndAnswersNo) {
  refusePictureDeletes(2);
  expectReplies(client(), {
      {"[10](\\Archief)(0)", num(a1)},
      {"[64](" + n(a2) + ")", "<BOOL>0"},
      {"[64](" + n(am[1]) + ")", "<BOOL>0"},  // page 2 of 3
      {"[72](" + n(B) + ")", "<ERR>31"},
      {"[64](" + n(a1) + ")", "<BOOL>1"},  // its picture lies in the other sub database
  });
  for (qint32 id : QList<qint32>{a2, am[0], am[1], am[2], B, b1, bm[0], bm[1]}) EXPECT_TRUE(exists(id)) << id;
  EXPECT_FALSE(exists(a1));
  EXPECT_EQ(field(am[1], "Page"), "2");
  for (qint32 id : QList<qint32>{a2, am[1], b1, bm[0]})
    EXPECT_EQ(readPicture(subPath(2), id).toByteArray(), storetest::encodedImage(24, 48, 32)) << id;
  EXPECT_EQ(listed("\\Archief"), nums({a2, am[0], au}));
}

// A sub database another process holds (sqlite3's BEGIN EXCLUSIVE): a
// delete of a document, of a page or of a folder with pictures in it keeps
// them whole and answers that it failed; the document is still there.
// Once the hold ends the delete goes through.
TEST_F(EcfFiling, DeleteOnASubDatabaseAnotherProcessHoldsKeepsTheDocumentAndAnswersNo) {
  // Each refused delete waits out the other writer first.
  constexpr int kWait = 120000;
  {
    editingtest::HeldFile hold(subPath(2));
    ASSERT_TRUE(hold.held());
    EXPECT_EQ(ask(client(), "[10](\\Archief)(0)"), num(a1));
    EXPECT_EQ(ask(client(), "[64](" + n(a2) + ")", kWait), "<BOOL>0");
    EXPECT_EQ(ask(client(), "[30](" + n(a2) + ")"), "<STR>a2");
    EXPECT_EQ(ask(client(), "[64](" + n(am[1]) + ")", kWait), "<BOOL>0");  // page 2 of 3
    EXPECT_EQ(ask(client(), "[72](" + n(B) + ")", kWait), "<ERR>31");
    for (qint32 id : QList<qint32>{a2, am[0], am[1], am[2], B, b1, bm[0], bm[1]}) EXPECT_TRUE(exists(id)) << id;
    EXPECT_EQ(field(am[1], "Page"), "2");
  }
  for (qint32 id : QList<qint32>{a2, am[1], b1, bm[0]})
    EXPECT_EQ(readPicture(subPath(2), id).toByteArray(), storetest::encodedImage(24, 48, 32)) << id;
  EXPECT_TRUE(program_->log().contains("Unable to delete document [" + QString::number(a2) +
                                       "]: Could not update; currently locked."))
      << program_->log().toStdString();
  EXPECT_EQ(listed("\\Archief"), nums({a1, a2, am[0], au}));
  EXPECT_EQ(ask(client(), "[64](" + n(a2) + ")"), "<BOOL>1");
  EXPECT_EQ(ask(client(), "[64](" + n(am[1]) + ")"), "<BOOL>1");
  EXPECT_EQ(ask(client(), "[72](" + n(B) + ")"), "<BOOL>1");
  for (qint32 id : QList<qint32>{a2, am[1], B, b1, bm[0], bm[1]}) EXPECT_FALSE(exists(id)) << id;
}

// [65] of a document whose sub database another program holds (the sqlite3
// command in a child process, inside BEGIN EXCLUSIVE): busy, <ERR>31, after
// one wait, never "no such document"; nothing is left at the export path,
// and a file already there stays as it was. A document whose second page
// lies in the held file (page 1 in the other) leaves no part of its TIFF.
// [24] of such a document answers busy too and prints nothing. Once the
// hold ends the same exports write.
class EcfHeldExport : public EcfFiling {
 protected:
  // A home of its own: where a print job without a printer lands.
  ecftest::ProgramOptions programOptions() const override {
    ecftest::ProgramOptions options;
    options.ownHome = true;
    return options;
  }
  void beforeProgram() override {
    five = addDocument("five", B, 5, {2});
    for (qint32 id : five) putPicture(subPath(2), id, storetest::encodedImage(24, 48, 32));
  }
  // Every file of the folder, hidden ones too.
  static QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
  static QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  QList<qint32> five;
};

TEST_F(EcfHeldExport, AHeldSubDatabaseAnswersBusyAndLeavesNoFile) {
  const QString out = testsupport::makeScratchDir("ecfheldexport");
  const std::string o = out.toStdString();
  const QByteArray mine("a file of the user's own");
  {
    QFile f(out + "/existing.jpg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(mine);
  }
  {
    testsupport::OtherProgramHold other(subPath(2));
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    expectReplies(client(), {
        {"[65](" + n(a2) + ")(" + o + "/existing.jpg)", "<ERR>31"},
        {"[65](" + n(five[0]) + ")(" + o + "/five.tif)", "<ERR>31"},
        {"[65](" + n(am[0]) + ")(" + o + "/am.tif)", "<ERR>31"},
        {"[24](1)(" + n(five[0]) + ")", "<ERR>31"},
    });
    EXPECT_EQ(filesIn(out), QStringList{"existing.jpg"});
    EXPECT_EQ(QDir(program_->home()).entryList({"print*.pdf"}, QDir::Files), QStringList());
    EXPECT_EQ(bytesOf(out + "/existing.jpg"), mine);
  }
  const QString log = program_->log();
  EXPECT_EQ(log.count("This document cannot be exported now. Another program is using the "
                      "database. Please try again later."),
            3)
      << log.toStdString();
  EXPECT_TRUE(log.contains("Could not update; currently locked. (3218)")) << log.toStdString();
  EXPECT_FALSE(log.contains("(3420)")) << log.toStdString();

  expectReplies(client(), {
      {"[24](1)(" + n(five[0]) + ")", "<BOOL>1"},
      {"[65](" + n(a2) + ")(" + o + "/existing.jpg)", "<BOOL>1"},
      {"[65](" + n(five[0]) + ")(" + o + "/five.tif)", "<BOOL>1"},
      {"[65](" + n(am[0]) + ")(" + o + "/am.tif)", "<BOOL>1"},
  });
  EXPECT_EQ(filesIn(out), QStringList({"am.tif", "existing.jpg", "existing_001.jpg", "five.tif"}));
  EXPECT_EQ(bytesOf(out + "/existing.jpg"), mine);
  EXPECT_EQ(QImageReader(out + "/five.tif").imageCount(), 5);
  EXPECT_EQ(QImageReader(out + "/am.tif").imageCount(), 3);
  EXPECT_EQ(QDir(program_->home()).entryList({"print*.pdf"}, QDir::Files).size(), 1);
}

// Sub database 2 kept under another name beside the main database, its row
// naming it, and another archive's sub database (other pictures under the
// same ids) at its derived name.
class EcfFilingKeptApart : public EcfFiling {
 protected:
  void beforeProgram() override {
    kept = keepApart(2);
    for (qint32 id : QList<qint32>{a2, am[1], b1, bm[0]}) putPicture(subPath(2), id, stray());
  }
  static QByteArray stray() { return storetest::encodedImage(24, 20, 10); }
  // The size of the one picture exported as `name`.* into folder.
  static QSize exported(const QString& folder, const QString& name) {
    const QFileInfoList files = QDir(folder).entryInfoList({name + ".*"}, QDir::Files);
    if (files.size() != 1) return {};
    return QImage(files[0].filePath()).size();
  }
  QString kept;
};

// The main program exports and deletes the pictures in the file the row
// keeps; the stray keeps every picture it holds.
TEST_F(EcfFilingKeptApart, TheMainProgramExportsAndDeletesInTheRowsOwnFile) {
  const QString out = testsupport::makeScratchDir("ecfkeptexport");
  expectReplies(client(), {
      {"[65](" + n(a2) + ")(" + out.toStdString() + "/a2.tif)", "<BOOL>1"},
      {"[64](" + n(a2) + ")", "<BOOL>1"},
      {"[64](" + n(am[1]) + ")", "<BOOL>1"},  // page 2 of 3
      {"[72](" + n(B) + ")", "<BOOL>1"},
  });
  EXPECT_EQ(exported(out, "a2"), QSize(48, 32));
  for (qint32 id : QList<qint32>{a2, am[1], b1, bm[0]}) {
    EXPECT_FALSE(exists(id)) << id;
    EXPECT_EQ(readPicture(kept, id).toString(), "<no row>") << id;
    EXPECT_EQ(readPicture(subPath(2), id).toByteArray(), stray()) << id;
  }
  EXPECT_TRUE(program_->log().contains("Location kept: " + kept)) << program_->log().toStdString();
}

// The reader shows and exports the pictures of the file the row keeps.
TEST_F(EcfFilingKeptApart, TheReaderExportsFromTheRowsOwnFile) {
  std::string error;
  ASSERT_TRUE(client().SendText("[7]", &error));
  ASSERT_TRUE(program_->process().waitForFinished(20000));
  client_.reset();
  program_ = std::make_unique<ecftest::Program>(QStringList{"-ecf", "-hidden"}, "sortavo_reader");
  client_ = ecftest::connected();
  const QString out = testsupport::makeScratchDir("ecfkeptreader");
  expectReplies(client(), {
      {"[9](" + main_.toStdString() + ")", "<BOOL>1"},
      {"[60]", "<NUM>2"},
      {"[16](" + n(b1) + ")(0)", "<BOOL>1"},
      {"[65](" + n(b1) + ")(" + out.toStdString() + "/b1.tif)", "<BOOL>1"},
      {"[65](" + n(am[1]) + ")(" + out.toStdString() + "/page.tif)", "<BOOL>1"},
  });
  EXPECT_EQ(exported(out, "b1"), QSize(48, 32));
  EXPECT_EQ(exported(out, "page"), QSize(48, 32));
  for (qint32 id : QList<qint32>{a2, am[1], b1, bm[0]})
    EXPECT_EQ(readPicture(kept, id).toByteArray(), storetest::encodedImage(24, 48, 32)) << id;
}

TEST_F(EcfFiling, DeleteFolderTakesItsSubtree) {
  expectReplies(client(), {
      {"[10](\\Archief\\Contracten)(0)", num(c1)},
      {"[72](" + n(a1) + ")", "<ERR>15"},
      {"[72](0)", "<ERR>15"},
      {"[72](999)", "<ERR>15"},
      {"[72](-1)", "<ERR>15"},
      {"[72](12a)", "<ERR>7"},
      {"[72](" + n(A) + ")", "<BOOL>1"},  // holds the folder on show
      {"[15]", "<NUM>0"},
      {"[72](" + n(loopX) + ")", "<ERR>31"},  // a loop: what stays is kept
      {"[10](\\Bank)(0)", num(b1)},
      {"[72](" + n(B) + ")", "<BOOL>1"},
      {"[15]", "<NUM>0"},
  });
  for (qint32 id : QList<qint32>{A, C, a1, a2, am[0], am[1], am[2], au, c1, B, b1, bm[0], bm[1]})
    EXPECT_FALSE(exists(id)) << id;
  EXPECT_EQ(pictureIn(1, c1).toByteArray(), QByteArray("<no row>"));
  EXPECT_EQ(pictureIn(2, a2).toByteArray(), QByteArray("<no row>"));
  EXPECT_TRUE(exists(loopX));
  EXPECT_TRUE(exists(loopY));
}

TEST_F(EcfFiling, MoveDocumentMovesWholeDocuments) {
  expectReplies(client(), {
      {"[10](\\Bank)(0)", num(b1)},
      {"[21](999)(\\Nieuw)(0)", "<ERR>14"},  // the id is tested first: nothing made
      {"[21](" + n(A) + ")(\\Nieuw)(0)", "<ERR>14"},
      {"[21](12a)(\\Nieuw)(0)", "<ERR>7"},
      {"[21](" + n(bm[1]) + ")(\\Archief\\Diep)(0)", "<BOOL>1"},  // a page: its document
      {"[21](" + n(b1) + ")(\\Bank)(0)", "<BOOL>1"},  // already there
      {"[21](" + n(a1) + ")(\\Bank)(0)", "<BOOL>1"},
      {"[21](" + n(a2) + ")(\\)(1)", "<BOOL>1"},
      {"[15]", "<NUM>0"},
  });
  EXPECT_EQ(value("SELECT ID FROM Folders WHERE Name = 'Nieuw'"), "<none>");
  const std::string diep = value("SELECT ID FROM Folders WHERE Name = 'Diep'");
  EXPECT_EQ(field(bm[0], "Parent"), diep);
  EXPECT_EQ(field(bm[1], "Parent"), diep);
  EXPECT_EQ(field(a1, "Parent"), n(B));
  EXPECT_EQ(field(a2, "Parent"), "<null>");
  EXPECT_EQ(listed("\\Bank"), nums({a1, b1}));
  // The old folder goes and the moved document stays whole.
  EXPECT_EQ(ask(client(), "[72](" + n(B) + ")"), "<BOOL>1");
  EXPECT_TRUE(exists(bm[0]));
  EXPECT_TRUE(exists(bm[1]));
}

TEST_F(EcfFiling, MergeAndSplitThroughTheChannel) {
  const std::string sixty(60, 'm');
  expectReplies(client(), {
      {"[10](\\Archief)(0)", num(a1)},
      {"[70](4)(" + n(A) + ")", "<ERR>14"},
      {"[70](4)(" + n(au) + ")", "<ERR>14"},
      {"[70](4)(999)", "<ERR>14"},
      {"[70](4)(12a)", "<ERR>7"},
      {"[70](4)(" + n(a1) + ")", "<NUM>0"},
      {"[70](4)(" + n(a2) + ")", "<NUM>0"},
      {"[70](4)(" + n(a1) + ")", "<NUM>0"},  // twice: merged once
      {"[70](2)(0)(" + n(A) + ")(" + sixty + ")", num(a1)},
      {"[70](2)(0)(" + n(A) + ")(again)", "<ERR>14"},
      {"[70](5)", "<ERR>7"},
      {"[71](" + n(a2) + ")", "<ERR>7"},  // a page
      {"[71](" + n(au) + ")", "<ERR>7"},  // a stored file
      {"[71](" + n(b1) + ")", "<ERR>7"},  // a picture document
      {"[71](999)", "<ERR>7"},
      {"[71](0)", "<ERR>7"},
  });
  EXPECT_EQ(field(a1, "Template1").substr(0, 2), "MP");
  EXPECT_EQ(field(a2, "Template1"), "MC" + n(a1));
  EXPECT_EQ(value("SELECT COUNT(*) FROM Folders WHERE Template1 = ?1", {QStringLiteral("MC%1").arg(a1)}), "1");
  EXPECT_LE(field(a1, "Name").size(), 50u);
  EXPECT_EQ(listed("\\Archief"), nums({am[0], au, a1}));
  expectReplies(client(), {
      {"[71](" + n(a1) + ")", "<BOOL>1"},
      {"[22]", num(a1)},  // the former head, selected in the reloaded folder
      {"[23](" + n(a2) + ")", "<NUM>2"},
      {"[70](4)(" + n(a1) + ")", "<NUM>0"},
      {"[70](4)(" + n(B) + ")", "<ERR>14"},
      {"[70](2)(0)(" + n(A) + ")(one)", "<ERR>3"},  // one id: refused, list emptied
      {"[70](2)(0)(" + n(A) + ")(one)", "<ERR>14"},
  });
  EXPECT_EQ(field(a1, "Template1"), "<null>");
  EXPECT_EQ(field(a2, "Template1"), "<null>");

  // A picture document merged into a multipage document becomes its page 3.
  expectReplies(client(), {
      {"[70](4)(" + n(bm[0]) + ")", "<NUM>0"},
      {"[70](4)(" + n(b1) + ")", "<NUM>0"},
      {"[70](2)(0)(" + n(B) + ")(bm)", num(bm[0])},
      {"[15]", num(B)},
  });
  EXPECT_EQ(field(b1, "Template1"), "MC" + n(bm[0]));
  EXPECT_EQ(field(b1, "Page"), "3");
  EXPECT_EQ(field(bm[1], "Template1"), "MC" + n(bm[0]));
  EXPECT_EQ(listed("\\Bank"), nums({bm[0]}));
}

TEST_F(EcfFiling, MergeInTheMixedListTakesTheMergedItemsOut) {
  expectReplies(client(), {
      {"[16](" + n(c1) + ")(1)", "<BOOL>1"},
      {"[16](" + n(a1) + ")(1)", "<BOOL>1"},
      {"[16](" + n(b1) + ")(1)", "<BOOL>1"},
      {"[70](4)(" + n(a1) + ")", "<NUM>0"},
      {"[70](4)(" + n(b1) + ")", "<NUM>0"},
      {"[70](2)(0)(" + n(A) + ")(samen)", num(a1)},
      {"[15]", "<NUM>0"},  // no folder was opened
  });
  EXPECT_EQ(listed("\\"), nums({c1}));
  EXPECT_EQ(field(b1, "Template1"), "MC" + n(a1));
  EXPECT_EQ(field(b1, "Parent"), n(A));
}

}  // namespace
