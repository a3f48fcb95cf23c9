// Names and values the archive's files carry: sub database names, document
// kinds, OCR states and passwords.

#include <gtest/gtest.h>

#include "database/archive_passwords.h"
#include "database/document_kind.h"
#include "database/ocr_state.h"
#include "database/sub_database.h"

namespace {

// Only an extension of the file name itself is replaced: Scan.v2.dat with id 3 becomes
// Scan.v2_3.pdb, and the dot in the folder my.archive is left alone when the name has none.
// Separators stay as given, and the id is not padded.
TEST(SubDatabasePath, NamedAfterTheMainDatabase) {
  const struct {
    const char* main;
    int id;
    const char* sub;
  } cases[] = {
      {"C:/Archive/Scanbase30.dat", 12, "C:/Archive/Scanbase30_12.pdb"},
      {"/a/Scan.dat", 7, "/a/Scan_7.pdb"},
      {"/a/Scan.dat", 123, "/a/Scan_123.pdb"},
      {"C:\\A\\Scan.dat", 7, "C:\\A\\Scan_7.pdb"},
      {"/data/my.archive/Scan.v2.dat", 3, "/data/my.archive/Scan.v2_3.pdb"},
      {"/data/my.archive/Scan", 3, "/data/my.archive/Scan_3.pdb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(archive::subDatabasePath(c.main, c.id), c.sub) << c.main;
  }
}

// The match is case-sensitive: "MP" and "MC" mark multipage documents, while "mp[x]" counts as a
// stored file like other text. Null and an empty string both mean a picture.
TEST(DocumentKind, DecidedByTheFirstTwoCharacters) {
  using archive::DocumentKind;
  const struct {
    QVariant template1;
    DocumentKind kind;
    std::optional<qint32> headId;
  } cases[] = {
      {QVariant(), DocumentKind::Picture, std::nullopt},
      {QString(""), DocumentKind::Picture, std::nullopt},
      {QString("MP[Invoice]"), DocumentKind::MultipageHead, std::nullopt},
      {QString("MC12"), DocumentKind::MultipageFollow, 12},
      {QString("MCx"), DocumentKind::MultipageFollow, std::nullopt},
      {QString("FFSTR_PDF"), DocumentKind::StoredFile, std::nullopt},
      {QString("FFSTR_UDFa"), DocumentKind::StoredFile, std::nullopt},
      {QString("mp[x]"), DocumentKind::StoredFile, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.template1.toString().toStdString());
    EXPECT_EQ(archive::documentKind(c.template1), c.kind);
    // Only "MC" followed by a number yields a head id: "MC12" gives 12, "MCx" none, although its
    // kind is still MultipageFollow.
    EXPECT_EQ(archive::multipageHeadId(c.template1), c.headId);
  }
  // The name has 60 characters. "MP[" and "]" take 4 of the 50 that Template1 holds, so the last
  // 46 are kept and the beginning is dropped.
  const QString longName = QString("0123456789").repeated(6);
  EXPECT_EQ(archive::multipageHeadTemplate(longName), "MP[" + longName.right(46) + "]");
  EXPECT_EQ(archive::multipageHeadTemplate(longName).size(), 50);
  EXPECT_EQ(archive::multipageHeadTemplate("Tax 2004"), "MP[Tax 2004]");
  EXPECT_EQ(archive::multipageFollowTemplate(4711), "MC4711");
}

// The text is the state, a comma and the trimmed name, with "<None>" for an empty name. Reading
// copes with missing parts: "2" has no name, and "x,abc" falls back to state 0 but keeps its name.
TEST(OcrState, WrittenAndReadBack) {
  using archive::DocumentKind;
  EXPECT_EQ(archive::formatOcrState(1, ""), "1,<None>");
  EXPECT_EQ(archive::formatOcrState(0, "  Invoice "), "0,Invoice");
  const struct {
    QVariant template2;
    DocumentKind kind;
    int state;
    const char* name;
  } cases[] = {
      {QVariant(), DocumentKind::Picture, 0, "<None>"},
      {QString(""), DocumentKind::Picture, 0, "<None>"},
      {QString("2"), DocumentKind::Picture, 2, "<None>"},
      {QString("1,"), DocumentKind::MultipageHead, 1, "<None>"},
      {QString("1,Invoice"), DocumentKind::Picture, 1, "Invoice"},
      {QString("x,abc"), DocumentKind::Picture, 0, "abc"},
      {QString("0,<None>"), DocumentKind::StoredFile, 2, "<None>"},
      {QVariant(), DocumentKind::StoredFile, 2, "<None>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.template2.toString().toStdString());
    // The kind matters as well as the text: a stored file reads as state 2 even where the text
    // says 0.
    const archive::OcrState s = archive::readOcrState(c.template2, c.kind);
    EXPECT_EQ(s.state, c.state);
    EXPECT_EQ(s.templateName, c.name);
  }
  // A missing row gives state 2, whereas an existing picture row with Null gives 0.
  EXPECT_EQ(archive::missingRowOcrState().state, 2);
  EXPECT_EQ(archive::missingRowOcrState().templateName, "<None>");
}

TEST(Passwords, ByRole) {
  using archive::PasswordRole;
  // The length counts the leading sign as one character, which holds only if its two UTF-8 bytes
  // are decoded together.
  EXPECT_EQ(archive::password(PasswordRole::Version5).size(), 10);
  EXPECT_EQ(archive::password(PasswordRole::Version5).at(0).unicode(), 0xA9);
  EXPECT_EQ(archive::password(PasswordRole::Version4).size(), 9);
  EXPECT_EQ(archive::password(PasswordRole::Version4).at(0).unicode(), 0xA9);
  EXPECT_EQ(archive::password(PasswordRole::Tenvaro), "Pelmorant");
  EXPECT_EQ(archive::connectString(PasswordRole::Tenvaro), ";PWD=Pelmorant");
}

}  // namespace
