/*
 * Turns the map's entity text into client-only entities and volume tables, and gives those
 * entities back when they are freed. A spawn pass skips the world block and hands the later ones
 * to CG_CallSpawn, which picks a path by class name. Entities come from CG_Spawn, take their keys
 * in CG_ParseSpawnFields and are then finished as a script mover, destructible or trigger, so the
 * finishing steps can rely on origin, angles and model being filled in. Volumes take no entity
 * slot: they go into global arrays that the local clients share, while entity slots and the map
 * count are kept per local client.
 */
#include "cgame/cg_spawn.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cgame/cg_destructible.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_main.h"
#include "cgame/cg_undertow.h"
#include "cgame/cg_zero_gravity.h"
#include "cgame/cscr_anim.h"
#include "cgame/cscr_entities.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cscr_structs.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_destructible_def.h"
#include "game/g_spawnvars.h"
#include "game/g_vehicle_path_nodes.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "sound/snd_queue.h"
#include "cgame/cg_sound.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "xanim/xmodel_utils.h"
#include "bgame/bg_entity_state.h"

// Entries below this count are filled; SpawnOcclusionOverride raises it after the box has been
// written.
int32_t num_occlusion_overrides;
cg_occlusion_override_t occlusion_overrides[CG_MAX_OCCLUSION_OVERRIDES];

int32_t num_undertow_volumes;
UndertowVolume undertow_volumes[MAX_UNDERTOW_VOLUMES];

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr int kChannelSpawn = 26;
constexpr int kChannelError = 1;
constexpr int kChannelList = 25;
constexpr int kSpawnflagClientSide = 0x2;
// Either bit is enough to make a trigger class the client's: 0x80 alone, 0x800 alone or both pass
// the mask test in CG_CallSpawn.
constexpr int kSpawnflagsClientTrigger = 0x80 | 0x800;
constexpr int kSpawnflagsNoDefaultContents = 0x08;
constexpr int kSpawnflagsWaitNone = 0x40;
// These two indexes pass as trigger models although they need not be below the map's submodel
// count, so their bounds must not be asked of CM_ModelBounds.
constexpr uint32_t kBrushModelSpecialA = 0x3FFF;
constexpr uint32_t kBrushModelSpecialB = 0x4000;

// Slots in use right after the map's spawn pass, per local client; entities that scripts create
// later are not added.
int s_mapFakeEnts[MAX_LOCAL_CLIENTS];

// The brush model a "*N" text names; -1 when the text names none.
int BrushModelOfText(const char *text)
{
    // A lone "*" is refused here, since strtol would read its empty remainder as 0 and name the
    // world model.
    if (text[0] != '*' || !text[1])
        return -1;
    char *end = nullptr;
    const long n = std::strtol(text + 1, &end, 10);
    // The whole remainder must be a number that fits the 16-bit index field: "*12" gives 12, while
    // "*12x", "*-3" and "*70000" give -1.
    if (*end || n < 0 || n > 0xFFFF)
        return -1;
    return static_cast<int>(n);
}

// Replaces a string reference held in an entity field. Before the string table is up the field is
// left alone.
void SetScriptString(uint16_t *field, const char *text)
{
    if (!gScrStringGlob.inited)
        return;
    // The new reference is taken before the old one is dropped, so setting the same text again
    // cannot free the string in between.
    const unsigned int value = SL_GetString(text, 0);
    if (*field)
        SL_RemoveRefToString(*field);
    *field = static_cast<uint16_t>(value);
}

// Stores either kind of model in the same index field: "*5" becomes brush model 5, and another
// text is looked up among the precached models. A name that is not found leaves the index as it
// was.
void SetModelField(int localClientNum, centity_t *cent, const char *value)
{
    const int brush = BrushModelOfText(value);
    if (brush >= 0) {
        cent->nextState.index = static_cast<uint16_t>(brush);
        return;
    }
    const int model = CG_FindModelIndex(value, localClientNum);
    if (model <= 0) {
        Com_Printf(kChannelSpawn, "CG_ParseSpawnFields: model '%s' was not precached, key skipped\n", value);
        return;
    }
    cent->nextState.index = static_cast<uint16_t>(model);
    cent->flags |= CENT_FLAG_NEXT_VALID;
}

// A key the client scripts know as an entity field goes to the entity's script object.
void SetScriptField(int localClientNum, const centity_t *cent, const char *key, const char *value)
{
    (void)localClientNum;
    if (!Scr_IsSystemRunning(kInst))
        return;
    // An id of 0 means the client scripts have no such field, and the key is dropped without a
    // message.
    if (const unsigned int id = CG_SetEntityScriptVariableInternal(key, value))
        Scr_SetDynamicEntityField(kInst, cent->nextState.number, CLASS_NUM_ENTITY, id);
}

// Clears the whole trajectory before setting its base, so no time or delta from an earlier use can
// move the entity.
void SetStationaryTrajectory(trajectory_t *tr, const vec3_t base)
{
    *tr = trajectory_t{};
    Vec3Copy(base, tr->trBase);
}

bool AcceptedBrushModel(uint32_t index)
{
    return index < cm.numSubModels || index == kBrushModelSpecialA || index == kBrushModelSpecialB;
}

// The brush model and bounds of a client trigger; false (the entity freed) when the model is
// not the map's.
bool SetupTriggerBrushModel(int localClientNum, centity_t *cent, const vec3_t *bounds)
{
    const uint32_t index = cent->nextState.index;
    if (!(cent->flags & CENT_FLAG_NEXT_VALID) || !AcceptedBrushModel(index)) {
        Com_PrintError(kChannelError, "Killing trigger at (%f %f %f) because the brush model is invalid.\n",
                       cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2]);
        // Client-only entities are numbered after the snapshot entities, so subtracting that count
        // gives back the slot index CG_FreeFakeEntity expects.
        CG_FreeFakeEntity(localClientNum, cent->nextState.number - CG_MAX_SNAPSHOT_ENTITIES);
        return false;
    }
    vec3_t mins, maxs;
    if (bounds) {
        Vec3Copy(bounds[0], mins);
        Vec3Copy(bounds[1], maxs);
    } else if (index < cm.numSubModels) {
        CM_ModelBounds(index, mins, maxs);
    } else {
        // One of the two special indexes without explicit bounds gets a box of no size at the
        // origin.
        Vec3Clear(mins);
        Vec3Clear(maxs);
    }
    Vec3Copy(mins, cent->pose.u.general.mins);
    Vec3Copy(maxs, cent->pose.u.general.maxs);
    // The local bounds stay in the pose and the world box is derived from them. A trigger_radius
    // at (100 0 0) with radius 64 and height 128 gets absMin (36 -64 0) and absMax (164 64 128).
    Vec3Add(cent->pose.origin, mins, cent->pose.absMin);
    Vec3Add(cent->pose.origin, maxs, cent->pose.absMax);
    cent->nextState.solid = CG_SOLID_BMODEL;
    // Both the previous and the next state get the flags, so the trigger is neither solid nor
    // drawn whichever of the two is read.
    cent->prevState.eFlags |= (EF_NONSOLID | EF_NODRAW);
    cent->nextState.lerp.eFlags |= (EF_NONSOLID | EF_NODRAW);
    return true;
}

// Builds the mask from a base bit plus one bit per spawnflag. Spawnflags 0x11 give 0x40000000 |
// 0x40000 | 8 = 0x40040008, and 0x0A gives just 0x80000 because 0x08 leaves out the base bit.
int TriggerContents(centity_t *cent, int spawnflags)
{
    int contents = (spawnflags & kSpawnflagsNoDefaultContents) ? 0 : 0x40000000;
    if (spawnflags & 0x01)
        contents |= 0x40000;
    if (spawnflags & 0x02)
        contents |= 0x80000;
    if (spawnflags & 0x04)
        contents |= 0x100000;
    if (spawnflags & 0x10)
        contents |= 8;
    if (spawnflags & kSpawnflagsWaitNone)
        cent->flags |= CENT_FLAG_TRIGGER_TOUCH_SCRIPT;
    // What may touch the trigger.
    cent->scriptLooks.triggerClassMask = static_cast<uint32_t>(contents);
    return contents;
}

// A required dimension of a trigger; its absence is a drop error naming the trigger's place.
float TriggerDimension(const SpawnVar *spawnVar, const centity_t *cent, const char *key, const char *classname)
{
    float value = 0.0f;
    // The "0" default does not excuse a missing key; a key that is present with the value 0 is
    // accepted.
    if (!SpawnVar_GetFloat(spawnVar, key, "0", &value))
        Com_Error(ERR_DROP, "\x15%s not specified for %s at (%g %g %g)", key, classname, cent->pose.origin[0],
                  cent->pose.origin[1], cent->pose.origin[2]);
    return value;
}

// A missing "wait" reads as 0 and so sets the touch flag; "wait" "0.5" leaves the flag as it was.
// TriggerContents can still set it through spawnflag 0x40.
void ApplyWait(const SpawnVar *spawnVar, centity_t *cent)
{
    float wait = 0.0f;
    SpawnVar_GetFloat(spawnVar, "wait", "0", &wait);
    if (wait <= 0.0f)
        cent->flags |= CENT_FLAG_TRIGGER_TOUCH_SCRIPT;
}

// Allocates and parses first, because the checks that follow read the entity's origin and index.
// The client trigger flag is set last, once the model has been accepted, so a rejected trigger
// never carries it.
void SpawnTrigger(int localClientNum, const SpawnVar *spawnVar, const char *classname, int spawnflags)
{
    centity_t *cent = CG_Spawn(localClientNum);
    CG_ParseSpawnFields(spawnVar, localClientNum, cent, false);
    if (!std::strcmp(classname, "trigger_multiple")) {
        ApplyWait(spawnVar, cent);
        if (!SetupTriggerBrushModel(localClientNum, cent, nullptr))
            return;
        TriggerContents(cent, spawnflags);
        cent->flags |= CENT_FLAG_CLIENT_TRIGGER;
    } else if (!std::strcmp(classname, "trigger_radius")) {
        const float radius = TriggerDimension(spawnVar, cent, "radius", classname);
        const float height = TriggerDimension(spawnVar, cent, "height", classname);
        // The cylinder stands on its origin: its box runs from 0 up to the height and by the
        // radius to each side.
        const vec3_t bounds[2] = {{-radius, -radius, 0.0f}, {radius, radius, height}};
        if (!SetupTriggerBrushModel(localClientNum, cent, bounds))
            return;
        ApplyWait(spawnVar, cent);
        TriggerContents(cent, spawnflags);
        // Sets one shape flag and clears the other, so the trigger cannot count as both a cylinder
        // and a box.
        cent->flags = (cent->flags | CENT_FLAG_CLIENT_TRIGGER | CG_CENT_FLAG_CYLINDER_TRIGGER) & ~CENT_FLAG_TRIGGER_BOX;
    } else if (!std::strcmp(classname, "trigger_box")) {
        const float width = TriggerDimension(spawnVar, cent, "width", classname);
        const float length = TriggerDimension(spawnVar, cent, "length", classname);
        const float height = TriggerDimension(spawnVar, cent, "height", classname);
        // Unlike the cylinder, the box is centred on its origin. Width 100, length 40 and height
        // 60 give (-50 -20 -30) to (50 20 30).
        const vec3_t bounds[2] = {{-width * 0.5f, -length * 0.5f, -height * 0.5f},
                                  {width * 0.5f, length * 0.5f, height * 0.5f}};
        if (!SetupTriggerBrushModel(localClientNum, cent, bounds))
            return;
        ApplyWait(spawnVar, cent);
        TriggerContents(cent, spawnflags);
        cent->flags = (cent->flags | CENT_FLAG_CLIENT_TRIGGER | CENT_FLAG_TRIGGER_BOX) & ~CG_CENT_FLAG_CYLINDER_TRIGGER;
    } else if (!std::strcmp(classname, "trigger_once")) {
        if (!SetupTriggerBrushModel(localClientNum, cent, nullptr))
            return;
        // Forcing the 0x40 flag makes TriggerContents set the touch flag whatever the map's own
        // spawnflags say; "wait" is not read for this class.
        TriggerContents(cent, spawnflags | kSpawnflagsWaitNone);
        cent->flags |= CENT_FLAG_CLIENT_TRIGGER;
    } else {
        // Another class with the client trigger flags is no trigger of the client.
        CG_FreeFakeEntity(localClientNum, cent->nextState.number - CG_MAX_SNAPSHOT_ENTITIES);
    }
}

bool IsClientTriggerClass(const char *classname)
{
    return !std::strcmp(classname, "trigger_multiple") || !std::strcmp(classname, "trigger_radius") ||
           !std::strcmp(classname, "trigger_box") || !std::strcmp(classname, "trigger_once");
}

// The world box of a volume's brush model at its origin; false when "model" names none of the map's.
bool VolumeBox(const SpawnVar *spawnVar, vec3_t mins, vec3_t maxs, int *modelOut)
{
    const char *model;
    SpawnVar_GetString(spawnVar, "model", "", &model);
    const int brush = BrushModelOfText(model);
    // CM_ModelBounds must get an index below numSubModels, so the two special trigger indexes are
    // not accepted for volumes. On this path mins and maxs are left unwritten.
    if (brush < 0 || static_cast<uint32_t>(brush) >= cm.numSubModels)
        return false;
    const char *originText;
    vec3_t origin;
    SpawnVar_GetString(spawnVar, "origin", "0 0 0", &originText);
    SpawnVar_ParseVector(spawnVar, "origin", originText, origin);
    CM_ModelBounds(brush, mins, maxs);
    // The model's bounds are relative to its origin: -16 to 16 on an axis with origin 100 becomes
    // 84 to 116.
    Vec3Add(mins, origin, mins);
    Vec3Add(maxs, origin, maxs);
    if (modelOut)
        *modelOut = brush;
    return true;
}

void SpawnOcclusionOverride(const SpawnVar *spawnVar)
{
    if (num_occlusion_overrides >= CG_MAX_OCCLUSION_OVERRIDES)
        return;
    // The box is written straight into the next free entry. If VolumeBox fails the count stays put
    // and the next volume reuses the entry.
    cg_occlusion_override_t &entry = occlusion_overrides[num_occlusion_overrides];
    if (VolumeBox(spawnVar, entry.mins, entry.maxs, nullptr))
        ++num_occlusion_overrides;
}

// Only an info_volume with a model, a targetname and "gravity" somewhere in its script_string
// becomes a zero gravity volume; others are ignored.
void SpawnInfoVolume(const SpawnVar *spawnVar)
{
    const char *targetname, *scriptString, *model;
    if (!SpawnVar_GetString(spawnVar, "model", "", &model) ||
        !SpawnVar_GetString(spawnVar, "targetname", "", &targetname))
        return;
    SpawnVar_GetString(spawnVar, "script_string", "", &scriptString);
    if (!std::strstr(scriptString, "gravity"))
        return;
    vec3_t mins, maxs;
    if (!VolumeBox(spawnVar, mins, maxs, nullptr) || !CG_AddZeroGravityVolume(targetname, mins, maxs))
        return;
    // Relies on CG_AddZeroGravityVolume appending, so the volume just added is the last one.
    // "airlock" anywhere in the targetname marks it for the first search in
    // CG_PointInGravityVolume.
    zero_gravity_volumes[num_zero_gravity_volumes - 1].airlock = std::strstr(targetname, "airlock") != nullptr;
}

void SpawnUndertowVolume(const SpawnVar *spawnVar)
{
    // Past the 32nd the volume is ignored like the other volumes.
    if (num_undertow_volumes >= MAX_UNDERTOW_VOLUMES)
        return;
    const char *model, *originText, *forceText;
    SpawnVar_GetString(spawnVar, "model", "", &model);
    const int brush = BrushModelOfText(model);
    if (brush < 0 || static_cast<uint32_t>(brush) >= cm.numSubModels)
        return;
    UndertowVolume &volume = undertow_volumes[num_undertow_volumes];
    volume = UndertowVolume{};
    volume.model = brush;
    SpawnVar_GetString(spawnVar, "origin", "0 0 0", &originText);
    SpawnVar_ParseVector(spawnVar, "origin", originText, volume.origin);
    SpawnVar_GetString(spawnVar, "force", "0 0 -200", &forceText);
    vec3_t force;
    SpawnVar_ParseVector(spawnVar, "force", forceText, force);
    // Vec3Normalize returns the old length and leaves a unit vector behind: the default "0 0 -200"
    // gives force 200 and dir (0 0 -1).
    volume.force = Vec3Normalize(force);
    Vec3Copy(force, volume.dir);
    // Counted last, so the entry is complete before it is within the count.
    ++num_undertow_volumes;
}

// A "destructibledef" key decides the path by itself, without a client-side mark. Other script
// models need spawnflag 0x2 or "clientside" "1". The spawned flag stays false when no entity was
// made.
void SpawnScriptModel(int localClientNum, const SpawnVar *spawnVar, int spawnflags, bool *spawned)
{
    const char *defName;
    if (SpawnVar_GetString(spawnVar, "destructibledef", "", &defName)) {
        DestructibleDef *def = *defName ? DestructibleDef_Register(defName) : nullptr;
        if (!def || def->numPieces <= 0)
            return;
        centity_t *cent = CG_Spawn(localClientNum);
        // The model key is skipped because the destructible definition supplies the model.
        CG_ParseSpawnFields(spawnVar, localClientNum, cent, true);
        CG_SpawnClientDestructible(cent, def, localClientNum);
        *spawned = true;
        return;
    }
    const char *clientside;
    SpawnVar_GetString(spawnVar, "clientside", "0", &clientside);
    if (!(spawnflags & kSpawnflagClientSide) && std::atoi(clientside) != 1)
        return;
    centity_t *cent = CG_Spawn(localClientNum);
    CG_ParseSpawnFields(spawnVar, localClientNum, cent, false);
    CG_MakeScriptMoverFromSpawn(cent);
    *spawned = true;
}

void ClearVolumes()
{
    num_occlusion_overrides = 0;
    std::memset(occlusion_overrides, 0, sizeof(occlusion_overrides));
    CG_ClearZeroGravityVolumes();
    num_undertow_volumes = 0;
    std::memset(undertow_volumes, 0, sizeof(undertow_volumes));
}

void PrintClientEntity(int localClientNum, int index)
{
    if (!CG_FakeEntInUse(localClientNum, index)) {
        Com_Printf(kChannelList, "%4i: Unused.\n", index);
        return;
    }
    const centity_t *cent = CG_GetFakeEntity(localClientNum, index);
    Com_Printf(kChannelList, "%4i: Type '%s', Org: %6.1f %6.1f %6.1f :", index, CG_GetClientEntityKindName(cent),
               cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2]);
    if (cent->nextState.eType == ET_SCRIPTMOVER) {
        const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
        const uint32_t model = cent->nextState.index;
        // The order matters: a hidden mover is listed as an origin before its index is read, and a
        // brush model index must not be used to look up gameModels. A destructible shows its
        // definition's model ahead of the entity's own index.
        if (cent->nextState.lerp.eFlags & EF_NODRAW)
            Com_Printf(kChannelList, "\tNo Draw, i.e. ScriptOrigin\n");
        else if (static_cast<uint32_t>(cent->nextState.solid) == CG_SOLID_BMODEL)
            Com_Printf(kChannelList, "\tSolid BModel");
        else if (const XModel *shown = cent->destructible && cent->destructible->ddef ? cent->destructible->ddef->model
                                       : model && model < CG_GAME_MODELS      ? cgs->gameModels[model]
                                                                              : nullptr)
            Com_Printf(kChannelList, "\t%s", XModelGetName(shown));
        else
            Com_Printf(kChannelList, "\tNONE");
    }
    Com_Printf(kChannelList, "\n");
}

} // namespace

// Returns the first match. Index 0 is never searched or returned, so it can stand for no model in
// an entity's index field; a null or empty name gives -1.
int CG_FindModelIndex(const char *name, int localClientNum)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgs || !name || !*name)
        return -1;
    for (int i = 1; i < CG_GAME_MODELS; ++i) {
        if (cgs->gameModels[i] && !I_stricmp(XModelGetName(cgs->gameModels[i]), name))
            return i;
    }
    return -1;
}

// The entity type decides first, then loop sound, destructible and trigger flag in that order, so
// a trigger with a loop sound is listed as "SOUND".
const char *CG_GetClientEntityKindName(const centity_t *cent)
{
    switch (cent->nextState.eType) {
    case ET_SCRIPTMOVER: return "SCRIPTMOVER";
    case ET_FX:
    case ET_LOOP_FX: return "FX";
    case ET_PRIMARY_LIGHT: return "LIGHT";
    case ET_ZBARRIER: return "ZBARRIER";
    default: break;
    }
    if (cent->nextState.loopSoundId)
        return "SOUND";
    if (cent->destructible)
        return "DESTRUCTABLE";
    if (cent->flags & CENT_FLAG_CLIENT_TRIGGER)
        return "TRIGGER";
    return "MISC";
}

void CG_PrintClientEntities(int localClientNum)
{
    for (int i = 0; i < CG_MAX_FAKE_ENTITIES; ++i)
        PrintClientEntity(localClientNum, i);
}

centity_t *CG_Spawn(int localClientNum)
{
    const int fakeIndex = CScr_TakeFreeFakeEnt(localClientNum);
    if (fakeIndex < 0) {
        // The list goes out before the drop error, so the console shows what is holding the slots.
        CG_PrintClientEntities(localClientNum);
        Com_Error(ERR_DROP, "\x15" "CG_Spawn: no free fake entities");
    }
    centity_t *cent = CG_GetFakeEntity(localClientNum, fakeIndex);
    cent->pose.physObjId = 0;
    // An assignment, not an OR, so flags from the slot's previous use do not carry over.
    cent->flags = CENT_FLAG_NEXT_VALID;
    cent->nextState.lerp.useCount = 1;
    cent->pose.localClientNum = static_cast<uint8_t>(localClientNum);
    CG_ChangeEntityType(localClientNum, cent);
    return cent;
}

void CG_ClearSpawnStrings(centity_t *cent)
{
    // Snapshot entities are left alone. The fields are zeroed after the release, so a second call
    // does not drop the references twice.
    if (cent->nextState.number < CG_MAX_SNAPSHOT_ENTITIES || !gScrStringGlob.inited)
        return;
    if (cent->classname)
        SL_RemoveRefToString(cent->classname);
    if (cent->nextState.targetname)
        SL_RemoveRefToString(cent->nextState.targetname);
    cent->classname = 0;
    cent->nextState.targetname = 0;
}

// The release steps read the entity's number, loop sound and names, so they must run before the
// record is cleared. The in-use bit goes last, which keeps the slot from being handed out while it
// is still being taken apart.
void CG_FreeFakeEntity(int localClientNum, int fakeIndex)
{
    if (fakeIndex < 0 || fakeIndex >= CG_MAX_FAKE_ENTITIES || !CG_FakeEntInUse(localClientNum, fakeIndex))
        return;
    centity_t *cent = CG_GetFakeEntity(localClientNum, fakeIndex);
    const int number = CG_MAX_SNAPSHOT_ENTITIES + fakeIndex;
    CG_ReleaseEntity(localClientNum, cent, true);
    CScr_FreeEntityScriptObject(localClientNum, number);
    CG_ResetEntityTypeUnion(localClientNum, cent);
    CG_FreeEntityDObj(localClientNum, number);
    CScr_SetEntityOwnAnimTree(localClientNum, number, nullptr);
    if (cent->loopSound)
        SND_StopSoundAliasOnEnt(CG_MakeSoundEntHandle(localClientNum, number), cent->loopSound);
    CG_LinkEntityToParent(localClientNum, number, ENTITYNUM_NONE, 0);
    // Must come before the wipe: it checks the entity number, and with the record cleared it would
    // return early and leak both string references.
    CG_ClearSpawnStrings(cent);
    *cent = centity_t{};
    // Slots count from the top bit of each word: index 37 is word 1, mask 0x80000000 >> 5 =
    // 0x04000000.
    cg_fakeEntInUse[localClientNum][fakeIndex / 32] &= ~(0x80000000u >> (fakeIndex % 32));
}

void CG_FreeAllClientEntities(int localClientNum)
{
    for (int i = 0; i < CG_MAX_FAKE_ENTITIES; ++i)
        CG_FreeFakeEntity(localClientNum, i);
    std::memset(cg_fakeEntInUse[localClientNum], 0, sizeof(cg_fakeEntInUse[localClientNum]));
    s_mapFakeEnts[localClientNum] = 0;
}

// Keys are matched without regard to case and applied in the order of the text, so a repeated key
// ends with its later value. Keys not handled here are offered to the client scripts.
void CG_ParseSpawnFields(const SpawnVar *spawnVar, int localClientNum, centity_t *cent, bool skipModel)
{
    for (int i = 0; i < spawnVar->numSpawnVars; ++i) {
        const char *key = spawnVar->spawnVars[i][0];
        const char *value = spawnVar->spawnVars[i][1];
        if (!I_stricmp(key, "classname"))
            SetScriptString(&cent->classname, value);
        else if (!I_stricmp(key, "origin"))
            SpawnVar_ParseVector(spawnVar, key, value, cent->pose.origin);
        else if (!I_stricmp(key, "angles"))
            SpawnVar_ParseVector(spawnVar, key, value, cent->pose.angles);
        else if (!I_stricmp(key, "model")) {
            // A skipped model key is still consumed here and does not fall through to the script
            // fields.
            if (!skipModel)
                SetModelField(localClientNum, cent, value);
        } else if (!I_stricmp(key, "targetname"))
            SetScriptString(&cent->nextState.targetname, value);
        else
            SetScriptField(localClientNum, cent, key, value);
    }
}

// Reads the pose, so it must follow CG_ParseSpawnFields. The previous and next states get the same
// position and angles, which leaves nothing to interpolate between them.
void CG_MakeScriptMoverFromSpawn(centity_t *cent)
{
    cent->nextState.lerp.eFlags |= EF_SCRIPT_MOVER;
    cent->nextState.eType = ET_SCRIPTMOVER;
    cent->pose.eType = ET_SCRIPTMOVER;
    SetStationaryTrajectory(&cent->nextState.lerp.pos, cent->pose.origin);
    SetStationaryTrajectory(&cent->prevState.pos, cent->pose.origin);
    SetStationaryTrajectory(&cent->nextState.lerp.apos, cent->pose.angles);
    SetStationaryTrajectory(&cent->prevState.apos, cent->pose.angles);
    cent->nextState.lerp.u = LerpEntityStateTypeUnion{};
    // Cleared fields would name entity 0 and tag 0 as the attachment, so both are set to their
    // "none" values.
    cent->nextState.lerp.u.scriptMover.attachedEntNum = ENTITYNUM_NONE;
    cent->nextState.lerp.u.scriptMover.attachedTagIndex = -1;
}

void CG_CallSpawn(int localClientNum, const SpawnVar *spawnVar)
{
    ASSERT(spawnVar->spawnVarsValid);
    const char *classname;
    if (!SpawnVar_GetString(spawnVar, "classname", "", &classname)) {
        Com_Printf(kChannelSpawn, "CG_CallSpawn: NULL classname\n");
        return;
    }
    int spawnflags = 0;
    SpawnVar_GetInt(spawnVar, "spawnflags", "0", &spawnflags);
    if (!std::strcmp(classname, "script_model") || !std::strcmp(classname, "script_origin") ||
        !std::strcmp(classname, "script_brushmodel")) {
        bool spawned = false;
        SpawnScriptModel(localClientNum, spawnVar, spawnflags, &spawned);
        if (spawned)
            return;
    }
    if ((spawnflags & kSpawnflagsClientTrigger) && IsClientTriggerClass(classname)) {
        // Triggers are made for the primary local client alone; for another one the entry is
        // dropped here.
        if (Com_LocalClient_IsPrimary(localClientNum))
            SpawnTrigger(localClientNum, spawnVar, classname, spawnflags);
        return;
    }
    if (!std::strcmp(classname, "heli_height_lock")) {
        // The client handles the height lock itself only when sv_running is missing or off.
        const dvar_t *running = CG_FindDvar("sv_running");
        if (!running || !Dvar_GetBool(running))
            SP_heli_height_lock(spawnVar);
    } else if (!std::strcmp(classname, "occlusion_override")) {
        SpawnOcclusionOverride(spawnVar);
    } else if (!std::strcmp(classname, "info_volume")) {
        SpawnInfoVolume(spawnVar);
    } else if (!std::strcmp(classname, "undertow_volume")) {
        SpawnUndertowVolume(spawnVar);
    }
}

// Airlocks are asked first and overrule the ordinary volumes: a point in a switched-off airlock
// gets false even where an active volume overlaps it. Points on a box's faces count as inside.
bool CG_PointInGravityVolume(const vec3_t point)
{
    auto contains = [point](const ZeroGravityVolume &volume) {
        for (int i = 0; i < 3; ++i) {
            if (point[i] < volume.mins[i] || point[i] > volume.maxs[i])
                return false;
        }
        return true;
    };
    for (int i = 0; i < num_zero_gravity_volumes; ++i) {
        // The first airlock holding the point gives the answer, on or off, and ends the search.
        if (zero_gravity_volumes[i].airlock && contains(zero_gravity_volumes[i]))
            return zero_gravity_volumes[i].on != 0;
    }
    for (int i = 0; i < num_zero_gravity_volumes; ++i) {
        if (!zero_gravity_volumes[i].airlock && zero_gravity_volumes[i].on && contains(zero_gravity_volumes[i]))
            return true;
    }
    return false;
}

void CG_SpawnClientEntities(int localClientNum)
{
    // The destructor ends the parse session on the early return as well as at the end.
    struct ParseSession {
        ParseSession() { Com_BeginParseSession("CG_SpawnClientEntities"); }
        ~ParseSession() { Com_EndParseSession(); }
    } session;
    // The volume arrays are shared, so a pass for a second local client must empty them or its
    // volumes would be added twice.
    ClearVolumes();
    // One record serves all calls and is refilled for each block, so nothing may keep pointers
    // into it after CG_CallSpawn, and the pass must not be nested.
    static SpawnVar s_spawnVar;
    s_spawnVar = SpawnVar{};
    G_ResetEntityParsePoint();
    if (!G_ParseSpawnVars(&s_spawnVar))
        return;
    // The first block is the world's.
    while (G_ParseSpawnVars(&s_spawnVar))
        CG_CallSpawn(localClientNum, &s_spawnVar);
    G_ResetEntityParsePoint();
}

void CG_ResetClientEntities(int localClientNum, bool respawn)
{
    CG_FreeAllClientEntities(localClientNum);
    ClearVolumes();
    if (!respawn)
        return;
    CG_SpawnClientEntities(localClientNum);
    // Taken right after the pass, before scripts can add entities. Without respawn the count stays
    // at the 0 set by CG_FreeAllClientEntities.
    s_mapFakeEnts[localClientNum] = CScr_FakeEntsInUseCount(localClientNum);
}

int CG_GetMapFakeEntCount(int localClientNum)
{
    return s_mapFakeEnts[localClientNum];
}
