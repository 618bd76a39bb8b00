// What the programs that check the libraries a process maps share.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// True when a library whose file name holds name is mapped in this process.
inline bool Mapped(const char* name) {
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find(name) != std::string::npos;
}

// Reports what failed; the program's exit code.
inline int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}
