#pragma once
// For the tests: the hidden partial file a writer leaves when its process is
// killed before publishing, made by a real process of the calling test
// program that writes a page and is then killed with SIGKILL.

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <cstdio>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/multipage_writer.h"
#include "testsupport/test_child.h"

namespace killedwriter {

inline constexpr char kKilledWriterTarget[] = "SORTAVO_KILLED_WRITER_TARGET";

// The child's side, the body of a DISABLED_ test of the calling program:
// starts the multipage file of the target named in the environment, appends
// one page, says "written" and waits to be killed.
inline void WriteUntilKilled() {
  imaging::ImageHolder page;
  if (page.ImgCreate(640, 480, 24) != 0) return;
  imaging::MultipageTiffWriter writer(qEnvironmentVariable(kKilledWriterTarget));
  if (!writer.Open() || writer.Append(page, imaging::kFormatTiffFile, 24, 0) > 0) return;
  std::printf("\nwritten\n");
  std::fflush(stdout);
  for (;;) ::pause();
}

// Runs `childTest` (Suite.DISABLED_Name, calling WriteUntilKilled) for
// `target`, kills it once its page is written and returns the hidden file
// it left beside the target; empty when none came.
inline QString PartialLeftByKilledWriter(const QString& target, const QString& childTest) {
  const QDir folder = QFileInfo(target).absoluteDir();
  const auto hidden = [&folder] {
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
  };
  const QSet<QString> before = hidden();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kKilledWriterTarget), target);
  // The child starts in the target's folder: the caller's own working
  // folder may be a temporary one that an earlier test removed.
  const QString working = QDir::currentPath();
  QDir::setCurrent(folder.path());
  testsupport::TestChild child(testsupport::TestChild::thisProgram(),
                               testsupport::TestChild::testArguments(childTest), environment);
  if (QFileInfo(working).isDir()) QDir::setCurrent(working);
  if (!child.started() || !child.waitLine(QStringLiteral("written"), 120000)) {
    std::fprintf(stderr, "the writer never wrote:\n%s\n%s\n", qPrintable(child.lines().join('\n')),
                 child.process().readAllStandardError().constData());
    return {};
  }
  child.kill();
  const QSet<QString> added = hidden() - before;
  if (added.size() != 1)
    std::fprintf(stderr, "the writer left %s\n", qPrintable(QStringList(added.begin(), added.end()).join(' ')));
  return added.size() == 1 ? folder.filePath(*added.begin()) : QString();
}

}  // namespace killedwriter
