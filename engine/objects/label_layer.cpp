#include "engine/objects/label_layer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/data/variable.h"
#include "engine/objects/document_context.h"
#include "platform/text/decimal_inline.h"
#include "platform/text/decimal_text.h"

using platform::UString;
using platform::UStringView;

namespace {

// Link texts nest groups; a damaged text cannot nest deeper than the
// objects it may name, but the recursion is bounded all the same.
constexpr int kMaxLinkDepth = 64;

// The objects of a list by id (the first of several with one id), so
// that long link texts stay linear.
IdIndex<CDrawObj> IndexById(DrawObjList& objects) {
  IdIndex<CDrawObj> index(objects.size());
  for (auto& obj : objects) index.Add(obj->m_id, obj.get());
  index.Sort();
  return index;
}

// Finds the objects of a list by number for a link text, as an index by
// number does (the first object with the number). A text names the objects
// in the order of the list, as it was written from them: while each link
// names the next object of the list with a number above all before it (so
// none before has it), that object is the answer without an index, and the
// index is made only at the first link that names another.
class ObjectFinder {
 public:
  explicit ObjectFinder(DrawObjList& objects) : m_objects(objects) {}

  // The first object with the number; null for none. The next object of
  // the list answers nearly every link.
  CDrawObj* Find(int id) {
    if (!m_index && m_listed < m_objects.size()) {
      CDrawObj* next = m_objects[m_listed].get();
      if (next->m_id == id && (m_listed == 0 || id > m_lastId)) {
        m_lastId = id;
        ++m_listed;
        return next;
      }
    }
    return FindByIndex(id);
  }

 private:
  // Find by the index, made first when there is none.
  CDrawObj* FindByIndex(int id) {
    if (!m_index) m_index.emplace(IndexById(m_objects));
    return m_index->FindNext(id, IdIndexDuplicates::kFirstWins, m_finger);
  }

  DrawObjList& m_objects;
  // Made at the first link out of list order.
  std::optional<IdIndex<CDrawObj>> m_index;
  // Until then: how many objects the links named in list order, and the
  // number of the last of them.
  std::size_t m_listed = 0;
  int m_lastId = 0;
  // Where the last answer of the index stood (IdIndex::FindNext).
  std::size_t m_finger = 0;
};

// The number of an id text of a link, as Wtoi reads it: the usual short
// number inline, anything else by the full parse.
int LinkNumber(UStringView text) {
  return platform::WtoiInline(text);
}
int LinkNumber(std::string_view text) {
  return platform::AtoiUtf8Inline(text);
}

// Whether character `c` at `at` ends a piece of a link item: a ":", or a
// "," from `commaFrom` on.
template <class Char>
bool EndsPiece(Char c, std::size_t at, std::size_t commaFrom) {
  return c == Char(':') || (c == Char(',') && at >= commaFrom);
}

// Where the piece of a link item that starts at `from` ends (EndsPiece),
// or the end of the text.
template <class Char>
std::size_t PieceEnd(std::basic_string_view<Char> t, std::size_t from, std::size_t commaFrom) {
  for (std::size_t at = from; at < t.size(); ++at) {
    if (EndsPiece(t[at], at, commaFrom)) return at;
  }
  return t.size();
}

// Reads the number of the piece of a link item that starts at `from` (see
// PieceEnd) and returns where the piece ends. The usual piece, one to nine
// digits and then its end, is read in the pass that finds the end; any
// other text goes to LinkNumber, which reads it as it always was read.
template <class Char>
std::size_t ReadPiece(std::basic_string_view<Char> t, std::size_t from, std::size_t commaFrom, int& number) {
  const Char* const text = t.data();
  const std::size_t size = t.size();
  std::size_t at = from;
  unsigned value = 0;
  for (; at < size; ++at) {
    const unsigned digit = static_cast<unsigned>(text[at]) - unsigned('0');
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  const std::size_t digits = at - from;
  if (digits - 1 < platform::detail::kQuickDecimalDigits &&
      (at == size || EndsPiece(text[at], at, commaFrom))) {
    number = static_cast<int>(value);
    return at;
  }
  const std::size_t end = PieceEnd(t, from, commaFrom);
  number = LinkNumber(t.substr(from, end - from));
  return end;
}

// Makes room in an object's variable list for the variables an item still
// names after the "," at `at`, so that a list of several is not grown one
// by one. No more than the document's variables: a damaged text of
// thousands of commas does not take memory for links it never makes.
template <class Char>
void ReserveLinks(CDrawObj& obj, std::basic_string_view<Char> t, std::size_t at, std::size_t variables) {
  std::size_t more = 2;  // the one just read and the one after `at`
  for (++at; at < t.size() && t[at] != Char(':'); ++at) more += t[at] == Char(',');
  obj.m_variables.reserve(obj.m_variables.size() + std::min(more, variables));
}

// Whether every byte of a text is ASCII; eight bytes a step, as a link text
// runs to tens of kilobytes in a large template.
bool IsAscii(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t at = 0;
  std::uint64_t seen = 0;
  for (; at + sizeof seen <= text.size(); at += sizeof seen) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    seen |= word;
  }
  for (; at < text.size(); ++at) seen |= static_cast<unsigned char>(text[at]);
  return (seen & kHighBits) == 0;
}

// Finds the marker ";" + id as a whole token in `text` from `from`: it must
// be followed by the end of the text or a ":" (or ";") so that ";1" does
// not end at ";12". Returns the place of its ";".
template <class Char>
std::size_t FindClosingMarker(std::basic_string_view<Char> text, std::basic_string_view<Char> id,
                              std::size_t from) {
  using View = std::basic_string_view<Char>;
  for (std::size_t at = text.find(Char(';'), from); at != View::npos; at = text.find(Char(';'), at + 1)) {
    const std::size_t end = at + 1 + id.size();
    if (end > text.size() || text.substr(at + 1, id.size()) != id) continue;
    if (end == text.size() || text[end] == Char(':') || text[end] == Char(';')) {
      // Inside the group the marker must not be the start of a nested
      // header ":;" id, which is preceded by ":".
      if (at > 0 && text[at - 1] == Char(':')) continue;
      return at;
    }
  }
  return View::npos;
}

// Reads a link text, as UTF-16 or as the UTF-8 bytes of the file when they
// are all ASCII (every character the text is made of is ASCII, so both
// forms split and compare alike).
template <class Char>
void ReadLinks(std::basic_string_view<Char> t, DrawObjList& objects, const IdIndex<CVariable>& vars,
               int depth) {
  using View = std::basic_string_view<Char>;
  if (depth > kMaxLinkDepth || t.empty() || t[0] != Char(':')) return;
  ObjectFinder finder(objects);
  // Links are written in the order of the objects and their variables, so
  // each lookup usually finds the entry after the last one.
  std::size_t variableFinger = 0;
  while (!t.empty()) {
    if (t.size() >= 2 && t[1] == Char(';')) {
      std::size_t colon = t.find(Char(':'), 1);
      if (colon == View::npos) return;
      View idText = t.substr(2, colon - 2);
      std::size_t close = FindClosingMarker(t, idText, colon);
      if (close == View::npos) return;
      View inner = t.substr(colon, close - colon);
      if (CDrawObj* group = finder.Find(LinkNumber(idText))) {
        if (auto* children = group->ChildObjects()) ReadLinks(inner, *children, vars, depth + 1);
      }
      t = t.substr(close + 1 + idText.size());
    } else {
      // An object's item: t[0] is its ":" (or the ";" that closed a group
      // just before it), then the object's number and its variables'
      // numbers after ",". Its first "," counts from the second character
      // on, so the object's number of ":,5" is ",5".
      int id = 0;
      std::size_t at = ReadPiece(t, 1, 2, id);
      if (CDrawObj* obj = finder.Find(id)) {
        while (at < t.size() && t[at] == Char(',')) {
          int varId = 0;
          at = ReadPiece(t, at + 1, at + 1, varId);
          if (at < t.size() && t[at] == Char(',') && obj->m_variables.size() == obj->m_variables.capacity())
            ReserveLinks(*obj, t, at, vars.size());
          if (CVariable* var = vars.FindNext(varId, IdIndexDuplicates::kLastWins, variableFinger))
            obj->LinkVariable(var);
        }
      }
      // The item of an unknown object is skipped whole.
      if (at < t.size() && t[at] != Char(':')) at = t.find(Char(':'), at);
      t = at == View::npos ? View() : t.substr(at);
    }
  }
}

void WriteLinks(const DrawObjList& objects, UString& out, int depth) {
  for (const auto& obj : objects) {
    auto* children = const_cast<CDrawObj&>(*obj).ChildObjects();
    if (obj->m_kind == CDrawObj::kGroup) {
      // A group's children stand between its two ids.
      out += u":;";
      platform::AppendDecimal(out, obj->m_id);
      if (children != nullptr && depth < kMaxLinkDepth) WriteLinks(*children, out, depth + 1);
      out += u';';
      platform::AppendDecimal(out, obj->m_id);
    } else {
      out += u':';
      platform::AppendDecimal(out, obj->m_id);
      for (const CVariable* var : obj->m_variables) {
        out += u',';
        platform::AppendDecimal(out, var->m_id);
      }
    }
  }
}

}  // namespace

CLabelLayer::CLabelLayer(CDocumentContext* document) : m_document(document) {
  if (document != nullptr) {
    m_labelFormat.m_pageFormat = &document->PageFormat();
    m_labelFormat.m_databaseFormat = &document->DatabaseFormat();
  }
}

CLabelLayer::~CLabelLayer() {
  // Taken out of the list first, then deleted head first.
  DrawObjList objects = std::move(m_objects);
  m_objects.clear();
  for (auto& obj : objects) CDrawObj::DeleteWithVariables(std::move(obj));
}

void CLabelLayer::DeleteObjectsUnlinked() {
  // Taken out of the list first; the taken list deletes them head first.
  DrawObjList objects = std::move(m_objects);
  m_objects.clear();
}

int CLabelLayer::RotateObjects(DrawObjList& objects, int from, int to) {
  if (from == to) return 0;
  LabelRect r;
  const int w = m_labelFormat.m_width / 2 * 2;
  const int h = m_labelFormat.m_height / 2 * 2;
  if (from == 0 || from == 2) {
    r = {0, 0, w, h};
  } else if (from == 1 || from == 3) {
    r = {0, 0, h, w};
  }
  // A remainder that stays in 0..3 for any from and to.
  const int n = static_cast<int>(((static_cast<long long>(from) - to) % 4 + 4) % 4);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (auto& obj : objects) obj->Rotate(n, cx, cy, &r);
  return 1;
}

CVariable* CLabelLayer::FindVariable(UStringView name) const {
  if (name.empty() || m_document == nullptr) return nullptr;
  for (const auto& var : m_document->Variables()) {
    if (var->m_name == name) return var.get();
  }
  return nullptr;
}

UString CLabelLayer::WriteObjectLinks(const DrawObjList& objects) {
  UString out;
  WriteLinks(objects, out, 0);
  return out;
}

void CLabelLayer::ReadObjectLinks(std::string_view text, DrawObjList& objects,
                                  const IdIndex<CVariable>& vars) {
  // The text is read where it stands in the file; a text with other
  // characters (never written so, but a file may hold any) is read as it
  // always was, decoded to UTF-16, so that malformed bytes split and
  // compare as their decoded characters do.
  if (!IsAscii(text)) {
    const UString wide = platform::FromUtf8(text);
    ReadLinks(UStringView(wide), objects, vars, 0);
    return;
  }
  ReadLinks(text, objects, vars, 0);
}
