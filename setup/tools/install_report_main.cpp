// setup_report: the installer's closing box. Usage:
//   setup_report --installed|--failed [--dutch] TEXT
// The installation medium's install step runs it once at its end.

#include <QApplication>
#include <cstdio>

#include "setup/install_report.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments().mid(1);
  const bool dutch = args.removeAll(QStringLiteral("--dutch")) > 0;
  const bool installed = args.removeAll(QStringLiteral("--installed")) > 0;
  const bool failed = args.removeAll(QStringLiteral("--failed")) > 0;
  if (installed == failed || args.size() != 1) {
    std::fputs("usage: setup_report --installed|--failed [--dutch] TEXT\n", stderr);
    return 2;
  }
  Setup::ShowInstallReport(installed ? Setup::InstallOutcome::Installed : Setup::InstallOutcome::Failed,
                           args.front(), dutch);
  return 0;
}
