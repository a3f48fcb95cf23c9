// The reader's recognition form: loaded, never showing the engine, and the
// engine library never loaded into the process.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QTreeWidget>

#include "capture/frm_ocr.h"
#include "capture/ocr_documents.h"
#include "capture/ocr_engine_start.h"
#include "folders/list_view.h"
#include "folders/view_keys.h"
#include "foundations/test_log.h"

namespace {

bool engineLoaded() {
  QFile maps("/proc/self/maps");
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libtrovocr3");
}

TEST(ReaderOcr, NoEngineIsEverLoaded) {
  TestLog log;
  g_bOcrAvailable = true;
  frmOcr form;
  bool barcode = false;
  int captions = 0;
  EXPECT_TRUE(form.InitialiseOcrEngine(
      0, [&](bool on) { barcode = on; }, [&] { ++captions; }));
  EXPECT_FALSE(g_bOcrInitialised);
  EXPECT_FALSE(g_bOcrAvailable);
  EXPECT_EQ(captions, 0);
  EXPECT_FALSE(log.text().contains("OCR: "));

  // The properties dialog has the template list filled; "<Predefined>" stays.
  form.SetState(false, false, false, 0, false);
  EXPECT_EQ(form.cmbTemplates->itemText(0), "<None>");
  EXPECT_EQ(form.cmbTemplates->itemText(1), "<Predefined>");

  // The recognition command does nothing at all.
  folders::ListView list;
  folders::ListRow* item = folders::AddKeyedItem(&list, nullptr, "PK5", "x");
  folders::SetTag(item, 0, 5);
  item->setSelected(true);
  int busy = 0;
  capture::OcrCommands commands;
  commands.hooks.ocr = &form;
  commands.hooks.activeList = [&] { return &list; };
  commands.hooks.setOccupied = [&](bool, bool) { ++busy; };
  commands.OcrCommand();
  EXPECT_EQ(busy, 0);
  EXPECT_FALSE(engineLoaded());
}

}  // namespace
