/*
 * Turns an install outcome into one message box: the outcome picks the icon and the language flag
 * the caption, while the text must arrive already in the right language.
 */
#include "setup/install_report.h"

#include <QMessageBox>

namespace Setup {

QString InstallReportTitle(bool dutch) {
  return dutch ? QStringLiteral("Sortavo Installatie") : QStringLiteral("Sortavo Setup");
}

void ShowInstallReport(InstallOutcome outcome, const QString& text, bool dutch, QWidget* parent) {
  QMessageBox box(outcome == InstallOutcome::Installed ? QMessageBox::Information
                                                       : QMessageBox::Critical,
                  InstallReportTitle(dutch), text, QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("installReport"));
  box.exec();
}

}  // namespace Setup
