#include "engine/env/global_info.h"

#include <fontconfig/fontconfig.h>

#include "engine/core/machine_identity.h"
#include "engine/service/rest_provider.h"
#include "engine/service/user_template_helper.h"
#include "platform/folders/folders.h"
#include "platform/profile/profile.h"

namespace {

constexpr char16_t kCompanyFolder[] = u"Mirovad";
constexpr char16_t kProgramFolder[] = u"Mirovad";
// The folder of the user data folder that holds the public-template cache.
constexpr char16_t kRecentFileFolder[] = u"RecentFile";
// The face fonts-ocr-b installs, which our alias file gives the barcode
// face's name.
constexpr char kBarcodeFontAlias[] = "OCR B";

// True when a family of that name is installed, asked of a fontconfig
// configuration of our own (the system fonts and the user's fonts folder).
bool FontFamilyInstalled(const char* family) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return false;
  bool found = false;
  if (FcPattern* pattern = FcPatternCreate()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr))) {
      if (FcFontSet* fonts = FcFontList(config, pattern, objects)) {
        found = fonts->nfont > 0;
        FcFontSetDestroy(fonts);
      }
      FcObjectSetDestroy(objects);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return found;
}

platform::UString JoinFolder(const std::string& base, const char16_t* company, const char16_t* program) {
  return platform::FromUtf8(base) + u"/" + company + u"/" + program;
}

}  // namespace

int CUpgradeInfo::ReadElement(pugi::xml_node root) {
  ReadChildString(root, "prog", prog);
  ReadChildString(root, "version", version);
  ReadChildString(root, "url", url);
  ReadChildString(root, "urlen", urlen);
  ReadChildString(root, "cab", cab);
  return 0;
}

CGlobalInfo::CGlobalInfo() : printers(kScreenDpi) {}

CGlobalInfo::~CGlobalInfo() {
  local_provider.reset();
}

void CGlobalInfo::Init() {
  if (m_initialised.load(std::memory_order_acquire)) return;
  std::lock_guard lock(m_initMutex);
  if (m_initialised.load(std::memory_order_relaxed)) return;
  company_folder = kCompanyFolder;
  program_folder = kProgramFolder;
  user_data_folder = JoinFolder(platform::GetSpecialFolder(platform::SpecialFolder::kAppData), kCompanyFolder,
                                kProgramFolder);
  common_data_folder = JoinFolder(platform::GetSpecialFolder(platform::SpecialFolder::kCommonAppData),
                                  kCompanyFolder, kProgramFolder);

  machine_id = QueryMachineUuid();
  if (machine_id.empty() || IsInvalidMachineUuid(machine_id)) machine_id = GetFallbackMachineId();

  workspace_color = static_cast<std::uint32_t>(platform::Profile::User().GetInt(
      u"Settings", u"WorkSpaceColor", static_cast<int>(kDefaultWorkspaceColor)));
  screen_dpi_x = kScreenDpi;
  screen_dpi_y = kScreenDpi;
  ruler_size = 14;
  default_printer = nullptr;

  printers.Refresh();
  local_provider = std::make_unique<CMVLocalProvider>();
  default_printer = printers.GetDefaultPrinter();
  InstallBarcodeFont();

  server_address = ConfiguredServerAddress();
  base_path = kRestBasePath;
  rest_client.SetClientIds(u"1", machine_id);
  rest_client.SetAppKey(u"", ConfiguredAppKey());
  rest_client.SetServer(server_address, base_path);
  rest_client.SetCaFile(ConfiguredCaFile());
  rest_client.SetTimeouts(kRestConnectTimeoutSeconds, ConfiguredTotalTimeout(), ConfiguredStallTimeout());
  m_initialised.store(true, std::memory_order_release);
}

bool CGlobalInfo::GetRecentTemplateInfo(const platform::UString& template_id, LabelTemplate& record) {
  std::lock_guard<std::mutex> lock(m_serviceMutex);
  CUserTemplateHelper helper;
  helper.SetDatabasePath(user_data_folder + u"/" + kRecentFileFolder);
  helper.provider = local_provider.get();
  helper.owns_provider = false;
  auto remote = std::make_unique<CMVRestProvider>();
  remote->AttachRestClient(&rest_client);
  helper.SetRemoteProvider(remote.release(), true);
  CTemplatePublicItem item;
  if (!helper.GetPublicTemplate(template_id, item)) return false;
  record.ID = item.ID;
  record.Name = item.Name;
  record.XML = item.XML;
  return true;
}

bool CGlobalInfo::GetSharedTemplateInfo(const platform::UString& template_id, LabelTemplate& record) {
  std::lock_guard<std::mutex> lock(m_serviceMutex);
  return rest_client.GetSharedTemplateInfo(template_id, record);
}

bool CGlobalInfo::GetPrivateTemplateInfo(const platform::UString& template_id, LabelTemplate& record) {
  std::lock_guard<std::mutex> lock(m_serviceMutex);
  return rest_client.GetPrivateTemplateInfo(template_id, record);
}

CGlobalInfo& GetGlobalInfo() {
  static CGlobalInfo info;
  return info;
}

bool BarcodeFontAvailable() {
  return FontFamilyInstalled(kBarcodeFontFace) || FontFamilyInstalled(kBarcodeFontAlias);
}

void InstallBarcodeFont() {
  // Fontconfig reads the user's fonts folder itself, so a font file placed
  // there needs no registration; the face is either installed under its own
  // name or reached through the alias file. Nothing is checked here: a
  // check loads two fontconfig configurations of its own, which every
  // program paid at start-up for an answer nobody read.
}
