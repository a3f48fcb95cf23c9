/*
 * A modal dialog for viewing or editing one document's properties: name, five search words, postal
 * code, date, notes and text-recognition template. The constructor builds the widgets at fixed
 * positions and InitForm fills in labels and templates; the caller then supplies the word lists,
 * date, template and edit mode through the setters. Keys pressed in the watched fields pass
 * through eventFilter to PreviewKey, which handles Esc, F1 and Enter ahead of the widgets. Each
 * way out ends in OkButton_Click or CancelButton_Click, which set Ok, hide the dialog and leave
 * the object alive for its owner to read.
 */
#include "editing/dlg_edit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include "capture/ocr_template_state.h"
#include "database/word_list.h"
#include "foundations/app_help.h"
#include "foundations/field_labels.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/save_on_ok.h"
#include "foundations/user_utilities.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/ui/date_field.h"
#include "platform/ui/twips.h"

namespace {

// Positions are given in twips and each edge is rounded on its own. At 15 twips to the pixel, the
// dialog's 6240 by 5535 becomes 416 by 369 pixels.
QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(qRound(ui::twipsToPixelsX(left)), qRound(ui::twipsToPixelsY(top)),
               qRound(ui::twipsToPixelsX(width)), qRound(ui::twipsToPixelsY(height)));
}

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter; both must count.
bool IsEnter(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

QString Text(int number, const char* english) {
  return Lanuage::GetText(number, QString::fromUtf8(english));
}

// The locale's short date with the year written whole: a stored 1925 must
// not come back as 2025, nor 0500 as 2000.
QString FullYearFormat() {
  // "d-M-yy" becomes "d-M-yyyy". A format that already has "yyyy" is left alone, since replacing
  // each "yy" inside it would double the year to eight letters.
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
  return format;
}

}  // namespace

dlgEdit::dlgEdit(QWidget* owner, bool bAdminMode) : QDialog(owner) {
  setObjectName(QStringLiteral("dlgEdit"));
  // CustomizeWindowHint turns off the default window decorations, so just the title and close
  // button named here are requested.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint);
  setModal(true);
  setFixedSize(TwipsRect(0, 0, 6240, 5535).size());

  QFont bold(QStringLiteral("MS Sans Serif"));
  bold.setPointSizeF(8.25);
  bold.setBold(true);
  // Child widgets inherit the bold font of their group box, so every field and label inside sets
  // this one explicitly.
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSizeF(8.25);

  frame_[0] = new QGroupBox(this);
  frame_[0]->setGeometry(TwipsRect(120, 120, 6015, 3615));
  frame_[1] = new QGroupBox(QStringLiteral("Tekstherkenning: (Nog niet toegepast)"), this);
  frame_[1]->setGeometry(TwipsRect(120, 3840, 6015, 975));
  for (int i : {0, 1}) {
    frame_[i]->setObjectName(QStringLiteral("Frame(%1)").arg(i));
    frame_[i]->setFont(bold);
  }
  QWidget* f = frame_[0];

  // The rectangle is relative to the given parent, not to the dialog: the same left edge lands
  // elsewhere in another frame.
  const auto label = [&](const QString& name, QWidget* parent, const QRect& place) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(place);
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    l->setFont(arial);
    return l;
  };
  lblName_ = label(QStringLiteral("lblName"), f, TwipsRect(120, 390, 1050, 255));
  // Both name boxes occupy the same rectangle. The first offers just the listed words, the second
  // also accepts typed text; Name() and SetEditable() work on whichever one ActiveCombo() returns.
  for (int i : {0, 1}) {
    auto* box = new QComboBox(f);
    box->setObjectName(QStringLiteral("cmbName(%1)").arg(i));
    box->setEditable(i == 1);
    box->setGeometry(TwipsRect(1260, 360, 4515, 315));
    box->setFont(arial);
    Watch(box);
    cmbName_[i] = box;
  }
  // Word boxes stack edge to edge: 675 plus the height of 315 gives 990, the next top. Labels sit
  // 15 to 30 twips lower than their boxes.
  const int wordTops[] = {675, 990, 1305, 1620, 1935};
  const int labelTops[] = {705, 1005, 1320, 1635, 1950};
  for (int i = 0; i < 5; ++i) {
    lblWord_[i] = label(QStringLiteral("lblWord(%1)").arg(i), f, TwipsRect(120, labelTops[i], 1050, 255));
    auto* box = new QComboBox(f);
    box->setObjectName(QStringLiteral("txtWord(%1)").arg(i));
    box->setEditable(true);
    box->setGeometry(TwipsRect(1260, wordTops[i], 4515, 315));
    box->setFont(arial);
    Watch(box);
    txtWord_[i] = box;
  }
  lblPostal_ = label(QStringLiteral("lblPostal"), f, TwipsRect(120, 2280, 1050, 255));
  txtPostal_ = new QLineEdit(f);
  txtPostal_->setObjectName(QStringLiteral("txtPostal"));
  txtPostal_->setGeometry(TwipsRect(1260, 2250, 1635, 315));
  txtPostal_->setFont(arial);
  txtPostal_->installEventFilter(this);
  lblDate_ = label(QStringLiteral("lblDate"), f, TwipsRect(3000, 2280, 1215, 315));
  // Takes typed dates as the desktop's date fields do.
  txtDate_ = new ui::DateField(f);
  txtDate_->setObjectName(QStringLiteral("txtDate"));
  txtDate_->setGeometry(TwipsRect(4320, 2250, 1455, 315));
  txtDate_->setFont(arial);
  // Qt's default range starts in 1752 and would clamp, and so rewrite,
  // older dates.
  txtDate_->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
  txtDate_->setDisplayFormat(FullYearFormat());
  txtDate_->setCalendarPopup(true);
  txtDate_->installEventFilter(this);
  lblNotes_ = label(QStringLiteral("lblNotes"), f, TwipsRect(120, 2625, 1050, 255));
  txtNotes_ = new QPlainTextEdit(f);
  txtNotes_->setObjectName(QStringLiteral("txtNotes"));
  txtNotes_->setGeometry(TwipsRect(1260, 2565, 4515, 765));
  txtNotes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtNotes_->setFont(arial);
  txtNotes_->installEventFilter(this);

  lblTemplate_ = label(QStringLiteral("lblTemplate"), frame_[1], TwipsRect(195, 360, 975, 255));
  cmbTemplates_ = new QComboBox(frame_[1]);
  cmbTemplates_->setObjectName(QStringLiteral("cmbTemplates"));
  cmbTemplates_->setGeometry(TwipsRect(1260, 360, 4515, 315));
  cmbTemplates_->setFont(arial);
  cmbTemplates_->installEventFilter(this);
  // The activated signal comes from the user's choice alone, not from setCurrentIndex, so the flag
  // tells a picked template from one set by SelectTemplate.
  connect(cmbTemplates_, &QComboBox::activated, this, [this] { templatePicked_ = true; });

  ok_ = new QPushButton(this);
  ok_->setObjectName(QStringLiteral("OkButton"));
  ok_->setGeometry(TwipsRect(1680, 5040, 1335, 375));
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("CancelButton"));
  cancel_->setGeometry(TwipsRect(3203, 5040, 1335, 375));
  // Enter is the boxes' own key, never a default button's.
  for (QPushButton* b : {ok_, cancel_}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    b->installEventFilter(this);
  }
  connect(ok_, &QPushButton::clicked, this, [this] { OkButton_Click(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelButton_Click(); });

  // Loading.
  frame_[0]->setTitle(Text(1196, "Properties"));
  SetUserMode(bAdminMode);
  ok_->setText(Text(104, "OK"));
  cancel_->setText(Text(1054, "Cancel"));
  setWindowTitle(Text(1195, "Properties of this document"));
  txtDate_->setToolTip(Text(102, "Choose the date on which the document is added."));
  lblDate_->setText(Text(105, "Added:"));
  lblTemplate_->setText(Text(1062, "Template:"));
  // Must follow the building of the labels and the template box, because it writes to them
  // directly.
  InitForm();
}

void dlgEdit::Watch(QComboBox* box) {
  // Enter confirms or moves on; it must not add the typed text to the list.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->installEventFilter(this);
  // The inner line edit of an editable box receives key events itself, so watching the box alone
  // would miss Enter typed there. A box that is not editable has no line edit.
  if (box->lineEdit()) box->lineEdit()->installEventFilter(this);
}

void dlgEdit::InitForm() {
  QString name;
  // The call takes six words, but this dialog shows the first five.
  std::array<QString, 6> words;
  QString postal;
  QString notes;
  User::GetSearchDescriptionLabels(this, name, words, postal, notes, false);
  lblName_->setText(name);
  for (int i = 0; i < 5; ++i) lblWord_[i]->setText(words[i]);
  lblPostal_->setText(postal);
  lblNotes_->setText(notes);
  SetTemplates(capture::buildTemplateList().entries);
}

void dlgEdit::SetTemplates(const QStringList& entries) {
  QStringList list = entries;
  capture::setPredefinedEntry(list, false);
  // Refilling drops the current selection, so an earlier pick no longer counts and the flag is
  // reset with it.
  cmbTemplates_->clear();
  cmbTemplates_->addItems(list);
  templatePicked_ = false;
}

// Without an open database the lists stay as they were. Otherwise they are emptied before reading,
// so a failed read is logged and shown to the user and leaves every box without entries.
void dlgEdit::SetWords(dao::Database* db) {
  if (db == nullptr || !db->isOpen()) return;
  User::WriteLog(QStringLiteral("Set search words."), true, LOG_INFO);
  for (QComboBox* box : txtWord_) box->clear();
  for (QComboBox* box : cmbName_) box->clear();
  try {
    const QStringList words = archive::ReadWords(*db);
    for (QComboBox* box : txtWord_) box->addItems(words);
    for (QComboBox* box : cmbName_) box->addItems(words);
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Error setting search strings. Code: %1").arg(e.number()), true,
                   LOG_ERROR);
    User::ShowWarning(Text(536, "An error occurred while reading the search strings."), QString(),
                      e.number());
  }
  // Free-text boxes start empty rather than on the first word.
  for (QComboBox* box : txtWord_) {
    box->setCurrentIndex(-1);
    box->clearEditText();
  }
  // Box 0 is left out: it takes no free text, so it stays on the first word of its list.
  cmbName_[1]->setCurrentIndex(-1);
  cmbName_[1]->clearEditText();
}

void dlgEdit::SetEditable(bool editable) {
  editable_ = editable;
  ActiveCombo()->setEnabled(editable);
  for (QComboBox* box : txtWord_) box->setEnabled(editable);
  txtPostal_->setEnabled(editable);
  txtDate_->setEnabled(editable);
  // Read-only rather than disabled, so long notes can still be scrolled and selected.
  txtNotes_->setReadOnly(!editable);
  cancel_->setVisible(editable);
  if (!editable) {
    // With Cancel hidden, OK moves to the frame's right edge. In twips: 120 + 6015 - 1335 = 4800.
    const QRect frame = frame_[0]->geometry();
    ok_->move(frame.left() + frame.width() - ok_->width(), ok_->y());
  }
}

void dlgEdit::SetDate(const QDate& date) { txtDate_->setDate(date); }

QDate dlgEdit::Date() const { return txtDate_->date(); }

// The entries are read back from the box so that the returned index matches what it shows now. An
// empty box gets -1, meaning no selection, and the flag is cleared because the program made this
// choice.
void dlgEdit::SelectTemplate(const QString& name) {
  const capture::TemplateSelection at = capture::selectOcrTemplate(
      [this] {
        QStringList entries;
        for (int i = 0; i < cmbTemplates_->count(); ++i) entries << cmbTemplates_->itemText(i);
        return entries;
      }(),
      name);
  cmbTemplates_->setCurrentIndex(cmbTemplates_->count() > 0 ? at.index : -1);
  templatePicked_ = false;
}

QString dlgEdit::Name() const { return ActiveCombo()->currentText(); }

// While saving_ is set, both OK and Cancel are ignored, so a second click cannot close the dialog
// in the middle of a save. If SaveBeforeClosing returns false, the dialog stays open and Ok is
// unchanged.
void dlgEdit::OkButton_Click() {
  if (saving_) return;
  if (!User::SaveBeforeClosing(this, saving_, SaveOnOk)) return;
  // Set before hiding, so code that runs as the dialog closes already sees the outcome.
  Ok = true;
  hide();
  done(QDialog::Accepted);
}

void dlgEdit::CancelButton_Click() {
  if (saving_) return;
  Ok = false;
  hide();
  done(QDialog::Rejected);
}

// Accepts either the box or its inner line edit, as a key event can arrive from both. Returns -1
// for other widgets.
int dlgEdit::WordIndexOf(QObject* target) const {
  for (int i = 0; i < 5; ++i)
    if (target == txtWord_[i] || target == txtWord_[i]->lineEdit()) return i;
  return -1;
}

// Returns true when the key is used up and must go no further. Esc and F1 work from any target,
// while Enter depends on the field: in a name box it confirms, elsewhere it moves on. Enter in the
// notes returns false, so the text box still gets its line break.
bool dlgEdit::PreviewKey(QObject* target, QKeyEvent* key) {
  if (key->key() == Qt::Key_Escape) {
    CancelButton_Click();
    return true;
  }
  if (key->key() == Qt::Key_F1) {
    AppHelp::ShowHelp(this, QStringLiteral("properties.htm"));
    return true;
  }
  if (IsEnter(key)) {
    const bool inNameBox = target == cmbName_[0] || target == cmbName_[1] ||
                           target == cmbName_[1]->lineEdit();
    if (inNameBox) {
      OkButton_Click();
      return true;
    }
    const int word = WordIndexOf(target);
    // Enter walks down the words: from box 0 to box 1, and from box 4, the last, to the postal
    // code, which in turn leads to the notes.
    if (word >= 0) {
      if (word < 4)
        txtWord_[word + 1]->setFocus();
      else
        txtPostal_->setFocus();
      return true;
    }
    if (target == txtPostal_) {
      txtNotes_->setFocus();
      return true;
    }
  }
  // The mask ignores modifiers such as the keypad flag but demands Ctrl alone: Ctrl+Shift+A is not
  // taken here.
  if (target == txtNotes_ && key->key() == Qt::Key_A &&
      (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                           Qt::MetaModifier)) == Qt::ControlModifier) {
    txtNotes_->selectAll();
    return true;
  }
  return false;
}

bool dlgEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress)
    return PreviewKey(watched, static_cast<QKeyEvent*>(event));
  // Esc and Ctrl+A must reach the preview rather than a shortcut.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Accepting the override makes Qt send the key as an ordinary KeyPress, which then comes back
    // through this filter to PreviewKey.
    if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_F1) event->accept();
  }
  return QDialog::eventFilter(watched, event);
}

// Gets keys the focused widget did not use. With the dialog itself as target, PreviewKey can match
// just Esc and F1.
void dlgEdit::keyPressEvent(QKeyEvent* event) {
  if (PreviewKey(this, event)) return;
  // Whatever Enter reaches the dialog itself is swallowed: no default button.
  if (event->key() == Qt::Key_Escape || IsEnter(event)) return;
  QDialog::keyPressEvent(event);
}

void dlgEdit::closeEvent(QCloseEvent* event) {
  // The caller owns the dialog: closing cancels and hides it.
  if (isVisible()) CancelButton_Click();
  // Ignored in every case, so closing is done by CancelButton_Click alone. During a save that
  // returns early, and the window stays open.
  event->ignore();
}

void dlgEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A one-time request: the flag is cleared as it is honoured, so later showings leave the focus
  // alone unless it is set again.
  if (ProtectedScroll) {
    ProtectedScroll = false;
    txtNotes_->setFocus();
  }
}
