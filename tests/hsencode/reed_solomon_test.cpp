#include "hsencode/reed_solomon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Evaluates a codeword (data then check symbols, highest power first) at x in
// the binary field.
int EvaluateBinary(const GaloisField& f, const std::vector<std::uint8_t>& word, int x) {
  int acc = 0;
  for (std::uint8_t c : word) acc = f.Multiply(acc, x) ^ c;
  return acc;
}

TEST(ReedSolomon, KnownCheckWords) {
  struct Case {
    const GaloisField* field;
    int first_root;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> ecc;
  };
  const Case cases[] = {
      // QR Code "01234567" version 1-M (ISO/IEC 18004 Annex I).
      {&kQrField,
       0,
       {16, 32, 12, 86, 97, 128, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17},
       {165, 36, 212, 193, 237, 54, 199, 135, 44, 85}},
      // Data Matrix "123456" in 10 x 10 (ISO/IEC 16022 Annex O).
      {&kDataMatrixField, 1, {142, 164, 186}, {114, 25, 5, 88, 102}},
  };
  for (const Case& c : cases) {
    ReedSolomonEncoder rs(*c.field, static_cast<int>(c.ecc.size()), c.first_root);
    std::vector<std::uint8_t> ecc(c.ecc.size());
    rs.Encode(c.data.data(), c.data.size(), ecc.data());
    EXPECT_EQ(ecc, c.ecc);
  }
}

// Every codeword of a Reed-Solomon code vanishes at the generator's roots.
TEST(ReedSolomon, CodewordsVanishAtRoots) {
  struct Field {
    const GaloisField* field;
    int first_root;
  };
  const Field fields[] = {{&kQrField, 0}, {&kDataMatrixField, 1}, {&kHanXinField, 1}, {&kMaxiCodeField, 1}};
  for (const Field& fc : fields) {
    for (int n : {2, 5, 10, 28, 40}) {
      if (n >= fc.field->size() - 10) continue;
      ReedSolomonEncoder rs(*fc.field, n, fc.first_root);
      std::vector<std::uint8_t> word;
      for (int i = 0; i < 17; ++i)
        word.push_back(static_cast<std::uint8_t>((i * 37 + 11) % fc.field->size()));
      std::vector<std::uint8_t> ecc(static_cast<std::size_t>(n));
      rs.Encode(word.data(), word.size(), ecc.data());
      word.insert(word.end(), ecc.begin(), ecc.end());
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(EvaluateBinary(*fc.field, word, fc.field->Exp(fc.first_root + i)), 0)
            << "field size " << fc.field->size() << " ecc " << n << " root " << i;
    }
  }
}

TEST(ReedSolomon, Pdf417CodewordsVanishAtPowersOfThree) {
  for (int level = 0; level <= 8; ++level) {
    int k = 2 << level;
    Pdf417ReedSolomon rs(k);
    std::vector<int> word;
    for (int i = 0; i < 40; ++i) word.push_back((i * 389 + 7) % 929);
    std::vector<int> ecc(static_cast<std::size_t>(k));
    rs.Encode(word.data(), word.size(), ecc.data());
    word.insert(word.end(), ecc.begin(), ecc.end());
    int root = 1;
    for (int i = 1; i <= k; ++i) {
      root = root * 3 % 929;
      long long acc = 0;
      for (int c : word) acc = (acc * root + c) % 929;
      ASSERT_EQ(acc, 0) << "level " << level << " root 3^" << i;
    }
  }
}

// The level 1 check codewords of the PDF417 standard's worked example.
TEST(ReedSolomon, Pdf417Level1Example) {
  Pdf417ReedSolomon rs(4);
  const int data[] = {5, 453, 178, 121, 239};
  int ecc[4];
  rs.Encode(data, 5, ecc);
  EXPECT_EQ(std::vector<int>(ecc, ecc + 4), (std::vector<int>{452, 327, 657, 619}));
}

}  // namespace
