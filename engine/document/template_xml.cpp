#include "engine/document/template_xml.h"

#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/document/xml_helpers.h"
#include "engine/objects/draw_factory.h"

namespace {

// Groups inside groups: a template nests a handful at most; a damaged one
// must not exhaust the stack.
constexpr int kMaxGroupDepth = 32;
thread_local int g_readDepth = 0;

struct DepthGuard {
  DepthGuard() { ++g_readDepth; }
  ~DepthGuard() { --g_readDepth; }
};

}  // namespace

void ReadDrawObjectsXml(pugi::xml_node element, std::vector<std::unique_ptr<CDrawObj>>& objects,
                        CLabelLayer* layer) {
  DepthGuard guard;
  if (g_readDepth > kMaxGroupDepth) return;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || !XmlNameIs(child, "drawobj")) continue;
    std::unique_ptr<CDrawObj> obj = CreateDrawObject(XmlAttrText(child, "type"));
    if (!obj) continue;
    obj->m_layer = layer;
    obj->LoadXml(child);
    objects.push_back(std::move(obj));
  }
}

void WriteDrawObjectsXml(pugi::xml_node element, const std::vector<std::unique_ptr<CDrawObj>>& objects) {
  for (const auto& obj : objects) obj->SaveXml(element.append_child("drawobj"));
}

void ReadVariablesXml(pugi::xml_node element, CMVDocument& document) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || !XmlNameIs(child, "variable")) continue;
    auto var = std::make_unique<CVariable>();
    var->LoadFromXml(child);
    var->SetDocument(&document);
    document.m_variables.push_back(std::move(var));
  }
}

void WriteVariablesXml(pugi::xml_node element, const CMVDocument& document) {
  for (const auto& var : document.m_variables) var->SaveXml(element.append_child("variable"));
}
