#pragma once
// The emblem editor's state that the menu expressions read, before the editor is built: no layer
// selected, no background chosen, every one of the 32 layers empty (icon -1).
#include <cstdint>

enum : int {
    EMBLEM_LAYER_COUNT = 32,
    EMBLEM_FILTER_COUNT = 4,
};

struct UiEmblemEditorStandIn {
    int32_t selectedLayer;
    int16_t backgroundId;
    int16_t layerIcons[EMBLEM_LAYER_COUNT];
};
extern UiEmblemEditorStandIn g_uiEmblemEditorStandIn;
void UI_ResetEmblemEditorStandIn();

int UI_EmblemGetSelectedLayer();
int16_t UI_EmblemGetBackgroundId();
// The icon of a layer, -1 for an empty layer or a layer outside 0..31.
int16_t UI_EmblemGetLayerIcon(int layer);
