#include "capture/frm_ocr.h"

#include "capture/ocr_engine_start.h"

frmOcr::frmOcr(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("frmOcr"));
}

bool frmOcr::InitialiseOcrEngine(QWidget* mainWindow, const std::function<void()>& setCaption) {
  const bool ready =
      capture::initialiseOcrEngine(mainWindow ? std::intptr_t(mainWindow->winId()) : 0);
  if (setCaption) setCaption();
  return ready;
}
