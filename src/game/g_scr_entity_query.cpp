/*
 * Answers script questions about server entities: arguments are read with the Scr_Get calls, and
 * the answer goes back as one added value or as an array. The two touch tests between entities
 * share a path: TouchPair decides which one is the volume, EntityBox builds the world box of the
 * other, and TouchesBox runs the test. VolumeBox builds such a box from three script vectors
 * instead of an entity. Apart from setcontents, which stores a new mask and relinks, the entities
 * are read and left as they were.
 */
#include "game/g_scr_entity_query.h"

#include <cmath>

#include "bgame/bg_movers.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_dobj.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/sentient.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/com_bounds.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int {
    SVF_CYLINDER = 0x20,
    SVF_DISC = 0x40,
    FL_LINKED = 0x1000,
    TOUCHING_VOLUME_MASK = static_cast<int>(0xbfa3fff7u),
    // The size of the static list in GScr_GetTouchingVolume, also passed to the area query as its
    // limit, so the two must stay the same number.
    MAX_TOUCHING = 1024,
};

// The team filter of the player queries: -1 for all teams.
int TeamFilter()
{
    if (!Scr_GetNumParam(kInst))
        return -1;
    // Script strings are interned, so comparing the ids is enough. "all" has to be caught before
    // Scr_GetTeam, which reads the argument as a team.
    if (Scr_GetConstString(kInst, 0) == scr_const.all)
        return -1;
    return Scr_GetTeam(kInst, 0);
}

bool TeamMatches(const game_client_t *client, int team)
{
    // Any negative filter lets every client through, so -1 needs no case of its own in the loops.
    return team < 0 || client->sess.cs.team == team;
}

int PlayerSlots()
{
    // Before the dvar is registered its pointer is null, and the full client range of the entity
    // array is used.
    return com_maxclients ? Dvar_GetInt(com_maxclients) : MAX_GENTITY_CLIENTS;
}

bool IsVolume(const game_entity_t *ent)
{
    // Either a brush model or one of the two server flags for a cylinder or disc makes an entity a
    // volume; others take part in touch tests as plain boxes.
    return ent->r.isBrushModel || (ent->r.svFlags & (SVF_CYLINDER | SVF_DISC));
}

// The box of the entity that is not the volume, at its current origin (a player riding a moving
// platform at the platform's place now).
void EntityBox(const game_entity_t *ent, bool followMover, vec3_t mins, vec3_t maxs)
{
    vec3_t origin;
    Vec3Copy(ent->r.currentOrigin, origin);
    // Only a client carries a ground entity. The range check comes first because the number
    // indexes g_entities, and it also leaves out the world. The flag is the one
    // setmovingplatformenabled sets, so a player on an ordinary mover keeps the current origin.
    if (followMover && ent->client) {
        const int mover = ent->client->ps.groundEntityNum;
        if (mover >= 0 && mover < ENTITYNUM_WORLD && (g_entities[mover].s.lerp.eFlags2 & EF2_POSITION_HISTORY))
            BG_EvaluateMoverPosition(1, 0, mover, ent->client->ps.commandTime, level.time, origin, nullptr);
    }
    // The entity's mins and maxs are relative to its origin. With origin x 100, mins x -15 and
    // maxs x 15, the world box runs from 85 to 115.
    Vec3Add(origin, ent->r.mins, mins);
    Vec3Add(origin, ent->r.maxs, maxs);
}

// The pair's volume (tested against) and box entity; the script error when both are volumes.
bool TouchPair(game_entity_t *self, game_entity_t *other, const char *builtin, game_entity_t **volume,
               game_entity_t **boxEnt)
{
    *volume = other;
    *boxEnt = self;
    // When neither entity is a volume, the defaults above stand: the argument is tested against
    // and self supplies the box. A volume self swaps the roles, so scripts may call the method on
    // either side of the pair.
    if (IsVolume(self)) {
        if (IsVolume(other)) {
            Scr_Errorf(kInst, "%s cannot be called on 2 brush/cylinder entities", builtin);
            return false;
        }
        *volume = self;
        *boxEnt = other;
    }
    return true;
}

bool TouchesBox(game_entity_t *volume, vec3_t mins, vec3_t maxs)
{
    // The box is adjusted in place, so the caller's mins and maxs no longer hold the box it built.
    Bounds_ExpandHeightToWidth(mins, maxs);
    return SV_EntityTouchesBox(mins, maxs, volume);
}

void VolumeBox(const char *builtin, vec3_t mins, vec3_t maxs)
{
    vec3_t origin, lo, hi;
    Scr_GetVector(kInst, 0, origin);
    Scr_GetVector(kInst, 1, lo);
    Scr_GetVector(kInst, 2, hi);
    // Arguments 1 and 2 are offsets from argument 0, not world corners: origin z 50 with offsets
    // -10 and 70 gives 40 to 120. The check runs on the finished world box.
    Vec3Add(origin, lo, mins);
    Vec3Add(origin, hi, maxs);
    GScr_CheckBox(builtin, 1, mins, maxs);
}

} // namespace

void GScr_GetPlayers()
{
    const int team = TeamFilter();
    // The array is made before the loop, so a script gets an empty array rather than no value when
    // nobody matches.
    Scr_MakeArray(kInst);
    for (int i = 0; i < PlayerSlots(); ++i) {
        const game_entity_t *ent = &g_entities[i];
        if (!ent->client || ent->client->sess.connected != CON_CONNECTED || !TeamMatches(ent->client, team))
            continue;
        // The entity is added as a value first, then Scr_AddArray moves that value into the array;
        // the two calls must stay paired and in this order.
        GScr_AddEntity(&g_entities[i]);
        Scr_AddArray(kInst);
    }
}

// Counts more states than GScr_GetPlayers lists. With three connected clients and one still
// connecting, the array has 3 entries and the count is 4.
void GScr_CountPlayers()
{
    const int team = TeamFilter();
    int count = 0;
    for (int i = 0; i < PlayerSlots(); ++i) {
        const game_entity_t *ent = &g_entities[i];
        // Every slot keeps its client record; a slot has a client while it is not disconnected.
        if (ent->client && ent->client->sess.connected != CON_DISCONNECTED && TeamMatches(ent->client, team))
            ++count;
    }
    Scr_AddInt(kInst, count);
}

void GScr_WorldEntNumber()
{
    Scr_AddInt(kInst, ENTITYNUM_WORLD);
}

void GScr_GetBrushModelCenter()
{
    const game_entity_t *ent = GScr_GetEntity(0);
    vec3_t center;
    // The middle of the linked world bounds, not the origin: absmin 0 and absmax 128 give 64 on
    // that axis.
    for (int i = 0; i < 3; ++i)
        center[i] = (ent->r.absmin[i] + ent->r.absmax[i]) * 0.5f;
    Scr_AddVector(kInst, center);
}

void GScr_GetTouchingVolume()
{
    const PixNamedEventScope label("ScrCmd_GetTouchingVolume");
    vec3_t mins, maxs;
    VolumeBox("gettouchingvolume", mins, maxs);
    Bounds_ExpandHeightToWidth(mins, maxs);
    // Static to keep 1024 ints off the stack. The next call overwrites it, so the numbers are
    // turned into script values before returning.
    static int touched[MAX_TOUCHING];
    // The query selects by box and contents mask. The results are handed on without the
    // SV_EntityTouchesBox test the istouching methods make.
    const int count = CM_AreaEntities(mins, maxs, touched, MAX_TOUCHING, TOUCHING_VOLUME_MASK);
    Scr_MakeArray(kInst);
    for (int i = 0; i < count; ++i) {
        if (!g_entities[touched[i]].r.inuse)
            continue;
        GScr_AddEntity(&g_entities[touched[i]]);
        Scr_AddArray(kInst);
    }
}

void ScrCmd_GetEntityNumber(scr_entref_t entref)
{
    Scr_AddInt(kInst, GScr_GetEntityForMethod(entref)->s.number);
}

void ScrCmd_GetEntityType(scr_entref_t entref)
{
    Scr_AddInt(kInst, GScr_GetEntityForMethod(entref)->s.eType);
}

void ScrCmd_GetOrigin(scr_entref_t entref)
{
    Scr_AddVector(kInst, GScr_GetEntityForMethod(entref)->r.currentOrigin);
}

void ScrCmd_GetAngles(scr_entref_t entref)
{
    Scr_AddVector(kInst, GScr_GetEntityForMethod(entref)->r.currentAngles);
}

void ScrCmd_GetMins(scr_entref_t entref)
{
    Scr_AddVector(kInst, GScr_GetEntityForMethod(entref)->r.mins);
}

void ScrCmd_GetMaxs(scr_entref_t entref)
{
    Scr_AddVector(kInst, GScr_GetEntityForMethod(entref)->r.maxs);
}

void ScrCmd_GetAbsMins(scr_entref_t entref)
{
    Scr_AddVector(kInst, GScr_GetEntityForMethod(entref)->r.absmin);
}

void ScrCmd_GetAbsMaxs(scr_entref_t entref)
{
    Scr_AddVector(kInst, GScr_GetEntityForMethod(entref)->r.absmax);
}

void ScrCmd_GetPointInBounds(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    vec3_t point;
    G_EntityPointInBounds(ent, Scr_GetFloat(kInst, 0), Scr_GetFloat(kInst, 1), Scr_GetFloat(kInst, 2), point);
    Scr_AddVector(kInst, point);
}

void ScrCmd_GetCentroid(scr_entref_t entref)
{
    vec3_t centroid;
    G_EntityCentroid(GScr_GetEntityForMethod(entref), centroid);
    Scr_AddVector(kInst, centroid);
}

void ScrCmd_GetEye(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The eye position is computed from the sentient, so an entity without one is a script error;
    // getEyeApprox takes any entity.
    if (!ent->sentient) {
        Scr_Errorf(kInst, "getEye must be called on an AI or player, not on a '%s'",
                   ent->classname ? SL_ConvertToString(ent->classname) : "");
        return;
    }
    vec3_t eye;
    Sentient_GetEyePosition(ent->sentient, eye);
    Scr_AddVector(kInst, eye);
}

void ScrCmd_GetEyeApprox(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    vec3_t eye;
    Vec3Copy(ent->r.currentOrigin, eye);
    // A fixed height above the origin, whatever the stance or pose: an origin at z 100 answers z
    // 140.
    eye[2] += 40.0f;
    Scr_AddVector(kInst, eye);
}

void ScrCmd_GetVelocity(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    vec3_t velocity;
    // The first source that exists wins: sentient, then vehicle, then player state. A client
    // therefore reaches its own case only without a sentient.
    if (ent->sentient) {
        Sentient_GetVelocity(ent->sentient, velocity);
        Scr_AddVector(kInst, velocity);
        return;
    }
    if (ent->vehicle) {
        Scr_AddVector(kInst, ent->vehicle->velocity);
        return;
    }
    if (ent->client) {
        Scr_AddVector(kInst, ent->client->ps.velocity);
        return;
    }
    // For everything else the stored trajectory delta is returned as it stands, not evaluated at
    // level.time.
    Scr_AddVector(kInst, ent->s.lerp.pos.trDelta);
}

void ScrCmd_GetLinkedEnt(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Without a parent no value is added.
    if (ent->tagInfo && ent->tagInfo->parent)
        GScr_AddEntity(ent->tagInfo->parent);
}

void ScrCmd_IsLinkedTo(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // An entity argument is a pointer whose pointer type is entity, so the outer type is tested
    // before the inner one is asked for.
    if (Scr_GetType(kInst, 0) != VAR_POINTER || Scr_GetPointerType(kInst, 0) != VAR_ENTITY) {
        Scr_ParamError(kInst, 0, "not an entity");
        return;
    }
    const game_entity_t *parent = GScr_GetEntity(0);
    // Needs the linked flag as well as a matching parent, and looks one step up only: with A
    // linked to B and B to C, A is not linked to C.
    Scr_AddInt(kInst, (ent->flags & FL_LINKED) && ent->tagInfo && ent->tagInfo->parent == parent ? 1 : 0);
}

void ScrCmd_IsTouching(scr_entref_t entref)
{
    const PixNamedEventScope label("ScrCmd_IsTouching");
    game_entity_t *self = GScr_GetEntityForMethod(entref);
    game_entity_t *volume, *boxEnt;
    if (!TouchPair(self, GScr_GetEntity(0), "istouching", &volume, &boxEnt))
        return;
    vec3_t mins, maxs;
    EntityBox(boxEnt, true, mins, maxs);
    // The optional vector grows the box on both sides of each axis: 85 to 115 with a growth of 10
    // becomes 75 to 125.
    if (Scr_HasParam(kInst, 1)) {
        vec3_t grow;
        Scr_GetVector(kInst, 1, grow);
        Vec3Sub(mins, grow, mins);
        Vec3Add(maxs, grow, maxs);
        // A negative growth shrinks the box, past its middle when large.
        GScr_CheckBox("istouching", 1, mins, maxs);
    }
    Scr_AddInt(kInst, TouchesBox(volume, mins, maxs) ? 1 : 0);
}

void ScrCmd_IsTouchingSwept(scr_entref_t entref)
{
    const PixNamedEventScope label("ScrCmd_IsTouchingSwept");
    game_entity_t *self = GScr_GetEntityForMethod(entref);
    game_entity_t *volume, *boxEnt;
    if (!TouchPair(self, GScr_GetEntity(0), "istouchingswept", &volume, &boxEnt))
        return;
    vec3_t mins, maxs;
    // The box is taken at the current origin, without moving a rider to its platform's place as
    // istouching does.
    EntityBox(boxEnt, false, mins, maxs);
    const unsigned int args = Scr_GetNumParam(kInst);
    // The two optional arguments are world heights and can only stretch the box. With a bottom at
    // 100, a value of 80 lowers it to 80 and 120 leaves it at 100.
    if (args > 1)
        mins[2] = std::fmin(mins[2], Scr_GetFloat(kInst, 1));
    if (args > 2)
        maxs[2] = std::fmax(maxs[2], Scr_GetFloat(kInst, 2));
    Scr_AddInt(kInst, TouchesBox(volume, mins, maxs) ? 1 : 0);
}

// Self is the volume here and the box comes from the arguments, so no pair has to be sorted out.
void ScrCmd_IsTouchingVolume(scr_entref_t entref)
{
    const PixNamedEventScope label("ScrCmd_IsTouchingVolume");
    game_entity_t *self = GScr_GetEntityForMethod(entref);
    vec3_t mins, maxs;
    VolumeBox("istouchingvolume", mins, maxs);
    Scr_AddInt(kInst, TouchesBox(self, mins, maxs) ? 1 : 0);
}

void ScrCmd_SetContents(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const int contents = Scr_GetInt(kInst, 0);
    // Taken before the write, so a script can put the old mask back later. Relinking follows the
    // write so that the world's link data is built from the new contents.
    const int old = ent->r.contents;
    ent->r.contents = contents;
    SV_LinkEntity(ent);
    Scr_AddInt(kInst, old);
}
