// The engine's length unit and its conversions to printer dots and screen
// pixels. Every length in a template (positions, sizes, line widths, gaps)
// is in hundredths of a millimetre, and every conversion between those and
// dots or pixels goes through here.
//
// The engine counts 2540.2 hundredths to the inch, not 2540, on purpose:
// that is the factor of the label designer that writes our templates, and
// both the templates and the printed output only come out right with it.
// The designer stores a text object's box from the text's measured dots, so
// reading a template measures again and converts back: 396 dots at 600 dpi
// are 1676.5 hundredths by 25402, stored as 1677, but 1676.4 by 25400, and a
// template read and saved would no longer match its file. On the printer
// side a 60 mm label at 203 dpi is 479.49 dots wide ("^PW479") by 25402 and
// 479.53 ("^PW480") by 25400, so every job would change. Both are pinned by
// the template round-trip tests and the golden job files.
//
// The conversions take lengths wide, so a sum of template numbers converts
// whole; they round as MulDiv does (halves away from zero) and hold a result
// beyond the int range at its nearest end, so a huge template number stays
// huge instead of wrapping. A zero resolution or zoom gives -1.
#pragma once

namespace units {

// Hundredths of a millimetre per inch, times 10.
inline constexpr int kHimetricPerInchTimes10 = 25402;
// Hundredths of a millimetre per inch, times 100 percent zoom: the screen
// conversions take the zoom in percent.
inline constexpr int kHimetricPerInchAtFullZoom = kHimetricPerInchTimes10 * 10;

// Hundredths of a millimetre to dots at `dpi` dots per inch. Every
// conversion of template sizes and positions to printer dots goes through
// here.
int HimetricToDots(long long hundredths, int dpi);
// The dots a length from 0 reaches into at `dpi` dots per inch: the
// length in dots rounded up, so that a dot it covers only in part counts
// (a 60 mm label at 203 dpi, 479.49 dots, reaches into 480). Lengths and
// resolutions of 0 and below, and results past the int range, round as
// HimetricToDots.
int HimetricToDotsReached(long long hundredths, int dpi);
// Dots at `dpi` dots per inch to hundredths of a millimetre.
int DotsToHimetric(long long dots, int dpi);
// Micrometres (the unit of some printer drivers' settings) to dots at `dpi`
// dots per inch, with the same inch.
int MicrometresToDots(long long micrometres, int dpi);
// Hundredths of a millimetre to screen pixels at `dpi` pixels per inch and
// `zoom` percent.
int HimetricToScreen(long long hundredths, int dpi, int zoom);
// Screen pixels at `dpi` pixels per inch and `zoom` percent to hundredths
// of a millimetre.
int ScreenToHimetric(long long pixels, int dpi, int zoom);

}  // namespace units
