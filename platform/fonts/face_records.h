// What the font store knows of a face without drawing with it: a face as
// fontconfig's cache lists it, and the design metrics read from its file.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// An installed scalable face as fontconfig's cache lists it.
struct ListedFace {
  std::string file;
  int index = 0;
  std::string format;     // "TrueType", "CFF", ...
  std::u16string family;  // FontLibrary::LocalisedFamily
  std::u16string style;
  std::u16string fullName;
  // From fontconfig's cache, so that a face can be chosen without
  // opening its file: the OpenType weight class (400 regular, 700 bold)
  // and whether the face slants.
  int weightClass = 400;
  bool italic = false;

  bool operator==(const ListedFace&) const = default;
};

// The design metrics of a face (font units) and what its tables say of it.
struct FaceDesign {
  int unitsPerEm = 2048;
  int winAscent = 0;
  int winDescent = 0;
  int avgCharWidth = 0;  // xAvgCharWidth
  int hheaAscender = 0;
  int hheaDescender = 0;  // negative below the baseline
  int hheaLineGap = 0;
  int maxAdvance = 0;
  int underlinePosition = 0;  // negative below the baseline
  int underlineThickness = 0;
  int strikeoutPosition = 0;
  int strikeoutSize = 0;
  int weightClass = 400;
  bool italic = false;
  bool fixedPitch = false;
  bool cff = false;  // PostScript outlines
  std::uint32_t codePageRange1 = 0;
  bool hasOs2 = false;

  bool operator==(const FaceDesign&) const = default;
};

// Calls visit on every field of a design, in one fixed order (reading and
// writing a design go through this one list).
template <class Design, class Visit>
void VisitDesign(Design& d, Visit&& visit) {
  visit(d.unitsPerEm);
  visit(d.winAscent);
  visit(d.winDescent);
  visit(d.avgCharWidth);
  visit(d.hheaAscender);
  visit(d.hheaDescender);
  visit(d.hheaLineGap);
  visit(d.maxAdvance);
  visit(d.underlinePosition);
  visit(d.underlineThickness);
  visit(d.strikeoutPosition);
  visit(d.strikeoutSize);
  visit(d.weightClass);
  visit(d.italic);
  visit(d.fixedPitch);
  visit(d.cff);
  visit(d.codePageRange1);
  visit(d.hasOs2);
}

}  // namespace platform
