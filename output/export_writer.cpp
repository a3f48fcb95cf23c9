/*
 * Writes one page of an export, either from a decoded image or by copying its stored bytes. Both
 * ways go through writePage, which chooses the name, opens or drops the multipage writer and turns
 * outcomes into 0 or a positive error; the callers supply only the two actions that put the page
 * down. The multipage writer belongs to the caller and lives from the mode 2 page through the mode
 * 3 pages after it.
 */
#include "output/export_writer.h"

#include <functional>

#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/resource_texts.h"
#include "output/export_names.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/multipage_writer.h"
#include "platform/imaging/publish_batch.h"

namespace output {

// Restoring the saved value instead of true lets these objects nest and leaves a window that was
// already off as it was.
QuietDebugWindow::QuietDebugWindow() : saved_(g_bDebugWindow) { g_bDebugWindow = false; }
QuietDebugWindow::~QuietDebugWindow() { g_bDebugWindow = saved_; }

namespace {

// A free name for a new file, none promised to a file waiting in `later`.
QString freeName(const QString& path, const imaging::PublishBatch* later) {
  return later ? later->FreeName(path) : FileOperations::UniqueFileName(path);
}

// The write of modes 1 to 3 for a page of `bits`: `saveFile` writes mode
// 1's file (the free name and its format given; the name published or
// empty, `result` set), `append` adds the page to the multipage file.
int writePage(int bits, QString& file, int mode,
              std::unique_ptr<imaging::MultipageTiffWriter>& pages,
              const imaging::PublishBatch* later,
              const std::function<QString(const QString&, const ImageFormat&, int&)>& saveFile,
              const std::function<int(imaging::MultipageTiffWriter&)>& append) {
  if (mode == 1) {
    const ImageFormat format = ExportImageFormat(bits);
    const QString target = freeName(ReplaceExtension(file, format.extension), later);
    if (target.isEmpty()) return imaging::kImgErrFileOpen;
    // Set before the save, so that after a failure the caller has the name that was tried.
    file = target;
    int result = 0;
    const QString written = saveFile(target, format, result);
    // An empty name means nothing was published, even if result holds no error; a name with a
    // positive result still counts as a failure.
    if (written.isEmpty()) return result > 0 ? result : int(imaging::kImgErrFileOpen);
    file = written;
    return result > 0 ? result : 0;
  }
  if (mode == 2) {
    file = freeName(ReplaceExtension(file, QStringLiteral(".tif")), later);
    pages = std::make_unique<imaging::MultipageTiffWriter>(file);
    if (file.isEmpty() || !pages->Open()) {
      pages.reset();
      return imaging::kImgErrFileOpen;
    }
  }
  if (!pages) return imaging::kImgErrFileOpen;
  const int result = append(*pages);
  // A failed first page drops the new writer; a failed further page keeps it, with the pages
  // already added.
  if (result > 0 && mode == 2) pages.reset();
  return result > 0 ? result : 0;
}

}  // namespace

int WriteExportPage(imaging::ImageHolder& image, QString& file, int mode,
                    std::unique_ptr<imaging::MultipageTiffWriter>& pages,
                    imaging::PublishBatch* later) {
  const int bits = image.ImgBits();
  return writePage(
      bits, file, mode, pages, later,
      [&](const QString& target, const ImageFormat& format, int& result) {
        return imaging::SaveNewImage(image, target, format.format, bits, format.quality, result);
      },
      [&](imaging::MultipageTiffWriter& writer) {
        return writer.Append(image, MultipageFormat(bits), bits, 0);
      });
}

bool WritesStoredBytes(const imaging::StoredPageInfo& stored, int mode) {
  switch (stored.kind) {
    case imaging::StoredPageKind::Jpeg:
      // MultipageFormat never yields the JPEG format, so a stored JPEG is copied only as a file of
      // its own.
      return mode == 1;
    case imaging::StoredPageKind::G4Tiff:
      return mode >= 1 && mode <= 3;
    case imaging::StoredPageKind::Other:
      break;
  }
  return false;
}

bool WriteStoredExportPage(const QByteArray& bytes, QString& file, int mode,
                           std::unique_ptr<imaging::MultipageTiffWriter>& pages,
                           imaging::PublishBatch* later) {
  const imaging::StoredPageInfo stored = imaging::InspectStoredPage(bytes);
  if (!WritesStoredBytes(stored, mode)) return false;
  // A copy, because writePage can change the name even when it fails, and the caller then needs
  // the original base path for the normal write.
  QString written = file;
  // In mode 1 stored.bits decides the extension; the rest of the format is ignored, since the
  // bytes are not encoded again.
  const int result = writePage(
      stored.bits, written, mode, pages, later,
      [&](const QString& target, const ImageFormat&, int& result) {
        // A file the batch cannot take (its folder cannot be opened) is
        // flushed and published at once.
        const QString written = later && later->Add(target, bytes)
                                    ? target
                                    : imaging::WriteNewFile(target, bytes);
        result = written.isEmpty() ? int(imaging::kImgErrFileOpen) : 0;
        return written;
      },
      [&](imaging::MultipageTiffWriter& writer) { return writer.AppendStored(bytes); });
  if (result > 0) return false;
  file = written;
  return true;
}

void ReportExportSaveFailure(const QString& file, int code) {
  User::WriteLog(QStringLiteral("Error: ") + file + QStringLiteral(" : ") + User::ResString(code),
                 true, LOG_ERROR);
  User::ShowWarning(QStringLiteral("Error saving file: ") + file);
}

}  // namespace output
