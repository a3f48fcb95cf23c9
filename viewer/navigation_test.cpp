// First, Previous, Next and Last: pages in the focused strip, items otherwise.

#include <QListWidget>

#include "viewer/active_list.h"
#include "viewer/testing/viewer_fixture.h"

namespace viewertest {
namespace {

// The list on show, over a real list widget; clicks are recorded.
class ListOnShow : public viewer::ActiveList {
 public:
  // Only borrows the widget; the fixture deletes it.
  explicit ListOnShow(QListWidget* list) : list_(list) {}
  int ItemCount() const override { return list_->count(); }
  // Gives the lowest selected position counting from 1, or 0 for no selection. Qt promises no
  // order for selectedItems, so all are compared: positions 5 and 3 give 3.
  int SelectedIndex() const override {
    int first = 0;
    for (QListWidgetItem* item : list_->selectedItems()) {
      const int n = list_->row(item) + 1;
      if (first == 0 || n < first) first = n;
    }
    return first;
  }
  // n counts from 1 and must name an existing item, because item() returns null outside the list.
  void SelectOnlyItem(int n) override {
    list_->clearSelection();
    list_->item(n - 1)->setSelected(true);
  }
  void EnsureVisible(int n) override { list_->scrollToItem(list_->item(n - 1)); }
  // Only records the click. The selection is changed separately through SelectOnlyItem.
  void ItemClick(int n) override { clicks.push_back(n); }
  std::vector<int> clicks;

 private:
  QListWidget* list_;
};

// Puts a list of ten items beside the viewer, so a test can tell whether a command moved the page
// or the list: by CurrentPageIndex or by the recorded clicks.
class Navigation : public ViewerFixture {
 protected:
  void configure(viewer::MainViewerNeighbours& n) override {
    listWidget = new QListWidget();
    // Allows several items to be selected at once, which the tests with two selected items need.
    listWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int i = 1; i <= 10; ++i) listWidget->addItem(QString("Item %1").arg(i));
    list = std::make_unique<ListOnShow>(listWidget);
    n.activeList = list.get();
  }
  void TearDown() override {
    // The base goes first, while the list that the viewer was given still exists. The widget has
    // no parent and is deleted by hand.
    ViewerFixture::TearDown();
    delete listWidget;
  }
  void showStrip(int pages) {
    const QByteArray page = encodePage(60, 100, 24);
    const std::vector<qint32> ids =
        archive->addMultipage(std::vector<QByteArray>(size_t(pages), page), true,
                              std::vector<std::pair<int, int>>(size_t(pages), {60, 100}));
    show("MK", ids[0]);
  }
  void select(std::initializer_list<int> items) {
    listWidget->clearSelection();
    for (int n : items) listWidget->item(n - 1)->setSelected(true);
  }

  QListWidget* listWidget = nullptr;
  std::unique_ptr<ListOnShow> list;
};

// The steps build on each other, starting from page 1. Next on the last page stays there and does
// not wrap round.
TEST_F(Navigation, PagesOfTheFocusedStrip) {
  showStrip(12);
  viewer->picViewPort->setFocus();
  viewer->GoPreviousItem();  // on page 1: nothing
  EXPECT_EQ(viewer->CurrentPageIndex, 1);
  const struct {
    void (viewer::MainViewer::*command)();
    int page;
  } steps[] = {
      {&viewer::MainViewer::GoNextItem, 2},      {&viewer::MainViewer::GoNextItem, 3},
      {&viewer::MainViewer::GoLastItem, 12},     {&viewer::MainViewer::GoNextItem, 12},
      {&viewer::MainViewer::GoPreviousItem, 11}, {&viewer::MainViewer::GoFirstItem, 1},
  };
  for (const auto& s : steps) {
    (viewer.get()->*s.command)();
    EXPECT_EQ(viewer->CurrentPageIndex, s.page);
  }
  // Moving between pages must not click anything in the list.
  EXPECT_TRUE(list->clicks.empty());
}

// No setFocus here: the click alone has to make page 2 current and give the strip the focus, so
// that Next goes to page 3.
TEST_F(Navigation, ClickedPageKeepsTheFocusForPageMoves) {
  showStrip(6);
  QTest::mouseClick(controlOfPage(2), Qt::LeftButton, {}, QPoint(5, 5));
  viewer->GoNextItem();
  EXPECT_EQ(viewer->CurrentPageIndex, 3);
}

TEST_F(Navigation, ItemsOfTheListOtherwise) {
  showStrip(6);
  fitPage->setFocus();  // the viewer has no focus
  // With 3 and 5 selected, Next counts from the lower one and leaves only item 4 selected.
  select({3, 5});
  viewer->GoNextItem();
  EXPECT_EQ(list->SelectedIndex(), 4);
  EXPECT_EQ(listWidget->selectedItems().size(), 1);
  EXPECT_EQ(list->clicks, std::vector<int>{4});
  EXPECT_EQ(viewer->CurrentPageIndex, 1);

  // Without a selection Next and Previous do nothing, while First and Last still work. At either
  // end there is no wrapping.
  const struct {
    std::initializer_list<int> selected;
    void (viewer::MainViewer::*command)();
    int click;  // 0: nothing happens
  } cases[] = {
      {{}, &viewer::MainViewer::GoNextItem, 0},      {{}, &viewer::MainViewer::GoPreviousItem, 0},
      {{}, &viewer::MainViewer::GoFirstItem, 1},     {{}, &viewer::MainViewer::GoLastItem, 10},
      {{1}, &viewer::MainViewer::GoPreviousItem, 0}, {{10}, &viewer::MainViewer::GoNextItem, 0},
      {{2}, &viewer::MainViewer::GoPreviousItem, 1},
  };
  for (const auto& c : cases) {
    select(c.selected);
    list->clicks.clear();
    (viewer.get()->*c.command)();
    EXPECT_EQ(list->clicks, c.click ? std::vector<int>{c.click} : std::vector<int>{});
  }
}

TEST_F(Navigation, SinglePageViewCommandModeAndBusy) {
  const qint32 id = archive->addPicture(encodePage(60, 80, 24));
  show("PK", id);
  viewer->picViewPort->setFocus();
  select({3});
  // The viewport has the focus, but a single picture has no pages to move through, so the list
  // moves from 3 to 4.
  viewer->GoNextItem();
  EXPECT_EQ(list->clicks, std::vector<int>{4});

  showStrip(5);
  viewer->picViewPort->setFocus();
  // In this mode even a focused strip leaves the command to the list: item 10 is clicked and the
  // page stays at 1.
  ecfMode = true;
  list->clicks.clear();
  viewer->GoLastItem();
  EXPECT_EQ(list->clicks, std::vector<int>{10});
  EXPECT_EQ(viewer->CurrentPageIndex, 1);

  ecfMode = false;
  // While busy neither the page nor the list moves.
  busy = true;
  list->clicks.clear();
  viewer->GoLastItem();
  EXPECT_TRUE(list->clicks.empty());
  EXPECT_EQ(viewer->CurrentPageIndex, 1);
}

TEST_F(Navigation, LastUsesTheRealCountOfALongList) {
  // Brings the list to 33000 items, more than a signed 16-bit count can hold (32767).
  for (int i = 11; i <= 33000; ++i) listWidget->addItem(QString::number(i));
  fitPage->setFocus();
  viewer->GoLastItem();
  EXPECT_EQ(list->clicks, std::vector<int>{33000});
}

}  // namespace
}  // namespace viewertest
