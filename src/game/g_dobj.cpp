/*
 * Builds the server's model instance for an entity from its model and attachment slots, poses its
 * bones on demand and turns the results into world positions. Attaching and detaching edit the
 * slots and then go through G_UpdateEntityDObj, which frees the instance and builds a new one, so
 * state derived from the old one, such as vehicle tag bones, is set up again there. Bone queries
 * run through G_DObjCalcBone before they read a matrix, and the entity's current origin and angles
 * carry that matrix into the world. The rest is bounds, string and species helpers, plus a random
 * generator whose single seed is shared by its callers.
 */
#include "game/g_dobj.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_state.h"
#include "game/g_corpse.h"
#include "game/g_player_model.h"
#include "game/g_vehicle_spawn.h"

#include <cmath>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_csindex.h"
#include "game/g_destructible.h"
#include "game/g_main.h"
#include "game/g_tagging.h"
#include "game/g_vehicle_defs.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_print.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "xanim/dobj_skel.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "xanim/dobj.h"
#include "xanim/dobj_utils.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"

// How many attachment slots are copied into the entity state; attachments in higher slots still
// join the server's instance but are not written there.
enum : int {
    SCRIPT_MOVER_ATTACH_SLOTS = 4,
    VEHICLE_ATTACH_SLOTS = 1,
};

static constexpr float SERVER_FRAME_SECONDS = 0.05f;

// Model instances

// The list the instance is built from: the entity's model, then its attachments in slot order.
static int G_BuildDObjModelList(const game_entity_t *ent, DObjModel *models)
{
    // Zeroing the whole array leaves the base model with no bone name and its ignoreCollision
    // clear, so the caller must pass room for MAX_DOBJ_MODELS entries.
    std::memset(models, 0, sizeof(DObjModel) * MAX_DOBJ_MODELS);
    models[0].model = G_GetModel(ent->model);
    ASSERT(models[0].model);
    int count = 1;
    // The walk ends at the first empty slot, so used slots must stay contiguous;
    // G_RemoveAttachSlot closes the gap for this reason.
    for (int i = 0; i < ATTACHMENT_SLOT_COUNT && ent->attachModelNames[i]; ++i) {
        ASSERT(count < MAX_DOBJ_MODELS);
        ASSERT(ent->attachTagNames[i]);
        DObjModel *entry = &models[count++];
        entry->model = G_GetModel(ent->attachModelNames[i]);
        ASSERT(entry->model);
        entry->boneName = ent->attachTagNames[i];
        // Bit i belongs to slot i, while the list is shifted by one for the base model: a mask of
        // 4 marks slot 2, which is models[3].
        entry->ignoreCollision = (ent->attachIgnoreCollision >> i) & 1;
    }
    return count;
}

// Zero means no tag. The index has to fit in a byte because the entity state stores it as one.
static uint8_t G_TagIndexByte(unsigned int tagName)
{
    if (!tagName)
        return 0;
    const int index = G_TagIndex(SL_ConvertToString(tagName));
    ASSERT(index == static_cast<uint8_t>(index));
    return static_cast<uint8_t>(index);
}

// The model index and the networked attachments the entity's type carries.
static void G_StoreModelState(game_entity_t *ent)
{
    // Vehicles and helicopters carry the model in un3, the other listed types in index; types that
    // fall to the default keep what they had.
    switch (ent->s.eType) {
    case ET_GENERAL:
    case ET_SCRIPTMOVER:
    case ET_PLANE:
    case ET_TURRET:
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        ent->s.index = ent->model;
        break;
    case ET_VEHICLE:
    case ET_HELICOPTER:
        ent->s.un3 = ent->model;
        break;
    default:
        break;
    }
    if (ent->s.eType == ET_SCRIPTMOVER) {
        LerpEntityStateScriptMover *mover = &ent->s.lerp.u.scriptMover;
        // Empty slots are written too, as zeros, so an attachment that was removed also disappears
        // from the state.
        for (int i = 0; i < SCRIPT_MOVER_ATTACH_SLOTS; ++i) {
            mover->attachModelIndex[i] = static_cast<int16_t>(ent->attachModelNames[i]);
            mover->attachTagIndex[i] = G_TagIndexByte(ent->attachTagNames[i]);
        }
    } else if (ent->s.eType == ET_VEHICLE || ent->s.eType == ET_VEHICLE_CORPSE) {
        EntityStateVehicle *vehicle = &ent->s.un2.vehicleState;
        for (int i = 0; i < VEHICLE_ATTACH_SLOTS; ++i) {
            vehicle->attachModelIndex[i] = static_cast<int16_t>(ent->attachModelNames[i]);
            vehicle->attachTagIndex[i] = G_TagIndexByte(ent->attachTagNames[i]);
        }
    }
}

// The vehicle definition's own models on their tags: its alternate set while the entity asks for
// it, each set up to its first empty slot; what no longer fits the list is left off.
static int G_AppendVehicleDefModels(const game_entity_t *ent, DObjModel *models, int count)
{
    const VehicleDef *def = G_GetVehicleDef(ent);
    if (!def)
        return count;
    const bool alternate = (static_cast<uint32_t>(ent->s.lerp.eFlags2) & EF2_VEHICLE_ALTERNATE_MODELS) != 0;
    // Models and tags are parallel arrays, so both must come from the same set for tags[i] to name
    // the bone of defModels[i].
    XModel *const *defModels = alternate ? def->deathAttachmentModels : def->attachmentModels;
    const uint16_t *tags = alternate ? def->deathAttachmentTags : def->attachmentTags;
    for (int i = 0; i < VEH_MODEL_SLOTS && defModels[i]; ++i) {
        if (count >= MAX_DOBJ_MODELS) {
            Com_Printf(CON_CHANNEL_SERVER, "Cannot attach %s to the vehicle. Too many attachments.\n",
                       defModels[i]->name ? defModels[i]->name : "");
            break;
        }
        DObjModel *entry = &models[count++];
        entry->model = defModels[i];
        entry->boneName = tags[i];
        entry->ignoreCollision = 0;
    }
    return count;
}

// Builds the instance from the entity's model and attachments (a previous one must be freed);
// the vehicle definition's models join only when the instance is built anew.
static void G_CreateEntityDObj(game_entity_t *ent, bool withVehicleModels)
{
    // With no model there is nothing to instantiate, yet the vehicle's tag bones and the attached
    // children are still brought up to date, as they may refer to the instance that was freed.
    if (!ent->model) {
        if (ent->vehicle)
            VEH_InitTagBones(ent);
        G_RefreshAttachedChildTags(ent, false);
        return;
    }
    G_StoreModelState(ent);
    DObjModel models[MAX_DOBJ_MODELS];
    int count = G_BuildDObjModelList(ent, models);
    if (withVehicleModels && ent->vehicle)
        count = G_AppendVehicleDefModels(ent, models, count);
    // Receives the list before the instance is created from it; after the creation a change to the
    // list would come too late.
    Destructible_UpdateEntity(ent, models);
    DObj *obj = Com_ServerDObjCreate(models, count, ent->pAnimTree, ent->s.number);
    // The hidden parts are kept in the entity state, so a rebuilt instance has to be given them
    // again.
    DObjSetHidePartBits(obj, reinterpret_cast<const uint32_t *>(ent->s.partBits));
    // A vehicle's tag bones belong to the instance just built.
    if (ent->vehicle)
        VEH_InitTagBones(ent);
    G_RefreshAttachedChildTags(ent, true);
}

void G_UpdateEntityDObj(game_entity_t *ent)
{
    // Clients are left alone, instance included; theirs comes from G_RebuildPlayerDObj. Attachment
    // changes on a client are therefore stored in its slots but not built here.
    if (ent->client)
        return;
    G_FreeEntityDObj(ent);
    G_CreateEntityDObj(ent, true);
}

void G_RestoreEntityDObj(game_entity_t *ent)
{
    G_FreeEntityDObj(ent);
    // Players and their corpses are built by the player model builder from their client info,
    // inside the game's shared state.
    if (ent->client || ent->s.eType == ET_PLAYER_CORPSE) {
        // The previous bgs is kept and put back, so a caller that is already inside another shared
        // state gets its own again.
        bgs_t *const outer = bgs;
        bgs = &level_bgs;
        if (ent->client)
            G_RebuildPlayerDObj(ent);
        else
            PlayerCorpse_RebuildDObj(ent);
        bgs = outer;
        return;
    }
    // Passing false leaves out the vehicle definition's models, unlike G_UpdateEntityDObj.
    G_CreateEntityDObj(ent, false);
}

void G_FreeEntityDObj(game_entity_t *ent)
{
    // The instance is found by entity number, and callers free before every build without checking
    // that one exists.
    Com_SafeServerDObjFree(ent->s.number);
}

XAnimTree_s *G_GetEntityAnimTree(const game_entity_t *ent)
{
    // A player animates through its client info's tree, which its model instance is built over.
    if (ent->client)
        return level_bgs.clientinfo[ent->s.number].pXAnimTree;
    return ent->pAnimTree;
}

// Attachments

bool G_EntAttach(game_entity_t *ent, const char *modelName, unsigned int tagName, bool ignoreCollision)
{
    int slot = 0;
    while (slot < ATTACHMENT_SLOT_COUNT && ent->attachModelNames[slot])
        ++slot;
    // When all slots are taken, or the model has no index, the function returns false before
    // anything on the entity has changed.
    if (slot == ATTACHMENT_SLOT_COUNT)
        return false;
    const int modelIndex = G_ModelIndex(modelName);
    if (!modelIndex)
        return false;
    ent->attachModelNames[slot] = static_cast<uint16_t>(modelIndex);
    Scr_SetString(&ent->attachTagNames[slot], tagName);
    // The bit is only ever set here; a free slot's bit is already clear because detaching shifts
    // or clears the mask along with the slots.
    if (ignoreCollision)
        ent->attachIgnoreCollision |= 1u << slot;
    G_UpdateEntityDObj(ent);
    return true;
}

static void G_RemoveAttachSlot(game_entity_t *ent, int slot)
{
    // Releases the removed tag's string while the slot still holds it; the shift below overwrites
    // the handle.
    Scr_SetString(&ent->attachTagNames[slot], 0);
    // Cuts one bit out of the mask and closes the gap. With mask binary 1011 and slot 1, below is
    // 001 and above is 100, giving 101: slot 0 keeps its bit and slot 3's bit moves to slot 2.
    const uint32_t below = ent->attachIgnoreCollision & ((1u << slot) - 1);
    const uint32_t above = (ent->attachIgnoreCollision >> (slot + 1)) << slot;
    ent->attachIgnoreCollision = below | above;
    // Handles move by plain assignment because each string reference moves with its handle; going
    // through Scr_SetString would count them again.
    for (int i = slot; i < ATTACHMENT_SLOT_COUNT - 1; ++i) {
        ent->attachModelNames[i] = ent->attachModelNames[i + 1];
        ent->attachTagNames[i] = ent->attachTagNames[i + 1];
    }
    // The last slot's reference now belongs to the slot before it, or was released above if the
    // last slot was the one removed, so it is zeroed without a release.
    ent->attachModelNames[ATTACHMENT_SLOT_COUNT - 1] = 0;
    ent->attachTagNames[ATTACHMENT_SLOT_COUNT - 1] = 0;
    ent->attachIgnoreCollision &= ~(1u << (ATTACHMENT_SLOT_COUNT - 1));
}

bool G_EntDetach(game_entity_t *ent, const char *modelName, unsigned int tagName)
{
    // A name that is not in the string table cannot match an attachment, so the lookup alone can
    // answer false. After it, models are compared by string handle.
    const unsigned int name = SL_FindLowercaseString(modelName);
    if (!name || !*modelName)
        return false;
    for (int i = 0; i < ATTACHMENT_SLOT_COUNT && ent->attachModelNames[i]; ++i) {
        // Both the tag and the model must match, and only the first match is removed; the same
        // model attached twice to one tag needs two calls.
        if (ent->attachTagNames[i] != tagName || G_ModelName(ent->attachModelNames[i]) != name)
            continue;
        Com_Printf(CON_CHANNEL_SERVER, "%i Detaching Model %s", level.time, modelName);
        G_RemoveAttachSlot(ent, i);
        G_UpdateEntityDObj(ent);
        return true;
    }
    return false;
}

void G_EntDetachAll(game_entity_t *ent)
{
    for (int i = 0; i < ATTACHMENT_SLOT_COUNT; ++i) {
        ent->attachModelNames[i] = 0;
        Scr_SetString(&ent->attachTagNames[i], 0);
    }
    ent->attachIgnoreCollision = 0;
    G_UpdateEntityDObj(ent);
}

// Animation

void G_UpdateEntityAnimation(game_entity_t *ent, bool notify, void (*callback)(game_entity_t *ent, unsigned int note))
{
    // A callback may be left out only when notify is false, when the update below runs with no
    // notify flag.
    ASSERT(!notify || callback);
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    XAnimServerNotify items[XANIM_SERVER_NOTIFY_COUNT];
    // The list is backed by this stack frame and holds at most XANIM_SERVER_NOTIFY_COUNT notes for
    // this update.
    XAnimServerNotifyList list = {items, XANIM_SERVER_NOTIFY_COUNT, 0};
    XAnimSetServerNotifyList(&list);
    SV_DObjUpdateServerTime(ent, SERVER_FRAME_SECONDS, notify ? XANIM_NOTIFY_SERVER : 0);
    // Uninstalled before scripts and the callback run, so that animation work they start does not
    // add to the list being walked.
    XAnimSetServerNotifyList(nullptr);
    for (int i = 0; i < list.count; ++i) {
        // Pushes the single parameter that the count of 1 in the next call refers to, so the two
        // calls must stay together.
        Scr_AddConstString(SCRIPTINSTANCE_SERVER, list.items[i].noteName);
        Scr_NotifyNum(ent->s.number, 0, list.items[i].notifyName, 1);
        callback(ent, list.items[i].noteName);
    }
    // The clearing call takes no argument and works on the installed list, so this one is
    // installed again for it.
    XAnimSetServerNotifyList(&list);
    XAnimClearServerNotifyList();
}

// Poses

void G_DObjCalcPose(game_entity_t *ent, const uint32_t *partBits)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    ASSERT(obj);
    // A true result means the requested bones need no further work, and the controller and
    // skeleton calculation are skipped.
    if (SV_DObjCreateSkelForBones(obj, partBits))
        return;
    ASSERT(ent->handler < ENT_HANDLER_COUNT);
    if (void (*controller)(const game_entity_t *, int *) = entityHandlers[ent->handler].controller) {
        // The controller gets its own copy of the bits, so whatever it does to them cannot change
        // the set passed to DObjCalcSkel. It runs first so that its adjustments are in place when
        // the skeleton is calculated.
        int bits[DOBJ_PART_BITS_WORDS];
        std::memcpy(bits, partBits, sizeof(bits));
        controller(ent, bits);
    }
    DObjCalcSkel(obj, partBits);
}

// Does nothing for an entity without an instance. Otherwise the parents are posed along with the
// bone, since its place depends on theirs.
void G_DObjCalcBone(game_entity_t *ent, int boneIndex)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj || SV_DObjCreateSkelForBone(obj, boneIndex))
        return;
    // The bone's hierarchy, with the bones IK needs of an IK entity.
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    DObjGetHierarchyBits(obj, boneIndex, partBits);
    G_DObjCalcPose(ent, partBits);
}

// Poses the bone first, then returns a pointer into the entity's matrix array rather than a copy.
// The entity must have an instance and the index must be within its bones.
const DObjAnimMat *G_DObjGetLocalBoneMatrix(game_entity_t *ent, int boneIndex)
{
    G_DObjCalcBone(ent, boneIndex);
    ASSERT(boneIndex >= 0 && boneIndex < Com_GetServerDObj(ent->s.number)->numBones);
    return &SV_DObjGetMatrixArray(ent)[boneIndex];
}

const DObjAnimMat *G_DObjGetLocalTagMatrix(game_entity_t *ent, unsigned int tagName)
{
    const int bone = SV_DObjGetBoneIndex(ent, tagName);
    return bone < 0 ? nullptr : G_DObjGetLocalBoneMatrix(ent, bone);
}

// Turns the quaternion into three axis rows, with transWeight as the factor that is 2 for a unit
// quaternion. For a quarter turn about z, (0, 0, 0.7071, 0.7071) with weight 2, axis[0] becomes
// (0, 1, 0) and axis[1] becomes (-1, 0, 0).
void G_BoneMatrixToAxis(const DObjAnimMat *mat, vec3_t axis[3])
{
    const float x = mat->quat[0], y = mat->quat[1], z = mat->quat[2], w = mat->quat[3];
    const float t = mat->transWeight;
    ASSERT(!std::isnan(x) && !std::isnan(y) && !std::isnan(z) && !std::isnan(w) && !std::isnan(t));
    Vec3Set(axis[0], 1.0f - t * (y * y + z * z), t * (x * y + z * w), t * (x * z - y * w));
    Vec3Set(axis[1], t * (x * y - z * w), 1.0f - t * (x * x + z * z), t * (y * z + x * w));
    Vec3Set(axis[2], t * (x * z + y * w), t * (y * z - x * w), 1.0f - t * (x * x + y * y));
}

// Rows 0 to 2 are the entity's axes and row 3 its origin, taken from the current angles and
// origin, with no scale.
static void G_EntityFrame(const game_entity_t *ent, mat4x3_t frame)
{
    AnglesToAxis(ent->r.currentAngles, frame);
    Vec3Copy(ent->r.currentOrigin, frame[3]);
}

void G_DObjGetWorldBoneMatrix(game_entity_t *ent, int boneIndex, mat4x3_t out)
{
    const DObjAnimMat *mat = G_DObjGetLocalBoneMatrix(ent, boneIndex);
    mat4x3_t entity;
    G_EntityFrame(ent, entity);
    vec3_t axis[3];
    G_BoneMatrixToAxis(mat, axis);
    // The bone's axes are turned by the entity's axes; the position is transformed separately
    // because it also needs the origin.
    AxisMultiply(axis, entity, out);
    Mat4x3TransformPoint(mat->trans, entity, out[3]);
}

void G_DObjGetWorldBonePos(game_entity_t *ent, int boneIndex, vec3_t out)
{
    const DObjAnimMat *mat = G_DObjGetLocalBoneMatrix(ent, boneIndex);
    mat4x3_t entity;
    G_EntityFrame(ent, entity);
    Mat4x3TransformPoint(mat->trans, entity, out);
}

// Returns 0 and leaves out untouched when the model has no such tag, so callers must test the
// result first.
int G_DObjGetWorldTagMatrix(game_entity_t *ent, unsigned int tagName, mat4x3_t out)
{
    const int bone = SV_DObjGetBoneIndex(ent, tagName);
    if (bone < 0)
        return 0;
    G_DObjGetWorldBoneMatrix(ent, bone, out);
    return 1;
}

int G_DObjGetWorldTagPos(game_entity_t *ent, unsigned int tagName, vec3_t out)
{
    const int bone = SV_DObjGetBoneIndex(ent, tagName);
    if (bone < 0)
        return 0;
    G_DObjGetWorldBonePos(ent, bone, out);
    return 1;
}

// Bounds

// A point given in the entity's own frame, in the world.
static void G_EntityLocalToWorld(const game_entity_t *ent, const vec3_t local, vec3_t out)
{
    mat4x3_t frame;
    G_EntityFrame(ent, frame);
    Mat4x3TransformPoint(local, frame, out);
}

void G_EntityCentroid(const game_entity_t *ent, vec3_t out)
{
    G_EntityPointInBounds(ent, 0.0f, 0.0f, 0.0f, out);
}

// Fractions run from -1 at mins to 1 at maxs, with 0 in the middle. For mins -16 and maxs 48 the
// middle is 16 and the half size 32, so 1 gives 48 and -1 gives -16. The box turns with the
// entity.
void G_EntityPointInBounds(const game_entity_t *ent, float fx, float fy, float fz, vec3_t out)
{
    const float fractions[3] = {fx, fy, fz};
    vec3_t local;
    for (int i = 0; i < 3; ++i) {
        const float middle = (ent->r.mins[i] + ent->r.maxs[i]) * 0.5f;
        const float half = (ent->r.maxs[i] - ent->r.mins[i]) * 0.5f;
        local[i] = middle + half * fractions[i];
    }
    G_EntityLocalToWorld(ent, local, out);
}

void G_EntityNearestFaceCenter(const game_entity_t *ent, const vec3_t point, vec3_t out)
{
    float best = 0.0f;
    for (int face = 0; face < 6; ++face) {
        float fractions[3] = {0.0f, 0.0f, 0.0f};
        // face / 2 picks the axis and the low bit the side: face 3 is the positive y side.
        fractions[face / 2] = face & 1 ? 1.0f : -1.0f;
        vec3_t centre;
        G_EntityPointInBounds(ent, fractions[0], fractions[1], fractions[2], centre);
        const float distSq = Vec3DistanceSq(centre, point);
        // Face 0 is taken unconditionally because best holds no distance yet; on a tie the earlier
        // face stays.
        if (!face || distSq < best) {
            best = distSq;
            Vec3Copy(centre, out);
        }
    }
}

// Vehicles

void G_VehicleTraceBone(game_entity_t *ent, TraceResults *results, int gunner)
{
    ASSERT(ent->vehicle && gunner >= 0 && gunner < VEH_NUM_GUNNERS);
    // Set before any return, so a missing instance, a missing tag or a miss reads as an
    // unobstructed trace. On those paths no other field of results is written.
    results->fraction = 1.0f;
    const scr_vehicle_t *veh = ent->vehicle;
    const vehicle_gunner_tags_t &tags = veh->gunnerTags[gunner];
    // The barrel that fires this shot: its first flash tag, or the second one for the other barrels.
    const int bone = veh->gunners[gunner].barrelIndex ? tags.flashA : tags.flash;
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj || bone < 0)
        return;
    mat4x3_t flash;
    G_DObjGetWorldBoneMatrix(ent, bone, flash);
    vec3_t end;
    // The ray runs from the flash tag along its forward axis for VEHICLE_TRACE_BONE_LENGTH units.
    Vec3Mad(flash[3], VEHICLE_TRACE_BONE_LENGTH, flash[0], end);
    mat4x3_t frame;
    G_EntityFrame(ent, frame);
    vec3_t localStart;
    vec3_t localEnd;
    // The instance's geometry is posed in the entity's frame, so both ends are brought out of the
    // world into it.
    Mat4x3InverseTransformPoint(flash[3], frame, localStart);
    Mat4x3InverseTransformPoint(end, frame, localEnd);
    uint32_t partBits[DOBJ_PART_BITS_WORDS] = {};
    // Asks which parts the trace can touch and poses them first; G_DObjGetWorldBoneMatrix above
    // asked only for the flash bone and its hierarchy.
    DObjGeomTracelinePartBits(obj, VEHICLE_TRACE_BONE_CONTENTS, partBits);
    G_DObjCalcPose(ent, partBits);
    DObjTrace trace = {};
    trace.fraction = 1.0f;
    trace.partIndex = TRACE_PART_INDEX_NONE;
    DObjGeomTraceline(obj, localStart, localEnd, VEHICLE_TRACE_BONE_CONTENTS, &trace);
    if (trace.fraction >= 1.0f)
        return;
    results->fraction = trace.fraction;
    results->sflags = trace.sflags;
    results->modelIndex = trace.modelIndex;
    results->partName = trace.partName;
    results->partIndex = static_cast<uint16_t>(trace.partIndex);
    // The normal is a direction, so it is rotated back into the world without the origin.
    AxisTransformVector(frame, trace.normal, results->normal);
}

// Small helpers

game_entity_t *G_FindByStringField(game_entity_t *from, uint16_t game_entity_t::*field, unsigned int value)
{
    // A zero value would match every entity whose field is unset.
    ASSERT(value);
    // The search starts after from, or at the first entity when from is null, and does not wrap.
    // Passing the previous result back in walks all matches: from entity 7 it continues at 8.
    for (int i = from ? static_cast<int>(from - level.gentities) + 1 : 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &level.gentities[i];
        if (ent->r.inuse && ent->*field == value)
            return ent;
    }
    return nullptr;
}

// Takes over the caller's reference to handle: the old string's reference is dropped and none is
// added for the new one, so the caller must not release it afterwards.
void G_SetEntityStringTransfer(uint16_t *field, unsigned int handle)
{
    if (*field)
        SL_RemoveRefToString(*field);
    *field = static_cast<uint16_t>(handle);
}

bool G_IsSpeciesDog(int species)
{
    return species == SPECIES_DOG;
}

bool G_IsSpeciesNotDog(int species)
{
    return species != SPECIES_DOG;
}

bool G_IsSpeciesMissileTarget(int species)
{
    return species == 0 || species == SPECIES_DOG || species == SPECIES_MISSILE_TARGET_3;
}

bool G_IsDogEntity(const game_entity_t *ent)
{
    // The actor test must come first, because lerp.u holds other data for other entity types, such
    // as a script mover's attachments.
    return ent->actor && G_IsSpeciesDog(ent->s.lerp.u.actor.species);
}

// The shared random generator

static uint32_t s_gameRandomSeed = 0x89ABCDEFu;

void G_SeedRandom(uint32_t seed)
{
    s_gameRandomSeed = seed;
}

// Hands out the live state, not a copy: a write through the pointer changes the numbers that
// follow, and saving and restoring the value replays them.
uint32_t *G_GetRandomSeed()
{
    return &s_gameRandomSeed;
}

int G_Random()
{
    // Unsigned arithmetic wraps at 32 bits by design of the sequence. The top 15 bits are
    // returned, so results run from 0 to 32767; from seed 0 the state becomes 2531011 and the
    // result is 19.
    s_gameRandomSeed = s_gameRandomSeed * 214013u + 2531011u;
    return static_cast<int>(s_gameRandomSeed >> 17);
}

float G_RandomFloat()
{
    // Dividing by 32768, one more than the largest result, keeps the value below 1.
    return static_cast<float>(G_Random()) / 32768.0f;
}

float G_CRandomFloat()
{
    // Ranges from -1 up to just below 1.
    return static_cast<float>(G_Random()) / 32768.0f * 2.0f - 1.0f;
}

float G_RandomFloatRange(float min, float max)
{
    return min + static_cast<float>(G_Random()) * (max - min) / 32768.0f;
}

// max is exclusive. For 5 to 10 the largest draw gives 32767 * 5 = 163835, which shifted right by
// 15 is 4, so the result is 9. The 64-bit product keeps wide ranges from overflowing.
int G_RandomIntRange(int min, int max)
{
    const int64_t product = static_cast<int64_t>(G_Random()) * (static_cast<int64_t>(max) - min);
    return min + static_cast<int>(product >> 15);
}

int G_QuantizeUnitFloat(float value)
{
    // Rounds to the nearest step, so 1 gives 32767 and -1 gives -32767. The floor matters below
    // zero: truncating -32766.5 would give -32766.
    return static_cast<int>(std::floor(value * 32767.0f + 0.5f));
}

// Keeps the first three floats of each row and drops the fourth.
void G_AxisFromPaddedMatrix(const float matrix[3][4], vec3_t axis[3])
{
    for (int i = 0; i < 3; ++i)
        Vec3Set(axis[i], matrix[i][0], matrix[i][1], matrix[i][2]);
}

void G_StrdupHunk(const char **out, const char *text)
{
    ASSERT(text);
    // The extra byte is the terminator, which the copy below takes along. The copy lives in hunk
    // memory and is not freed on its own.
    const int size = static_cast<int>(std::strlen(text)) + 1;
    char *copy = static_cast<char *>(Hunk_Alloc(size, "strdup", TRACK_MISC));
    std::memcpy(copy, text, size);
    *out = copy;
}

void G_RegisterVehicleCollisionDvar()
{
    Dvar_RegisterFloat("vehicle_collision_prediction_time", 0.15f, 0.01f, 10.0f, DVAR_CHEAT,
                       "How far ahead of the vehicle it should predict to do collision damage.");
}
