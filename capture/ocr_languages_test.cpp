/*
 * Checks the language table, which languages are offered for the files in a folder, and how flags
 * become engine codes. The expected rows are written out again here, so a change to the table has
 * to be made in both places. The offer is checked against the built program folder and a scratch
 * folder, so the engine files must be in place.
 */
#include "capture/ocr_languages.h"

#include <gtest/gtest.h>

#include <QFile>

#include "testsupport/test_environment.h"

using namespace capture;

TEST(OcrLanguages, TheTableInListOrder) {
  struct Row {
    int flag;
    int captionId;
    int code;
    const char* file;
  };
  const Row expected[] = {{0, 1012, 0, ""},
                          {1, 1005, 10, "nld.traineddata"},
                          {2, 1002, 1, "eng.traineddata"},
                          {4, 1001, 2, "deu.traineddata"},
                          {8, 1003, 3, "fra.traineddata"},
                          {16, 1004, 5, "ita.traineddata"},
                          {32, 1006, 4, "spa.traineddata"},
                          {128, 1007, 0, ""},
                          {64, 1013, 10, ""}};
  for (int i = 0; i < kOcrLanguageCount; ++i) {
    SCOPED_TRACE(i);
    const OcrLanguageRow& row = ocrLanguageTable()[std::size_t(i)];
    EXPECT_EQ(row.flag, expected[i].flag);
    EXPECT_EQ(row.captionId, expected[i].captionId);
    EXPECT_EQ(row.engineCode, expected[i].code);
    EXPECT_STREQ(row.file, expected[i].file);
    // Holds for each row because no flag occurs twice: the lookup returns the first match.
    EXPECT_EQ(mapOcrLanguage(row.flag), row.engineCode);
  }
}

TEST(OcrLanguages, OfferedWhenTheFileIsThere) {
  // Collects the flags in table order, so the comparisons below check the order too.
  auto offered = [](const QString& folder) {
    QList<int> flags;
    for (int i = 0; i < kOcrLanguageCount; ++i) {
      const OcrLanguageEntry entry = FillOcrLanguageTable(i, folder);
      if (entry.available) flags << entry.flag;
    }
    return flags;
  };
  // The build links all six into the program folder; Digits has no file.
  EXPECT_EQ(offered(ocrLanguageFolder()), (QList<int>{0, 1, 2, 4, 8, 16, 32, 64}));

  const QString folder = testsupport::makeScratchDir();
  EXPECT_EQ(offered(folder + "/missing"), (QList<int>{0, 64}));
  // An empty file is enough, since the check asks for a regular file and does not read it.
  QFile nld(folder + "/nld.traineddata");
  ASSERT_TRUE(nld.open(QIODevice::WriteOnly));
  nld.close();
  EXPECT_EQ(offered(folder), (QList<int>{0, 1, 64}));

  // English has no file in this folder, yet its caption and file name are filled in; only
  // available stays false.
  const OcrLanguageEntry english = FillOcrLanguageTable(2, folder);
  EXPECT_EQ(english.caption, QStringLiteral("English"));
  EXPECT_EQ(english.file, QStringLiteral("eng.traineddata"));
  // 9 is one past the last index.
  EXPECT_FALSE(FillOcrLanguageTable(9, folder).available);
}

TEST(OcrLanguages, FlagsBecomeCodesForARun) {
  EXPECT_EQ(mapOcrLanguage(3), 1);  // not a single language
  EXPECT_EQ(mapOcrLanguage(255), 1);
  struct Case {
    int primary, secondary, primaryCode, secondaryCode;
  };
  // In {64, 128} the secondary code 0 comes from the row of flag 128, not from an equal primary.
  const Case cases[] = {
      {0, 0, 10, 0},  // 0 counts as Dutch
      {0, 1, 10, 0},  // then a Dutch secondary is the primary again
      {2, 2, 1, 0},   // equal to the primary: none
      {2, 4, 1, 2},   // English and German
      {64, 128, 10, 0}, {32, 8, 4, 3},
  };
  for (const Case& c : cases) {
    const OcrLanguageCodes codes = ocrLanguageCodes(c.primary, c.secondary);
    EXPECT_EQ(codes.primary, c.primaryCode) << c.primary << "," << c.secondary;
    EXPECT_EQ(codes.secondary, c.secondaryCode) << c.primary << "," << c.secondary;
  }
}
