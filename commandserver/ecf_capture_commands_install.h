#pragma once
// Installs the scan, import and recognition commands' operations (main
// program only).

namespace ECF {

void InstallCaptureCommands();

}  // namespace ECF
