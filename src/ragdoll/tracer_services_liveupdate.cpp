/*
 * Refuses every update, reading neither the name nor the text.
 */
#include "ragdoll/tracer_services_liveupdate.h"

bool Tracer_LiveUpdate(const char *assetName, const char *text)
{
    return false;
}
