#include "commandserver/ecf_command_services.h"

#include "platform/imaging/image_holder.h"

namespace ECF {

void SetCommandServices(CommandServices services) { Services() = std::move(services); }

CommandServices& Services() {
  static CommandServices services;
  return services;
}

imaging::ImageHolder& HiddenImage() {
  static imaging::ImageHolder image;
  return image;
}

OccupiedScope::OccupiedScope(bool releaseFocus) : releaseFocus_(releaseFocus) {
  if (const auto& set = Services().setOccupied) set(true, true);
}

OccupiedScope::~OccupiedScope() {
  if (const auto& set = Services().setOccupied) set(false, releaseFocus_);
}

}  // namespace ECF
