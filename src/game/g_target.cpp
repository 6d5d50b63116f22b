/*
 * Keeps a fixed table of entities that scripts have marked as targets and mirrors it into one
 * config string per slot, from which a saved game is rebuilt. A slot is free while its entity
 * pointer is null, and lookups scan the table. The script functions find a slot, change a field
 * and then call PublishTarget; without that call the config string keeps the old values. Taking or
 * freeing a slot also moves s_targetCount and the entity's FL_TARGET_SYSTEM flag, which must stay
 * in step with the table. The two aiming tests project an entity's marker point onto a player's
 * screen.
 */
#include "game/g_target.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "game/sentient.h"
#include "qcommon/com_error.h"
#include "server/server.h"
#include "server/sv_init.h"
#include "server/sv_reliable.h"
#include "universal/info_string.h"

namespace {

constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;
constexpr char RETICLE_LOCK_COMMAND = 'R';

target_t s_targets[MAX_TARGETS];
// Number of slots with an entity. It rises in G_SetTarget and RestoreSlot and falls in ClearSlot,
// so other code must not fill or empty a slot directly.
int s_targetCount;

// Writes the slot's whole state as key and value pairs. RestoreSlot reads the same keys back, so a
// key renamed or added here must change there too. The casts cut the offset toward zero: 12.9 is
// sent as 12 and -3.7 as -3, so a restored offset can differ from the live one by less than a
// unit.
void PublishTarget(int index)
{
    const target_t &target = s_targets[index];
    if (!target.ent) {
        SV_SetConfigstring(CS_TARGETS + index, "");
        return;
    }
    char info[MAX_INFO_STRING] = "";
    Info_SetValueForKey(info, "ent", va("%i", target.ent->s.number));
    Info_SetValueForKey(info, "offs", va("%i %i %i", static_cast<int>(target.offset[0]),
                                         static_cast<int>(target.offset[1]), static_cast<int>(target.offset[2])));
    Info_SetValueForKey(info, "mat", va("%i", target.material));
    Info_SetValueForKey(info, "offmat", va("%i", target.offscreenMaterial));
    Info_SetValueForKey(info, "flags", va("%i", target.flags));
    SV_SetConfigstring(CS_TARGETS + index, info);
}

void ClearSlot(int index)
{
    // The entity must be unflagged before the slot is wiped, since the wipe loses the pointer. The
    // test also keeps the count right when the slot is already free.
    if (s_targets[index].ent) {
        s_targets[index].ent->flags &= ~FL_TARGET_SYSTEM;
        --s_targetCount;
    }
    s_targets[index] = {};
    s_targets[index].material = -1;
    s_targets[index].offscreenMaterial = -1;
    // With the entity now null, this takes the early branch of PublishTarget and replaces the old
    // description.
    PublishTarget(index);
}

// Turns the MAX_TARGETS answer of the index search into null, so callers can test a pointer and
// never index past the table.
target_t *TargetOf(const game_entity_t *ent)
{
    const int index = G_GetTargetIndex(ent);
    return index < MAX_TARGETS ? &s_targets[index] : nullptr;
}

// The target of the script's entity argument, or the script error naming the entity.
target_t *RequireTarget(game_entity_t *ent)
{
    target_t *target = TargetOf(ent);
    if (!target)
        Scr_Errorf(INST, "Entity %i is not a target", ent->s.number);
    return target;
}

// Gives an upward offset from the entity's origin. A sentient is marked 5 units below its eyes:
// eyes 60 above the origin give 55. Anything else is marked at the height of its centroid.
void DefaultOffset(const game_entity_t *ent, vec3_t offset)
{
    offset[0] = offset[1] = 0.0f;
    if (ent->sentient) {
        vec3_t eye;
        Sentient_GetEyePosition(ent->sentient, eye);
        offset[2] = eye[2] - ent->r.currentOrigin[2] - 5.0f;
        return;
    }
    vec3_t centroid;
    G_EntityCentroid(ent, centroid);
    offset[2] = centroid[2] - ent->r.currentOrigin[2];
}

void ReadInfoVector(const char *info, const char *key, vec3_t out)
{
    // sscanf leaves the outputs it cannot fill untouched, so the zeros stand in for missing
    // numbers: "5 7" reads as 5, 7, 0.
    out[0] = out[1] = out[2] = 0.0f;
    std::sscanf(Info_ValueForKey(info, key), "%f %f %f", &out[0], &out[1], &out[2]);
}

// The fallback applies when the key has no text. Text that does not start with a number reads as
// 0, as atoi defines it.
int ReadInfoInt(const char *info, const char *key, int missing)
{
    const char *text = Info_ValueForKey(info, key);
    return text[0] ? std::atoi(text) : missing;
}

bool RestoreSlot(int index)
{
    char info[MAX_INFO_STRING];
    SV_GetConfigstring(CS_TARGETS + index, info, sizeof(info));
    // A slot that was free when published is valid, so it counts as success and leaves the slot as
    // G_RestoreTargets reset it.
    if (!info[0])
        return true;
    const char *entText = Info_ValueForKey(info, "ent");
    char *end = nullptr;
    const long entnum = std::strtol(entText, &end, 10);
    // Refuses a missing number, trailing characters such as "12a", and numbers outside g_entities.
    // The check has to come before the number is used as an index.
    if (!entText[0] || *end || entnum < 0 || entnum >= MAX_GENTITY_COUNT)
        return false;
    target_t &target = s_targets[index];
    target.ent = &g_entities[entnum];
    ReadInfoVector(info, "offs", target.offset);
    target.material = ReadInfoInt(info, "mat", -1);
    target.offscreenMaterial = ReadInfoInt(info, "offmat", -1);
    target.flags = ReadInfoInt(info, "flags", 0);
    // The flag and the count are not part of the config string, so both are set again here, as
    // G_SetTarget does for a new target.
    target.ent->flags |= FL_TARGET_SYSTEM;
    ++s_targetCount;
    return true;
}

// Reports an entity without a client against its parameter index, because ProjectMarker reads the
// view from player->client.
game_entity_t *PlayerParam(unsigned int index)
{
    game_entity_t *ent = GScr_GetEntity(index);
    if (ent && !ent->client)
        Scr_ParamErrorf(INST, index, "entity %i is not a player", ent->s.number);
    return ent;
}

// The marker point of an entity on the player's 640 x 480 screen; false when it lies behind.
bool ProjectMarker(game_entity_t *ent, game_entity_t *player, float fov, float height, float *x, float *y)
{
    if (fov <= 0.0f) {
        Scr_Error(INST, "FOV must be positive", false);
        return false;
    }
    vec3_t point;
    vec3_t offset;
    // A target uses its own offset. For another entity the call has zeroed the vector, so just the
    // height needs filling in.
    if (!G_GetTargetOffset(ent, offset))
        offset[2] = height;
    Vec3Add(ent->r.currentOrigin, offset, point);
    const player_state_t &ps = player->client->ps;
    const vec3_t eye = {ps.origin[0], ps.origin[1], ps.origin[2] + ps.viewHeightCurrent};
    vec3_t delta;
    Vec3Sub(point, eye, delta);
    vec3_t forward;
    vec3_t right;
    vec3_t up;
    AnglesToVectors(ps.viewangles, forward, right, up);
    const float depth = Vec3Dot(delta, forward);
    // Depth is the distance along the view direction. Stopping at 0 or less also keeps the
    // divisions below from dividing by zero.
    if (depth <= 0.0f)
        return false;
    // Scales so that the edge of the field of view lands on the edge of the screen, with the
    // centre at 0, 0. At a FOV of 90 halfTan is 1, so a point as far to the side as it is deep
    // gives an x of 320 in size; y reaches 240 at three quarters of the depth.
    const float halfTan = std::tan(fov * 0.5f * static_cast<float>(M_PI) / 180.0f);
    *x = -320.0f * (Vec3Dot(delta, right) / depth) / halfTan;
    *y = -240.0f * (Vec3Dot(delta, up) / depth) / (0.75f * halfTan);
    return true;
}

// An empty name maps to -1, the value that a cleared slot also holds for its materials.
int MaterialParam(unsigned int index)
{
    const char *name = Scr_GetString(INST, index);
    return name[0] ? G_MaterialIndex(name) : -1;
}

} // namespace

void G_InitTargets()
{
    // Resets slots and strings without touching entity flags; ClearSlot is the path that unflags a
    // live target.
    for (int i = 0; i < MAX_TARGETS; ++i) {
        s_targets[i] = {};
        s_targets[i].material = -1;
        s_targets[i].offscreenMaterial = -1;
        SV_SetConfigstring(CS_TARGETS + i, "");
    }
    s_targetCount = 0;
}

void G_RestoreTargets()
{
    // Must precede the loop below, because RestoreSlot leaves a free slot untouched and adds to
    // the count for a used one.
    for (target_t &target : s_targets)
        target = {};
    s_targetCount = 0;
    for (int i = 0; i < MAX_TARGETS; ++i) {
        if (!RestoreSlot(i)) {
            // Slots restored before the bad one have already flagged their entities, so they are
            // released before the error is raised.
            G_FreeAllTargets();
            Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
            return;
        }
    }
}

void G_FreeAllTargets()
{
    for (int i = 0; i < MAX_TARGETS; ++i) {
        if (s_targets[i].ent)
            ClearSlot(i);
    }
}

bool G_RemoveTarget(game_entity_t *ent)
{
    const int index = G_GetTargetIndex(ent);
    if (index == MAX_TARGETS)
        return false;
    ClearSlot(index);
    return true;
}

bool G_GetTargetOffset(const game_entity_t *ent, vec3_t out)
{
    const target_t *target = TargetOf(ent);
    if (!target) {
        out[0] = out[1] = out[2] = 0.0f;
        return false;
    }
    Vec3Copy(target->offset, out);
    return true;
}

bool G_IsJavelinOnlyTarget(const game_entity_t *ent)
{
    const target_t *target = TargetOf(ent);
    return target && (target->flags & TARGET_FLAG_JAVELIN_ONLY);
}

const target_t *G_GetTargetSlot(int index)
{
    return &s_targets[index];
}

// Passing null finds the first free slot, which is how G_SetTarget allocates. MAX_TARGETS means no
// match.
int G_GetTargetIndex(const game_entity_t *ent)
{
    for (int i = 0; i < MAX_TARGETS; ++i) {
        if (s_targets[i].ent == ent)
            return i;
    }
    return MAX_TARGETS;
}

// Calling this again for an existing target keeps its slot, materials and other flags, and
// replaces the offset.
bool G_SetTarget(game_entity_t *ent, const float *offset)
{
    target_t *target = TargetOf(ent);
    if (!target) {
        const int free = G_GetTargetIndex(nullptr);
        if (free == MAX_TARGETS)
            return false;
        target = &s_targets[free];
        target->ent = ent;
        ent->flags |= FL_TARGET_SYSTEM;
        ++s_targetCount;
    }
    if (offset)
        Vec3Copy(offset, target->offset);
    else
        DefaultOffset(ent, target->offset);
    // Setting a target makes it available to turrets again, even if GScr_Target_SetTurretAquire
    // had turned that off.
    target->flags &= ~TARGET_FLAG_NO_TURRET;
    PublishTarget(static_cast<int>(target - s_targets));
    return true;
}

int G_GetTargetCount()
{
    return s_targetCount;
}

// Script functions

void GScr_Target_Set()
{
    game_entity_t *ent = GScr_GetEntity(0);
    vec3_t offset;
    const bool hasOffset = Scr_HasParam(INST, 1);
    if (hasOffset) {
        Scr_GetVector(INST, 1, offset);
        // The offset is published in whole units.
        for (const float v : offset)
            Scr_FloatToInt(INST, 1, v);
    }
    if (!G_SetTarget(ent, hasOffset ? offset : nullptr))
        Scr_Error(INST, "Maximum number of targets exceeded", false);
}

void GScr_Target_Remove()
{
    game_entity_t *ent = GScr_GetEntity(0);
    if (RequireTarget(ent))
        G_RemoveTarget(ent);
}

void GScr_Target_IsTarget()
{
    Scr_AddInt(INST, TargetOf(GScr_GetEntity(0)) ? 1 : 0);
}

void GScr_Target_GetArray()
{
    Scr_MakeArray(INST);
    for (const target_t &target : s_targets) {
        // A target whose entity is no longer in use still holds its slot, so the array can be
        // shorter than G_GetTargetCount.
        if (target.ent && target.ent->r.inuse) {
            GScr_AddEntity(target.ent);
            Scr_AddArray(INST);
        }
    }
}

void GScr_Target_SetShader()
{
    if (target_t *target = RequireTarget(GScr_GetEntity(0))) {
        target->material = MaterialParam(1);
        PublishTarget(static_cast<int>(target - s_targets));
    }
}

void GScr_Target_SetOffscreenShader()
{
    if (target_t *target = RequireTarget(GScr_GetEntity(0))) {
        target->offscreenMaterial = MaterialParam(1);
        PublishTarget(static_cast<int>(target - s_targets));
    }
}

void GScr_Target_SetAttackMode()
{
    target_t *target = RequireTarget(GScr_GetEntity(0));
    if (!target)
        return;
    const unsigned int mode = Scr_GetConstString(INST, 1);
    if (mode == scr_const.top) {
        target->flags |= TARGET_FLAG_TOP_ATTACK;
    } else if (mode == scr_const.direct) {
        target->flags &= ~TARGET_FLAG_TOP_ATTACK;
    } else {
        // An unknown mode leaves the flags as they were and skips publishing.
        Scr_Error(INST, "Incorrect mode name passed to target_setAttackMode().\n", false);
        return;
    }
    PublishTarget(static_cast<int>(target - s_targets));
}

void GScr_Target_SetJavelinOnly()
{
    if (target_t *target = RequireTarget(GScr_GetEntity(0))) {
        if (Scr_GetInt(INST, 1))
            target->flags |= TARGET_FLAG_JAVELIN_ONLY;
        else
            target->flags &= ~TARGET_FLAG_JAVELIN_ONLY;
        PublishTarget(static_cast<int>(target - s_targets));
    }
}

void GScr_Target_SetTurretAquire()
{
    if (target_t *target = RequireTarget(GScr_GetEntity(0))) {
        // The flag has the opposite sense to the parameter: acquiring clears it, and leaving the
        // parameter out means acquire.
        const bool acquire = Scr_GetOptionalInt(INST, 1, 1) != 0;
        if (acquire)
            target->flags &= ~TARGET_FLAG_NO_TURRET;
        else
            target->flags |= TARGET_FLAG_NO_TURRET;
        PublishTarget(static_cast<int>(target - s_targets));
    }
}

void GScr_Target_GetOffset()
{
    // Pushes no value for an entity that is not a target, and raises no error.
    if (const target_t *target = TargetOf(GScr_GetEntity(0)))
        Scr_AddVector(INST, target->offset);
}

// Parameters are entity, player, FOV, radius and an optional height, which counts just for
// entities that are not targets. Returns the marker's distance from the screen centre, or 0 when
// it is outside or behind. With radius 50, a marker at 3, 4 returns 5, while one at 30, 40 lies on
// the edge and returns 0.
void GScr_Target_IsInCircle()
{
    game_entity_t *ent = GScr_GetEntity(0);
    game_entity_t *player = PlayerParam(1);
    const float height = Scr_GetOptionalFloat(INST, 4, 30.0f);
    float x = 0.0f;
    float y = 0.0f;
    const float radius = Scr_GetFloat(INST, 3);
    if (!ProjectMarker(ent, player, Scr_GetFloat(INST, 2), height, &x, &y) || x * x + y * y >= radius * radius) {
        Scr_AddFloat(INST, 0.0f);
        return;
    }
    const float distance = std::sqrt(x * x + y * y);
    // A marker exactly at the centre returns 1, because 0 already means outside.
    Scr_AddFloat(INST, distance == 0.0f ? 1.0f : distance);
}

void GScr_Target_IsInRect()
{
    game_entity_t *ent = GScr_GetEntity(0);
    game_entity_t *player = PlayerParam(1);
    float x = 0.0f;
    float y = 0.0f;
    // Parameters 3 and 4 are half the width and half the height, and the edge itself is outside.
    // They are read after a successful projection, as && stops at the first failure.
    const bool inside = ProjectMarker(ent, player, Scr_GetFloat(INST, 2), 30.0f, &x, &y) &&
                        std::fabs(x) < Scr_GetFloat(INST, 3) && std::fabs(y) < Scr_GetFloat(INST, 4);
    Scr_AddInt(INST, inside ? 1 : 0);
}

void GScr_Target_StartReticleLockOn()
{
    const game_entity_t *ent = GScr_GetEntity(0);
    const int ms = Scr_GetMsec(INST, 1);
    SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c %i %i", RETICLE_LOCK_COMMAND, ent->s.number, ms);
}

void GScr_Target_ClearReticleLockOn()
{
    // Uses the same command as the start, with no entity and a time of 0.
    SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c %i %i", RETICLE_LOCK_COMMAND, ENTITYNUM_NONE, 0);
}
