/*
 * Puts the label's window, model, font and event sinks behind one COM object. A property call on
 * the dual table is packed into a VARIANT and goes through Put or Get to PutProperty or
 * GetProperty, which work on the model. The window calls back through CTrovLabel::Host to raise
 * events, read the font and set its underline. A font made in ContainerSet reports its changes to
 * a sink that redraws the window. Qt may destroy the window before this object goes, so widget_ is
 * checked before each use.
 */
#include "controls/label_object.h"

#include <new>

#include "controls/connection_point.h"
#include "controls/control_object.h"
#include "controls/font_object.h"
#include "controls/trov_label.h"
#include "controls/trovbtn.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace controls {
namespace {

using namespace com;

constexpr DISPID kPersisted[] = {
    DISPID_TrovLabel_BackColor, DISPID_TrovLabel_BorderStyle, DISPID_TrovLabel_Caption,
    DISPID_TrovLabel_DrawStyle, DISPID_TrovLabel_ForeColor,   DISPID_TrovLabel_Font,
    DISPID_TrovLabel_TabStop,   DISPID_TrovLabel_ActiveColor, DISPID_TrovLabel_RefreshRate,
    DISPID_TrovLabel_Static,    DISPID_TrovLabel_FocusColor,  DISPID_TrovLabel_EnterActivates};

// The standard colour and font property pages.
constexpr GUID kPages[] = {
    {0x7EBDAAE1, 0x8120, 0x11CF, {0x89, 0x9F, 0x00, 0xAA, 0x00, 0x68, 0x8B, 0x10}},
    {0x7EBDAAE0, 0x8120, 0x11CF, {0x89, 0x9F, 0x00, 0xAA, 0x00, 0x68, 0x8B, 0x10}}};

// Declared ahead because the class and description() take these addresses, while the tables' own
// functions need the complete class. Without extern, a const here would be a definition and need
// its initializer.
extern const ITrovLabelVtbl kDualTable;
extern const IConnectionPointContainerVtbl kContainerTable;
extern const IPropertyNotifySinkVtbl kFontSinkTable;

// Stock properties have negative ids by OLE convention. PutProperty splits on this: only stock
// puts ask the sinks for permission and announce the change.
bool isStock(DISPID id) { return id < 0; }

// Copies by the view's length, so the QString owns its text and no longer depends on the BSTR once
// the call is over.
QString textOf(BSTR b) {
  const std::u16string_view t = BstrText(b);
  return QString(reinterpret_cast<const QChar*>(t.data()), qsizetype(t.size()));
}

class LabelObject final : public ControlObject, public CTrovLabel::Host {
 public:
  LabelObject();
  ~LabelObject() override;

  HRESULT Put(DISPID dispid, const VARIANT& value, bool byRef) {
    return PutProperty(dispid, value, byRef);
  }
  HRESULT Get(DISPID dispid, VARIANT* value) { return GetProperty(dispid, value); }
  HRESULT Timer() { return CallMethod(DISPID_TrovLabel__OnTimer); }
  HRESULT FindConnectionPoint(const IID* riid, IConnectionPoint** point) {
    return FindPoint({&propertyNotify_, &events_}, riid, point);
  }
  // painting_ is set only while SetUnderlineQuietly runs. Without the test, the label's own
  // underline change would ask for yet another redraw.
  void FontChanged() {
    if (!painting_ && widget_) widget_->update();
  }

 protected:
  HRESULT GetProperty(DISPID dispid, VARIANT* value) override;
  HRESULT PutProperty(DISPID dispid, const VARIANT& value, bool byRef) override;
  HRESULT CallMethod(DISPID dispid) override {
    if (dispid != DISPID_TrovLabel__OnTimer) return DISP_E_MEMBERNOTFOUND;
    if (widget_) widget_->PollOnce();
    return S_OK;
  }
  QWidget* Widget() override { return widget_.data(); }
  HRESULT QueryMore(const IID& iid, void** object) override {
    if (!(iid == IID_IConnectionPointContainer)) return E_NOINTERFACE;
    *object = &container_;
    // The caller receives a counted interface pointer and releases it later, so the reference is
    // taken here.
    AddRef();
    return S_OK;
  }
  // Supplies a blank font for a stored class id. detach() gives the new font's single reference to
  // the caller, and any other class id yields null.
  IUnknown* MakeStoredObject(const CLSID& clsid) override {
    if (!(clsid == CLSID_TrovFont)) return nullptr;
    return reinterpret_cast<IUnknown*>(MakeFont(FontDescription{}).detach());
  }

  // CTrovLabel::Host
  void RaiseMouseMove(std::int32_t x, std::int32_t y) override {
    // A move to x 10, y 20 travels as {20, 10}, since IDispatch takes its arguments in reverse
    // order.
    VARIANT args[2] = {MakeI4(y), MakeI4(x)};  // last argument first
    raise(DISPID_TrovLabel_OnMouseMove, args, 2);
  }
  void RaiseClick() override { raise(DISPID_TrovLabel_OnClick, nullptr, 0); }
  std::optional<FontDescription> CurrentFont() override { return ReadFont(font_.get()); }
  void SetUnderlineQuietly(bool underline) override;
  void ContainerSet(QWidget* container) override;

 private:
  // A COM interface pointer is the address of a table pointer, so lpVtbl has to come first.
  // FontSinkFace further down reads the same memory through its own declaration, and the two
  // layouts must change together.
  struct SinkFace {
    const IPropertyNotifySinkVtbl* lpVtbl;
    LabelObject* label;
  };

  void raise(DISPID member, VARIANT* args, UINT count);
  bool editAllowed(DISPID dispid);
  void changed(DISPID dispid);
  void setFont(ComPtr<IDispatch> font, bool withSink);
  void disconnectFontSink();

  LabelModel model_;
  // Becomes null by itself when Qt deletes the window, for instance along with its parent.
  QPointer<CTrovLabel> widget_;
  Face container_;
  ConnectionPoint propertyNotify_;
  ConnectionPoint events_;
  ComPtr<IDispatch> font_;
  // CFontChangeSink: redraws on any change of the font it was connected to.
  SinkFace fontSink_{&kFontSinkTable, this};
  // Non-null only while the sink is connected; fontCookie_ has a meaning only then.
  ComPtr<IConnectionPoint> fontPoint_;
  DWORD fontCookie_ = 0;
  bool painting_ = false;
};

// The downcast holds because kDualTable is installed only by LabelObject's own description().
LabelObject* labelOf(ITrovLabel* self) { return static_cast<LabelObject*>(OwnerOf(self)); }

ControlObject::Description description() {
  return {CLSID_TrovLabel, FindType(IID_ITrovLabel), &kDualTable, kPersisted,
          kPages,          DIID__ITrovLabelEvents};
}

LabelObject::LabelObject()
    : ControlObject(description()),
      container_{&kContainerTable, this},
      propertyNotify_(IID_IPropertyNotifySink, static_cast<IUnknown*>(Dual()),
                      reinterpret_cast<IConnectionPointContainer*>(&container_)),
      events_(DIID__ITrovLabelEvents, static_cast<IUnknown*>(Dual()),
              reinterpret_cast<IConnectionPointContainer*>(&container_)) {
  // Created in the body, when the base and members are ready, because the window is given this
  // object as its Host.
  widget_ = new CTrovLabel(model_, *this);
}

// The font may outlive the label and the sink's count keeps nothing alive, so the connection is
// cut first. The window is then detached from its host before it is destroyed, at once or by
// deleteLater.
LabelObject::~LabelObject() {
  disconnectFontSink();
  if (widget_) {
    widget_->DetachHost();
    if (widget_->InEvent()) {
      // Released from inside one of the window's own handlers: the window
      // goes once that handler has returned.
      widget_->hide();
      // Without a parent, the window can't be deleted by its container before the deferred
      // deletion runs.
      widget_->setParent(nullptr);
      widget_->deleteLater();
    } else {
      delete widget_.data();
    }
  }
}

// Sends one event to the sinks through Invoke. The handlers' results are dropped, so a failing
// handler doesn't change the outcome. args belongs to the caller and only has to last for this
// call.
void LabelObject::raise(DISPID member, VARIANT* args, UINT count) {
  AddRef();  // a handler may drop the host's last reference
  events_.ForEach([&](IUnknown* sink) {
    auto* d = reinterpret_cast<IDispatch*>(sink);
    DISPPARAMS params{args, nullptr, count, 0};
    d->lpVtbl->Invoke(d, member, &GUID_NULL, 1024, DISPATCH_METHOD, &params, nullptr, nullptr,
                      nullptr);
  });
  // May destroy this object, so nothing after it may touch a member.
  Release();
}

// One S_FALSE refuses the edit, and later sinks are then no longer asked because the test on
// allowed comes first. Any other result, an error code included, counts as consent.
bool LabelObject::editAllowed(DISPID dispid) {
  bool allowed = true;
  propertyNotify_.ForEach([&](IUnknown* sink) {
    auto* s = reinterpret_cast<IPropertyNotifySink*>(sink);
    if (allowed && s->lpVtbl->OnRequestEdit(s, dispid) == S_FALSE) allowed = false;
  });
  return allowed;
}

// Called after the new value is stored, so a sink that reads the property back from OnChanged gets
// the new one.
void LabelObject::changed(DISPID dispid) {
  propertyNotify_.ForEach([&](IUnknown* sink) {
    auto* s = reinterpret_cast<IPropertyNotifySink*>(sink);
    s->lpVtbl->OnChanged(s, dispid);
  });
  if (widget_) widget_->update();
}

// Unadvise needs both the point and the cookie, so it comes before they are cleared. With no
// connection this changes nothing, which lets setFont and the destructor call it unconditionally.
void LabelObject::disconnectFontSink() {
  if (fontPoint_) fontPoint_->lpVtbl->Unadvise(fontPoint_.get(), fontCookie_);
  fontPoint_.reset();
  fontCookie_ = 0;
}

// Takes over the reference held by the argument; a null font leaves the label without one.
// Watching is optional: if the font has no connection points, or Advise fails, the font is still
// kept and only its change notices are missing.
void LabelObject::setFont(ComPtr<IDispatch> font, bool withSink) {
  // The sink never outlives its connection to the font it watches.
  disconnectFontSink();
  font_ = std::move(font);
  if (!withSink || !font_) return;
  ComPtr<IConnectionPointContainer> container;
  if (FAILED(font_->lpVtbl->QueryInterface(font_.get(), &IID_IConnectionPointContainer,
                                           container.putVoid())) ||
      !container)
    return;
  ComPtr<IConnectionPoint> point;
  if (FAILED(container->lpVtbl->FindConnectionPoint(container.get(), &IID_IPropertyNotifySink,
                                                    point.put())) ||
      !point)
    return;
  // The point is stored only after Advise succeeds, so disconnectFontSink never passes on a cookie
  // that was not granted.
  if (SUCCEEDED(point->lpVtbl->Advise(point.get(), reinterpret_cast<IUnknown*>(&fontSink_),
                                      &fontCookie_)))
    fontPoint_ = std::move(point);
}

void LabelObject::ContainerSet(QWidget* container) {
  // A font already in place, from a put or an earlier container, wins over the ambient one.
  if (font_) return;
  // A container that set a font of its own offers it as the ambient font;
  // the label keeps a copy. Otherwise the label's default font.
  const FontDescription font = container && container->testAttribute(Qt::WA_SetFont)
                                   ? DescribeQFont(container->font())
                                   : DefaultLabelFont();
  setFont(MakeFont(font), true);
}

// Writes the underline into the label's font object itself, so whoever shares that object sees it
// too. painting_ must cover the whole Invoke, because a change notice that arrives during the call
// reaches FontChanged, which then skips the redraw.
void LabelObject::SetUnderlineQuietly(bool underline) {
  if (!font_) return;
  painting_ = true;
  VARIANT value = MakeBool(underline);
  // IDispatch requires a property put to name its value argument DISPID_PROPERTYPUT.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &named, 1, 1};
  font_->lpVtbl->Invoke(font_.get(), 5, &GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr,
                        nullptr, nullptr);
  painting_ = false;
}

// Fills the VARIANT with values the receiver owns: the font comes with a reference of its own and
// the caption as a separate string. An unknown id leaves the VARIANT untouched.
HRESULT LabelObject::GetProperty(DISPID dispid, VARIANT* v) {
  switch (dispid) {
    case DISPID_TrovLabel_BackColor:
      *v = MakeUI4(model_.backColor);
      return S_OK;
    case DISPID_TrovLabel_BorderStyle:
      *v = MakeI4(model_.borderStyle);
      return S_OK;
    case DISPID_TrovLabel_DrawStyle:
      *v = MakeI4(model_.drawStyle);
      return S_OK;
    case DISPID_TrovLabel_ForeColor:
      *v = MakeUI4(model_.foreColor);
      return S_OK;
    case DISPID_TrovLabel_Font:
      v->vt = VT_DISPATCH;
      v->pdispVal = font_.get();
      // Balances the release the receiver will do. A label without a font returns a null
      // VT_DISPATCH and still succeeds.
      if (font_) font_->lpVtbl->AddRef(font_.get());
      return S_OK;
    case DISPID_TrovLabel_TabStop:
      *v = MakeBool(model_.tabStop != 0);
      return S_OK;
    case DISPID_TrovLabel_Caption:
      if (model_.caption) {
        *v = MakeBstr(model_.caption->toStdString());
      } else {
        // A missing caption goes out as a null BSTR, the same form that PutProperty turns back
        // into no caption.
        v->vt = VT_BSTR;
        v->bstrVal = nullptr;
      }
      return S_OK;
    case DISPID_TrovLabel_ActiveColor:
      *v = MakeUI4(model_.activeColor);
      return S_OK;
    // Puts store the rate from the 16-bit iVal, so narrowing it again loses nothing.
    case DISPID_TrovLabel_RefreshRate:
      *v = MakeI2(static_cast<std::int16_t>(model_.refreshRate));
      return S_OK;
    case DISPID_TrovLabel_Static:
      *v = MakeI4(model_.isStatic);
      return S_OK;
    case DISPID_TrovLabel_FocusColor:
      *v = MakeUI4(model_.focusColor);
      return S_OK;
    case DISPID_TrovLabel_EnterActivates:
      *v = MakeI4(model_.enterActivates);
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// Reads the union member that belongs to the id without looking at v.vt, so the caller must
// already have converted the value. A stock put asks the sinks, sets the dirty flag, stores and
// then announces; a custom put stores without asking or announcing.
HRESULT LabelObject::PutProperty(DISPID dispid, const VARIANT& v, bool byRef) {
  if (isStock(dispid)) {
    // S_FALSE is a success code, so a caller that tests only with FAILED does not notice the
    // refusal.
    if (!editAllowed(dispid)) return S_FALSE;
    SetDirty(true);
    switch (dispid) {
      case DISPID_TrovLabel_BackColor:
        model_.backColor = v.ulVal;
        break;
      case DISPID_TrovLabel_BorderStyle:
        model_.borderStyle = v.lVal;
        break;
      case DISPID_TrovLabel_DrawStyle:
        model_.drawStyle = v.lVal;
        break;
      case DISPID_TrovLabel_ForeColor:
        model_.foreColor = v.ulVal;
        break;
      case DISPID_TrovLabel_TabStop:
        model_.tabStop = v.boolVal;
        // StrongFocus accepts both Tab and clicks. With TabStop off, the label leaves the tab
        // order but a click can still focus it.
        if (widget_) widget_->setFocusPolicy(v.boolVal ? Qt::StrongFocus : Qt::ClickFocus);
        break;
      case DISPID_TrovLabel_Caption:
        if (v.bstrVal) {
          model_.caption = textOf(v.bstrVal);
        } else {
          model_.caption.reset();
        }
        break;
      case DISPID_TrovLabel_Font: {
        // A put by reference shares the caller's object, so later changes to that font also affect
        // the label. A plain put makes a new font from its description, which later changes to the
        // original do not reach.
        auto* given = static_cast<IDispatch*>(v.pdispVal);
        if (byRef) {
          // The font itself, with a reference; no sink watches it.
          if (given) given->lpVtbl->AddRef(given);
          setFont(ComPtr<IDispatch>(given), false);
        } else {
          const auto description = ReadFont(given);
          // If the description can't be read, the label ends up with no font.
          setFont(description ? MakeFont(*description) : ComPtr<IDispatch>(), false);
        }
        break;
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
    changed(dispid);
    return S_OK;
  }
  switch (dispid) {
    case DISPID_TrovLabel_ActiveColor:
      model_.activeColor = v.ulVal;
      break;
    case DISPID_TrovLabel_RefreshRate:
      model_.refreshRate = v.iVal;
      // Look() doesn't use the rate, so there is nothing to redraw.
      return S_OK;
    case DISPID_TrovLabel_Static:
      model_.isStatic = v.lVal;
      break;
    case DISPID_TrovLabel_FocusColor:
      model_.focusColor = v.ulVal;
      break;
    case DISPID_TrovLabel_EnterActivates:
      model_.enterActivates = v.lVal;
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  if (widget_) widget_->update();
  return S_OK;
}

// ---- the dual table: each slot is the put or get by member id

template <DISPID Id, typename T>
HRESULT putValue(ITrovLabel* self, T value) {
  // T chooses the VARIANT type, and whatever is not one of the three integer types is taken as a
  // BSTR. There is no VariantClear, since the string stays the caller's and PutProperty copies its
  // text.
  VARIANT v;
  VariantInit(&v);
  if constexpr (std::is_same_v<T, std::uint32_t>) {
    v = MakeUI4(value);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    v = MakeI4(value);
  } else if constexpr (std::is_same_v<T, std::int16_t>) {
    v = MakeI2(value);
  } else {
    v.vt = VT_BSTR;
    v.bstrVal = value;  // borrowed for the call
  }
  return labelOf(self)->Put(Id, v, false);
}

template <DISPID Id>
HRESULT putBool(ITrovLabel* self, VARIANT_BOOL value) {
  // VARIANT_BOOL is a plain 16-bit integer, which putValue would tag VT_I2; this version tags it
  // VT_BOOL.
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value;
  return labelOf(self)->Put(Id, v, false);
}

template <bool ByRef>
HRESULT putFont(ITrovLabel* self, IDispatch* font) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = font;  // borrowed for the call
  return labelOf(self)->Put(DISPID_TrovLabel_Font, v, ByRef);
}

template <DISPID Id, typename T>
HRESULT getValue(ITrovLabel* self, T* out) {
  // On this and any later failure, *out is left as it was.
  if (!out) return E_POINTER;
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = labelOf(self)->Get(Id, &v);
  if (FAILED(hr)) return hr;
  // T selects the union member to read. TabStop is stored as boolVal but read as iVal: both are 16
  // bits at the same place, so true comes out as -1.
  if constexpr (std::is_same_v<T, std::uint32_t>) {
    *out = v.ulVal;
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    *out = v.lVal;
  } else if constexpr (std::is_same_v<T, std::int16_t>) {
    *out = v.iVal;
  } else if constexpr (std::is_same_v<T, BSTR>) {
    *out = v.bstrVal;  // handed over
    return S_OK;
  } else {
    *out = static_cast<T>(v.pdispVal);  // handed over with its reference
    return S_OK;
  }
  // Reached only by the integer types. The string and interface branches return earlier, because
  // clearing would free what the caller has just been given.
  VariantClear(&v);
  return S_OK;
}

// The entries must follow the slot order of ITrovLabelVtbl. The compiler can't catch a swap
// between slots of equal signature, such as the two putFont entries, where the by-reference put
// comes first. The last slot runs a single poll.
const ITrovLabelVtbl kDualTable = {
    faces::QueryInterface<ITrovLabel>,
    faces::AddRef<ITrovLabel>,
    faces::Release<ITrovLabel>,
    faces::GetTypeInfoCount<ITrovLabel>,
    faces::GetTypeInfo<ITrovLabel>,
    faces::GetIDsOfNames<ITrovLabel>,
    faces::Invoke<ITrovLabel>,
    putValue<DISPID_TrovLabel_BackColor, std::uint32_t>,
    getValue<DISPID_TrovLabel_BackColor, std::uint32_t>,
    putValue<DISPID_TrovLabel_BorderStyle, std::int32_t>,
    getValue<DISPID_TrovLabel_BorderStyle, std::int32_t>,
    putValue<DISPID_TrovLabel_DrawStyle, std::int32_t>,
    getValue<DISPID_TrovLabel_DrawStyle, std::int32_t>,
    putValue<DISPID_TrovLabel_ForeColor, std::uint32_t>,
    getValue<DISPID_TrovLabel_ForeColor, std::uint32_t>,
    putFont<true>,
    putFont<false>,
    getValue<DISPID_TrovLabel_Font, IDispatch*>,
    putBool<DISPID_TrovLabel_TabStop>,
    getValue<DISPID_TrovLabel_TabStop, std::int16_t>,
    putValue<DISPID_TrovLabel_Caption, BSTR>,
    getValue<DISPID_TrovLabel_Caption, BSTR>,
    getValue<DISPID_TrovLabel_ActiveColor, std::uint32_t>,
    putValue<DISPID_TrovLabel_ActiveColor, std::uint32_t>,
    getValue<DISPID_TrovLabel_RefreshRate, std::int16_t>,
    putValue<DISPID_TrovLabel_RefreshRate, std::int16_t>,
    getValue<DISPID_TrovLabel_Static, std::int32_t>,
    putValue<DISPID_TrovLabel_Static, std::int32_t>,
    getValue<DISPID_TrovLabel_FocusColor, std::uint32_t>,
    putValue<DISPID_TrovLabel_FocusColor, std::uint32_t>,
    getValue<DISPID_TrovLabel_EnterActivates, std::int32_t>,
    putValue<DISPID_TrovLabel_EnterActivates, std::int32_t>,
    [](ITrovLabel* self) { return labelOf(self)->Timer(); },
};

LabelObject* containerOwner(IConnectionPointContainer* self) {
  return static_cast<LabelObject*>(OwnerOf(self));
}

const IConnectionPointContainerVtbl kContainerTable = {
    faces::QueryInterface<IConnectionPointContainer>,
    faces::AddRef<IConnectionPointContainer>,
    faces::Release<IConnectionPointContainer>,
    [](IConnectionPointContainer*, void** points) -> HRESULT {
      // Enumeration isn't offered; clearing the result keeps the caller from using a stale
      // pointer.
      if (points) *points = nullptr;
      return E_NOTIMPL;
    },
    [](IConnectionPointContainer* self, const IID* riid, IConnectionPoint** point) {
      return containerOwner(self)->FindConnectionPoint(riid, point);
    },
};

// CFontChangeSink's table: its count is the label's concern, not its own.
struct FontSinkFace {
  const IPropertyNotifySinkVtbl* lpVtbl;
  LabelObject* label;
};
LabelObject* sinkLabel(IPropertyNotifySink* self) {
  // Works because the interface pointer given to Advise is the address of fontSink_, whose second
  // field is the label.
  return reinterpret_cast<FontSinkFace*>(self)->label;
}

const IPropertyNotifySinkVtbl kFontSinkTable = {
    [](IPropertyNotifySink* self, const IID* riid, void** object) -> HRESULT {
      if (!object) return E_POINTER;
      *object = nullptr;
      if (!riid) return E_POINTER;
      if (!(*riid == IID_IUnknown || *riid == IID_IPropertyNotifySink)) return E_NOINTERFACE;
      *object = self;
      // Returns without AddRef because the sink keeps no count: it is a member of the label and
      // lives exactly as long.
      return S_OK;
    },
    [](IPropertyNotifySink*) -> ULONG { return 1; },
    [](IPropertyNotifySink*) -> ULONG { return 1; },
    [](IPropertyNotifySink* self, DISPID) -> HRESULT {
      // The property id is ignored, so a change to any font property redraws the label.
      sinkLabel(self)->FontChanged();
      return S_OK;
    },
    [](IPropertyNotifySink*, DISPID) -> HRESULT { return S_OK; },
};

}  // namespace

// QueryInterface takes the caller's reference and Release drops the one from creation. If the
// interface is unknown, that Release is the last one and destroys the label.
HRESULT CreateLabelObject(const IID& iid, void** object) {
  auto* label = new (std::nothrow) LabelObject;
  if (!label) return E_OUTOFMEMORY;
  const HRESULT hr = label->QueryInterface(&iid, object);
  label->Release();
  return hr;
}

}  // namespace controls
