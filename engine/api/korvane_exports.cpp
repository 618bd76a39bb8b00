// The exported functions are defined beside the subsystems they serve; this
// unit only checks that the public header stands on its own.
#include "engine/api/korvane.h"
