// The text scrambler and the field-labels file of the open main database:
// real files beside a database path in a scratch folder, real boxes answered.

#include "foundations/field_labels.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QFile>
#include <QDir>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QWidget>

#include "foundations/file_operations.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/sys_operations.h"
#include "foundations/test_colour_log.h"
#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::MessageBoxAnswerer;

// The captions inside the plain text are split by this pair, and the same pair, unscrambled, ends
// the line in the file.
const QString kCrLf = QStringLiteral("\r\n");

// A missing file reads as empty bytes here, so a test that depends on old contents must first
// check that they are not empty.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// An open main database in a fresh folder, closed again at the end.
struct OpenDatabase {
  // Only the path is set and no archive.dat is created: the labels code needs just the path to
  // find its file, and the folder listings below can expect archive.ifw alone.
  OpenDatabase() : dir(testsupport::makeScratchDir("labels")) {
    g_sOpenDatabase = dir + "/archive.dat";
  }
  ~OpenDatabase() { g_sOpenDatabase.clear(); }
  // Spelled out instead of calling SearchDescriptionsFile, so the tests also pin down how the
  // labels file is named.
  QString labelsFile() const { return dir + "/archive.ifw"; }
  void writeLabels(const QString& plain) const {
    // Scrambled text is plain hex digits, so the Latin-1 conversion loses nothing even for
    // captions outside Latin-1.
    writeBytes(labelsFile(), (User::ScrambleText(plain, User::kLabelsKey) + kCrLf).toLatin1());
  }
  QString dir;
};

// Receives the results of one reading. The starting texts end in "?" and match no caption used
// here, so a value the call left alone can be told from one it emptied: "w5?" stays, while a
// missing word becomes "".
struct Captions {
  QString name = "n?", postal = "p?", notes = "t?";
  std::array<QString, 6> words = {"w0?", "w1?", "w2?", "w3?", "w4?", "w5?"};
  std::int16_t width = 0;
  // A null form is replaced by a plain widget so that there is a font to measure. The null case
  // itself therefore has to call GetSearchDescriptionLabels directly.
  void read(bool defaults = false, const QWidget* form = nullptr) {
    QWidget fallback;
    width = User::GetSearchDescriptionLabels(form ? form : &fallback, name, words, postal, notes,
                                             defaults);
  }
  // Checks the name, the first, fifth and sixth words, the postal code and the notes. The sixth
  // word matters because only the defaults fill it.
  bool areDefaults() const {
    return name == "Name:" && words[0] == "Word 1:" && words[4] == "Word 5:" &&
           words[5] == "Word 6:" && postal == "Zip code:" && notes == "Notes:";
  }
};

TEST(Scrambler, KnownFormsAndRoundTrips) {
  // Eleven characters give two digits and "©" gives three, so the key cycles after 25 digits.
  EXPECT_EQ(User::KeyDigits(User::kLabelsKey), "7579768616968657780736982");
  // Worked bytes: "N" is 4E and the first key digit "7" is 37, which gives 79; "a" is 61 and the
  // next digit "5" is 35, which gives 54. A text equal to the key digits turns into zero bytes,
  // and each of those must still be written as two digits and read back.
  const struct {
    const char* plain;
    const char* scrambled;
  } known[] = {{"Name:", "79545A5C0D"}, {"7", "00"}, {"", ""}, {"75", "0000"}};
  for (const auto& k : known) {
    EXPECT_EQ(User::ScrambleText(QString::fromUtf8(k.plain), User::kLabelsKey), k.scrambled);
    EXPECT_EQ(User::UnscrambleText(k.scrambled, User::kLabelsKey), QString::fromUtf8(k.plain));
  }
  // Lower-case digits read too.
  EXPECT_EQ(User::UnscrambleText("79545a5c0d", User::kLabelsKey), "Name:");
  for (const char* text : {"Zip code:\r\nNotes:", "Straße – €", "名前と住所", "Ωμέγα 🙂",
                           "a longer text than the key digits, so the key repeats"}) {
    const QString plain = QString::fromUtf8(text);
    const QString scrambled = User::ScrambleText(plain, User::kLabelsKey);
    // Compared with the UTF-8 byte count, not the character count: "€" is three bytes and so takes
    // six digits.
    EXPECT_EQ(scrambled.size(), plain.toUtf8().size() * 2);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]*$").match(scrambled).hasMatch());
    EXPECT_EQ(User::UnscrambleText(scrambled, User::kLabelsKey), plain) << text;
  }
  // Odd and non-hex digits read as the rules say: a pair that starts with a
  // non-hex digit reads 0, a last single digit reads alone.
  EXPECT_EQ(User::UnscrambleText("ZZ", User::kLabelsKey), "7");
  // Reading stops at the "Z", so the pair is worth 7 and not 70 hex; 37 XOR 7 is 30, the character
  // "0".
  EXPECT_EQ(User::UnscrambleText("7Z", User::kLabelsKey), QString(QChar(0x37 ^ 7)));
  // 79 XOR 37 gives "N". The lone 5 meets the second key digit "5" (35) and gives 30, so the
  // result is "N0".
  EXPECT_EQ(User::UnscrambleText("795", User::kLabelsKey), QString::fromUtf8("N\x30", 2));
}

TEST(FieldLabels, FileCases) {
  OpenDatabase db;
  // In file order: the name, words 1 to 5, the postal code, the notes. There is no entry for a
  // sixth word.
  const QStringList eight = {"Client", "Year", "Kind", "Place", "Case", "Ref", "Post", "Memo"};
  db.writeLabels(eight.join(kCrLf));
  Captions c;
  c.read();
  EXPECT_EQ(c.name, "Client");
  EXPECT_EQ(c.words, (std::array<QString, 6>{"Year", "Kind", "Place", "Case", "Ref", "w5?"}));
  EXPECT_EQ(c.postal, "Post");
  EXPECT_EQ(c.notes, "Memo");

  // Three captions: the postal code and the notes are the last two.
  db.writeLabels(QStringLiteral("A\r\nB\r\nC"));
  // The last two entries do double duty: "B" is both the first word and the postal code, "C" both
  // the second word and the notes. Words without an entry are emptied and do not keep their old
  // text.
  Captions three;
  three.read();
  EXPECT_EQ(three.name, "A");
  EXPECT_EQ(three.words, (std::array<QString, 6>{"B", "C", "", "", "", "w5?"}));
  EXPECT_EQ(three.postal, "B");
  EXPECT_EQ(three.notes, "C");

  // Up to a comma, blanks around removed; non-Latin-1 captions.
  writeBytes(db.labelsFile(),
             ("  " + User::ScrambleText(QString::fromUtf8("名前\r\n€"), User::kLabelsKey) +
              " ,junk\r\nsecond line\r\n")
                 .toLatin1());
  // The CR LF between these two captions is inside the scrambled text. The real line end after
  // ",junk" ends the reading, so "second line" has no effect.
  Captions unicode;
  unicode.read();
  EXPECT_EQ(unicode.name, QString::fromUtf8("名前"));
  EXPECT_EQ(unicode.notes, QString::fromUtf8("€"));

  // Defaults asked for: the file is not read.
  Captions asked;
  // A readable file is still in place at this point, so getting the defaults shows that the flag
  // wins over it.
  asked.read(true);
  EXPECT_TRUE(asked.areDefaults());
}

TEST(FieldLabels, NoDatabaseOrNoFileGivesDefaultsSilently) {
  ColourLog log;
  MessageBoxAnswerer answerer;
  // Cleared explicitly so that the first half does not depend on what ran before; the OpenDatabase
  // below then covers an open database that has no labels file.
  g_sOpenDatabase.clear();
  Captions none;
  none.read();
  EXPECT_TRUE(none.areDefaults());
  OpenDatabase db;
  Captions missing;
  missing.read();
  EXPECT_TRUE(missing.areDefaults());
  // Reading must not create the file it failed to find.
  EXPECT_FALSE(QFile::exists(db.labelsFile()));
  EXPECT_TRUE(answerer.boxes().isEmpty());
  for (const auto& line : log.lines()) EXPECT_FALSE(line.first.contains("ifw")) << line.first.toStdString();
}

TEST(FieldLabels, EmptyFileResetsToDefaults) {
  OpenDatabase db;
  ColourLog log;
  MessageBoxAnswerer answerer;
  // A file whose first line is empty counts as reset, not as damaged: an information line is
  // logged and no box appears, unlike the malformed files in the next test.
  writeBytes(db.labelsFile(), "\r\n");
  Captions c;
  c.read();
  EXPECT_TRUE(c.areDefaults());
  EXPECT_TRUE(log.has("Reading custom data failed: reset defaults", LOG_INFO));
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

TEST(FieldLabels, MalformedFilesWarnAndGiveDefaults) {
  OpenDatabase db;
  // Thirteen entries have twelve separators between them. The text below reaches the same count
  // with one filled entry and twelve empty ones, so empty entries count towards the limit too.
  const QString thirteen = QStringList(13, QStringLiteral("x")).join(kCrLf);
  const QString twelveEmpty = QStringLiteral("a") + kCrLf.repeated(12);
  // The junk bytes are given with their length because they contain a zero byte, which would
  // otherwise end the array after two bytes.
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"no CR LF", (User::ScrambleText("Solo", User::kLabelsKey) + kCrLf).toLatin1()},
      {"thirteen entries", (User::ScrambleText(thirteen, User::kLabelsKey) + kCrLf).toLatin1()},
      {"twelve CR LF", (User::ScrambleText(twelveEmpty, User::kLabelsKey) + kCrLf).toLatin1()},
      {"junk", QByteArray("\xff\xfe\x00zz\x80", 6)},
      {"endless line", QByteArray(3 * 1024 * 1024, '4')},
  };
  for (const auto& c : cases) {
    writeBytes(db.labelsFile(), c.bytes);
    // Log and answerer are made anew for each case, so that an error line or box from an earlier
    // case cannot satisfy the checks of a later one.
    ColourLog log;
    MessageBoxAnswerer answerer;
    Captions read;
    read.read();
    EXPECT_TRUE(read.areDefaults()) << c.what;
    EXPECT_TRUE(log.has("Error reading " + db.labelsFile(), LOG_ERROR)) << c.what;
    // An assertion rather than an expectation, because the lines below index the first box.
    ASSERT_EQ(answerer.boxes().size(), 1) << c.what;
    EXPECT_EQ(answerer.boxes()[0].text,
              "An error occured while reading '" + db.labelsFile() + "'..\r\n\r\nCode: 9");
    EXPECT_EQ(answerer.boxes()[0].title, "Error...");
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  }
}

TEST(FieldLabels, ReadingClearsReadOnly) {
  OpenDatabase db;
  db.writeLabels(QStringLiteral("A\r\nB"));
  SysOperations::SetReadOnly(db.labelsFile(), true);
  ASSERT_TRUE(FileOperations::IsReadOnly(db.labelsFile()));
  Captions asked;
  // This reading must come first: the ordinary reading below clears the read-only flag, after
  // which nothing would show whether the file had been touched.
  asked.read(true);  // defaults asked: the file is left alone
  EXPECT_TRUE(FileOperations::IsReadOnly(db.labelsFile()));
  Captions c;
  c.read();
  EXPECT_EQ(c.name, "A");
  EXPECT_FALSE(FileOperations::IsReadOnly(db.labelsFile()));
}

TEST(FieldLabels, WidthIsTheWidestCaptionCappedPlus24) {
  // With no database open the captions are the defaults, so the widths depend on the font alone.
  g_sOpenDatabase.clear();
  QWidget small;
  QFont tiny = small.font();
  // Small enough to keep the widest default caption under 80, so that the cap plays no part in the
  // first half; the assertion on the widest caption guards this.
  tiny.setPixelSize(6);
  small.setFont(tiny);
  Captions c;
  c.read(false, &small);
  const QFontMetrics m(tiny);
  int widest = 0;
  for (const QString& t : {c.name, c.postal, c.notes}) widest = std::max(widest, m.horizontalAdvance(t));
  for (const QString& t : c.words) widest = std::max(widest, m.horizontalAdvance(t));
  ASSERT_LT(widest, 80);
  EXPECT_EQ(c.width, widest + 24);

  QWidget large;
  QFont big = large.font();
  // At this size the widest caption passes 80, so the result is the cap plus the margin: 80 + 24 =
  // 104.
  big.setPixelSize(60);
  large.setFont(big);
  c.read(false, &large);
  EXPECT_EQ(c.width, 104);

  ColourLog log;
  Captions noForm;
  // The width equals that of the capped case, so the log line is what shows that measuring failed.
  // The captions must be filled all the same.
  EXPECT_EQ(User::GetSearchDescriptionLabels(nullptr, noForm.name, noForm.words, noForm.postal,
                                             noForm.notes, false),
            104);
  EXPECT_TRUE(noForm.areDefaults());
  EXPECT_TRUE(log.has("Could not determine text width for search description labels", LOG_ERROR));
}

struct RecordingHost : User::CaptionHost {
  RecordingHost() { User::AddCaptionHost(this); }
  ~RecordingHost() override { User::RemoveCaptionHost(this); }
  void SetSearchDescription(bool& defaults) override {
    calls.append(defaults);
    Captions c;
    c.read(defaults);
    seenName = c.name;
  }
  QList<bool> calls;
  QString seenName;
};

const std::array<QString, 8> kEight = {"Client", "Year", "Kind", "Place",
                                       "Case",   "Ref",  "Post", "Memo"};

TEST(FieldLabels, SaveWritesScrambledLineAndRefreshesHosts) {
  OpenDatabase db;
  ColourLog log;
  RecordingHost host;
  ASSERT_TRUE(User::SaveSearchDescriptions(kEight));
  EXPECT_EQ(readAll(db.labelsFile()),
            (User::ScrambleText(QStringList(kEight.begin(), kEight.end()).join(kCrLf),
                                User::kLabelsKey) +
             kCrLf)
                .toLatin1());
  EXPECT_TRUE(log.has("Create [" + db.labelsFile() + "]", LOG_INFO));
  // One save gives one refresh, with the defaults flag off, so that the host reads the file just
  // written.
  EXPECT_EQ(host.calls, QList<bool>{false});
  EXPECT_EQ(host.seenName, "Client");

  // A read-only file is written over, and nothing else stays in the folder.
  SysOperations::SetReadOnly(db.labelsFile(), true);
  // The second save finds an existing file, which is why the log says "Edit" where the first save
  // said "Create".
  auto changed = kEight;
  changed[0] = QString::fromUtf8("Klant – ü");
  ASSERT_TRUE(User::SaveSearchDescriptions(changed));
  EXPECT_TRUE(log.has("Edit [" + db.labelsFile() + "]", LOG_INFO));
  EXPECT_EQ(host.seenName, QString::fromUtf8("Klant – ü"));
  // Saving goes through a second file that is renamed over the old one; the listing shows that it
  // does not stay behind.
  EXPECT_EQ(QDir(db.dir).entryList(QDir::Files), QStringList{"archive.ifw"});
}

TEST(FieldLabels, FailedSaveWarnsAndRefreshesNothing) {
  RecordingHost host;
  MessageBoxAnswerer answerer;
  // The folder in this path does not exist, so the file beside the database cannot be created.
  g_sOpenDatabase = testsupport::makeScratchDir("labels") + "/missing folder/archive.dat";
  EXPECT_FALSE(User::SaveSearchDescriptions(kEight));
  // No OpenDatabase object restores the path here, and a failing assertion leaves the test at
  // once, so the path is cleared before the checks.
  g_sOpenDatabase.clear();
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(answerer.boxes()[0].text.startsWith("Error saving search descriptions."));
  EXPECT_TRUE(host.calls.isEmpty());
}

// Saves captions too long for the file size this process may write: the
// write fails part-way, and the old file must stay whole.
TEST(FieldLabelsChild, DISABLED_WriteFailsPartWay) {
  // Started by FailedWriteLeavesTheOldFileWhole in a process of its own, because the size limit
  // set below holds for the whole process. The constructor picks a new folder, so both the folder
  // and the open database are then pointed at the one the parent test prepared.
  OpenDatabase db;
  db.dir = qEnvironmentVariable("LABELS_DIR");
  g_sOpenDatabase = db.dir + "/archive.dat";
  const QByteArray before = readAll(db.labelsFile());
  // Without old contents the comparison at the end would pass for a file that was never there.
  ASSERT_FALSE(before.isEmpty());
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{4096, RLIM_INFINITY};
  // The present limits are read first so that only the soft limit changes and the hard one is
  // passed back as it was. With SIGXFSZ ignored, a write past the limit fails with an error
  // instead of ending the process.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  MessageBoxAnswerer answerer;
  auto huge = kEight;
  // 10000 characters become 20000 hex digits, well past the 4096 bytes allowed, so the write
  // begins and then fails.
  huge[7] = QString(10000, 'x');
  EXPECT_FALSE(User::SaveSearchDescriptions(huge));
  EXPECT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(readAll(db.labelsFile()), before);
  EXPECT_EQ(QDir(db.dir).entryList(QDir::Files), QStringList{"archive.ifw"});
}

TEST(FieldLabels, FailedWriteLeavesTheOldFileWhole) {
  OpenDatabase db;
  db.writeLabels(QStringLiteral("Old\r\nCaptions"));
  const auto child = testsupport::runChildTest("FieldLabelsChild.DISABLED_WriteFailsPartWay", 30000,
                                               {"LABELS_DIR=" + db.dir});
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
  // The parent reads the captions through the normal route, so the old file is shown to be usable
  // and not merely unchanged.
  Captions c;
  c.read();
  EXPECT_EQ(c.name, "Old");
}

}  // namespace
