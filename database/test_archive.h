#pragma once
// For tests: a real archive in a scratch folder, opened as the session's
// main database, with helpers to add rows, sub databases and images.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "platform/dao/database.h"

namespace imaging {
class ImageHolder;
}

namespace storetest {

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens a main database named `fileName` in a fresh folder.
  void openArchive(const QString& fileName = QStringLiteral("Scan.dat"));

  qint32 addRow(const QString& name, qint32 parent = 0, bool isFolder = false,
                const QVariant& template1 = QVariant(), qint32 databaseId = 0);
  qint32 addDatabase(const QVariant& path, qint32 id = 0);
  // Writes an empty sub database at `path` (the derived path of `id` when
  // empty) and lists it in Databases; returns the path.
  QString makeSub(qint32 id, QString path = QString());
  // Sets (adding the row when missing) Picture of row id in the sub database file.
  void putPicture(const QString& subPath, qint32 id, const QVariant& picture);
  QVariant readPicture(const QString& subPath, qint32 id);
  qint64 rowCount(const QString& sql, const QVariantList& params = {});
  // Pictures, in every sub database Databases lists, whose ID no Folders
  // row has: what a store left of a document it did not file. Read through
  // connections of its own, so also an archive other programs write.
  qint64 unnamedPictures();
  // A sparse file of `size` bytes (the sub database's own bytes first).
  static void growSparse(const QString& path, qint64 size);

  QString folder_;
  QString main_;
};

// Another process holding a database file exclusively while it lives (the
// test program itself, running StoreLockHolder.DISABLED_HoldExclusively),
// or, shared, only having it open through the layer as another program has
// its open sub database (it writes nothing).
class LockHolder {
 public:
  enum class Open { Exclusive, Shared };
  explicit LockHolder(const QString& path, Open open = Open::Exclusive);
  ~LockHolder();
  bool held() const { return held_; }

 private:
  struct Process;
  Process* process_;
  bool held_ = false;
};

// Encodes an image of the given depth the way the store does.
QByteArray encodedImage(int bits, int width, int height, bool grey = false);
QString version5();

}  // namespace storetest
