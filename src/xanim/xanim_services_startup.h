#pragma once
// What the start-up asks of the animation system: its own interface.
#include "xanim/xanim.h"
