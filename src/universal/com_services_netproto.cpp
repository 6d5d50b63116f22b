#include "universal/com_services_netproto.h"

void Blackbox_Print(int controller, const char *eventName, const char *format, ...)
{
    // The telemetry recorder is not started in this configuration: events are not recorded.
}
