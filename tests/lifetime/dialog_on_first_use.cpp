// A Qt Widgets program that loads the engine library at run time: the
// engine's dialog module is not mapped until the program asks for a
// dialog, and then the dialog it shows is the engine's print dialog.
// Usage: dialog_on_first_use LIBRARY TEMPLATE  (exit 0 when all holds; run
// with QT_QPA_PLATFORM=offscreen)
#include <dlfcn.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>

#include "engine/api/korvane.h"
#include "tests/lifetime/process_maps.h"

namespace {

using OpenFn = int (*)(const char*, int*);
using OutputLabelFn = int (*)(int, int, int);

constexpr const char* kDialogModule = "libkorvane-dialogs.so";
constexpr int kPollMs = 20;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LIBRARY TEMPLATE\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return Fail(dlerror());
  auto open = reinterpret_cast<OpenFn>(dlsym(library, "KVZOpenDocumentA"));
  auto output_label = reinterpret_cast<OutputLabelFn>(dlsym(library, "KVZOutputLabel"));
  if (!open || !output_label) return Fail("an export is missing");
  int handle = 0;
  if (open(argv[2], &handle) != KVZ_OK) return Fail("cannot open the template");
  if (Mapped(kDialogModule)) return Fail("the dialog module is mapped before any dialog");

  // Closes the dialog once it shows, remembering its title.
  QString title;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      title = dialog->windowTitle();
      dialog->close();
    }
  });
  closer.start(kPollMs);
  // Closed without printing: the dialog's failure result.
  if (output_label(handle, 1, 1) != KVZ_ERR_FAILED) return Fail("the dialog did not end as closed");
  if (!Mapped(kDialogModule)) return Fail("the dialog module is not mapped after a dialog");
  if (!title.startsWith(QString::fromUtf16(u"打印标签")))
    return Fail("the dialog shown is not the print dialog");
  return 0;
}
