/*
 * Carries out a list of file renames and copies so that an interruption at any point can be sorted
 * out later. WritePlan stores the whole list beside the main database before Run touches a file,
 * and Run then appends a note after each completed step. After a crash, ReadPlan rebuilds the list
 * and its progress, and SettleUncertainStep decides from the files whether the one step that may
 * lack a note ran. The caller can then go on with Run or undo with Reverse. These share `done`,
 * the count of finished steps and so also the index of the next one.
 */
#include "dbmaint/renumber_plan.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "database/file_replacement.h"
#include "database/step_hook.h"
#include "dbmaint/file_operations.h"

namespace dbmaint::RenumberFiles {
namespace {

const QByteArray kHeader = "SORTAVO-RENUMBER 1";

// Percent-encoding turns a tab in a path into %09 and a newline into %0A, so ReadPlan can split on
// the raw characters without cutting a path apart.
QByteArray encode(const QString& text) { return QUrl::toPercentEncoding(text); }
QString decode(const QByteArray& text) { return QUrl::fromPercentEncoding(text); }

QString lastError(const QString& what) {
  return what + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

// A rename or a new file is an entry in its folder, so flushing the file alone does not make its
// name last through a crash.
bool syncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// A file there, not following a final link.
bool present(const QString& path) {
  // exists() follows links and is false for a dangling one, which still occupies the name;
  // isSymLink() catches that case.
  return !path.isEmpty() && (QFileInfo(path).exists() || QFileInfo(path).isSymLink());
}

bool noteDone(const QString& mainPath, int step) {
  QFile f(PlanPath(mainPath));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QByteArray line = "done\t" + QByteArray::number(step) + "\n";
  // flush() hands Qt's buffer to the system first, since fsync() reaches only what the system
  // already holds.
  const bool ok = f.write(line) == line.size() && f.flush() && ::fsync(f.handle()) == 0;
  return ok;
}

// The digest means something only when `*ok` is true; a file that cannot be opened or read still
// returns one.
QByteArray hashOf(const QString& path, bool* ok) {
  QFile f(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  *ok = f.open(QIODevice::ReadOnly) && hash.addData(&f);
  return hash.result();
}

}  // namespace

QString PlanPath(const QString& mainPath) { return mainPath + QStringLiteral(".renumber"); }

std::optional<QString> WritePlan(const QString& mainPath, const RenumberPlan& plan) {
  QByteArray text = kHeader + "\n";
  for (const DatabasesRow& row : plan.newRows) {
    text += "row\t" + QByteArray::number(row.id) + "\t" + encode(row.path) + "\n";
  }
  for (const RenumberStep& step : plan.steps) {
    text += (step.kind == RenumberStep::Kind::Move ? "move\t" : "copy\t") + encode(step.from) +
            "\t" + encode(step.to) + "\n";
  }
  // The closing line proves the list is complete: ReadPlan rejects a plan without it and accepts
  // progress notes only after it.
  text += "end\n";
  // QSaveFile writes to a temporary file and commit() renames it into place, so a half-written
  // plan never appears under the plan's name.
  QSaveFile file(PlanPath(mainPath));
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    return QStringLiteral("cannot write the plan ") + PlanPath(mainPath) + ": " + file.errorString();
  }
  if (!syncFolder(folderOf(mainPath))) {
    RemovePlan(mainPath);
    return lastError(QStringLiteral("flush folder"));
  }
  return std::nullopt;
}

std::optional<RenumberPlan> ReadPlan(const QString& mainPath) {
  QFile file(PlanPath(mainPath));
  if (!file.exists()) return std::nullopt;
  RenumberPlan plan;
  RenumberPlan broken;
  // A `done` of -1 tells an unreadable plan from a missing one, which gives nullopt.
  broken.done = -1;
  if (!file.open(QIODevice::ReadOnly)) return broken;
  const QList<QByteArray> lines = file.readAll().split('\n');
  if (lines.isEmpty() || lines.front() != kHeader) return broken;
  bool ended = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QList<QByteArray> parts = lines[i].split('\t');
    const QByteArray& what = parts.front();
    if (what.isEmpty() && parts.size() == 1) continue;
    if (!ended && what == "end" && parts.size() == 1) {
      ended = true;
    } else if (!ended && what == "row" && parts.size() == 3) {
      bool ok = false;
      const int id = parts[1].toInt(&ok);
      if (!ok) return broken;
      plan.newRows.append({id, decode(parts[2])});
    } else if (!ended && (what == "move" || what == "copy") && parts.size() == 3) {
      plan.steps.append({what == "move" ? RenumberStep::Kind::Move : RenumberStep::Kind::Copy,
                         decode(parts[1]), decode(parts[2])});
    } else if (ended && what == "done" && parts.size() == 2) {
      bool ok = false;
      const int step = parts[1].toInt(&ok);
      if (!ok || step < 0 || step >= plan.steps.size()) return broken;
      // The highest note wins, which also covers one cut short: after notes 0 to 11, "done 12"
      // torn to "done 1" still leaves `done` at 12.
      plan.done = std::max(plan.done, step + 1);
    } else if (ended && i == lines.size() - 1) {
      // A note cut short by the crash: its step is settled by the files.
    } else {
      return broken;
    }
  }
  return ended ? std::optional<RenumberPlan>(plan) : std::optional<RenumberPlan>(broken);
}

void RemovePlan(const QString& mainPath) {
  QFile::remove(PlanPath(mainPath));
  syncFolder(folderOf(mainPath));
}

bool MoveNoReplace(const QString& from, const QString& to, QString* reason) {
  // A database goes without its journal: what a crash left in it is rolled
  // back first, and a journal lying at the new name would be taken for the
  // file's own.
  if (!archive::SettleJournal(from)) {
    if (reason) *reason = "unfinished changes of '" + from + "' could not be rolled back";
    return false;
  }
  if (!present(to)) archive::RemoveOrphanJournal(to);
  // RENAME_NOREPLACE makes the existence check and the rename one operation, so a file that
  // appears at `to` after the check above makes this fail with EEXIST instead of being
  // overwritten.
  if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                  QFile::encodeName(to).constData(), RENAME_NOREPLACE) != 0) {
    if (reason) *reason = lastError("rename '" + from + "' to '" + to + "'");
    return false;
  }
  archive::RemoveOrphanJournal(from);
  syncFolder(folderOf(to));
  if (folderOf(to) != folderOf(from)) syncFolder(folderOf(from));
  return true;
}

bool VerifiedCopy(const QString& from, const QString& to, QString* reason) {
  const auto fail = [&](const QString& why) {
    if (reason) *reason = why;
    return false;
  };
  if (present(to)) return fail("'" + to + "' exists");
  // Only the bytes of finished transactions are copied; the file may lie
  // outside the archive's folder, so its journal is not rolled back here.
  if (archive::HasLiveJournal(from)) return fail("'" + from + "' holds unfinished changes");
  // The bytes go to a temporary name first, so `to` never shows a partial copy.
  const QString temp = archive::ReplacementTempPath(to);
  archive::RemoveLeftoverReplacement(to);
  {
    QFile in(from);
    QFile out(temp);
    if (!in.open(QIODevice::ReadOnly)) return fail("cannot read '" + from + "'");
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      return fail("cannot create '" + temp + "'");
    }
    QByteArray block;
    // An empty block means either the end of the file or a read error; in.error() below tells them
    // apart.
    while (!(block = in.read(1 << 20)).isEmpty()) {
      if (out.write(block) != block.size()) {
        out.remove();
        return fail("cannot write '" + temp + "'");
      }
    }
    if (in.error() != QFile::NoError || !out.flush() || ::fsync(out.handle()) != 0) {
      out.remove();
      return fail("cannot copy '" + from + "'");
    }
  }
  bool sourceOk = false;
  bool copyOk = false;
  // Both files are read again after being closed, so a source that changed during copying is
  // noticed as well as a bad write.
  const QByteArray a = hashOf(from, &sourceOk);
  const QByteArray b = hashOf(temp, &copyOk);
  if (!sourceOk || !copyOk || a != b) {
    QFile::remove(temp);
    return fail("the copy of '" + from + "' differs from it");
  }
  QString why;
  if (!MoveNoReplace(temp, to, &why)) {
    QFile::remove(temp);
    return fail(why);
  }
  return true;
}

// With notes for steps 0 and 1, `done` is 2 and step 2 is examined. Only one step can be in doubt,
// because Run notes each before starting the next.
void SettleUncertainStep(RenumberPlan& plan) {
  if (plan.done < 0 || plan.done >= plan.steps.size()) return;
  const RenumberStep& step = plan.steps[plan.done];
  archive::RemoveLeftoverReplacement(step.to);
  // A copy's source stays in place, so its target alone is the evidence; VerifiedCopy gives it
  // that name only once it is complete.
  const bool ran = step.kind == RenumberStep::Kind::Move ? present(step.to) && !present(step.from)
                                                         : present(step.to);
  if (ran) ++plan.done;
}

// Needs `done` of at least 0, as it indexes the steps directly. When a step fails, `done` stays at
// that step, so Reverse starts with the one before it.
std::optional<QString> Run(const QString& mainPath, RenumberPlan& plan) {
  for (; plan.done < plan.steps.size(); ++plan.done) {
    const RenumberStep& step = plan.steps[plan.done];
    QString why;
    const bool ok = step.kind == RenumberStep::Kind::Move ? MoveNoReplace(step.from, step.to, &why)
                                                          : VerifiedCopy(step.from, step.to, &why);
    if (!ok) return why;
    archive::PassStep("renumber: file step done");
    if (!noteDone(mainPath, plan.done)) {
      // Without the note a crash could not tell this step; take it back.
      ++plan.done;
      return lastError(QStringLiteral("note progress in the plan"));
    }
  }
  return std::nullopt;
}

// The order matters for chains: after B to C and then A to B, B must go back to A before C can
// return to B, as renames never replace a file.
std::optional<QString> Reverse(RenumberPlan& plan) {
  std::optional<QString> first;
  for (int i = std::min<int>(plan.done, plan.steps.size()) - 1; i >= 0; --i) {
    const RenumberStep& step = plan.steps[i];
    QString why;
    bool ok = true;
    if (step.kind == RenumberStep::Kind::Move) {
      // A step whose files already stand as before is skipped without an error, so reversing again
      // after an interrupted reversal works.
      if (present(step.to) && !present(step.from)) ok = MoveNoReplace(step.to, step.from, &why);
    } else if (present(step.to) && present(step.from)) {
      // A copy: its source is still there, so the copy goes.
      ok = QFile::remove(step.to);
      if (!ok) why = "cannot remove '" + step.to + "'";
      syncFolder(folderOf(step.to));
    }
    if (!ok && !first) first = why;
  }
  plan.done = 0;
  return first;
}

}  // namespace dbmaint::RenumberFiles
