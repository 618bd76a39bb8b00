// Reed-Solomon error correction shared by the two-dimensional symbologies:
// arithmetic in the binary fields GF(2^m) (m up to 8) that QR Code, Data
// Matrix, Han Xin code and MaxiCode use, and in the prime field of 929
// elements that PDF417 uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A binary Galois field GF(2^bits) built from a primitive polynomial whose
// generator element is 2 (x). The tables are filled at compile time, so the
// field objects below cost nothing at run time.
class GaloisField {
 public:
  // bits is 1-8; poly is the primitive polynomial including its x^bits term
  // (0x11D for QR Code, 0x12D for Data Matrix, 0x163 for Han Xin, 0x43 for
  // MaxiCode). A polynomial that is not primitive gives a useless field.
  constexpr GaloisField(int bits, int poly) : size_(1 << bits) {
    int value = 1;
    for (int i = 0; i < size_ - 1; ++i) {
      exp_[i] = static_cast<std::uint8_t>(value);
      exp_[i + size_ - 1] = static_cast<std::uint8_t>(value);
      log_[value] = static_cast<std::uint16_t>(i);
      value <<= 1;
      if (value & size_) value ^= poly;
    }
    log_[0] = 0;
  }

  // Number of elements (2^bits).
  constexpr int size() const { return size_; }
  // alpha^power for 0 <= power < 2 * (size - 1).
  constexpr int Exp(int power) const { return exp_[power]; }
  // The discrete logarithm of a non-zero element.
  constexpr int Log(int value) const { return log_[value]; }
  // The product of two elements.
  constexpr int Multiply(int a, int b) const {
    if (a == 0 || b == 0) return 0;
    return exp_[log_[a] + log_[b]];
  }

 private:
  int size_;
  std::array<std::uint8_t, 512> exp_{};
  std::array<std::uint16_t, 256> log_{};
};

// Fields of the symbologies (each symbology's standard names its polynomial).
inline constexpr GaloisField kQrField(8, 0x11D);          // QR Code, ISO/IEC 18004 clause 7.5.2
inline constexpr GaloisField kDataMatrixField(8, 0x12D);  // Data Matrix, ISO/IEC 16022 clause 5.7.1
inline constexpr GaloisField kHanXinField(8, 0x163);      // Han Xin code, GB/T 21049
inline constexpr GaloisField kMaxiCodeField(6, 0x43);     // MaxiCode, ISO/IEC 16023

// A systematic Reed-Solomon encoder over a binary field: the generator
// polynomial has the roots alpha^first_root .. alpha^(first_root+ecc_count-1)
// (QR Code starts at alpha^0, the others at alpha^1).
class ReedSolomonEncoder {
 public:
  // ecc_count is 1-255 and below the field size.
  ReedSolomonEncoder(const GaloisField& field, int ecc_count, int first_root);

  int ecc_count() const { return ecc_count_; }
  // Writes the ecc_count check symbols of data[0..count) to ecc, highest
  // power first (the order every symbology places them in). Data symbols
  // must be field elements.
  void Encode(const std::uint8_t* data, std::size_t count, std::uint8_t* ecc) const;

 private:
  const GaloisField* field_;
  int ecc_count_;
  // Logarithms of the generator coefficients g[ecc_count-1] .. g[0] (the
  // leading coefficient 1 is implied); -1 marks a zero coefficient.
  std::vector<int> generator_log_;
};

// The Reed-Solomon code of PDF417 over the prime field of 929 elements
// (ISO/IEC 15438 clause 5.9.2): generator roots 3^1 .. 3^ecc_count, check
// codewords written as the additive inverses of the remainder.
class Pdf417ReedSolomon {
 public:
  // ecc_count is 2-512 (2 to the power level+1 for the levels 0-8).
  explicit Pdf417ReedSolomon(int ecc_count);

  int ecc_count() const { return ecc_count_; }
  // Writes the check codewords of data[0..count) to ecc (ecc_count values,
  // highest power first). Data values must be 0-928.
  void Encode(const int* data, std::size_t count, int* ecc) const;

 private:
  int ecc_count_;
  // Coefficients g[0] .. g[ecc_count-1] of the monic generator.
  std::vector<int> generator_;
};
