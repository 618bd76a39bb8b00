// Comparing template texts written at different moments.
#pragma once

#include <string>

#include "platform/text/ustring.h"

namespace kvztest {

// The template XML with the root's time of writing removed, so two writes of
// one document compare equal whatever second each was made in.
std::string WithoutWriteTime(const platform::UString& xml);

}  // namespace kvztest
