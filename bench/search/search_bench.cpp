// The search run's result list against a bare list, in one run: 10,000 and
// 100,000 entries filled through the run frame behind the stand-in list on
// an archive of 100,000 documents of every kind in folders four deep, then
// first painted offscreen; the anchor is a bare QTreeWidget given the same
// texts and keys. Both windows are shown, and their events handled, before
// the clocks start. Prints "fill <n>: ms, bare ms, ratio: x".
//
// search_bench --write-archive FILE writes that archive to a new FILE.
// search_bench --archive FILE --all runs the frame over every row of FILE in
// ID order and prints each entry and the summary; boxes are answered with
// their default button and printed.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "platform/dao/database.h"
#include "search/dlg_search.h"
#include "search/search_run.h"
#include "bench/bench_smoke.h"

namespace {

const int kDocuments = bench::size(100000, 2000);

double millis(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

const QString kAllRows = QStringLiteral(
    "SELECT ID, Name, Date, Parent, IsFolder, Template1, Page FROM Folders ORDER BY ID");

void build(dao::Database& db) {
  const QString insert = QStringLiteral(
      "INSERT INTO Folders (Name, Parent, IsFolder, Date, Template1, Page) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  db.beginTrans();
  std::int32_t nextId = 0;
  auto add = [&](const QString& name, const QVariant& parent, bool folder, const QVariant& t,
                 int page) {
    const int monthDay = (nextId % 12 + 1) * 100 + nextId % 28 + 1;
    const QString date = QStringLiteral("2004%1").arg(monthDay, 4, 10, QChar('0'));
    db.execute(insert, {name, parent, folder, date, t, page});
    return ++nextId;
  };
  // Folders four deep: 5 x 5 x 5 x 4 = 500 leaves.
  QList<std::int32_t> leaves;
  for (int a = 0; a < 5; ++a) {
    const auto fa = add(QStringLiteral("Area %1").arg(a), QVariant(), true, QVariant(), 1);
    for (int b = 0; b < 5; ++b) {
      const auto fb = add(QStringLiteral("Group %1").arg(b), fa, true, QVariant(), 1);
      for (int c = 0; c < 5; ++c) {
        const auto fc = add(QStringLiteral("Year %1").arg(2000 + c), fb, true, QVariant(), 1);
        for (int d = 0; d < 4; ++d)
          leaves << add(QStringLiteral("Q%1").arg(d + 1), fc, true, QVariant(), 1);
      }
    }
  }
  const char* kinds[] = {nullptr, "FFSTR_PDF", "FFSTR_DOC", "FFSTR_TXT", "FFSTR_RTF", "FFSTR_HTM",
                         "FFSTR_UDFX", "MP"};
  int made = 0;
  while (made < kDocuments) {
    const std::int32_t folder = leaves[made % leaves.size()];
    const char* kind = kinds[made % 8];
    const QString name = QStringLiteral("Document %1").arg(made);
    const QVariant t1 = kind ? QVariant(QString::fromLatin1(kind)) : QVariant();
    const std::int32_t id = add(name, folder, false, t1, 1);
    ++made;
    if (kind && QByteArray(kind) == "MP") {
      for (int p = 2; p <= 3 && made < kDocuments; ++p, ++made)
        add(name, folder, false, QStringLiteral("MC%1").arg(id), p);
    }
  }
  db.commitTrans();
}

struct Window {
  QWidget client;
  folders::MainFolders part{&client};
  dlgSearch dialog;
  Window() {
    client.resize(800, 600);
    for (folders::ListView* list : {part.lvFolders, part.lvSearchResults, part.lvFake}) {
      list->setGeometry(0, 30, 800, 570);
      list->setColumnCount(3);
    }
    part.hooks.isSearching = [this] { return dialog.m_bIsSearching; };
    dialog.mainFolders = &part;
    dialog.lvRealRef = part.lvSearchResults;
    dialog.lvFakeRef = part.lvFake;
    client.show();
    // A search runs in a window shown long before: its first exposure is
    // painted before the clock starts, not by the run's first pump.
    QCoreApplication::processEvents();
  }
};

void paint(QWidget* w) {
  QPixmap pixmap(w->size());
  w->render(&pixmap);
}

// Writes the benchmark's archive to path.
void writeArchive(const QString& path) {
  archive::writeTemplate(archive::Template::Folders, path);
  const QString connect = archive::connectString(archive::PasswordRole::Version5);
  dao::Database db = dao::Database::open(path, false, false, connect);
  build(db);
}

void benchmark() {
  QTemporaryDir dir;
  const QString path = dir.path() + "/main.dat";
  writeArchive(path);
  const QString connect = archive::connectString(archive::PasswordRole::Version5);
  dao::Database db = dao::Database::open(path, false, true, connect);
  for (int n : {10000, 100000}) {
    // The best of a few rounds on each side: a busy machine slows single ones.
    const int rounds = bench::size(3, 1);
    std::unique_ptr<Window> w;
    double ours = 1e9;
    for (int round = 0; round < rounds; ++round) {
      w.reset();
      w = std::make_unique<Window>();
      ours = std::min(ours, millis([&] {
                        search::SearchRun run(&w->dialog, &db, false);
                        run.Start();
                        dao::Recordset rs =
                            db.openForwardOnly(kAllRows + QStringLiteral(" LIMIT ?1"), {n});
                        search::RunRows(run, rs);
                        if (run.Running()) run.End();
                        paint(w->part.lvSearchResults);
                      }));
    }
    // The anchor: the same texts and keys straight into a bare list.
    QList<QStringList> texts;
    QStringList keys;
    for (int i = 0; i < w->part.lvSearchResults->topLevelItemCount(); ++i) {
      folders::ListRow* item = w->part.lvSearchResults->topLevelItem(i);
      texts << QStringList{item->text(0), item->text(1), item->text(2)};
      keys << folders::KeyOf(item);
    }
    double plain = 1e9;
    for (int round = 0; round < rounds; ++round) {
      QTreeWidget bare;
      bare.setColumnCount(3);
      bare.resize(800, 570);
      bare.show();
      QCoreApplication::processEvents();
      plain = std::min(plain, millis([&] {
                         QHash<QString, QTreeWidgetItem*> index;
                         for (int i = 0; i < texts.size(); ++i) {
                           auto* item = new QTreeWidgetItem(texts[i]);
                           item->setData(0, Qt::UserRole + 1, keys[i]);
                           index.insert(keys[i], item);
                           bare.addTopLevelItem(item);
                         }
                         paint(&bare);
                       }));
      bench::agree(!texts.isEmpty() && bare.topLevelItemCount() == texts.size(),
                   "the result list and the bare list hold different entries");
    }
    std::printf("fill %d: %.1f ms, bare %.1f ms, ratio: %.2f (%d entries)\n", n, ours, plain,
                ours / plain, int(texts.size()));
    bench::goal(QStringLiteral("search result list, %1 entries filled and painted against a bare list")
                    .arg(n)
                    .toStdString(),
                ours, plain, "ms", 2.0);
  }
}

QString printable(QString text) { return text.replace(QChar(0), QStringLiteral("\\0")); }

int all(const QString& path) {
  const QString connect = archive::connectString(archive::PasswordRole::Version5);
  dao::Database db = dao::Database::open(path, false, true, connect);
  Window w;
  // Boxes nobody answers: print them and take their default button.
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
        std::printf("box: %s\n", qPrintable(box->text()));
        box->done(box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::Ok);
      }
  });
  boxes.start(50);
  search::SearchRun run(&w.dialog, &db, false);
  run.Start();
  try {
    dao::Recordset rs = db.openForwardOnly(kAllRows);
    search::RunRows(run, rs);
  } catch (const dao::DaoError& e) {
    run.Fail(e.number());
  }
  if (run.Running()) run.End();
  folders::ListView* list = w.part.lvSearchResults;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    folders::ListRow* item = list->topLevelItem(i);
    std::printf("entry: %s|%s|%s|%s|%s|%d\n", qPrintable(printable(folders::KeyOf(item))),
                qPrintable(item->text(0)), qPrintable(item->text(1)),
                qPrintable(folders::KeyOf(item, 2)), qPrintable(folders::TagOf(item).toString()),
                folders::ImageOf(item));
  }
  std::printf("summary: %s\n", qPrintable(w.part.m_sSearchResultInfo));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  try {
    const int write = args.indexOf(QStringLiteral("--write-archive"));
    if (write > 0 && write + 1 < args.size()) {
      writeArchive(args[write + 1]);
      return 0;
    }
    const int at = args.indexOf(QStringLiteral("--archive"));
    if (at > 0 && at + 1 < args.size() && args.contains(QStringLiteral("--all")))
      return all(args[at + 1]);
    benchmark();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
