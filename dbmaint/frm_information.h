#pragma once
// The information window: a problem's description and the stored fields of
// the document concerned, read only. One window, refilled by each request.

#include <QDialog>
#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace dbmaint {

class CDatabase;

class frmInformation : public QDialog {
  Q_OBJECT
 public:
  // The database gives the document's fields; the window keeps it alive.
  frmInformation(std::shared_ptr<CDatabase> database, QWidget* owner);

  // Fills the window for document nId and problem code nErr; sSubDatase is
  // the file name of the document's sub database as the list shows it.
  void Initialise(std::int32_t nId, std::int32_t nErr, const QString& sMainDatabase,
                  const QString& sSubDatase);

  QGroupBox* Frame0 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QPlainTextEdit* txtErrorDescription = nullptr;
  QLabel* lblName = nullptr;
  QLabel* lblDate = nullptr;
  QLabel* lblWords = nullptr;
  QLabel* lblZip = nullptr;
  QLineEdit* txtName = nullptr;
  QLineEdit* txtDate = nullptr;
  QLineEdit* txtWords = nullptr;
  QLineEdit* txtZip = nullptr;
  QPlainTextEdit* txtNotes = nullptr;

 private:
  QString ProblemDescription(std::int32_t nErr, const QString& sMainDatabase,
                             const QString& sSubDatase) const;
  std::shared_ptr<CDatabase> database_;
};

}  // namespace dbmaint
