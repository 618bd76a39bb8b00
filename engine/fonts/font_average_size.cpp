#include "engine/fonts/font_average_size.h"

std::pair<int, int> GetFontAverageSize(const platform::Font& font) {
  if (!font) return {0, 0};
  // Fonts are device-independent here: the metrics are those the screen
  // context would report.
  return {font.Metrics().aveCharWidth, font.Metrics().height};
}
