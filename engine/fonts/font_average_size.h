// Average character width and height of a font, as the text metrics of the
// font report them.
#pragma once

#include <utility>

#include "platform/fonts/font.h"

// (average character width, height) in the font's pixels; (0, 0) for a null
// font.
std::pair<int, int> GetFontAverageSize(const platform::Font& font);
