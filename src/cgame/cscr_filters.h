#pragma once
// The local player's script post-process stage: materials mapped by index, eight filters of four
// passes, three overlays and the infrared settings, which client scripts fill and the renderer
// front end reads; and the per-entity shader constants scripts set.
#include <cstdint>

#include "clientscript/scr_entity.h"

struct Material;

enum : int {
    CSCR_FILTER_MATERIALS = 64,
    CSCR_FILTERS = 8,
    CSCR_FILTER_PASSES = 4,
    CSCR_FILTER_CONSTANTS = 16,
    CSCR_FILTER_MAX_QUADS = 400,
    CSCR_OVERLAYS = 3,
    CSCR_OVERLAY_SORTS = 3,
    CSCR_INFRARED_VISION_NAME_SIZE = 64,
};

struct CScrFilterPass {
    Material *material;
    // Reset when the pass takes a material.
    int32_t target;
    int32_t sampler0;
    int32_t sampler1;
    uint8_t enabled;
    int32_t quads;
    float constants[CSCR_FILTER_CONSTANTS];
};

struct CScrOverlay {
    Material *material;
    uint8_t enabled;
    int32_t sortIndex;
    float constants[CSCR_FILTER_CONSTANTS];
};

struct CScrFilterState {
    Material *materials[CSCR_FILTER_MATERIALS];
    CScrFilterPass passes[CSCR_FILTERS][CSCR_FILTER_PASSES];
    uint32_t flags[CSCR_FILTERS];
    CScrOverlay overlays[CSCR_OVERLAYS];
    char infraredVisionSet[CSCR_INFRARED_VISION_NAME_SIZE];
    uint8_t forceInfraredMaterialsStreaming;
};

// Method handlers.
void CScr_MapMaterial(scr_entref_t entref);
void CScr_SetFilterPassMaterial(scr_entref_t entref);
void CScr_SetFilterPassEnabled(scr_entref_t entref);
void CScr_SetFilterPassQuads(scr_entref_t entref);
void CScr_SetFilterPassConstant(scr_entref_t entref);
void CScr_SetFilterBitFlag(scr_entref_t entref);
void CScr_SetOverlayEnabled(scr_entref_t entref);
void CScr_SetOverlayMaterial(scr_entref_t entref);
void CScr_SetOverlayConstant(scr_entref_t entref);
void CScr_SetInfraredVisionSet(scr_entref_t entref);
// Takes its flag and changes nothing: this build has no sonar stage.
void CScr_SetSonarEnabled(scr_entref_t entref);
void CScr_ForceInfraredMaterialsStreaming(scr_entref_t entref);
void CScr_MapShaderConstant(scr_entref_t entref);
void CScr_SetShaderConstant(scr_entref_t entref);
