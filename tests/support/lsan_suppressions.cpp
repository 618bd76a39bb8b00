// Leak reports the test programs ignore: fontconfig keeps a few blocks of its
// configuration parse unreferenced for the life of the process (not ours to
// free, and not growing per call); unixODBC's configuration library leaves
// the blocks of each configuration parse behind (the ODBC tests keep it
// loaded so its blocks carry its name); psqlODBC (13.02) loses its copy of a
// data source's own password when the connection text gives another beside
// the DSN (a plain C program that frees every handle shows the same).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libodbcinst.so\nleak:psqlodbcw.so\nleak:psqlodbca.so\n";
}
