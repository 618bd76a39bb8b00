#include "hsencode/reed_solomon.h"

#include <algorithm>

// Builds the generator polynomial (x - a^r)(x - a^(r+1))... by multiplying
// one root in at a time, keeping the coefficients as field elements, then
// stores their logarithms so encoding needs one table look-up per term.
ReedSolomonEncoder::ReedSolomonEncoder(const GaloisField& field, int ecc_count, int first_root)
    : field_(&field), ecc_count_(ecc_count) {
  const int order = field.size() - 1;
  // coef[i] is the coefficient of x^i; the polynomial starts as 1.
  std::vector<int> coef(static_cast<std::size_t>(ecc_count) + 1, 0);
  coef[0] = 1;
  for (int i = 0; i < ecc_count; ++i) {
    int root = field.Exp((first_root + i) % order);
    // Multiply by (x + root): subtraction is addition in GF(2^m).
    for (int j = i + 1; j > 0; --j) coef[j] = coef[j - 1] ^ field.Multiply(coef[j], root);
    coef[0] = field.Multiply(coef[0], root);
  }
  generator_log_.resize(static_cast<std::size_t>(ecc_count));
  // generator_log_[k] pairs with ecc[k]: the coefficient of x^(ecc_count-1-k).
  for (int k = 0; k < ecc_count; ++k) {
    int c = coef[static_cast<std::size_t>(ecc_count - 1 - k)];
    generator_log_[static_cast<std::size_t>(k)] = c == 0 ? -1 : field.Log(c);
  }
}

// Polynomial division by the generator as a shift register: each data symbol
// plus the register's top gives the feedback that is multiplied into every
// stage.
void ReedSolomonEncoder::Encode(const std::uint8_t* data, std::size_t count, std::uint8_t* ecc) const {
  const int n = ecc_count_;
  std::fill(ecc, ecc + n, std::uint8_t{0});
  const int* glog = generator_log_.data();
  for (std::size_t i = 0; i < count; ++i) {
    int feedback = data[i] ^ ecc[0];
    if (feedback == 0) {
      std::copy(ecc + 1, ecc + n, ecc);
      ecc[n - 1] = 0;
      continue;
    }
    int flog = field_->Log(feedback);
    for (int k = 0; k < n - 1; ++k)
      ecc[k] = static_cast<std::uint8_t>(ecc[k + 1] ^ (glog[k] < 0 ? 0 : field_->Exp(flog + glog[k])));
    ecc[n - 1] = static_cast<std::uint8_t>(glog[n - 1] < 0 ? 0 : field_->Exp(flog + glog[n - 1]));
  }
}

namespace {

constexpr int kPdf417Prime = 929;

}  // namespace

// The generator of PDF417 is the product of (x - 3^i) for i = 1..ecc_count,
// computed in integers modulo 929.
Pdf417ReedSolomon::Pdf417ReedSolomon(int ecc_count) : ecc_count_(ecc_count) {
  std::vector<int> coef(static_cast<std::size_t>(ecc_count) + 1, 0);
  coef[0] = 1;
  int root = 1;
  for (int i = 0; i < ecc_count; ++i) {
    root = root * 3 % kPdf417Prime;
    int neg = kPdf417Prime - root;
    for (int j = i + 1; j > 0; --j) coef[j] = (coef[j - 1] + coef[j] * neg) % kPdf417Prime;
    coef[0] = coef[0] * neg % kPdf417Prime;
  }
  generator_.assign(coef.begin(), coef.end() - 1);
}

// The shift-register division of ISO/IEC 15438 Annex A: the register ends
// holding the remainder, whose negatives are the check codewords.
void Pdf417ReedSolomon::Encode(const int* data, std::size_t count, int* ecc) const {
  const int k = ecc_count_;
  std::vector<int> reg(static_cast<std::size_t>(k), 0);
  const int* g = generator_.data();
  for (std::size_t i = 0; i < count; ++i) {
    int t = (data[i] + reg[static_cast<std::size_t>(k - 1)]) % kPdf417Prime;
    for (int j = k - 1; j > 0; --j)
      reg[static_cast<std::size_t>(j)] =
          (reg[static_cast<std::size_t>(j - 1)] + kPdf417Prime - t * g[j] % kPdf417Prime) % kPdf417Prime;
    reg[0] = (kPdf417Prime - t * g[0] % kPdf417Prime) % kPdf417Prime;
  }
  for (int j = 0; j < k; ++j) {
    int v = reg[static_cast<std::size_t>(k - 1 - j)];
    ecc[j] = v == 0 ? 0 : kPdf417Prime - v;
  }
}
