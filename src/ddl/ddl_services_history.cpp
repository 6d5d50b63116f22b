/*
 * Does nothing: both calls ignore their arguments and keep no history.
 */
#include "ddl/ddl_services_history.h"

void LiveStats_GameHistoryStartMatch(int, int)
{
}

void LiveStats_GameHistoryFinishMatch(int, const int *, float)
{
}
