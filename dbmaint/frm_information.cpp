/*
 * Builds the read-only information window and fills it on request. The constructor makes two
 * frames, one for the problem's description and one for the document's fields, and sets their
 * captions from the resources. Initialise can be called again and again on the same window: it
 * reads the document through the shared database and overwrites what the fields showed before.
 */
#include "dbmaint/frm_information.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "dbmaint/c_database.h"
#include "dbmaint/problem_description.h"
#include "dbmaint/tools.h"
#include "dbmaint/twips_geometry.h"

namespace dbmaint {
namespace {

// Makes a child widget with an object name. The parent owns it, so the pointers kept in the window
// are not deleted by hand.
template <typename T>
T* named(QWidget* parent, const char* name) {
  auto* w = new T(parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The left edge of 1800 leaves 225 twips after the labels, which end at 240 + 1335 = 1575. A width
// of 3135 ends at 4935, level with the notes box at 240 + 4695.
QLineEdit* field(QWidget* parent, const char* name, double top, double width) {
  auto* box = named<QLineEdit>(parent, name);
  box->setReadOnly(true);
  placeTwips(box, 1800, top, width, 285);
  return box;
}

QLabel* label(QWidget* parent, const char* name, double top, double height = 255) {
  auto* l = named<QLabel>(parent, name);
  placeTwips(l, 240, top, 1335, height);
  return l;
}

}  // namespace

frmInformation::frmInformation(std::shared_ptr<CDatabase> database, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      database_(std::move(database)) {
  setObjectName(QStringLiteral("frmInformation"));
  setModal(false);
  // Closing the window unloads it; the next request makes it anew.
  setAttribute(Qt::WA_DeleteOnClose);
  // The frames fill this height: the upper one ends at 120 + 1695 = 1815, the lower runs from 1920
  // to 4935, and 150 twips remain below.
  setFixedSize(pxX(5385), pxY(5085));

  Frame1 = named<QGroupBox>(this, "Frame(1)");
  placeTwips(Frame1, 120, 120, 5175, 1695);
  txtErrorDescription = named<QPlainTextEdit>(Frame1, "txtErrorDescription");
  placeTwips(txtErrorDescription, 240, 360, 4695, 1095);
  txtErrorDescription->setReadOnly(true);
  txtErrorDescription->setFrameShape(QFrame::NoFrame);
  txtErrorDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtErrorDescription->setBackgroundRole(QPalette::Button);

  Frame0 = named<QGroupBox>(this, "Frame(0)");
  placeTwips(Frame0, 120, 1920, 5175, 3015);
  lblName = label(Frame0, "lblName", 360);
  txtName = field(Frame0, "txtName", 360, 3135);
  lblDate = label(Frame0, "lblDate", 720);
  txtDate = field(Frame0, "txtDate", 720, 1215);
  lblWords = label(Frame0, "lblWords", 1080, 375);
  txtWords = field(Frame0, "txtWords", 1080, 3135);
  lblZip = label(Frame0, "lblZip", 1440);
  txtZip = field(Frame0, "txtZip", 1440, 3135);
  txtNotes = named<QPlainTextEdit>(Frame0, "txtNotes");
  placeTwips(txtNotes, 240, 1800, 4695, 1095);
  txtNotes->setReadOnly(true);
  txtNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  setWindowTitle(Tools::LoadResString(32));
  Frame0->setTitle(Tools::LoadResString(33));
  Frame1->setTitle(Tools::LoadResString(34));
  lblName->setText(Tools::LoadResString(35));
  lblDate->setText(Tools::LoadResString(36));
  lblWords->setText(Tools::LoadResString(37));
  lblZip->setText(Tools::LoadResString(38));
}

void frmInformation::Initialise(std::int32_t nId, std::int32_t nErr, const QString& sMainDatabase,
                                const QString& sSubDatase) {
  // Declared outside the try, so the fields are set after a failed read too and cannot keep
  // showing the previous document. The problem's description does not depend on that read.
  QString name, words, notes, date, zip;
  try {
    database_->DocumentInfo(nId, name, words, notes, date, zip);
  } catch (const std::exception&) {
    // A document that cannot be read shows empty fields.
  }
  txtName->setText(name);
  txtWords->setText(words);
  txtNotes->setPlainText(notes);
  txtDate->setText(date);
  txtZip->setText(zip);
  txtErrorDescription->setPlainText(ProblemDescription(nErr, sMainDatabase, sSubDatase));
}

// Turns the line ends of the shared description text into the single line feeds the text box works
// with. A lone carriage return is left as it is.
QString frmInformation::ProblemDescription(std::int32_t nErr, const QString& sMainDatabase,
                                           const QString& sSubDatase) const {
  return ProblemDescriptionFor(nErr, sMainDatabase, sSubDatase).replace("\r\n", "\n");
}

}  // namespace dbmaint
