#include "ui/ui_services_emblem.h"

UiEmblemEditorStandIn g_uiEmblemEditorStandIn;

void UI_ResetEmblemEditorStandIn()
{
    g_uiEmblemEditorStandIn.selectedLayer = -1;
    g_uiEmblemEditorStandIn.backgroundId = -1;
    for (int16_t &icon : g_uiEmblemEditorStandIn.layerIcons)
        icon = -1;
}

static const bool s_reset = (UI_ResetEmblemEditorStandIn(), true);

int UI_EmblemGetSelectedLayer()
{
    return g_uiEmblemEditorStandIn.selectedLayer;
}

int16_t UI_EmblemGetBackgroundId()
{
    return g_uiEmblemEditorStandIn.backgroundId;
}

int16_t UI_EmblemGetLayerIcon(int layer)
{
    return layer >= 0 && layer < EMBLEM_LAYER_COUNT ? g_uiEmblemEditorStandIn.layerIcons[layer] : -1;
}
