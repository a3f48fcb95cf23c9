/*
 * Drives the dialogs with simulated clicks and keys and checks the answers they leave behind.
 * Since ShowModal blocks, each action is queued beforehand and runs inside the modal loop, after
 * which the test reads the flags or Answer(). Further tests cover the unattended mode, where no
 * dialog may appear, and the wait window, which has no modal loop.
 */
#include "foundations/message_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>

#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"

namespace {

// Runs `act` once the modal loop of `dialog` is up.
void whileShown(QWidget* dialog, std::function<void()> act) {
  // The timer is set before ShowModal but can fire only when an event loop runs, which is the
  // dialog's own. With the dialog as context, the action is dropped if the dialog is destroyed
  // first.
  QTimer::singleShot(0, dialog, [dialog, act] {
    // Clicks and keys are sent only after the window system has shown the window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    act();
  });
}

// The order of the fields is that of the five values at the end of each table row below.
struct Answers {
  bool yes, no, ok, cancel, dontShow;
};

void expectAnswers(const dlgAdvMsg& d, const Answers& a) {
  EXPECT_EQ(d.YesClicked, a.yes);
  EXPECT_EQ(d.NoClicked, a.no);
  EXPECT_EQ(d.OkClicked, a.ok);
  EXPECT_EQ(d.CancelClicked, a.cancel);
  EXPECT_EQ(d.DontShowAgain, a.dontShow);
}

TEST(AdvancedMessage, ButtonsAndTheCheckBox) {
  struct Case {
    const char* name;
    int mode;
    bool tick;
    std::function<void(dlgAdvMsg&)> act;
    Answers expected;
  };
  // The ticked rows show when the check box counts: it does with Yes and with OK, but Cancel and
  // closing from the title bar leave DontShowAgain false.
  const Case cases[] = {
      {"yes with the box ticked",
       0,
       true,
       [](dlgAdvMsg& d) { QTest::mouseClick(d.cmdYes, Qt::LeftButton); },
       {true, false, false, false, true}},
      {"no",
       0,
       false,
       [](dlgAdvMsg& d) { QTest::mouseClick(d.cmdNo, Qt::LeftButton); },
       {false, true, false, false, false}},
      {"cancel with the box ticked",
       0,
       true,
       [](dlgAdvMsg& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); },
       {false, false, false, true, false}},
      {"closed from the title bar",
       0,
       true,
       [](dlgAdvMsg& d) { d.close(); },
       {false, false, false, true, false}},
      {"escape",
       0,
       false,
       [](dlgAdvMsg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
       {false, false, false, true, false}},
      {"enter presses yes",
       0,
       false,
       [](dlgAdvMsg& d) { QTest::keyClick(d.focusWidget(), Qt::Key_Return); },
       {true, false, false, false, false}},
      {"enter presses OK in mode 1",
       1,
       true,
       [](dlgAdvMsg& d) { QTest::keyClick(d.focusWidget(), Qt::Key_Return); },
       {false, false, true, false, true}},
  };
  QWidget owner;
  owner.setGeometry(100, 100, 600, 400);
  owner.show();
  owner.setEnabled(false);  // the busy state: the dialog stays usable
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dlgAdvMsg d;
    d.SetMessage("Turn the page over?", std::int16_t(c.mode), "Scan");
    EXPECT_EQ(d.windowTitle(), "Scan");
    EXPECT_EQ(d.lblMessage->text(), "Turn the page over?");
    // Capturing by reference works because ShowModal runs the action before this pass of the loop
    // ends.
    whileShown(&d, [&] {
      d.cbDontShow->setChecked(c.tick);
      c.act(d);
    });
    // The return value is not examined: it is the same for each way of ending this dialog.
    d.ShowModal(&owner);
    EXPECT_FALSE(d.isVisible());
    expectAnswers(d, c.expected);
  }
}

TEST(AdvancedMessage, OkOnlyModeShowsOneButton) {
  dlgAdvMsg d;
  d.SetMessage("Done.", 1, "");
  EXPECT_TRUE(d.cmdYes->isHidden());
  EXPECT_TRUE(d.cmdCancel->isHidden());
  EXPECT_FALSE(d.cmdNo->isHidden());
  EXPECT_EQ(d.cmdNo->text(), "&OK");
  EXPECT_TRUE(d.cmdNo->isDefault());
  // The same dialog goes back to three buttons, so the caption, the default button and the hidden
  // state must all be restored, not just set once.
  d.SetMessage("Again?", 0, "");
  EXPECT_EQ(d.cmdNo->text(), "&No");
  EXPECT_TRUE(d.cmdYes->isDefault());
  EXPECT_FALSE(d.cmdYes->isHidden());
  // The frame must be at least as wide as the design: 6510 twips are 434 pixels at 96 dpi, less
  // one for rounding.
  EXPECT_GE(d.frameGeometry().width(), std::lround(ui::twipsToPixelsX(6510)) - 1);
}

TEST(HalftoneQuestion, AnswersInButtonOrderAndRefusesToClose) {
  // The dialog's built-in fallback captions are Dutch, so these English ones also prove that the
  // language texts are used.
  const QStringList captions = {"&Yes", "Yes to all", "&No", "No to all"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    dlgHalftoneMsg d;
    EXPECT_EQ(d.windowTitle(), "Color conversion...");
    EXPECT_EQ(d.cmdAnswer[i]->text(), captions[i]);
    d.SetQuestion("Picture 3 is in colour. Convert it?");
    whileShown(&d, [&d, i] {
      // Close and Escape are refused; only a button ends the question.
      d.close();
      // Escape ends in reject(), while close() sends a close event; both paths have to be blocked,
      // so both are tried before the click.
      QTest::keyClick(&d, Qt::Key_Escape);
      EXPECT_TRUE(d.isVisible());
      QTest::mouseClick(d.cmdAnswer[i], Qt::LeftButton);
    });
    d.ShowModal(nullptr);
    EXPECT_EQ(d.Answer(), i);
    EXPECT_FALSE(d.isVisible());
  }
  // Enter without any choice must give the default button, which is Yes.
  dlgHalftoneMsg d;
  whileShown(&d, [&d] { QTest::keyClick(d.focusWidget(), Qt::Key_Return); });
  d.ShowModal(nullptr);
  EXPECT_EQ(d.Answer(), 0);
}

// A hidden command-mode program has nobody to answer its question dialogs:
// the default button counts at once and the text is reported, as for a box.
TEST(UnattendedQuestions, TakeTheDefaultButtonWithoutShowing) {
  QStringList reported;
  // Records each question with the answer assumed for it, so that the list at the end proves text,
  // order and number of reports.
  ui::SetUnattendedBoxes([&](const QString& text, QMessageBox::StandardButton answer) {
    reported << QStringLiteral("%1 %2").arg(text).arg(int(answer));
    return true;
  });
  // Were a dialog shown, this ends it with a button that is not the default
  // (the test then fails instead of waiting).
  bool shown = false;
  // Fires only while an event loop runs. If ShowModal returns at once, as it should here, the
  // guard has no chance to act; a dialog that did open would be ended after about 10 ms.
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      shown = true;
      if (auto* advice = qobject_cast<dlgAdvMsg*>(w)) advice->cmdCancel->click();
      if (auto* halftone = qobject_cast<dlgHalftoneMsg*>(w)) halftone->cmdAnswer[3]->click();
    }
  });
  guard.start(10);

  dlgAdvMsg question;
  question.SetMessage("Continue scan session?", 0, "");
  question.ShowModal(nullptr);
  expectAnswers(question, {true, false, false, false, false});
  dlgAdvMsg notice;
  notice.SetMessage("Done.", 1, "");
  notice.ShowModal(nullptr);
  expectAnswers(notice, {false, false, true, false, false});
  dlgHalftoneMsg halftone;
  halftone.SetQuestion("Convert it?");
  // Leaves Answer() at 2, so the 0 checked below can come only from the unattended run.
  halftone.cmdAnswer[2]->click();  // an earlier answer, No
  halftone.ShowModal(nullptr);
  EXPECT_EQ(halftone.Answer(), 0);

  EXPECT_FALSE(shown);
  EXPECT_EQ(reported, (QStringList{QStringLiteral("Continue scan session? %1").arg(int(QMessageBox::Yes)),
                                   QStringLiteral("Done. %1").arg(int(QMessageBox::Ok)),
                                   QStringLiteral("Convert it? %1").arg(int(QMessageBox::Yes))}));
  // The hook refers to a local list of this test, and later tests need their dialogs really shown,
  // so it must be removed here.
  ui::SetUnattendedBoxes({});
}

TEST(WaitWindow, CheckModeStaysHiddenViewModeShowsFirst) {
  QWidget owner;
  owner.setGeometry(0, 0, 800, 600);
  owner.show();
  // The owner is disabled as in the busy state; the wait window must stay enabled all the same, as
  // checked below.
  owner.setEnabled(false);
  frmExViewer w;
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w.cursor().shape(), Qt::WaitCursor);
  w.CheckMode(&owner);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.lblExViewer->text(),
            "The database is being checked and converted if necessary. Please wait...");
  // The height is that set by prepare, not the 1260 twips of the constructor: 81 instead of 84
  // pixels at 96 dpi. It shows that the fixed size was lifted and set anew.
  EXPECT_EQ(w.frameGeometry().height(), std::lround(ui::twipsToPixelsY(1215)));
  w.EViewMode(&owner);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.isEnabled());
  EXPECT_TRUE(w.lblExViewer->text().startsWith("Document is opened in external viewer"));
}

}  // namespace
