/*
 * The body is empty, so all three arguments are ignored.
 */
#include "universal/com_services_config.h"

void Blackbox_Send(int controller, bool force, bool respectBandwidth)
{
}
