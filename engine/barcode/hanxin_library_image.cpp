// The HSEncode library built beside the engine, carried inside it as bytes.
// The build passes the library's path (KVZ_HSENCODE_IMAGE) and a stamp header
// that changes with the library's content, so this file is rebuilt, and no
// compiler cache hands back an old image, whenever the library changes.
#include "engine/barcode/hanxin.h"
#include "hsencode_image_stamp.h"

// The symbols are hidden: they are the engine's own and never exported.
__asm__(
    ".section .rodata.kvz_hsencode_image,\"a\",@progbits\n"
    ".balign 16\n"
    ".globl kvz_hsencode_image_begin\n"
    ".hidden kvz_hsencode_image_begin\n"
    "kvz_hsencode_image_begin:\n"
    ".incbin \"" KVZ_HSENCODE_IMAGE
    "\"\n"
    ".globl kvz_hsencode_image_end\n"
    ".hidden kvz_hsencode_image_end\n"
    "kvz_hsencode_image_end:\n"
    ".previous\n");

extern "C" const std::uint8_t kvz_hsencode_image_begin[];
extern "C" const std::uint8_t kvz_hsencode_image_end[];

const std::uint8_t* HanXinEncoderImage() {
  return kvz_hsencode_image_begin;
}

std::size_t HanXinEncoderImageSize() {
  static_assert(sizeof(KVZ_HSENCODE_IMAGE_SHA256) == 65, "stamp header missing");
  return static_cast<std::size_t>(kvz_hsencode_image_end - kvz_hsencode_image_begin);
}
