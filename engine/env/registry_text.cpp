#include "engine/env/registry_text.h"

#include "platform/folders/folders.h"
#include "platform/profile/profile.h"

std::string MachineProfilePath() {
  return platform::GetSpecialFolder(platform::SpecialFolder::kCommonAppData) + "/Mirovad/machine.ini";
}

platform::UString RegReadString(RegistryRoot root, platform::UStringView subkey,
                                platform::UStringView value_name) {
  platform::UString value;
  if (root == RegistryRoot::kCurrentUser) {
    value = platform::Profile::User().GetString(subkey, value_name);
  } else {
    // Read afresh each time: the file is small, and the folder may move with
    // MIROVAD_HOME between calls (tests relocate it).
    const platform::Profile machine(MachineProfilePath());
    value = machine.GetString(subkey, value_name);
  }
  const size_t zero = value.find(u'\0');
  if (zero != platform::UString::npos) value.resize(zero);
  return value;
}
