// TrovLabel through its tables, with real sinks, a real window and real
// events.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "controls/font_object.h"
#include "controls/label_model.h"
#include "controls/trovbtn.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/memory_stream.h"
#include "platform/com/variant.h"

namespace {

using namespace com;
using controls::LabelModel;

// ---- the rules without a window

TEST(LabelModel, TextColourAndUnderlineByState) {
  // One row per state: the switches and pointer or focus events to apply, then the look expected
  // from them.
  struct Case {
    const char* what;
    std::int32_t isStatic, enterActivates;
    bool hover, focus;
    std::uint32_t colour;
    // No value means the font's underline is to be left as it is, which differs from false, where
    // it is to be taken away.
    std::optional<bool> underline;
  };
  // The test sets no colours, so these are also the ones a new LabelModel starts with.
  const std::uint32_t fore = 0xFFFFFF, active = 0x0000FF, focusColour = 0xCCCCCC;
  const Case cases[] = {
      {"idle", 0, 1, false, false, fore, false},
      {"hover", 0, 1, true, false, active, false},
      {"focus", 0, 1, false, true, focusColour, true},
      {"hover and focus", 0, 1, true, true, active, true},
      {"focus without Enter", 0, 0, false, true, focusColour, std::nullopt},
      {"static", 1, 1, true, true, fore, std::nullopt},
  };
  for (const Case& c : cases) {
    LabelModel m;
    m.enterActivates = c.enterActivates;
    if (c.hover) m.MouseMoved();
    if (c.focus) m.FocusGained();
    // Set after the events on purpose: a static label ignores them, as the checks below show, and
    // the row would then not prove that Look() disregards a hover and focus already there.
    m.isStatic = c.isStatic;
    const auto look = m.Look();
    EXPECT_EQ(look.color, c.colour) << c.what;
    EXPECT_EQ(look.underline, c.underline) << c.what;
  }
  LabelModel s;
  s.isStatic = 1;
  s.FocusGained();
  EXPECT_FALSE(s.Focus());
  EXPECT_FALSE(s.MouseMoved());
  LabelModel rate;
  // Rates below 1 become an interval of 1, so 0 and -5 both give 1 while 75 passes unchanged.
  for (auto [given, interval] : {std::pair{75, 75}, {0, 1}, {-5, 1}}) {
    rate.refreshRate = given;
    EXPECT_EQ(rate.PollInterval(), interval);
  }
  // Positions are cut to their low 16 bits and read as unsigned: -1 becomes 65535, and 32768 stays
  // positive.
  EXPECT_EQ(LabelModel::PositionWord(-1), 65535);
  EXPECT_EQ(LabelModel::PositionWord(32768), 32768);
}

// ---- the object

QString library() {
  // The absolute path makes dlopen load the library beside the test program instead of searching
  // for one by name.
  return QFileInfo(QCoreApplication::applicationDirPath() + "/libTrovBtn.so").canonicalFilePath();
}

// Holds the library open for one test. Declare it before the pointers to its objects: locals go in
// reverse order, so the objects are released while their code is still loaded.
struct Library {
  void* handle = ::dlopen(QFile::encodeName(library()).constData(), RTLD_NOW | RTLD_LOCAL);
  ~Library() {
    if (handle) ::dlclose(handle);
  }
  // Makes a label as a host would, through the library's exported entry point and its class
  // factory. The factory is let go on return; the object does not need it any more.
  template <typename I>
  ComPtr<I> make(const IID& iid) {
    auto get = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    ComPtr<IClassFactory> f;
    EXPECT_EQ(get(&CLSID_TrovLabel, &IID_IClassFactory, f.putVoid()), S_OK);
    ComPtr<I> object;
    EXPECT_EQ(f->lpVtbl->CreateInstance(f.get(), nullptr, &iid, object.putVoid()), S_OK);
    return object;
  }
};

// A sink of ours, in COM's layout: records every call as text.
struct Sink {
  // Has to stay the first member: the label sees a Sink as a COM interface pointer and looks for
  // the table at its start.
  const void* lpVtbl;
  // Belongs to the test and may be shared by several sinks, so one list shows the order of calls
  // across them.
  std::vector<std::string>* log;
  std::string name;
  // The answer to a request to edit; S_FALSE refuses the change.
  HRESULT editAnswer = S_OK;
  // Starts at 1 for the test's own hold. Reaching 0 deletes nothing, as sinks live on the stack; a
  // final 1 proves that the label gave back what it took.
  ULONG refs = 1;
};

// Shared by both tables; own is the id of the outgoing interface that the table stands for.
HRESULT sinkQuery(Sink* s, const IID* riid, void** o, const IID& own) {
  *o = nullptr;
  if (!(*riid == IID_IUnknown || *riid == own || *riid == IID_IDispatch)) return E_NOINTERFACE;
  // The pointer handed out carries a reference that the asker has to release.
  ++s->refs;
  *o = s;
  return S_OK;
}

// Entries are matched by position, so their order has to follow the interface: the three of
// IUnknown, then OnChanged, then OnRequestEdit. The lambdas capture nothing and so convert to
// plain function pointers.
const IPropertyNotifySinkVtbl kNotifyTable = {
    [](IPropertyNotifySink* s, const IID* r, void** o) {
      return sinkQuery(reinterpret_cast<Sink*>(s), r, o, IID_IPropertyNotifySink);
    },
    [](IPropertyNotifySink* s) -> ULONG { return ++reinterpret_cast<Sink*>(s)->refs; },
    [](IPropertyNotifySink* s) -> ULONG { return --reinterpret_cast<Sink*>(s)->refs; },
    [](IPropertyNotifySink* s, DISPID id) -> HRESULT {
      auto* k = reinterpret_cast<Sink*>(s);
      k->log->push_back(k->name + " changed " + std::to_string(id));
      return S_OK;
    },
    [](IPropertyNotifySink* s, DISPID id) -> HRESULT {
      auto* k = reinterpret_cast<Sink*>(s);
      k->log->push_back(k->name + " request " + std::to_string(id));
      // Logged before answering, so a refused request still appears in the log.
      return k->editAnswer;
    },
};

// Of the IDispatch methods proper, Invoke alone does any work, since a label raises its events
// through it.
const IDispatchVtbl kEventTable = {
    [](IDispatch* s, const IID* r, void** o) {
      return sinkQuery(reinterpret_cast<Sink*>(s), r, o, DIID__ITrovLabelEvents);
    },
    [](IDispatch* s) -> ULONG { return ++reinterpret_cast<Sink*>(s)->refs; },
    [](IDispatch* s) -> ULONG { return --reinterpret_cast<Sink*>(s)->refs; },
    [](IDispatch*, UINT*) -> HRESULT { return E_NOTIMPL; },
    [](IDispatch*, UINT, LCID, void**) -> HRESULT { return E_NOTIMPL; },
    [](IDispatch*, const IID*, OLECHAR**, UINT, LCID, DISPID*) -> HRESULT { return E_NOTIMPL; },
    [](IDispatch* s, DISPID id, const IID*, LCID, WORD flags, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
       UINT*) -> HRESULT {
      auto* k = reinterpret_cast<Sink*>(s);
      std::string line =
          k->name + " event " + std::to_string(id) + " flags " + std::to_string(flags);
      // Arguments are written in array order, which in COM runs from last to first: a move to x 5,
      // y 7 reads "7 5".
      for (UINT i = 0; i < p->cArgs; ++i) line += " " + std::to_string(p->rgvarg[i].lVal);
      k->log->push_back(line);
      return S_OK;
    },
};

// Connects a sink the way a host does: container, then the connection point for iid, then Advise.
// The connection outlives the two interface pointers used here, and the cookie returned is what
// ends it.
DWORD advise(IUnknown* label, const IID& iid, IUnknown* sink) {
  ComPtr<IConnectionPointContainer> c;
  EXPECT_EQ(label->lpVtbl->QueryInterface(label, &IID_IConnectionPointContainer, c.putVoid()),
            S_OK);
  ComPtr<IConnectionPoint> p;
  EXPECT_EQ(c->lpVtbl->FindConnectionPoint(c.get(), &iid, p.put()), S_OK);
  DWORD cookie = 0;
  EXPECT_EQ(p->lpVtbl->Advise(p.get(), sink, &cookie), S_OK);
  return cookie;
}
DWORD advise(IUnknown* label, const IID& iid, Sink& sink) {
  return advise(label, iid, reinterpret_cast<IUnknown*>(&sink));
}

// Finds the same connection point again, since a cookie has a meaning only at the point that gave
// it out.
void unadvise(IUnknown* label, const IID& iid, DWORD cookie) {
  ComPtr<IConnectionPointContainer> c;
  label->lpVtbl->QueryInterface(label, &IID_IConnectionPointContainer, c.putVoid());
  ComPtr<IConnectionPoint> p;
  c->lpVtbl->FindConnectionPoint(c.get(), &iid, p.put());
  EXPECT_EQ(p->lpVtbl->Unadvise(p.get(), cookie), S_OK);
}

// The widget stays the label's. A caller may place it in a window but must not delete it.
QWidget* widgetOf(IUnknown* label) {
  ComPtr<ITrovWidget> w;
  label->lpVtbl->QueryInterface(label, &IID_ITrovWidget, w.putVoid());
  void* widget = nullptr;
  w->lpVtbl->GetWidget(w.get(), &widget);
  return static_cast<QWidget*>(widget);
}

// Two sinks watch one label through three kinds of put: accepted, refused by a sink, and custom.
// IsDirty is checked alongside the log, as a put has to be right in both.
TEST(TrovLabel, StockPutsAskNotifyAndMarkChangedCustomPutsDoNot) {
  Library lib;
  ComPtr<ITrovLabel> label = lib.make<ITrovLabel>(IID_ITrovLabel);
  ASSERT_TRUE(label);
  auto* unknown = reinterpret_cast<IUnknown*>(label.get());
  std::vector<std::string> log;
  Sink first{&kNotifyTable, &log, "first"}, second{&kNotifyTable, &log, "second"};
  const DWORD c1 = advise(unknown, IID_IPropertyNotifySink, first);
  const DWORD c2 = advise(unknown, IID_IPropertyNotifySink, second);
  ComPtr<IPersistStreamInit> persist;
  label->lpVtbl->QueryInterface(label.get(), &IID_IPersistStreamInit, persist.putVoid());
  EXPECT_EQ(persist->lpVtbl->IsDirty(persist.get()), S_FALSE);

  std::u16string text = u"Hello";
  BstrPtr caption(SysAllocString(text.c_str()));
  EXPECT_EQ(label->lpVtbl->put_Caption(label.get(), caption.get()), S_OK);
  // Both sinks are asked before either is told, so a refusal by the second can still stop the
  // change without the first having heard of it.
  EXPECT_EQ(log, (std::vector<std::string>{"first request -518", "second request -518",
                                           "first changed -518", "second changed -518"}));
  EXPECT_EQ(persist->lpVtbl->IsDirty(persist.get()), S_OK);
  BSTR back = nullptr;
  EXPECT_EQ(label->lpVtbl->get_Caption(label.get(), &back), S_OK);
  EXPECT_EQ(BstrText(back), u"Hello");
  SysFreeString(back);

  // A refusal: S_FALSE, nothing changed, nobody told of a change.
  log.clear();
  second.editAnswer = S_FALSE;
  EXPECT_EQ(label->lpVtbl->put_ForeColor(label.get(), 0x123456), S_FALSE);
  // The first sink agreed and the second refused; one refusal is enough.
  EXPECT_EQ(log, (std::vector<std::string>{"first request -513", "second request -513"}));
  std::uint32_t colour = 0;
  label->lpVtbl->get_ForeColor(label.get(), &colour);
  EXPECT_EQ(colour, 0xFFFFFFu);

  // Custom puts: stored, nobody asked or told, not marked changed.
  log.clear();
  // The 1 asks Save to clear the changed mark left by the caption. The temporary stream lives to
  // the end of the whole statement, so it is released after Save has finished with it.
  persist->lpVtbl->Save(persist.get(),
                        std::unique_ptr<IStream, void (*)(IStream*)>(
                            CreateMemoryStream(), [](IStream* s) { s->lpVtbl->Release(s); })
                            .get(),
                        1);
  EXPECT_EQ(persist->lpVtbl->IsDirty(persist.get()), S_FALSE);
  EXPECT_EQ(label->lpVtbl->put_ActiveColor(label.get(), 0xFF00), S_OK);
  // The rate is stored as given; it is raised to at least 1 where the poll interval is worked out.
  EXPECT_EQ(label->lpVtbl->put_RefreshRate(label.get(), -3), S_OK);
  std::int16_t rate = 0;
  label->lpVtbl->get_RefreshRate(label.get(), &rate);
  EXPECT_EQ(rate, -3);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(persist->lpVtbl->IsDirty(persist.get()), S_FALSE);
  // TabStop answers -1 for any non-zero value.
  second.editAnswer = S_OK;
  EXPECT_EQ(label->lpVtbl->put_TabStop(label.get(), 5), S_OK);
  VARIANT_BOOL tab = 0;
  label->lpVtbl->get_TabStop(label.get(), &tab);
  // The value comes back in COM's form of true: 5 goes in, -1 comes out.
  EXPECT_EQ(tab, -1);
  unadvise(unknown, IID_IPropertyNotifySink, c1);
  unadvise(unknown, IID_IPropertyNotifySink, c2);
  // Back to the test's own hold: Unadvise made the label drop its reference.
  EXPECT_EQ(first.refs, 1u);
}

// Puts the label's widget in a real window next to another widget, then follows mouse and key
// input from Qt through to the sinks. The log is emptied between steps, so each check sees the
// events of its own step.
TEST(TrovLabel, EventsReachSinksInConnectionOrderWithTheirArgumentsReversed) {
  Library lib;
  ComPtr<IUnknown> label = lib.make<IUnknown>(IID_IUnknown);
  std::vector<std::string> log;
  Sink a{&kEventTable, &log, "a"}, b{&kEventTable, &log, "b"};
  advise(label.get(), DIID__ITrovLabelEvents, a);
  advise(label.get(), DIID__ITrovLabelEvents, b);
  QWidget window;
  window.resize(200, 80);
  QWidget* w = widgetOf(label.get());
  w->setParent(&window);
  w->setGeometry(10, 10, 120, 30);
  QWidget other(&window);
  other.setGeometry(150, 10, 40, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Showing the window may already have brought a mouse move of its own.
  log.clear();

  QTest::mouseMove(w, QPoint(5, 7));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "a event 1 flags 1 7 5");  // y first, then x
  EXPECT_EQ(log[1], "b event 1 flags 1 7 5");
  log.clear();
  // A position left of the label reaches the sinks as an unsigned word.
  QMouseEvent move(QEvent::MouseMove, QPointF(-1, 3), w->mapToGlobal(QPointF(-1, 3)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  // Sent straight to the widget, because a pointer at x -1 is outside it and would normally not be
  // delivered there.
  QApplication::sendEvent(w, &move);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "a event 1 flags 1 3 65535");
  log.clear();

  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
  // One event for each sink: the label's application-wide filter skips releases sent to the label
  // itself, so the click is not raised twice.
  EXPECT_EQ(log, (std::vector<std::string>{"a event 2 flags 1", "b event 2 flags 1"}));
  log.clear();
  // Pressed elsewhere, released over the label: a click all the same.
  QTest::mousePress(&other, Qt::LeftButton, {}, QPoint(5, 5));
  // The release goes to the other widget, as Qt sends it to the one that was pressed. The point
  // (5, 5) of the label is (15, 15) in the window, which is (-135, 5) seen from the other widget.
  // The label learns of it through its event filter.
  QTest::mouseRelease(&other, Qt::LeftButton, {},
                      other.mapFromGlobal(w->mapToGlobal(QPoint(5, 5))));
  EXPECT_EQ(log, (std::vector<std::string>{"a event 2 flags 1", "b event 2 flags 1"}));
  log.clear();

  // Enter clicks only with EnterActivates; otherwise the key goes on.
  w->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  // No put was needed for this: EnterActivates is on in a new label.
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(log.size(), 2u);
  log.clear();
  // The label is held as IUnknown here, and the put needs the dual interface.
  ComPtr<ITrovLabel> dual;
  label->lpVtbl->QueryInterface(label.get(), &IID_ITrovLabel, dual.putVoid());
  dual->lpVtbl->put_EnterActivates(dual.get(), 0);
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w, &again);
  // The label ignores the key, so Qt offers it to the parent window, which ignores it as well.
  EXPECT_FALSE(again.isAccepted());
  EXPECT_TRUE(log.empty());
  // The window is destroyed before the label and would delete a child still in it.
  w->setParent(nullptr);  // the label's widget is the label's
}

TEST(TrovLabel, HoverPollAndFocusColourTheText) {
  Library lib;
  ComPtr<ITrovLabel> label = lib.make<ITrovLabel>(IID_ITrovLabel);
  auto* t = label->lpVtbl;
  // With draw style 0 the label fills its own background, which the check for leftover green below
  // relies on.
  t->put_DrawStyle(label.get(), 0);
  t->put_BackColor(label.get(), 0x000000);
  t->put_ForeColor(label.get(), 0xFFFFFF);
  // COM colours keep red in the lowest byte, so 0x0000FF is red and shows up as qRgb(255, 0, 0).
  t->put_ActiveColor(label.get(), 0x0000FF);
  // Wide, dense letters make it likely that some pixels have the pure text colour and not just
  // blends from smoothed edges.
  BstrPtr caption(SysAllocString(u"WWWWWWWW"));
  t->put_Caption(label.get(), caption.get());
  QWidget window;
  window.resize(300, 80);
  QWidget* w = widgetOf(reinterpret_cast<IUnknown*>(label.get()));
  w->setParent(&window);
  w->setGeometry(0, 0, 200, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Renders the label over green and collects the colours found. Green left in the result would
  // mean that the label did not cover its area.
  const auto colours = [&] {
    QImage image(w->size(), QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter p(&image);
    w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    p.end();
    std::set<QRgb> all;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) all.insert(image.pixel(x, y));
    return all;
  };
  EXPECT_TRUE(colours().count(qRgb(255, 255, 255)));
  EXPECT_FALSE(colours().count(qRgb(255, 0, 0)));
  EXPECT_FALSE(colours().count(qRgb(0, 255, 0)));  // the background is painted

  // The cursor itself is moved besides sending the event: the event starts the hover, but the poll
  // asks for the real cursor position.
  QCursor::setPos(w->mapToGlobal(QPoint(10, 10)));
  QTest::mouseMove(w, QPoint(10, 10));
  EXPECT_TRUE(colours().count(qRgb(255, 0, 0)));  // hovering: ActiveColor
  // The poll: the pointer still over the label keeps the hover, outside
  // ends it.
  EXPECT_EQ(t->_OnTimer(label.get()), S_OK);
  EXPECT_TRUE(colours().count(qRgb(255, 0, 0)));
  // Inside the 300 by 80 window but outside the 200 by 40 label.
  QCursor::setPos(window.mapToGlobal(QPoint(280, 70)));
  // Runs one poll step by hand, so the test does not have to wait for the timer.
  EXPECT_EQ(t->_OnTimer(label.get()), S_OK);
  EXPECT_FALSE(colours().count(qRgb(255, 0, 0)));
}

}  // namespace

namespace {

using namespace com;

// An event filter that counts paint events on their way to a widget; returning false lets them
// through.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Follows the poll timer through shows, hides and changes of rate and Static, and ends by
// destroying the label while the timer runs.
TEST(TrovLabel, ThePollRunsWhileShownAndStopsAtHideAndDestruction) {
  Library lib;
  ComPtr<ITrovLabel> label = lib.make<ITrovLabel>(IID_ITrovLabel);
  auto* t = label->lpVtbl;
  QWidget* w = widgetOf(reinterpret_cast<IUnknown*>(label.get()));
  // Found by the object name the label's window gives its timer.
  auto* poll = w->findChild<QTimer*>("hoverPoll");
  ASSERT_TRUE(poll);
  w->show();
  EXPECT_TRUE(poll->isActive());
  EXPECT_EQ(poll->interval(), 75);
  // A new rate takes effect at the next showing; 0 polls every millisecond.
  t->put_RefreshRate(label.get(), 0);
  // The put alone does not reach the running timer; the interval is read again when the label is
  // shown.
  EXPECT_EQ(poll->interval(), 75);
  w->hide();
  EXPECT_FALSE(poll->isActive());
  w->show();
  // A rate of 0 is raised to 1, because a timer with interval 0 would fire on each pass of the
  // event loop.
  EXPECT_EQ(poll->interval(), 1);
  // Static switched on while polling: hiding still stops the poll, and the
  // next showing starts none.
  t->put_Static(label.get(), 1);
  w->hide();
  EXPECT_FALSE(poll->isActive());
  w->show();
  EXPECT_FALSE(poll->isActive());
  t->put_Static(label.get(), 0);
  // Clearing Static does not start the poll by itself, so the label is hidden and shown again.
  w->hide();
  w->show();
  EXPECT_TRUE(poll->isActive());
  QTest::qWait(20);  // polling every millisecond meanwhile
  // Becomes null when the widget is deleted, which w itself could not show.
  QPointer<QWidget> alive(w);
  label.reset();  // destroyed while polling
  EXPECT_TRUE(alive.isNull());
  // Lets the event loop run, so a timer left behind would fire and be noticed.
  QTest::qWait(10);
}

// Follows the font from its source to its end: copied from a container or taken as the default,
// watched for changes, underlined by painting, replaced, and changed once more after the label is
// gone.
TEST(TrovLabel, FontsAmbientDefaultWatchedAndLetGo) {
  Library lib;
  // With a container that set a font: a copy of it.
  QWidget container;
  QFont ambient("DejaVu Sans");
  ambient.setPointSize(11);
  container.setFont(ambient);
  ComPtr<ITrovLabel> label = lib.make<ITrovLabel>(IID_ITrovLabel);
  auto* t = label->lpVtbl;
  // Starts as a pointer that is not null, so the check proves that get_Font wrote null.
  IDispatch* none = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(t->get_Font(label.get(), &none), S_OK);
  EXPECT_EQ(none, nullptr);  // no font before a container
  QWidget* w = widgetOf(reinterpret_cast<IUnknown*>(label.get()));
  // Getting a parent is what makes the window report its container, and the font is taken at that
  // moment.
  w->setParent(&container);
  ComPtr<IDispatch> font;
  ASSERT_EQ(t->get_Font(label.get(), font.put()), S_OK);
  ASSERT_TRUE(font);
  auto description = controls::ReadFont(font.get());
  ASSERT_TRUE(description);
  EXPECT_EQ(description->name, "DejaVu Sans");
  // The size counts ten-thousandths of a point: 11 points are 110000.
  EXPECT_EQ(description->size, 110000);

  // Without one: times new roman, 14 points, bold, italic.
  ComPtr<ITrovLabel> plain = lib.make<ITrovLabel>(IID_ITrovLabel);
  // No font is set on this container, so there is none to copy.
  QWidget bare;
  widgetOf(reinterpret_cast<IUnknown*>(plain.get()))->setParent(&bare);
  ComPtr<IDispatch> plainFont;
  plain->lpVtbl->get_Font(plain.get(), plainFont.put());
  EXPECT_EQ(controls::ReadFont(plainFont.get()), controls::DefaultLabelFont());

  // A change of the watched font redraws the label; painting with focus
  // sets the underline once, and that does not paint again and again.
  container.resize(200, 50);
  w->setGeometry(0, 0, 200, 50);
  container.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
  PaintCounter counter;
  w->installEventFilter(&counter);
  VARIANT bold = MakeBool(true);
  // IDispatch wants the new value of a property put passed as an argument named
  // DISPID_PROPERTYPUT.
  DISPID named = DISPID_PROPERTYPUT;
  // Points at bold and does not copy it, so the later assignment to bold changes what this same
  // argument list sends.
  DISPPARAMS put{&bold, &named, 1, 1};
  ASSERT_EQ(font->lpVtbl->Invoke(font.get(), controls::DISPID_FONT_BOLD, &GUID_NULL, 0,
                                 DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
            S_OK);
  // The result is dropped because the check on the next line reports a wait that ran out.
  static_cast<void>(QTest::qWaitFor([&] { return counter.paints >= 1; }, 30000));
  EXPECT_GE(counter.paints, 1);
  // Focus asks for an underline, and the next paint writes it to the font.
  w->setFocus();
  static_cast<void>(
      QTest::qWaitFor([&] { return controls::ReadFont(font.get())->underline; }, 30000));
  EXPECT_TRUE(controls::ReadFont(font.get())->underline);
  // If the underline written while painting told the font's listeners, it would ask for another
  // paint, and the count would go on rising during the wait.
  const int settled = counter.paints;
  QTest::qWait(100);
  EXPECT_EQ(counter.paints, settled);

  // A font put in its place: the old one is no longer watched, and a change
  // to it after the label is gone reaches nobody.
  ComPtr<IDispatch> other = controls::MakeFont(controls::DefaultLabelFont());
  const int beforePut = counter.paints;
  EXPECT_EQ(t->put_Font(label.get(), other.get()), S_OK);
  // The redraw caused by the put has to be over before the counter is reset, or it would be taken
  // for one caused by the old font.
  static_cast<void>(
      QTest::qWaitFor([&] { return counter.paints > beforePut; }, 30000));  // the put's own redraw
  counter.paints = 0;
  VARIANT italic = MakeBool(false);
  DISPPARAMS put2{&italic, &named, 1, 1};
  font->lpVtbl->Invoke(font.get(), controls::DISPID_FONT_ITALIC, &GUID_NULL, 0,
                       DISPATCH_PROPERTYPUT, &put2, nullptr, nullptr, nullptr);
  QTest::qWait(30);
  EXPECT_EQ(counter.paints, 0);
  w->removeEventFilter(&counter);
  label.reset();
  bold = MakeBool(false);
  // The test still holds the old font, so the change succeeds; a watch left on it would call into
  // a label that no longer exists.
  EXPECT_EQ(font->lpVtbl->Invoke(font.get(), controls::DISPID_FONT_BOLD, &GUID_NULL, 0,
                                 DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
            S_OK);
}

TEST(TrovLabel, StreamsWithItsFontRoundTripAndBrokenOnesFail) {
  Library lib;
  ComPtr<ITrovLabel> label = lib.make<ITrovLabel>(IID_ITrovLabel);
  QWidget container;
  // Without a container the label has no font, and the stream would not contain one to test.
  widgetOf(reinterpret_cast<IUnknown*>(label.get()))->setParent(&container);  // the default font
  BstrPtr caption(SysAllocString(u"Zoek"));
  label->lpVtbl->put_Caption(label.get(), caption.get());
  label->lpVtbl->put_RefreshRate(label.get(), 120);
  ComPtr<IPersistStreamInit> persist;
  label->lpVtbl->QueryInterface(label.get(), &IID_IPersistStreamInit, persist.putVoid());
  ComPtr<IStream> out(CreateMemoryStream());
  ASSERT_EQ(persist->lpVtbl->Save(persist.get(), out.get(), 1), S_OK);
  const QByteArray saved = MemoryStreamBytes(out.get());

  // A fresh label with no container, so its font can come from the stream alone.
  ComPtr<IPersistStreamInit> copy = lib.make<IPersistStreamInit>(IID_IPersistStreamInit);
  ComPtr<IStream> in(CreateMemoryStream(saved));
  ASSERT_EQ(copy->lpVtbl->Load(copy.get(), in.get()), S_OK);
  ComPtr<IStream> again(CreateMemoryStream());
  ASSERT_EQ(copy->lpVtbl->Save(copy.get(), again.get(), 1), S_OK);
  // Comparing the bytes of a second save covers the stored properties at once, the font among
  // them.
  EXPECT_EQ(MemoryStreamBytes(again.get()).toHex().toStdString(), saved.toHex().toStdString());

  // Every cut fails cleanly.
  for (int cut = 0; cut < saved.size(); ++cut) {
    // A new label for each cut, from 0 bytes up to one short of the whole, since a failed load
    // keeps the values it had already put.
    ComPtr<IPersistStreamInit> p = lib.make<IPersistStreamInit>(IID_IPersistStreamInit);
    ComPtr<IStream> s(CreateMemoryStream(saved.left(cut)));
    EXPECT_EQ(p->lpVtbl->Load(p.get(), s.get()), E_FAIL) << cut;
  }
}

// A sink that lets go of the label from inside its click.
struct Dropper {
  // First for the same reason as in Sink: the label takes the address of a Dropper for an
  // interface pointer.
  const IDispatchVtbl* lpVtbl;
  // The test's own pointer to the label, so resetting it from the event lets go of the host's hold
  // while the label is still calling out.
  ComPtr<IUnknown>* label;
  ULONG refs = 1;
};

const IDispatchVtbl kDropperTable = {
    [](IDispatch* s, const IID* r, void** o) -> HRESULT {
      *o = nullptr;
      // Does not answer to the id of the event interface, so the label has to accept a sink that
      // knows just IDispatch.
      if (!(*r == IID_IUnknown || *r == IID_IDispatch)) return E_NOINTERFACE;
      ++reinterpret_cast<Dropper*>(s)->refs;
      *o = s;
      return S_OK;
    },
    [](IDispatch* s) -> ULONG { return ++reinterpret_cast<Dropper*>(s)->refs; },
    [](IDispatch* s) -> ULONG { return --reinterpret_cast<Dropper*>(s)->refs; },
    [](IDispatch*, UINT*) -> HRESULT { return E_NOTIMPL; },
    [](IDispatch*, UINT, LCID, void**) -> HRESULT { return E_NOTIMPL; },
    [](IDispatch*, const IID*, OLECHAR**, UINT, LCID, DISPID*) -> HRESULT { return E_NOTIMPL; },
    [](IDispatch* s, DISPID id, const IID*, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
       UINT*) -> HRESULT {
      // Runs inside the window's mouse handler: the label loses its host while its own code is
      // still on the stack.
      if (id == DISPID_TrovLabel_OnClick) reinterpret_cast<Dropper*>(s)->label->reset();
      return S_OK;
    },
};

// The click arrives in the window's release handler, whose sink drops the label. The object goes
// at once, but the window has to stay until that handler has returned, or the handler would go on
// in freed memory.
TEST(TrovLabel, AHostThatDropsTheLabelInsideItsClickIsSurvived) {
  Library lib;
  ComPtr<IUnknown> label = lib.make<IUnknown>(IID_IUnknown);
  Dropper dropper{&kDropperTable, &label};
  advise(label.get(), DIID__ITrovLabelEvents, reinterpret_cast<IUnknown*>(&dropper));
  QWidget window;
  // Watches the widget, which goes at a time of the label's choosing.
  QPointer<QWidget> w = widgetOf(label.get());
  w->setParent(&window);
  w->setGeometry(0, 0, 100, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(label);
  // The window goes once its handler has returned.
  static_cast<void>(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
  EXPECT_TRUE(w.isNull());
  // The label gave back the sink's reference even though it went away in the middle of calling it.
  EXPECT_EQ(dropper.refs, 1u);
}

}  // namespace

namespace {

using namespace com;

TEST(TrovLabel, SunkenAndRaisedFramesNoBackgroundAndNoText) {
  Library lib;
  struct Case {
    std::int32_t border;
    // The colours expected at three pixels, by palette role. The two outer ones differ because the
    // frame's first line stops short of the bottom left corner: in a 20 pixel high label it ends
    // at y 18, and y 19 belongs to the second colour.
    QPalette::ColorRole topLeft, bottomLeft, inner;
  } cases[] = {{1, QPalette::Dark, QPalette::Light, QPalette::Shadow},
               {2, QPalette::Light, QPalette::Shadow, QPalette::Button}};
  for (const Case& c : cases) {
    ComPtr<ITrovLabel> label = lib.make<ITrovLabel>(IID_ITrovLabel);
    label->lpVtbl->put_BorderStyle(label.get(), c.border);
    label->lpVtbl->put_Caption(label.get(), nullptr);  // no text at all
    QWidget* w = widgetOf(reinterpret_cast<IUnknown*>(label.get()));
    // The widget is not shown; render() paints it into the image at this size all the same.
    w->resize(40, 20);
    QImage image(40, 20, QImage::Format_RGB32);
    // A colour the label does not draw with, so a pixel that still has it was left untouched.
    image.fill(qRgb(1, 2, 3));
    QPainter p(&image);
    // DrawChildren alone leaves out the window background, which would otherwise be painted over
    // the fill.
    w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    p.end();
    const QPalette& pal = w->palette();
    EXPECT_EQ(image.pixel(0, 0), pal.color(c.topLeft).rgb()) << c.border;
    EXPECT_EQ(image.pixel(0, 19), pal.color(c.bottomLeft).rgb()) << c.border;
    EXPECT_EQ(image.pixel(1, 1), pal.color(c.inner).rgb()) << c.border;
    // DrawStyle 1: the inside shows what was there.
    EXPECT_EQ(image.pixel(20, 10), qRgb(1, 2, 3)) << c.border;
  }
}

}  // namespace
