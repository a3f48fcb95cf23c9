/*
 * Builds the recognition options dialog once and lays it out anew for each use, as the question
 * after a scan or as the options of a run the user starts. The widgets hold the user's choices;
 * options_ and templates_ are copies that go to the widgets through showOptions and showTemplates,
 * and readOptions brings the choices back. SetState belongs before a showing, since it picks the
 * layout, rebuilds the template list and clears m_bOk. OK, Cancel, Esc and closing merely hide the
 * form, so the caller reads m_bOk once exec() returns. The reader edition gets the same widgets
 * without engine, stored options or template list.
 */
#include "capture/frm_ocr.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "capture/ocr_engine_start.h"
#include "foundations/app_help.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/sys_operations.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"

namespace {

// Adding a half before the cut to int rounds to the nearest pixel, which holds for the
// non-negative measures used here. At 15 twips to the pixel, 4935 gives 329.
int px(double twips) { return int(ui::twipsToPixelsX(twips) + 0.5); }
int py(double twips) { return int(ui::twipsToPixelsY(twips) + 0.5); }
// The four values are rounded one by one, so a right edge can lie a pixel off the rounded sum of
// left and width.
QRect design(int l, int t, int w, int h) { return QRect(px(l), py(t), px(w), py(h)); }

// Qt widgets inherit font attributes from their parent, so the labels and boxes put into such a
// frame turn bold as well and need more room.
QGroupBox* boldFrame(QWidget* parent, const QString& name) {
  auto* box = new QGroupBox(parent);
  box->setObjectName(name);
  QFont f = box->font();
  f.setBold(true);
  box->setFont(f);
  return box;
}

// The parent owns the new widget, so the form's pointers need no delete. The place counts from
// that parent's corner, not from the dialog's.
template <typename W>
W* make(QWidget* parent, const QString& name, const QRect& place) {
  auto* w = new W(parent);
  w->setObjectName(name);
  w->setGeometry(place);
  return w;
}

QString T(int id, const char* text) { return Lanuage::GetText(id, QString::fromUtf8(text)); }

}  // namespace

frmOcr::frmOcr(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmOcr"));
  // Fixed dialog border, no minimise, maximise or close item.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  makeControls();
  // The driver reports through these hooks and the form turns them into message boxes. The boxes
  // belong to parentWidget() because this form is already hidden once OK has been pressed.
  driver.hooks.templateErrorBox = [this] {
    ui::MsgBox(T(1047,
                 "There was an error loading the specified template. OCR will be applied to "
                 "the document instead of the region."),
               QMessageBox::Warning, QMessageBox::Ok, T(667, "Error..."), QMessageBox::NoButton,
               parentWidget());
  };
  // The first %s takes the folder that could not be made, the second the one used instead.
  driver.hooks.cannotMakeFolder = [this](const QString& folder, const QString& temp) {
    ui::MsgBox(Lanuage::FormatText(T(1044,
                                     "The directory selected for OCR export '%s' could not "
                                     "be created.%nThe document(s) will be exported to '%s' "
                                     "instead."),
                                   {folder, temp}),
               QMessageBox::Warning, QMessageBox::Ok, QString(), QMessageBox::NoButton,
               parentWidget());
  };
  driver.hooks.nothingToDoBox = [this] {
    ui::MsgBox(T(1048, "Text recognition has already been applied to all selected documents."),
               QMessageBox::Information, QMessageBox::Ok, T(1049, "Text recognition..."),
               QMessageBox::NoButton, parentWidget());
  };
  // The hook's text is dropped: the user gets the same message whatever the driver passes.
  driver.hooks.runErrorBox = [this](const QString&) {
    ui::MsgBox(
        T(1039, "OCR could not be initialised. Please verify that it is installed correctly."),
        QMessageBox::Warning, QMessageBox::Ok, T(1040, "OCR Add-on"), QMessageBox::NoButton,
        parentWidget());
  };

  if constexpr (!ReaderEdition) {
    User::WriteLog(QStringLiteral("OCR: Loading engine"), true, LOG_ERROR);
    // The stored options must reach the widgets before SetState runs, because SetState starts by
    // reading the widgets back into options_. Without showOptions the unticked boxes of a new form
    // would replace what was just loaded.
    capture::loadOcrOptions(options_);
    showOptions();
    SetState(true, false, false, 0, false);
    // Both layouts share this width; SetState sets only the height.
    setFixedWidth(px(5250));
    SetTemplateMode();
  }
  m_bOk = false;
}

// Of the two unloading paths only Form_Unload waits for an engine start still under way, so that
// one comes first where a start may be running.
frmOcr::~frmOcr() {
  if (!unloaded_ && !ReaderEdition)
    User::WriteLog(QStringLiteral("OCR: Unloading engine"), true, LOG_ERROR);
}

void frmOcr::Form_Unload() {
  if (unloaded_) return;
  // Set before the rest, so that a second call and the destructor log nothing more.
  unloaded_ = true;
  if (!isHidden()) {
    // A question still open at the end is left as cancelled.
    m_bOk = false;
    // Hiding a dialog shown with exec() ends its event loop, so the waiting caller goes on and
    // finds m_bOk False.
    hide();
  }
  if constexpr (!ReaderEdition) {
    // A start still under way ends first, so that its answer is logged
    // before the engine's unloading and not after the program's last lines.
    capture::waitForOcrEngine();
    User::WriteLog(QStringLiteral("OCR: Unloading engine"), true, LOG_ERROR);
  }
}

// Creates the widgets with their texts and first positions. The bottom buttons and the template
// list get their final places from SetState, which must therefore run later.
void frmOcr::makeControls() {
  setWindowTitle(T(1052, "OCR Settings"));
  Frame[0] = boldFrame(this, QStringLiteral("Frame0"));
  Frame[1] = boldFrame(this, QStringLiteral("Frame1"));
  // Both frames start at the same corner and overlap; SetState shows one and hides the other.
  Frame[0]->setGeometry(8, 8, px(4935), py(2775));
  Frame[1]->setGeometry(8, 8, px(4935), py(3975));

  lblOcrInfo0 = make<QLabel>(Frame[0], QStringLiteral("lblOcrInfo0"), design(240, 360, 4575, 615));
  lblOcrInfo0->setWordWrap(true);
  lblOcrInfo0->setText(T(1203,
                         "The use of text recognition (OCR) creates the possibility to find "
                         "documents by their contents. It is also possible to apply rext "
                         "recognition at a later time."));
  chkCreateSearchIndex = make<QCheckBox>(Frame[0], QStringLiteral("chkCreateSearchIndex"),
                                         design(240, 1200, 4215, 375));
  chkCreateSearchIndex->setText(
      T(1204, "Apply text recognition (OCR) immediately after this scan session."));
  lblTemplate[0] =
      make<QLabel>(Frame[0], QStringLiteral("lblTemplate0"), design(240, 1800, 855, 255));
  chkDontAsk =
      make<QCheckBox>(Frame[0], QStringLiteral("chkDontAsk"), design(240, 2280, 4455, 375));
  chkDontAsk->setText(T(1205, "Make this the default setting and don't ask this question again."));

  Label1_0 = make<QLabel>(Frame[1], QStringLiteral("Label1_0"), design(120, 360, 4695, 615));
  Label1_0->setWordWrap(true);
  Label1_0->setText(T(1200,
                      "When textrecognition(OCR) has been applied to documents they can be "
                      "found at a later time by searching for their contents."));
  FrameSub[0] = boldFrame(Frame[1], QStringLiteral("FrameSub0"));
  FrameSub[0]->setGeometry(design(120, 960, 4695, 855));
  FrameSub[0]->setTitle(T(1198, "Templates"));
  lblTemplate[1] =
      make<QLabel>(FrameSub[0], QStringLiteral("lblTemplate1"), design(240, 360, 855, 255));
  FrameSub[1] = boldFrame(Frame[1], QStringLiteral("FrameSub1"));
  FrameSub[1]->setGeometry(design(120, 1920, 4695, 1815));
  FrameSub[1]->setTitle(T(1199, "Options"));
  chkUnprocessedOnly = make<QCheckBox>(FrameSub[1], QStringLiteral("chkUnprocessedOnly"),
                                       design(240, 360, 4335, 375));
  chkUnprocessedOnly->setText(
      T(1201, "Only documents where textrecognition has not yet been applied"));
  chkExport =
      make<QCheckBox>(FrameSub[1], QStringLiteral("chkExport"), design(240, 840, 4215, 375));
  chkExport->setText(T(1202, "Also store recognized text in a text file in the following folder:"));
  txtExpFolder =
      make<QLineEdit>(FrameSub[1], QStringLiteral("txtExpFolder"), design(600, 1320, 3375, 300));
  cmdBrowse =
      make<QPushButton>(FrameSub[1], QStringLiteral("cmdBrowse"), design(4080, 1320, 375, 345));
  cmdBrowse->setText(QStringLiteral("..."));
  QFont bold = cmdBrowse->font();
  bold.setBold(true);
  cmdBrowse->setFont(bold);
  // Push buttons in a dialog are auto-default, so without this a focused browse button would take
  // over from OK as the default button. Cancel and Help are treated alike.
  cmdBrowse->setAutoDefault(false);
  for (QLabel* l : lblTemplate) l->setText(T(921, "Template:"));

  // One list serves both layouts, so it belongs to the dialog and not to a frame. It is therefore
  // neither hidden nor disabled along with a frame, and SetState has to place, enable and raise it
  // separately.
  cmbTemplates =
      make<QComboBox>(this, QStringLiteral("cmbTemplates"), design(1320, 1440, 3375, 315));
  cmbTemplates->setEditable(false);
  cbOk = make<QPushButton>(this, QStringLiteral("cbOk"), design(480, 4200, 1215, 375));
  cbOk->setText(T(1053, "OK"));
  cbOk->setDefault(true);
  cbCancel = make<QPushButton>(this, QStringLiteral("cbCancel"), design(1920, 4200, 1215, 375));
  cbCancel->setText(T(1054, "Cancel"));
  cbCancel->setAutoDefault(false);
  cbHelp = make<QPushButton>(this, QStringLiteral("cbHelp"), design(3360, 4200, 1215, 375));
  cbHelp->setText(QStringLiteral("Help"));
  cbHelp->setAutoDefault(false);

  // The reader never runs recognition: its OK and browse buttons do nothing.
  if constexpr (!ReaderEdition) {
    connect(cbOk, &QPushButton::clicked, this, &frmOcr::cbOk_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmOcr::cmdBrowse_Click);
  }
  connect(cbCancel, &QPushButton::clicked, this, &frmOcr::cbCancel_Click);
  connect(cbHelp, &QPushButton::clicked, this, &frmOcr::cbHelp_Click);
  // clicked comes from the user's act and not from setChecked, so code that sets the box has to
  // call exportFollows itself, as showOptions does.
  connect(chkExport, &QCheckBox::clicked, this, [this] { exportFollows(); });
}

bool frmOcr::InitialiseOcrEngine(std::intptr_t mainWindow,
                                 const std::function<void(bool)>& barcodeEnabled,
                                 const std::function<void()>& setCaption) {
  if constexpr (ReaderEdition) {
    // The reader never loads the engine library.
    g_bOcrInitialised = false;
    g_bOcrAvailable = false;
    return true;
  }
  // Returns only when the engine has answered, then runs the callbacks at once; either may be
  // empty. Barcodes need both ready and g_bOcrAvailable, while the return value is ready alone.
  const bool ready = capture::initialiseOcrEngine(mainWindow);
  if (barcodeEnabled) barcodeEnabled(ready && g_bOcrAvailable);
  if (setCaption) setCaption();
  return ready;
}

void frmOcr::StartOcrEngine(std::intptr_t mainWindow,
                            const std::function<void(bool)>& barcodeEnabled,
                            const std::function<void()>& setCaption) {
  // In the reader neither callback runs, so barcode state and title stay as the caller set them.
  if constexpr (ReaderEdition) {
    g_bOcrInitialised = false;
    g_bOcrAvailable = false;
    return;
  }
  // The callbacks are captured by value, since the caller's function objects may be gone when the
  // engine answers. g_bOcrAvailable is read at that later moment.
  capture::startOcrEngine(mainWindow, this, [barcodeEnabled, setCaption](bool ready) {
    if (barcodeEnabled) barcodeEnabled(ready && g_bOcrAvailable);
    if (setCaption) setCaption();
  });
}

void frmOcr::SetState(bool bScanSession, bool bMultiSelection, bool bSelection, std::uint8_t nState,
                      bool bAllowPredefined) {
  // Reading the widgets first carries choices not yet saved into the new layout; setOcrState then
  // adapts them before they are shown again.
  options_ = readOptions();
  capture::setOcrState(options_, bScanSession, bMultiSelection, bSelection, nState);
  showOptions();
  if (bScanSession) {
    Frame[0]->setTitle(T(1187, "Text recognition (OCR)"));
    Frame[0]->show();
    Frame[1]->hide();
    cbOk->move(88, 200);
    cbCancel->move(cbCancel->x(), 200);
    // The question offers no Cancel button, but Esc still ends it through reject() with m_bOk
    // False.
    cbCancel->hide();
    cbHelp->move(176, 200);
    setFixedHeight(py(3855));
    placeTemplateList(lblTemplate[0], 80, 128, 313);
    // A manual layout before this one may have disabled the shared list, and showOptions sets its
    // state for the manual layout only.
    cmbTemplates->setEnabled(true);
  } else {
    // An empty caption leaves the title of the previous call in place.
    if (!options_.manualCaption.isEmpty()) Frame[1]->setTitle(options_.manualCaption);
    Frame[0]->hide();
    Frame[1]->show();
    // The paragraph above the templates may need more lines at the
    // desktop's font than designed: what lies below it moves down with it.
    const int need = Label1_0->heightForWidth(Label1_0->width());
    // With 15 twips to the pixel the label starts at 24 and the templates at 64. A text 50 pixels
    // high gives 24 + 50 + 2 - 64 = 12, so everything below moves down by 12; up to 38 pixels
    // nothing moves.
    const int grow = std::max(0, Label1_0->y() + need + 2 - design(120, 960, 0, 0).y());
    Label1_0->resize(Label1_0->width(), std::max(py(615), need));
    // Positions are taken from the design each time and not from where the widgets stand, so
    // repeated calls do not add up.
    FrameSub[0]->move(FrameSub[0]->x(), design(120, 960, 0, 0).y() + grow);
    FrameSub[1]->move(FrameSub[1]->x(), design(120, 1920, 0, 0).y() + grow);
    Frame[1]->resize(Frame[1]->width(), py(3975) + grow);
    cbOk->move(36, 288 + grow);
    cbCancel->move(132, 288 + grow);
    cbCancel->show();
    cbHelp->move(228, 288 + grow);
    setFixedHeight(py(5175) + grow);
    placeTemplateList(lblTemplate[1], 88, 96 + grow, 313);
  }
  cmbTemplates->raise();
  m_bOk = false;
  // The list is rebuilt before the predefined entry is added or removed, because the rebuild
  // replaces the entries.
  SetTemplateMode();
  SetPredefinedEntry(bAllowPredefined);
}

void frmOcr::placeTemplateList(QLabel* label, int x, int y, int right) {
  // The list starts where its label's text ends at the least: laid over the
  // label it would hide the end of "Template:".
  const int labelEnd = label->mapTo(this, QPoint(0, 0)).x() +
                       label->fontMetrics().horizontalAdvance(label->text()) + px(60);
  // At 15 twips to the pixel, a label at 24 with 50 pixels of text and a gap of 4 ends at 78, so a
  // list meant for 80 stays there. With 70 pixels of text it starts at 98 and becomes 18 narrower.
  // The width stops at 1500 twips, and beyond that the list runs past `right`.
  const int left = std::max(x, labelEnd);
  cmbTemplates->setGeometry(left, y, std::max(right - left, px(1500)), cmbTemplates->height());
}

capture::OcrOptions frmOcr::readOptions() const {
  // Starts from a copy because only these five fields have a widget; the others, such as layout
  // and manualCaption, pass through unchanged.
  capture::OcrOptions o = options_;
  o.createSearchIndex = chkCreateSearchIndex->isChecked();
  o.dontAsk = chkDontAsk->isChecked();
  o.unprocessedOnly = chkUnprocessedOnly->isChecked();
  o.exportToFile = chkExport->isChecked();
  o.exportFolder = txtExpFolder->text();
  return o;
}

void frmOcr::showOptions() {
  chkCreateSearchIndex->setChecked(options_.createSearchIndex);
  chkDontAsk->setChecked(options_.dontAsk);
  chkUnprocessedOnly->setChecked(options_.unprocessedOnly);
  chkUnprocessedOnly->setEnabled(options_.layout == capture::OcrDialogLayout::Question ||
                                 options_.unprocessedOnlyEnabled);
  chkExport->setChecked(options_.exportToFile);
  txtExpFolder->setText(options_.exportFolder);
  exportFollows();
  if (options_.layout == capture::OcrDialogLayout::Manual) {
    FrameSub[0]->setEnabled(options_.templatesEnabled);
    cmbTemplates->setEnabled(options_.templatesEnabled);
    lblTemplate[1]->setEnabled(options_.templatesEnabled);
  }
}

void frmOcr::exportFollows() {
  txtExpFolder->setEnabled(chkExport->isChecked());
  cmdBrowse->setEnabled(chkExport->isChecked());
}

// Saves what the widgets show at this moment and leaves m_bOk and options_ alone, unlike
// cbOk_Click.
void frmOcr::SaveOptions() {
  capture::saveOcrOptions(readOptions(), cmbTemplates->currentIndex(), cmbTemplates->currentText());
}

// The selection in the list is given up for the one the new list brings.
void frmOcr::SetTemplateMode() {
  templates_ = capture::buildTemplateList();
  m_nTemplateMode = templates_.templateMode;
  showTemplates();
}

void frmOcr::showTemplates() {
  // Clearing and refilling change the current index several times; blocking keeps those steps from
  // anything connected to the list.
  const QSignalBlocker block(cmbTemplates);
  cmbTemplates->clear();
  cmbTemplates->addItems(templates_.entries);
  // With a selection out of range, Qt's own choice stays: the first entry, or none in an empty
  // list.
  if (templates_.selected >= 0 && templates_.selected < cmbTemplates->count()) {
    cmbTemplates->setCurrentIndex(templates_.selected);
  }
}

void frmOcr::SetPredefinedEntry(bool bAdd) {
  if constexpr (ReaderEdition) return;
  const QString current = cmbTemplates->currentText();
  capture::setPredefinedEntry(templates_.entries, bAdd);
  // The selection is kept by its text, since an entry added or removed shifts the indices: a
  // template at 1 moves to 2 when the predefined entry takes place 1. A text that is gone gives
  // -1, raised to 0.
  templates_.selected = std::max<int>(0, int(templates_.entries.indexOf(current)));
  showTemplates();
}

bool frmOcr::TPGSetTemplate(const QString& name, QComboBox* list) {
  if (list == nullptr) list = cmbTemplates;
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
  // Searches the entries the list shows, so it also works for a list outside this form. The index
  // is applied even when the name was not found; templates_ follows only for the form's own list.
  const capture::TemplateSelection found = capture::selectOcrTemplate(entries, name);
  if (list->count() > 0) list->setCurrentIndex(found.index);
  if (list == cmbTemplates) templates_.selected = list->currentIndex();
  return found.found;
}

void frmOcr::cbCancel_Click() { reject(); }

// Esc arrives here too, through QDialog. Since OK also just hides the form, the result of exec()
// does not tell the two apart; m_bOk does.
void frmOcr::reject() {
  m_bOk = false;
  hide();
}

void frmOcr::cbHelp_Click() { AppHelp::ShowHelp(this, m_sHelpTopic); }

void frmOcr::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    cbHelp_Click();
    event->accept();
    return;
  }
  // QDialog turns Esc into reject() and Enter into a press of the default button.
  QDialog::keyPressEvent(event);
}

void frmOcr::closeEvent(QCloseEvent* event) {
  // The form stays loaded until the program ends: closing it only hides it.
  event->ignore();
  // A form already hidden keeps its m_bOk, so a late close request does not turn an accepted OK
  // into a cancel.
  if (isVisible()) {
    m_bOk = false;
    hide();
  }
}
