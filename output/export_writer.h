#pragma once
// The writer of one document page that the export command and the command
// channel's export share: the write modes 1 (a file of its own, JPEG or TIFF
// by the page's depth), 2 (the first page of a new multipage TIFF) and 3 (a
// further page appended to it), the failure report, and the quiet load.
// Each caller loads the page its own way and reports its own load errors.

#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/imaging/stored_pages.h"

namespace imaging {
class ImageHolder;
class MultipageTiffWriter;
class PublishBatch;
}  // namespace imaging

namespace output {

// g_bDebugWindow off while a document loads, back on every way out.
class QuietDebugWindow {
 public:
  QuietDebugWindow();
  ~QuietDebugWindow();
  QuietDebugWindow(const QuietDebugWindow&) = delete;
  QuietDebugWindow& operator=(const QuietDebugWindow&) = delete;

 private:
  bool saved_;
};

// Writes the image in write mode 1, 2 or 3. Modes 1 and 2 set `file` to the
// free name used (the extension by depth, ".tif" for mode 2); mode 2 starts
// `pages`, mode 3 appends to it. 0 when written, else the imaging error
// (kImgErrFileOpen when no file can be made or, in mode 3, none was
// started); a failed mode 2 leaves `pages` empty. With `later`, a name
// promised to a file waiting there counts as taken.
int WriteExportPage(imaging::ImageHolder& image, QString& file, int mode,
                    std::unique_ptr<imaging::MultipageTiffWriter>& pages,
                    imaging::PublishBatch* later = nullptr);

// True when a page stored as `stored` is written in `mode` as its stored
// bytes: a JPEG as a file of its own (mode 1), a G4 page in every mode.
// Such a page need not be loaded: its bytes are the file the save of the
// decoded page writes (the same depth, format and resolution), without the
// loss of another JPEG generation.
bool WritesStoredBytes(const imaging::StoredPageInfo& stored, int mode);

// WriteExportPage for a page by its stored bytes, when WritesStoredBytes
// says they are the file written: true when they were written (`file` and
// `pages` as WriteExportPage leaves them). False, `file` unchanged, when the
// page must be loaded and written as usual: other bytes, or a copy that
// failed (nothing of it is left, a multipage file keeps its pages). With
// `later`, a file of its own waits there to be published under `file`.
bool WriteStoredExportPage(const QByteArray& bytes, QString& file, int mode,
                           std::unique_ptr<imaging::MultipageTiffWriter>& pages,
                           imaging::PublishBatch* later = nullptr);

// A save that failed: "Error: <file> : <text of code>" in red and the
// warning box "Error saving file: <file>".
void ReportExportSaveFailure(const QString& file, int code);

}  // namespace output
