// Shared pieces of the label object tests: a document with one layer that
// objects can live in, a fake print processor, ink probes of bitmaps.
#pragma once

#include <algorithm>
#include <memory>

#include "engine/document/document.h"
#include "engine/objects/object_services.h"
#include "platform/gdi/bitmap32.h"
#include "platform/gdi/mono_bitmap.h"

namespace kvztest {

// A document with one layer; objects made by Add live in that layer.
struct ObjectHost {
  ObjectHost() {
    doc.m_layers.push_back(std::make_unique<CLabelLayer>(&doc));
    layer = doc.m_layers.back().get();
    doc.m_currentLayer = layer;
  }

  template <typename T>
  T& Add(std::unique_ptr<T> obj) {
    obj->m_layer = layer;
    T& ref = *obj;
    layer->m_objects.push_back(std::move(obj));
    return ref;
  }
  CVariable& AddVariable(int kind, platform::UString data = {}) {
    auto var = std::make_unique<CVariable>();
    var->m_kind = kind;
    var->m_id = static_cast<int>(doc.m_variables.size()) + 1;
    var->m_data = std::move(data);
    var->SetDocument(&doc);
    doc.m_variables.push_back(std::move(var));
    return *doc.m_variables.back();
  }

  CMVDocument doc;
  CLabelLayer* layer = nullptr;
};

// Hands a document's objects other services (a fake processor, another
// font catalogue) while it lives, then the document's own again.
class ScopedServices {
 public:
  ScopedServices(CMVDocument& doc, const ObjectServices& services) : m_doc(doc), m_own(doc.OwnServices()) {
    doc.SetOwnServices(services);
  }
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;
  ~ScopedServices() { m_doc.SetOwnServices(m_own); }

 private:
  CMVDocument& m_doc;
  ObjectServices m_own;
};

// A print processor that answers capabilities from a table (0 otherwise).
class FakeProcessor : public CPrnCapabilityQuery {
 public:
  int QueryCapability(int capability, int detail) const override {
    return capability >= 0 && capability < 32 ? answers[capability] : 0;
  }
  int answers[32] = {};
};

// Bounding box of the ink of a bitmap: dark pixels of a one-bit bitmap, or
// pixels other than the background of a colour one. Empty when none.
struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty = true;
};

// The box of the pixels of a width x height image for which isInk(x, y)
// holds.
template <typename IsInk>
InkBox InkWhere(int width, int height, IsInk isInk) {
  InkBox box;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!isInk(x, y)) continue;
      if (box.empty) box = {x, y, x + 1, y + 1, false};
      box.left = std::min(box.left, x), box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

inline InkBox InkOf(const platform::MonoBitmap& bits) {
  return InkWhere(bits.width(), bits.height(), [&](int x, int y) { return bits.IsDark(x, y); });
}

inline InkBox InkOf(const platform::Bitmap32& bits, platform::ColorRef background) {
  return InkWhere(bits.width(), bits.height(),
                  [&](int x, int y) { return bits.GetPixel(x, y) != background; });
}

// A one-bit bitmap turned over left-right (horizontal) or top-bottom.
inline platform::MonoBitmap Flipped(const platform::MonoBitmap& bits, bool horizontal) {
  platform::MonoBitmap out(bits.width(), bits.height());
  for (int y = 0; y < bits.height(); ++y) {
    for (int x = 0; x < bits.width(); ++x) {
      if (bits.IsDark(x, y)) {
        out.SetDark(horizontal ? bits.width() - 1 - x : x, horizontal ? y : bits.height() - 1 - y);
      }
    }
  }
  return out;
}

}  // namespace kvztest
