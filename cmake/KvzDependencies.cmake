# Outside libraries of the build. Everything here is installed by scripts/setup.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(pugixml REQUIRED)

pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
# Barcode test and benchmark peers (never linked into the engine): ZXing-C++
# decodes our symbols, zint is the reference encoder.
pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
find_library(ZINT_LIBRARY NAMES zint REQUIRED)
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
