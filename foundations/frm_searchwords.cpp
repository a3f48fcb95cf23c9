/*
 * Builds a modal dialog that loads eight captions through User::GetSearchDescriptionLabels, lets
 * the user edit them and hands them back through User::SaveSearchDescriptions. The constructor
 * creates the widgets, then fills in label texts and captions. An event filter on the boxes sees
 * their key presses first: it closes on Escape, moves the focus on Enter and limits typing. kOrder
 * ties the parts together, giving both the Enter order and the order in which captions are saved.
 */
#include "foundations/frm_searchwords.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundations/field_labels.h"
#include "foundations/lanuage.h"
#include "platform/ui/twips.h"

namespace {

constexpr int kMaxTyped = 20;

// Finds the position of `index` in kOrder and steps one on, wrapping at the end: 5 leads to 9, and
// 10 leads back to 0. An index outside kOrder, such as 7, gives the first box.
int nextInOrder(int index) {
  const auto& order = frmSearchwords::kOrder;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == index) return order[(i + 1) % order.size()];
  }
  return order[0];
}

// Rows of the visible boxes, in twips from the frame's top.
int rowTop(int index) {
  // Rows lie 315 twips apart, the height of a box, so they touch without overlapping: 240 + 315 =
  // 555. The zeros for 6 to 8 only keep the indexes aligned; hidden boxes are never placed.
  static const int tops[frmSearchwords::kCount] = {240, 555, 870, 1185, 1500, 1815, 0, 0, 0, 2130, 2445};
  return tops[index];
}

}  // namespace

// Each widget gets the dialog or the frame as parent, and Qt deletes children with their parent,
// so the raw pointers need no cleanup here.
frmSearchwords::frmSearchwords(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmSearchwords"));
  setWindowTitle(QStringLiteral("Zoekomschrijvingen wijzigen..."));
  setModal(true);
  // Adding 0.5 before the cast rounds to the nearest pixel instead of cutting off: 7.6 becomes 8,
  // not 7.
  const auto px = [](int twips) { return static_cast<int>(ui::twipsToPixelsX(twips) + 0.5); };
  const auto py = [](int twips) { return static_cast<int>(ui::twipsToPixelsY(twips) + 0.5); };
  // The client area of the design size: room for the frame and the buttons.
  setFixedSize(px(4335), py(3855));

  auto* frame = new QGroupBox(this);
  frame->setGeometry(px(120), py(120), px(4095), py(3015));
  QFont labelFont(QStringLiteral("Arial"));
  labelFont.setPointSizeF(8.25);
  for (int i = 0; i < kCount; ++i) {
    // Hidden indexes get real widgets too, so loops over all of kCount and the accessors never
    // meet a null pointer.
    const bool used = i <= 5 || i >= 9;
    lblWord_[i] = new QLabel(frame);
    lblWord_[i]->setObjectName(QStringLiteral("lblWord%1").arg(i));
    lblWord_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblWord_[i]->setFont(labelFont);
    txtWord_[i] = new QLineEdit(frame);
    txtWord_[i]->setObjectName(QStringLiteral("txtWord%1").arg(i));
    txtWord_[i]->installEventFilter(this);
    if (used) {
      lblWord_[i]->setGeometry(px(120), py(rowTop(i)), px(1400), py(315));
      txtWord_[i]->setGeometry(px(1560), py(rowTop(i)), px(2295), py(315));
    } else {
      lblWord_[i]->hide();
      txtWord_[i]->hide();
    }
  }
  ok_ = new QPushButton(this);
  ok_->setObjectName(QStringLiteral("OKButton"));
  ok_->setGeometry(px(705), py(3360), px(1455), py(375));
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("CancelButton"));
  cancel_->setGeometry(px(2280), py(3360), px(1455), py(375));
  // Enter belongs to the boxes, not to a default button.
  ok_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, &frmSearchwords::onOk);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  ok_->setText(Lanuage::GetText(104, QStringLiteral("OK")));
  cancel_->setText(Lanuage::GetText(1054, QStringLiteral("Cancel")));
  setWindowTitle(Lanuage::GetText(548, QStringLiteral("Edit search description...")));
  lblWord_[0]->setText(Lanuage::GetText(106, QStringLiteral("Name:")));
  for (int i = 1; i <= 5; ++i) {
    // Box 0 uses text 106, so box i uses 106 + i: 107 for box 1, up to 111 for box 5.
    lblWord_[i]->setText(Lanuage::GetText(106 + i, QStringLiteral("Word %1:").arg(i - 1)));
  }
  lblWord_[9]->setText(Lanuage::GetText(115, QStringLiteral("Zip code:")));
  lblWord_[10]->setText(Lanuage::GetText(116, QStringLiteral("Notes:")));

  QString name, postalCode, notes;
  std::array<QString, 6> words;
  User::GetSearchDescriptionLabels(this, name, words, postalCode, notes, false);
  txtWord_[0]->setText(name);
  // Boxes count from 1 here and words from 0, so box 5 shows words[4]; words[5] has no box.
  for (int i = 1; i <= 5; ++i) txtWord_[i]->setText(words[i - 1]);
  txtWord_[9]->setText(postalCode);
  txtWord_[10]->setText(notes);
}

bool frmSearchwords::SaveSearchDescriptions() {
  std::array<QString, 8> captions;
  // Captions are stored by position: slot 5 comes from box 5, slot 6 from box 9 and slot 7 from
  // box 10. Reordering kOrder would therefore change what is saved where, not just the path of
  // Enter.
  for (std::size_t i = 0; i < kOrder.size(); ++i) captions[i] = txtWord_[kOrder[i]]->text();
  return User::SaveSearchDescriptions(captions);
}

// The save's result is dropped, so an Accepted dialog does not tell the caller that the captions
// were written.
void frmSearchwords::onOk() {
  SaveSearchDescriptions();
  accept();
}

bool frmSearchwords::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* box = qobject_cast<QLineEdit*>(watched);
  const auto* key = static_cast<QKeyEvent*>(event);
  int index = -1;
  for (int i = 0; i < kCount; ++i) {
    if (txtWord_[i] == box) index = i;
  }
  if (index < 0) return QDialog::eventFilter(watched, event);
  if (key->key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // QLineEdit selects its whole text when focus arrives with the Tab reason, so the next typed
    // character replaces the caption, even a full one.
    txtWord_[nextInOrder(index)]->setFocus(Qt::TabFocusReason);
    return true;
  }
  if (key->key() == Qt::Key_Backspace) return false;
  // A typed character: refused once the box is full, unless it replaces a
  // selection. Shortcuts such as paste carry no printable text and pass.
  const QString text = key->text();
  const bool typesCharacter = !text.isEmpty() && text[0].isPrint() &&
                              !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
  // The size is taken before the character goes in: at 19 it passes and makes 20, at 20 it is
  // swallowed. A longer pasted or loaded caption stays whole but accepts no more typing without a
  // selection.
  if (typesCharacter && box->text().size() >= kMaxTyped && !box->hasSelectedText()) return true;
  return false;
}

// Serves Escape when the focus is outside the boxes, for instance on a button; for a box the
// filter has already consumed it.
void frmSearchwords::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}
