#pragma once
// The file side of a sub-database renumbering, made safe against failures
// and crashes: every rename and copy is written down in a plan file beside
// the main database before the first one runs, each completed step is noted
// in it, and a plan found on the next open is finished or reversed. Renames
// never replace an existing file; the folder is flushed after each step.

#include <QString>
#include <QVector>
#include <optional>

namespace dbmaint {

struct RenumberStep {
  enum class Kind { Move, Copy };
  Kind kind = Kind::Move;
  QString from;
  QString to;
};

struct DatabasesRow {
  int id = 0;
  QString path;
  bool operator==(const DatabasesRow&) const = default;
};

struct RenumberPlan {
  // The Databases rows the tables get when the renumbering is committed.
  QVector<DatabasesRow> newRows;
  QVector<RenumberStep> steps;
  // Steps known to be complete.
  int done = 0;
};

namespace RenumberFiles {

// Where the plan of the main database at `mainPath` is kept.
QString PlanPath(const QString& mainPath);

// Writes the plan (done = 0) under its name in one step, flushed with its
// folder; the reason on failure (nothing is left then).
std::optional<QString> WritePlan(const QString& mainPath, const RenumberPlan& plan);
// The plan left at the main database; nothing when there is none. An
// unreadable plan gives an empty plan with done = -1.
std::optional<RenumberPlan> ReadPlan(const QString& mainPath);
void RemovePlan(const QString& mainPath);

// Runs the plan's steps from its `done` on, noting each; stops at the first
// failure and returns its reason (the steps done stay done).
std::optional<QString> Run(const QString& mainPath, RenumberPlan& plan);
// Takes back the steps done, last first; the reason of the first step that
// could not be taken back (the others are still tried).
std::optional<QString> Reverse(RenumberPlan& plan);
// After a crash: settles whether the step after the last noted one ran
// (its target there, its source gone).
void SettleUncertainStep(RenumberPlan& plan);

// rename() that never replaces a file, followed by a flush of both folders.
// A database moves without its journal: what a crashed writer left in it is
// rolled back first (refused when that cannot be done), and a journal lying
// at the new name without its database is removed before.
bool MoveNoReplace(const QString& from, const QString& to, QString* reason = nullptr);
// A copy checked byte for byte, placed at `to` in one step; refused while a
// journal of unfinished changes lies beside `from`.
bool VerifiedCopy(const QString& from, const QString& to, QString* reason = nullptr);

}  // namespace RenumberFiles
}  // namespace dbmaint
