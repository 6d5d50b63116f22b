/*
 * Marking does nothing here; the record passed in is left untouched.
 */
#include "database/db_services_assets.h"

void Mark_XAsset(XAsset *)
{
}
