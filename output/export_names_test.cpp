// The names, formats and bounds of exported files.

#include "output/export_names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// In "../../etc" the slashes and the leading dot each become "#", giving "#.#..#etc"; the other
// dots stay, since without a slash they no longer form a component of their own.
TEST(ExportNames, EveryDatabaseNameBecomesOneSafeComponent) {
  const struct {
    QString name;
    QString component;
  } cases[] = {
      {"Invoice March", "Invoice March"},
      {"  Invoice  ", "Invoice"},
      {"..", "##"},
      {".", "#"},
      {"...", "###"},
      {"", "#"},
      {"   ", "#"},
      {".x", "#x"},
      {".hidden.tif", "#hidden.tif"},
      {"a/b", "a#b"},
      {"a\\b", "a#b"},
      {"A:B*?\"<>|", "A#B######"},
      {QString("a") + QChar(0) + "b", "a#b"},
      {"two\nlines", "two#lines"},
      {"tab\there", "tab#here"},
      {"Offer 2.1", "Offer 2.1"},
      {"../../etc", "#.#..#etc"},
  };
  for (const auto& c : cases) {
    const QString got = output::ExportFileComponent(c.name);
    EXPECT_EQ(got, c.component) << c.name.toStdString();
    EXPECT_FALSE(got.contains('/'));
    EXPECT_FALSE(got.startsWith('.'));
  }
}

// A dot inside the name counts as the start of an extension, so "Report 1.5" loses ".5" and
// "a.b.c" loses only ".c". The "/out.d" row has its dot in the folder and must keep it.
TEST(ExportNames, TheExtensionPartIsTheTextFromTheLastDotOfTheName) {
  const struct {
    QString base, extension, result;
  } cases[] = {
      {"/out/Report 1.5", ".jpg", "/out/Report 1.jpg"},
      {"/out/Invoice", ".jpg", "/out/Invoice.jpg"},
      {"/out/Offer 2.1", ".txt", "/out/Offer 2.txt"},
      {"/out.d/Invoice", ".tif", "/out.d/Invoice.tif"},
      {"/out/Contract - 3", ".tif", "/out/Contract - 3.tif"},
      {"/out/a.b.c", ".txt", "/out/a.b.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(output::ReplaceExtension(c.base, c.extension), c.result) << c.base.toStdString();
}

// Depths 4 and 32 have no case in the switch and check its default. A 24 bit page has two answers:
// format 10 as a file of its own, 87 as a page of a multipage file.
TEST(ExportNames, TheFormatFollowsTheColourDepth) {
  const struct {
    int bits;
    const char* extension;
    int format, quality, multipage;
  } cases[] = {
      {24, ".jpg", 10, 2, 87}, {16, ".jpg", 10, 2, 87}, {12, ".jpg", 10, 2, 87},
      {8, ".jpg", 10, 2, 87},  {1, ".tif", 29, 0, 29},  {4, ".tif", 87, 0, 87},
      {32, ".tif", 87, 0, 87},
  };
  for (const auto& c : cases) {
    const output::ImageFormat f = output::ExportImageFormat(c.bits);
    EXPECT_EQ(f.extension, c.extension) << c.bits;
    EXPECT_EQ(f.format, c.format) << c.bits;
    EXPECT_EQ(f.quality, c.quality) << c.bits;
    EXPECT_EQ(output::MultipageFormat(c.bits), c.multipage) << c.bits;
  }
}

// Rows with "." or ".." fail even when the cleaned path would lie inside, as "/out/./a.jpg" would.
// "/outside/a.jpg" begins with the text "/out" and checks that whole components are compared.
TEST(ExportNames, OnlyPathsInsideTheDestinationPass) {
  const struct {
    QString destination, path;
    bool inside;
  } cases[] = {
      {"/out", "/out/a.jpg", true},
      {"/out", "/out/Invoices/2003/", true},
      {"/out/", "/out/a", true},
      {"/out", "/out", true},
      {"/", "/a.jpg", true},
      {"/out", "/out/../a.jpg", false},
      {"/out", "/out/./a.jpg", false},
      {"/out", "/outside/a.jpg", false},
      {"/out", "/a.jpg", false},
      {"/out", "out/a.jpg", false},
      {"/out", QString("/out/a") + QChar(0) + "b", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(output::LiesInside(c.destination, c.path), c.inside)
        << c.destination.toStdString() << " " << c.path.toStdString();
}

TEST(ExportNames, ALinkLeadingOutOfTheDestinationIsOutside) {
  QTemporaryDir root;
  const QString out = root.filePath("out");
  const QString elsewhere = root.filePath("elsewhere");
  ASSERT_TRUE(QDir().mkpath(out + "/real"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  // Asserted, since without this link the path "away/a.jpg" would climb to the existing folder and
  // count as inside.
  ASSERT_TRUE(QFile::link(elsewhere, out + "/away"));
  ASSERT_TRUE(QFile::link(out + "/real", out + "/near"));
  // The target is never created, so the link itself is there while exists() says no.
  ASSERT_TRUE(QFile::link(root.filePath("missing"), out + "/dangling"));
  EXPECT_TRUE(output::RealPathInside(out, out + "/real/a.jpg"));
  EXPECT_TRUE(output::RealPathInside(out, out + "/not/yet/made/a.jpg"));
  EXPECT_TRUE(output::RealPathInside(out, out + "/near/a.jpg"));
  EXPECT_FALSE(output::RealPathInside(out, out + "/away/a.jpg"));
  EXPECT_FALSE(output::RealPathInside(out, out + "/away"));
  EXPECT_FALSE(output::RealPathInside(out, out + "/dangling/a.jpg"));
  // A destination that does not exist has no canonical path, so the answer is false before the
  // path is looked at.
  EXPECT_FALSE(output::RealPathInside(root.filePath("gone"), root.filePath("gone/a.jpg")));
}

TEST(ExportNames, ThePropertiesFileIsItsLinesInUtf8WithCrLf) {
  output::ExportLabels labels;
  labels.name = "Name:";
  // "Klant::" loses one colon and the separator adds its own, so two remain; "Word 4" has none to
  // lose and still comes out with one.
  labels.words = {"Word 1:", "Word 2:", "Klant::", "Word 4", "Word 5:"};
  labels.postal = "Zip code:";
  labels.notes = "Notes:";
  labels.date = "Date";
  output::ExportProperties fields{
      "20030415", "Invoice März", {"a", "", "c", "d", "e"}, "first\r\nsecond", "1234 AB"};
  // The a with umlaut is spelled as its two UTF-8 bytes, C3 A4. The empty second word still gets
  // its line, and the date comes from the argument, not from "20030415".
  const QByteArray expected =
      "Name: Invoice M\xC3\xA4rz\r\n"
      "\r\n"
      "Date: 15-04-03\r\n"
      "\r\n"
      "Word 1: a\r\n"
      "Word 2: \r\n"
      "Klant:: c\r\n"
      "Word 4: d\r\n"
      "Word 5: e\r\n"
      "\r\n"
      "Zip code: 1234 AB\r\n"
      "\r\n"
      "Notes\r\n"
      "\r\n"
      "first\r\nsecond\r\n";
  EXPECT_EQ(output::PropertiesFileBytes(labels, fields, "15-04-03"), expected);
  // Empty notes: the label, the empty line, one empty line for the notes.
  fields.notes.clear();
  EXPECT_TRUE(
      output::PropertiesFileBytes(labels, fields, "15-04-03").endsWith("Notes\r\n\r\n\r\n"));
}

}  // namespace
