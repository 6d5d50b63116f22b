/*
 * The call returns at once and changes no state.
 */
#include "database/db_services_core.h"

void DB_FinishIdleLoad()
{
}
