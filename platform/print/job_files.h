#pragma once
// Where each print job of a printer writing to a file (Qt's PDF output)
// goes: every page is a job of its own, so one chosen file name must not
// be overwritten by the next page. The first job after a name was chosen
// writes to that name; every later job to the next free numbered name
// beside it ("print_001.pdf", "print_002.pdf", ...).

#include <QString>

class QPrinter;

namespace print {

class JobFiles {
 public:
  // The file of the next job, given the file the printer names now.
  QString Next(const QString& current);

 private:
  QString chosen_;
  QString last_;
};

// Points a printer writing to a file at its next job's file; a printer that
// prints on a device is left alone. False when no free name is left.
bool PrepareJob(QPrinter& printer, JobFiles& files);

// How often a job draws its page: once when the printer makes the copies
// itself (its copy count is set to `copies`), else `copies` times.
int PageDraws(QPrinter& printer, int copies);

}  // namespace print
