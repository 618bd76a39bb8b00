// The C entry points of the HSEncode library over the Han Xin encoder.
#include "hsencode/hsencode.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "hsencode/hanxin_encoder.h"

extern "C" {

HSENCODE_API int Encode(const unsigned char* data, int length, int reserved1, int* level, int reserved2,
                        int encrypt, const unsigned char* key, int key_length, unsigned char** grid,
                        int* version) {
  if (grid) *grid = nullptr;
  if (!data || length <= 0 || !level || !grid || !version) return 1;
  // The encrypted form of the symbology has no public description; refuse
  // it rather than print a symbol that readers could not verify.
  if (encrypt != 0) return 2;
  try {
    hsencode::HanXinSymbol symbol;
    if (!hsencode::EncodeHanXin(data, static_cast<std::size_t>(length), *level, *version, -1, &symbol))
      return 3;
    auto* out = static_cast<unsigned char*>(std::malloc(symbol.modules.size()));
    if (!out) return 4;
    std::memcpy(out, symbol.modules.data(), symbol.modules.size());
    *grid = out;
    *version = symbol.version;
    return 0;
  } catch (...) {  // nothing may cross the C boundary
    return 4;
  }
}

HSENCODE_API void EncodeFree(unsigned char* grid) {
  std::free(grid);
}

HSENCODE_API int getDimsByVersion(int version) {
  return hsencode::HanXinSide(version);
}

}  // extern "C"
