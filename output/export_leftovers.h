#pragma once
// An export writes each file under a hidden partial name first; a process
// killed meanwhile leaves that partial file in the user's folder. The next
// export into the folder removes what writers that are gone left there
// (imaging::RemoveDeadPartials: our exact pattern, regular files only) and
// logs each file it removed. Each folder is looked at once per sweep.

#include <QSet>
#include <QString>

namespace output {

class PartialFileSweep {
 public:
  // Looks at `folder` unless this sweep has done so already.
  void Folder(const QString& folder);
  // Forgets the folders looked at: the next export looks again.
  void Reset() { done_.clear(); }

 private:
  QSet<QString> done_;
};

}  // namespace output
