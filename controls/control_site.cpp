/*
 * Makes a COM control by class id and keeps its widget filling the site. Create stores the
 * dispatch pointer and the widget together, only once both are in hand. Property access goes
 * through that pointer late bound, and loading or saving asks it for the persistence interface and
 * passes a memory stream. Without a control these calls give an error or an empty result.
 */
#include "controls/control_site.h"

#include <QResizeEvent>

#include "controls/trovbtn.h"
#include "platform/com/activation.h"
#include "platform/com/guid.h"
#include "platform/com/memory_stream.h"
#include "platform/com/variant.h"

namespace controls {

using namespace com;

ControlSite::ControlSite(QWidget* parent) : QWidget(parent) {
  // The site is a frame only: the container shows through where the
  // control paints nothing.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_NoSystemBackground);
}

ControlSite::~ControlSite() {
  // The widget is the control's: it goes with the last reference, while
  // this widget is still its parent.
  dispatch_.reset();
}

HRESULT ControlSite::Create(const CLSID& clsid) {
  // The old control goes first, so a failed Create leaves the site without one.
  dispatch_.reset();
  ComPtr<IDispatch> dispatch;
  if (const HRESULT hr = CoCreateInstance(clsid, IID_IDispatch, dispatch.putVoid()); FAILED(hr))
    return hr;
  if (!dispatch) return E_NOINTERFACE;
  ComPtr<ITrovWidget> host;
  void* widget = nullptr;
  if (FAILED(dispatch->lpVtbl->QueryInterface(dispatch.get(), &IID_ITrovWidget, host.putVoid())) ||
      !host || FAILED(host->lpVtbl->GetWidget(host.get(), &widget)) || !widget)
    return E_NOINTERFACE;
  // From here the site's reference keeps the control alive; the ITrovWidget pointer is released on
  // return.
  dispatch_ = std::move(dispatch);
  widget_ = static_cast<QWidget*>(widget);
  widget_->setParent(this);
  widget_->setGeometry(rect());
  // Qt hides a widget when its parent changes, so it has to be shown again, here with its geometry
  // already set.
  widget_->show();
  return S_OK;
}

HRESULT ControlSite::LoadProperties(const QByteArray& bytes) {
  if (!dispatch_) return E_UNEXPECTED;
  ComPtr<IPersistStreamInit> persist;
  if (FAILED(dispatch_->lpVtbl->QueryInterface(dispatch_.get(), &IID_IPersistStreamInit,
                                               persist.putVoid())) ||
      !persist)
    return E_NOINTERFACE;
  ComPtr<IStream> stream(CreateMemoryStream(bytes));
  if (!stream) return E_OUTOFMEMORY;
  return persist->lpVtbl->Load(persist.get(), stream.get());
}

QByteArray ControlSite::SaveProperties() {
  if (!dispatch_) return {};
  ComPtr<IPersistStreamInit> persist;
  if (FAILED(dispatch_->lpVtbl->QueryInterface(dispatch_.get(), &IID_IPersistStreamInit,
                                               persist.putVoid())) ||
      !persist)
    return {};
  ComPtr<IStream> stream(CreateMemoryStream());
  // The 1 asks the control to clear its dirty flag once saved.
  if (!stream || FAILED(persist->lpVtbl->Save(persist.get(), stream.get(), 1))) return {};
  return MemoryStreamBytes(stream.get());
}

// Takes over the value: both paths clear it, so the caller must not clear it again.
HRESULT ControlSite::Put(DISPID member, VARIANT value) {
  if (!dispatch_) {
    VariantClear(&value);
    return E_UNEXPECTED;
  }
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &named, 1, 1};
  const HRESULT hr =
      dispatch_->lpVtbl->Invoke(dispatch_.get(), member, &GUID_NULL, 0, DISPATCH_PROPERTYPUT,
                                &params, nullptr, nullptr, nullptr);
  VariantClear(&value);
  return hr;
}

HRESULT ControlSite::PutLong(DISPID member, std::int32_t value) {
  return Put(member, MakeI4(value));
}

// Widens to 64 bits so that an unsigned value keeps its sign: a VT_UI4 of 0x80000005 comes back as
// 2147483653. A true VT_BOOL comes back as -1, and a type not listed gives no number.
std::optional<std::int64_t> ControlSite::GetNumber(DISPID member) {
  if (!dispatch_) return std::nullopt;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  const HRESULT hr =
      dispatch_->lpVtbl->Invoke(dispatch_.get(), member, &GUID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                                &result, nullptr, nullptr);
  std::optional<std::int64_t> number;
  if (SUCCEEDED(hr)) {
    switch (result.vt) {
      case VT_I2:
        number = result.iVal;
        break;
      case VT_I4:
        number = result.lVal;
        break;
      case VT_UI4:
        number = result.ulVal;
        break;
      case VT_BOOL:
        number = result.boolVal;
        break;
      default:
        break;
    }
  }
  VariantClear(&result);
  return number;
}

void ControlSite::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A resize can come before Create, when there is no widget yet.
  if (widget_) widget_->setGeometry(rect());
}

}  // namespace controls
