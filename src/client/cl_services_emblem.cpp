/*
 * Builds the editor's layer defaults by calling the client's helpers first and then writing white
 * and scale 1, so these values stand whatever the helpers left there.
 */
#include "client/cl_services_emblem.h"

#include "client/cl_emblem.h"
#include "ui/ui_emblem_editor.h"

void CL_EmblemClearLayer(EmblemLayer *layer)
{
    Emblem_ClearLayer(layer);
    CL_EmblemResetLayer(layer);
}

void CL_EmblemResetColor(float *colour)
{
    Emblem_ClearRecentColor(colour);
    for (int i = 0; i < 4; ++i)
        colour[i] = 1.0f;
}

void CL_EmblemResetLayer(EmblemLayer *layer)
{
    Emblem_ResetLayerPlacement(layer);
    CL_EmblemResetColor(layer->colour);
    layer->scale[0] = layer->scale[1] = 1.0f;
}
