#include "ragdoll/ragdoll_services_stream.h"

#include "universal/assertive.h"

TracerDef *Tracer_Register(const char *name)
{
    ASSERT(name);
    // No tracer definition is loaded.
    return nullptr;
}
