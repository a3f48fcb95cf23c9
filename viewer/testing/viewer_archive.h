#pragma once
// A real archive for the viewer's tests and benchmark: a main database and
// one sub database made from the archive templates, documents and pages
// added as rows with their pictures stored as image files in Pictures, and a
// picture source that reads them back into an imaging control.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "platform/dao/database.h"
#include "viewer/picture_sink.h"
#include "viewer/picture_source.h"

namespace viewertest {

// An image file in memory of a page of width x height at the given depth
// (1 bit as TIFF G4, 8 and 24 bits as JPEG, as the store keeps them), with a
// black box in its top-left quarter and a grey band across its middle.
QByteArray encodePage(int width, int height, int bits, int dpi = 100);

class ViewerArchive {
 public:
  // Creates Scan.dat and Scan_1.pdb in folder; the main database gets its
  // Memos table as the conversion component adds it, unless memos is false.
  explicit ViewerArchive(const QString& folder, bool memos = true);

  dao::Database& main() { return main_; }
  dao::Database& sub() { return sub_; }
  QString mainPath() const { return mainPath_; }
  QString subPath() const { return subPath_; }
  // The stored picture of a row, decoded; null when there is none.
  QImage storedImage(qint32 id);

  // A Folders row; its picture row holds bytes unless bytes is empty (a
  // missing picture). Returns the new ID.
  qint32 addRow(const QByteArray& bytes, const QVariant& template1 = QVariant(), int page = 1,
                qint32 width = 0, qint32 height = 0);
  // A multipage document of the given pages: the head with page 1 and
  // "MC" + head ID follow-ups numbered 2, 3, ... Sizes stored when asked.
  // Returns the ids in page order (the head first).
  std::vector<qint32> addMultipage(const std::vector<QByteArray>& pages, bool storeSizes,
                                   const std::vector<std::pair<int, int>>& sizes = {});
  // A picture document.
  qint32 addPicture(const QByteArray& bytes) { return addRow(bytes); }

 private:
  QString mainPath_;
  QString subPath_;
  dao::Database main_;
  dao::Database sub_;
};

// Reads Pictures.Picture of a row from the sub database into the control
// (or as its bytes), counting every load (a decode) and every read of the
// bytes asked for.
class SubDatabasePictures : public viewer::PictureSource {
 public:
  explicit SubDatabasePictures(dao::Database& sub) : sub_(sub) {}
  bool LoadPicture(qint32 id, imaging::ImagingControl& target) override;
  bool ReadPicture(qint32 id, QByteArray& bytes) override;
  int loads() const { return int(loaded_.size()); }
  const std::vector<qint32>& loaded() const { return loaded_; }
  int reads() const { return reads_; }
  void reset() {
    loaded_.clear();
    reads_ = 0;
  }

 private:
  dao::Database& sub_;
  std::vector<qint32> loaded_;
  int reads_ = 0;
};

// Reads pictures as the program does: through the session's loader
// (DAOImpl::DBLoadPicture over g_dbMain and the sub database it opens), so
// that a file another program holds is met as the program meets it. The
// caller points the session at the archive (g_dbMain, g_sOpenDatabase).
class SessionPictures : public viewer::PictureSource {
 public:
  bool LoadPicture(qint32 id, imaging::ImagingControl& target) override;
  bool LastLoadHeld() const override;
  bool ReadPicture(qint32 id, QByteArray& bytes) override;
  int loads() const { return loads_; }

 private:
  int loads_ = 0;
};

// Writes a control's image back to Pictures.Picture of a row as the picture
// store does: only when the control reports a change (or Force), encoded by
// its depth. False when no row took it. `sub` may be a read-only opening.
class SubDatabasePictureSink : public viewer::PictureSink {
 public:
  explicit SubDatabasePictureSink(dao::Database& sub) : sub_(&sub) {}
  bool DBPicSave2(qint32 id, bool Force, imaging::ImagingControl& control) override;
  void setDatabase(dao::Database& sub) { sub_ = &sub; }
  int saves() const { return saves_; }
  // Runs inside every call, before anything is stored.
  std::function<void()> onSave;

 private:
  dao::Database* sub_;
  int saves_ = 0;
};

}  // namespace viewertest
