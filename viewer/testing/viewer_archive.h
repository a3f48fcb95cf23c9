#pragma once
// A real archive for the viewer's tests and benchmark: a main database and
// one sub database made from the archive templates, documents and pages
// added as rows with their pictures stored as image files in Pictures, and a
// picture source that reads them back into an imaging control.

#include <QByteArray>
#include <QString>
#include <vector>

#include "platform/dao/database.h"
#include "viewer/picture_source.h"

namespace viewertest {

// An image file in memory of a page of width x height at the given depth
// (1 bit as TIFF G4, 8 and 24 bits as JPEG, as the store keeps them), with a
// black box in its top-left quarter and a grey band across its middle.
QByteArray encodePage(int width, int height, int bits, int dpi = 100);

class ViewerArchive {
 public:
  // Creates Scan.dat and Scan_1.pdb in folder.
  explicit ViewerArchive(const QString& folder);

  dao::Database& main() { return main_; }
  dao::Database& sub() { return sub_; }
  QString mainPath() const { return mainPath_; }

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
  dao::Database main_;
  dao::Database sub_;
};

// Reads Pictures.Picture of a row from the sub database into the control,
// counting every load asked for.
class SubDatabasePictures : public viewer::PictureSource {
 public:
  explicit SubDatabasePictures(dao::Database& sub) : sub_(sub) {}
  bool LoadPicture(qint32 id, imaging::ImagingControl& target) override;
  int loads() const { return int(loaded_.size()); }
  const std::vector<qint32>& loaded() const { return loaded_; }
  void reset() { loaded_.clear(); }

 private:
  dao::Database& sub_;
  std::vector<qint32> loaded_;
};

}  // namespace viewertest
