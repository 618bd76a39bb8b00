// The engine's side of the dialogs: built into the engine library, never
// into the dialog module (see dialog_module.h).
#include "engine/data/engine_helpers.h"
#include "engine/dialogs/dialog_module.h"
#include "engine/document/document.h"
#include "engine/print/document_printer.h"
#include "engine/printers/spooler_timeout.h"
#include "engine/view/view_info.h"

namespace {

// Answers the dialogs by reading and writing the document's members directly. It holds no state,
// so the one static instance below serves every dialog and every document.
class CEngineCalls final : public CDialogEngine {
 public:
  DialogLabelSize LabelSize(const CMVDocument& document) override {
    const CLabelLayer* layer = document.m_currentLayer;
    // A document with no current layer reports 0 width, 0 height and 0 columns.
    if (layer == nullptr) return {};
    return {layer->m_labelFormat.m_width, layer->m_labelFormat.m_height, layer->m_labelFormat.m_cols};
  }

  platform::UString PrinterName(const CMVDocument& document) override {
    return document.m_pageFormat.m_printer;
  }

  bool RenderPreview(CMVDocument& document, int width, int height, platform::HBitmap& bitmap) override {
    return document.RenderThumbnail(width, height, bitmap, kViewWorkspaceBackground, 0);
  }

  void Print(CMVDocument& document, int copies) override {
    // The page format's count fields are overwritten before printing and remain set on the
    // document afterwards.
    CPageFormat& page = document.m_pageFormat;
    page.m_total = 1;
    page.m_copy = copies;
    PrintDocument(document, nullptr);
  }

  platform::UString FormatCents(int cents) override { return FormatCentsAmount(cents); }

  bool PrinterOptions(const CMVDocument& document,
                      std::vector<platform::DestinationOption>* options) override {
    // The printer name is converted to UTF-8 for the spooler query, which is bounded by the
    // configured timeout. Only ok() of the returned status reaches the dialog.
    return platform::GetDestinationOptions(platform::ToUtf8(document.m_pageFormat.m_printer), options,
                                           ConfiguredSpoolerTimeout())
        .ok();
  }

  JobOptionList KeptOptions(const CMVDocument& document) override {
    return KeptJobOptions(document.m_pageFormat.DevMode());
  }

  void KeepOptions(CMVDocument& document, const JobOptionList& options) override {
    // Reads the current device mode, merges the options into it, and stores the result back.
    document.m_pageFormat.SetDevMode(WithKeptJobOptions(document.m_pageFormat.DevMode(), options));
  }
};

}  // namespace

CDialogEngine& EngineForDialogs() {
  // A function-local static, built on the first call and returned for every later one.
  static CEngineCalls calls;
  return calls;
}
