#pragma once
// The folder paths of the documents one check run passes: the path above
// a parent is read once and given again to every document below it, until
// the run changes a Folders row (Forget).

#include <QString>
#include <QVariant>
#include <cstdint>
#include <unordered_map>

#include "dbmaint/problem_code.h"

namespace dbmaint {

class CDatabase;

class FolderPaths {
 public:
  explicit FolderPaths(CDatabase& db) : db_(db) {}
  // What VirtualDocumentPath gives for document id, from the Parent value
  // read with its row. Database errors go to the caller, nothing kept.
  ProblemCode Of(std::int32_t id, const QVariant& parent, QString& path);
  // After a write to Folders: every path is read again.
  void Forget() { known_.clear(); }

 private:
  struct Known {
    QString path;
    ProblemCode code = 0;
  };
  CDatabase& db_;
  std::unordered_map<std::int32_t, Known> known_;
};

}  // namespace dbmaint
