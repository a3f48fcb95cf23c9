#include "output/export_writer.h"

#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/resource_texts.h"
#include "output/export_names.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/multipage_writer.h"

namespace output {

QuietDebugWindow::QuietDebugWindow() : saved_(g_bDebugWindow) { g_bDebugWindow = false; }
QuietDebugWindow::~QuietDebugWindow() { g_bDebugWindow = saved_; }

int WriteExportPage(imaging::ImageHolder& image, QString& file, int mode,
                    std::unique_ptr<imaging::MultipageTiffWriter>& pages) {
  const int bits = image.ImgBits();
  if (mode == 1) {
    const ImageFormat format = ExportImageFormat(bits);
    const QString target = FileOperations::UniqueFileName(ReplaceExtension(file, format.extension));
    if (target.isEmpty()) return imaging::kImgErrFileOpen;
    file = target;
    int result = 0;
    const QString written =
        imaging::SaveNewImage(image, target, format.format, bits, format.quality, result);
    if (written.isEmpty()) return result > 0 ? result : int(imaging::kImgErrFileOpen);
    file = written;
    return result > 0 ? result : 0;
  }
  if (mode == 2) {
    file = FileOperations::UniqueFileName(ReplaceExtension(file, QStringLiteral(".tif")));
    pages = std::make_unique<imaging::MultipageTiffWriter>(file);
    if (file.isEmpty() || !pages->Open()) {
      pages.reset();
      return imaging::kImgErrFileOpen;
    }
  }
  if (!pages) return imaging::kImgErrFileOpen;
  const int result = pages->Append(image, MultipageFormat(bits), bits, 0);
  if (result > 0 && mode == 2) pages.reset();
  return result > 0 ? result : 0;
}

void ReportExportSaveFailure(const QString& file, int code) {
  User::WriteLog(QStringLiteral("Error: ") + file + QStringLiteral(" : ") + User::ResString(code),
                 true, LOG_ERROR);
  User::ShowWarning(QStringLiteral("Error saving file: ") + file);
}

}  // namespace output
