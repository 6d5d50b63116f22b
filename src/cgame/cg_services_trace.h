#pragma once
// The trace result's hit setter (qcommon) and the client game's own traces (cg_trace), for the
// collision and trace layers that include this.
#include "qcommon/cm_traceresults.h"

#include "cgame/cg_trace.h"
