#include "client/cl_services_emblem.h"

#include <cstring>

#include "ui/ui_emblem_editor.h"

void CL_EmblemClearLayer(EmblemLayer *layer)
{
    CL_EmblemResetLayer(layer);
    layer->icon = EMBLEM_ICON_EMPTY;
}

void CL_EmblemDeleteLayer(EmblemLayer *layers, int index, int count)
{
    if (index < 0 || index >= count)
        return;
    std::memmove(&layers[index], &layers[index + 1], sizeof(EmblemLayer) * (count - index - 1));
    CL_EmblemClearLayer(&layers[count - 1]);
}

void CL_EmblemResetColor(float *colour)
{
    for (int i = 0; i < 4; ++i)
        colour[i] = 1.0f;
}

void CL_EmblemResetLayer(EmblemLayer *layer)
{
    const int16_t icon = layer->icon;
    std::memset(layer, 0, sizeof(*layer));
    layer->icon = icon;
    CL_EmblemResetColor(layer->colour);
    layer->scale[0] = layer->scale[1] = 1.0f;
}
