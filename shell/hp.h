#pragma once
// The imaging component check at start-up: the registered imaging control
// must be 12.1.0.56 or later. When it is older and the component updater
// ("system.pch") lies beside the program, the user is asked; on yes the
// updater gets its parameter file (varlist.tmp in the temporary folder), is
// started and the program ends, to be relaunched by the updater.
//
// The imaging control of this program is built in, so the component store
// normally names no file for its class: then there is nothing to check or
// update, and nothing is logged.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace HP {

// The class id the imaging control is registered under.
inline constexpr char kImagingClassId[] = "{00120000-B1BA-11CE-ABC6-F5B2E79D9E3F}";

// The registered file of a component class ("" when none). The start-up
// reads the component store through it; none is set until that store exists.
using ComponentLookup = std::function<QString(const QString& classId)>;
void SetComponentLookup(ComponentLookup lookup);

// The six texts of the update, each fetched by a number of its own.
inline constexpr int kTextQuestion = 1301;
inline constexpr int kTextQuestionTitle = 1302;
inline constexpr int kTextTitle = 1303;
inline constexpr int kTextStr1 = 1304;
inline constexpr int kTextStr2 = 1305;
inline constexpr int kTextStr3 = 1306;

// True when a control registered for the class is older than 12.1.0.56 and
// the updater is there. Deletes a left-over parameter file first, in every
// case. Logs only what is wrong: a registered file that is missing, or an
// outdated control without the updater.
bool CheckSystemComponents();

// Asks, writes the parameter file, starts the updater and ends the program;
// answered No, or any failure on the way, returns and the start-up goes on.
void RunComponentUpdate();

// True when version fields `field` are older than 12.1.0.56.
bool IsOutdated(const std::int16_t field[4]);

// The installation folder: the folder of the control's file as registered,
// its letter case kept, without a trailing separator.
QString InstallationFolder(const QString& registeredPath);

// The parameter file's lines, in their order.
QStringList VarListLines(const QString& installationFolder);

// Writes the lines to `path` in UTF-8, each ended by CR LF. The file is
// created anew and exclusively: anything already at that name (a link
// included) is never followed or written through. False on any failure.
bool WriteVarList(const QString& path, const QStringList& lines);

// The updater's program and its arguments.
QString UpdaterPath();
QStringList UpdaterArguments();

}  // namespace HP
