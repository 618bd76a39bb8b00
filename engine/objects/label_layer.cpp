#include "engine/objects/label_layer.h"

#include "engine/data/variable.h"
#include "engine/objects/document_context.h"
#include "platform/text/decimal_inline.h"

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

// The object of an id; `finger` follows the lookups (IdIndex::FindNext).
CDrawObj* FindById(const IdIndex<CDrawObj>& index, int id, std::size_t& finger) {
  return index.FindNext(id, IdIndexDuplicates::kFirstWins, finger);
}

// How many links ahead the objects and variables are fetched.
constexpr std::size_t kFetchAhead = 8;

// Starts fetching the lists that linking changes of the object and the
// variable a few links on (where the lookups will most likely land). In a
// template of thousands of objects both were read long before their links
// and lie far apart in memory: without this, every link waits on two
// misses of the cache in turn. Always inlined: as a call of its own, the
// compiler takes it for one without effect and drops it.
[[gnu::always_inline]] inline void FetchAhead(const IdIndex<CDrawObj>& objects,
                                              const IdIndex<CVariable>& vars, std::size_t objectFinger,
                                              std::size_t variableFinger) {
  if (const CDrawObj* obj = objects.At(objectFinger + kFetchAhead)) __builtin_prefetch(&obj->m_variables, 1);
  if (const CVariable* var = vars.At(variableFinger + kFetchAhead)) __builtin_prefetch(&var->Dependents(), 1);
}

// The number of an id text of a link, as Wtoi reads it: the usual short
// number inline, anything else by the full parse.
int LinkNumber(UStringView text) {
  return platform::WtoiInline(text);
}
int LinkNumber(std::string_view text) {
  return platform::AtoiUtf8Inline(text);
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
  const IdIndex<CDrawObj> index = IndexById(objects);
  // Links are written in the order of the objects and their variables, so
  // each lookup usually finds the entry after the last one.
  std::size_t objectFinger = 0, variableFinger = 0;
  while (!t.empty()) {
    if (t.size() >= 2 && t[1] == Char(';')) {
      std::size_t colon = t.find(Char(':'), 1);
      if (colon == View::npos) return;
      View idText = t.substr(2, colon - 2);
      std::size_t close = FindClosingMarker(t, idText, colon);
      if (close == View::npos) return;
      View inner = t.substr(colon, close - colon);
      if (CDrawObj* group = FindById(index, LinkNumber(idText), objectFinger)) {
        if (auto* children = group->ChildObjects()) ReadLinks(inner, *children, vars, depth + 1);
      }
      t = t.substr(close + 1 + idText.size());
    } else {
      std::size_t next = t.find(Char(':'), 1);
      View item = t.substr(0, next);
      t = next == View::npos ? View() : t.substr(next);
      item = item.substr(1);
      std::size_t comma = item.find(Char(','), 1);
      int id = LinkNumber(item.substr(0, comma));
      FetchAhead(index, vars, objectFinger, variableFinger);
      CDrawObj* obj = FindById(index, id, objectFinger);
      if (obj == nullptr || comma == View::npos) continue;
      View rest = item.substr(comma + 1);
      for (;;) {
        std::size_t c = rest.find(Char(','));
        if (CVariable* var =
                vars.FindNext(LinkNumber(rest.substr(0, c)), IdIndexDuplicates::kLastWins, variableFinger))
          obj->LinkVariable(var);
        if (c == View::npos) break;
        rest = rest.substr(c + 1);
      }
    }
  }
}

void WriteLinks(const DrawObjList& objects, UString& out, int depth) {
  for (const auto& obj : objects) {
    auto* children = const_cast<CDrawObj&>(*obj).ChildObjects();
    if (obj->m_kind == CDrawObj::kGroup && children != nullptr && depth < kMaxLinkDepth) {
      out += platform::Format(u":;%d", obj->m_id);
      WriteLinks(*children, out, depth + 1);
      out += platform::Format(u";%d", obj->m_id);
    } else if (obj->m_kind == CDrawObj::kGroup) {
      out += platform::Format(u":;%d;%d", obj->m_id, obj->m_id);
    } else {
      out += platform::Format(u":%d", obj->m_id);
      for (const CVariable* var : obj->m_variables) out += platform::Format(u",%d", var->m_id);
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
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      const UString wide = platform::FromUtf8(text);
      ReadLinks(UStringView(wide), objects, vars, 0);
      return;
    }
  }
  ReadLinks(text, objects, vars, 0);
}
