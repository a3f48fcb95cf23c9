/*
 * Gives each test a fresh archive, a window and a MainViewer joined to them. SetUp builds them in
 * order of dependence, hands the viewer its neighbours and shows the window; show then opens an
 * item by key, and the page helpers read PageTable and lPage to tell what is loaded. Most
 * neighbours are lambdas that read the fixture's members when called, so a test can change
 * readOnly, busy or noDatabase while the viewer runs. TearDown removes the viewer before the
 * window whose widgets it uses.
 */
#pragma once
// A viewer part over a real archive in a shown window, for the tests: the
// pane is 600 x 400 pixels; the fit buttons, undo item and status text are
// real objects the part is handed.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <memory>

#include "foundations/test_log.h"
#include "platform/imaging/imaging_control.h"
#include "testsupport/test_environment.h"
#include "viewer/main_viewer.h"
#include "viewer/testing/viewer_archive.h"
#include "viewer/viewer_globals.h"

namespace viewertest {

class ViewerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    viewer::SetCacheSetting(20);
    // withMemos is virtual and works here because SetUp runs after construction; a call from the
    // constructor would miss the override.
    archive = std::make_unique<ViewerArchive>(testsupport::makeScratchDir("viewer"), withMemos());
    pictures = std::make_unique<SubDatabasePictures>(archive->sub());
    window = std::make_unique<QWidget>();
    window->resize(700, 500);
    // The window owns this and the other child objects, so the raw pointers are dangling once
    // TearDown has reset it.
    container = new QWidget(window.get());
    container->setObjectName("picContainer");
    container->setGeometry(0, 0, 600, 400);
    fitPage = new QToolButton(window.get());
    fitPage->setCheckable(true);
    fitWidth = new QToolButton(window.get());
    fitWidth->setCheckable(true);
    fitPage->move(650, 0);
    fitWidth->move(650, 40);
    miUndo = new QAction("Undo", window.get());
    viewer::MainViewerNeighbours n;
    n.picContainer = container;
    n.pictures = pictures.get();
    n.mainDatabase = [this]() -> dao::Database* { return noDatabase ? nullptr : &archive->main(); };
    n.readOnlyDatabase = [this] { return readOnly; };
    n.busy = [this] { return busy; };
    n.ecfMode = [this] { return ecfMode; };
    n.setState = [this] { ++stateCalls; };
    n.multiSelection = [this] { return several; };
    n.setPageStatus = [this](const QString& s) { status = s; };
    n.fitPageButton = fitPage;
    n.fitWidthButton = fitWidth;
    n.miUndo = miUndo;
    // Unlike the lambdas, this pointer is read once, here: set activeList before SetUp, or fill in
    // the neighbour in configure.
    n.activeList = activeList;
    // Called last, so an override can replace any neighbour set above before the viewer gets them.
    configure(n);
    viewer = std::make_unique<viewer::MainViewer>(n);
    viewer->Zoom().cmbZoom->setParent(window.get());
    viewer->Zoom().cmbZoom->setGeometry(610, 100, 80, 24);
    // setParent hides a widget, so the box has to be shown again.
    viewer->Zoom().cmbZoom->show();
    viewer->InitViewPort();
    viewer->InitViewer(nullptr, true);
    window->show();
    QApplication::setActiveWindow(window.get());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
    // unexposed window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    viewer.reset();
    window.reset();
    // The setting is program-wide; putting it back keeps one test's cache size out of the next.
    viewer::SetCacheSetting(20);
  }
  // Whether the main database has its Memos table.
  virtual bool withMemos() const { return true; }
  // Lets a test hand in neighbours of its own.
  virtual void configure(viewer::MainViewerNeighbours&) {}

  // Joins prefix and ID into the key, "PK" and 5 giving "PK5", and closes the current item before
  // opening the new one.
  void show(const QString& prefix, qint32 id, bool showIt = true) {
    viewer::ViewerItem item{prefix + QString::number(id), id};
    viewer->DeInitViewer();
    viewer->InitViewer(&item, showIt);
  }
  int loadedPages() const {
    int n = 0;
    // Pages count from 1, so entry 0 is skipped; bLoaded adds 0 or 1.
    for (size_t i = 1; i < viewer->PageTable.size(); ++i) n += viewer->PageTable[i].bLoaded;
    return n;
  }
  // Pages whose own control exists now.
  std::vector<int> pagesWithControls() const {
    std::vector<int> pages;
    for (size_t i = 1; i < viewer->PageTable.size(); ++i) {
      const viewer::PageRecord& r = viewer->PageTable[i];
      // The loaded flag alone is not enough: the index must lie inside lPage and the entry there
      // must not be empty.
      if (r.bLoaded && r.nControlIndex < int(viewer->lPage.size()) &&
          viewer->lPage[r.nControlIndex])
        pages.push_back(int(i));
    }
    return pages;
  }
  imaging::ImagingControl* controlOfPage(int page) const {
    const viewer::PageRecord& r = viewer->PageTable.at(page);
    if (!r.bLoaded || r.nControlIndex >= int(viewer->lPage.size())) return nullptr;
    return viewer->lPage[r.nControlIndex].data();
  }

  TestLog log;
  // Members are destroyed in reverse order, so the archive outlives pictures, which refers to its
  // sub database.
  std::unique_ptr<ViewerArchive> archive;
  std::unique_ptr<SubDatabasePictures> pictures;
  std::unique_ptr<QWidget> window;
  QWidget* container = nullptr;
  QToolButton* fitPage = nullptr;
  QToolButton* fitWidth = nullptr;
  QAction* miUndo = nullptr;
  viewer::ActiveList* activeList = nullptr;
  std::unique_ptr<viewer::MainViewer> viewer;
  bool readOnly = false;
  bool busy = false;
  bool ecfMode = false;
  bool several = false;
  bool noDatabase = false;
  int stateCalls = 0;
  QString status;
};

}  // namespace viewertest
