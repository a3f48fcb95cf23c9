#pragma once
// The chosen scanner, kept by the scanner layer as a source manager keeps its
// default source: a small file in the user's settings folder holding the SANE
// device name and the name shown for it. The source wrapper and the chooser
// write it, the acquisition reads it. Needs no SANE session.

#include <QString>

namespace scanner {

struct ChosenSource {
  QString deviceName;   // e.g. "test:0"; empty when none was chosen
  QString displayName;  // e.g. "Noname frontend-tester [test:0]"
};

// $XDG_CONFIG_HOME/Velmora/Sortavo 5 scanner, beside the program's settings.
QString defaultSourceFile();
ChosenSource readDefaultSource();
// Stores the choice; false when the file cannot be written.
bool writeDefaultSource(const ChosenSource& source);

}  // namespace scanner
