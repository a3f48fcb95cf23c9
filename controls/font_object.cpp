/*
 * Implements a font as a COM object and converts between its description, a QFont and other
 * IDispatch fonts. Callers hold one of three interface faces, whose tables lead back to the single
 * object, its reference count and its description. Property calls pass through invoke, which
 * checks and converts arguments before get or put touches the description; a put that changes it
 * notifies the connected sinks. Loading and saving use a small versioned record. Sizes are held in
 * ten-thousandths of a point throughout.
 */
#include "controls/font_object.h"

#include <new>

#include "controls/connection_point.h"
#include "controls/property_stream.h"
#include "controls/trovbtn_module.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

namespace controls {
namespace {

using namespace com;

struct FontObject;

// The table pointer must stay the first member: a COM caller reads it straight from the interface
// pointer.
struct FontFace {
  const void* lpVtbl;
  FontObject* owner;
};
template <typename I>
FontObject* fontOf(I* self) {
  // Valid only for pointers to a FontFace, which is what query and MakeFont hand out.
  return reinterpret_cast<FontFace*>(self)->owner;
}

// Declared ahead because the object's faces take the tables' addresses, while the tables'
// functions need the complete object.
extern const IDispatchVtbl kDispatchTable;
extern const IConnectionPointContainerVtbl kContainerTable;
extern const IPersistStreamInitVtbl kPersistTable;

// The faces live inside the object and share its one count, so a reference held through one of
// them keeps them all valid.
struct FontObject {
  FontFace dispatch{&kDispatchTable, this};
  FontFace container{&kContainerTable, this};
  FontFace persist{&kPersistTable, this};
  // The creator owns this first reference.
  ULONG refs = 1;
  FontDescription font;
  ConnectionPoint notify{IID_IPropertyNotifySink, reinterpret_cast<IUnknown*>(&dispatch),
                         reinterpret_cast<IConnectionPointContainer*>(&container)};

  FontObject() { LockModule(); }
  ~FontObject() { UnlockModule(); }

  ULONG addRef() { return ++refs; }
  ULONG release() {
    // The count is copied out because no member may be read after the delete.
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT query(const IID* riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!riid) return E_POINTER;
    // IUnknown is answered with the dispatch face whichever face is asked, since COM compares
    // IUnknown pointers to tell whether two interfaces belong to one object.
    if (*riid == IID_IUnknown || *riid == IID_IDispatch || *riid == IID_IFontDisp) {
      *object = &dispatch;
    } else if (*riid == IID_IConnectionPointContainer) {
      *object = &container;
    } else if (*riid == IID_IPersistStreamInit || *riid == IID_IPersist) {
      *object = &persist;
    } else {
      return E_NOINTERFACE;
    }
    // The caller owns this reference and must release it.
    addRef();
    return S_OK;
  }

  void changed(DISPID member) {
    notify.ForEach([member](IUnknown* sink) {
      auto* s = reinterpret_cast<IPropertyNotifySink*>(sink);
      s->lpVtbl->OnChanged(s, member);
    });
  }

  HRESULT get(DISPID member, VARIANT* out) {
    switch (member) {
      case DISPID_FONT_NAME:
        *out = MakeBstr(font.name.toStdString());
        return S_OK;
      case DISPID_FONT_SIZE:
        // VT_CY is an integer scaled by 10000, the same scale as the stored size, so 14 points
        // goes out as 140000 without conversion.
        out->vt = VT_CY;
        out->llVal = font.size;
        return S_OK;
      // Bold is not stored but derived from the weight: 600 and above reads as bold, 500 does not.
      case DISPID_FONT_BOLD:
        *out = MakeBool(font.weight >= 600);
        return S_OK;
      case DISPID_FONT_ITALIC:
        *out = MakeBool(font.italic);
        return S_OK;
      case DISPID_FONT_UNDER:
        *out = MakeBool(font.underline);
        return S_OK;
      case DISPID_FONT_STRIKE:
        *out = MakeBool(font.strikethrough);
        return S_OK;
      case DISPID_FONT_WEIGHT:
        *out = MakeI2(font.weight);
        return S_OK;
      case DISPID_FONT_CHARSET:
        *out = MakeI2(font.charset);
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  // The type each put is converted to before put reads the matching union member. The default
  // covers bold, italic, underline and strikethrough.
  static VARTYPE typeOf(DISPID member) {
    switch (member) {
      case DISPID_FONT_NAME:
        return VT_BSTR;
      case DISPID_FONT_SIZE:
        return VT_CY;
      case DISPID_FONT_WEIGHT:
      case DISPID_FONT_CHARSET:
        return VT_I2;
      default:
        return VT_BOOL;
    }
  }

  // Expects a value already of the type typeOf names; it reads the union without looking at vt.
  HRESULT put(DISPID member, const VARIANT& v) {
    // Kept to tell afterwards whether the put changed anything.
    const FontDescription before = font;
    switch (member) {
      case DISPID_FONT_NAME: {
        const std::u16string_view t = BstrText(v.bstrVal);
        font.name = QString(reinterpret_cast<const QChar*>(t.data()), qsizetype(t.size()));
        break;
      }
      case DISPID_FONT_SIZE:
        // Refused before anything is assigned, so the old size stays and nobody is notified.
        if (v.llVal <= 0) return E_INVALIDARG;
        font.size = v.llVal;
        break;
      case DISPID_FONT_BOLD:
        // Overwrites the exact weight: true on a font of 600 makes it 700, and false makes it 400.
        // The notification then names the bold member, not the weight.
        font.weight = v.boolVal ? 700 : 400;
        break;
      case DISPID_FONT_ITALIC:
        font.italic = v.boolVal != 0;
        break;
      case DISPID_FONT_UNDER:
        font.underline = v.boolVal != 0;
        break;
      case DISPID_FONT_STRIKE:
        font.strikethrough = v.boolVal != 0;
        break;
      case DISPID_FONT_WEIGHT:
        font.weight = v.iVal;
        break;
      case DISPID_FONT_CHARSET:
        font.charset = v.iVal;
        break;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
    // Only a real change is told, so a listener that redraws and sets the
    // same value again does not go round for ever.
    if (!(font == before)) changed(member);
    // Setting a value the font already has also succeeds, just without a notification.
    return S_OK;
  }

  // Checks the argument block before using it, then treats a call with either put flag as a put
  // and any other as a get.
  HRESULT invoke(DISPID member, const IID* riid, WORD flags, DISPPARAMS* params, VARIANT* result) {
    if (!riid || !params) return E_INVALIDARG;
    if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs && !params->rgdispidNamedArgs) return E_INVALIDARG;
    // The ids run from 0 to 8 with 1 unused. This test also keeps typeOf from giving an unknown id
    // its boolean default.
    if (member < 0 || member > 8 || member == 1) return DISP_E_MEMBERNOTFOUND;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      // Automation passes a put's new value as one argument named DISPID_PROPERTYPUT.
      if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
        return DISP_E_PARAMNOTFOUND;
      VARIANT value;
      VariantInit(&value);
      // Converts into a local copy, leaving the caller's argument as it was. A VT_I4 of 14 put to
      // the size becomes a VT_CY of 140000.
      HRESULT hr = VariantChangeType(&value, &params->rgvarg[0], typeOf(member));
      if (SUCCEEDED(hr)) hr = put(member, value);
      // Frees a converted name, which put has already copied into the description.
      VariantClear(&value);
      return hr;
    }
    if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = get(member, &value);
    // Ownership of the value, such as the name's string, passes to the caller; when no result is
    // wanted it is cleared here instead.
    if (SUCCEEDED(hr) && result) {
      *result = value;
    } else {
      VariantClear(&value);
    }
    return hr;
  }

  // Writes the version, the name, then size, weight, charset and flags as 8, 2, 2 and 1 bytes.
  // load reads the same order and widths, so the two must change together.
  HRESULT save(IStream* s) {
    if (!s) return E_POINTER;
    const std::u16string name = font.name.toStdU16String();
    BstrPtr text(SysAllocStringLen(name.data(), std::uint32_t(name.size())));
    // One bit for each style: italic with strikethrough gives 1 + 4 = 5. Bold needs no bit because
    // the weight carries it.
    const std::uint8_t flags =
        (font.italic ? 1 : 0) | (font.underline ? 2 : 0) | (font.strikethrough ? 4 : 0);
    const std::uint32_t version = 1;
    ULONG n = 0;
    HRESULT hr = s->lpVtbl->Write(s, &version, 4, &n);
    if (SUCCEEDED(hr)) hr = WriteStreamString(s, text.get());
    if (SUCCEEDED(hr)) hr = s->lpVtbl->Write(s, &font.size, 8, &n);
    if (SUCCEEDED(hr)) hr = s->lpVtbl->Write(s, &font.weight, 2, &n);
    if (SUCCEEDED(hr)) hr = s->lpVtbl->Write(s, &font.charset, 2, &n);
    if (SUCCEEDED(hr)) hr = s->lpVtbl->Write(s, &flags, 1, &n);
    return hr;
  }

  HRESULT load(IStream* s) {
    if (!s) return E_POINTER;
    const auto read = [s](void* to, ULONG size) {
      ULONG n = 0;
      const HRESULT hr = s->lpVtbl->Read(s, to, size, &n);
      // A stream may report success with fewer bytes than asked, so a short read is turned into a
      // failure.
      return FAILED(hr) ? hr : (n == size ? S_OK : E_FAIL);
    };
    std::uint32_t version = 0;
    // No other version is accepted, so a change of layout needs a new number here and in save.
    if (FAILED(read(&version, 4)) || version != 1) return E_FAIL;
    BSTR text = nullptr;
    if (FAILED(ReadStreamString(s, &text))) return E_FAIL;
    BstrPtr name(text);
    // Filled in separately and assigned only at the end, so a truncated or invalid record leaves
    // the current font untouched.
    FontDescription loaded;
    std::uint8_t flags = 0;
    if (FAILED(read(&loaded.size, 8)) || FAILED(read(&loaded.weight, 2)) ||
        FAILED(read(&loaded.charset, 2)) || FAILED(read(&flags, 1)) || loaded.size <= 0)
      return E_FAIL;
    const std::u16string_view t = BstrText(name.get());
    loaded.name = QString(reinterpret_cast<const QChar*>(t.data()), qsizetype(t.size()));
    loaded.italic = flags & 1;
    loaded.underline = flags & 2;
    loaded.strikethrough = flags & 4;
    // Replaces the whole description without notifying the sinks; only put does that.
    font = loaded;
    return S_OK;
  }
};

// The entries are matched to COM slots by position, so their order must not change. Names are not
// resolved here: callers have to invoke by member id.
const IDispatchVtbl kDispatchTable = {
    [](IDispatch* s, const IID* r, void** o) { return fontOf(s)->query(r, o); },
    [](IDispatch* s) { return fontOf(s)->addRef(); },
    [](IDispatch* s) { return fontOf(s)->release(); },
    [](IDispatch*, UINT* count) -> HRESULT {
      if (!count) return E_POINTER;
      *count = 0;
      return S_OK;
    },
    [](IDispatch*, UINT, LCID, void** info) -> HRESULT {
      if (info) *info = nullptr;
      return E_NOTIMPL;
    },
    [](IDispatch*, const IID*, OLECHAR**, UINT, LCID, DISPID*) -> HRESULT { return E_NOTIMPL; },
    [](IDispatch* s, DISPID m, const IID* r, LCID, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO*,
       UINT*) { return fontOf(s)->invoke(m, r, f, p, v); },
};

const IConnectionPointContainerVtbl kContainerTable = {
    [](IConnectionPointContainer* s, const IID* r, void** o) { return fontOf(s)->query(r, o); },
    [](IConnectionPointContainer* s) { return fontOf(s)->addRef(); },
    [](IConnectionPointContainer* s) { return fontOf(s)->release(); },
    [](IConnectionPointContainer*, void** points) -> HRESULT {
      if (points) *points = nullptr;
      // The points cannot be enumerated; a caller has to ask for one by its interface id, as the
      // next slot does.
      return E_NOTIMPL;
    },
    [](IConnectionPointContainer* s, const IID* riid, IConnectionPoint** point) {
      return FindPoint({&fontOf(s)->notify}, riid, point);
    },
};

// The dirty slot answers S_FALSE, meaning unchanged, at all times, and the initialising slot
// leaves the description as it is.
const IPersistStreamInitVtbl kPersistTable = {
    [](IPersistStreamInit* s, const IID* r, void** o) { return fontOf(s)->query(r, o); },
    [](IPersistStreamInit* s) { return fontOf(s)->addRef(); },
    [](IPersistStreamInit* s) { return fontOf(s)->release(); },
    [](IPersistStreamInit*, CLSID* clsid) -> HRESULT {
      if (!clsid) return E_POINTER;
      *clsid = CLSID_TrovFont;
      return S_OK;
    },
    [](IPersistStreamInit*) -> HRESULT { return S_FALSE; },
    [](IPersistStreamInit* s, IStream* stream) { return fontOf(s)->load(stream); },
    [](IPersistStreamInit* s, IStream* stream, int) { return fontOf(s)->save(stream); },
    [](IPersistStreamInit*, std::uint64_t* size) -> HRESULT {
      if (size) *size = 0;
      // The size is not computed in advance, as it varies with the name.
      return E_NOTIMPL;
    },
    [](IPersistStreamInit*) -> HRESULT { return S_OK; },
};

}  // namespace

FontDescription DefaultLabelFont() {
  FontDescription f;
  f.name = QStringLiteral("times new roman");
  // 14 points in the stored scale.
  f.size = 14 * 10000;
  f.weight = 700;
  f.italic = true;
  return f;
}

FontDescription DescribeQFont(const QFont& font) {
  FontDescription f;
  f.name = font.family();
  // Qt reports no point size for a font set in pixels; 0.75 is points per pixel at 96 dots per
  // inch, so 16 pixels gives 12 points, stored as 120000.
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
  // Adding 0.5 rounds to the nearest unit, and the floor of 1 keeps the size positive, as put and
  // load demand.
  f.size = std::max<std::int64_t>(1, std::int64_t(points * 10000 + 0.5));
  f.weight = std::int16_t(font.weight());
  f.italic = font.italic();
  f.underline = font.underline();
  f.strikethrough = font.strikeOut();
  return f;
}

QFont ToQFont(const FontDescription& f) {
  QFont font(f.name);
  font.setPointSizeF(std::max(1.0, double(f.size) / 10000.0));
  // Qt accepts weights from 1 to 1000, while a put can store any 16-bit value.
  font.setWeight(QFont::Weight(std::clamp<int>(f.weight, 1, 1000)));
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strikethrough);
  return font;
}

ComPtr<IDispatch> MakeFont(const FontDescription& font) {
  auto* object = new (std::nothrow) FontObject;
  if (!object) return {};
  // Set directly rather than through put: no sink can be connected yet.
  object->font = font;
  // Hands over the reference the object was created with, so none is added here.
  return ComPtr<IDispatch>(reinterpret_cast<IDispatch*>(&object->dispatch));
}

// Uses only IDispatch, so it can read a font implemented elsewhere. A single property that fails
// to read or convert makes the whole result empty. Bold is not asked for, since the weight already
// tells it.
std::optional<FontDescription> ReadFont(IDispatch* font) {
  if (!font) return std::nullopt;
  FontDescription f;
  for (DISPID member : {DISPID_FONT_NAME, DISPID_FONT_SIZE, DISPID_FONT_ITALIC, DISPID_FONT_UNDER,
                        DISPID_FONT_STRIKE, DISPID_FONT_WEIGHT, DISPID_FONT_CHARSET}) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    if (FAILED(font->lpVtbl->Invoke(font, member, &GUID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                                    &value, nullptr, nullptr)))
      return std::nullopt;
    VARIANT typed;
    VariantInit(&typed);
    const VARTYPE want = member == DISPID_FONT_NAME   ? VT_BSTR
                         : member == DISPID_FONT_SIZE ? VT_CY
                         : (member == DISPID_FONT_WEIGHT || member == DISPID_FONT_CHARSET)
                             ? VT_I2
                             : VT_BOOL;
    // Another implementation may answer in a different type, such as VT_I4 for the weight, so each
    // value is converted before its union member is read.
    const HRESULT hr = VariantChangeType(&typed, &value, want);
    VariantClear(&value);
    if (FAILED(hr)) return std::nullopt;
    switch (member) {
      case DISPID_FONT_NAME: {
        const std::u16string_view t = BstrText(typed.bstrVal);
        f.name = QString(reinterpret_cast<const QChar*>(t.data()), qsizetype(t.size()));
        break;
      }
      case DISPID_FONT_SIZE:
        f.size = typed.llVal;
        break;
      case DISPID_FONT_ITALIC:
        f.italic = typed.boolVal;
        break;
      case DISPID_FONT_UNDER:
        f.underline = typed.boolVal;
        break;
      case DISPID_FONT_STRIKE:
        f.strikethrough = typed.boolVal;
        break;
      case DISPID_FONT_WEIGHT:
        f.weight = typed.iVal;
        break;
      case DISPID_FONT_CHARSET:
        f.charset = typed.iVal;
        break;
    }
    // The name was copied above, so its string can be freed here.
    VariantClear(&typed);
  }
  return f;
}

}  // namespace controls
