/*
 * Defines the undertow volume array and its count, both zero at program start.
 */
#include "cgame/cg_services_undertow.h"

int32_t num_undertow_volumes;
UndertowVolume undertow_volumes[MAX_UNDERTOW_VOLUMES];
