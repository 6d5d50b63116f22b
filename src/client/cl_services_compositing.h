#pragma once
// What the shared game asks of the client's emblem compositing: the reset of one emblem layer.
#include <cstdint>

// One layer of a composited emblem.
struct CompositeEmblemLayer {
    int16_t iconIndex;
    int16_t colorIndex;
    float position[2];
    float scale[2];
    float angle;
    uint8_t flip;
    uint8_t outline;
    uint8_t pad[2];
};
static_assert(sizeof(CompositeEmblemLayer) == 28);

void CL_Compositing_ResetLayer(CompositeEmblemLayer *layer);
