#pragma once
// What client scripts set on a client entity's looks and contacts: scale, attached models,
// compass icon, surface and step-trigger sound overrides, trigger classes, the view-model render
// flag and the entity's shader constants; and the methods that set them.
#include <cstdint>

#include "clientscript/scr_entity.h"
#include "gfx_d3d/r_shader_constant_set.h"

struct Material;

enum : int {
    CSCR_ATTACHMENTS = 2,
    // Trigger classes of what touches a client trigger.
    CSCR_TRIGGER_CLASS_PLAYER = 0x40000000,
    CSCR_TRIGGER_CLASS_VEHICLE = 0x8,
    CSCR_TRIGGER_CLASS_ACTOR_TEAM2 = 0x40000,
    CSCR_TRIGGER_CLASS_ACTOR_TEAM1 = 0x80000,
    CSCR_TRIGGER_CLASS_ACTOR_TEAM0 = 0x100000,
    CSCR_LOOKS_VIEWMODEL_RENDER = 0x40000000,
};

// Entity flags the looks methods write.
enum : uint32_t {
    CSCR_CENT_FLAG_PRECACHED_MODEL = 0x4,
    CSCR_CENT_FLAG_COMPASS_ICON = 0x400000,
};

struct CScrEntityLooks {
    // Scale x 6553.5: 0..10 maps onto 0..65535.
    uint16_t scale;
    uint16_t attachModels[CSCR_ATTACHMENTS];
    // Script strings holding a reference while set.
    uint32_t attachTags[CSCR_ATTACHMENTS];
    Material *compassIcon;
    uint8_t surfaceOverride;
    uint32_t stepTriggerSound;
    uint32_t triggerClassMask;
    uint32_t flags2;
    GfxShaderConstantSet shaderConstants;
    // Set by hide, cleared by show: the entity draws nothing meanwhile.
    bool hidden;
};

// The scale a script mover draws at: what setscale gave it, 1 while it gave none (or 0).
float CScr_GetEntityScale(const struct centity_t *cent);
// The render flags the looks methods add to the entity's scene add.
uint32_t CScr_GetEntityRenderFlags(const struct centity_t *cent);
// The entity of self's number itself (never the predicted player); null after "not an entity".
struct centity_t *CScr_GetDirectSelf(scr_entref_t entref);
// The model index a script mover's model name gives: "*N" a brush model of the table, else a
// precached model (marking the entity as showing one). -1 after the script error.
int CScr_ScriptMoverModelArg(int localClientNum, struct centity_t *cent, const char *name, unsigned int paramIndex);

// Method handlers.
// Marks the entity as showing a compass icon and registers the icon's material.
void CG_SetCompassIcon(struct centity_t *cent, const char *material);

void CScr_SetModel(scr_entref_t entref);
void CScr_SetScale(scr_entref_t entref);
void CScr_Attach(scr_entref_t entref);
void CScr_Show(scr_entref_t entref);
void CScr_Hide(scr_entref_t entref);
void CScr_SetCompassIconMethod(scr_entref_t entref);
void CScr_LaunchRagdoll(scr_entref_t entref);
void CScr_SetMaterialOverride(scr_entref_t entref);
void CScr_ClearMaterialOverride(scr_entref_t entref);
void CScr_SetStepTriggerSound(scr_entref_t entref);
void CScr_ClearStepTriggerSound(scr_entref_t entref);
void CScr_SetAmbientTrigger(scr_entref_t entref);
void CScr_SetViewModelRenderFlag(scr_entref_t entref);
