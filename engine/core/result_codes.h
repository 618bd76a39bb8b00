// The results the engine's operations answer with. The public header
// engine/api/korvane.h hands callers the same values as its KVZ_ macros
// (the API layer checks at compile time that both agree); the engine below
// the API layer answers with these, so that it never includes the public
// header.
#pragma once

namespace kvz_result {

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kNoDocument = 2;
inline constexpr int kOpen = 3;
inline constexpr int kSave = 4;
inline constexpr int kNotFound = 5;
inline constexpr int kPrint = 6;
inline constexpr int kNoVariable = 7;
inline constexpr int kDesignerNoResult = 10;
inline constexpr int kNoPrinter = 11;
inline constexpr int kNoDesigner = 12;
inline constexpr int kDesignerTooOld = 13;
inline constexpr int kUnchanged = 14;
inline constexpr int kSpoolerNotAnswering = 15;

}  // namespace kvz_result
