// Leak reports the test programs ignore: fontconfig keeps a few blocks of its
// configuration parse unreferenced for the life of the process (not ours to
// free, and not growing per call).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
