#include "engine/printers/kept_job_options.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

// The private part begins with this line, so a part some other driver
// wrote is never read as options.
constexpr std::string_view kMagic = "mirovad-job-options\n";
// The private part's size is a 16-bit field.
constexpr std::size_t kMaxPrivateSize = 0xFFFF;

// The block's private part when it holds kept options, else empty.
std::string_view KeptPart(const platform::DevModeBlock& block) {
  const std::optional<std::size_t> offset = block.PrivateOffset();
  const std::size_t extra = block.DriverExtra().value_or(0);
  if (!offset || *offset + extra > block.size() || extra < kMagic.size()) return {};
  const std::string_view part(reinterpret_cast<const char*>(block.data()) + *offset, extra);
  return part.starts_with(kMagic) ? part : std::string_view();
}

}  // namespace

bool HoldsKeptJobOptions(const platform::DevModeBlock& block) {
  return !KeptPart(block).empty();
}

JobOptionList KeptJobOptions(const platform::DevModeBlock& block) {
  JobOptionList options;
  const std::string_view part = KeptPart(block);
  if (part.empty()) return options;
  std::size_t start = kMagic.size();
  while (start < part.size()) {
    std::size_t end = part.find('\n', start);
    if (end == std::string_view::npos) end = part.size();
    const std::string_view line = part.substr(start, end - start);
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos && equals > 0)
      SetJobOption(options, std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    start = end + 1;
  }
  return options;
}

platform::DevModeBlock WithKeptJobOptions(const platform::DevModeBlock& block, const JobOptionList& options) {
  std::string part(kMagic);
  for (const auto& [name, value] : options) {
    if (name.empty() || name.find_first_of("=\n\r") != std::string::npos ||
        value.find_first_of("\n\r") != std::string::npos)
      continue;
    if (part.size() + name.size() + value.size() + 2 > kMaxPrivateSize) break;
    part += name + "=" + value + "\n";
  }
  platform::DevModeBlock base = block.IsUsable() ? block : platform::DevModeBlock::NewHeader();
  const std::size_t header = base.HeaderSize().value_or(0);
  std::vector<std::uint8_t> bytes(base.data(), base.data() + header);
  bytes.insert(bytes.end(), part.begin(), part.end());
  platform::DevModeBlock result(std::move(bytes));
  result.WriteU16(platform::devmode::kDriverExtra, static_cast<std::uint16_t>(part.size()));
  return result;
}
