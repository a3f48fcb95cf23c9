#pragma once
// The queue of documents to recognise: row ids added by the scan session,
// the recognition commands and the command server, consumed by one
// recognition run and emptied afterwards. Ids stay in the order given,
// duplicates included.

#include <QList>
#include <QtGlobal>
#include <functional>

namespace dao {
class Database;
}

namespace capture {

// The engine's OcrSetProgress (pos, max, mode): mode 1 opens its window, 2
// shows pos of max and answers 0 once the user pressed cancel.
using OcrProgress = std::function<int(int pos, int max, int mode)>;

class OcrQueue {
 public:
  void cancelDocsToProcess() { ids_.clear(); }
  void processAfterScan(qint32 id) { ids_.append(id); }
  bool hasDocsToProcess() const { return !ids_.isEmpty(); }
  int count() const { return int(ids_.size()); }
  // Position 1 is ids()[0].
  const QList<qint32>& ids() const { return ids_; }

  // Drops every document whose recognition state is not 0; the last id
  // takes the place of a dropped one, so the order changes. Pending events
  // are processed before each document so the progress window's cancel
  // button works. False when the user cancelled (the queue is then left as
  // far as it got), else true. Database errors reach the caller.
  bool filterUnprocessed(dao::Database& db, const OcrProgress& progress);

 private:
  QList<qint32> ids_;
};

}  // namespace capture
