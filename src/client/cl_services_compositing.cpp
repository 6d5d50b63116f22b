/*
 * Resets an emblem layer by zeroing it all, then setting icon -1 and scale 1.
 */
#include "client/cl_services_compositing.h"

#include <cstring>

void CL_Compositing_ResetLayer(CompositeEmblemLayer *layer)
{
    std::memset(layer, 0, sizeof(*layer));
    layer->iconIndex = -1;
    layer->scale[0] = 1.0f;
    layer->scale[1] = 1.0f;
}
