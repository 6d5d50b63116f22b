#pragma once
// What quitting and the common restart ask of the animation and model systems: their own
// interfaces.
#include "xanim/dobj.h"
#include "xanim/xanim.h"
