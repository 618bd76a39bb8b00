// Parts of the engine that pull in large libraries (the Qt dialogs, the
// GraphicsMagick decoder) are modules of their own, opened on first use
// from the folder of the library that needs them: a program that never uses
// them never maps those libraries.
#pragma once

namespace platform {

// Opens the module file_name from the folder of the library that holds
// anchor (any function or object of that library). A module once opened
// stays for the life of the process: the libraries it brings (Qt above
// all) cannot be unloaded. Null, with the reason in *error when given,
// when the module is missing or does not load.
void* OpenModuleBeside(const void* anchor, const char* file_name, const char** error = nullptr);

// The entry named name of an opened module;
// null when the module lacks it.
void* ModuleEntry(void* module, const char* name);

}  // namespace platform
