// One pass of layouts over a document's objects, as a document makes when
// it has read a template: what the objects' text measuring shares from one
// object to the next.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/objects/draw_obj.h"
#include "engine/objects/kept_font.h"
#include "engine/objects/object_fonts.h"
#include "platform/fonts/logfont.h"

class CDocumentContext;

// Lays out objects one after another (CDrawObj::ReloadContentIn). Every
// text object of a template measures, nearly all of them in one of a few
// logical fonts, often taking turns (a caption's font, then a value's):
// the pass keeps the measuring fonts the last texts asked for and answers
// a text in one of those fonts from it, instead of each new object making
// its own (the catalogue keeps one font, so fonts taking turns were made
// anew for every text). A kept font is made again whenever the logical
// font, the catalogue's faces or its resolution differ (KeptFont), so a
// pass may lay out objects of any fonts in any order.
//
// A pass belongs to the thread that makes it, for one run over the objects;
// it looks its document's catalogue up once at the start, and the
// document's attachments must not change while it runs (laying out attaches
// nothing).
class TextLayoutPass {
 public:
  // A pass over the objects of `document` (null for objects without one).
  explicit TextLayoutPass(const CDocumentContext* document);
  TextLayoutPass(const TextLayoutPass&) = delete;
  TextLayoutPass& operator=(const TextLayoutPass&) = delete;

  // The catalogue of an object: for an object of the pass's document the
  // one looked up at the start, else its own (ObjectFonts(obj)).
  ObjectFonts FontsOf(const CDrawObj& obj) const {
    if (obj.Document() != m_document) return ObjectFonts(obj);
    return ObjectFonts(obj, m_catalogue);
  }
  // The extent of a block's reference text in 0.01 mm in the pass's kept
  // font, with what it was found from besides that font: the extra dots
  // after each unit and the page's resolution.
  struct ReferenceExtent {
    bool valid = false;
    int extraPerUnit = 0;
    int dpiX = 0;
    int dpiY = 0;
    LabelSize extent;

    bool Holds(int extra, int x, int y) const {
      return valid && extraPerUnit == extra && dpiX == x && dpiY == y;
    }
  };

  // The widths of the last short value a block measured as one line in the
  // pass's kept font, with the extra dots after each unit it was measured
  // with and the font's height. Most blocks of a template show the same
  // short value (a serial's first number) in the same font: they take the
  // widths from here instead of measuring again. The value is kept in
  // place, so keeping it allocates nothing; a longer one is not kept.
  struct KeptLine {
    static constexpr std::size_t kCapacity = 32;
    std::size_t size = 0;  // 0: nothing kept
    int extraPerUnit = 0;
    platform::Font::LineWidths widths;
    int height = 0;
    // The first `size` units hold the value; the rest is never read.
    char16_t text[kCapacity];

    bool Holds(std::u16string_view value, int extra) const {
      return size != 0 && extraPerUnit == extra && std::u16string_view(text, size) == value;
    }
    void Keep(std::u16string_view value, int extra, const platform::Font::LineWidths& measured,
              int lineHeight) {
      size = 0;
      if (value.size() > kCapacity) return;
      value.copy(text, value.size());
      size = value.size();
      extraPerUnit = extra;
      widths = measured;
      height = lineHeight;
    }
  };

  // The measuring font of a logical font from a catalogue at zoom 100
  // without a device context, as KeptFont::For makes it; valid until the
  // next call. The font becomes the pass's current one (KeptLogFont,
  // KeptReference, KeptLineWidths); one made now replaces the kept font
  // asked for least lately, with its reference extent and line.
  const KeptFont::Made& MeasuringFont(const ObjectFonts& fonts, const platform::LogFont& lf);
  // The measuring font the pass keeps when it serves `fonts` as they are
  // now and a logical font for which `same` holds (KeptFont::Kept); null
  // otherwise. A font found becomes the current one.
  template <class Same>
  const KeptFont::Made* KeptFor(const ObjectFonts& fonts, const Same& same) {
    if (const KeptFont::Made* made = m_kept[m_current].font.Kept(fonts, same)) return made;
    for (std::size_t i = 0; i < kKeptFonts; ++i) {
      if (i == m_current) continue;
      if (const KeptFont::Made* made = m_kept[i].font.Kept(fonts, same)) {
        m_current = i;
        return made;
      }
    }
    return nullptr;
  }
  // The logical font the current font was made from.
  const platform::LogFont& KeptLogFont() const { return m_kept[m_current].font.LogFont(); }
  // The reference extent kept with the current font: every block in the
  // font measures it, and a layout keeps here what it found.
  ReferenceExtent& KeptReference() { return m_kept[m_current].reference; }
  // The line kept with the current font (KeptLine).
  KeptLine& KeptLineWidths() { return m_kept[m_current].line; }

 private:
  // How many fonts a pass keeps: a label rarely has more in turn.
  static constexpr std::size_t kKeptFonts = 4;
  struct Kept {
    KeptFont font;
    ReferenceExtent reference;
    KeptLine line;
  };

  const CDocumentContext* m_document = nullptr;
  const CFontsEnum* m_catalogue = nullptr;
  std::array<Kept, kKeptFonts> m_kept;
  std::size_t m_current = 0;  // the font last asked for
  std::size_t m_next = 0;     // the font made next when none serves
};
