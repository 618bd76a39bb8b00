// The engine's one process-wide settings object: folder names and data
// folders, screen resolution, the machine id sent to the web service, the
// printer catalogue with the default printer, the local data provider, the
// web-service client's configuration, the view's workspace colour and ruler
// size, the label objects' service table, and the open documents with their
// handle counter. It lives from load to unload and initialises once, on
// KVZInitLibrary or the first export that needs it.
//
// It owns the open documents together with everything they reach while
// they close, so that unloading tears them down in one defined order
// whatever order separate statics would be destroyed in: the documents
// close first, while the catalogue, the providers and the service table
// they detach from are still there.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/api/document_registry.h"
#include "engine/data/data_provider.h"
#include "engine/document/xml_helpers.h"
#include "engine/objects/object_services.h"
#include "engine/print/printer_enum.h"
#include "engine/service/http_rest.h"
#include "platform/text/ustring.h"

// The upgrade record: program, version, two download addresses and the
// package, read from the children of one XML element.
class CUpgradeInfo : public CXmlFileBase {
 public:
  // Reads "prog", "version", "url", "urlen" and "cab"; a missing child
  // leaves its field. Returns 0.
  int ReadElement(pugi::xml_node root) override;

  platform::UString prog;
  platform::UString version;
  platform::UString url;
  platform::UString urlen;
  platform::UString cab;
};

class CGlobalInfo {
 public:
  CGlobalInfo();
  // Documents still open are closed and deleted first (they are declared
  // last, and closed before any member goes), then the providers and the
  // catalogue, and the service table last.
  virtual ~CGlobalInfo();
  CGlobalInfo(const CGlobalInfo&) = delete;
  CGlobalInfo& operator=(const CGlobalInfo&) = delete;

  // The one-time initialisation; does nothing once it has run. Every step
  // that fails leaves its field as it was and goes on. Threads that call it
  // at once wait for the first, and all see the fields it set.
  void Init();
  bool IsInitialised() const { return m_initialised.load(std::memory_order_acquire); }

  // Declared first: documents detach from it while they close.
  CObjectServicesTable object_services;
  int screen_dpi_x = 0;
  int screen_dpi_y = 0;
  std::unique_ptr<CMVLocalProvider> local_provider;
  platform::UString server_address;
  platform::UString base_path;
  CMVHttpRest rest_client;
  CUpgradeInfo upgrade;
  platform::UString company_folder;
  platform::UString program_folder;
  platform::UString user_data_folder;
  platform::UString common_data_folder;
  CPrinterEnum printers;
  CMVPrn* default_printer = nullptr;
  std::uint32_t workspace_color = 0;
  int ruler_size = 0;
  platform::UString machine_id;
  // The open-document list and the handle counter of the exports.
  CDocumentRegistry documents;

 private:
  std::mutex m_initMutex;
  std::atomic<bool> m_initialised{false};
};

// The process's settings object.
CGlobalInfo& GetGlobalInfo();

// The screen resolution the engine lays out with (logical pixels per inch).
inline constexpr int kScreenDpi = 96;
// Default workspace colour (COLORREF: red 0x22, green 0xBD, blue 0xED).
inline constexpr std::uint32_t kDefaultWorkspaceColor = 0xEDBD22;

// Face name of the barcodes' human-readable text.
inline constexpr char kBarcodeFontFace[] = "OCR-B 10 Pitch BT";

// Makes the barcode face available. On Linux fontconfig does what the font
// table registration does elsewhere: the face is installed under its own
// name, or our font alias file maps it onto "OCR B" (fonts-ocr-b), and a
// font file in the user's fonts folder is found without registration. The
// check costs one fontconfig scan. Returns 1.
int InstallBarcodeFont();
// True when fontconfig knows the barcode face or the face it is aliased to.
bool BarcodeFontAvailable();
