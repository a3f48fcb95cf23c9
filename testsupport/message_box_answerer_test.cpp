/*
 * Opens real message boxes whose modal loops let the answerer's timer fire, then checks what the
 * box returned and what was recorded. The cases cover answers taken in turn, a button found by its
 * text, the escape button, and a wanted button that is not offered.
 */
#include "testsupport/message_box_answerer.h"

#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

TEST(MessageBoxAnswerer, RecordsAndAnswersStaticBoxes) {
  MessageBoxAnswerer answerer({QMessageBox::No, QMessageBox::Ok});
  const auto first = QMessageBox::question(nullptr, "Delete...", "Delete this document?",
                                           QMessageBox::Yes | QMessageBox::No);
  // The second box takes the second answer, so the order of these two calls matters.
  QMessageBox::warning(nullptr, "Error...", "Disk full", QMessageBox::Ok);

  EXPECT_EQ(first, QMessageBox::No);
  ASSERT_EQ(answerer.boxes().size(), 2);
  const auto& q = answerer.boxes()[0];
  EXPECT_EQ(q.title, "Delete...");
  EXPECT_EQ(q.text, "Delete this document?");
  EXPECT_EQ(q.icon, QMessageBox::Question);
  EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(answerer.boxes()[1].icon, QMessageBox::Warning);
  EXPECT_EQ(answerer.boxes()[1].answeredWith, "OK");
}

TEST(MessageBoxAnswerer, AnswersByButtonTextAndByEscape) {
  {
    MessageBoxAnswerer answerer({"Retry later"});
    QMessageBox box(QMessageBox::Information, "Title", "Text");
    box.addButton("Now", QMessageBox::AcceptRole);
    // A button added by text has no standard value, so its text is what selects it.
    QAbstractButton* later = box.addButton("Retry later", QMessageBox::RejectRole);
    box.exec();
    EXPECT_EQ(box.clickedButton(), later);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].buttonTexts, QStringList({"Now", "Retry later"}));
  }
  {
    MessageBoxAnswerer answerer;  // a user closing the box
    const auto r = QMessageBox::question(nullptr, "Q", "Sure?",
                                         QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(r, QMessageBox::Cancel);
  }
}

TEST(MessageBoxAnswerer, ClosesABoxThatLacksTheWantedButton) {
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  // No Yes button is found here, so the answerer closes the box itself; otherwise this call would
  // not return.
  QMessageBox::information(nullptr, "Info", "Only OK here");
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(answerer.boxes()[0].answeredWith.isEmpty());
}

}  // namespace
}  // namespace testsupport
