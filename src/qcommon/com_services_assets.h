#pragma once
// The map-load profiler's scopes, which the asset lookup's wait opens, are the profiler's own.
#include "qcommon/com_profilemapload.h"
