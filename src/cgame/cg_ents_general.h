#pragma once
// The drawn entity kinds without a handler of their own: general models, dropped weapons and
// script movers, the model choice by team, and the scene add every entity handler shares.
#include "cgame/cg_local.h"

struct DObj;
struct GfxShaderConstantSet;
struct XModel;

// Bits of centity_t::renderFlags.
enum : uint32_t {
    CENT_RENDER_MOVER_USES_INDEX = 1u << 2,
    CENT_RENDER_SCRIPTED_ANIM_STARTED = 1u << 5,
    CENT_RENDER_LIGHTING_AT_ORIGIN = 1u << 7,
    CENT_RENDER_MOVER_SHOWS_SWAP = 1u << 8,
};

// The lighting point: the origin when the entity asks for it, else the centre of its bounds.
void CG_GetLightingOrigin(const centity_t *cent, vec3_t out, const DObj *obj);
// True while the renderer has a frame open, the entity number indexes its entities and the
// instance has models: the scene adds of the client game go to the renderer only then (a
// dedicated server or a test harness draws nothing).
bool CG_SceneTakesDObj(int entnum, const DObj *obj);
// Adds the entity's instance at its pose to the frame's scene (nothing outside a renderer frame),
// with the renderer's secondary model index (-1 none), the shader constants it draws with and the
// head of its material-override chain (-1 none).
void CG_AddEntityDObjToScene(int localClientNum, centity_t *cent, DObj *obj, uint32_t renderFlags,
                             const vec3_t lightingOrigin, float materialParam, int secondaryModelIndex = -1,
                             const GfxShaderConstantSet *shaderConstants = nullptr, int overrideHead = -1);

void CG_General(int localClientNum, centity_t *cent);
void CG_Item(int localClientNum, centity_t *cent);
void CG_ScriptMover(int localClientNum, centity_t *cent);
DObj *CG_UpdateScriptMoverDObj(int localClientNum, centity_t *cent);
// The entity's model instance rebuilt with the weapon's hide tags hidden (at most 32 of them).
void CG_ApplyWeaponHideTags(centity_t *cent, int localClientNum, Weapon weapon);
// A script mover shows the weapon: its model is the game model of modelIndex, with the weapon's
// attachments on "tag_weapon" and its hide tags hidden.
void CG_SetEntityWeaponModel(int localClientNum, centity_t *cent, int modelIndex, Weapon weapon);
// model, or enemyModel when the entity's team is not the local player's (see the definition).
int CG_GetTeamModelIndex(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent, int team,
                         int model, int enemyModel);
bool CG_IsEntityOnLocalTeam(int localClientNum, const centity_t *cent);
// A new snapshot's script movers and vehicles play the animations their states name.
void CG_UpdateScriptMoverAnims(int localClientNum, centity_t *cent);
// The infrared material flags while the infrared view shows the entity (its shader constants set),
// else 0: not on the local team unless cg_infraredFriendlies is 2 or more.
uint32_t CG_SetInfraredShaderParams(int localClientNum, centity_t *cent);
// The sonar render flag while the local player's sonar shows the actor (its shader constants set
// from its distance and how fast it moved of late), else 0. With noFade the actor counts as still.
uint32_t CG_SetSonarShaderParams(int localClientNum, centity_t *cent, bool noFade);
// Forgets the actors' sonar samples (start-up and tests).
void CG_ClearSonarSamples();
bool CG_IsLocalPlayerLockedTo(int localClientNum, const centity_t *cent);
float CG_GetScriptMoverFade(int localClientNum, const centity_t *cent);
// The client in the driver's seat of the vehicle entity; 1023 for none.
int CG_GetVehicleDriverClient(int localClientNum, const centity_t *cent);
