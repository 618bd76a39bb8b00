// Golden files: the exact bytes a test expects, kept under
// tests/fixtures/golden/. With KVZ_UPDATE_GOLDEN=1 the test rewrites them
// from what it produced (review the difference before committing it).
#pragma once

#include <string>

namespace kvztest {

// Compares `actual` with the golden file tests/fixtures/golden/<name>,
// failing the running test with the first differing offset and the bytes
// around it; with KVZ_UPDATE_GOLDEN=1 writes the file instead.
void ExpectGoldenBytes(const std::string& name, const std::string& actual);

}  // namespace kvztest
