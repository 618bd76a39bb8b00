// Han Xin code through the library HSEncode. The engine carries the
// library's image as data; before each symbol it writes the image to the
// user's private temporary folder when the file there is missing or differs,
// loads it, binds its three entry points, and releases it afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The carried image of the library.
const std::uint8_t* HanXinEncoderImage();
std::size_t HanXinEncoderImageSize();

// Where the library is written: "HSEncode.so" in the per-user temporary
// folder (mode 0700); empty when that folder cannot be made private.
std::string HanXinEncoderPath();

// Writes the carried image to the path: a new file (mode 0700) beside it,
// then renamed over it, so no reader ever sees half a library. False when
// anything fails.
bool WriteHanXinEncoderFile(const std::string& path);

// Binding and unloading belong to one symbol's session, which holds the
// library for one thread at a time; the encoder calls them under it.
//
// Binds the library: 1 when Encode, EncodeFree and getDimsByVersion are
// bound (all three or none), 0 otherwise. The file is checked against the
// carried image (owner, size and every byte) through the descriptor that is
// then loaded, and rewritten first when it differs.
int LoadHanXinEncoder();

// Clears the entry points and unloads the library, when one is loaded.
void UnloadHanXinEncoder();

// True while the library is bound (for tests).
bool IsHanXinEncoderLoaded();
