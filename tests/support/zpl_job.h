// Reading ZPL job streams in tests: a job cut into its formats and graphic
// downloads, a label format cut into its fields, the stream spelled the way
// the renderer (zpl-renderer-js) needs it, and where a rendered label has
// ink.
#pragma once

#include <string>
#include <vector>

#include "tests/support/zpl_render.h"

namespace kvztest {

// One piece of a job: a format from "^XA" to its "^XZ" (the line feed after
// it included), a graphic download ("~DG" up to the next command), or any
// other bytes between them.
struct ZplPiece {
  enum Kind { kFormat, kDownload, kOther };
  Kind kind = kOther;
  std::string text;
};

// The job's pieces in order; concatenated they give the job back.
std::vector<ZplPiece> SplitZplJob(const std::string& job);

// The fields of one format: each begins with the field prefix byte 0x0F and
// runs to the next prefix byte or to the format's quantity command ("^PQ")
// or end ("^XZ"), whichever comes first.
std::vector<std::string> ZplFields(const std::string& format);

// What a ZPL job prints, read from its label formats as the printer's
// manual describes them (not from the engine's generator). A format with a
// field or a quantity prints "^PQq,p,r" q labels, copies included (1
// without "^PQ"), each serial number on r of them in turn (0 counts as 1);
// a format of setup commands alone prints none. Each label's data fields
// in the format's order: "^FD" data as written and "^SN" data with its
// rightmost digits stepped by the increment once per r labels (their
// number of digits kept), both without Code 128's invocation codes (">"
// and the character after it). A "^PQ" value outside the manual's range (q
// and p 1 to 99,999,999, p also 0; r 0 to 99,999,999) prints nothing: the
// job then prints no label and `error` says why.
enum class ZplData {
  kNone,   // the labels are only counted
  kEnds,   // the first and last label's of each format (twice for one label)
  kEvery,  // the data of every label
};
struct ZplPrinted {
  long long labels = 0;
  std::vector<std::vector<std::string>> data;  // the labels' data fields, as asked for
  std::string error;
};
ZplPrinted ReadZplLabels(const std::string& job, ZplData data);

// The graphic name a download defines ("~DGNAME,..." gives "NAME").
std::string DownloadName(const std::string& download);

// The stream as the renderer reads it. A printer stores "~DGGRAPHIC1" as
// R:GRAPHIC1.GRF and finds it again for "^XGGRAPHIC1" by the same defaults;
// the renderer matches names only as written, so the defaults are spelled
// out. The renderer also reads the field prefix byte into the last
// parameter of the field before it (a graphic name that is then never
// found), so the prefix bytes are left out.
std::string ForZplRenderer(const std::string& job);

// The smallest rectangle holding every dark pixel of an image; right and
// bottom are one past the last dark column and row. Empty (all zero) when
// the image has no ink.
struct InkBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};
InkBox FindInk(const GreyImage& image);

}  // namespace kvztest
