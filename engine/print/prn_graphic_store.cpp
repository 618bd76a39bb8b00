/*
 * Keeps encoded graphics by name in a map. Store overwrites an existing name, and Find returns
 * null for an unknown one.
 */
#include "engine/print/prn_graphic_store.h"

#include <utility>

void PrnGraphicStore::Store(const std::string& name, PrnStoredGraphic graphic) {
  graphics_[name] = std::move(graphic);
}

const PrnStoredGraphic* PrnGraphicStore::Find(const std::string& name) const {
  const auto found = graphics_.find(name);
  return found != graphics_.end() ? &found->second : nullptr;
}
