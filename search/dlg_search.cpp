/*
 * Builds and drives the search dialog, which has two faces in one window: the advanced one with
 * its many fields and the simple one with a single text. Buttons and keys end in the same
 * handlers, and the dialog's result is the search mode: 0 cancelled, 1 advanced, 2 simple. Search
 * and SimpleSearch hand the fields to the engines. The flag m_bEmptyFields ties edits, Refresh and
 * showEvent together: while it is set, showing the dialog reads the date range from the archive
 * again.
 */
#include "search/dlg_search.h"

#include <utility>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include "folders/list_view.h"
#include <QVBoxLayout>
#include <limits>
#include <stdexcept>

#include "folders/folder_paths.h"
#include "folders/main_folders.h"
#include "foundations/app_help.h"
#include "foundations/custom_date.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/private_temp.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/ecf_folder_state.h"
#include "foundations/program_state/program_globals.h"
#include "platform/ui/twips.h"
#include "search/find_path.h"
#include "search/search_engines.h"
#include "search/search_hooks.h"

namespace search {
// One set of hooks for the whole process, made at the first call. A hook may be unset, so the
// dialog tests each one before calling it.
SearchHooks& Hooks() {
  static SearchHooks hooks;
  return hooks;
}
}  // namespace search

namespace {

// The faces' sizes: 6330 x 7530 and 6240 x 2175 twips.
QSize faceSize(bool advanced) {
  // A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel: the advanced face is 422 x 502
  // pixels and the simple one 416 x 145.
  const double w = advanced ? 6330 : 6240;
  const double h = advanced ? 7530 : 2175;
  return QSize(qRound(ui::twipsToPixelsX(w)), qRound(ui::twipsToPixelsY(h)));
}

QString text(int number, const char* fallback) {
  return Lanuage::GetText(number, QString::fromUtf8(fallback));
}

// An editable box whose list holds the predefined words; Enter never adds
// the typed text to the list.
QComboBox* wordBox(QWidget* parent, const QString& name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

QDateEdit* datePicker(QWidget* parent, const QString& name) {
  auto* picker = new QDateEdit(parent);
  picker->setObjectName(name);
  // Qt's default minimum (1752) would leave old documents out of the range.
  picker->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
  picker->setCalendarPopup(true);
  picker->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
  // The row also holds the postal code and a second picker; the minimum keeps the layout from
  // squeezing a date until it is cut off.
  picker->setMinimumWidth(picker->sizeHint().width());
  return picker;
}

// Sets one part of a date: a part that does not fit leaves the date as is.
QDate withYear(const QDate& d, const QString& part) {
  bool ok = false;
  const int y = part.toInt(&ok);
  const QDate n(y, d.month(), d.day());
  // Text that is no number gives ok = false. Year 2023 on 29 February 2024 makes no valid date, so
  // the old date is kept. The test for y >= 1 is needed because QDate also accepts negative years.
  return ok && y >= 1 && n.isValid() ? n : d;
}
QDate withMonth(const QDate& d, const QString& part) {
  bool ok = false;
  const int m = part.toInt(&ok);
  const QDate n(d.year(), m, d.day());
  return ok && n.isValid() ? n : d;
}
QDate withDay(const QDate& d, const QString& part) {
  bool ok = false;
  const int day = part.toInt(&ok);
  const QDate n(d.year(), d.month(), day);
  return ok && n.isValid() ? n : d;
}

// Day 1 first, so every intermediate year and month is valid.
void setPicker(QDateEdit* picker, const QString& ymd) {
  // Takes a date as eight digits. With the picker on 31-01-2024 and ymd "20230215", the steps are
  // 01-01-2024, 01-01-2023, 01-02-2023 and 15-02-2023. Without the first step the month would be
  // refused, as 31 February does not exist, and the result would be 15-01-2023.
  QDate d = picker->date();
  d = QDate(d.year(), d.month(), 1);
  d = withYear(d, ymd.left(4));
  d = withMonth(d, ymd.mid(4, 2));
  d = withDay(d, ymd.right(2));
  picker->setDate(d);
  picker->update();
}

// The oldest and the newest stored date, each today when there is none. One
// pass over the table gives both: every row's date is compared in the
// archive's collation, which costs on a large archive.
std::pair<QString, QString> storedDateRange() {
  const QString today = CustomDate::DateToYMD(QDate::currentDate());
  if (g_sOpenDatabase.isEmpty()) return {today, today};
  const auto orToday = [&](const QVariant& v) {
    // MIN and MAX over an empty table still return one row, with nulls in it, so an empty archive
    // ends up here and not at the eof test.
    return v.isNull() || !v.isValid() ? today : v.toString();
  };
  try {
    dao::Recordset rs = g_dbMain.openForwardOnly(
        QStringLiteral("SELECT MIN(Date) AS MINDATE, MAX(Date) AS MAXDATE FROM Folders"));
    if (rs.eof()) return {today, today};
    return {orToday(rs.field(0).value()), orToday(rs.field(1).value())};
  } catch (const dao::DaoError&) {
    // A failed read is treated like an empty archive, so the pickers still get a usable range.
    return {today, today};
  }
}

}  // namespace

dlgSearch::dlgSearch(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("dlgSearch"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // Comes first because the steps after it write to the controls made here.
  buildControls();
  // Load steps, each going on when one fails.
  SetUserMode(search::Hooks().adminMode && search::Hooks().adminMode());
  if (search::Hooks().mainFolders) {
    if (folders::MainFolders* part = search::Hooks().mainFolders()) {
      mainFolders = part;
      // Both lists belong to the main window part. EnableSearchInputs swaps them during a search
      // and does without them when they are null.
      lvFakeRef = part->lvFake;
      lvRealRef = part->lvSearchResults;
    }
  }
  setCaptions();
  bool defaults = false;
  SetSearchDescription(defaults);
  User::AddCaptionHost(this);
  RefreshButton_Click();
  // No animation label is set yet at this point, so this call just writes the clip to its file.
  InitAvi();
  // The fields now hold nothing typed by the user, so the first showing reads the date range.
  m_bEmptyFields = true;
  cmdSimpleSearch_Click();
  EnableContents(search::Hooks().contentsAvailable && search::Hooks().contentsAvailable());
  // Connected last, so nothing set while loading reaches these handlers.
  watchUserEdits();
}

dlgSearch::~dlgSearch() {
  User::RemoveCaptionHost(this);
  // The clip is a private copy made by InitAvi, so it goes with the dialog.
  if (!aviFile_.isEmpty() && QFile::exists(aviFile_)) QFile::remove(aviFile_);
}

// Stacks the advanced face, its button row and the simple face in one column; setFace later shows
// one face and hides the other. The steps at the end, the click handlers and the key filter, rely
// on the controls made before them. Captions are filled in elsewhere.
void dlgSearch::buildControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 8, 8, 8);
  // Each face has a fixed size; the layout only places the controls.
  outer->setSizeConstraint(QLayout::SetNoConstraint);
  outer->setSpacing(4);

  // Advanced face.
  Frame[0] = new QWidget(this);
  Frame[0]->setObjectName(QStringLiteral("Frame(0)"));
  auto* adv = new QVBoxLayout(Frame[0]);
  adv->setContentsMargins(0, 0, 0, 0);
  adv->setSpacing(2);
  frameProperties = new QGroupBox(Frame[0]);
  frameProperties->setObjectName(QStringLiteral("frameProperties"));
  auto* props = new QGridLayout(frameProperties);
  props->setContentsMargins(8, 4, 8, 4);
  props->setVerticalSpacing(3);
  props->setHorizontalSpacing(4);
  props->setColumnStretch(1, 1);
  auto label = [this](QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
  };
  lblName = label(frameProperties, QStringLiteral("lblName"));
  txtName = wordBox(frameProperties, QStringLiteral("txtName"));
  props->addWidget(lblName, 0, 0);
  props->addWidget(txtName, 0, 1, 1, 5);
  for (int i = 0; i < 4; ++i) {
    lblWord[i] = label(frameProperties, QStringLiteral("lblWord(%1)").arg(i));
    txtWord[i] = wordBox(frameProperties, QStringLiteral("txtWord(%1)").arg(i));
    // Row 0 holds the name, so the four words take rows 1 to 4, and the postal code and dates
    // follow in row 5.
    props->addWidget(lblWord[i], 1 + i, 0);
    props->addWidget(txtWord[i], 1 + i, 1, 1, 5);
  }
  lblPostal = label(frameProperties, QStringLiteral("lblPostal"));
  txtPostal = new QLineEdit(frameProperties);
  txtPostal->setObjectName(QStringLiteral("txtPostal"));
  txtPostal->setMinimumWidth(30);
  lblDateBetween = label(frameProperties, QStringLiteral("lblDateBetween"));
  dtFrom = datePicker(frameProperties, QStringLiteral("dtFrom"));
  lblTo = label(frameProperties, QStringLiteral("lblTo"));
  dtTo = datePicker(frameProperties, QStringLiteral("dtTo"));
  props->addWidget(lblPostal, 5, 0);
  props->addWidget(txtPostal, 5, 1);
  props->addWidget(lblDateBetween, 5, 2);
  props->addWidget(dtFrom, 5, 3);
  props->addWidget(lblTo, 5, 4);
  props->addWidget(dtTo, 5, 5);
  lblNotes = label(frameProperties, QStringLiteral("lblNotes"));
  txtNotes = new QPlainTextEdit(frameProperties);
  txtNotes->setObjectName(QStringLiteral("txtNotes"));
  txtNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Room for three lines of text plus 8 pixels for the borders: with a line spacing of 16 that is
  // 56 pixels.
  txtNotes->setFixedHeight(3 * fontMetrics().lineSpacing() + 8);
  props->addWidget(lblNotes, 6, 0, Qt::AlignTop);
  props->addWidget(txtNotes, 6, 1, 1, 5);
  adv->addWidget(frameProperties);

  frameContents = new QGroupBox(Frame[0]);
  frameContents->setObjectName(QStringLiteral("frameContents"));
  auto* cont = new QGridLayout(frameContents);
  cont->setContentsMargins(8, 4, 8, 4);
  cont->setVerticalSpacing(3);
  lblContents = label(frameContents, QStringLiteral("lblContents"));
  lblContents->setWordWrap(true);
  txtOcr = new QPlainTextEdit(frameContents);
  txtOcr->setObjectName(QStringLiteral("txtOcr"));
  txtOcr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtOcr->setFixedHeight(2 * fontMetrics().lineSpacing() + 8);
  lblBarcode = label(frameContents, QStringLiteral("lblBarcode"));
  txtBarcode = new QLineEdit(frameContents);
  txtBarcode->setObjectName(QStringLiteral("txtBarcode"));
  cont->addWidget(lblContents, 0, 0, 1, 2);
  cont->addWidget(txtOcr, 1, 0, 1, 2);
  cont->addWidget(lblBarcode, 2, 0);
  cont->addWidget(txtBarcode, 2, 1);
  adv->addWidget(frameContents);

  auto check = [this](const QString& name) {
    auto* c = new QCheckBox(Frame[0]);
    c->setObjectName(name);
    return c;
  };
  cbFoldersOnly = check(QStringLiteral("cbFoldersOnly"));
  cbExact = check(QStringLiteral("cbExact"));
  cbThisFolderOnly = check(QStringLiteral("cbThisFolderOnly"));
  for (QCheckBox* c : {cbFoldersOnly, cbExact, cbThisFolderOnly}) adv->addWidget(c);
  outer->addWidget(Frame[0]);

  auto button = [this](QWidget* parent, const QString& name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them. Here Enter is left to the one default button, OkButton(1), and to the event
    // filter.
    b->setAutoDefault(false);
    return b;
  };
  frameBtn = new QFrame(this);
  frameBtn->setObjectName(QStringLiteral("frameBtn"));
  auto* btns = new QHBoxLayout(frameBtn);
  btns->setContentsMargins(0, 0, 0, 0);
  cmdSimpleSearch = button(frameBtn, QStringLiteral("cmdSimpleSearch"));
  RefreshButton = button(frameBtn, QStringLiteral("RefreshButton"));
  OkButton[0] = button(frameBtn, QStringLiteral("OkButton(0)"));
  CancelButton[0] = button(frameBtn, QStringLiteral("CancelButton(0)"));
  HelpButton[0] = button(frameBtn, QStringLiteral("HelpButton(0)"));
  for (QPushButton* b : {cmdSimpleSearch, RefreshButton, OkButton[0], CancelButton[0], HelpButton[0]})
    btns->addWidget(b);
  outer->addWidget(frameBtn);

  // Simple face.
  auto* simple = new QGroupBox(this);
  Frame[1] = simple;
  simple->setObjectName(QStringLiteral("Frame(1)"));
  auto* sl = new QGridLayout(simple);
  lblSearch = label(simple, QStringLiteral("lblSearch"));
  txtSimpleSearch = new QLineEdit(simple);
  // A client's text of any length reaches the search whole.
  txtSimpleSearch->setMaxLength(std::numeric_limits<int>::max());
  txtSimpleSearch->setObjectName(QStringLiteral("txtSimpleSearch"));
  sl->addWidget(lblSearch, 0, 0);
  sl->addWidget(txtSimpleSearch, 0, 1, 1, 3);
  auto* row = new QHBoxLayout;
  cmdAdvSearch = button(simple, QStringLiteral("cmdAdvSearch"));
  OkButton[1] = button(simple, QStringLiteral("OkButton(1)"));
  OkButton[1]->setDefault(true);
  CancelButton[1] = button(simple, QStringLiteral("CancelButton(1)"));
  HelpButton[1] = button(simple, QStringLiteral("HelpButton(1)"));
  for (QPushButton* b : {cmdAdvSearch, OkButton[1], CancelButton[1], HelpButton[1]}) row->addWidget(b);
  sl->addLayout(row, 1, 0, 1, 4);
  outer->addWidget(simple);

  // No failure may leave a click handler.
  auto onClick = [this](QPushButton* b, std::function<void()> action) {
    // Qt does not support exceptions passing through its event loop, so they are caught and logged
    // inside the slot. With the dialog as context, the connection ends when the dialog does.
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] {
      try {
        action();
      } catch (const std::exception& e) {
        User::WriteLog(QString::fromUtf8(e.what()), true, LOG_ERROR);
      }
    });
  };
  for (int i = 0; i < 2; ++i) {
    onClick(OkButton[i], [this, i] { OkButton_Click(i); });
    onClick(CancelButton[i], [this, i] { CancelButton_Click(i); });
    onClick(HelpButton[i], [this, i] { HelpButton_Click(i); });
  }
  onClick(RefreshButton, [this] { RefreshButton_Click(); });
  onClick(cmdAdvSearch, [this] { cmdAdvSearch_Click(); });
  onClick(cmdSimpleSearch, [this] { cmdSimpleSearch_Click(); });

  // The dialog sees every key before its controls.
  installEventFilter(this);
  // The search for children is recursive and covers what exists now, including the line edits
  // inside the combo boxes. A control added after this line would bypass the key handling.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void dlgSearch::setCaptions() {
  setWindowTitle(text(401, "Search"));
  frameProperties->setTitle(text(1103, "Properties"));
  frameContents->setTitle(text(1104, "Contents"));
  lblContents->setText(text(1184, "Documenten terugvinden op inhoud. Klik op help voor een "
                                  "uitvoerige uitleg"));
  lblBarcode->setText(text(1185, "Barcode-nummer:"));
  lblTo->setText(text(404, "Until"));
  lblDateBetween->setText(text(405, "Date:"));
  cbFoldersOnly->setText(text(406, "Alleen mappen zoeken"));
  RefreshButton->setText(text(407, "&Vernieuwen"));
  cbExact->setText(text(409, "De (map)naam moet exact overeenkomen"));
  cbThisFolderOnly->setText(
      text(427, "Alleen de geopende map en onderliggende submappen doorzoeken"));
  for (int i = 0; i < 2; ++i) {
    OkButton[i]->setText(text(415, "&Zoeken"));
    CancelButton[i]->setText(text(414, "Annuleren"));
    HelpButton[i]->setText(text(1186, "&Help"));
  }
  cmdSimpleSearch->setText(text(444, "&Eenvoudig"));
  cmdAdvSearch->setText(text(445, "&Geavanceerd"));
  // Frame[1] is made as a QGroupBox in buildControls; the cast depends on that.
  static_cast<QGroupBox*>(Frame[1])->setTitle(text(446, "Zoeken"));
  lblSearch->setText(text(447, "Zoeken naar:"));
  // The word labels have the consecutive numbers 410 to 413.
  for (int i = 0; i < 4; ++i) lblWord[i]->setText(Lanuage::GetText(410 + i, QStringLiteral("Word:")));
}

void dlgSearch::watchUserEdits() {
  // Only the user's own edits count: textEdited is not sent for a text set
  // by code nor for an entry picked from the list.
  auto edited = [this] { m_bEmptyFields = false; };
  // Once an edit has cleared the flag, showEvent leaves the date range alone, so reopening the
  // dialog keeps what the user filled in.
  connect(txtName->lineEdit(), &QLineEdit::textEdited, this, edited);
  for (QComboBox* box : txtWord) connect(box->lineEdit(), &QLineEdit::textEdited, this, edited);
  connect(txtPostal, &QLineEdit::textEdited, this, edited);
  // The notes box and the pickers tell no user edit from a write by code:
  // an edit counts while the control has the focus of the active dialog.
  auto byUser = [this](QWidget* w) { return w->hasFocus() && isActiveWindow(); };
  connect(txtNotes, &QPlainTextEdit::textChanged, this, [this, byUser] {
    if (byUser(txtNotes)) m_bEmptyFields = false;
  });
  // ResetDtFields blocks the signals of both pickers, so loading the stored range does not count
  // as an edit even when a picker has the focus.
  for (QDateEdit* picker : {dtFrom, dtTo})
    connect(picker, &QDateEdit::dateChanged, this, [this, byUser, picker] {
      if (byUser(picker)) m_bEmptyFields = false;
    });
}

void dlgSearch::SetSearchDescription(bool& bDefaults) {
  QString name, postalCode, notes;
  std::array<QString, 6> words;
  User::GetSearchDescriptionLabels(this, name, words, postalCode, notes, bDefaults);
  lblName->setText(name);
  lblPostal->setText(postalCode);
  lblNotes->setText(notes);
}

void dlgSearch::SetWords(const WordSource& words) {
  if (g_sOpenDatabase.isEmpty() || !words) return;
  std::int32_t number = 0;
  QString description;
  const QStringList list = words(number, description);
  // The source reports failure through number, not by an exception. The boxes then keep their old
  // lists.
  if (number != 0) {
    User::WriteLog(QStringLiteral("Error setting search strings. ") + description +
                       QStringLiteral(" Code: ") + QString::number(number),
                   true, LOG_ERROR);
    User::ShowWarning(text(536, "An error occured while reading the searchstrings."), QString(),
                      number);
    return;
  }
  // clear() empties the edit text too, and the first word added to an empty
  // box would become its text: each box keeps what it shows.
  auto refill = [&list](QComboBox* box, bool sorted) {
    const QString shown = box->currentText();
    // Emptying and refilling would otherwise send text and index changes as if the choice had
    // changed.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(list);
    if (sorted) box->model()->sort(0);
    // Selecting no entry clears the edit text, so the shown text has to be put back after this and
    // not before.
    box->setCurrentIndex(-1);
    box->setEditText(shown);
  };
  // The word boxes are sorted, while the name box keeps the order of the source.
  for (QComboBox* box : txtWord) refill(box, true);
  refill(txtName, false);
}

// Empties the advanced face; the text of the simple search stays. It still reads the old
// m_bEmptyFields, so the caller may set the flag only afterwards.
void dlgSearch::DoRefresh() {
  txtName->setEditText(QString());
  for (QComboBox* box : txtWord) box->setEditText(QString());
  txtPostal->clear();
  txtNotes->clear();
  txtBarcode->clear();
  txtOcr->clear();
  txtName->setFocus();
  // A hidden dialog whose fields nobody has touched takes the range when it
  // shows (showEvent): read now as well, the range of a large archive would
  // be read twice, the first time at every start.
  if (isVisible() || !m_bEmptyFields) ResetDtFields();
  cbFoldersOnly->setChecked(false);
  cbExact->setChecked(false);
  cbThisFolderOnly->setChecked(false);
}

void dlgSearch::ResetDtFields() {
  // The one slow step, a pass over the stored folders, is done before any picker is touched.
  const auto [lower, upper] = storedDateRange();
  const QSignalBlocker blockTo(dtTo);
  const QSignalBlocker blockFrom(dtFrom);
  setPicker(dtTo, upper);
  setPicker(dtFrom, lower);
}

void dlgSearch::SetUserMode(bool bAdminMode) {
  // Kept because EnableSearchInputs enables the word and postal fields for everyone after a run
  // and then needs the mode to lock them again.
  adminMode_ = bAdminMode;
  for (int i = 0; i < 4; ++i) {
    lblWord[i]->setEnabled(bAdminMode);
    txtWord[i]->setEnabled(bAdminMode);
  }
  lblPostal->setEnabled(bAdminMode);
  txtPostal->setEnabled(bAdminMode);
}

void dlgSearch::EnableContents(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{frameContents, lblContents, txtOcr, txtBarcode,
                                                    lblBarcode})
    w->setEnabled(enabled);
}

// Works in two stages: first the clip is copied from the resources to a file, then a movie on that
// file is attached to the label. It can be called again: an existing file is reused, and without a
// label the second stage waits. Failures in either stage end in the one handler below.
void dlgSearch::InitAvi() {
  try {
    if (aviFile_.isEmpty() || !FileOperations::FileExists(aviFile_)) {
      QFile clip(QStringLiteral(":/search/search.gif"));
      if (!clip.open(QIODevice::ReadOnly)) throw std::runtime_error("no clip");
      const QByteArray bytes = clip.readAll();
      // The process's own folder: whatever way the program ends, the clip
      // goes with it (or with the next start).
      aviFile_ = PrivateTemp::NewFile(QStringLiteral("srch"));
      // out lives in this block, so the file is flushed and closed before the movie opens it.
      QFile out(aviFile_);
      if (aviFile_.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
          out.write(bytes) != bytes.size())
        throw std::runtime_error("clip not written");
    }
    if (!FileOperations::FileExists(aviFile_)) throw std::runtime_error("no clip");
    // The dialog loads before any searching window: the clip waits for one.
    if (!animationRef) return;
    // The label owns the movie, which therefore ends with it at the latest.
    auto* movie = new QMovie(aviFile_, QByteArray(), animationRef);
    if (!movie->isValid()) {
      delete movie;
      throw std::runtime_error("clip unreadable");
    }
    // Deleted later and not at once, because the label still refers to the old movie until the
    // next line.
    if (QMovie* old = animationRef->movie()) old->deleteLater();
    animationRef->setMovie(movie);
    animationRef->setEnabled(true);
  } catch (const std::exception&) {
    User::WriteLog(QStringLiteral("Search: unable to display animation!"), true, LOG_ERROR);
    if (animationRef) {
      // Being disabled marks the clip as unusable: PlayAnimation and StopAnimation return early on
      // it.
      animationRef->setEnabled(false);
      animationRef->hide();
    }
  }
}

QString dlgSearch::FindPath(std::int32_t id, bool fileSafe, std::int32_t stopId) {
  return search::FindPath(g_dbMain, id, fileSafe, stopId);
}

QString dlgSearch::GetMultiPageName(std::int32_t id) {
  // An empty name is the answer on failure, so a caller building a list can go on.
  try {
    return search::GetMultiPageName(g_dbMain, id);
  } catch (const std::exception&) {
    User::WriteLog(QStringLiteral("Unable to retreive name of multipage document [%1] !").arg(id),
                   true, LOG_ERROR);
    return QString();
  }
}

void dlgSearch::EnableSearchInputs(bool searching) {
  const bool enabled = !searching;
  for (QWidget* w : std::initializer_list<QWidget*>{txtName, txtWord[0], txtWord[1], txtWord[2],
                                                    txtWord[3], txtPostal, txtNotes, dtFrom, dtTo,
                                                    cbExact, cbFoldersOnly, cbThisFolderOnly})
    w->setEnabled(enabled);
  OkButton[0]->setVisible(enabled);
  CancelButton[0]->setEnabled(enabled);
  RefreshButton->setEnabled(enabled);
  if (lvFakeRef) lvFakeRef->setVisible(!enabled);
  if (lvRealRef) lvRealRef->setVisible(enabled);
  if (lvFakeRef && lvRealRef) {
    // Widths the user changes on the stand-in during a run stay.
    for (int c = 0; c < 3; ++c) {
      if (searching)
        lvFakeRef->setColumnWidth(c, lvRealRef->columnWidth(c));
      else
        lvRealRef->setColumnWidth(c, lvFakeRef->columnWidth(c));
    }
  }
  // Must come last: the loop above has enabled the fields that a user without admin mode may not
  // use.
  if (enabled) SetUserMode(adminMode_);
}

void dlgSearch::PlayAnimation() {
  if (!animationRef || !animationRef->isEnabled()) return;
  animationRef->show();
  if (QMovie* movie = animationRef->movie()) {
    // After PauseAnimation the clip goes on at the frame it stopped at; after StopAnimation it
    // starts from the beginning.
    if (movie->state() == QMovie::Paused)
      movie->setPaused(false);
    else
      movie->start();
  }
}

void dlgSearch::PauseAnimation() {
  // A hidden label has no clip on show, so there is nothing to pause. A paused clip stays visible.
  if (!animationRef || animationRef->isHidden()) return;
  if (QMovie* movie = animationRef->movie()) movie->setPaused(true);
}

void dlgSearch::StopAnimation() {
  if (!animationRef || !animationRef->isEnabled()) return;
  if (QMovie* movie = animationRef->movie()) movie->stop();
  animationRef->hide();
}

void dlgSearch::OkButton_Click(int index) {
  // Index 0 is the advanced face's button and gives mode 1; index 1 is the simple one and gives 2,
  // the same numbers as setFace uses.
  m_nSearchMode = index + 1;
  done(m_nSearchMode);
}

void dlgSearch::CancelButton_Click(int) {
  // Escape and the close box come here too, so none of them closes the dialog during a search.
  if (m_bIsSearching) return;
  m_nSearchMode = 0;
  done(0);
}

void dlgSearch::HelpButton_Click(int) { AppHelp::ShowHelp(this, QStringLiteral("archive_search.htm")); }

void dlgSearch::RefreshButton_Click() {
  if (m_bIsSearching) return;
  DoRefresh();
  // Set after DoRefresh, which looks at the earlier value to decide whether a hidden dialog needs
  // its range read now.
  m_bEmptyFields = true;
}

void dlgSearch::setFace(int face) {
  // Taken before the size changes, since the move below needs both. Going from 416 x 145 to 422 x
  // 502 shifts the corner by -3 and -178, half of each difference.
  const QSize before = size();
  const QSize after = faceSize(face == 1);
  // Hides the other face: face 1 hides Frame[1], face 2 hides Frame[0]. The button row belongs to
  // the advanced face and goes with it.
  Frame[face == 1 ? 1 : 0]->hide();
  if (face == 1) {
    Frame[0]->show();
    frameBtn->show();
  } else {
    frameBtn->hide();
    Frame[1]->show();
  }
  setFixedSize(after);
  // A dialog on show keeps its centre.
  if (isVisible()) move(pos() + QPoint((before.width() - after.width()) / 2,
                                       (before.height() - after.height()) / 2));
  // Until a button closes the dialog, the mode holds the face on show, which showEvent uses to
  // place the focus.
  m_nSearchMode = face;
}

void dlgSearch::cmdAdvSearch_Click() { setFace(1); }
void dlgSearch::cmdSimpleSearch_Click() { setFace(2); }

bool dlgSearch::eventFilter(QObject* watched, QEvent* event) {
  try {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Escape:
        CancelButton_Click(0);
        // Returning true ends the key here. Passed on, Escape would reach QDialog, which rejects
        // the dialog by itself and so gets past the check for a running search.
        return true;
      case Qt::Key_F1:
      case Qt::Key_Help:
        HelpButton_Click(0);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // The key may arrive at the combo box or at the line edit inside it. Enter elsewhere takes
        // its usual course, such as a new line in the notes.
        if (watched == txtName || watched == txtName->lineEdit()) {
          OkButton_Click(0);
          return true;
        }
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    User::WriteLog(QString::fromUtf8(e.what()), true, LOG_ERROR);
    // The key counts as handled, so a handler that failed halfway is not followed by Qt's own
    // action.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void dlgSearch::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // This is the read that DoRefresh put off for a hidden, untouched dialog.
  if (m_bEmptyFields) ResetDtFields();
  if (m_nSearchMode == 1 || Frame[0]->isVisibleTo(this)) {
    txtName->setFocus();
  } else {
    // With the previous text selected, typing replaces it.
    txtSimpleSearch->selectAll();
    txtSimpleSearch->setFocus();
  }
}

void dlgSearch::closeEvent(QCloseEvent* event) {
  if (isVisible()) {
    // The close box acts as Cancel; the dialog stays loaded, hidden.
    event->ignore();
    // During a search this returns without effect, and as the event is already ignored the window
    // stays open.
    CancelButton_Click(0);
    return;
  }
  QDialog::closeEvent(event);
}

// --- The searches -------------------------------------------------------------

search::SearchCriteria dlgSearch::Criteria() const {
  // A copy of both faces' fields, so the engine works on fixed values even if a control changes
  // while events are handled.
  search::SearchCriteria c;
  c.name = txtName->currentText();
  c.exactName = cbExact->isChecked();
  for (std::size_t i = 0; i < c.words.size(); ++i) c.words[i] = txtWord[i]->currentText();
  c.postal = txtPostal->text();
  c.notes = txtNotes->toPlainText();
  c.content = txtOcr->toPlainText();
  c.barcode = txtBarcode->text();
  // Dates travel in the same year-month-day form that setPicker takes apart.
  c.dateFrom = CustomDate::DateToYMD(dtFrom->date());
  c.dateTo = CustomDate::DateToYMD(dtTo->date());
  c.foldersOnly = cbFoldersOnly->isChecked();
  c.thisFolder = cbThisFolderOnly->isChecked();
  c.simpleText = txtSimpleSearch->text();
  return c;
}

namespace {
// A closed database becomes a null pointer, which RunAdvancedSearch reports as error 91.
dao::Database* openMain() { return g_dbMain.isOpen() ? &g_dbMain : nullptr; }
}  // namespace

void dlgSearch::Search() {
  // The ECF folder takes precedence over the folder open in the main window. Without either the id
  // is 0, and no subfolders are collected.
  const std::int32_t folderId =
      g_bEcfMode ? g_lEcfFolderId : (mainFolders ? mainFolders->GetParent() : 0);
  search::RunAdvancedSearch(this, openMain(), Criteria(), folderId, [](std::int32_t id) {
    // Events are handled while the subfolders are read, so the window keeps responding on a deep
    // tree.
    return folders::SubFolders(g_dbMain, id, [] { QCoreApplication::processEvents(); });
  });
}

// Needs just the one text; the advanced fields, folder and dates play no part in this call.
void dlgSearch::SimpleSearch() { search::RunSimpleSearch(this, openMain(), txtSimpleSearch->text()); }
