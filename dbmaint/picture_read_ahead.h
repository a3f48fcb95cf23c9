#pragma once
// The check's reading ahead: the stored pictures of the documents the
// check will come to, in its order, read through read-only connections of
// their own on the check's thread and handed to the decoders. It logs and
// shows nothing; a picture it cannot reach is simply not queued, and the
// check decodes it where it stands.

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/dao/ado.h"

namespace dbmaint {

class CDatabase;
class PictureDecodeAhead;

class PictureReadAhead {
 public:
  // The documents of the open main database in the check's order; only
  // pictures the check decodes (by their kind and the version) are read.
  PictureReadAhead(CDatabase& db, std::int16_t version, PictureDecodeAhead& decoder);
  // Queues the next pictures until the decoders hold enough.
  void Fill();

 private:
  struct Entry {
    std::int32_t id = 0;
    std::int32_t databaseId = 0;
  };
  ado::ConnectionPtr connectionFor(std::int32_t databaseId);

  CDatabase& db_;
  PictureDecodeAhead& decoder_;
  std::vector<Entry> order_;
  std::size_t next_ = 0;
  std::map<std::int32_t, QString> stored_;  // Databases: ID -> path as stored
  std::map<std::int32_t, ado::ConnectionPtr> connections_;
};

}  // namespace dbmaint
