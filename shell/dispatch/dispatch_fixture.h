/*
 * Builds the whole widget tree anew for each test and gives the dispatcher hooks that record what
 * it asks for instead of doing it: opened files, databases to set and answers end up in three
 * lists. The open member is read at each question, so a test can close the database halfway. The
 * dialog factories stay empty unless a derived fixture fills them in configure. A test that needs
 * g_bEcfMode set calls build(true) itself, which replaces the widgets SetUp made.
 */
#pragma once
// A main window with the real menus, toolbars and viewer part, and a
// dispatcher connected to them, for the tests.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMainWindow>
#include <QTest>
#include <QTreeWidget>

#include "folders/list_view.h"
#include <memory>

#include "foundations/test_colour_log.h"
#include "shell/bars/main_toolbars.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/dispatch/wait_state.h"
#include "shell/menus/main_menus.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "viewer/main_viewer.h"

namespace shell {

class DispatchFixture : public testing::Test {
 protected:
  void SetUp() override { build(false); }
  // The dispatcher goes first because it holds plain pointers to the viewer and the toolbars. The
  // globals would otherwise carry over into the next test.
  void TearDown() override {
    dispatcher.reset();
    viewer.reset();
    window.reset();
    g_bEcfMode = false;
    g_bOccupied = false;
    g_bEcfWaitState = false;
  }
  void build(bool ecf) {
    dispatcher.reset();
    viewer.reset();
    window.reset();
    g_bEcfMode = ecf;
    window = std::make_unique<QMainWindow>();
    window->resize(900, 600);
    auto* client = new QWidget;
    window->setCentralWidget(client);
    menus = new MainMenus(window.get());
    bars = new MainToolbars(client);
    bars->BuildToolbars(*menus);
    menus->SetMenus(true);
    list = new folders::ListView(client);
    list->setGeometry(0, 100, 200, 300);
    auto* container = new QWidget(client);
    container->setGeometry(300, 100, 500, 400);
    viewer::MainViewerNeighbours n;
    n.picContainer = container;
    // The lookup goes through bars, so it has to come after BuildToolbars.
    n.fitPageButton = button(32);
    n.fitWidthButton = button(33);
    viewer = std::make_unique<viewer::MainViewer>(n);
    viewer->InitViewPort();
    viewer->InitViewer(nullptr, true);
    DispatchHooks h;
    h.owner = window.get();
    h.toolbars = bars;
    h.viewer = viewer.get();
    h.DatabaseOpen = [this] { return open; };
    h.ActiveList = [this]() -> QWidget* { return list.data(); };
    h.OpenWithAssociatedProgram = [this](const QString& f) { opened << f; };
    h.SetDB = [this](const QString& p) { setDB << p; };
    h.LeaveWaitState = [this](int a) { answers << a; };
    // The last chance to change the hooks, since the dispatcher takes its own copy.
    configure(h);
    dispatcher = std::make_unique<Dispatcher>(h);
    dispatcher->Connect(*menus, *bars);
  }
  virtual void configure(DispatchHooks&) {}

  // Null when the toolbar has no such button or its widget is not a QAbstractButton.
  QAbstractButton* button(int tag, int toolbar = 4) const {
    ToolbarButton* b = bars->GetToolbarButton(tag, toolbar);
    return b ? qobject_cast<QAbstractButton*>(b->Widget()) : nullptr;
  }
  // Finished red lines of the log.
  QStringList redLines() const {
    QStringList out;
    for (const auto& [text, colour] : log.lines())
      if (colour == LOG_ERROR) out << text;
    return out;
  }

  ColourLog log;
  std::unique_ptr<QMainWindow> window;
  MainMenus* menus = nullptr;
  MainToolbars* bars = nullptr;
  QPointer<folders::ListView> list;
  std::unique_ptr<viewer::MainViewer> viewer;
  std::unique_ptr<Dispatcher> dispatcher;
  bool open = true;
  QStringList opened;
  QStringList setDB;
  QList<int> answers;
};

}  // namespace shell
