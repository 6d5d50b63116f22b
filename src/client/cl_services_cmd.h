#pragma once
// Screen placement as the base library's scaling accessors use it.
#include "client/cl_scrplace.h"
