/*
 * Maps a message number to its fixed text for titles, menus, labels and problem descriptions. The
 * texts sit in one constant table ordered by number, and CompanionText finds a row in it by binary
 * search, so the pointer it hands out stays good for the whole run. The numbers have gaps, and a
 * gap gives nullptr just as a number past the end does. The markers in a text come back as they
 * stand: putting in arguments and line breaks is left to the caller.
 */
#include "dbmaint/companion_texts.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace dbmaint {
namespace {

// One row of the table. It points at a string literal instead of holding a copy, which lets the
// whole table be constexpr and keeps the text alive as long as the program.
struct Entry {
  // The key of the binary search. It must be unique and rise from row to row, and nothing checks
  // this: a row put in the wrong place can become impossible to find and can hide others.
  int number;
  // The literal with its markers still in it. A caller has to supply as many arguments as there
  // are "%s", for example two for number 40 and three for number 53.
  const char* text;
};

// Sorted by number. "%s" marks each argument a caller passes, in order;
// "%n" is a line break.
constexpr Entry kTexts[] = {
    {1, "Sortavo Database Maintenance"},
    {2, "&Options"},
    {3, "E&xit"},
    {4, "&Database"},
    {5, "&Open..."},
    {6, "&Check"},
    {7, "&Reorganise..."},
    {8, "Do&cuments"},
    {9, "&Information..."},
    {10, "&Remove"},
    {11, "&Help"},
    {12, "&About..."},
    {13, "Sub database"},
    {14, "Size"},
    {15, "Document"},
    {16, "Folder"},
    {17, "Sub database"},
    {18, "Status"},
    {19,
     "This tool checks, repairs and reorganises a Sortavo archive.%n%n"
     "Make a backup copy of the archive before you go on."},
    {20, "Open main database"},
    {24, "Remove the document '%s' from the database?"},
    {25, "Remove?"},
    {26,
     "Reorganising moves every picture into as few sub databases as possible "
     "and may take a long time.%n%nMake a backup copy of the archive first. Go on?"},
    {27, "Reorganise"},
    {29, "&Quick..."},
    {30, "&Normal..."},
    {31, "&Thorough..."},
    {32, "Information"},
    {33, "Document:"},
    {34, "Problem description:"},
    {35, "Name:"},
    {36, "Date:"},
    {37, "Search words:"},
    {38, "Postal code:"},
    {39,
     "The sub database %s of this document is damaged, or the document names no "
     "sub database."},
    {40,
     "The sub database %s of this document was not found. Place the file in the "
     "folder %s and check the database again."},
    {41, "The main database file could not be found while the sub database was linked."},
    {42, "A database error occurred for this document."},
    {43,
     "The folders above this item could not be followed to the top level: one was "
     "missing, or they led round in a circle. The item has been moved to the top level."},
    {44, "The sub database %s of this document could not be opened."},
    {45,
     "The picture of this document was damaged. An intact copy was found in another "
     "sub database and linked."},
    {46, "The picture of this document is damaged and cannot be shown."},
    {47,
     "The picture of this document was empty. A copy was found in another sub "
     "database and linked."},
    {48, "The picture of this document is empty."},
    {49, "A picture without a document was found. A document has been made for it."},
    {50, "The document pointed at the wrong sub database. Its link has been repaired."},
    {51, "The picture of this document could not be found in any sub database."},
    {52, "Two documents shared one picture. The duplicate reference has been repaired."},
    {53, "Sortavo Database Maintenance %s.%s.%s"},
    {54, "Checks, repairs and reorganises Sortavo archives."},
    {55, "Velmora"},
    {56, "About"},
    {58, "&Empty folders..."},
    {59, "This folder is empty."},
    {60, "Unknown problem (code %s)."},
    {61, "Checking database"},
    {62, "Document %s"},
    {63, "Document %s of %s"},
    {64, "Time left: %s"},
    {65, "Time elapsed: %s"},
    {66, "Cancel"},
    {67, "Database reorganisation"},
    {68, "Reorganising"},
    {69,
     "Depending on the size of your database and the speed of your computer this "
     "can take from a few minutes to a few hours."},
    {71, "Compacting sub database %s"},
    {72, "Final phase"},
    {73,
     "The sub database %s was not found or cannot be used. The sub databases have not "
     "been renumbered."},
    {74, "The sub database %s is read-only. The sub databases have not been renumbered."},
    {75, "There is not enough free space on %s: %s more is needed to compact %s."},
    {76, "There is not enough free space on %s to reorganise the database."},
    {77, "The sub database is recorded as %s but was expected as %s."},
    {78, "The sub database %s was not found."},
    {79, "The sub database %s could not be opened."},
    {80, "A sub database of %s lies at %s instead of %s."},
    {81, "Missing"},
    {82, "The list of sub databases could not be made: %s (%s)."},
    {83, "Free disk space"},
    {85, "The main database file could not be found."},
    {86, "Error"},
    {87, "The database could not be opened:"},
    {88, "Error"},
    {89, "Repaired"},
    {90, "Empty"},
    {91, "Preparing"},
    {92, "Reorganise"},
    {93, "Moving pictures"},
    {94, "Reorganisation finished."},
    {95, "The main database file no longer exists."},
    {96, "Folder %s"},
    {97, "Folder %s of %s"},
    {98, "Document %s"},
    {99, "Document %s of %s"},
    {100, "Picture "},
    {101, "No errors were found in this database."},
    {102, "Are you sure you want to remove all selected documents?"},
    {103, "Not found"},
    {104, "Split"},
    {105,
     "This was an unreachable page of a multipage document. The page has been made "
     "a single document."},
    {106,
     "The page numbers of this multipage document had gaps or repeats. Its pages have "
     "been numbered again in their order."},
    {107, "Removed"},
    {108,
     "This document referred to the sub database %s, which cannot hold documents. The "
     "document has been removed from the database."},
    {109,
     "Documents kept in the database: %s.%n%nThey refer to sub database 0, which cannot hold "
     "documents. A document is removed only once its name is written to the log file, and the "
     "log file %s could not be written: %s.%n%nMake the log file writable and open the database "
     "again to remove them."},
    {110, "The database has not been reorganised."},
    {111, "These files of the archive were not checked:%n%s"},
};

}  // namespace

// Gives nullptr for zero, negative numbers, gaps such as 21 and numbers above 111, so the result
// must be tested before it is used as a string. The pointer refers to static storage and must not
// be freed.
const char* CompanionText(int number) {
#ifdef DBMAINT_TEST_LONG_TEXT
  // Static because the pointer returned from it has to outlive the call. It replaces the text of
  // number 1 alone; other numbers still go to the table.
  static const std::string longText(1100, 'L');
  if (number == 1) return longText.c_str();
#endif
  // Finds the first row whose number is not below the one asked for. For 20 that is row 20 itself,
  // for 21 it is row 24, the next one present, and for 112 it is the end of the table.
  auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), number,
                             [](const Entry& e, int n) { return e.number < n; });
  // The end test must come first, as the end cannot be dereferenced. The equality test then turns
  // away a neighbour: a search for 21 stops at 24, which gives nullptr and not the text of 24.
  return it != std::end(kTexts) && it->number == number ? it->text : nullptr;
}

}  // namespace dbmaint
