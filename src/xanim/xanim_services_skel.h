#pragma once
// The skeleton calculation is built: its header declares what the model-instance registry used
// from this stand-in.
#include "xanim/dobj_skel.h"
