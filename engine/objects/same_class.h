// Another object seen as one of a given drawing class, for the settings
// comparisons that a print job repeats on every label.
#pragma once

#include <typeinfo>

#include "engine/objects/draw_obj.h"

// `other` as a T when it is one (of T's class or one derived from it),
// else null: what dynamic_cast gives. An object of exactly T's class, the
// usual case of an object compared with its own copy, is recognised from
// its type alone, without walking the class hierarchy.
template <typename T>
const T* AsSameClass(const CDrawObj& other) {
  if (typeid(other) == typeid(T)) return static_cast<const T*>(&other);
  return dynamic_cast<const T*>(&other);
}
