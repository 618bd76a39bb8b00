// A test-side renderer of TSPL, EPL2, PPLB and TPCL jobs, written from the
// printers' public programming references (not from the engine's
// generators): it draws what a printer of the language would put on each
// label (lines, boxes, downloaded graphics in the language's image forms,
// and printer-drawn barcodes encoded with zint) onto a grey image at the
// job's resolution, and lists each drawn item's ink so tests can check
// where it landed. Printer-font text is listed but not drawn.
#pragma once

#include <string>
#include <vector>

#include "tests/support/zpl_render.h"

namespace kvztest {

enum class LabelLanguage { kTspl, kEpl2, kPplb, kTpcl };

// One drawn command: its kind and the box its ink covers (dots, right and
// bottom exclusive).
struct DrawnItem {
  enum Kind { kLine, kBox, kGraphic, kBarcode, kText } kind = kLine;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  std::string data;  // a barcode's data as the printer encodes it, a text's as sent
};

struct RenderedLabel {
  GreyImage image;
  std::vector<DrawnItem> items;
};

// The commands of a TPCL job as a printer on its factory control-code
// setting frames them: each from "{" to the first "|}" or from ESC to the
// first LF NUL, given without those bytes.
std::vector<std::string> TpclCommandTexts(const std::string& job);

// Every label the job prints (copies included), on labels of the given
// size in dots; `dpi` turns TPCL's 0.1 mm into dots and bounds TSPL's
// SHIFT. An unknown command stops nothing: it is skipped. A value the
// printer's manual does not allow (a speed of 0, a density, heat or
// darkness adjustment out of range, a form length shorter than the label,
// a gap the printer cannot measure, a TPCL check-digit type outside the
// manual's or one not drawn here, a rotation code the command does not
// take, a drawing command whose point of origin is not a dot of the
// label, ink a drawn label has past its edges (a printer cuts nothing at
// the label's edge: it prints that ink beyond the label; TPCL's 0.1 mm
// grid may round a dot past), Code 128 data the printer would read in
// other code sets than the job writes (TSPL's "128M", a fixed set of
// PPLB's B command), a TPCL bar code
// short of its parameters) prints nothing, as the
// printer would refuse or misprint the job: no labels, and `error` says
// why (without `error`, the running test fails with the reason).
std::vector<RenderedLabel> RenderLabelJob(const std::string& job, LabelLanguage language, int width,
                                          int height, int dpi, std::string* error = nullptr);

// The labels the same job prints, copies included, read with the same
// checks but drawn nowhere, for jobs of many labels. A print command's
// count outside its manual's range (TSPL's PRINT 1 to 999,999,999 sets and
// copies, EPL2's P and PPLB's W 1 to 65,535, TPCL's issue 1 to 9,999)
// prints nothing, here as in RenderLabelJob: 0, and `error` says why.
// With `ends`, the first and last label of each print command (one copy
// each; a command of one label gives it twice) are drawn into it, in
// order: where the command's counters start and end.
long long CountLabelJob(const std::string& job, LabelLanguage language, int width, int height, int dpi,
                        std::string* error = nullptr, std::vector<RenderedLabel>* ends = nullptr);

// The first setup value of a ZPL job that a printer's manual does not
// allow, as a reason; empty when every one is allowed: darkness ~SD 00 to
// 30 in two digits and ^MD -30 to 30, ^PR speeds 1 to 14 inches per second (or A to E),
// media tracking ^MN N, Y, W, M, A or V, media type ^MT T or D, print mode
// ^MM T, P, R, A, C, D, F, L, U or K, label length ^LL 1 to 32000 dots,
// print width ^PW 2 to 32000, label top ^LT and tear-off ~TA -120 to 120,
// label shift ^LS -9999 to 9999. (The ZPL renderer draws a label whatever
// these say.)
std::string ZplSetupRefusal(const std::string& job);

}  // namespace kvztest
