#pragma once
// Scripted animations of client entities: an animation whose root motion places the entity,
// from the placement it started at or from its parent; the links the entity state's union names
// (script movers); the smoothing that hides the jump when such an animation starts or ends; the
// ten link anchors; the map's client animation trees; and the developer animation dump.
#include "cgame/cg_local.h"

enum : uint32_t {
    // centity_t::renderFlags: the scripted placement is being smoothed.
    CENT_RENDER_SCRIPTED_SMOOTHING = 1u << 1,
};

enum : int {
    CG_LINK_ANCHOR_ENTS = 10,
    CG_ANIMTREE_CONFIG_STRINGS = 2786,
    CG_ANIMTREE_CONFIG_STRING_COUNT = 16,
};

struct CgScriptedRecord {
    // The world placement the animation started at: three axis rows and an origin.
    vec3_t baseMatrix[4];
    uint16_t anim;
    uint8_t started;
    bool active;
    // What is left of the jump between the drawn and the computed placement.
    vec3_t smoothOriginDelta;
    vec3_t smoothAnglesDelta;
};

// The entity's scripted record, null while it plays no scripted animation.
CgScriptedRecord *CG_GetScriptedRecord(int localClientNum, const centity_t *cent);
// Where the animation's accumulated root motion puts the entity from the base placement; false
// (nothing written) without a model instance or tree.
bool CG_GetScriptedAnimPlacement(int localClientNum, const centity_t *cent, const vec3_t baseMatrix[4],
                                 vec3_t origin, vec3_t angles);
// The link the entity state's union names (script movers; none for actors, players and corpses).
void CG_UpdateStateLink(int localClientNum, centity_t *cent);
// Starts, changes or ends the entity's scripted animation from its state.
void CG_UpdateScriptedAnim(int localClientNum, centity_t *cent);
// The smoothing of an animation's end: from the drawn placement to the interpolated one.
void CG_StartScriptedSmoothing(int localClientNum, centity_t *cent);
// The pose of an entity playing a scripted animation; nothing for any other.
void CG_PlaceScriptedEntity(int localClientNum, centity_t *cent);
// Decays the smoothing deltas into the pose (5 units and 360 degrees a second).
void CG_SmoothScriptedPose(int localClientNum, centity_t *cent);
// Drops every scripted record (start-up and shutdown).
void CG_ClearScriptedAnims(int localClientNum);
// The entity's scripted record goes with the entity.
void CG_FreeScriptedRecord(int localClientNum, const centity_t *cent);

// The ten client-only link anchors: made at start-up and map restart; each frame an anchor whose
// parent left the snapshot is hidden and unlinked.
void CG_InitLinkAnchorEnts(int localClientNum);
void CG_UpdateLinkAnchorEnts(int localClientNum);
int CG_GetLinkAnchorEnt(int localClientNum, int index);
// How many of the anchors hold a client-only entity.
int CG_CountLinkAnchorEnts(int localClientNum);

// Without a server in the process, builds the animation trees config strings 2786 .. 2801 name
// (but the session's player trees) whole on the server instance, where the client scripts find
// the server's trees; CG_FreeClientAnimTrees forgets them when the client game goes.
void CG_LoadClientAnimTrees();
void CG_FreeClientAnimTrees();
void *CG_AllocXAnim(int size);

// The developer animation dump of cg_dumpAnims and of the developer host's animation channel.
void CG_DumpAnims(int localClientNum);
