/* A fresh process that loads one library and, when asked, initialises the
 * engine in it and opens a template, then ends: what a program on the
 * engine pays before its first call, and for its first template.
 * Usage: load_probe LIBRARY [--init [TEMPLATE]] */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  if (argc > 2 && strcmp(argv[2], "--init") == 0) {
    int (*init)(void) = (int (*)(void))dlsym(library, "KVZInitLibrary");
    if (init == NULL) return 1;
    init();
    if (argc > 3) {
      int (*open)(const char*, int*) = (int (*)(const char*, int*))dlsym(library, "KVZOpenDocumentA");
      int handle = 0;
      if (open == NULL || open(argv[3], &handle) != 0) return 1;
    }
  }
  return 0;
}
