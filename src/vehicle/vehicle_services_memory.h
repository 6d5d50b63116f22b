#pragma once
// What the base library uses of the server game's vehicle paths: the static-buffer
// registration routine that memory tracking runs at start-up (declared with the others).
#include "universal/memtrack.h"
