#pragma once
// What the script operators ask of the animation system: the names of animation list entries,
// from its own interface.
#include "xanim/xanim.h"
