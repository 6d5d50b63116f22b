/*
 * Accepts the marker value and discards it, so no state changes.
 */
#include "clientscript/scr_services_server.h"

void Scr_ClearStepMarker(int, int)
{
}
