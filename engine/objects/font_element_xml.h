// The "font" element that text and barcode objects share: the face of the
// text, its style and size, and its two colours. Both objects keep these
// settings under the same member names but for the font width, so one
// table serves both.
#pragma once

#include <cstddef>
#include <utility>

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

// The rows of two tables of one record as one table, the first table's rows
// first. An object reads its own element's table and the font element's as
// one: reading it finds the children of the element in one walk, where
// each table read alone walks them again, and the rows are read in the same
// order as the tables one after the other.
template <class F, std::size_t Rows>
struct XmlFieldRows {
  XmlField<F> rows[Rows];
};

template <class F, std::size_t N, std::size_t M, std::size_t... First, std::size_t... Second>
constexpr XmlFieldRows<F, N + M> JoinXmlFieldRows(const XmlField<F> (&first)[N], const XmlField<F> (&second)[M],
                                                  std::index_sequence<First...>,
                                                  std::index_sequence<Second...>) {
  return {{first[First]..., second[Second]...}};
}

template <class F, std::size_t N, std::size_t M>
constexpr XmlFieldRows<F, N + M> JoinXmlFieldRows(const XmlField<F> (&first)[N], const XmlField<F> (&second)[M]) {
  return JoinXmlFieldRows(first, second, std::make_index_sequence<N>{}, std::make_index_sequence<M>{});
}
