#pragma once
// The client console's edit field, as the common layer clears it.
#include "client/cl_field.h"
