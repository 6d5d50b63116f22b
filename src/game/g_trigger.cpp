/*
 * Sets up the trigger entities of a map or script and reacts when something touches, uses or
 * damages them. A spawn function gives the trigger its bounds, contents bits and handler, then
 * links it into the world; the handler value selects its later behaviour. Touches go through
 * G_Trigger, which queues a record in level.pendingTriggerList rather than notifying the script at
 * once. Damage triggers use their health as a counter: the amount missing from TRIGGER_HEALTH is
 * the damage gathered so far. A null spawnVar means that a script is spawning the trigger, so
 * sizes come from the script parameters.
 */
#include "game/g_trigger.h"

#include <algorithm>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_means_of_death.h"
#include "game/g_combat.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/assertive.h"

namespace {

constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;

// The spawn flag values overlap because their meaning depends on the trigger's class. Bit 1 admits
// an actor kind on a touch trigger, starts a trigger_hurt switched off, and blocks pistol bullets
// on a trigger_damage.
enum : int {
    SF_TRIGGER_ACTOR_A = 1,
    SF_TRIGGER_ACTOR_B = 2,
    SF_TRIGGER_ACTOR_C = 4,
    SF_TRIGGER_NOT_PLAYER = 8,
    SF_TRIGGER_VEHICLE = 0x10,
    SF_TRIGGER_SELF_DELETE = 0x40,
    SF_TRIGGER_FREE_AT_SPAWN = 0x80,
    SF_DAMAGE_SELF_DELETE = 0x200,
    SF_HURT_START_OFF = 1,
    SF_HURT_SLOW = 0x10,
    SF_HURT_ONCE = 0x20,
    CONTENTS_TRIGGER_PLAYER = 0x40000000,
    CONTENTS_TRIGGER_ACTOR_A = 0x40000,
    CONTENTS_TRIGGER_ACTOR_B = 0x80000,
    CONTENTS_TRIGGER_ACTOR_C = 0x100000,
    CONTENTS_TRIGGER_VEHICLE = 8,
    CONTENTS_TRIGGER_CYLINDER = 0x200000,
    // The sum of the player, vehicle, three actor and damage bits above: 0x40000000 + 8 + 0x1C0000
    // + 0x400000. The cylinder and look-at bits are not in it.
    CONTENTS_TRIGGER_BRUSH = 0x405C0008,
    CONTENTS_TRIGGER_LOOKAT = 0x20000000,
    CONTENTS_DAMAGE_TRIGGER = 0x400000,
    SVF_CYLINDER = 33,
    SVF_DISK = 65,
    FL_BRUSH_MODEL = 0x2,
    FL_NO_MODEL = 0x20,
    // FL_NO_MODEL together with bit 1.
    FL_TRIGGER_NO_MODEL = 0x21,
    FL_RADIUS_DAMAGE = 0x4000,
};

// Players are admitted unless a flag bars them, while actors and vehicles need a flag to be
// admitted. Spawn flags of 0 give players alone; 9 gives the first actor kind without players.
// This assigns the contents, so a caller that needs a further bit must add it afterwards.
void G_InitTriggerContents(game_entity_t *ent)
{
    int contents = (ent->spawnflags & SF_TRIGGER_NOT_PLAYER) ? 0 : CONTENTS_TRIGGER_PLAYER;
    if (ent->spawnflags & SF_TRIGGER_ACTOR_A)
        contents |= CONTENTS_TRIGGER_ACTOR_A;
    if (ent->spawnflags & SF_TRIGGER_ACTOR_B)
        contents |= CONTENTS_TRIGGER_ACTOR_B;
    if (ent->spawnflags & SF_TRIGGER_ACTOR_C)
        contents |= CONTENTS_TRIGGER_ACTOR_C;
    if (ent->spawnflags & SF_TRIGGER_VEHICLE)
        contents |= CONTENTS_TRIGGER_VEHICLE;
    ent->r.contents = contents;
}

// The caller passes the bit because damage triggers keep their self-delete flag at 0x200 and touch
// triggers at 0x40. The bit is added and never removed, so a trigger_once keeps it whatever its
// wait is.
void InitTriggerWait(game_entity_t *ent, const SpawnVar *spawnVar, int selfDeleteBit)
{
    float wait = 0.0f;
    if (spawnVar)
        SpawnVar_GetFloat(spawnVar, "wait", "0", &wait);
    if (wait <= 0.0f)
        ent->spawnflags |= selfDeleteBit;
}

// The block's brush model; the trigger is freed when the model is no good.
bool G_TriggerSetBrushModel(game_entity_t *ent, const char *killMessage)
{
    // After a false return the entity is already freed, so callers must return without setting or
    // linking it.
    if (!SV_SetBrushModel(ent)) {
        Com_PrintError(CON_CHANNEL_ERROR, killMessage, ent->r.currentOrigin[0], ent->r.currentOrigin[1],
                       ent->r.currentOrigin[2]);
        G_FreeEntity(ent);
        return false;
    }
    ent->flags |= FL_BRUSH_MODEL;
    // Starts with the wide mask. SP_trigger_multiple and SP_trigger_lookat replace it afterwards
    // with their own contents, so they must do so after this call.
    ent->r.contents = CONTENTS_TRIGGER_BRUSH;
    ent->r.svFlags = SVF_NOCLIENT;
    if (!ent->model)
        ent->flags |= FL_NO_MODEL;
    return true;
}

// Both texts are used as print formats with the three origin coordinates as arguments, so each
// needs exactly three float conversions.
const char *const KILL_TRIGGER = "Killing trigger at (%f %f %f) because the brush model is invalid.\n";
const char *const KILL_LOOKAT = "Killing trigger_lookat at (%f %f %f) because the brush model is invalid.\n";

// A size key of a map block, or the drop error naming the trigger's place; a size below 0 is
// refused as well (a refused size reads as 0).
float RequiredSize(const game_entity_t *ent, const SpawnVar *spawnVar, const char *key, const char *className)
{
    float value = 0.0f;
    if (!SpawnVar_GetFloat(spawnVar, key, "0", &value))
        Com_Error(ERR_DROP, "%s not specified for %s at (%g %g %g)", key, className, ent->r.currentOrigin[0],
                  ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
    if (value >= 0.0f)
        return value;
    // The value is read again as text so that the refusal can quote what the map block holds.
    const char *text;
    SpawnVar_GetString(spawnVar, key, "", &text);
    SpawnVar_RefuseValue(spawnVar, key, text, "below 0");
    return 0.0f;
}

// The sizes of a trigger that a script spawns: parameters from index 3 on, after the class
// name, the origin and the spawn flags.
bool ScriptSizes(int count, const char *usage, float *sizes)
{
    // The three leading parameters are counted in: two sizes need at least 5 parameters and three
    // need 6. A size of 0 is accepted.
    if (static_cast<int>(Scr_GetNumParam(INST)) < 3 + count) {
        Scr_Error(INST, usage, false);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        sizes[i] = Scr_GetFloat(INST, 3 + i);
        if (sizes[i] < 0.0f) {
            Scr_ParamError(INST, 3 + i, usage);
            return false;
        }
    }
    return true;
}

// The origin is the centre of the base, not of the volume: radius 128 and height 96 span -128 to
// 128 sideways and 0 to 96 upward.
void SetCylinder(game_entity_t *ent, float radius, float height)
{
    const vec3_t mins = {-radius, -radius, 0.0f};
    const vec3_t maxs = {radius, radius, height};
    Vec3Copy(mins, ent->r.mins);
    Vec3Copy(maxs, ent->r.maxs);
    ent->r.svFlags = SVF_CYLINDER;
}

// Radius and height of a cylinder trigger from its block or its script parameters.
bool CylinderSizes(const game_entity_t *ent, const SpawnVar *spawnVar, const char *usage, float sizes[2])
{
    if (!spawnVar)
        return ScriptSizes(2, usage, sizes);
    sizes[0] = RequiredSize(ent, spawnVar, "radius", "trigger_radius");
    sizes[1] = RequiredSize(ent, spawnVar, "height", "trigger_radius");
    return true;
}

// Each spawn flag blocks a group of damage kinds, and a kind blocked by no set flag passes. The
// range tests depend on the order of the MOD values, so a value inserted there can change which
// kinds are blocked. Flag 8 blocks the same kinds as flag 4 and MOD_EXPLOSIVE as well.
bool G_DamageTriggerAllowsMod(const game_entity_t *ent, int mod)
{
    const int flags = ent->spawnflags;
    const bool explosiveKind = mod >= MOD_GRENADE && mod <= MOD_PROJECTILE_SPLASH;
    if ((flags & 1) && mod == MOD_PISTOL_BULLET)
        return false;
    if ((flags & 2) && mod == MOD_RIFLE_BULLET)
        return false;
    if ((flags & 4) && explosiveKind)
        return false;
    if ((flags & 8) && (explosiveKind || mod == MOD_EXPLOSIVE))
        return false;
    if ((flags & 0x10) && (mod == MOD_GRENADE_SPLASH || mod == MOD_PROJECTILE_SPLASH))
        return false;
    if ((flags & 0x20) && mod == MOD_MELEE)
        return false;
    if ((flags & 0x100) && (mod == MOD_UNKNOWN || (mod >= MOD_CRUSH && mod <= MOD_TRIGGER_HURT)))
        return false;
    return true;
}

// Ends the gathering of damage: full health again, and a self-deleting trigger goes.
void ResetDamageTrigger(game_entity_t *ent)
{
    ent->health = TRIGGER_HEALTH;
    if (ent->spawnflags & SF_DAMAGE_SELF_DELETE)
        G_ScriptDeleteEntity(ent);
}

// Decides whether a hit fires the trigger. A hit below the threshold or of a blocked kind is
// dropped and adds nothing to the total. With accumulate 100, a hit of 60 waits and a further 50
// brings 110, which fires and resets. With accumulate 0 each accepted hit fires.
void G_DamageTriggerHit(game_entity_t *ent, game_entity_t *attacker, int damage, int mod)
{
    if (ent->trigger.threshold > 0 && damage < ent->trigger.threshold)
        return;
    if (mod != -1 && !G_DamageTriggerAllowsMod(ent, mod))
        return;
    ent->health -= damage;
    if (ent->trigger.accumulate && TRIGGER_HEALTH - ent->health < ent->trigger.accumulate)
        return;
    // A means of -1 passes the filter above and still resets the trigger, but queues no trigger
    // event.
    if (mod != -1)
        G_Trigger(ent, attacker);
    ResetDamageTrigger(ent);
}

// The script's damage notify goes out before the threshold and the means are checked, so scripts
// also hear of hits that do not fire the trigger.
void NotifyDamage(game_entity_t *trigger, const vec3_t start, const vec3_t end, game_entity_t *attacker, int damage,
                  int mod)
{
    vec3_t dir;
    Vec3Sub(end, start, dir);
    Vec3Normalize(dir);
    const vec3_t point = {0.0f, 0.0f, 0.0f};
    // Pushed last argument first: the script receives damage, attacker, direction, point, means.
    Scr_AddString(INST, G_MeansOfDeathName(mod));
    Scr_AddVector(INST, point);
    Scr_AddVector(INST, dir);
    if (attacker)
        GScr_AddEntity(attacker);
    else
        Scr_AddUndefined(INST);
    Scr_AddInt(INST, damage);
    // The 5 must match the number of values pushed above.
    GScr_Notify(trigger, scr_const.damage, 5);
    G_DamageTriggerHit(trigger, attacker, damage, mod);
    // The hit may have deleted a self-deleting trigger, so it is touched again just while it is in
    // use.
    if (trigger->r.inuse && !trigger->trigger.accumulate)
        trigger->health = TRIGGER_HEALTH;
}

bool SegmentEntersEntity(const vec3_t start, const vec3_t end, int entnum)
{
    pointtrace_t clip{};
    Vec3Copy(start, clip.extents.start);
    Vec3Copy(end, clip.extents.end);
    // Works from the two end points, so both must be copied in first.
    CM_CalcTraceExtents(&clip.extents);
    clip.contentmask = -1;
    // The structure starts zeroed, and a 0 here would name entity 0 as one to ignore.
    clip.ignoreEntityNum[0] = ENTITYNUM_NONE;
    clip.ignoreEntityNum[1] = ENTITYNUM_NONE;
    return SV_SightTraceToEntity(&clip, entnum) != 0;
}

// Finds triggers in two steps: the box around the segment gives candidates cheaply, then a trace
// against each one tells whether the segment itself enters it.
void CheckTriggerDamage(const vec3_t start, const vec3_t end, game_entity_t *attacker, int damage, int mod,
                        bool radiusOnly)
{
    vec3_t mins;
    vec3_t maxs;
    for (int i = 0; i < 3; ++i) {
        mins[i] = std::min(start[i], end[i]);
        maxs[i] = std::max(start[i], end[i]);
    }
    // Has room for each entity number once, and is static to keep an array of that size off the
    // stack.
    static int list[MAX_GENTITY_COUNT];
    const int count = CM_AreaEntities(mins, maxs, list, MAX_GENTITY_COUNT, CONTENTS_DAMAGE_TRIGGER);
    for (int i = 0; i < count; ++i) {
        game_entity_t *ent = &g_entities[list[i]];
        // The class test is needed because trigger_hurt and the terrain trigger carry the damage
        // contents bit too. The in-use test matters inside the loop, since an earlier notify can
        // lead to a trigger being deleted.
        if (!ent->r.inuse || ent->classname != scr_const.trigger_damage)
            continue;
        if (radiusOnly && !(ent->flags & FL_RADIUS_DAMAGE))
            continue;
        if (SegmentEntersEntity(start, end, list[i]))
            NotifyDamage(ent, start, end, attacker, damage, mod);
    }
}

// Leaves a flag and the time of the touch on clients and actors; other entities are ignored. Each
// kind of mark needs its own slot: terrain uses 0 and the other mark uses 1.
void MarkTouch(game_entity_t *other, int bit, int slot)
{
    if (!other->client && other->s.eType != ET_ACTOR)
        return;
    other->s.lerp.eFlags2 |= bit;
    other->touchTimes[slot] = level.time;
}

} // namespace

// Spawn functions

void SP_trigger_multiple(game_entity_t *ent, const SpawnVar *spawnVar)
{
    if (ent->spawnflags & SF_TRIGGER_FREE_AT_SPAWN) {
        G_FreeEntity(ent);
        return;
    }
    ent->handler = ENT_HANDLER_TRIGGER_MULTIPLE;
    InitTriggerWait(ent, spawnVar, SF_TRIGGER_SELF_DELETE);
    if (!G_TriggerSetBrushModel(ent, KILL_TRIGGER))
        return;
    // Narrows the wide brush contents to what the spawn flags admit. Linking comes last, when
    // bounds and contents are final.
    G_InitTriggerContents(ent);
    SV_LinkEntity(ent);
}

void SP_trigger_once(game_entity_t *ent, const SpawnVar *spawnVar)
{
    // Set before the shared spawn code so that Touch_Multi deletes the trigger after its first
    // touch.
    ent->spawnflags |= SF_TRIGGER_SELF_DELETE;
    SP_trigger_multiple(ent, spawnVar);
}

void SP_trigger_radius(game_entity_t *ent, const SpawnVar *spawnVar)
{
    float sizes[2];
    if (!CylinderSizes(ent, spawnVar,
                       "USAGE: spawn( \"trigger_radius\", <origin>, <spawnflags>, <radius>, <height> )", sizes))
        return;
    SetCylinder(ent, sizes[0], sizes[1]);
    G_InitTriggerContents(ent);
    // Added after G_InitTriggerContents, which would otherwise overwrite it.
    ent->r.contents |= CONTENTS_TRIGGER_CYLINDER;
    ent->handler = ENT_HANDLER_TRIGGER_MULTIPLE;
    InitTriggerWait(ent, spawnVar, SF_TRIGGER_SELF_DELETE);
    SV_LinkEntity(ent);
}

// Outside the zombies mode the size is fixed at 128 by 96 and neither map keys nor script
// parameters are read. In zombies both sizes are optional.
void SP_trigger_radius_use(game_entity_t *ent, const SpawnVar *spawnVar)
{
    float radius = 128.0f;
    float height = 96.0f;
    if (Com_SessionMode_IsZombiesGame()) {
        radius = 72.0f;
        if (spawnVar) {
            SpawnVar_GetFloat(spawnVar, "radius", "72", &radius);
            SpawnVar_GetFloat(spawnVar, "height", "96", &height);
        } else {
            const int count = static_cast<int>(Scr_GetNumParam(INST));
            if (count > 3)
                radius = Scr_GetFloat(INST, 3);
            if (count > 4)
                height = Scr_GetFloat(INST, 4);
        }
        // The defaults double as minimums, so a radius of 40 with a height of 200 becomes 72 by
        // 200.
        radius = std::max(radius, 72.0f);
        height = std::max(height, 96.0f);
    }
    SetCylinder(ent, radius, height);
    G_InitTriggerContents(ent);
    ent->r.contents |= CONTENTS_TRIGGER_CYLINDER;
    ent->handler = ENT_HANDLER_TRIGGER_USE;
    SV_LinkEntity(ent);
}

void SP_trigger_box(game_entity_t *ent, const SpawnVar *spawnVar)
{
    float sizes[3];
    if (spawnVar) {
        sizes[0] = RequiredSize(ent, spawnVar, "width", "trigger_box");
        sizes[1] = RequiredSize(ent, spawnVar, "length", "trigger_box");
        sizes[2] = RequiredSize(ent, spawnVar, "height", "trigger_box");
    } else if (!ScriptSizes(3, "USAGE: spawn( \"trigger_box\", <origin>, <spawnflags>, <width>, <length>, <height> )",
                            sizes)) {
        return;
    }
    // Unlike the cylinder, the box is centred on the origin in height too: sizes 100, 60, 40 reach
    // 50, 30 and 20 units each way.
    for (int i = 0; i < 3; ++i) {
        ent->r.mins[i] = -sizes[i] * 0.5f;
        ent->r.maxs[i] = sizes[i] * 0.5f;
    }
    ent->r.svFlags = SVF_NOCLIENT;
    G_InitTriggerContents(ent);
    ent->r.contents |= CONTENTS_TRIGGER_CYLINDER;
    ent->handler = ENT_HANDLER_TRIGGER_MULTIPLE;
    InitTriggerWait(ent, spawnVar, SF_TRIGGER_SELF_DELETE);
    SV_LinkEntity(ent);
}

void SP_trigger_box_use(game_entity_t *ent, const SpawnVar *spawnVar)
{
    SP_trigger_box(ent, spawnVar);
    // SP_trigger_box returns nothing, so the handler it sets near its end shows whether it
    // succeeded. If the sizes were refused, the entity is left as it is.
    if (!ent->r.inuse || ent->handler != ENT_HANDLER_TRIGGER_MULTIPLE)
        return;
    Scr_SetString(&ent->classname, scr_const.trigger_use);
    ent->handler = ENT_HANDLER_TRIGGER_USE;
}

void SP_trigger_disk(game_entity_t *ent, const SpawnVar *spawnVar)
{
    if (ent->spawnflags & SF_TRIGGER_FREE_AT_SPAWN) {
        G_FreeEntity(ent);
        return;
    }
    float radius = 0.0f;
    if (spawnVar)
        radius = RequiredSize(ent, spawnVar, "radius", "trigger_radius");
    // The box reaches 64 units beyond the radius and 100000 up and down, so a radius of 200 gives
    // 264 to each side. A disk spawned by a script has radius 0 here.
    const vec3_t mins = {-(radius + 64.0f), -(radius + 64.0f), -100000.0f};
    const vec3_t maxs = {radius + 64.0f, radius + 64.0f, 100000.0f};
    Vec3Copy(mins, ent->r.mins);
    Vec3Copy(maxs, ent->r.maxs);
    ent->r.svFlags = SVF_DISK;
    ent->handler = ENT_HANDLER_TRIGGER_MULTIPLE;
    InitTriggerWait(ent, spawnVar, SF_TRIGGER_SELF_DELETE);
    G_InitTriggerContents(ent);
    SV_LinkEntity(ent);
}

void SP_trigger_hurt(game_entity_t *ent, const SpawnVar *)
{
    if (!G_TriggerSetBrushModel(ent, KILL_TRIGGER))
        return;
    // A damage of 0 counts as not set, so a trigger_hurt cannot be given zero damage this way.
    if (!ent->dmg)
        ent->dmg = 5;
    ent->r.contents = CONTENTS_TRIGGER_BRUSH;
    // The plain hurt handler is the off state and the touch handler the on state; Use_Trigger_Hurt
    // switches between them.
    ent->handler = (ent->spawnflags & SF_HURT_START_OFF) ? ENT_HANDLER_TRIGGER_HURT : ENT_HANDLER_TRIGGER_HURT_TOUCH;
    SV_LinkEntity(ent);
}

// A map block supplies the accumulate and threshold values, while a script supplies a radius and
// height instead.
void SP_trigger_damage(game_entity_t *ent, const SpawnVar *spawnVar)
{
    if (spawnVar) {
        SpawnVar_GetInt(spawnVar, "accumulate", "0", &ent->trigger.accumulate);
        SpawnVar_GetInt(spawnVar, "threshold", "0", &ent->trigger.threshold);
    } else {
        float sizes[2];
        if (!ScriptSizes(2, "USAGE: spawn( \"trigger_damage\", <origin>, <spawnflags>, <radius>, <height> )", sizes))
            return;
        SetCylinder(ent, sizes[0], sizes[1]);
    }
    // Starts the damage count at zero, as gathered damage is measured from this value.
    ent->health = TRIGGER_HEALTH;
    ent->takedamage = 1;
    ent->handler = ENT_HANDLER_TRIGGER_DAMAGE;
    InitTriggerWait(ent, spawnVar, SF_DAMAGE_SELF_DELETE);
    const char *model = nullptr;
    // A name starting with '*' refers to a brush model inside the map. That path is complete in
    // itself: the trigger is either linked or already freed, so it must not fall through to the
    // code below.
    if (spawnVar && SpawnVar_GetString(spawnVar, "model", "", &model) && model[0] == '*') {
        if (G_TriggerSetBrushModel(ent, KILL_TRIGGER))
            SV_LinkEntity(ent);
        return;
    }
    ent->r.svFlags = SVF_NOCLIENT;
    // The mask includes the damage bit, by which CheckTriggerDamage finds the trigger.
    ent->r.contents = CONTENTS_TRIGGER_BRUSH;
    if (!ent->model)
        ent->flags |= FL_TRIGGER_NO_MODEL;
    SV_LinkEntity(ent);
}

void SP_trigger_lookat(game_entity_t *ent, const SpawnVar *)
{
    if (!G_TriggerSetBrushModel(ent, KILL_LOOKAT))
        return;
    ent->r.svFlags = SVF_NOCLIENT;
    // Replaces the brush mask, so the trigger no longer carries the touch and damage bits.
    ent->r.contents = CONTENTS_TRIGGER_LOOKAT;
    if (!ent->model)
        ent->flags |= FL_TRIGGER_NO_MODEL;
    SV_LinkEntity(ent);
}

void SP_trigger_ik_playerclip_terrain(game_entity_t *ent, const SpawnVar *)
{
    ent->handler = ENT_HANDLER_TRIGGER_IK_TERRAIN;
    if (G_TriggerSetBrushModel(ent, KILL_TRIGGER))
        SV_LinkEntity(ent);
}

// Callbacks

void Touch_Multi(game_entity_t *self, game_entity_t *other, int)
{
    // Queued before the deletion, while the entity's number and use count can still be read.
    G_Trigger(self, other);
    if (self->spawnflags & SF_TRIGGER_SELF_DELETE)
        G_ScriptDeleteEntity(self);
}

// The waiting time is kept on the trigger, not on the victim, so hurting one entity also delays
// the next. A hit at time 10000 allows another from 10050, or from 11000 with the slow flag.
void Touch_Trigger_Hurt(game_entity_t *self, game_entity_t *other, int)
{
    if (!other->takedamage || level.time < self->trigger.timeStamp)
        return;
    G_Trigger(self, other);
    self->trigger.timeStamp = level.time + ((self->spawnflags & SF_HURT_SLOW) ? 1000 : 50);
    G_DamageEntity(other, self, self, nullptr, nullptr, self->dmg, 0, MOD_TRIGGER_HURT, Weapon{}, 0);
    // Switches to the off state instead of deleting the trigger, so a later use can turn it on
    // again.
    if (self->spawnflags & SF_HURT_ONCE)
        self->handler = ENT_HANDLER_TRIGGER_HURT;
}

void Use_Trigger_Hurt(game_entity_t *self, game_entity_t *, game_entity_t *)
{
    self->handler =
        self->handler == ENT_HANDLER_TRIGGER_HURT ? ENT_HANDLER_TRIGGER_HURT_TOUCH : ENT_HANDLER_TRIGGER_HURT;
}

void Touch_Trigger_IKTerrain(game_entity_t *, game_entity_t *other, int)
{
    MarkTouch(other, EF2_IK_TERRAIN, 0);
}

void Touch_Trigger_Mark(game_entity_t *, game_entity_t *other, int)
{
    MarkTouch(other, EF2_MARK, 1);
}

void Use_Trigger_Damage(game_entity_t *self, game_entity_t *, game_entity_t *)
{
    // One more than the accumulate value, so a single use completes the gathering: with accumulate
    // 100 it counts as 101. The threshold still applies, so 150 there would ignore the use. A use
    // resets the trigger but queues no trigger event.
    const int hit = self->trigger.accumulate + 1;
    if (self->trigger.threshold && hit < self->trigger.threshold)
        return;
    self->health -= hit;
    if (!self->trigger.accumulate || TRIGGER_HEALTH - self->health >= self->trigger.accumulate)
        ResetDamageTrigger(self);
}

void Pain_Trigger_Damage(game_entity_t *self, game_entity_t *attacker, int damage, const float *, int mod, Weapon,
                         const float *, int, int)
{
    G_DamageTriggerHit(self, attacker, damage, mod);
}

// Feeds the same counter as the pain callback, so a hit that is reported as a death still counts
// toward firing.
void Die_Trigger_Damage(game_entity_t *self, game_entity_t *, game_entity_t *attacker, int damage, int mod, Weapon,
                        const float *, int, int)
{
    G_DamageTriggerHit(self, attacker, damage, mod);
}

// Does nothing while the script system is inactive.
void G_Trigger(game_entity_t *self, game_entity_t *other)
{
    if (!Scr_IsSystemActive(INST))
        return;
    // When the list is full the script is notified at once instead, so the event is not lost,
    // though it arrives ahead of those still queued.
    if (level.pendingTriggerListSize == MAX_TRIGGER_RECORDS) {
        GScr_AddEntity(other);
        GScr_Notify(self, scr_const.trigger, 1);
        return;
    }
    trigger_info_t &record = level.pendingTriggerList[level.pendingTriggerListSize++];
    record.entnum = static_cast<uint16_t>(self->s.number);
    record.otherEntnum = static_cast<uint16_t>(other->s.number);
    // The use counts are taken now, so the record describes both entities as they were at this
    // moment, even if one is deleted before the record is handled.
    record.useCount = self->useCount;
    record.otherUseCount = other->useCount;
}

// Considers each trigger_damage that the segment enters, with or without the radius damage flag.
void G_CheckHitTriggerDamage(const vec3_t start, const vec3_t end, game_entity_t *attacker, int damage, int mod)
{
    CheckTriggerDamage(start, end, attacker, damage, mod, false);
}

// Tests the line from the centre to the hit point and skips triggers without FL_RADIUS_DAMAGE.
void G_CheckRadiusTriggerDamage(const vec3_t centre, const vec3_t hitPoint, game_entity_t *attacker, int damage,
                                int mod)
{
    CheckTriggerDamage(centre, hitPoint, attacker, damage, mod, true);
}
