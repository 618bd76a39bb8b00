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

// Finds the marker ";" + id as a whole token in `text` from `from`: it must
// be followed by the end of the text or a ":" (or ";") so that ";1" does
// not end at ";12". Returns the place of its ";".
std::size_t FindClosingMarker(UStringView text, UStringView id, std::size_t from) {
  for (std::size_t at = text.find(u';', from); at != UStringView::npos; at = text.find(u';', at + 1)) {
    const std::size_t end = at + 1 + id.size();
    if (end > text.size() || text.substr(at + 1, id.size()) != id) continue;
    if (end == text.size() || text[end] == u':' || text[end] == u';') {
      // Inside the group the marker must not be the start of a nested
      // header ":;" id, which is preceded by ":".
      if (at > 0 && text[at - 1] == u':') continue;
      return at;
    }
  }
  return UStringView::npos;
}

void ReadLinks(UStringView t, DrawObjList& objects, const IdIndex<CVariable>& vars, int depth) {
  if (depth > kMaxLinkDepth || t.empty() || t[0] != u':') return;
  const IdIndex<CDrawObj> index = IndexById(objects);
  // Links are written in the order of the objects and their variables, so
  // each lookup usually finds the entry after the last one.
  std::size_t objectFinger = 0, variableFinger = 0;
  while (!t.empty()) {
    if (t.size() >= 2 && t[1] == u';') {
      std::size_t colon = t.find(u':', 1);
      if (colon == UStringView::npos) return;
      UStringView idText = t.substr(2, colon - 2);
      std::size_t close = FindClosingMarker(t, idText, colon);
      if (close == UStringView::npos) return;
      UStringView inner = t.substr(colon, close - colon);
      if (CDrawObj* group = FindById(index, platform::WtoiInline(idText), objectFinger)) {
        if (auto* children = group->ChildObjects()) ReadLinks(inner, *children, vars, depth + 1);
      }
      t = t.substr(close + 1 + idText.size());
    } else {
      std::size_t next = t.find(u':', 1);
      UStringView item = t.substr(0, next);
      t = next == UStringView::npos ? UStringView() : t.substr(next);
      item = item.substr(1);
      std::size_t comma = item.find(u',', 1);
      int id = platform::WtoiInline(item.substr(0, comma));
      CDrawObj* obj = FindById(index, id, objectFinger);
      if (obj == nullptr || comma == UStringView::npos) continue;
      UStringView rest = item.substr(comma + 1);
      for (;;) {
        std::size_t c = rest.find(u',');
        if (CVariable* var =
                vars.FindNext(platform::WtoiInline(rest.substr(0, c)), IdIndexDuplicates::kLastWins, variableFinger))
          obj->LinkVariable(var);
        if (c == UStringView::npos) break;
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

void CLabelLayer::ReadObjectLinks(UStringView text, DrawObjList& objects, const IdIndex<CVariable>& vars) {
  ReadLinks(text, objects, vars, 0);
}
