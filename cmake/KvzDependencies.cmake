# Outside libraries of the build. Everything here is installed by scripts/setup;
# the tests' and benchmarks' own libraries only when those are built, so a
# build without them needs only what `scripts/setup --main` installs.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(pugixml REQUIRED)
# The engine links pugixml's static archive: its node and attribute
# accessors are small functions called for every attribute a template
# holds, and through the shared library each call went through the PLT
# (about a tenth of a template's open). The copy inside libKorvane.so stays
# hidden: its version script exports the KVZ functions alone.
if(NOT TARGET pugixml::static)
  message(FATAL_ERROR "pugixml's static archive (libpugixml.a of libpugixml-dev) is missing")
endif()

pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
find_package(Cups REQUIRED)
pkg_check_modules(GRAPHICSMAGICK REQUIRED IMPORTED_TARGET GraphicsMagick)
# TIFFs of strips are read by rows with libtiff beside GraphicsMagick, and
# JPEGs that warned are judged with libjpeg.
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ODBC REQUIRED IMPORTED_TARGET odbc)
# The engine's dialogs and the print client.
find_package(Qt6 REQUIRED COMPONENTS Widgets Network Concurrent)
if(KVZ_TESTS)
  # The tests read barcodes back with ZXing, check our encoders against
  # zint and drive the dialogs and windows with QTest.
  pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
  find_package(Qt6 REQUIRED COMPONENTS Test)
endif()
if(KVZ_TESTS OR KVZ_BENCH)
  # zint is the barcode benchmark's peer too.
  find_library(ZINT_LIBRARY zint REQUIRED)
  find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
endif()
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
# Workbook sheets and shared strings are read as streams of XML events, and
# so are fontconfig's configuration files for the face names they hold.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
# The print client keeps its saved login in the desktop's Secret Service, or
# enciphered under a key file of the user's own.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)

# The headers alone of the outside libraries the engine reaches through
# modules of its own (kvz_engine_module): the engine's layers compile
# against them as kvz_headers_<NAME> and link nothing of them.
foreach(name CURL SQLITE3 ODBC LIBZIP FREEXL XLSXWRITER EXPAT)
  add_library(kvz_headers_${name} INTERFACE)
  target_include_directories(kvz_headers_${name} SYSTEM INTERFACE
    $<TARGET_PROPERTY:PkgConfig::${name},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(kvz_headers_${name} INTERFACE
    $<TARGET_PROPERTY:PkgConfig::${name},INTERFACE_COMPILE_OPTIONS>)
endforeach()
