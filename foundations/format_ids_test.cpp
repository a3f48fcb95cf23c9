// Format identifiers and the user-defined formats file, read from a file of
// the test's own; one case runs a copy of this program with "Sortavo.efd" in
// its program folder.

#include "foundations/format_ids.h"

#include <gtest/gtest.h>

#include <QFile>

#include "foundations/test_log.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

// Uses EXPECT because gtest's ASSERT needs a function without a return value. The file is closed
// on return, so the bytes are written before the caller reads them.
QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir + '/' + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// Several tests, the program-folder one included, take their expected values from this text. The
// order of the lines counts: "q" has to stand before "r" for the first-match rule to show.
const QByteArray kFormats =
    "q;abc;Alpha format;\r\n"
    "r;.abc;Same extension, later line;\r\n"
    "z;two;No third semicolon\n"  // and a line ending in LF
    "z;two\r\n"                   // only one ";"
    "1;one;Digit letter;\r\n"
    "xy;lng;Two letters;\r\n"
    "b; sp ;Blanks kept;\r\n"
    "c;.DOTTED;Upper case;\r\n"
    ";nol;No letter;\r\n";

TEST(FormatIds, BuiltInIdentifiersAndExtensions) {
  struct Case {
    const char* id;
    const char* extension;
  } cases[] = {{"FFSTR_PDF", ".pdf"}, {"FFSTR_DOC", ".doc"}, {"FFSTR_RTF", ".rtf"},
               {"FFSTR_TXT", ".txt"}, {"FFSTR_HTM", ".html"}, {"MP12", ".tif"},
               {"MP", ".tif"},
               // Unknown identifiers, the empty one and a lower-case built-in
               // leave the extension as it was.
               {"", ".keep"}, {"MC17", ".keep"}, {"ffstr_pdf", ".keep"}, {"mP1", ".keep"}};
  for (const Case& c : cases) {
    // Starting from a value that no identifier yields tells "left alone" apart from "cleared".
    QString extension = QStringLiteral(".keep");
    EXPECT_TRUE(User::FormatIdToExtension(c.id, extension)) << c.id;
    EXPECT_EQ(extension, c.extension) << c.id;
  }
  // ".tif" has no way back although "MP" identifiers lead to it, and "pdf" fails for want of its
  // dot. Both fall through to the formats file in the program folder, so the rows hold as long as
  // that file does not list them.
  struct Back {
    const char* extension;
    const char* id;
  } back[] = {{".pdf", "FFSTR_PDF"}, {".Pdf", "FFSTR_PDF"}, {".DOC", "FFSTR_DOC"},
              {".txt", "FFSTR_TXT"}, {".rtf", "FFSTR_RTF"}, {".html", "FFSTR_HTM"},
              {".HTM", "FFSTR_HTM"}, {".tif", ""},         {"pdf", ""}};
  for (const Back& b : back) {
    // Filled beforehand to show that the letter is cleared for built-in extensions too, not just
    // when the lookup fails.
    QString letter = QStringLiteral("x");
    EXPECT_EQ(User::ExtensionToFormatId(b.extension, letter), b.id) << b.extension;
    EXPECT_TRUE(letter.isEmpty());
  }
}

TEST(FormatIds, LookupTakesTheFirstFullLineWithALetter) {
  TestLog log;
  const QString file = writeFile(testsupport::makeScratchDir("efd"), "Sortavo.efd", kFormats);
  // Both arguments are rewritten by the call, so a row gives them before and after. A failed
  // search changes them as well: the letter "k" comes back as "K".
  struct Case {
    const char* extension;
    const char* letter;
    bool found;
    const char* extensionAfter;
    const char* letterAfter;
  } cases[] = {
      {"abc", "", true, "abc", "Q"},        // first of two lines wins
      {".ABC", "", true, "abc", "Q"},       // dot dropped, case ignored
      {"  .abc ", "", true, "abc", "Q"},    // searched extension trimmed
      {"two", "", false, "two", ""},        // two ";" only: never found
      {"one", "", false, "one", ""},        // letter 1: not by extension
      {"", "1", true, "one", "1"},          // ... but by the letter
      {"", "q", true, "abc", "Q"},
      {"", "R", true, "abc", "R"},          // leading dot of the file dropped
      {"sp", "", false, "sp", ""},          // blanks in the file are kept
      {"lng", "", false, "lng", ""},        // two-letter line skipped
      {"dotted", "", true, "dotted", "C"},
      {"nol", "", false, "nol", ""},
      {"", "k", false, "", "K"},
  };
  for (const Case& c : cases) {
    QString extension = c.extension, letter = c.letter;
    EXPECT_EQ(User::LookupUserFormatIn(file, extension, letter), c.found) << c.extension << c.letter;
    EXPECT_EQ(extension, c.extensionAfter) << c.extension << c.letter;
    EXPECT_EQ(letter, c.letterAfter) << c.extension << c.letter;
  }
  const QString text = log.text();
  // The log shows the rewritten values, so a search for ".ABC" is also reported as 'abc'.
  EXPECT_TRUE(text.contains("User defined extention 'abc' has been found at index 'Q'\r\n"));
  // A failed search by extension has no index to report, and a failed search by letter, below, has
  // no extension; the empty quotes show which kind it was.
  EXPECT_TRUE(text.contains("User defined extention 'two' has not been found at (requested) index ''\r\n"));
  EXPECT_TRUE(text.contains("User defined extention '' has not been found at (requested) index 'K'\r\n"));
}

TEST(FormatIds, LookupWithoutLetterOrFileLogsNothing) {
  TestLog log;
  const QString file = writeFile(testsupport::makeScratchDir("efd"), "Sortavo.efd", kFormats);
  // Neither text is exactly one character long, so with an empty extension the lookup returns
  // before it looks at the file.
  for (const char* letter : {"", "ab"}) {
    QString extension, l = letter;
    EXPECT_FALSE(User::LookupUserFormatIn(file, extension, l));
  }
  QString extension = QStringLiteral("abc"), letter;
  EXPECT_FALSE(User::LookupUserFormatIn(file + ".missing", extension, letter));
  EXPECT_TRUE(User::GetUserFormatFilterIn(file + ".missing").isEmpty());
  // A search that never starts stays silent, unlike one that reads the file and finds nothing.
  EXPECT_TRUE(log.text().isEmpty());
}

TEST(FormatIds, FilterListsTwoFieldLinesTrimmedInFileOrder) {
  TestLog log;
  const QString file = writeFile(testsupport::makeScratchDir("efd"), "Sortavo.efd", kFormats);
  // "q" and "r" both give "*.abc;", as repeats are kept. "z" counts with its two ";", while the
  // lines with "1", "xy" or no letter, and the one with a single ";", drop out, which leaves five.
  EXPECT_EQ(User::GetUserFormatFilterIn(file), "*.abc;*.abc;*.two;*.sp;*.dotted;");
  EXPECT_TRUE(log.text().contains("User defined extentions in filter: 5\r\n"));
}

TEST(FormatIds, HostileFilesGiveResultsNotCrashes) {
  const QString dir = testsupport::makeScratchDir("efd");
  QByteArray endless(2 * 1024 * 1024, 'a');
  endless.prepend("q;abc");  // no second ";" for two megabytes, no line end
  // The explicit length in "junk" keeps the zero byte at its start, where a plain C string would
  // end. The last two files hold the same kind of accented text in different encodings, and both
  // must come out as proper letters, lowered in the second case.
  const struct {
    const char* name;
    QByteArray bytes;
    const char* filter;
  } cases[] = {
      {"junk", QByteArray("\x00\x01;\xff;\xfe\r\r\n;;;\n\n", 12), ""},
      {"endless", endless, ""},
      {"latin1", QByteArray("\xe9;abc;x;\r\nd;\xe9t\xe9;y;\r\n"), "*.\xc3\xa9t\xc3\xa9;"},
      {"utf8", QByteArray("\xc3\xa9;abc;x;\r\nd;\xc3\x89T;y;\r\n"), "*.\xc3\xa9t;"},
  };
  for (const auto& c : cases) {
    const QString file = writeFile(dir, c.name, c.bytes);
    EXPECT_EQ(User::GetUserFormatFilterIn(file), QString::fromUtf8(c.filter)) << c.name;
    QString extension = QStringLiteral("abc"), letter;
    // "abc" does occur in three of the files. In "latin1" and "utf8" its letter is an accented one
    // outside A-Z, and in "endless" no second ";" ends the field.
    EXPECT_FALSE(User::LookupUserFormatIn(file, extension, letter)) << c.name;
  }
}

// Runs in a copy of this program whose folder holds the formats file.
TEST(FormatIdsChild, DISABLED_ProgramFolderFile) {
  TestLog log;
  QString letter;
  EXPECT_EQ(User::ExtensionToFormatId(".abc", letter), "FFSTR_UDF");
  EXPECT_EQ(letter, "Q");
  EXPECT_EQ(User::ExtensionToFormatId(".ABC", letter), "FFSTR_UDF");
  EXPECT_EQ(User::ExtensionToFormatId(".xyz", letter), "");
  QString extension;
  EXPECT_TRUE(User::FormatIdToExtension("FFSTR_UDFQ", extension));
  EXPECT_EQ(extension, ".abc");
  // The extension still holds ".abc" from the call before. It has to be cleared inside for the
  // search to go by letter, and the small "q" is raised to match the line.
  EXPECT_TRUE(User::FormatIdToExtension("FFSTR_UDFq", extension));
  // No letter, two letters and a letter the file lacks. These fail and empty the extension, where
  // an identifier of an unknown kind would return true and leave ".keep".
  for (const char* unknown : {"FFSTR_UDF", "FFSTR_UDFQR", "FFSTR_UDFK"}) {
    extension = QStringLiteral(".keep");
    EXPECT_FALSE(User::FormatIdToExtension(unknown, extension)) << unknown;
    EXPECT_EQ(extension, "") << unknown;
  }
  EXPECT_EQ(User::GetUserFormatFilter(), "*.abc;*.abc;*.two;*.sp;*.dotted;");
  const QString text = log.text();
  EXPECT_TRUE(text.contains("User defined document format identifier FFSTR_UDFQ\r\n"));
  // For a letter of the wrong length this is the message to look for, since the lookup gives up
  // before it logs anything itself.
  EXPECT_TRUE(text.contains("Unkown document format identifier: FFSTR_UDFQR\r\n"));
  EXPECT_TRUE(text.contains("Unkown document format identifier: FFSTR_UDF\r\n"));
}

TEST(FormatIds, FormatsFileLiesInTheProgramFolder) {
  const QString dir = testsupport::makeScratchDir("efd");
  const QString efd = writeFile(dir, "source.efd", kFormats);
  // The formats file is looked for beside the running executable, so the child needs a folder of
  // its own that holds both. The file is stored there under the name the program expects, not as
  // "source.efd".
  const auto child = testsupport::runChildTestInProgramFolder(
      "FormatIdsChild.DISABLED_ProgramFolderFile", dir + "/program", {{efd, "Sortavo.efd"}});
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

}  // namespace
