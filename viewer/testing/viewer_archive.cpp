/*
 * Builds an archive of two database files and moves page pictures in and out of it. ViewerArchive
 * writes both files from templates; addRow then ties a Folders row in the main database to a
 * Pictures row in the sub database by giving both the same ID. encodePage draws the bytes to
 * store, and the picture sources and the sink find them again by that ID, either in a sub database
 * they are given or through DAOImpl. SubDatabasePictures and the sink only borrow their database,
 * so the archive must outlive them.
 */
#include "viewer/testing/viewer_archive.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include "database/archive_passwords.h"
#include "conversion/db_conversion.h"
#include "database/archive_templates.h"
#include "database/picture_load.h"
#include "platform/imaging/image_buffer.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_control.h"

namespace viewertest {

QByteArray encodePage(int width, int height, int bits, int dpi) {
  // Qt keeps resolution in dots per metre: 100 dpi is 100 / 0.0254 = 3937.008, stored as 3937.
  QImage page(width, height, QImage::Format_RGB32);
  page.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
  page.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
  page.fill(Qt::white);
  {
    // The inner block ends the painter before the page is converted below.
    QPainter painter(&page);
    painter.fillRect(width / 16, height / 16, width / 4, height / 8, Qt::black);
    painter.fillRect(0, height / 2, width, std::max(1, height / 20), QColor(90, 120, 200));
    // Lines of text, 12 points at the page's resolution.
    QFont font(QStringLiteral("DejaVu Serif"));
    // 12 points are a sixth of an inch, so 100 dpi gives 16 pixel letters on a 20 pixel pitch; the
    // lower bounds keep both usable at very low dpi.
    font.setPixelSize(std::max(4, dpi / 6));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int pitch = std::max(5, dpi / 5);
    for (int y = height / 4; y < height / 2 - pitch; y += pitch)
      painter.drawText(width / 16, y,
                       QStringLiteral("The quick brown fox jumps over the lazy dog; "
                                      "pack my box with five dozen liquor jugs."));
    // The y value goes into the text so that no two of these lines are the same.
    for (int y = height / 2 + height / 20 + pitch; y < height - pitch; y += pitch)
      painter.drawText(width / 16, y,
                       QStringLiteral("Sphinx of black quartz, judge my vow: "
                                      "%1")
                           .arg(y));
  }
  imaging::ImageBuffer buffer;
  int format = imaging::kFormatJpegStore;
  switch (bits) {
    case 1:
      // Threshold dithering decides each pixel by itself, so the coloured band turns solid instead
      // of into a dot pattern.
      buffer = imaging::ImageBuffer::fromQImage(
          page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
      format = imaging::kFormatTiffG4Store;
      break;
    case 8:
      buffer = imaging::ImageBuffer::fromQImage(page.convertToFormat(QImage::Format_Grayscale8));
      break;
    default:
      buffer = imaging::ImageBuffer::fromQImage(page);
      break;
  }
  QByteArray out;
  imaging::saveMemory(buffer, format, 0, 0, out);
  return out;
}

// The order matters: the databases are opened in the body, not the initialiser list, because the
// template files must be on disk first. The Memos table is added by path before main_ opens the
// same file.
ViewerArchive::ViewerArchive(const QString& folder, bool memos)
    : mainPath_(folder + "/Scan.dat"), subPath_(folder + "/Scan_1.pdb") {
  archive::writeTemplate(archive::Template::Folders, mainPath_);
  archive::writeTemplate(archive::Template::Pictures, subPath_);
  const QString connect = archive::connectString(archive::PasswordRole::Version5);
  if (memos)
    conversion::DBConversion().AddMemoSupport(
        mainPath_, archive::password(archive::PasswordRole::Version5));
  main_ = dao::Database::open(mainPath_, false, false, connect);
  sub_ = dao::Database::open(subPath_, false, false, connect);
  // ID 1 is the DatabaseID that addRow writes into each Folders row.
  main_.execute("INSERT INTO Databases(ID, Database) VALUES (1, ?1)", {folder + "/Scan_1.pdb"});
}

qint32 ViewerArchive::addRow(const QByteArray& bytes, const QVariant& template1, int page,
                             qint32 width, qint32 height) {
  // A comparison with NULL is never true in SQL, so this opens an empty recordset that serves only
  // to add a row.
  dao::Recordset folders = main_.openRecordset("SELECT * FROM Folders WHERE ID = NULL");
  folders.addNew();
  // The ID is read after addNew but before update, so that the name and the picture row can use
  // it.
  const qint32 id = folders.value("ID").toInt();
  folders.setValue("Name", QStringLiteral("Page %1").arg(id));
  folders.setValue("DatabaseID", 1);
  if (!template1.isNull()) folders.setValue("Template1", template1);
  folders.setValue("Page", page);
  folders.setValue("Width", width);
  folders.setValue("Height", height);
  folders.update();
  // Empty bytes add no Pictures row at all, so a later lookup ends at eof rather than at a null
  // field.
  if (!bytes.isEmpty()) {
    dao::Recordset pictures = sub_.openRecordset("SELECT * FROM Pictures WHERE ID = NULL");
    pictures.addNew();
    pictures.setValue("ID", id);
    pictures.setValue("Picture", bytes);
    pictures.update();
  }
  return id;
}

std::vector<qint32> ViewerArchive::addMultipage(const std::vector<QByteArray>& pages,
                                                bool storeSizes,
                                                const std::vector<std::pair<int, int>>& sizes) {
  std::vector<qint32> ids;
  for (size_t i = 0; i < pages.size(); ++i) {
    qint32 w = 0;
    qint32 h = 0;
    // Pages beyond the end of sizes keep 0 x 0.
    if (storeSizes && i < sizes.size()) {
      w = sizes[i].first;
      h = sizes[i].second;
    }
    // The head is stored first because its ID marks the others: with head ID 7, pages 2 and 3 both
    // get "MC7".
    const QVariant mark = i == 0 ? QVariant(QStringLiteral("MP[Document]"))
                                 : QVariant(QStringLiteral("MC%1").arg(ids.front()));
    ids.push_back(addRow(pages[i], mark, int(i) + 1, w, h));
  }
  return ids;
}

bool SubDatabasePictures::LoadPicture(qint32 id, imaging::ImagingControl& target) {
  // Recorded before the lookup, so a load that fails counts too.
  loaded_.push_back(id);
  try {
    dao::Recordset rs = sub_.openRecordset("SELECT Picture FROM Pictures WHERE ID = ?1", {id});
    if (rs.eof() || rs.field("Picture").isNull()) return false;
    const QByteArray bytes = rs.value("Picture").toByteArray();
    // With raising off, a decoding failure arrives as a return code; the control's own setting is
    // put back afterwards.
    const bool raise = target.ImgRaiseErrors();
    target.setImgRaiseErrors(false);
    const int rc = target.ImgLoadMemory(bytes);
    target.setImgRaiseErrors(raise);
    return rc == 0;
  } catch (const dao::DaoError&) {
    return false;
  }
}

// A missing row or a null field leaves bytes as it was; an empty stored value is copied but still
// reported as false.
bool SubDatabasePictures::ReadPicture(qint32 id, QByteArray& bytes) {
  ++reads_;
  try {
    dao::Recordset rs = sub_.openRecordset("SELECT Picture FROM Pictures WHERE ID = ?1", {id});
    if (rs.eof() || rs.field("Picture").isNull()) return false;
    bytes = rs.value("Picture").toByteArray();
    return !bytes.isEmpty();
  } catch (const dao::DaoError&) {
    return false;
  }
}

bool SessionPictures::LoadPicture(qint32 id, imaging::ImagingControl& target) {
  ++loads_;
  return DAOImpl::DBLoadPicture(id, target);
}

bool SessionPictures::LastLoadHeld() const { return DAOImpl::LastPictureLoadFailure().held; }

bool SessionPictures::ReadPicture(qint32 id, QByteArray& bytes) {
  return DAOImpl::DBReadPicture(id, bytes);
}

// Decodes in a control of its own, so the counters of the picture sources stay untouched. Bytes
// that cannot be decoded give a null image as well.
QImage ViewerArchive::storedImage(qint32 id) {
  dao::Recordset rs = sub_.openRecordset("SELECT Picture FROM Pictures WHERE ID = ?1", {id});
  if (rs.eof() || rs.field("Picture").isNull()) return QImage();
  imaging::ImagingControl decoded;
  decoded.setImgRaiseErrors(false);
  if (decoded.ImgLoadMemory(rs.value("Picture").toByteArray()) != 0) return QImage();
  return decoded.image().toQImage();
}

// The call is counted and onSave runs before any check, so a save that finds nothing to write is
// seen too.
bool SubDatabasePictureSink::DBPicSave2(qint32 id, bool Force, imaging::ImagingControl& control) {
  ++saves_;
  if (onSave) onSave();
  // An unchanged image counts as success although nothing is written.
  if (!control.ImgChanged() && !Force) return true;
  if (control.ImgHandle() == 0) return false;
  const int format = control.ImgBits() == 1 ? imaging::kFormatTiffG4Store : imaging::kFormatJpegStore;
  QByteArray bytes;
  const bool raise = control.ImgRaiseErrors();
  control.setImgRaiseErrors(false);
  // The depth follows the image: 1 bit stays 1, greyscale is saved with 8 and the rest with 24.
  const int bits = control.ImgBits() == 1 ? 1 : control.ImgIsGreyscale() ? 8 : 24;
  const int rc = control.ImgSaveMemory(bytes, format, bits, -2);
  control.setImgRaiseErrors(raise);
  if (rc != 0) return false;
  // UPDATE never inserts: an ID without a Pictures row changes 0 rows and gives false.
  return sub_->execute("UPDATE Pictures SET Picture = ?1 WHERE ID = ?2", {bytes, id}) == 1;
}

}  // namespace viewertest
