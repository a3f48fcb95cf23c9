#include "capture/ocr_engine_start.h"

#include "capture/ocr_languages.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "platform/ocr/ocr_wrapper.h"
#include "foundations/program_state/program_globals.h"

bool g_bOcrInitialised = false;
bool g_bOcrAvailable = false;

namespace capture {

bool initialiseOcrEngine(std::intptr_t mainWindow, const QString& initText) {
  try {
    trovocr3::SetLogFile(g_nLogLevel >= 2 ? g_sLogFile : QString());
    trovocr3::SetWorkingDir(ocrLanguageFolder());
    const bool ready = trovocr3::InitEngine(mainWindow, initText) != 0;
    g_bOcrInitialised = true;
    g_bOcrAvailable = ready;
    if (ready) {
      User::WriteLog(QStringLiteral("OCR: Engine initialised [3]"), true, LOG_INFO);
      trovocr3::OcrSetCaption(1, Lanuage::GetText(1141, QStringLiteral("Text recognition...")));
      trovocr3::OcrSetCaption(4, Lanuage::GetText(1054, QStringLiteral("Cancel")));
      return true;
    }
    g_bOcrInitialised = false;
    User::WriteLog(QStringLiteral("OCR: Engine could not be initialised [1]"), true, LOG_ERROR);
    return false;
  } catch (const trovocr3::BindError& e) {
    User::WriteLog(QString::fromUtf8(e.what()) + QStringLiteral(" (") +
                       QString::number(e.number()) + QLatin1Char(')'),
                   true, LOG_ERROR);
    User::WriteLog(QStringLiteral("OCR: Add-on is not installed. (trovocr.dll) is missing, "
                                  "invalid or unregistered)"),
                   true, LOG_ERROR);
    g_bOcrInitialised = false;
    g_bOcrAvailable = false;
    return false;
  }
}

}  // namespace capture
