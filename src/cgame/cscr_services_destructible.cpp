/*
 * Accepts a destructible's broken notification and does nothing with it.
 */
#include "cgame/cscr_services_destructible.h"

void CScr_DestructibleBrokenNotify(int, int, const char *)
{
}
