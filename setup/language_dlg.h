#pragma once
// The launcher's one window: pick English or Dutch, start that installer
// and end; the link line opens the introduction movie.

#include <QDialog>
#include <QLabel>
#include <QPixmap>

class QListWidget;
class QPushButton;

namespace Setup {

// A static text that looks and behaves like a link: Arial, 14 pixels,
// weight 500, underlined, grey; dark blue while the pointer is over it
// (the pointer is held meanwhile, so leaving is seen).
class CMovieLink : public QLabel {
  Q_OBJECT
 public:
  explicit CMovieLink(const QString& text, QWidget* parent = nullptr);
  bool Hovering() const { return hover_; }
  void ClearHover();

 signals:
  void clicked();

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setHover(bool hover);
  bool hover_ = false;
};

class CLanguageDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kCancelId = 1003;

  // `programFolder`: where the movie is looked for below; the launcher's
  // own folder unless given.
  explicit CLanguageDlg(QWidget* parent = nullptr, const QString& programFolder = QString());

  QListWidget* List() const { return list_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  CMovieLink* MovieLink() const { return link_; }

  void OnOK();
  void OnCancel();
  void OnMovieLinkClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QRect dialogUnits(int x, int y, int w, int h) const;

  QListWidget* list_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  CMovieLink* link_ = nullptr;
  QPixmap icon_;
  QString programFolder_;
  int baseX_ = 6;
  int baseY_ = 13;
};

}  // namespace Setup
