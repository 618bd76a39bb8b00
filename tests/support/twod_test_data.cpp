#include "tests/support/twod_test_data.h"

#include <zint.h>

#include <memory>

#include "platform/text/codepage.h"
#include "platform/text/ustring.h"

namespace kvztest {

std::string ChineseUtf8() {
  return "条码打印测试：标签引擎，二维码与汉字";
}

std::string ChineseCp936() {
  return platform::WideToCodePage(platform::FromUtf8(ChineseUtf8()), "CP936");
}

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

std::string Repeat(const std::string& alphabet, int count) {
  std::string s;
  s.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) s.push_back(alphabet[static_cast<std::size_t>(i) % alphabet.size()]);
  return s;
}

ZintMatrix ZintEncode(int symbology, const std::string& data, int option_1, int option_2, int option_3) {
  ZintMatrix out;
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
  sym->symbology = symbology;
  sym->input_mode = DATA_MODE;
  sym->option_1 = option_1;
  sym->option_2 = option_2;
  sym->option_3 = option_3;
  int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(data.data()),
                           static_cast<int>(data.size()));
  if (rc >= ZINT_ERROR) return out;
  out.rows = sym->rows;
  out.columns = sym->width;
  for (int y = 0; y < sym->rows; ++y)
    for (int x = 0; x < sym->width; ++x)
      out.modules.push_back(static_cast<unsigned char>((sym->encoded_data[y][x >> 3] >> (x & 7)) & 1));
  return out;
}

}  // namespace kvztest
