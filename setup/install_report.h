#pragma once
// The installer's last word on screen: where Sortavo was installed, or what
// failed, in a box the user closes.

#include <QString>

class QWidget;

namespace Setup {

enum class InstallOutcome { Installed, Failed };

// Shows the box modally and returns when the user closes it. The caption
// is the installer's, in the language of `dutch`.
void ShowInstallReport(InstallOutcome outcome, const QString& text, bool dutch,
                       QWidget* parent = nullptr);

// The box's caption.
QString InstallReportTitle(bool dutch);

}  // namespace Setup
