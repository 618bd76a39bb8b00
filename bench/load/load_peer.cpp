// The peer of the engine library in the load benchmark: a library linked to
// the outside libraries a headless program of the engine needs (cairo,
// fontconfig, FreeType, pugixml, the CUPS client), using each of them.
#include <cairo.h>
#include <cups/cups.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <pugixml.hpp>

extern "C" __attribute__((visibility("default"))) int LoadPeerVersions() {
  pugi::xml_document document;
  document.load_string("<a/>");
  FT_Library freetype = nullptr;
  FT_Init_FreeType(&freetype);
  return cairo_version() + FcGetVersion() + (cupsUser() != nullptr) + (freetype != nullptr) +
         (document.first_child() ? 1 : 0);
}
