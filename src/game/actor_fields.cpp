/*
 * Binds script names of actor properties to members of actor_t through one table, aifields, whose
 * rows hold offset, size, type, bit mask and optional functions. Scripts reach a row by the index
 * registered for it: Scr_SetActorField and Scr_GetActorField call the row's own setter or getter,
 * or fall back to a typed store or read. Spawn keys reach a row by name through
 * Actor_ParseSpawnFields. Both ways share the same stores and name setters, so ranges and derived
 * members hold for either source. Stores hand back an ActorFieldError instead of reporting it,
 * which lets scripts raise it and spawning print it.
 */
#include "game/actor_fields.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor_goal.h"
#include "game/g_dobj.h"
#include "game/g_spawn.h"
#include "game/g_spawnvars.h"
#include "game/g_utils.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// The position of a name is the number kept in the member, here and in the three tables below.
// Moving an entry changes what scripts read back for the same stored value.
const char *const s_alertLevelNames[] = {"asleep", "noncombat", "alert", "combat"};
const char *const s_combatModeNames[] = {"cover", "no_cover", "only_cover", "ambush", "ambush_nodes_only",
                                         "exposed_nodes_only", "any_exposed_nodes_only"};
const char *const s_moveModeNames[] = {"stop", "stop_soon", "walk", "run"};
const char *const s_stairsStateNames[] = {"none", "up", "down"};

// The two ambush values are positions in s_combatModeNames and have to move with it: "ambush" is
// entry 3 and "ambush_nodes_only" entry 4.
enum : int {
    COMBAT_MODE_AMBUSH = 3,
    COMBAT_MODE_AMBUSH_NODES_ONLY = 4,
    PATH_RANDOM_PERCENT_MAX = 200,
};

// Nothing checks T against the row, so the caller picks it from the row's type: uint16_t for a
// string id, float for a float or the start of a vector, EntHandle for a handle.
template <class T> T *Member(actor_t *actor, const actor_field_t *field)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(actor) + field->ofs);
}

// The index of the name in the table, -1 when it is none of them.
template <size_t N> int IndexOfName(const char *const (&names)[N], const char *name)
{
    for (size_t i = 0; i < N; ++i) {
        if (!std::strcmp(names[i], name))
            return static_cast<int>(i);
    }
    // The set functions reject -1 as out of range, so a caller can pass this result straight on
    // without testing it first.
    return -1;
}

// Null text means the value was accepted. A clamp also arrives here as an error, although by then
// the clamped value is already in the actor.
void RaiseFieldError(const ActorFieldError &error)
{
    if (!error.text)
        return;
    // The param flag picks between an error tied to argument 0 and a general one.
    if (error.param)
        Scr_ParamError(kInst, 0, error.text);
    else
        Scr_Error(kInst, error.text, false);
}

// Argument 0 as the value of a number or vector row.
ActorFieldValue ScriptValue(const actor_field_t *field)
{
    ActorFieldValue value;
    if (field->type == AF_VECTOR) {
        // A value of another type is not refused here but marked as no vector.
        // StoreLastEnemySightPos depends on that to let a script invalidate the position.
        value.isVector = Scr_GetType(kInst, 0) == VAR_VECTOR;
        if (value.isVector)
            Scr_GetVector(kInst, 0, value.vector);
    } else if (field->type == AF_FLOAT) {
        value.number = Scr_GetFloat(kInst, 0);
    } else {
        // Integer rows fill both forms, so a script's 7 gives integer 7 and number 7.0 and a store
        // may read whichever it needs.
        value.integer = Scr_GetInt(kInst, 0);
        value.number = static_cast<float>(value.integer);
    }
    return value;
}

// The setter of the rows with rules of their own.
void StoreFromScript(actor_t *actor, const actor_field_t *field)
{
    // The argument is read by the row's type, checked and stored by the row's store function, and
    // whatever that returns is raised last.
    RaiseFieldError(Actor_StoreFieldValue(actor, field, ScriptValue(field)));
}

// The typed store of argument 0 into the member.
void StoreGenericField(actor_t *actor, const actor_field_t *field)
{
    // Reached by rows without a setter. Numbers and vectors go through Actor_StorePlainValue,
    // which also serves spawn keys; strings and handles need the script system and are handled
    // here.
    switch (field->type) {
    case AF_INT:
    case AF_SHORT:
    case AF_BYTE:
    case AF_FLOAT:
        RaiseFieldError(Actor_StorePlainValue(reinterpret_cast<uint8_t *>(actor), field, ScriptValue(field)));
        break;
    case AF_VECTOR: {
        ActorFieldValue value;
        Scr_GetVector(kInst, 0, value.vector);
        RaiseFieldError(Actor_StorePlainValue(reinterpret_cast<uint8_t *>(actor), field, value));
        break;
    }
    case AF_STRING:
        // The member holds a 16-bit string id, which is replaced through Scr_SetString instead of
        // being assigned.
        Scr_SetString(Member<uint16_t>(actor, field), Scr_GetConstString(kInst, 0));
        break;
    case AF_SENTIENTHANDLE: {
        // An undefined argument becomes a null entity, which is how a script clears a field such
        // as favoriteenemy.
        game_entity_t *ent = Scr_GetType(kInst, 0) == VAR_UNDEFINED ? nullptr : GScr_GetEntity(0);
        // The entity has to own a sentient. Otherwise the error is raised and the handle keeps
        // what it held.
        if (ent && !ent->sentient) {
            Scr_ParamError(kInst, 0, "not a sentient");
            return;
        }
        Member<EntHandle>(actor, field)->setEnt(ent);
        break;
    }
    // AF_ENTHANDLE ends up here as well: it can be read generically but not stored, and its one
    // row, "grenade", is read-only.
    default:
        ASSERT_MSG(false, "actor field %s has no generic store", field->name);
        break;
    }
}

void PushEntityHandle(const EntHandle *handle)
{
    // An undefined handle is tested first because ent() is asked for an entity only when there is
    // one. The script then gets no value pushed.
    if (handle->isDefined())
        GScr_AddEntity(handle->ent());
}

// The typed read of the member, pushed; nothing for an empty reference.
void PushGenericField(actor_t *actor, const actor_field_t *field)
{
    // Rows with a bit mask are AF_INT too, so they pass through the first case and come out as 0
    // or 1.
    switch (field->type) {
    case AF_INT:
    case AF_SHORT:
    case AF_BYTE:
        Scr_AddInt(kInst, Actor_FieldIntValue(reinterpret_cast<const uint8_t *>(actor), field));
        break;
    case AF_FLOAT:
        Scr_AddFloat(kInst, *Member<float>(actor, field));
        break;
    case AF_STRING:
        if (const uint16_t value = *Member<uint16_t>(actor, field))
            Scr_AddConstString(kInst, value);
        break;
    case AF_VECTOR:
        Scr_AddVector(kInst, Member<float>(actor, field));
        break;
    case AF_ENTHANDLE:
    case AF_SENTIENTHANDLE:
        PushEntityHandle(Member<EntHandle>(actor, field));
        break;
    default:
        ASSERT_MSG(false, "actor field %s has no generic fetch", field->name);
        break;
    }
}

// The param flag is set, so a script sees the error against its argument. Nothing has been written
// when this is returned.
ActorFieldError NotFinite(const actor_field_t *field)
{
    return {va("actor field %s must be a finite number", field->name), true};
}

// A clamped value is stored with the error that names the clamp.
ActorFieldError StoreClamped(actor_t *actor, const actor_field_t *field, float value, float lo, float hi)
{
    // The store comes before the comparison, so the member is in range even when an error follows.
    // With limits 0 and 1, a value of 1.5 stores 1 and returns the clamp text. Non-finite values
    // are turned away earlier, in Actor_StoreFieldValue.
    const float clamped = std::clamp(value, lo, hi);
    *Member<float>(actor, field) = clamped;
    if (clamped != value)
        return {va("actor field %s clamped from %g to %g\n", field->name, value, clamped), false};
    return {};
}

ActorFieldError StoreNonNegative(actor_t *actor, const actor_field_t *field, const ActorFieldValue &value)
{
    // The infinite upper limit leaves just the lower one in force: -2 becomes 0 and is reported,
    // while 5000 is stored as it is.
    return StoreClamped(actor, field, value.number, 0.0f, INFINITY);
}

ActorFieldError StoreUnitRange(actor_t *actor, const actor_field_t *field, const ActorFieldValue &value)
{
    return StoreClamped(actor, field, value.number, 0.0f, 1.0f);
}

void TypeGetter(actor_t *actor, const actor_field_t *)
{
    ASSERT(actor->species >= 0 && actor->species < MAX_AI_SPECIES);
    Scr_AddString(kInst, Actor_SpeciesName(actor->species));
}

int SpeciesForName(const char *name)
{
    // Names are compared with case, unlike spawn keys, which are matched to their rows without it.
    for (int species = 0; species < MAX_AI_SPECIES; ++species) {
        if (!std::strcmp(name, Actor_SpeciesName(species)))
            return species;
    }
    return -1;
}

void TypeSetter(actor_t *actor, const actor_field_t *field)
{
    const char *name = Scr_GetString(kInst, 0);
    // An unknown name becomes -1, which Actor_SetSpecies refuses before it changes anything, so
    // the actor keeps its species when the error is raised.
    if (!Actor_SetSpecies(actor, SpeciesForName(name)))
        Scr_Error(kInst, Actor_UnknownNameError(field, name), false);
}

bool IsDog(const actor_t *actor)
{
    // A zombie dog counts as a dog, a big dog does not; that one has its own field, "isbigdog".
    return actor->species == AI_SPECIES_DOG || actor->species == AI_SPECIES_ZOMBIE_DOG;
}

bool IsBigDog(const actor_t *actor)
{
    return actor->species == AI_SPECIES_BIGDOG;
}

// The row points at the species member, but the script gets a yes or no worked out from it.
// Actor_FieldIntText recognises the row by this function's address, so it must stay a function of
// its own.
void IsDogGetter(actor_t *actor, const actor_field_t *)
{
    Scr_AddInt(kInst, IsDog(actor));
}

void IsBigDogGetter(actor_t *actor, const actor_field_t *)
{
    Scr_AddInt(kInst, IsBigDog(actor));
}

void PacifistWaitGetter(actor_t *actor, const actor_field_t *)
{
    Scr_AddFloat(kInst, Actor_PacifistWaitSeconds(actor));
}

// Seconds from a script whichever number it gives.
void PacifistWaitSetter(actor_t *actor, const actor_field_t *field)
{
    // The row is AF_INT because milliseconds are stored, so ScriptValue would read an integer and
    // lose the fraction. Reading a float here lets 0.25 arrive whole and become 250 ms.
    ActorFieldValue value;
    value.number = Scr_GetFloat(kInst, 0);
    RaiseFieldError(Actor_StoreFieldValue(actor, field, value));
}

ActorFieldError StorePacifistWait(actor_t *actor, const actor_field_t *, const ActorFieldValue &value)
{
    // Takes the number form, not the integer one. Actor_StoreFieldValue names this store for that
    // reason when it decides whether to test the number for being finite.
    Actor_SetPacifistWait(actor, value.number);
    return {};
}

void CombatModeGetter(actor_t *actor, const actor_field_t *)
{
    const int mode = actor->combat.combatmode;
    // Actor_SetCombatMode admits nothing but positions in the table, which is what the lookup
    // below relies on.
    ASSERT_MSG(mode >= 0 && mode < static_cast<int>(std::size(s_combatModeNames)), "invalid combatmode");
    Scr_AddString(kInst, s_combatModeNames[mode]);
}

void CombatModeSetter(actor_t *actor, const actor_field_t *field)
{
    const char *name = Scr_GetString(kInst, 0);
    if (!Actor_SetCombatMode(actor, IndexOfName(s_combatModeNames, name)))
        Scr_Error(kInst, Actor_UnknownNameError(field, name), false);
}

// "alertlevelint" writes the same member as any number, so the name is read only when it has one.
void AlertLevelGetter(actor_t *actor, const actor_field_t *)
{
    const int level = actor->combat.alertlevel;
    // A level outside 0 to 3 pushes nothing, so the script reads undefined instead of a wrong
    // name.
    if (level >= 0 && level < static_cast<int>(std::size(s_alertLevelNames)))
        Scr_AddString(kInst, s_alertLevelNames[level]);
}

void AlertLevelSetter(actor_t *actor, const actor_field_t *field)
{
    const char *name = Scr_GetString(kInst, 0);
    if (!Actor_SetAlertLevel(actor, IndexOfName(s_alertLevelNames, name)))
        Scr_Error(kInst, Actor_UnknownNameError(field, name), false);
}

ActorFieldError StoreBool(actor_t *actor, const actor_field_t *field, const ActorFieldValue &value)
{
    // Any non-zero value becomes 1. The row's mask then limits the write to its own bit, which
    // leaves the other flags in the word alone.
    Actor_SetFieldIntValue(reinterpret_cast<uint8_t *>(actor), field, value.integer ? 1 : 0);
    return {};
}

// The member is a surface type number although its row is declared AF_STRING, so it must not be
// read as a string id. Type 0 gives null, and the getter then pushes nothing.
const char *GroundTypeName(const actor_t *actor)
{
    const uint32_t type = actor->Physics.groundtype;
    return type ? Com_SurfaceTypeToName(static_cast<int>(type)) : nullptr;
}

void GroundTypeGetter(actor_t *actor, const actor_field_t *)
{
    if (const char *name = GroundTypeName(actor))
        Scr_AddString(kInst, name);
}

// The script goal's radius and height: what a script or the console refuses never reaches the goal.
ActorFieldError StoreGoalRadius(actor_t *actor, const actor_field_t *, const ActorFieldValue &value)
{
    // A negative radius is refused, not clamped, so the goal keeps its previous radius. Zero is
    // allowed.
    if (value.number < 0.0f)
        return {"radius must be >= 0", true};
    Actor_SetGoalRadius(&actor->goal.scriptGoal, value.number);
    return {};
}

ActorFieldError StoreGoalHeight(actor_t *actor, const actor_field_t *, const ActorFieldValue &value)
{
    if (value.number < 0.0f)
        return {"height must be >= 0", true};
    Actor_SetGoalHeight(&actor->goal.scriptGoal, value.number);
    return {};
}

ActorFieldError StoreFixedNode(actor_t *actor, const actor_field_t *, const ActorFieldValue &value)
{
    actor->goal.fixednode = value.integer ? 1 : 0;
    // Each write moves the last exposed time back to the lowest int, even when the flag keeps its
    // value.
    actor->combat.lastExposedTime = INT_MIN;
    return {};
}

void PathStartPosGetter(actor_t *actor, const actor_field_t *)
{
    // Without a path the start position has no meaning, so nothing is pushed and the script reads
    // undefined. The two getters below follow the same rule.
    if (Actor_HasPath(actor))
        Scr_AddVector(kInst, actor->navigation.Path.vStartPos);
}

void PathGoalPosGetter(actor_t *actor, const actor_field_t *)
{
    if (Actor_HasPath(actor))
        Scr_AddVector(kInst, actor->navigation.Path.vFinalGoal);
}

void LookaheadNodePosGetter(actor_t *actor, const actor_field_t *)
{
    if (!Actor_HasPath(actor))
        return;
    // The position comes from the path point that lookaheadNextNode selects, not from the member
    // the row points at. The path test above has to come first, since the index is meaningful just
    // for an existing path.
    const path_t &path = actor->navigation.Path;
    ASSERT(path.lookaheadNextNode >= 0 && path.lookaheadNextNode < path.wPathLen);
    Scr_AddVector(kInst, path.pts[path.lookaheadNextNode].vOrigPoint);
}

ActorFieldError StorePathRandomPercent(actor_t *actor, const actor_field_t *, const ActorFieldValue &value)
{
    // Out-of-range values are limited without a report, unlike in StoreClamped: 250 is stored as
    // 200 and -5 as 0.
    actor->navigation.Path.iRandomPercent = std::clamp(value.integer, 0, static_cast<int>(PATH_RANDOM_PERCENT_MAX));
    return {};
}

void LastEnemySightPosGetter(actor_t *actor, const actor_field_t *)
{
    // The valid flag decides, not the vector: after an invalidation the old coordinates remain in
    // the member but are not handed out.
    if (actor->sight.lastEnemySightPosValid)
        Scr_AddVector(kInst, actor->sight.lastenemysightpos);
}

// A vector marks the position valid, anything else invalid.
ActorFieldError StoreLastEnemySightPos(actor_t *actor, const actor_field_t *, const ActorFieldValue &value)
{
    if (value.isVector)
        Vec3Copy(value.vector, actor->sight.lastenemysightpos);
    actor->sight.lastEnemySightPosValid = value.isVector ? 1 : 0;
    return {};
}

// The member is a number into the name table while the row says AF_STRING. The script getter and
// Actor_FieldStringText both come here so that neither takes the number for a string id.
const char *MoveModeName(const actor_t *actor)
{
    const int mode = actor->anim.movemode;
    ASSERT(mode >= 0 && mode < static_cast<int>(std::size(s_moveModeNames)));
    return s_moveModeNames[mode];
}

void MoveModeGetter(actor_t *actor, const actor_field_t *)
{
    Scr_AddString(kInst, MoveModeName(actor));
}

void MaxFaceEnemyDistGetter(actor_t *actor, const actor_field_t *)
{
    // The member holds the squared distance, so the root is taken for the script; a stored 900
    // reads as 30.
    Scr_AddFloat(kInst, std::sqrt(actor->orientation.maxfaceenemydist));
}

ActorFieldError StoreMaxFaceEnemyDist(actor_t *actor, const actor_field_t *, const ActorFieldValue &value)
{
    // Squared on the way in to match the getter: 30 is stored as 900. Code that reads the member
    // directly must compare it with a squared distance.
    actor->orientation.maxfaceenemydist = value.number * value.number;
    return {};
}

const char *StairsStateName(const actor_t *actor)
{
    const int state = actor->Physics.stairsstate;
    ASSERT(state >= 0 && state < static_cast<int>(std::size(s_stairsStateNames)));
    return s_stairsStateNames[state];
}

void StairsStateGetter(actor_t *actor, const actor_field_t *)
{
    Scr_AddString(kInst, StairsStateName(actor));
}

} // namespace

// Doubles as the mark of a read-only row: Actor_FieldIsReadOnly compares the setter with this
// address. A different function for refusing writes would make spawn keys treat the row as
// writable.
void Actor_ReadOnlyField(actor_t *, const actor_field_t *field)
{
    Scr_Errorf(kInst, "actor field %s is read-only", field->name);
}

// Offset and size are taken from the same member, so a row follows the struct when its layout
// changes. The 0 is the mask and means the whole member is the value.
#define AF_ROW(name, member, type, setter, getter, store) \
    {name, offsetof(actor_t, member), sizeof(actor_t::member), type, 0, setter, getter, store}
// A null setter or getter selects the typed store or read for the row's type. The type must
// therefore fit the member unless the row brings its own functions.
#define AF(name, member, type, setter, getter) AF_ROW(name, member, type, setter, getter, nullptr)
// A row whose writes go through its rules.
#define AFS(name, member, type, store, getter) AF_ROW(name, member, type, StoreFromScript, getter, store)
// Several names share the flags word and differ in their bit. The getter is null because the
// generic integer read already applies the mask.
#define AF_BIT(name, bit) \
    {name, offsetof(actor_t, flags), sizeof(uint32_t), AF_INT, bit, StoreFromScript, nullptr, StoreBool}
#define RO Actor_ReadOnlyField
// clang-format off
const actor_field_t aifields[ACTOR_FIELD_COUNT + 1] = {
    AF("type", species, AF_INT, TypeSetter, TypeGetter),
    AF("isdog", species, AF_INT, RO, IsDogGetter),
    AF("isbigdog", species, AF_INT, RO, IsBigDogGetter),
    AFS("accuracy", accuracy, AF_FLOAT, StoreNonNegative, nullptr),
    AF("lookforward", orientation.vLookForward, AF_VECTOR, RO, nullptr),
    AF("lookright", orientation.vLookRight, AF_VECTOR, RO, nullptr),
    AF("lookup", orientation.vLookUp, AF_VECTOR, RO, nullptr),
    AFS("fovcosine", sight.fovcosine, AF_FLOAT, StoreUnitRange, nullptr),
    AFS("fovcosinebusy", sight.fovcosinebusy, AF_FLOAT, StoreUnitRange, nullptr),
    AF("maxsightdistsqrd", sight.maxsightdistsqrd, AF_FLOAT, nullptr, nullptr),
    AF("sightlatency", sight.sightlatency, AF_INT, nullptr, nullptr),
    AF("ignoreclosefoliage", sight.ignoreclosefoliage, AF_INT, nullptr, nullptr),
    AF("interval", navigation.interval, AF_FLOAT, nullptr, nullptr),
    AF("teammovewaittime", navigation.teammovewaittime, AF_INT, RO, nullptr),
    AF("damagetaken", damage.damagetaken, AF_INT, RO, nullptr),
    AF("damagedir", damage.damagedir, AF_VECTOR, RO, nullptr),
    AF("damageyaw", damage.damageyaw, AF_INT, RO, nullptr),
    AF("damagelocation", damage.damagelocation, AF_STRING, RO, nullptr),
    AF("damageweapon", damage.damageweapon, AF_STRING, RO, nullptr),
    AF("damagemod", damage.damagemod, AF_STRING, RO, nullptr),
    AF("proneok", damage.proneok, AF_INT, RO, nullptr),
    AF("walkdist", anim.walkdist, AF_FLOAT, nullptr, nullptr),
    AF("desiredangle", orientation.desiredangle, AF_FLOAT, RO, nullptr),
    AF("pacifist", combat.pacifist, AF_INT, nullptr, nullptr),
    AF_ROW("pacifistwait", combat.pacifistwait, AF_INT, PacifistWaitSetter, PacifistWaitGetter, StorePacifistWait),
    AF("newenemyreactionpos", combat.newenemyreactionpos, AF_VECTOR, RO, nullptr),
    AF("newenemyreaction", combat.newEnemyReaction, AF_BYTE, RO, nullptr),
    AF("newenemyreactiondistsq", combat.newenemyreactiondistsq, AF_FLOAT, nullptr, nullptr),
    AF("goodenemyonly", combat.goodenemyonly, AF_INT, nullptr, nullptr),
    AF("ignoreexplosionevents", combat.ignoreexplosionevents, AF_BYTE, nullptr, nullptr),
    AF("ignoresuppression", ignoresuppression, AF_INT, nullptr, nullptr),
    AF("suppressionwait", suppressionwait, AF_INT, nullptr, nullptr),
    AF("suppressionduration", suppressionduration, AF_INT, nullptr, nullptr),
    AF("suppressionstarttime", suppressionstarttime, AF_INT, RO, nullptr),
    AF("suppressionmeter", suppressionmeter, AF_FLOAT, RO, nullptr),
    AF("aiweapon", aiweapon, AF_STRING, nullptr, nullptr),
    AF("dontavoidplayer", navigation.dontavoidplayer, AF_INT, nullptr, nullptr),
    AFS("grenadeawareness", combat.grenadeawareness, AF_FLOAT, StoreUnitRange, nullptr),
    AF("grenade", combat.grenade, AF_ENTHANDLE, RO, nullptr),
    AF("grenadeammo", combat.grenadeammo, AF_INT, nullptr, nullptr),
    AF("grenadethrowback", combat.grenadethrowback, AF_INT, nullptr, nullptr),
    AF("favoriteenemy", combat.favoriteenemy, AF_SENTIENTHANDLE, nullptr, nullptr),
    AF("highlyawareradius", combat.highlyawareradius, AF_FLOAT, nullptr, nullptr),
    AF("allowpain", damage.allowpain, AF_BYTE, nullptr, nullptr),
    AF("blockingpain", damage.blockingpain, AF_BYTE, nullptr, nullptr),
    AF("allowdeath", damage.allowdeath, AF_BYTE, nullptr, nullptr),
    AF("diequietly", damage.diequietly, AF_BYTE, nullptr, nullptr),
    AF("minpaindamage", damage.minpaindamage, AF_INT, nullptr, nullptr),
    AF("forceragdollimmediate", damage.forceragdollimmediate, AF_BYTE, nullptr, nullptr),
    AF("delayeddeath", damage.delayeddeath, AF_BYTE, nullptr, nullptr),
    AF("providecoveringfire", combat.providecoveringfire, AF_BYTE, nullptr, nullptr),
    AF("doingambush", combat.doingambush, AF_BYTE, nullptr, nullptr),
    AF("combatmode", combat.combatmode, AF_INT, CombatModeSetter, CombatModeGetter),
    AF("canflank", combat.canflank, AF_BYTE, nullptr, nullptr),
    AF("iswounded", combat.iswounded, AF_BYTE, nullptr, nullptr),
    AF("alertlevel", combat.alertlevel, AF_INT, AlertLevelSetter, AlertLevelGetter),
    AF("alertlevelint", combat.alertlevel, AF_INT, nullptr, nullptr),
    AF_BIT("ignoretriggers", ACTOR_FLAG_IGNORE_TRIGGERS),
    AF_BIT("pushable", ACTOR_FLAG_PUSHABLE),
    AF_BIT("ikpriority", ACTOR_FLAG_IK_PRIORITY),
    AF("dropweapon", damage.dropweapon, AF_INT, nullptr, nullptr),
    AF("drawoncompass", combat.drawoncompass, AF_INT, nullptr, nullptr),
    AF("activatecrosshair", combat.activatecrosshair, AF_INT, nullptr, nullptr),
    AF("groundtype", Physics.groundtype, AF_STRING, RO, GroundTypeGetter),
    AF("scriptstate", scriptstate, AF_STRING, RO, nullptr),
    AF("lastscriptstate", lastscriptstate, AF_STRING, RO, nullptr),
    AF("statechangereason", statechangereason, AF_STRING, RO, nullptr),
    AFS("goalradius", goal.scriptGoal.radius, AF_FLOAT, StoreGoalRadius, nullptr),
    AFS("goalheight", goal.scriptGoal.height, AF_FLOAT, StoreGoalHeight, nullptr),
    AF("goalpos", goal.codeGoal.pos, AF_VECTOR, RO, nullptr),
    AF("nodeoffsetpos", navigation.nodeoffsetpos, AF_VECTOR, RO, nullptr),
    AF("ignoreforfixednodesafecheck", goal.ignoreforfixednodesafecheck, AF_BYTE, nullptr, nullptr),
    AFS("fixednode", goal.fixednode, AF_BYTE, StoreFixedNode, nullptr),
    AFS("fixednodesaferadius", goal.fixednodesaferadius, AF_FLOAT, StoreNonNegative, nullptr),
    AF("pathstartpos", navigation.Path.vStartPos, AF_VECTOR, RO, PathStartPosGetter),
    AF("pathgoalpos", navigation.Path.vFinalGoal, AF_VECTOR, RO, PathGoalPosGetter),
    AFS("pathrandompercent", navigation.Path.iRandomPercent, AF_INT, StorePathRandomPercent, nullptr),
    AF("usechokepoints", navigation.Path.bUseChokePoints, AF_INT, nullptr, nullptr),
    AF("stopanimdistsq", navigation.Path.fStopAnimDistSq, AF_FLOAT, nullptr, nullptr),
    AFS("lastenemysightpos", sight.lastenemysightpos, AF_VECTOR, StoreLastEnemySightPos, LastEnemySightPosGetter),
    AF("pathenemylookahead", combat.pathenemylookahead, AF_FLOAT, nullptr, nullptr),
    AFS("pathenemyfightdist", combat.pathenemyfightdist, AF_FLOAT, StoreNonNegative, nullptr),
    AF("meleeattackdist", combat.meleeattackdist, AF_FLOAT, nullptr, nullptr),
    AF("movemode", anim.movemode, AF_STRING, RO, MoveModeGetter),
    AF("usecombatscriptatcover", anim.usecombatscriptatcover, AF_BYTE, nullptr, nullptr),
    AF("safetochangescript", anim.safetochangescript, AF_BYTE, nullptr, nullptr),
    AF("keepclaimednode", keepclaimednode, AF_BYTE, nullptr, nullptr),
    AF("keepclaimednodeifvalid", keepclaimednodeifvalid, AF_BYTE, nullptr, nullptr),
    AF("coversearchinterval", coversearchinterval, AF_INT, nullptr, nullptr),
    AF("nododgemove", navigation.nododgemove, AF_BYTE, nullptr, nullptr),
    AF("leanamount", navigation.leanamount, AF_FLOAT, nullptr, nullptr),
    AFS("badplaceawareness", badplaceawareness, AF_FLOAT, StoreUnitRange, nullptr),
    AF("nogrenadereturnthrow", combat.nogrenadereturnthrow, AF_BYTE, nullptr, nullptr),
    AF("goodshootpos", combat.goodshootpos, AF_VECTOR, nullptr, nullptr),
    AF("goodshootposvalid", combat.goodshootposvalid, AF_INT, nullptr, nullptr),
    AF("flashbangimmunity", combat.flashbangimmunity, AF_INT, nullptr, nullptr),
    AF("lookaheaddir", navigation.Path.lookaheadDir, AF_VECTOR, RO, nullptr),
    AF("lookaheaddist", navigation.Path.fLookaheadDist, AF_FLOAT, RO, nullptr),
    AF("lookaheadnodepos", navigation.Path.vLastLookaheadPos, AF_VECTOR, RO, LookaheadNodePosGetter),
    AF("prevanimdelta", Physics.prevanimdelta, AF_VECTOR, RO, nullptr),
    AF("exposedduration", combat.exposedduration, AF_INT, nullptr, nullptr),
    AF("requestarrivalnotify", requestarrivalnotify, AF_INT, nullptr, nullptr),
    AF("finalaccuracy", finalaccuracy, AF_FLOAT, RO, nullptr),
    AF("noattackeraccuracymod", combat.noattackeraccuracymod, AF_BYTE, nullptr, nullptr),
    AFS("maxfaceenemydist", orientation.maxfaceenemydist, AF_FLOAT, StoreMaxFaceEnemyDist, MaxFaceEnemyDistGetter),
    AF("stairsstate", Physics.stairsstate, AF_STRING, RO, StairsStateGetter),
    AF("facemotion", orientation.facemotion, AF_BYTE, RO, nullptr),
    AF("relativedir", orientation.relativedir, AF_BYTE, RO, nullptr),
    AF("gunblockedbywall", orientation.gunblockedbywall, AF_BYTE, RO, nullptr),
    AF("fixedlinkyawonly", orientation.bFixedLinkYawOnly, AF_INT, nullptr, nullptr),
    AF("weaponaccuracy", weaponaccuracy, AF_FLOAT, RO, nullptr),
    AF("goalangle", goal.scriptGoal.angle, AF_VECTOR, RO, nullptr),
    AF("animtranslationscale", anim.animtranslationscale, AF_FLOAT, nullptr, nullptr),
    {nullptr, 0, 0, AF_INT, 0, nullptr, nullptr, nullptr},
};
// clang-format on
#undef RO
#undef AF_BIT
#undef AFS
#undef AF
#undef AF_ROW

// The position of a row is the number the script system hands back later, so registration and
// lookup must use the same table order. The loop ends at the closing row with the null name.
void Actor_RegisterScriptFields()
{
    for (unsigned int row = 0; aifields[row].name; ++row) {
        // The row number and the id bits are joined with an or, so a row that reached into the
        // masked bits could no longer be told apart from them.
        ASSERT(!(row & ENTFIELD_MASK) && row <= 0xffff);
        Scr_AddClassField(kInst, CLASS_NUM_ENTITY, aifields[row].name, row | ACTOR_FIELD_ID_BITS);
    }
}

// Expects the plain table position, without the id bits added at registration. The row is passed
// along to the setter so that one function, such as StoreFromScript, can serve many rows.
void Scr_SetActorField(actor_t *actor, int row)
{
    ASSERT(row >= 0 && row < static_cast<int>(ACTOR_FIELD_COUNT));
    const actor_field_t *field = &aifields[row];
    if (field->setter)
        field->setter(actor, field);
    else
        StoreGenericField(actor, field);
}

void Scr_GetActorField(actor_t *actor, int row)
{
    // The limit leaves out the closing row, which has no name or member behind it.
    ASSERT(row >= 0 && row < static_cast<int>(ACTOR_FIELD_COUNT));
    const actor_field_t *field = &aifields[row];
    if (field->getter)
        field->getter(actor, field);
    else
        PushGenericField(actor, field);
}

bool Actor_FieldIsReadOnly(const actor_field_t *field)
{
    return field->setter == Actor_ReadOnlyField;
}

// Kinds that differ in storage can share a name: a handle and an entity both give "entnum". An
// unknown type gives null, which the caller has to expect.
const char *Actor_FieldTypeName(int type)
{
    switch (type) {
    case AF_INT:
        return "int";
    case AF_SHORT:
        return "short";
    case AF_BYTE:
        return "byte";
    case AF_FLOAT:
        return "float";
    case AF_STRING:
    case AF_MODEL:
        return "string";
    case AF_VECTOR:
        return "vector";
    case AF_ENTITY:
    case AF_ENTHANDLE:
        return "entnum";
    case AF_ACTOR:
        return "actor";
    case AF_SENTIENT:
    case AF_SENTIENTHANDLE:
        return "sentient";
    case AF_CLIENT:
        return "clientnum";
    case AF_PATHNODE:
        return "pathnode";
    case AF_ACTORGROUP:
        return "actorgroup";
    default:
        return nullptr;
    }
}

// The width comes from the row's size, not its type. Bytes read as 0 to 255, while two-byte
// members keep their sign, so the bytes FF FF give -1.
int Actor_FieldIntValue(const uint8_t *base, const actor_field_t *field)
{
    const uint8_t *at = base + field->ofs;
    int value = 0;
    if (field->size == 1) {
        value = *at;
    } else if (field->size == 2) {
        int16_t v;
        // Copied instead of read through a cast pointer, which avoids any demand on alignment or
        // on the member's declared type.
        std::memcpy(&v, at, sizeof(v));
        value = v;
    } else {
        ASSERT(field->size == 4);
        std::memcpy(&value, at, sizeof(value));
    }
    // A masked row answers whether its bit is set, not the bit's value: with word 6 and mask 4 the
    // result is 1, not 4.
    if (field->mask)
        return (static_cast<uint32_t>(value) & field->mask) ? 1 : 0;
    return value;
}

// The counterpart of Actor_FieldIntValue. Narrow members keep the low bits of the value, so 256
// written to a byte leaves 0.
void Actor_SetFieldIntValue(uint8_t *base, const actor_field_t *field, int value)
{
    uint8_t *at = base + field->ofs;
    if (field->size == 1) {
        *at = static_cast<uint8_t>(value);
    } else if (field->size == 2) {
        const int16_t v = static_cast<int16_t>(value);
        std::memcpy(at, &v, sizeof(v));
    } else {
        ASSERT(field->size == 4);
        // Reads the word first so that the other bits survive: word 10 with mask 2 and value 0
        // becomes 8, and value 1 brings it back to 10. The mask is applied to four-byte members
        // alone.
        if (field->mask) {
            uint32_t word;
            std::memcpy(&word, at, sizeof(word));
            value = static_cast<int>(value ? (word | field->mask) : (word & ~field->mask));
        }
        std::memcpy(at, &value, sizeof(value));
    }
}

// The checked entrance for a value from a script or a spawn key. A row with a store function gets
// its finite test here and its own rules after that; a row without one is written plainly.
ActorFieldError Actor_StoreFieldValue(actor_t *actor, const actor_field_t *field, const ActorFieldValue &value)
{
    if (!field->store)
        return Actor_StorePlainValue(reinterpret_cast<uint8_t *>(actor), field, value);
    // "pacifistwait" is typed as an integer but its store reads the number, so going by the type
    // alone would let an infinite or NaN time through.
    const bool readsNumber = field->type == AF_FLOAT || field->store == StorePacifistWait;
    // Vector components are tested just when a vector was given; otherwise they carry nothing the
    // store would copy.
    if ((readsNumber && !std::isfinite(value.number)) || (field->type == AF_VECTOR && value.isVector && !Vec3IsFinite(value.vector)))
        return NotFinite(field);
    return field->store(actor, field, value);
}

// Works on raw bytes and the row's offset, so it needs no script argument. The member is left
// untouched when an error comes back.
ActorFieldError Actor_StorePlainValue(uint8_t *base, const actor_field_t *field, const ActorFieldValue &value)
{
    uint8_t *at = base + field->ofs;
    switch (field->type) {
    case AF_INT:
    case AF_SHORT:
    case AF_BYTE:
        Actor_SetFieldIntValue(base, field, value.integer);
        break;
    case AF_FLOAT:
        // The test is repeated here because rows without a store function skip the one in
        // Actor_StoreFieldValue, and the script's generic store calls this directly.
        if (!std::isfinite(value.number))
            return NotFinite(field);
        std::memcpy(at, &value.number, sizeof(value.number));
        break;
    case AF_VECTOR:
        if (!Vec3IsFinite(value.vector))
            return NotFinite(field);
        std::memcpy(at, value.vector, sizeof(value.vector));
        break;
    // Strings and handles cannot be written as plain bytes here; their callers deal with them
    // before this point.
    default:
        ASSERT_MSG(false, "actor field %s is no number or vector", field->name);
        break;
    }
    return {};
}

// Seconds become whole milliseconds by adding a half and taking the floor, in double to keep the
// fraction exact enough: 1.5 gives 1500 and -0.25 gives -250.
void Actor_SetPacifistWait(actor_t *actor, float seconds)
{
    // The small bias keeps a value that lands on a half rounding up; out-of-range values saturate.
    const double ms = std::floor(static_cast<double>(seconds) * 1000.0 + 0x1p-30 + 0.5);
    // Written as a negated comparison so that NaN enters this branch too. NaN differs from itself,
    // so ms == ms separates the cases: NaN stores 0, a value too low stores INT_MIN.
    if (!(ms > INT_MIN))
        actor->combat.pacifistwait = ms == ms ? INT_MIN : 0;
    else
        actor->combat.pacifistwait = ms < INT_MAX ? static_cast<int>(ms) : INT_MAX;
}

float Actor_PacifistWaitSeconds(const actor_t *actor)
{
    return static_cast<float>(actor->combat.pacifistwait) * 0.001f;
}

// Gives the value a script would see without pushing it. The two dog rows share the species
// member, so a raw read would return the species number instead of 0 or 1.
int Actor_FieldIntText(const actor_t *actor, const actor_field_t *field)
{
    if (field->getter == IsDogGetter)
        return IsDog(actor);
    if (field->getter == IsBigDogGetter)
        return IsBigDog(actor);
    return Actor_FieldIntValue(reinterpret_cast<const uint8_t *>(actor), field);
}

// Three string rows have a number behind them and are recognised by their getters before the
// member is taken for a string id. The result is null for an empty string or ground type 0, so
// callers must test it.
const char *Actor_FieldStringText(const actor_t *actor, const actor_field_t *field)
{
    ASSERT(field->type == AF_STRING);
    if (field->getter == GroundTypeGetter)
        return GroundTypeName(actor);
    if (field->getter == MoveModeGetter)
        return MoveModeName(actor);
    if (field->getter == StairsStateGetter)
        return StairsStateName(actor);
    uint16_t value;
    std::memcpy(&value, reinterpret_cast<const uint8_t *>(actor) + field->ofs, sizeof(value));
    return value ? SL_ConvertToString(value) : nullptr;
}

// The index a named row's text names, -1 for none.
static int Actor_NamedIntIndex(const actor_field_t *field, const char *name)
{
    // The setter's address tells which name table belongs to the row. The row has to be one that
    // Actor_IsNamedIntField accepts.
    if (field->setter == TypeSetter)
        return SpeciesForName(name);
    if (field->setter == CombatModeSetter)
        return IndexOfName(s_combatModeNames, name);
    ASSERT(field->setter == AlertLevelSetter);
    return IndexOfName(s_alertLevelNames, name);
}

// One key's text into its row; the row's refusal text, null when it took the value. Numbers are
// read as the C library reads them, a vector as "%f %f %f"; the row's store refuses what is not
// finite.
static const char *Actor_StoreFieldText(actor_t *actor, const actor_field_t *field, const char *value)
{
    // Comes before the switch because these rows are AF_INT as well, and atoi would turn a name
    // like "ambush" into 0.
    if (Actor_IsNamedIntField(field)) {
        return Actor_SetNamedIntField(actor, field, Actor_NamedIntIndex(field, value))
                   ? nullptr
                   : Actor_UnknownNameError(field, value);
    }
    ActorFieldValue number;
    switch (field->type) {
    case AF_INT:
    case AF_SHORT:
    case AF_BYTE:
    case AF_FLOAT:
        // Both forms are filled because the row's store decides which one counts. For
        // "pacifistwait" the text "0.25" gives integer 0 and number 0.25, and the store makes 250
        // ms of the latter.
        number.integer = std::atoi(value);
        number.number = static_cast<float>(std::atof(value));
        // The param flag is dropped, as there is no script argument to blame. A clamp returns its
        // text too, although the clamped value has been stored.
        return Actor_StoreFieldValue(actor, field, number).text;
    case AF_VECTOR:
        // Scanning stops at the first part that is no number, so components after it keep what
        // they held before.
        std::sscanf(value, "%f %f %f", &number.vector[0], &number.vector[1], &number.vector[2]);
        return Actor_StoreFieldValue(actor, field, number).text;
    case AF_STRING:
        // A string row with a setter has no plain id to replace, so its text is passed over.
        if (!field->setter)
            SL_ReplaceString(Member<uint16_t>(actor, field), value);
        return nullptr;
    // Handle rows have no text form; their keys are dropped without a message.
    default:
        return nullptr;
    }
}

void Actor_PrintFieldError(conChannel_t channel, const char *text)
{
    if (!text)
        return;
    const size_t len = std::strlen(text);
    // Some error texts end in a line break and others do not, so one is added just where it is
    // missing. The text goes in as an argument, which keeps percent signs from a map's value from
    // acting as format codes.
    Com_PrintError(channel, len && text[len - 1] == '\n' ? "%s" : "%s\n", text);
}

// Keys are applied in their stored order, so with a repeated key the later value is written over
// the earlier one. A key that matches no row is passed over without a message.
void Actor_ParseSpawnFields(const SpawnVar *spawnVar, actor_t *actor)
{
    for (int i = 0; i < spawnVar->numSpawnVars; ++i) {
        const char *key = spawnVar->spawnVars[i][0];
        const char *value = spawnVar->spawnVars[i][1];
        for (const actor_field_t *field = aifields; field->name; ++field) {
            if (I_stricmp(field->name, key))
                continue;
            // Keys of read-only rows are skipped silently here, whereas a script that writes one
            // gets an error.
            if (!Actor_FieldIsReadOnly(field)) {
                Actor_PrintFieldError(CON_CHANNEL_AI, Actor_StoreFieldText(actor, field, value));
            }
            break;
        }
    }
}

// These rows hold a number but are written by name. "alertlevelint" is not among them: it has no
// setter and takes the number itself.
bool Actor_IsNamedIntField(const actor_field_t *field)
{
    return field->setter == TypeSetter || field->setter == CombatModeSetter || field->setter == AlertLevelSetter;
}

// The index may be -1 or too large; the set functions test it and return false with the actor
// unchanged.
bool Actor_SetNamedIntField(actor_t *actor, const actor_field_t *field, int index)
{
    if (field->setter == TypeSetter)
        return Actor_SetSpecies(actor, index);
    if (field->setter == CombatModeSetter)
        return Actor_SetCombatMode(actor, index);
    ASSERT(field->setter == AlertLevelSetter);
    return Actor_SetAlertLevel(actor, index);
}

// Takes just the three named rows. The texts end in a line break, which Actor_PrintFieldError
// allows for.
const char *Actor_UnknownNameError(const actor_field_t *field, const char *name)
{
    if (field->setter == TypeSetter)
        return va("unknown type '%s', should be human, dog, bigdog, zombie, zombie_dog\n", name);
    if (field->setter == CombatModeSetter)
        return va("unknown combat mode '%s', should be cover, no_cover, ambush_nodes_only, ambush, "
                  "exposed_nodes_only or any_exposed_nodes_only\n",
                  name);
    ASSERT(field->setter == AlertLevelSetter);
    return va("unknown alert level '%s'\n", name);
}

bool Actor_SetSpecies(actor_t *actor, int species)
{
    // Tested before the first write, so a refused species leaves actor and entity as they were.
    if (species < 0 || species >= MAX_AI_SPECIES)
        return false;
    game_entity_t *ent = actor->ent;
    actor->species = species;
    // The entity's state carries its own copy of the species. Writing the actor's member directly
    // would leave the two different.
    ent->s.lerp.u.actor.species = species;
    // Big dogs block the paths of others while they stand on them.
    if (species == AI_SPECIES_BIGDOG)
        ent->flags |= FL_DYNAMIC_PATH_BLOCKER;
    // Comes last, so the update finds the new species in both places.
    G_UpdateEntityDObj(ent);
    return true;
}

bool Actor_SetCombatMode(actor_t *actor, int mode)
{
    if (mode < 0 || mode >= static_cast<int>(std::size(s_combatModeNames)))
        return false;
    actor->combat.combatmode = mode;
    // Derived from the mode: 3 and 4 set it, the others clear it. The field "doingambush" can also
    // be written by itself, and the next change of mode overwrites that value.
    actor->combat.doingambush = mode == COMBAT_MODE_AMBUSH || mode == COMBAT_MODE_AMBUSH_NODES_ONLY;
    return true;
}

// The range is enforced for names and indices that come this way; a number written through
// "alertlevelint" goes to the member without this test.
bool Actor_SetAlertLevel(actor_t *actor, int level)
{
    if (level < 0 || level >= static_cast<int>(std::size(s_alertLevelNames)))
        return false;
    actor->combat.alertlevel = level;
    return true;
}
