// The "font" element that text and barcode objects share: the face of the
// text, its style and size, and its two colours. Both objects keep these
// settings under the same member names but for the font width, so one
// table serves both.
#pragma once

#include "engine/core/xml_fields.h"

// The attributes of the "font" element in the order they are written, for
// a settings struct F whose font width is the member `Width`. The two
// colours are read through one working text, so a missing background
// colour takes the text colour.
template <class F, auto Width>
inline constexpr XmlField<F> kFontElementFields[] = {
    {"font", "facename", XmlText<&F::m_facename>{}},
    {"font", "style", XmlInt<&F::m_fontStyle>{}},
    {"font", "charset", XmlInt<&F::m_charset>{}},
    {"font", "height", XmlInt<&F::m_height>{}},
    {"font", "width", XmlInt<Width>{}},
    {"font", "italic", XmlInt<&F::m_italic>{}},
    {"font", "steikeout", XmlInt<&F::m_steikeout>{}},
    {"font", "underline", XmlInt<&F::m_underline>{}},
    {"font", "family", XmlInt<&F::m_family>{}},
    {"font", "color", XmlColour<&F::m_color>{}},
    {"font", "bkcolor", XmlColourOrPrevious<&F::m_bkcolor, &F::m_color>{}},
};
