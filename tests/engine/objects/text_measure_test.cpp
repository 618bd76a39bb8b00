// Measuring a text object's text: the font each object keeps from one
// measurement to the next, and the one-line shortcut of breaking a value
// into lines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/label_units.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/objects/draw_text.h"
#include "engine/objects/draw_text_lines.h"
#include "engine/objects/text_layout_pass.h"
#include "tests/engine/objects/object_test_support.h"

namespace {

using platform::UString;

// A document of one layer at 203 dots per inch holding one text object
// bound to one constant variable; the object's settings are the designer's
// defaults, in DejaVu Sans.
class MeasuredText : public kvztest::ObjectHost {
 public:
  explicit MeasuredText(const UString& value) {
    doc.m_pageFormat.m_dpix = doc.m_pageFormat.m_dpiy = 203;
    text = &Add(std::make_unique<CDrawText>(LabelRect{1000, 1000, 6000, 2000}));
    text->m_facename = u"DejaVu Sans";
    var = &AddVariable(CVariable::kConstant, value);
    text->LinkVariable(var);
  }

  // A new text object in the same layer with every setting of the first
  // and the same variable: it has measured nothing yet.
  CDrawText& Fresh() { return CopyOf(*text); }

  // A new text object in this document's layer with every setting of
  // `source` (of any document) and this document's variable.
  CDrawText& CopyOf(const CDrawText& source) {
    auto copy = std::make_unique<CDrawText>(source.m_rect);
    copy->CopyFrom(source);
    CDrawText& made = Add(std::move(copy));
    made.LinkVariable(var);
    return made;
  }

  CDrawText* text = nullptr;
  CVariable* var = nullptr;
};

// Everything a text object answers from its measuring font: the extent of
// a text and of its value, the bounds of a label's value and the
// rectangle of the design-time layout as the object is, as a block of
// lines and on an arc (the last two measure the reference text), in that
// order.
struct Measured {
  LabelSize extent, value;
  LabelRect bounds, layout, block, arc;
  bool operator==(const Measured&) const = default;
};

// The rectangle of the design-time layout in a layout mode; the object is
// left as it was.
LabelRect LayoutAs(CDrawText& t, int type) {
  const LabelRect kept = t.m_rect;
  const int keptType = t.m_type;
  t.m_type = type;
  t.ReloadContent();
  const LabelRect laid = t.m_rect;
  t.m_rect = kept;
  t.m_type = keptType;
  return laid;
}

Measured MeasureAll(CDrawText& t) {
  Measured m;
  const platform::LogFont font = t.MakeLogFont(t.m_rotation * 900);
  m.extent = t.MeasureTextExtent(u"Wage 42", font, t.m_charextra);
  m.value = t.MeasureText(t.GetDisplayText(1), t.MakeLogFont(0), t.m_charextra);
  m.bounds = t.GetBoundsForDC(nullptr, nullptr, 0);
  m.layout = LayoutAs(t, t.m_type);
  m.block = LayoutAs(t, CDrawText::kTypeLines);
  m.arc = LayoutAs(t, CDrawText::kTypeArc);
  return m;
}

// One change of a text object between two measurements.
struct ChangeStep {
  const char* name;
  std::function<void()> change;
};

std::string Describe(const Measured& m) {
  return std::to_string(m.extent.cx) + "x" + std::to_string(m.extent.cy) + " value " +
         std::to_string(m.value.cx) + "x" + std::to_string(m.value.cy) + " bounds " +
         std::to_string(m.bounds.left) + "," + std::to_string(m.bounds.top) + "," +
         std::to_string(m.bounds.right) + "," + std::to_string(m.bounds.bottom) + " layout " +
         std::to_string(m.layout.right) + "," + std::to_string(m.layout.bottom) + " block " +
         std::to_string(m.block.right) + "," + std::to_string(m.block.bottom) + " arc " +
         std::to_string(m.arc.right) + "," + std::to_string(m.arc.bottom);
}

}  // namespace

// An object keeps the font it measured with; every change that could
// change that font (any font setting, the turn, the printer fitting, the
// catalogue gaining or losing the printer's fonts, the resolution) must
// give what an object that never measured before gives. Most steps also
// change the answer, so a font kept too long shows.
TEST(TextMeasuring, KeptFontFollowsEveryChange) {
  MeasuredText d(u"Label 123");
  CDrawText& t = *d.text;
  CMVDocument& doc = d.doc;
  struct Step {
    const char* name;
    std::function<void()> change;
    bool moves;  // the answer must differ from the step before
  } steps[] = {
      {"first measurement", [] {}, false},
      {"measured again", [] {}, false},
      {"other face", [&] { t.m_facename = u"Liberation Serif"; }, true},
      {"larger size", [&] { t.m_height = 2400; }, true},
      {"narrower", [&] { t.m_fontWidth = 5000; }, true},
      {"natural width", [&] { t.m_fontWidth = 0; }, true},
      {"bold", [&] { t.m_fontStyle = CDrawText::kFontBold; }, true},
      {"italic", [&] { t.m_fontStyle |= CDrawText::kFontItalic; }, false},
      {"underlined", [&] { t.m_underline = 1; }, false},
      {"struck out", [&] { t.m_steikeout = 1; }, false},
      {"character set", [&] { t.m_charset = 134; }, false},
      {"family", [&] { t.m_family = 49; }, false},
      {"character extra", [&] { t.m_charextra = 100; }, true},
      {"turned", [&] { t.m_rotation = 1; }, true},
      // Upright again: the steps below measure in one font each.
      {"turned back", [&] { t.m_rotation = 0; }, true},
      {"finer printer", [&] { doc.m_pageFormat.m_dpix = doc.m_pageFormat.m_dpiy = 600; }, true},
      {"resident face not yet listed", [&] { t.m_facename = u"Zebra Font A"; }, true},
      {"printer chosen",
       [&] {
         doc.m_pageFormat.m_lang = 1;
         doc.RefreshPrinterFonts();
       },
       true},
      {"fitted to the printer",
       [&] {
         t.m_height = 958;
         t.FitToPrinter(0);
       },
       true},
      {"printer resolution", [&] { doc.m_pageFormat.m_dpix = doc.m_pageFormat.m_dpiy = 300; }, true},
      {"printer removed",
       [&] {
         doc.m_pageFormat.m_lang = 0;
         doc.RefreshPrinterFonts();
       },
       true},
      {"outline face again", [&] { t.m_facename = u"DejaVu Sans"; }, true},
  };
  Measured before;
  for (const Step& step : steps) {
    step.change();
    const Measured kept = MeasureAll(t);
    const Measured fresh = MeasureAll(d.Fresh());
    EXPECT_EQ(kept, fresh) << step.name << ": kept " << Describe(kept) << ", fresh " << Describe(fresh);
    if (step.moves) {
      EXPECT_NE(fresh, before) << step.name << " changes nothing measured";
    }
    before = fresh;
  }
}

// What a design-time layout leaves in a text object: its rectangle, its
// layout mode (an arc in a printer-resident face becomes one line) and a
// block's lines.
struct Laid {
  LabelRect rect;
  int type = 0;
  CTextLineList lines;
  bool operator==(const Laid&) const = default;
};

Laid LaidOf(const CDrawText& t) {
  return {t.m_rect, t.m_type, t.m_lines};
}

std::string Describe(const Laid& l) {
  std::string out = "type " + std::to_string(l.type) + " rect " + std::to_string(l.rect.left) + "," +
                    std::to_string(l.rect.top) + "," + std::to_string(l.rect.right) + "," +
                    std::to_string(l.rect.bottom) + " lines";
  for (const CTextLineData& line : l.lines)
    out += " " + std::to_string(line.width) + "x" + std::to_string(line.height);
  return out;
}

// A pass over a document's objects keeps the measuring font of the text it
// laid out last for the next one. Objects laid out one after another in one
// pass, each differing from the one before in one thing the font or the
// layout depends on (a setting of the object or of its variable, the
// document's resolution or printer fonts, another document), must each be
// laid out as the same object laid out on its own. Each step but those
// marked also changes the layout, so a font kept too long shows; the lines
// must hold the value, laid out as one line and broken, read in place from
// the variable or made by its output rules.
TEST(TextMeasuring, LayoutPassFollowsEveryObject) {
  MeasuredText d(u"Label 123");
  MeasuredText other(u"Label 123");
  other.doc.m_pageFormat.m_dpix = other.doc.m_pageFormat.m_dpiy = 300;
  CMVDocument& doc = d.doc;
  d.text->m_type = CDrawText::kTypeLines;
  // Wide enough for the value on one line in most of the fonts below.
  const LabelRect start{1000, 1000, 6000, 1200};
  d.text->m_rect = start;
  struct Step {
    const char* name;
    std::function<void(CDrawText&)> change;
    MeasuredText* host;  // the document the object is laid out in
    bool moves = true;   // the layout must differ from the step before
  } steps[] = {
      {"first object", [](CDrawText&) {}, &d},
      {"other face", [](CDrawText& t) { t.m_facename = u"Liberation Serif"; }, &d},
      {"larger size", [](CDrawText& t) { t.m_height = 2400; }, &d},
      {"narrower", [](CDrawText& t) { t.m_fontWidth = 5000; }, &d},
      {"bold", [](CDrawText& t) { t.m_fontStyle = CDrawText::kFontBold; }, &d},
      {"italic", [](CDrawText& t) { t.m_fontStyle = CDrawText::kFontItalic; }, &d},
      {"underlined", [](CDrawText& t) { t.m_underline = 1; }, &d, false},
      {"struck out", [](CDrawText& t) { t.m_steikeout = 1; }, &d, false},
      {"character set", [](CDrawText& t) { t.m_charset = 134; }, &d, false},
      {"family", [](CDrawText& t) { t.m_family = 49; }, &d, false},
      {"character extra", [](CDrawText& t) { t.m_charextra = 100; }, &d},
      {"narrow box", [](CDrawText& t) { t.m_rect.right = t.m_rect.left + 500; }, &d},
      {"turned", [](CDrawText& t) { t.m_rotation = 1; }, &d},
      {"one line", [](CDrawText& t) { t.m_type = CDrawText::kTypeSingle; }, &d},
      {"arc", [](CDrawText& t) { t.m_type = CDrawText::kTypeArc; }, &d},
      {"block of lines", [](CDrawText& t) { t.m_type = CDrawText::kTypeLines; }, &d},
      {"finer printer", [&](CDrawText&) { doc.m_pageFormat.m_dpix = doc.m_pageFormat.m_dpiy = 600; }, &d},
      {"other document", [](CDrawText&) {}, &other},
      {"back in the first", [](CDrawText&) {}, &d},
      {"resident face not yet listed", [](CDrawText& t) { t.m_facename = u"Zebra Font A"; }, &d},
      {"printer chosen",
       [&](CDrawText&) {
         doc.m_pageFormat.m_lang = 1;
         doc.RefreshPrinterFonts();
       },
       &d},
      {"resident face on an arc", [](CDrawText& t) { t.m_type = CDrawText::kTypeArc; }, &d},
      {"resident face fitted",
       [](CDrawText& t) {
         t.m_type = CDrawText::kTypeLines;
         t.m_height = 958;
         t.FitToPrinter(0);
       },
       &d},
      {"printer resolution", [&](CDrawText&) { doc.m_pageFormat.m_dpix = doc.m_pageFormat.m_dpiy = 300; },
       &d},
      {"outline face again", [](CDrawText& t) { t.m_facename = u"DejaVu Sans"; }, &d},
      {"turned over", [](CDrawText& t) { t.m_rotation = 2; }, &d},
      // A block's one-line value measured before in the same font is not
      // measured again: these change the value or the extra spacing alone.
      {"no character extra", [](CDrawText& t) { t.m_charextra = 0; }, &d},
      {"another value of the same length", [&](CDrawText&) { d.var->m_data = u"Label WWW"; }, &d},
      {"a longer value", [&](CDrawText&) { d.var->m_data = u"Label 12345"; }, &d},
      {"the first value again", [&](CDrawText&) { d.var->m_data = u"Label 123"; }, &d},
      {"a value too long to keep",
       [&](CDrawText&) { d.var->m_data = u"Label 123 followed by more than thirty-two units"; }, &d},
      {"its first thirty-two units", [&](CDrawText&) { d.var->m_data = u"Label 123 followed by more than "; },
       &d},
      {"a short value after it", [&](CDrawText&) { d.var->m_data = u"Label 123"; }, &d},
      {"the same value upright", [](CDrawText& t) { t.m_rotation = 0; }, &d},
      {"turned back", [](CDrawText& t) { t.m_rotation = 3; }, &d},
      {"one line through a display template",
       [](CDrawText& t) {
         t.m_type = CDrawText::kTypeSingle;
         t.m_template = 1;
         t.m_templtestr = u"(?)-?";
       },
       &d},
      {"block with the template set", [](CDrawText& t) { t.m_type = CDrawText::kTypeLines; }, &d},
      {"value cut by an output rule",
       [&](CDrawText&) {
         d.var->m_maxLengthSet = true;
         d.var->m_maxlength = 3;
       },
       &d},
      {"empty value", [&](CDrawText&) { d.var->m_data.clear(); }, &d},
  };
  TextLayoutPass pass(&doc);
  const CDrawText* previous = d.text;
  int oneLine = 0, broken = 0;  // blocks laid out as one line and broken
  Laid before;
  for (const Step& step : steps) {
    CDrawText& t = step.host->CopyOf(*previous);
    t.m_rect = start;
    step.change(t);
    CDrawText& alone = step.host->CopyOf(t);
    t.ReloadContentIn(pass);
    alone.ReloadContent();
    const Laid laid = LaidOf(t);
    if (t.m_type == CDrawText::kTypeLines) {
      // The lines hold the whole value (it has no line breaks).
      UString joined;
      for (const CTextLineData& line : laid.lines) joined += line.text;
      EXPECT_EQ(joined, t.GetDisplayText(1)) << step.name;
      ++(laid.lines.size() == 1 ? oneLine : broken);
    }
    EXPECT_EQ(laid, LaidOf(alone)) << step.name << ": in the pass " << Describe(laid) << ", alone "
                                   << Describe(LaidOf(alone));
    if (step.moves) {
      EXPECT_NE(laid, before) << step.name << " changes nothing laid out";
    }
    before = laid;
    previous = &t;
  }
  EXPECT_GT(oneLine, 0);
  EXPECT_GT(broken, 0);
}

// A pass keeps a few fonts, each with the reference extent and the
// one-line value it measured: texts whose fonts take turns (fewer than the
// pass keeps, then more, so that a font kept goes and is made again) must
// each be laid out as the same object on its own, whichever font the pass
// answers it from. The value stays the same, so a width or an extent taken
// from another font's record shows.
TEST(TextMeasuring, LayoutPassFontsTakingTurns) {
  MeasuredText d(u"Label 123");
  d.text->m_type = CDrawText::kTypeLines;
  const LabelRect start{1000, 1000, 9000, 1200};
  struct Font {
    const char16_t* face;
    int height;
    int charExtra;
  };
  const Font fonts[] = {{u"DejaVu Sans", 900, 0},   {u"Liberation Serif", 1400, 0},
                        {u"DejaVu Sans", 1400, 50}, {u"Liberation Serif", 900, 0},
                        {u"DejaVu Sans", 2000, 0},  {u"Liberation Serif", 2000, 100}};
  const std::vector<std::vector<int>> orders = {
      {0, 1, 0, 1, 0, 1},
      {0, 1, 2, 0, 2, 1, 1, 0},
      {0, 1, 2, 3, 4, 0, 4, 1},
      {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 5, 0},
  };
  for (std::size_t o = 0; o < orders.size(); ++o) {
    TextLayoutPass pass(&d.doc);
    for (std::size_t i = 0; i < orders[o].size(); ++i) {
      const Font& font = fonts[orders[o][i]];
      CDrawText& t = d.Fresh();
      t.m_rect = start;
      t.m_facename = font.face;
      t.m_height = font.height;
      t.m_charextra = font.charExtra;
      CDrawText& alone = d.CopyOf(t);
      t.ReloadContentIn(pass);
      alone.ReloadContent();
      ASSERT_EQ(t.m_lines.size(), 1u) << "order " << o << " text " << i;
      EXPECT_EQ(LaidOf(t), LaidOf(alone)) << "order " << o << " text " << i << ": in the pass "
                                          << Describe(LaidOf(t)) << ", alone " << Describe(LaidOf(alone));
    }
  }
}

// A layout reads the value it shows in place when the object shows one
// variable's stored text as it stands, and otherwise the value
// GetDisplayText makes. For every way the shown value can differ from the
// stored text (output rules, a date, an empty text, several variables, a
// display template) and both when it does not, as one line and as a block
// in each rotation, the object must be laid out as an object showing a
// constant that holds exactly the value GetDisplayText gives.
TEST(TextMeasuring, LayoutShowsTheDisplayedValue) {
  struct Row {
    const char* name;
    std::function<void(MeasuredText&)> change;
  } rows[] = {
      {"stored text", [](MeasuredText&) {}},
      {"trimmed",
       [](MeasuredText& d) {
         d.var->m_data = u"   Label 1  ";
         d.var->m_trimLeft = d.var->m_trimRight = true;
       }},
      {"cut",
       [](MeasuredText& d) {
         d.var->m_maxLengthSet = true;
         d.var->m_maxlength = 3;
       }},
      {"date", [](MeasuredText& d) { d.var->m_kind = CVariable::kDate; }},
      {"empty stored text", [](MeasuredText& d) { d.var->m_data.clear(); }},
      {"two variables",
       [](MeasuredText& d) { d.text->LinkVariable(&d.AddVariable(CVariable::kConstant, u"WW")); }},
      {"display template",
       [](MeasuredText& d) {
         d.text->m_template = 1;
         d.text->m_templtestr = u"(?)-?";
       }},
      {"display template, stored text empty",
       [](MeasuredText& d) {
         d.text->m_template = 1;
         d.text->m_templtestr = u"(?)-?";
         d.var->m_data.clear();
       }},
  };
  const LabelRect start{1000, 1000, 3000, 1200};
  int viewed = 0, made = 0;  // layouts of the stored text in place, of a made value
  for (const Row& row : rows) {
    for (const int type : {CDrawText::kTypeSingle, CDrawText::kTypeLines}) {
      for (int rotation = 0; rotation < 4; ++rotation) {
        MeasuredText d(u"Label 123");
        row.change(d);
        CDrawText& t = *d.text;
        t.m_type = type;
        t.m_rotation = rotation;
        t.m_rect = start;
        t.ReloadContent();
        // Taken before the value is asked for again: a date is stored as
        // the variable's text when it is read.
        const Laid laid = LaidOf(t);
        const UString shown = t.GetDisplayText(1);
        UString built;
        ++(t.DisplayTextView(built).data() == built.data() ? made : viewed);
        // The same settings showing a constant that holds the shown value.
        auto copy = std::make_unique<CDrawText>(start);
        copy->CopyFrom(t);
        copy->m_template = 0;
        copy->m_rect = start;
        CDrawText& plain = d.Add(std::move(copy));
        plain.LinkVariable(&d.AddVariable(CVariable::kConstant, shown));
        plain.ReloadContent();
        const std::string where = std::string(row.name) +
                                  (type == CDrawText::kTypeLines ? ", block" : ", line") + ", rotation " +
                                  std::to_string(rotation);
        EXPECT_EQ(laid, LaidOf(plain))
            << where << ": " << Describe(laid) << ", showing the constant " << Describe(LaidOf(plain));
        if (type == CDrawText::kTypeLines) {
          UString joined;
          for (const CTextLineData& line : laid.lines) joined += line.text;
          EXPECT_EQ(joined, shown) << where;
        }
      }
    }
  }
  EXPECT_GT(viewed, 0);
  EXPECT_GT(made, 0);
}

// A pass checks the logical font it keeps against an object's settings
// without making the object's logical font. For every field of a logical
// font and every font setting of an object (high bytes that the font drops
// too), the check must agree with comparing the font the object makes.
TEST(TextMeasuring, LogFontCheckAgreesWithTheMadeFont) {
  MeasuredText d(u"x");
  CDrawText& t = *d.text;
  t.m_fontStyle = CDrawText::kFontBold;
  t.m_underline = 1;
  t.m_charset = 134;
  t.m_family = 49;
  constexpr int kEscapement = 900;
  const platform::LogFont made = t.MakeLogFont(kEscapement);
  EXPECT_TRUE(t.HasLogFont(made, kEscapement));
  EXPECT_FALSE(t.HasLogFont(made, 0));
  const std::function<void(platform::LogFont&)> fontChanges[] = {
      [](platform::LogFont& lf) { lf.height += 1; },
      [](platform::LogFont& lf) { lf.width += 1; },
      [](platform::LogFont& lf) { lf.escapement = 0; },
      [](platform::LogFont& lf) { lf.orientation = 0; },
      [](platform::LogFont& lf) { lf.weight = platform::kFwNormal; },
      [](platform::LogFont& lf) { lf.italic = true; },
      [](platform::LogFont& lf) { lf.underline = false; },
      [](platform::LogFont& lf) { lf.strikeOut = true; },
      [](platform::LogFont& lf) { lf.charSet = 0; },
      [](platform::LogFont& lf) { lf.outPrecision = 1; },
      [](platform::LogFont& lf) { lf.clipPrecision = 1; },
      [](platform::LogFont& lf) { lf.quality = 1; },
      [](platform::LogFont& lf) { lf.pitchAndFamily = 0; },
      [](platform::LogFont& lf) { lf.faceName = u"DejaVu Sans Mono"; },
  };
  for (std::size_t i = 0; i < std::size(fontChanges); ++i) {
    platform::LogFont lf = made;
    fontChanges[i](lf);
    EXPECT_FALSE(t.HasLogFont(lf, kEscapement)) << "font field " << i;
  }
  const std::function<void(CDrawText&)> settingChanges[] = {
      [](CDrawText& o) { o.m_facename = u"Liberation Serif"; },
      [](CDrawText& o) { o.m_height = 2400; },
      [](CDrawText& o) { o.m_fontWidth = 5000; },
      [](CDrawText& o) { o.m_fontStyle = 0; },
      [](CDrawText& o) { o.m_fontStyle |= CDrawText::kFontItalic; },
      [](CDrawText& o) { o.m_fontStyle |= CDrawText::kFontInverse; },
      [](CDrawText& o) { o.m_underline = 0; },
      [](CDrawText& o) { o.m_underline = 0x101; },
      [](CDrawText& o) { o.m_steikeout = 1; },
      [](CDrawText& o) { o.m_steikeout = 0x100; },
      [](CDrawText& o) { o.m_charset = 0; },
      [](CDrawText& o) { o.m_charset = 0x100 + 134; },
      [](CDrawText& o) { o.m_family = 0; },
      [](CDrawText& o) { o.m_family = 0x100 + 49; },
      [](CDrawText& o) { o.m_italic = 1; },
  };
  for (std::size_t i = 0; i < std::size(settingChanges); ++i) {
    CDrawText& o = d.Fresh();
    settingChanges[i](o);
    EXPECT_EQ(o.HasLogFont(made, kEscapement), o.MakeLogFont(kEscapement) == made) << "setting " << i;
    EXPECT_TRUE(o.HasLogFont(o.MakeLogFont(kEscapement), kEscapement)) << "setting " << i;
  }
}

// A value without line breaks that fits is one line, taken without
// measuring each of its leading parts; whatever the value, length,
// character extra and face, the lines must be those that breaking it part
// by part gives.
TEST(TextMeasuring, OneLineAgreesWithBreakingEveryPart) {
  MeasuredText d(u"x");
  CDrawText& t = *d.text;
  d.doc.m_pageFormat.m_lang = 1;
  d.doc.RefreshPrinterFonts();
  t.m_type = CDrawText::kTypeLines;
  const char16_t* const texts[] = {
      u"",       u" ",    u"1",      u"W",  u"12",     u"Hello world",
      u"WWiiWW", u"a\nb", u"a\r\nb", u"\n", u"宋体字", u"\U0001D11Ex\U0001D11E",
  };
  const char16_t* const faces[] = {u"DejaVu Sans", u"No Such Face", u"Zebra Font A"};
  const int extras[] = {0, 40, -300};
  // Lengths from nothing to about 240 dots, one dot apart at 203 dots per
  // inch, so each text's own width comes up exactly.
  constexpr int kLongest = 3000;
  constexpr int kStep = 12;
  for (const char16_t* face : faces) {
    t.m_facename = face;
    for (int extra : extras) {
      t.m_charextra = extra;
      const platform::LogFont font = t.MakeLogFont(0);
      const auto measure = [&](platform::UStringView part) {
        const LabelSize s = t.MeasureTextExtent(part, font, extra);
        return platform::Size{s.cx, s.cy};
      };
      for (const char16_t* text : texts) {
        for (int width = 0; width <= kLongest; width += kStep) {
          t.m_rect = {0, 0, width, 500};
          CTextLineList lines, expected;
          t.BreakIntoLines(text, font, lines);
          BreakTextIntoLines(text, units::HimetricToDots(width, 203), measure, expected);
          ASSERT_EQ(lines, expected) << platform::ToUtf8(face) << " extra " << extra << " text \""
                                     << platform::ToUtf8(text) << "\" width " << width;
        }
      }
    }
  }
}

// During a job a single line in a fixed-cell printer font takes each new
// value's bounds from the cells it kept instead of measuring: whatever the
// face (fixed cells, scalable, outline, unlisted), size, width ratio, turn,
// alignment, character extra and value, the bounds must be those that
// measuring the value gives.
TEST(TextMeasuring, KeptPrinterCellsAgreeWithTheMeasure) {
  MeasuredText d(u"x");
  d.doc.m_pageFormat.m_lang = 1;
  d.doc.RefreshPrinterFonts();
  const char16_t* const faces[] = {u"Zebra Font A", u"Zebra Font G", u"Zebra Scalable", u"DejaVu Sans",
                                   u"No Such Face"};
  const int sizes[] = {600, 2800};
  const int ratios[] = {0, 15000};
  const struct { int rotation, align; } turns[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}};
  const int extras[] = {0, -300};
  // Lengths up and down, an empty value (no cells: the font measures it),
  // surrogate pairs and line breaks counted as UTF-16 units.
  const char16_t* const values[] = {
      u"1000", u"1001",           u"7",      u"1000000",
      u"",     u"宋体\U0001D11E", u"a\r\nb", u"A long value of many characters 0123456789",
      u"1000"};
  for (const char16_t* face : faces) {
    for (int size : sizes) {
      for (int ratio : ratios) {
        for (const auto& turn : turns) {
          for (int extra : extras) {
            CDrawText& t = *d.text;
            t.m_facename = face;
            t.m_type = CDrawText::kTypeSingle;
            t.m_height = size;
            t.m_fontWidth = ratio;
            t.m_rotation = turn.rotation;
            t.m_align = turn.align;
            t.m_charextra = extra;
            CDrawText& kept = d.Fresh();
            kept.KeepPrintLayouts(true);
            CDrawText& measured = d.Fresh();
            for (const char16_t* value : values) {
              ASSERT_EQ(kept.GetDotBoundsOfValue(value), measured.GetDotBoundsOfValue(value))
                  << platform::ToUtf8(face) << " size " << size << " ratio " << ratio << " turn "
                  << turn.rotation << " extra " << extra << " value \"" << platform::ToUtf8(value) << "\"";
            }
          }
        }
      }
    }
  }
}

// The cells a text keeps for a job were made for the object as it was:
// every change of the object between two values (face, size, width ratio,
// turn, alignment, place, layout mode, character extra) must give the
// bounds a text that never kept anything gives.
TEST(TextMeasuring, KeptPrinterCellsFollowEveryChange) {
  MeasuredText d(u"x");
  d.doc.m_pageFormat.m_lang = 1;
  d.doc.RefreshPrinterFonts();
  CDrawText& t = *d.text;
  t.m_facename = u"Zebra Font A";
  t.m_type = CDrawText::kTypeSingle;
  t.KeepPrintLayouts(true);
  const ChangeStep steps[] = {
      {"first value", [] {}},
      {"other face", [&] { t.m_facename = u"Zebra Font G"; }},
      {"larger size", [&] { t.m_height = 2400; }},
      {"wider", [&] { t.m_fontWidth = 20000; }},
      {"turned", [&] { t.m_rotation = 1; }},
      {"centred", [&] { t.m_align = 2; }},
      {"moved",
       [&] {
         t.m_rect = {500, 700, 5500, 1700};
       }},
      {"character extra", [&] { t.m_charextra = 200; }},
      {"scalable face", [&] { t.m_facename = u"Zebra Scalable"; }},
      {"fixed cells again", [&] { t.m_facename = u"Zebra Font B"; }},
      {"outline face", [&] { t.m_facename = u"DejaVu Sans"; }},
      {"fixed cells once more", [&] { t.m_facename = u"Zebra Font C"; }},
      {"block of lines", [&] { t.m_type = CDrawText::kTypeLines; }},
      {"one line again", [&] { t.m_type = CDrawText::kTypeSingle; }},
  };
  // Each step asks for two values, so that the second comes from what the
  // first kept; the values differ in length, so a stale cell shows.
  const char16_t* const values[] = {u"1000", u"12345678"};
  for (const ChangeStep& step : steps) {
    step.change();
    CDrawText& fresh = d.Fresh();
    for (const char16_t* value : values) {
      EXPECT_EQ(t.GetDotBoundsOfValue(value), fresh.GetDotBoundsOfValue(value))
          << step.name << " value " << platform::ToUtf8(value);
    }
  }
}

// A block's lines a job keeps from its bounds are those laying the value
// out afresh gives; after any change of the object they are not offered
// until the bounds are asked for again, and they are never offered for
// another value.
TEST(TextMeasuring, KeptBlockLinesAreTheValuesOwnLayout) {
  MeasuredText d(u"x");
  d.doc.m_pageFormat.m_lang = 1;
  d.doc.RefreshPrinterFonts();
  CDrawText& t = *d.text;
  t.m_type = CDrawText::kTypeLines;
  t.m_rect = {0, 0, 1500, 500};
  t.KeepPrintLayouts(true);
  const ChangeStep steps[] = {
      {"first layout", [] {}},
      {"narrower", [&] { t.m_rect.right = 900; }},
      {"resident face", [&] { t.m_facename = u"Zebra Font A"; }},
      {"larger size", [&] { t.m_height = 2400; }},
      {"turned", [&] { t.m_rotation = 1; }},
      {"character extra", [&] { t.m_charextra = 300; }},
      {"outline face", [&] { t.m_facename = u"DejaVu Sans"; }},
      {"one line", [&] { t.m_type = CDrawText::kTypeSingle; }},
      {"block again", [&] { t.m_type = CDrawText::kTypeLines; }},
  };
  const char16_t* const values[] = {u"1000 2000 3000 4000 5000", u"A\r\nB\nC", u"1000 2000 3000 4000 5000"};
  const char16_t* last = u"";
  for (const ChangeStep& step : steps) {
    step.change();
    EXPECT_EQ(t.KeptLinesOfValue(last), nullptr) << step.name << ": lines of the object as it was";
    for (const char16_t* value : values) {
      t.GetDotBoundsOfValue(value);
      last = value;
      const CTextLineList* kept = t.KeptLinesOfValue(value);
      if (t.m_type != CDrawText::kTypeLines) {
        EXPECT_EQ(kept, nullptr) << step.name;
        continue;
      }
      ASSERT_NE(kept, nullptr) << step.name;
      CTextLineList fresh;
      d.Fresh().LayoutLinesOfValue(fresh, value);
      EXPECT_EQ(*kept, fresh) << step.name << " value " << platform::ToUtf8(value);
      EXPECT_EQ(t.KeptLinesOfValue(u"another value"), nullptr) << step.name;
    }
  }
}
