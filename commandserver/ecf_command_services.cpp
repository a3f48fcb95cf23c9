/*
 * Keeps the one set of hooks through which the commands reach the main window, chooses the hidden
 * image they load pages into, and brackets a command with the busy state.
 */
#include "commandserver/ecf_command_services.h"

#include "commandserver/ecf_host.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_control.h"

namespace ECF {

void SetCommandServices(CommandServices services) { Services() = std::move(services); }

CommandServices& Services() {
  static CommandServices services;
  return services;
}

imaging::ImageHolder& HiddenImage() {
  // The main window's lEcf when there is one; else one of the server's own.
  if (const auto& window = CurrentHost().EcfImage)
    if (imaging::ImagingControl* control = window()) return *control;
  static imaging::ImageHolder image;
  return image;
}

OccupiedScope::OccupiedScope(bool releaseFocus) : releaseFocus_(releaseFocus) {
  if (const auto& set = Services().setOccupied) set(true, true);
}

OccupiedScope::~OccupiedScope() {
  // The hook is looked up again here, so one replaced meanwhile receives the release.
  if (const auto& set = Services().setOccupied) set(false, releaseFocus_);
}

}  // namespace ECF
