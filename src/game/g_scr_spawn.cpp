/*
 * Creates, changes and removes game entities on behalf of scripts. The spawning builtins read
 * their arguments first, then take an entity, give it a class name, model or weapon, run the
 * matching spawn code and pass the result to GScr_AddEntity. Timed effects share one path:
 * SetUpTimedFx fills the common fields, the builtin adds its own event, and StartTimedFx sets the
 * clock and links the entity last. The remaining builtins act on the entity the script called them
 * on.
 */
#include "game/g_scr_spawn.h"

#include <cmath>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "cgame/cscr_mp_clientfields.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_items.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_scr_main.h"
#include "game/g_scr_player_weapons.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "server/sv_world.h"
#include "game/g_vehicle_spawn.h"
#include "turret/turret.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/xmodel.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// The gib event carries one number: tag bits 0 to 7 fill its low eight bits, so the two type flags
// start at 256, just above them.
enum : int {
    GIB_FREEZE = 256,
    GIB_UP = 512,
    GIB_TAG_MAX = 7,
    SVF_TURRET_SENT = 0x04,
    SVF_TIMED_FX = 0x08,
    TIMED_FX_HANDLER = 11,
    TIMED_FX_DEFAULT_LIFETIME = 10,
    SHOOTUP_DURATION = 1000000,
};

void SetModelFromName(game_entity_t *ent, const char *name)
{
    G_EntitySetModelIndex(ent, name);
}

// The array's values from the first added to the last.
std::vector<VariableValue> ArrayValues(unsigned int array)
{
    std::vector<VariableValue> values;
    // The walk goes from the newest child to the oldest, so inserting at the front restores the
    // order of adding: c, b, a is visited and a, b, c comes out.
    for (unsigned int child = Scr_GetLastChildId(kInst, array); child; child = Scr_GetPrevChildId(kInst, child))
        values.insert(values.begin(), Scr_EvalVariable(kInst, child));
    return values;
}

// Turns an array of tag numbers into a bit mask: the array {0, 3} gives 1 | 8 = 9, a repeated tag
// changes nothing, and an empty array gives 0.
int GibTagBits(unsigned int array)
{
    std::vector<VariableValue> values = ArrayValues(array);
    int bits = 0;
    // The first error is only remembered here, because raising it at once would leave the loop
    // before the values' references are given back below.
    const char *error = nullptr;
    for (size_t i = 0; i < values.size() && !error; ++i) {
        if (values[i].type != VAR_INTEGER)
            error = va("Array passed to gib contained member [%i] - valid types are int.", static_cast<int>(i));
        else if (values[i].u.intValue < 0 || values[i].u.intValue > GIB_TAG_MAX)
            error = "Gib tag array passed to 'Gib' contains value out of range 0 -> 7";
        else
            bits |= 1 << values[i].u.intValue;
    }
    for (VariableValue &value : values)
        Scr_RemoveRefToValue(kInst, &value);
    if (error)
        Scr_Error(kInst, error, false);
    return bits;
}

// Sets the timed effect's fields common to both builtins; the caller adds its event.
void SetUpTimedFx(game_entity_t *ent, Weapon weapon, const vec3_t origin)
{
    G_SetEntityOrigin(ent, origin);
    ent->s.lerp.eFlags |= EF_NODRAW;
    ent->s.eType = ET_GENERAL;
    ent->s.weapon = weapon;
    // This assignment replaces the whole flag set instead of adding a bit, which matters when the
    // entity already existed, as it does for the napalm flame.
    ent->r.svFlags = SVF_TIMED_FX;
}

// Stores the start time and the end time in the entity state; a lifetime of 10 seconds at level
// time 5000 ends at 15000. Call it after the origin, weapon and event are set, since it ends by
// linking the entity.
void StartTimedFx(game_entity_t *ent, int lifetimeSeconds)
{
    ent->s.lerp.eFlags |= EF_TIMED;
    ent->s.lerp.u.anonymous.data[0] = level.time;
    ent->s.time2 = level.time + lifetimeSeconds * 1000;
    ent->s.lerp.eFlags |= EF_FX_STARTING;
    ent->handler = TIMED_FX_HANDLER;
    ent->thinkTime = level.time + 1;
    SV_LinkEntity(ent);
}

// Whole units toward zero. A float of 2^23 or more is whole already, and one beyond the int
// range (a script may give any finite origin) must not pass through an int.
void TruncateOrigin(game_entity_t *ent)
{
    vec3_t origin;
    for (int i = 0; i < 3; ++i) {
        const float v = ent->s.lerp.pos.trBase[i];
        // 12.9 becomes 12 and -12.9 becomes -12. A NaN fails the comparison, so it too is passed
        // on without the cast to int.
        origin[i] = std::fabs(v) < 8388608.0f ? static_cast<float>(static_cast<int>(v)) : v;
    }
    G_SetEntityOrigin(ent, origin);
}

// Weapon index 0 stands for a name that was not found and is reported as an error that quotes the
// name.
Weapon TimedFxWeapon(unsigned int index)
{
    const char *name = Scr_GetString(kInst, index);
    const int weapon = G_GetWeaponIndexForName(name);
    Scr_ReportWeaponNameError(weapon != 0, name);
    return BG_MakeWeapon(weapon);
}

} // namespace

void G_SetEntityModel(game_entity_t *ent, const char *modelName)
{
    // The order matters: the model index must be set before the model instance is rebuilt from it,
    // and linking comes last so that it works with the new bounds and contents.
    SetModelFromName(ent, modelName);
    G_UpdateEntityDObj(ent);
    if ((ent->s.eType == ET_SCRIPTMOVER || ent->s.eType == ET_PLANE) && ent->model) {
        vec3_t mins, maxs;
        // When no bounds can be had for the model, the entity keeps the ones it had.
        if (G_GetModelBounds(ent->model, mins, maxs)) {
            Vec3Copy(mins, ent->r.mins);
            Vec3Copy(maxs, ent->r.maxs);
        }
        ent->r.contents |= G_GetModel(ent->model) ? G_GetModel(ent->model)->contents : 0;
    }
    SV_LinkEntity(ent);
}

void GScr_Spawn()
{
    // The arguments are read before G_Spawn, so an error in one of them leaves no half-made entity
    // behind. The classname also stays in a local, because the failure message needs it after the
    // entity is freed.
    const unsigned int classname = Scr_GetConstString(kInst, 0);
    vec3_t origin;
    Scr_GetVector(kInst, 1, origin);
    const int spawnflags = Scr_GetOptionalInt(kInst, 2, 0);
    game_entity_t *ent = G_Spawn();
    Scr_SetString(&ent->classname, classname);
    Vec3Copy(origin, ent->r.currentOrigin);
    ent->spawnflags = spawnflags;
    bool spawned = false;
    try {
        spawned = G_CallSpawnEntity(ent);
    } catch (const ScrErrorUnwind &) {
        // A class's usage error frees what was allocated for it before it reaches the script.
        if (ent->r.inuse)
            G_FreeEntity(ent);
        // The error is thrown on after the clean-up, so the script still learns why its call
        // failed.
        throw;
    }
    if (!spawned) {
        // The class's spawn code may already have freed the entity, hence the check before freeing
        // it here.
        if (ent->r.inuse)
            G_FreeEntity(ent);
        Scr_Errorf(kInst, "unable to spawn \"%s\" entity", SL_ConvertToString(classname));
        return;
    }
    GScr_AddEntity(ent);
}

void GScr_SpawnCollision()
{
    const char *model = Scr_GetString(kInst, 0);
    const unsigned int targetname = Scr_GetConstString(kInst, 1);
    vec3_t origin, angles;
    Scr_GetVector(kInst, 2, origin);
    Scr_GetVector(kInst, 3, angles);
    game_entity_t *ent = G_Spawn();
    Scr_SetString(&ent->classname, scr_const.script_model);
    SetModelFromName(ent, model);
    // A zero model index means the name gave no model. The entity is released before the error is
    // raised, since nothing after the error would do it.
    if (!ent->model) {
        G_FreeEntity(ent);
        Scr_ParamErrorf(kInst, 0, "SpawnCollision: Collision model name %s is not valid.", model);
        return;
    }
    Scr_SetString(&ent->targetname, targetname);
    Vec3Copy(origin, ent->r.currentOrigin);
    Vec3Copy(angles, ent->r.currentAngles);
    Vec3Copy(angles, ent->s.lerp.apos.trBase);
    G_CallSpawnEntity(ent);
    // Hidden after the spawn code has run, so the entity keeps its model for collision while the
    // flag tells clients not to draw it.
    ent->s.lerp.eFlags |= EF_MODEL_HIDDEN;
    GScr_AddEntity(ent);
}

void GScr_SpawnVehicle()
{
    const char *model = Scr_GetString(kInst, 0);
    const unsigned int targetname = Scr_GetConstString(kInst, 1);
    const char *vehicleType = Scr_GetString(kInst, 2);
    vec3_t origin, angles;
    Scr_GetVector(kInst, 3, origin);
    Scr_GetVector(kInst, 4, angles);
    // Checked before an entity is taken, so a refused origin needs no clean-up.
    if (!G_IsInNetworkableMapRange(origin)) {
        Scr_ReportSpawnOutsideMapError("vehicle", origin);
        return;
    }
    game_entity_t *ent = G_SpawnVehicleEntity();
    Scr_SetString(&ent->classname, scr_const.script_vehicle);
    SetModelFromName(ent, model);
    if (!ent->model) {
        G_FreeEntity(ent);
        Scr_ParamErrorf(kInst, 0, "SpawnVehicle: Vehicle model name %s is not valid.", model);
        return;
    }
    Scr_SetString(&ent->targetname, targetname);
    Vec3Copy(origin, ent->r.currentOrigin);
    Vec3Copy(angles, ent->r.currentAngles);
    // The optional sixth argument has to be applied before G_SpawnVehicle runs on the entity.
    if (Scr_GetNumParam(kInst) > 5)
        G_SetDestructibleIndex(ent, Scr_GetString(kInst, 5));
    G_SpawnVehicle(ent, vehicleType, false);
    GScr_AddEntity(ent);
    VEH_SetUsable(ent, true);
}

void GScr_SpawnTurret()
{
    const unsigned int classname = Scr_GetConstString(kInst, 0);
    vec3_t origin;
    Scr_GetVector(kInst, 1, origin);
    const char *weapon = Scr_GetString(kInst, 2);
    game_entity_t *ent = G_SpawnTurretEntity(classname, origin, weapon);
    ent->takedamage = 1;
    ent->r.svFlags = SVF_TURRET_SENT;
    SV_LinkEntity(ent);
    GScr_AddEntity(ent);
}

void GScr_SpawnTimedFx()
{
    const Weapon weapon = TimedFxWeapon(0);
    // Without a direction argument the effect points straight up.
    vec3_t origin, dir = {0.0f, 0.0f, 1.0f};
    Scr_GetVector(kInst, 1, origin);
    if (Scr_HasParam(kInst, 2)) {
        Scr_GetVector(kInst, 2, dir);
        Vec3Normalize(dir);
    }
    const int lifetime = Scr_GetOptionalInt(kInst, 3, TIMED_FX_DEFAULT_LIFETIME);
    game_entity_t *ent = G_Spawn();
    SetUpTimedFx(ent, weapon, origin);
    // The direction travels as the event's parameter, packed by Vec3ToByteDir into a small index,
    // so it arrives only approximately.
    G_AddEntityEvent(ent, EV_TIMED_FX, static_cast<unsigned int>(Vec3ToByteDir(dir)));
    // The effect-placing tool moves effects by fractions of a unit.
    if (!CG_IsCreateFxEnabled())
        TruncateOrigin(ent);
    StartTimedFx(ent, lifetime);
    GScr_AddEntity(ent);
}

void ScrCmd_SpawnNapalmGroundFlame(scr_entref_t entref)
{
    // No entity is spawned here: the one the script called the method on is itself turned into the
    // flame effect.
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    vec3_t origin, angles;
    Scr_GetVector(kInst, 0, origin);
    const Weapon weapon = TimedFxWeapon(1);
    Scr_GetVector(kInst, 2, angles);
    const int lifetime = Scr_GetOptionalInt(kInst, 3, TIMED_FX_DEFAULT_LIFETIME);
    SetUpTimedFx(ent, weapon, origin);
    G_SetEntityAngles(ent, angles);
    G_AddEntityEvent(ent, EV_FIRE_EXPLODE, 0);
    TruncateOrigin(ent);
    G_SetEntityAngles(ent, ent->s.lerp.apos.trBase);
    StartTimedFx(ent, lifetime);
    ent->s.lerp.eFlags2 |= EF2_NAPALM;
}

void ScrCmd_Delete(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent->client) {
        Scr_Error(kInst, "Cannot delete a client entity", false);
        return;
    }
    // The world is every trace's and every link's; getgroundent hands it to scripts.
    if (ent->s.number == ENTITYNUM_WORLD) {
        Scr_Error(kInst, "Cannot delete the world entity", false);
        return;
    }
    // The code running the think still holds this entity, so freeing it now would pull it away
    // from under its caller.
    if (level.currentEntityThink == ent->s.number) {
        Scr_Error(kInst, "Cannot delete entity during its think", false);
        return;
    }
    // The notify goes out before the entity is freed, while threads waiting for its death can
    // still be reached through it.
    GScr_Notify(ent, scr_const.death, 0);
    G_FreeEntity(ent);
}

void ScrCmd_SetModel(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    G_SetEntityModel(ent, Scr_GetString(kInst, 0));
}

void ScrCmd_SetEnemyModel(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const char *name = Scr_GetString(kInst, 0);
    // An empty name clears the enemy model by storing index 0.
    ent->s.enemyModel = static_cast<int16_t>(*name ? G_ModelIndex(name) : 0);
}

void ScrCmd_Gib(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const char *type = Scr_GetString(kInst, 0);
    if (Scr_GetType(kInst, 1) != VAR_POINTER || Scr_GetPointerType(kInst, 1) != VAR_ARRAY) {
        Scr_ParamErrorf(kInst, 1, "Parameter (%s) must be an array", Scr_GetTypeName(kInst, 1));
        return;
    }
    // A type other than "freeze" or "up", compared without regard to case, adds no flag and leaves
    // just the tag bits. "up" with tags {0, 2} sends 512 | 1 | 4 = 517.
    int parm = !I_stricmp(type, "freeze") ? GIB_FREEZE : (!I_stricmp(type, "up") ? GIB_UP : 0);
    parm |= GibTagBits(Scr_GetObject(kInst, 1));
    G_AddEntityEvent(ent, EV_GIB, static_cast<unsigned int>(parm));
}

// Launches the entity by giving it a gravity trajectory that starts now at its present origin,
// with the argument as upward speed and no sideways motion.
void ScrCmd_ShootUp(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    trajectory_t *pos = &ent->s.lerp.pos;
    pos->trType = TR_GRAVITY;
    pos->trTime = level.time;
    pos->trDuration = SHOOTUP_DURATION;
    Vec3Copy(ent->r.currentOrigin, pos->trBase);
    Vec3Set(pos->trDelta, 0.0f, 0.0f, Scr_GetFloat(kInst, 0));
    // Evaluated at its own start time, the trajectory yields its base, so the origin agrees with
    // the new path from the first frame.
    BG_EvaluateTrajectory(pos, level.time, ent->r.currentOrigin);
}
