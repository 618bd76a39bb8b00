#include "engine/document/document.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string_view>
#include <utility>

#include "engine/core/machine_identity.h"
#include "engine/core/xml_helpers.h"
#include "engine/core/xml_load.h"
#include "engine/data/engine_helpers.h"
#include "engine/document/template_xml.h"
#include "engine/env/global_info.h"
#include "engine/objects/draw_factory.h"
#include "engine/objects/object_services.h"
#include "engine/objects/text_layout_pass.h"
#include "engine/records/record_source.h"
#include "platform/base/atomic_file.h"
#include "platform/fonts/font_enum.h"
#include "platform/fonts/font_library.h"

using platform::UString;
using platform::UStringView;

namespace {

// The comment a saved tree holds where its variables go (see Save), and
// how deep they stand: in the variables element of the label form of the
// document element.
constexpr char kVariablesMark[] = "variables";
constexpr unsigned kVariableDepth = 3;
// Variables written from one tree of their own.
constexpr std::size_t kVariablesPerBatch = 256;

// Writes a document's indented text into a file as it is made, a line at a
// time, and in place of the line that holds the variables' mark whatever
// `at_mark` writes. The text is never held whole: a big template's is
// megabytes, and a growing string would copy it each time it moves.
class VariablesInPlaceWriter : public pugi::xml_writer {
 public:
  VariablesInPlaceWriter(platform::AtomicFile& file, std::string mark, std::function<void()> at_mark)
      : m_file(file), m_mark(std::move(mark)), m_atMark(std::move(at_mark)) {}

  void write(const void* data, std::size_t size) override {
    m_pending.append(static_cast<const char*>(data), size);
    std::size_t start = 0;
    for (std::size_t end; (end = m_pending.find('\n', start)) != std::string::npos; start = end + 1)
      Line(std::string_view(m_pending).substr(start, end + 1 - start));
    m_pending.erase(0, start);
  }
  // Writes what follows the last line break.
  void Finish() {
    if (!m_pending.empty()) Line(m_pending);
    m_pending.clear();
  }

 private:
  void Line(std::string_view line) {
    if (!m_marked && line.find(m_mark) != std::string_view::npos) {
      // The mark is the only comment a saved tree holds: text and
      // attribute values escape their '<'.
      m_marked = true;
      m_atMark();
    } else {
      m_file.Write(line.data(), line.size());
    }
  }

  platform::AtomicFile& m_file;
  const std::string m_mark;
  const std::function<void()> m_atMark;
  std::string m_pending;
  bool m_marked = false;
};

constexpr char16_t kAddressPrefix[] = u"mirovad:\\\\";
constexpr char16_t kZeroGuid[] = u"00000000-0000-0000-0000-000000000000";

// Set by the embedding program (or a test) while documents may open on
// other threads.
std::atomic<CTemplateSource*> g_templateSource{nullptr};

// Field `index` of a text split at `sep` (empty past the last field).
UString Field(UStringView text, int index, char16_t sep) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    std::size_t at = text.find(sep, start);
    if (at == UStringView::npos) return UString();
    start = at + 1;
  }
  return UString(text.substr(start, text.find(sep, start) - start));
}

bool EndsWithNoCase(UStringView text, UStringView tail) {
  return text.size() >= tail.size() && platform::EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

// Sets a flag for the life of a scope, cleared however the scope ends.
class SetWhile {
 public:
  explicit SetWhile(bool& flag) : m_flag(flag) { m_flag = true; }
  ~SetWhile() { m_flag = false; }
  SetWhile(const SetWhile&) = delete;
  SetWhile& operator=(const SetWhile&) = delete;

 private:
  bool& m_flag;
};

// The older ".mvd", ".wbt" and ".zvt" formats are read by an outside
// converter library that does not exist on this platform; conversion
// therefore yields no text and such files do not open.
UString ConvertLegacyToXml(const UString& /*path*/) {
  return UString();
}

}  // namespace

CTemplateSource* GetTemplateSource() {
  return g_templateSource.load();
}

CTemplateSource* SetTemplateSource(CTemplateSource* source) {
  return g_templateSource.exchange(source);
}

CMVDocument::CMVDocument() {
  LoadInstalledFaces();
  m_fonts.SetResolutionSource([this] { return FontResolution{m_pageFormat.m_dpix, m_pageFormat.m_dpiy}; });
  SetOwnServices(ObjectServices{nullptr, &m_fonts, nullptr});
}

CMVDocument::~CMVDocument() {
  // Every object and every variable goes, so no object takes itself off
  // the variables it shows one by one, and no variable is marked and taken
  // out of the list (Close): the objects go first, in the order they were
  // made, then the variables. A group's children still unlink, and only
  // mark their variables.
  m_closing = true;
  for (auto& layer : m_layers) layer->DeleteObjectsUnlinked();
  m_layers.clear();
  m_closing = false;
  m_currentLayer = nullptr;
  m_printForm.clear();
  m_variables.clear();
}

void CMVDocument::LoadInstalledFaces() {
  m_fonts.UseInstalledFaces();
}

void CMVDocument::Close() {
  m_readLayout.reset();
  // Deleting the objects drops every variable whose last object goes. Those
  // are marked and taken out of the list in one pass afterwards: one by
  // one, each removal would move the rest of a list of thousands.
  m_closing = true;
  while (!m_layers.empty()) {
    std::unique_ptr<CLabelLayer> layer = std::move(m_layers.front());
    m_layers.erase(m_layers.begin());
    // The layer's destructor deletes its objects with their variable links.
    layer.reset();
  }
  m_closing = false;
  if (m_droppedOnClose) std::erase_if(m_variables, [](const auto& v) { return v->m_droppedOnClose; });
  m_droppedOnClose = false;
  m_currentLayer = nullptr;
  m_printForm.clear();
}

void CMVDocument::RemoveVariable(CVariable* var) {
  if (m_closing) {
    var->m_droppedOnClose = true;
    m_droppedOnClose = true;
    return;
  }
  auto it =
      std::find_if(m_variables.begin(), m_variables.end(), [var](const auto& v) { return v.get() == var; });
  if (it != m_variables.end()) m_variables.erase(it);
}

bool CMVDocument::Open(const UString& path) {
  Close();
  m_fromTemplateAddress = false;
  if (path.rfind(kAddressPrefix, 0) == 0) {
    std::size_t slash = path.find_last_of(u"/:\\");
    UString file = slash == UString::npos ? path : path.substr(slash + 1);
    UString key = file.substr(0, file.size() >= 5 ? file.size() - 5 : 0);
    UString kind = Field(key, 1, u'_');
    // An installed source answers first (a program serving its own
    // templates); otherwise the template store and the web service do.
    CTemplateSource* source = GetTemplateSource();
    CGlobalInfo& info = GetGlobalInfo();
    if (source == nullptr) info.Init();
    bool answered = false;
    if (kind == u"2") {
      answered = source != nullptr ? source->GetRecentTemplateInfo(key, m_template)
                                   : info.GetRecentTemplateInfo(key, m_template);
    } else if (kind == u"1") {
      answered = source != nullptr ? source->GetSharedTemplateInfo(key, m_template)
                                   : info.GetSharedTemplateInfo(key, m_template);
    } else {
      answered = source != nullptr ? source->GetPrivateTemplateInfo(key, m_template)
                                   : info.GetPrivateTemplateInfo(key, m_template);
    }
    if (!answered) return false;
    m_fromTemplateAddress = true;
    return LoadFromXmlText(m_template.XML);
  }
  if (EndsWithNoCase(path, u".mvd")) {
    m_path = path + u"x";
    UString xml = ConvertLegacyToXml(path);
    return !xml.empty() && LoadFromXmlText(xml);
  }
  if (EndsWithNoCase(path, u".wbt") || EndsWithNoCase(path, u".zvt")) {
    m_path = path.substr(0, path.size() - 3) + u"mvdx";
    UString xml = ConvertLegacyToXml(path);
    return !xml.empty() && LoadFromXmlText(xml);
  }
  pugi::xml_document doc;
  if (!XmlLoadFile(doc, platform::ToUtf8(path))) return false;
  UString earlierPath = std::exchange(m_path, path);
  if (ParseXml(doc)) return true;
  m_path = std::move(earlierPath);
  return false;
}

bool CMVDocument::LoadFromXmlText(platform::UStringView xml) {
  Close();
  pugi::xml_document doc;
  if (!XmlLoadText(doc, xml)) return false;
  return ParseXml(doc);
}

bool CMVDocument::LoadFromXmlUtf8(std::string_view xml) {
  Close();
  pugi::xml_document doc;
  if (!XmlLoadUtf8Text(doc, xml)) return false;
  return ParseXml(doc);
}

bool CMVDocument::ParseXml(const pugi::xml_document& doc) {
  // The faces a template names are matched as its objects are read: the
  // font store writes what it learnt once, when the read is done.
  platform::FontLibrary::SnapshotBatch fontAnswers;
  Close();
  // What reading changes before it can still refuse the template is kept
  // aside, so a refusal leaves the document as a refusal at load does.
  // Close keeps the variables no object used; the template read now has
  // its own, and an old one left in the list would be saved with it and,
  // sharing an id with one of the new ones, take that one's links.
  struct Earlier {
    UString version, tag, docId, parentId;
    CPageFormat pageFormat;
    CDatabaseFormat databaseFormat;
    std::vector<std::unique_ptr<CVariable>> variables;
  };
  // A document its caller deletes when refused keeps nothing.
  std::optional<Earlier> earlier;
  if (!m_deletedIfRefused) {
    earlier.emplace(Earlier{m_version, m_tag, m_docId, m_parentId, m_pageFormat, m_databaseFormat,
                            std::move(m_variables)});
  }
  m_variables.clear();
  const auto refuse = [&] {
    Close();
    if (!earlier) return false;
    m_variables = std::move(earlier->variables);
    m_version = std::move(earlier->version);
    m_tag = std::move(earlier->tag);
    m_docId = std::move(earlier->docId);
    m_parentId = std::move(earlier->parentId);
    m_pageFormat = std::move(earlier->pageFormat);
    m_databaseFormat = std::move(earlier->databaseFormat);
    return false;
  };
  pugi::xml_node root = doc.document_element();
  XmlReadStringAttr(root, "version", m_version);
  XmlReadStringAttr(root, "tag", m_tag);
  m_docId.clear();
  XmlReadStringAttr(root, "docid", m_docId);
  if (m_docId.empty()) m_docId = !m_template.ID.empty() ? m_template.ID : NewGuidString();
  m_parentId.clear();
  XmlReadStringAttr(root, "parent", m_parentId);
  if (m_parentId.empty() && !m_template.ParentID.empty() &&
      !platform::SameUnits(m_template.ParentID, kZeroGuid)) {
    m_parentId = m_template.ParentID;
  }
  const pugi::xml_node database = root.child("database");
  if (database && m_databaseFormat.ReadXml(database) != 0) return refuse();
  // Groups nested deeper than the reader goes would lose their objects
  // without a word, and the labels would print without them.
  if (const pugi::xml_node labelform = root.child("labelform"); labelform && !ReadLabelForm(labelform))
    return refuse();
  // Nothing past this point refuses the template.
  earlier.reset();
  // A copy of a downloaded template stays fenced in before anything it
  // names is read; a template without the mark keeps what its opening
  // decided.
  if (std::string_view(root.attribute(kDownloadedAttribute).value()) == "1") m_fromTemplateAddress = true;
  LoadInstalledFaces();
  if (pugi::xml_node printform = root.child("printform")) LoadPrintForm(printform);
  if (!m_skipBoundData) LoadBoundData();
  // The printer's resident fonts join the catalogue before the objects lay
  // themselves out, so text in such a font measures as the printer prints
  // it. (The printer selection is a later step of the open.)
  PrinterFontsSource printerFonts = CurrentPrinterFontsSource();
  UsePrinterFonts(printerFonts);
  {
    TextLayoutPass pass(this);
    const SetWhile layingOut(m_layingOutRead);
    for (auto& layer : m_layers) {
      for (auto& obj : layer->m_objects) obj->ReloadContentIn(pass);
    }
  }
  // Laying out changes neither the page format nor the printers: the
  // source the fonts came from is the one the objects were laid out for.
  m_readLayout = ReadLayout{std::move(printerFonts), m_fonts.Stamp()};
  return true;
}

bool CMVDocument::ReadLabelForm(pugi::xml_node labelform) {
  if (const pugi::xml_node paper = labelform.child("paper")) m_pageFormat.ReadXml(paper);
  for (pugi::xml_node child = labelform.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || !XmlNameIs(child, "labellayer")) continue;
    auto layer = std::make_unique<CLabelLayer>(this);
    if (const pugi::xml_node format = child.child("labelformat")) layer->m_labelFormat.ReadXml(format);
    if (const pugi::xml_node objects = child.child("labelobjects");
        objects && !ReadDrawObjectsXml(objects, layer->m_objects, layer.get()))
      return false;
    if (m_layers.empty()) {
      if (const pugi::xml_node variables = labelform.child("variables")) ReadVariablesXml(variables, *this);
    }
    // Read where it stands in the tree, without a UTF-16 copy.
    const char* link = child.child("objvarlink").attribute("link").value();
    IdIndex<CVariable> byId(m_variables.size());
    for (const auto& var : m_variables) byId.Add(var->m_id, var.get());
    byId.Sort();
    CLabelLayer::ReadObjectLinks(link, layer->m_objects, byId);
    m_layers.push_back(std::move(layer));
  }
  m_currentLayer = m_layers.empty() ? nullptr : m_layers.front().get();
  return true;
}

void CMVDocument::WriteXml(pugi::xml_document& doc, bool /*indent*/) const {
  // Indentation is a property of how the tree is written out (see Save), so
  // the tree is the same either way.
  WriteTree(doc, true);
}

void CMVDocument::WriteTree(pugi::xml_document& doc, bool variables) const {
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  pugi::xml_node root = doc.append_child("mirovaddocument");
  XmlSetAttr(root, "version", u"1.2");
  XmlSetAttr(root, "date", GetNowText());
  XmlSetAttr(root, "docid", m_docId);
  if (!m_parentId.empty()) XmlSetAttr(root, "parent", m_parentId);
  if (m_fromTemplateAddress) XmlSetAttr(root, kDownloadedAttribute, u"1");

  pugi::xml_node labelform = root.append_child("labelform");
  XmlSetAttr(labelform, "version", u"1.1");
  m_pageFormat.WriteXml(labelform.append_child("paper"));
  for (const auto& layer : m_layers) {
    pugi::xml_node node = labelform.append_child("labellayer");
    layer->m_labelFormat.WriteXml(node.append_child("labelformat"));
    WriteDrawObjectsXml(node.append_child("labelobjects"), layer->m_objects);
    XmlSetAttr(node.append_child("objvarlink"), "link", CLabelLayer::WriteObjectLinks(layer->m_objects));
  }
  pugi::xml_node variablesElement = labelform.append_child("variables");
  if (variables) {
    WriteVariablesXml(variablesElement, *this);
  } else if (!m_variables.empty()) {
    variablesElement.append_child(pugi::node_comment).set_value(kVariablesMark);
  }

  m_databaseFormat.WriteXml(root.append_child("database"));
  root.append_child("pictures");
  if (!m_printForm.empty()) SavePrintForm(root.append_child("printform"));
}

bool CMVDocument::Save(const UString& path) {
  if (path.empty()) return false;
  // Writing the objects can match faces: the font store writes what it
  // learnt once, when the save is done.
  platform::FontLibrary::SnapshotBatch fontAnswers;
  // The tree of every setting of every variable takes kilobytes a variable,
  // many times the text of a template of bare variables: the rest of the
  // document is written as one tree, the variables a batch at a time in
  // place of their mark, each batch's tree gone before the next is made.
  pugi::xml_document doc;
  WriteTree(doc, false);
  platform::AtomicFile file;
  if (!file.Open(platform::ToUtf8(path))) return false;
  VariablesInPlaceWriter writer(file, std::string("<!--") + kVariablesMark + "-->", [&] {
    for (std::size_t first = 0; first < m_variables.size(); first += kVariablesPerBatch) {
      pugi::xml_document batch;
      std::string part;
      const std::size_t end = std::min(m_variables.size(), first + kVariablesPerBatch);
      for (std::size_t i = first; i < end; ++i) {
        pugi::xml_node element = batch.append_child("variable");
        m_variables[i]->SaveXml(element);
        part += XmlDocumentText(element, true, kVariableDepth);
      }
      file.Write(part.data(), part.size());
    }
  });
  doc.print(writer, "\t", pugi::format_no_declaration | pugi::format_indent, pugi::encoding_utf8);
  writer.Finish();
  // A failed write is remembered by the file, which then does not commit.
  return file.Commit();
}

void CMVDocument::GetXml(UString& text) const {
  pugi::xml_document doc;
  WriteXml(doc, false);
  text = platform::FromUtf8(XmlDocumentText(doc, false));
}

void CMVDocument::SetDocumentId(const char16_t* id) {
  m_parentId = m_docId;
  m_docId = id != nullptr ? UString(id) : UString();
}

void CMVDocument::LoadPrintForm(pugi::xml_node printform) {
  m_printForm.clear();
  pugi::xml_node items = printform.child("items");
  if (!items) return;
  for (pugi::xml_node item = items.first_child(); item; item = item.next_sibling()) {
    if (item.type() != pugi::node_element || !XmlNameIs(item, "item")) continue;
    if (!platform::EqualsNoCase(XmlAttrText(item, "type"), u"edit")) continue;
    auto edit = std::make_unique<CFormItemEdit>();
    edit->LoadXml(item);
    m_printForm.push_back(std::move(edit));
  }
}

void CMVDocument::SavePrintForm(pugi::xml_node printform) const {
  pugi::xml_node items = printform.append_child("items");
  for (const auto& item : m_printForm) item->SaveXml(items.append_child("item"));
}

bool CMVDocument::GetPrintFormItem(int index, int& type, UString& prompt, UString& varName) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_printForm.size()) return false;
  const CFormItemBase& item = *m_printForm[static_cast<std::size_t>(index)];
  type = item.m_type;
  prompt = item.m_prompt;
  varName = item.m_varName;
  return true;
}

void CMVDocument::ClearPrintForm() {
  m_printForm.clear();
}

bool CMVDocument::AddPrintFormItem(int type, const char16_t* prompt, const char16_t* varName) {
  // An edit field is the only kind of item there is.
  if (type != 1) return false;
  auto edit = std::make_unique<CFormItemEdit>();
  edit->m_prompt = prompt ? UString(prompt) : UString();
  edit->m_varName = varName ? UString(varName) : UString();
  m_printForm.push_back(std::move(edit));
  return true;
}

CMVDocument::PrinterFontsSource CMVDocument::CurrentPrinterFontsSource() const {
  const CPageFormat& page = m_pageFormat;
  PrinterFontsSource source{
      page.m_lang,
      page.m_dpix,
      page.m_dpiy,
      {},
      static_cast<std::uint8_t>((page.m_set & CPageFormat::kSetDriverPrint) != 0 ? 1 : 0)};
  if (page.m_lang == 0) return source;
  if (const CMVPrn* printer = GetGlobalInfo().printers.FindPrinter(page.m_printer))
    source.family = printer->family;
  return source;
}

void CMVDocument::RefreshPrinterFonts() {
  UsePrinterFonts(CurrentPrinterFontsSource());
}

void CMVDocument::UsePrinterFonts(const PrinterFontsSource& source) {
  m_fonts.RemovePrinterFonts();
  if (source.language == 0) return;
  m_fonts.AddPrinterFonts(source.language, source.dpiX, source.family.c_str(), source.driver);
}

bool CMVDocument::TakeReadLayout() {
  const std::optional<ReadLayout> read = std::exchange(m_readLayout, std::nullopt);
  return read && read->catalogueStamp == m_fonts.Stamp() && read->fonts == CurrentPrinterFontsSource();
}

CScriptEngine* CMVDocument::PrintScriptEngine() const {
  return m_processor ? m_processor->running_script() : nullptr;
}
