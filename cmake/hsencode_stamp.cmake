# Writes a header whose content follows the HSEncode library's bytes (its
# SHA-256), so that the source carrying the library rebuilds when it changes.
# Run as: cmake -DLIBRARY=<path> -DOUTPUT=<header> -P hsencode_stamp.cmake
file(SHA256 "${LIBRARY}" digest)
set(content "// Generated from the HSEncode library; do not edit.\n#define KVZ_HSENCODE_IMAGE_SHA256 \"${digest}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
