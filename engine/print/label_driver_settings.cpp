#include "engine/print/label_driver_settings.h"

namespace label_settings {

bool MatchesHeader(const platform::DevModeBlock& block, std::uint16_t format_version, std::uint16_t version,
                   std::uint16_t extra) {
  const auto block_spec = block.SpecVersion();
  const auto block_version = block.DriverVersion();
  const auto block_extra = block.DriverExtra();
  if (!block_spec || !block_version || !block_extra) return false;
  return *block_spec == format_version && (version == kAnyVersion || *block_version == version) &&
         *block_extra == extra;
}

}  // namespace label_settings
