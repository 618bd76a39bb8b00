// Handing a template to the label designer and waiting for the user to
// finish: the designer is found through the installation record (else the
// user's registry profile), its version checked, and it is started with
// the switch "-embdloadexec" and an enciphered argument carrying the time
// and the file's path. The file's size and times tell afterwards whether
// the user saved it.
//
// Linux exit statuses carry 8 bits, so the designer's two reserved exit
// codes (the time value S of the argument: failed; S + 1: ended without a
// result) are compared in their low 8 bits, except where that would be 0,
// which stays an ordinary exit. A designer killed by a signal failed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/ustring.h"

// Results beside kvz_result::kOk, kvz_result::kFailed (cannot start, or failed),
// kvz_result::kOpen (the template does not open) and kvz_result::kSave (the edited
// file cannot be read back or no longer opens): engine/core/result_codes.h
// names them.

// The oldest designer version the hand-off works with; versions compare
// as plain texts, unit by unit.
inline constexpr char16_t kMinDesignerVersion[] = u"5.21.1625.36";
// The designer program's file name in its installation folder.
inline constexpr char kDesignerProgram[] = "Mirovad";

struct DesignerInstall {
  std::string program;        // the program's path
  platform::UString version;  // empty when neither source names one
};

// Where the designer is installed: false when neither the installation
// record nor the registry profile names a folder.
bool LocateDesigner(DesignerInstall& install);

// The low 8 bits of an exit code, as a Linux parent sees it.
inline int ExitStatusOf(std::uint32_t code) {
  return static_cast<int>(code & 0xFF);
}

// Lets the designer edit the template file and waits for it: kvz_result::kOk when
// it saved the file and the file still opens as a template, else one of
// the results above.
int EditTemplateFile(const platform::UString& path);

// The same for template XML, through a private temporary file (mode 0600,
// an unpredictable name, removed on every path): on kvz_result::kOk xml receives
// the edited template, its lines joined; when the edited file cannot be
// read back it is emptied (kvz_result::kSave); otherwise it stays as it was.
int EditTemplateXml(platform::UString& xml);
