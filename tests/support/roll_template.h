// The XML of a roll template of one label, for tests that build their
// templates from parts: the label's size, the printer element and the
// objects, their links and the variables.
#pragma once

#include <string>

namespace kvztest {

struct RollTemplate {
  int width = 5000;  // the label and the paper, 0.01 mm
  int height = 3000;
  int rotation = 0;     // the label's quarter turns in its template
  std::string printer;  // the printer element's name
  int dpi = 203;
  int language = 1;
  std::string objects;  // "drawobj" elements
  std::string links;    // the "objvarlink" text
  std::string variables;
};

std::string RollTemplateXml(const RollTemplate& parts);

}  // namespace kvztest
