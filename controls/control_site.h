#pragma once
// The host's side of a control of libTrovBtn.so (or any server answering
// ITrovWidget): a widget of the host's window that makes the control by
// class id through the registration store, keeps the control's widget
// filling it, hands the control its saved properties and reaches it late
// bound, by member id, as a form reaches its controls.

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "platform/com/com_abi.h"
#include "platform/com/com_ptr.h"

namespace controls {

class ControlSite : public QWidget {
  Q_OBJECT
 public:
  explicit ControlSite(QWidget* parent = nullptr);
  ~ControlSite() override;

  // Makes the control. REGDB_E_CLASSNOTREG, CO_E_DLLNOTFOUND or
  // CO_E_ERRORINDLL when it is not registered or its library is missing or
  // foreign; E_NOINTERFACE when it offers no IDispatch or no widget.
  com::HRESULT Create(const com::CLSID& clsid);
  bool HasControl() const { return static_cast<bool>(dispatch_); }

  // IPersistStreamInit::Load over the saved bytes.
  com::HRESULT LoadProperties(const QByteArray& stream);
  // IPersistStreamInit::Save; empty on failure.
  QByteArray SaveProperties();

  // IDispatch::Invoke: a put (the value as the one named argument) and a get.
  com::HRESULT Put(com::DISPID member, com::VARIANT value);
  com::HRESULT PutLong(com::DISPID member, std::int32_t value);
  std::optional<std::int64_t> GetNumber(com::DISPID member);

  com::IDispatch* Dispatch() const { return dispatch_.get(); }
  QWidget* ControlWidget() const { return widget_.data(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  com::ComPtr<com::IDispatch> dispatch_;
  QPointer<QWidget> widget_;
};

}  // namespace controls
