#include "client/document/label_document.h"

#include <QComboBox>
#include <pugixml.hpp>
#include <string>

#include "engine/api/korvane.h"
#include "engine/core/xml_helpers.h"
#include "engine/data/engine_helpers.h"
#include "engine/printers/spooler_timeout.h"
#include "platform/print/spooler.h"

using platform::UString;
using platform::UStringView;

namespace {

// Named variables whose name begins with this are the engine's unnamed
// ones ("_VARIABLE_" and an id): the user is shown no prompt for them.
constexpr char16_t kHiddenNamePrefix = u'_';
// The size line under every preview: label width and height in
// millimetres and the label columns.
constexpr char16_t kSizeTextFormat[] = u"标签尺寸: %s * %s mm %d 列";

// The attribute of the engine's data-source definition that tells why the
// data did not load.
constexpr char kLoadErrorAttribute[] = "loaderror";

// A template of one empty label, opened only to ask the engine which
// printers it takes.
constexpr char16_t kProbeTemplate[] =
    u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    u"<mirovaddocument version=\"1.2\"><labelform version=\"1.1\">"
    u"<paper name=\"\" code=\"0\" type=\"0\"><paper size=\"256\" width=\"5000\" height=\"3000\" />"
    u"<printer name=\"\" lang=\"0\" /></paper>"
    u"<labellayer><labelformat name=\"\"><label width=\"5000\" height=\"3000\" rows=\"1\" cols=\"1\" />"
    u"</labelformat><labelobjects /></labellayer><variables /></labelform></mirovaddocument>";

QString ToQString(UStringView text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The printer a template's XML names (its label form's page printer), as
// the engine reads it; empty when it names none or is no XML.
UString NamedPrinter(UStringView xml) {
  const std::string text = platform::ToUtf8(xml);
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size())) return UString();
  const pugi::xml_node printer =
      document.document_element().child("labelform").child("paper").child("printer");
  return platform::FromUtf8(printer.attribute("name").as_string());
}

}  // namespace

CTqzLabelDocument::~CTqzLabelDocument() {
  Close();
}

void CTqzLabelDocument::Close() {
  if (m_ownsDocument && m_handle > 0) KVZCloseDocument(m_handle);
  m_handle = 0;
  m_missingPrinter.clear();
  // The variables and prompts were the closed document's: none of them may
  // be shown or set for the next one.
  m_namedVariables.clear();
  m_inputItems.clear();
}

void CTqzLabelDocument::AdoptDocument(int handle) {
  Close();
  m_handle = handle > 0 ? handle : 0;
  m_ownsDocument = false;
}

bool CTqzLabelDocument::OpenTemplate(UStringView template_id, UStringView xml) {
  m_templateId = UString(template_id);
  Close();
  const UString text(xml);
  int handle = 0;
  // The template's own data connection is not loaded: the client binds the
  // records the user imports. The template came from the service or its
  // cache, so its files (pictures) are read only from the user's folders.
  if (KVZOpenDownloadedXMLW(text.c_str(), &handle, 0) != KVZ_OK || handle <= 0) return false;
  m_handle = handle;
  m_ownsDocument = true;
  // The engine puts a template whose printer is not here on another one.
  m_missingPrinter.clear();
  const UString named = NamedPrinter(xml);
  if (!named.empty() && !platform::EqualsNoCase(named, GetPrinterName())) m_missingPrinter = named;
  ReadNamedVariables();
  ReadInputItems();
  return true;
}

bool CTqzLabelDocument::ReadNamedVariables() {
  m_namedVariables.clear();
  if (m_handle <= 0) return true;
  UString names;
  KVZGetNamedVarNamesExCPPW(m_handle, names);
  std::size_t start = 0;
  while (start <= names.size()) {
    std::size_t end = names.find(u'\n', start);
    if (end == UString::npos) end = names.size();
    const UStringView line = UStringView(names).substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const std::size_t tab = line.find(u'\t');
    auto item = std::make_unique<CTqzTemplateInputItem>();
    item->m_kind = 0;
    item->m_varName = UString(line.substr(0, tab));
    item->m_varId = tab == UStringView::npos ? 0 : platform::Wtoi(line.substr(tab + 1));
    if (item->m_varName.empty() || item->m_varName.front() != kHiddenNamePrefix) {
      item->m_prompt = item->m_varName;
    }
    UString value;
    KVZGetNamedVarValueExCPPW(m_handle, item->m_varName.c_str(), value);
    item->m_content = value;
    item->m_value = value;
    m_namedVariables.push_back(std::move(item));
  }
  return true;
}

const CTqzTemplateInputItem* CTqzLabelDocument::FindNamedVariable(UStringView name) const {
  for (const auto& variable : m_namedVariables) {
    if (variable->m_varName == name) return variable.get();
  }
  return nullptr;
}

bool CTqzLabelDocument::ReadInputItems() {
  m_inputItems.clear();
  if (m_handle <= 0) return true;
  const int count = KVZPrintFormGetItemCount(m_handle);
  for (int index = 0; index < count; ++index) {
    auto item = std::make_unique<CTqzTemplateInputItem>();
    KVZPrintFormGetItemW(m_handle, index, &item->m_kind, item->m_prompt, item->m_varName);
    if (const CTqzTemplateInputItem* variable = FindNamedVariable(item->m_varName)) {
      item->m_varId = variable->m_varId;
      item->m_content = variable->m_content;
      item->m_value = variable->m_content;
    }
    m_inputItems.push_back(std::move(item));
  }
  return true;
}

bool CTqzLabelDocument::WriteInputItems() {
  if (m_handle <= 0) return false;
  KVZPrintFormClearItem(m_handle);
  for (const auto& item : m_inputItems) {
    KVZPrintFormAddItemW(m_handle, item->m_kind, item->m_prompt.c_str(), item->m_varName.c_str());
  }
  return true;
}

const std::vector<UString>& CTqzLabelDocument::GetPrinterNames() {
  if (m_printersListed) return m_printerNames;
  m_printersListed = true;
  // The spooler's destinations, asked with the engine's time-out, each
  // named to the engine on a document of its own: only a printer the
  // engine takes is listed, so a choice from the list is the printer
  // printed to.
  std::vector<platform::PrintDestination> destinations;
  platform::ListPrintDestinations(&destinations, ConfiguredSpoolerTimeout());
  if (destinations.empty()) return m_printerNames;
  int probe = 0;
  if (KVZOpenDocumentXMLW(kProbeTemplate, &probe, 0) != KVZ_OK || probe <= 0) return m_printerNames;
  for (const platform::PrintDestination& destination : destinations) {
    const UString name = platform::FromUtf8(destination.name);
    const int taken = KVZSetPrinterNameW(probe, name.c_str());
    if (taken == KVZ_OK) m_printerNames.push_back(name);
    // A spooler that stopped answering would keep every further question
    // waiting for its time-out.
    if (taken == KVZ_ERR_SPOOLER_NOT_ANSWERING) break;
  }
  KVZCloseDocument(probe);
  return m_printerNames;
}

int CTqzLabelDocument::FillPrinterCombo(QComboBox& combo) {
  const std::vector<UString>& names = GetPrinterNames();
  combo.clear();
  for (const UString& name : names) combo.addItem(ToQString(name));
  return combo.count();
}

int CTqzLabelDocument::SelectDocumentPrinter(QComboBox& combo) {
  if (m_handle <= 0) return 0;
  // Qt matches without regard to case unless asked to, as a combo box's
  // string search does; an empty name begins every entry.
  const int found = combo.findText(ToQString(GetPrinterName()), Qt::MatchStartsWith);
  if (found < 0) return kNoEntry;
  combo.setCurrentIndex(found);
  return found;
}

UString CTqzLabelDocument::GetPrinterName() const {
  UString name;
  if (m_handle > 0) KVZGetPrinterNameCPPW(m_handle, name);
  return name;
}

bool CTqzLabelDocument::Print(int quantity, int copies) {
  m_lastPrintResult = KVZ_ERR_NO_DOCUMENT;
  if (m_handle <= 0) return false;
  m_lastPrintResult = KVZOutputDocument(m_handle, quantity, copies, 0);
  if (m_lastPrintResult != KVZ_OK) return false;
  m_lastPrintResult = KVZAfterPrintChange(m_handle, quantity, copies, 0);
  return m_lastPrintResult == KVZ_OK;
}

UString CTqzLabelDocument::DataLoadError() const {
  UString definition;
  if (m_handle <= 0 || KVZGetDatabaseInfoW(m_handle, definition) != KVZ_TRUE) return {};
  const std::string text = platform::ToUtf8(definition);
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size())) return {};
  return XmlAttrText(document.document_element(), kLoadErrorAttribute);
}

UString CTqzLabelDocument::GetPrintError() const {
  UString reason;
  if (m_handle > 0) KVZGetPrintErrorCPPW(m_handle, reason);
  return reason;
}

bool CTqzLabelDocument::SetVariable(const CTqzInputControls& controls, int control_id) {
  if (m_handle <= 0) return false;
  const int index = control_id - CTqzInputControls::kFirstEditId;
  if (index < 0 || index >= static_cast<int>(m_inputItems.size())) return false;
  const std::u16string text = controls.ControlText(control_id).toStdU16String();
  return KVZSetNamedVariableExW(m_handle, m_inputItems[static_cast<std::size_t>(index)]->m_varName.c_str(),
                                text.c_str()) == KVZ_OK;
}

bool CTqzLabelDocument::BuildInputControls(CTqzInputControls& controls) const {
  const int shown = std::min(static_cast<int>(m_inputItems.size()), CTqzInputControls::kPairCount);
  for (int i = 0; i < CTqzInputControls::kPairCount; ++i) {
    const int prompt_id = CTqzInputControls::kFirstPromptId + i;
    const int edit_id = CTqzInputControls::kFirstEditId + i;
    if (i < shown) {
      const CTqzTemplateInputItem& item = *m_inputItems[static_cast<std::size_t>(i)];
      controls.SetControlText(prompt_id, ToQString(item.m_prompt));
      controls.SetControlText(edit_id, ToQString(item.m_value));
    }
    controls.ShowControl(prompt_id, i < shown);
    controls.ShowControl(edit_id, i < shown);
  }
  return true;
}

UString CTqzLabelDocument::GetSizeText() const {
  if (m_handle <= 0) return UString();
  int page_kind = 0, width = 0, height = 0, columns = 0, rows = 0;
  if (KVZGetDocumentFormat(m_handle, &page_kind, &width, &height, &columns, &rows) != KVZ_OK)
    return UString();
  return platform::Format(kSizeTextFormat, FormatCentsAmount(width).c_str(),
                          FormatCentsAmount(height).c_str(), columns);
}
