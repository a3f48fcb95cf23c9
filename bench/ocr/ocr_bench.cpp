// ocr_bench [--text FILE] [--runs N]
// Renders a known text on 300-dpi A4 pages (1 and 8 bits, English and
// Dutch; --text FILE replaces the English text) and stores each page as a
// document of a real archive through the picture store. Then, in one run,
// the whole path of a recognition (DBLoadPicture from the sub database, the
// recognition image, ImgGetDib(2), ProcessPageMem2, the text stored with
// the document and its state) against the tesseract command on the stored
// image itself, written out as a file; both on one thread. Prints the words
// read correctly (longest common subsequence of lower-cased words) and the
// time ratio.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_smoke.h"
#include "capture/ocr_page_preparation.h"
#include "capture/ocr_text_output.h"
#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/main_store.h"
#include "database/picture_load.h"
#include "foundations/file_operations.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/dib_packed.h"
#include "platform/imaging/global_memory.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_control.h"
#include "platform/ocr/ocr_wrapper.h"
#include "platform/ocr/text_pages.h"

namespace {

QString englishPage() {
  QString text;
  const QString sentences[] = {
      textpages::englishSample(),
      QStringLiteral("Every document that enters the office is scanned on the day it arrives. "
                     "The scanner stores each page in the archive together with its name, the "
                     "date of arrival and a few search words chosen by the clerk."),
      QStringLiteral("Text recognition then reads every page, so that letters, contracts and "
                     "receipts can later be found by any word they contain, even when nobody "
                     "remembers the folder in which they were filed."),
      QStringLiteral("When a page cannot be read, for example because it holds only a drawing "
                     "or a photograph, the archive marks it and the user may type a short "
                     "description instead."),
  };
  for (int round = 0; round < 3; ++round) {
    for (const QString& s : sentences) text += s + QStringLiteral("\n\n");
  }
  return text;
}

QString dutchPage() {
  QString text;
  for (int round = 0; round < 6; ++round) text += textpages::dutchSample() + QStringLiteral("\n\n");
  return text;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Result {
  QString text;
  double seconds = 0;
};

// A new document holding the page, stored through the picture store; the
// stored image is also written to `file`.
qint32 storePage(database::MainStore& store, const QImage& image, const QString& file) {
  dao::Recordset rs = g_dbMain.openRecordset("SELECT * FROM FOLDERS WHERE ID = NULL");
  rs.addNew();
  rs.setValue("NAME", "Page");
  qint32 id = rs.value("ID").toInt();
  rs.update();
  qint32 databaseId = 0;
  if (!store.AssignSubDatabase(id, databaseId)) return 0;
  g_dbMain.execute("UPDATE FOLDERS SET DATABASEID = ?1 WHERE ID = ?2", {databaseId, id});
  imaging::ImageHolder page;
  page.setImage(imaging::ImageBuffer::fromQImage(image));
  if (!store.DBPicSave2(id, true, &page)) return 0;
  dao::Recordset pic = g_dbSub.openRecordset("SELECT PICTURE FROM PICTURES WHERE ID = ?1", {id});
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return 0;
  out.write(pic.value("PICTURE").toByteArray());
  return id;
}

// From the archive to the stored text, as a recognition run does it.
Result ourPath(qint32 id, int runs) {
  Result r;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    imaging::ImageHolder lMain;
    imaging::ImageHolder lOcr;
    if (!DAOImpl::DBLoadPicture(id, lMain)) return r;
    lOcr.setImgHandle(lMain.ImgHandle());
    const std::intptr_t dib = lOcr.ImgGetDib(imaging::kDibPackedGlobal);
    int status = 1;
    r.text = trovocr3::ProcessPageMem2(dib, status);
    imaging::GlobalFree(dib);
    lOcr.setImgHandle(0);
    if (status == 0 && capture::storeOcrText(g_dbMain, id, r.text, true)) {
      capture::markRecognised(g_dbMain, id, false);
    }
    times.push_back(clock.nsecsElapsed() / 1e9);
    if (status != 0) std::printf("  our path: status %d\n", status);
  }
  r.seconds = median(times);
  return r;
}

Result tesseractCommand(const QString& file, const QString& lang, int runs) {
  Result r;
  std::vector<double> times;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
  for (int i = 0; i < runs; ++i) {
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral("tesseract"), {file, QStringLiteral("stdout"), QStringLiteral("-l"),
                                          lang, QStringLiteral("--psm"), QStringLiteral("3")});
    p.waitForFinished(-1);
    times.push_back(clock.nsecsElapsed() / 1e9);
    r.text = QString::fromUtf8(p.readAllStandardOutput());
  }
  r.seconds = median(times);
  return r;
}

// The command's start and model load alone: the same command on a blank
// page too small to hold a word. Our side loads its engine once, before
// the clock; this is what the command pays for the same at every run.
double tesseractLoad(const QString& dir, const QString& lang, int runs) {
  const QString blank = dir + "/blank_" + lang + ".png";
  QImage white(32, 32, QImage::Format_Grayscale8);
  white.fill(Qt::white);
  white.save(blank);
  return tesseractCommand(blank, lang, runs).seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QString english = englishPage();
  int runs = bench::size(3, 1);
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--text") && i + 1 < args.size()) {
      QFile f(args[++i]);
      if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[i]));
        return 2;
      }
      english = QString::fromUtf8(f.readAll());
    } else if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
      runs = std::max(1, args[++i].toInt());
    }
  }

  trovocr3::SetWorkingDir(FileOperations::GetAppPath() + QStringLiteral("/Ocr"));
  if (trovocr3::InitEngine(0, QString()) == 0) {
    std::fprintf(stderr, "the engine found no language files in the program folder's Ocr\n");
    return 1;
  }
  QTemporaryDir dir;
  const QString archivePath = dir.filePath("Bench.dat");
  archive::writeTemplate(archive::Template::Folders, archivePath);
  if (DAOImpl::DBOpen(archivePath, false, false,
                      archive::connectString(archive::PasswordRole::Version5)) != 0) {
    std::fprintf(stderr, "cannot open the archive\n");
    return 1;
  }
  imaging::ImagingControl shown;
  database::MainStoreNeighbours neighbours;
  neighbours.lMain = &shown;
  neighbours.showErrors = [] { return false; };
  database::MainStore store(neighbours);
  std::printf("300-dpi A4 pages, median of %d runs; both sides on one thread\n", runs);
  std::printf("ours: DBLoadPicture -> lOcr -> ImgGetDib(2) -> ProcessPageMem2 -> StoreOcrText\n");
  std::printf("tesseract: the command on the image file the archive stored\n");
  struct Case {
    const char* lang;
    int code;
    QString text;
    int bits;
  };
  const Case cases[] = {{"eng", 1, english, 1},
                        {"eng", 1, english, 8},
                        {"nld", 10, dutchPage(), 1},
                        {"nld", 10, dutchPage(), 8}};
  double oursTotal = 0;
  double theirsTotal = 0;
  double loadTotal = 0;
  int matched = 0;
  int total = 0;
  for (const Case& c : cases) {
    // A smoke run reads one page of each language.
    if (bench::smoke() && c.bits != (c.code == 1 ? 1 : 8)) continue;
    const QImage page =
        textpages::render(c.text, 300)
            .convertToFormat(c.bits == 1 ? QImage::Format_Mono : QImage::Format_Grayscale8);
    const QString file = dir.filePath(QStringLiteral("%1_%2.img").arg(c.lang).arg(c.bits));
    const qint32 id = storePage(store, page, file);
    if (id == 0) {
      std::fprintf(stderr, "cannot store the page\n");
      return 1;
    }
    trovocr3::SetLanguages(c.code, 0);
    const Result ours = ourPath(id, runs);
    const Result theirs = tesseractCommand(file, QString::fromLatin1(c.lang), runs);
    const double load = tesseractLoad(dir.path(), QString::fromLatin1(c.lang), runs);
    const textpages::WordScore ourScore = textpages::wordsCorrect(c.text, ours.text);
    const textpages::WordScore theirScore = textpages::wordsCorrect(c.text, theirs.text);
    const double theirsRead = std::max(theirs.seconds - load, 1e-6);
    std::printf(
        "%s %2d bits: ours %.3f s, %d/%d words; tesseract %.3f s (%.3f s of it start and model load), "
        "%d/%d words; ratio %.2f to its reading alone, %.2f to the whole command\n",
        c.lang, c.bits, ours.seconds, ourScore.matched, ourScore.total, theirs.seconds, load,
        theirScore.matched, theirScore.total, ours.seconds / theirsRead,
        theirs.seconds > 0 ? ours.seconds / theirs.seconds : 0.0);
    // The same engine on the same stored page: both read about as many words.
    bench::agree(ourScore.matched > 0 && theirScore.matched > 0 &&
                     std::abs(ourScore.matched - theirScore.matched) * 10 <= ourScore.total,
                 std::string(c.lang) + " " + std::to_string(c.bits) + " bits: ours read " +
                     std::to_string(ourScore.matched) + " words, the command " + std::to_string(theirScore.matched));
    oursTotal += ours.seconds;
    theirsTotal += theirs.seconds;
    loadTotal += load;
    matched += ourScore.matched;
    total += ourScore.total;
  }
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  std::printf("words correct: %d/%d\n", matched, total);
  std::printf("ratio: %.2f to the command's reading alone (its start and model load timed apart: %.3f s); "
              "%.2f to the whole command\n",
              oursTotal / std::max(theirsTotal - loadTotal, 1e-6), loadTotal,
              theirsTotal > 0 ? oursTotal / theirsTotal : 0.0);
  return 0;
}
