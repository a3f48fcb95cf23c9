#pragma once
// The empty template files of an archive, carried in the program: a new
// main or sub database is a byte-for-byte copy of one of them.

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace archive {

enum class Template {
  Folders,   // a main database: Folders, Databases, Words
  Pictures,  // a sub database: Pictures
};

// The template's bytes.
QByteArray templateBytes(Template which);

// A file the template could not be written to. number() follows the
// run-time's file errors: 58 the file exists, 76 the folder does not, 61
// the disk is full, 75 any other failure to create or write it.
class TemplateWriteError : public std::runtime_error {
 public:
  TemplateWriteError(int number, const QString& description);
  int number() const { return number_; }
  QString description() const { return QString::fromUtf8(what()); }

 private:
  int number_;
};

// Writes the template to a new file at path, byte for byte. An existing
// file is never overwritten; a file left half written is removed.
void writeTemplate(Template which, const QString& path);

}  // namespace archive
