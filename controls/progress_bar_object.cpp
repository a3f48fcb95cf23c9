/*
 * Exposes the progress bar widget as a COM object with a dual interface. Calls by member id arrive
 * in GetProperty and PutProperty and carry VARIANTs, while the dual table's own slots call the
 * widget's getters and setters directly through two small templates. Both routes end in the same
 * widget methods, so the widget holds the state and this object keeps no copy. Events and property
 * pages are not part of it.
 */
#include "controls/progress_bar_object.h"

#include <new>

#include "controls/control_object.h"
#include "controls/trov_progress_bar.h"
#include "controls/trovbtn.h"
#include "platform/com/variant.h"

namespace controls {
namespace {

using namespace com;

constexpr DISPID kPersisted[] = {
    DISPID_TrovProgressBar_Min,       DISPID_TrovProgressBar_Value,
    DISPID_TrovProgressBar_Max,       DISPID_TrovProgressBar_Color,
    DISPID_TrovProgressBar_StepWidth, DISPID_TrovProgressBar_StepSpacing};

class ProgressBarObject final : public ControlObject {
 public:
  ProgressBarObject();
  // If Qt has already deleted the widget, the QPointer is null and the delete does nothing.
  ~ProgressBarObject() override { delete widget_.data(); }

  TrovProgressBar& Bar() { return *widget_; }

 protected:
  HRESULT GetProperty(DISPID dispid, VARIANT* value) override {
    // The widget can disappear before the COM object does; its values are gone with it, so the
    // call fails.
    if (!widget_) return E_UNEXPECTED;
    switch (dispid) {
      case DISPID_TrovProgressBar_Min:
        *value = MakeI4(widget_->Min());
        return S_OK;
      case DISPID_TrovProgressBar_Value:
        *value = MakeI4(widget_->Value());
        return S_OK;
      case DISPID_TrovProgressBar_Max:
        *value = MakeI4(widget_->Max());
        return S_OK;
      case DISPID_TrovProgressBar_Color:
        *value = MakeUI4(widget_->Color());
        return S_OK;
      case DISPID_TrovProgressBar_StepWidth:
        *value = MakeI4(widget_->StepWidth());
        return S_OK;
      case DISPID_TrovProgressBar_StepSpacing:
        *value = MakeI4(widget_->StepSpacing());
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  // The value must already have the property's type, as only the union member is read. S_OK says
  // that the setter was called, not that it accepted the value.
  HRESULT PutProperty(DISPID dispid, const VARIANT& value, bool) override {
    if (!widget_) return E_UNEXPECTED;
    switch (dispid) {
      case DISPID_TrovProgressBar_Min:
        widget_->SetMin(value.lVal);
        return S_OK;
      case DISPID_TrovProgressBar_Value:
        widget_->SetValue(value.lVal);
        return S_OK;
      case DISPID_TrovProgressBar_Max:
        widget_->SetMax(value.lVal);
        return S_OK;
      case DISPID_TrovProgressBar_Color:
        widget_->SetColor(value.ulVal);
        return S_OK;
      case DISPID_TrovProgressBar_StepWidth:
        widget_->SetStepWidth(value.lVal);
        return S_OK;
      case DISPID_TrovProgressBar_StepSpacing:
        widget_->SetStepSpacing(value.lVal);
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  QWidget* Widget() override { return widget_.data(); }

 private:
  QPointer<TrovProgressBar> widget_;
};

ProgressBarObject* barOf(ITrovProgressBar* self) {
  // Only ProgressBarObject installs kDualTable, which is what makes this downcast valid.
  return static_cast<ProgressBarObject*>(OwnerOf(self));
}

template <auto Getter, typename T>
HRESULT get(ITrovProgressBar* self, T* out) {
  // Getter is a compile-time member pointer, so each property gets its own plain function with the
  // slot's signature.
  if (!out) return E_POINTER;
  *out = (barOf(self)->Bar().*Getter)();
  return S_OK;
}

template <auto Setter, typename T>
HRESULT put(ITrovProgressBar* self, T value) {
  (barOf(self)->Bar().*Setter)(value);
  return S_OK;
}

// The entries must keep the slot order of ITrovProgressBarVtbl, a get before its put. Swapping two
// properties of the same type would still compile.
const ITrovProgressBarVtbl kDualTable = {
    faces::QueryInterface<ITrovProgressBar>,
    faces::AddRef<ITrovProgressBar>,
    faces::Release<ITrovProgressBar>,
    faces::GetTypeInfoCount<ITrovProgressBar>,
    faces::GetTypeInfo<ITrovProgressBar>,
    faces::GetIDsOfNames<ITrovProgressBar>,
    faces::Invoke<ITrovProgressBar>,
    get<&TrovProgressBar::Min, std::int32_t>,
    put<&TrovProgressBar::SetMin, std::int32_t>,
    get<&TrovProgressBar::Value, std::int32_t>,
    put<&TrovProgressBar::SetValue, std::int32_t>,
    get<&TrovProgressBar::Max, std::int32_t>,
    put<&TrovProgressBar::SetMax, std::int32_t>,
    get<&TrovProgressBar::Color, std::uint32_t>,
    put<&TrovProgressBar::SetColor, std::uint32_t>,
    get<&TrovProgressBar::StepWidth, std::int32_t>,
    put<&TrovProgressBar::SetStepWidth, std::int32_t>,
    get<&TrovProgressBar::StepSpacing, std::int32_t>,
    put<&TrovProgressBar::SetStepSpacing, std::int32_t>,
};

ControlObject::Description description() {
  // The empty braces mean no property pages, and GUID_NULL stands where the label names its event
  // interface.
  return {CLSID_TrovProgressBar,
          FindType(IID_ITrovProgressBar),
          &kDualTable,
          kPersisted,
          {},
          GUID_NULL};
}

// Defined down here because description() needs kDualTable, whose functions need the complete
// class.
ProgressBarObject::ProgressBarObject()
    : ControlObject(description()), widget_(new TrovProgressBar) {}

}  // namespace

HRESULT CreateProgressBarObject(const IID& iid, void** object) {
  auto* bar = new (std::nothrow) ProgressBarObject;
  if (!bar) return E_OUTOFMEMORY;
  // On success the caller holds its own reference; on failure the Release below is the last and
  // destroys the bar.
  const HRESULT hr = bar->QueryInterface(&iid, object);
  bar->Release();  // the creation's own reference
  return hr;
}

}  // namespace controls
