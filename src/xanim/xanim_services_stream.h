#pragma once
// Animation trees as the common layer creates them over a caller's allocator: the animation
// system's own interface.
#include "xanim/xanim.h"
