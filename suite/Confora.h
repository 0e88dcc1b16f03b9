// The suite's settings library Confora.dll, as the module calls it. Its classes are declared in
// the public headers, since Corvanel.dll exports some of their members to its own callers.
#pragma once

#include "ConforaSettings.h"
