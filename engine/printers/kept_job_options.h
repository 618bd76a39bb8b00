// Job options a user chose for a printer in the printer-settings dialog,
// kept in the private part of the document's printer settings block (where
// a desktop driver keeps its own settings), so they are saved with the
// template and go with every driver job of the document.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/print/devmode.h"

using JobOptionList = std::vector<std::pair<std::string, std::string>>;

// True when the block's private part is a list of kept options (possibly
// empty) rather than a driver's own settings.
bool HoldsKeptJobOptions(const platform::DevModeBlock& block);

// The options kept in the block; none when its private part holds none of
// ours.
JobOptionList KeptJobOptions(const platform::DevModeBlock& block);

// The block with its private part replaced by the options (a new public
// header when the block is not usable). Options whose name is empty or
// holds "=" or a line break, and values with a line break, are left out.
platform::DevModeBlock WithKeptJobOptions(const platform::DevModeBlock& block, const JobOptionList& options);

// True for an option the engine keeps for itself beside the job options
// (its names begin with "mirovad-"): no print queue takes it as a job
// option.
inline bool IsEngineOption(const std::string& name) {
  return name.starts_with("mirovad-");
}

// Sets an option in a list: replaces the value of the same name, or
// appends it. Inline: the dialog module, which carries no engine code,
// uses it too.
inline void SetJobOption(JobOptionList& options, const std::string& name, const std::string& value) {
  auto same =
      std::find_if(options.begin(), options.end(), [&](const auto& option) { return option.first == name; });
  if (same != options.end())
    same->second = value;
  else
    options.emplace_back(name, value);
}
