#pragma once
// The scanners SANE knows. Needs an open Session.

#include <QString>
#include <vector>

namespace scanner {

struct Device {
  QString name;  // SANE's device name, e.g. "test:0"
  QString vendor;
  QString model;
  QString type;
  // What the user sees: vendor, model and the device name in brackets.
  QString displayName() const;
};

// Local devices only (fast: no network discovery), or every device SANE can
// find (network scanners too; can take seconds).
std::vector<Device> listDevices(bool localOnly);

// The SANE device name inside a display name's last brackets; a text without
// brackets is taken as a device name itself.
QString deviceNameOf(const QString& displayName);

// True for a name SANE may be asked to open: the backend part (before the
// first ':') is a plain word, so no name can make SANE load a library from
// another folder.
bool safeDeviceName(const QString& deviceName);

// Finds a device by its display name or its SANE device name: among the
// local devices, else by opening it by name (a network scanner chosen in the
// chooser). False when there is no such device.
bool findDevice(const QString& name, Device& found);

}  // namespace scanner
