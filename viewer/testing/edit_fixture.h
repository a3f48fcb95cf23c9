#pragma once
// The viewer part over a real archive with what the edits, the mouse and the
// memos reach: the picture store's write-back into the sub database, the busy
// state, a list with one selected item, the main window and a pop-up menu of
// the main window's entry names (opened through a recorder, not modally).

#include <QImage>
#include <QMenu>
#include <cstdlib>
#include <vector>

#include "viewer/active_list.h"
#include "viewer/testing/viewer_fixture.h"

namespace viewertest {

// Mean difference of the grey values of two images of one size; -1 when the
// sizes differ.
inline double meanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return -1;
  const QImage x = a.convertToFormat(QImage::Format_Grayscale8);
  const QImage y = b.convertToFormat(QImage::Format_Grayscale8);
  double sum = 0;
  for (int r = 0; r < x.height(); ++r) {
    const uchar* p = x.constScanLine(r);
    const uchar* q = y.constScanLine(r);
    for (int c = 0; c < x.width(); ++c) sum += std::abs(int(p[c]) - int(q[c]));
  }
  return sum / (double(x.width()) * x.height());
}

class OneItemList : public viewer::ActiveList {
 public:
  int ItemCount() const override { return 1; }
  int SelectedIndex() const override { return selected ? 1 : 0; }
  void SelectOnlyItem(int) override {}
  void EnsureVisible(int) override {}
  void ItemClick(int) override {}
  bool selected = true;
};

class EditFixture : public ViewerFixture {
 public:
  struct BusyCall {
    bool occupied;
    bool setFocus;
    bool operator==(const BusyCall&) const = default;
  };

 protected:

  void configure(viewer::MainViewerNeighbours& n) override {
    sink = std::make_unique<SubDatabasePictureSink>(archive->sub());
    popup = std::make_unique<QMenu>();
    popup->setObjectName("migPopup4");
    QMenu* selection = popup->addMenu("Selection");
    selection->setObjectName("piSelection");
    for (const char* name : {"piPrintSel", "piZoom", "piMailSel", "piCopySel", "piOcrSel", "piCrop",
                             "piDespeckleSel", "piSharpenSel", "piInvertSel"})
      selection->addAction(name)->setObjectName(name);
    QMenu* page = popup->addMenu("Page");
    page->setObjectName("piPage");
    for (const char* name : {"piPostIt", "piDeletePage", "piSep10", "piRotate", "piDespeckle",
                             "piSharpen", "piInvert"})
      page->addAction(name)->setObjectName(name);
    n.pictureSink = sink.get();
    n.activeList = &list;
    n.mainWindow = nullptr;  // the pane's window
    n.migPopup4 = popup.get();
    n.setOccupied = [this](bool occupied, bool setFocus) {
      busyCalls.push_back({occupied, setFocus});
      busy = occupied;
    };
    n.popUp = [this](QMenu*, const QPoint&) { ++popUps; };
    n.ocrInitialised = [this] { return ocrReady; };
    n.ocrDocuments = [this](bool selection, long long page) {
      ocrRuns.push_back({selection, page});
    };
  }

  QAction* entry(const char* name) const {
    for (QAction* a : popup->findChildren<QAction*>())
      if (a->objectName() == name) return a;
    for (QMenu* m : popup->findChildren<QMenu*>())
      if (m->objectName() == name) return m->menuAction();
    return nullptr;
  }

  std::unique_ptr<SubDatabasePictureSink> sink;
  std::unique_ptr<QMenu> popup;
  OneItemList list;
  std::vector<BusyCall> busyCalls;
  int popUps = 0;
  bool ocrReady = false;
  std::vector<std::pair<bool, long long>> ocrRuns;
};

}  // namespace viewertest
