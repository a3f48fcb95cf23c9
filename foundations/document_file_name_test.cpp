// A name as a file-name component under each rule set the programs use: the
// export's, the mail's and the opening of stored files.

#include "foundations/document_file_name.h"

#include <gtest/gtest.h>

namespace {

using FileOperations::DocumentFileName;
using FileOperations::FileNameRules;

// One row of the table: a name, the rule set applied to it and the exact result wanted. The names
// are QString so that a row can hold a NUL inside the text, where a conversion from const char*
// would stop.
struct Case {
  const char* what;
  const FileNameRules* rules;
  QString name;
  QString expected;
};

// These point at the header's own constants, so a change to a rule set shows up in the rows below
// instead of being hidden by a copy.
const FileNameRules* const kExport = &FileOperations::kExportNameRules;
const FileNameRules* const kMail = &FileOperations::kMailNameRules;
const FileNameRules* const kTemp = &FileOperations::kTempFileNameRules;

// The rows also fix the order of the steps: the export trims first, so a trailing U+2029
// disappears while one between letters becomes "#". Unsafe characters give "#" under the mail and
// stored-file rules too, although their own mark is "_", because that replacement is done by
// SafeFileName.
TEST(DocumentFileName, EachRuleSetGivesItsCallersNames) {
  const Case cases[] = {
      {"export: trimmed", kExport, "  Report 1.5  ", "Report 1.5"},
      {"export: unsafe characters", kExport, "a/b\\c:d*e?f<g>h|i\"j", "a#b#c#d#e#f#g#h#i#j"},
      {"export: line end", kExport, "line\nend\r", "line#end"},
      {"export: NUL and DEL", kExport, QString("a") + QChar(0) + "b" + QChar(0x7f), "a#b#"},
      {"export: Unicode controls", kExport,
       QString("x") + QChar(0x85) + "y" + QChar(0x2028) + "z" + QChar(0x2029) + "w", "x#y#z#w"},
      {"export: a trailing separator is trimmed", kExport, QString("x") + QChar(0x2029), "x"},
      {"export: empty", kExport, "", "#"},
      {"export: blanks only", kExport, "   ", "#"},
      {"export: one dot", kExport, ".", "#"},
      {"export: two dots", kExport, "..", "##"},
      {"export: dots after trimming", kExport, " ... ", "###"},
      {"export: hidden", kExport, ".profile", "#profile"},
      {"export: two leading dots", kExport, "..hidden", "#.hidden"},
      {"export: plain", kExport, "Invoice 117", "Invoice 117"},

      {"mail: not trimmed", kMail, " Report ", " Report "},
      {"mail: unsafe characters", kMail, "a/b:c", "a#b#c"},
      {"mail: line end", kMail, "line\nend\r", "line_end_"},
      {"mail: NUL and DEL", kMail, QString("a") + QChar(0) + "b" + QChar(0x7f), "a_b_"},
      {"mail: Unicode controls stay", kMail, QString("x") + QChar(0x85) + QChar(0x2028),
       QString("x") + QChar(0x85) + QChar(0x2028)},
      {"mail: empty", kMail, "", "_"},
      {"mail: two dots", kMail, "..", "__"},
      {"mail: leading dots", kMail, "..hidden.txt", "__hidden.txt"},
      {"mail: blanks stay", kMail, "   ", "   "},

      {"stored file: unsafe characters", kTemp, "a?b|c", "a#b#c"},
      {"stored file: line end stays", kTemp, "line\nend", "line\nend"},
      {"stored file: empty", kTemp, "", "_"},
      {"stored file: one dot", kTemp, ".", "_"},
      {"stored file: leading dots", kTemp, "...x.pdf", "___x.pdf"},
      {"stored file: not trimmed", kTemp, " a ", " a "},
  };
  for (const Case& c : cases) {
    // A mismatch does not end the loop, so the remaining rows still run; the streamed text tells
    // which row failed.
    EXPECT_EQ(DocumentFileName(c.name, *c.rules), c.expected) << c.what;
  }
}

}  // namespace
