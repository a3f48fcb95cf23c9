#pragma once
// Answers the message boxes a test provokes: real QMessageBox windows, found
// while they are up (usually inside their own modal loop), recorded and
// answered by clicking one of their buttons.
//
//   MessageBoxAnswerer answerer({QMessageBox::Yes});
//   codeThatAsks();
//   ASSERT_EQ(answerer.boxes().size(), 1);
//   EXPECT_EQ(answerer.boxes()[0].title, "Error...");

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace testsupport {

struct MessageBoxRecord {
  QString text;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;  // the standard buttons it offered
  QStringList buttonTexts;               // every button's text, standard or not
  QString answeredWith;                  // text of the button clicked
};

// One answer: a standard button, or a button found by its text. An answer of
// QMessageBox::NoButton with no text takes the box's escape (or default)
// button, as a user closing the box would.
struct MessageBoxAnswer {
  MessageBoxAnswer(QMessageBox::StandardButton b = QMessageBox::NoButton) : button(b) {}
  MessageBoxAnswer(const char* text) : buttonText(QString::fromUtf8(text)) {}
  QMessageBox::StandardButton button = QMessageBox::NoButton;
  QString buttonText;
};

class MessageBoxAnswerer : public QObject {
  Q_OBJECT
 public:
  // When a box is answered: as soon as it is up, or once it is on the screen
  // (its window exposed), as a user who sees it answers it: by then the
  // window system's events sent before it have been taken.
  enum class When { AtOnce, OnceShown };

  // Answers the next boxes with the given answers in turn; when they run out,
  // further boxes are answered like the last one. Watches until destroyed.
  explicit MessageBoxAnswerer(QList<MessageBoxAnswer> answers = {MessageBoxAnswer()},
                              When when = When::AtOnce);
  ~MessageBoxAnswerer() override;

  const QList<MessageBoxRecord>& boxes() const { return boxes_; }
  // Runs the event loop until `count` boxes were seen or the time is out.
  bool waitForBoxes(int count, int timeoutMs = 30000);

 private:
  void poll();
  void answer(QMessageBox* box);

  QList<MessageBoxAnswer> answers_;
  When when_;
  QList<MessageBoxRecord> boxes_;
  QList<QPointer<QMessageBox>> answered_;
  QTimer timer_;
};

}  // namespace testsupport
