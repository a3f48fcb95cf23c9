/*
 * Lists SANE's devices and translates between the text a user sees, such as "Acme X1 [test:0]",
 * and the name SANE opens. findDevice combines the rest: it takes either form, tries the local
 * list, then tries opening the name. It holds a SaneCall while listDevices takes another, so the
 * lock must allow nesting on one thread.
 */
#include "platform/scanner/scan_devices.h"

#include <sane/sane.h>

#include <QRegularExpression>

#include "platform/scanner/sane_lock.h"

namespace scanner {

QString Device::displayName() const {
  QString text = vendor.trimmed();
  if (!model.trimmed().isEmpty()) text += (text.isEmpty() ? "" : " ") + model.trimmed();
  return (text.isEmpty() ? QString() : text + " ") + "[" + name + "]";
}

std::vector<Device> listDevices(bool localOnly) {
  const SaneCall call;
  std::vector<Device> out;
  const SANE_Device** list = nullptr;
  // The list belongs to SANE, so its strings are copied into QStrings while the lock is held. A
  // failed call looks the same to the caller as no devices.
  if (sane_get_devices(&list, localOnly ? SANE_TRUE : SANE_FALSE) != SANE_STATUS_GOOD || !list) {
    return out;
  }
  for (int i = 0; list[i]; ++i) {
    const SANE_Device* d = list[i];
    // Without a name there is nothing to open the device by.
    if (!d->name || !*d->name) continue;
    out.push_back({QString::fromUtf8(d->name), QString::fromUtf8(d->vendor ? d->vendor : ""),
                   QString::fromUtf8(d->model ? d->model : ""),
                   QString::fromUtf8(d->type ? d->type : "")});
  }
  return out;
}

QString deviceNameOf(const QString& displayName) {
  const qsizetype close = displayName.lastIndexOf(']');
  // Searching backwards from the last bracket lets a model contain brackets: "Acme [Pro] [test:0]"
  // gives "test:0".
  const qsizetype open = close < 0 ? -1 : displayName.lastIndexOf('[', close);
  if (open < 0) return displayName.trimmed();
  return displayName.mid(open + 1, close - open - 1).trimmed();
}

bool safeDeviceName(const QString& deviceName) {
  // Words joined by single hyphens: "ab-1" matches, while "../x", "-a", "a--b" and an empty
  // backend part do not.
  static const QRegularExpression backend(QStringLiteral("^[A-Za-z0-9_]+(-[A-Za-z0-9_]+)*$"));
  if (deviceName.isEmpty() || deviceName.size() > 512) return false;
  return backend.match(deviceName.section(':', 0, 0)).hasMatch();
}

bool findDevice(const QString& name, Device& found) {
  const SaneCall call;
  const QString wanted = name.trimmed();
  if (wanted.isEmpty()) return false;
  const QString device = deviceNameOf(wanted);
  for (const Device& d : listDevices(true)) {
    if (d.displayName() == wanted || d.name == device) {
      found = d;
      return true;
    }
  }
  // Names found in the list above skip this check; only a name about to be opened unlisted needs
  // it.
  if (!safeDeviceName(device)) return false;
  SANE_Handle handle = nullptr;
  if (sane_open(device.toUtf8().constData(), &handle) != SANE_STATUS_GOOD) return false;
  sane_close(handle);
  // Opening tells nothing about vendor or model, so the display name becomes just "[name]".
  found = Device{device, {}, {}, {}};
  return true;
}

}  // namespace scanner
