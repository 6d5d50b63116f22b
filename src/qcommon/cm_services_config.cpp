/*
 * CM_ResetQuiet has an empty body, so calling it changes nothing.
 */
#include "qcommon/cm_services_config.h"

void CM_ResetQuiet()
{
}
