/*
 * Runs the client's side of the dynamic entities: it places them from their definitions, gives
 * them physics bodies when they wake or are launched, and copies the bodies' motion back into
 * their poses. A linked entity is entered both in the collision sectors and in the renderer, and a
 * model that is not usable yet waits for a zone load to be linked. Spawned extras take model slots
 * behind the placed ones and leave by fading, by distance or by an explicit free. The lists here
 * and in cm are shared by the local clients, so only the primary one initialises, processes and
 * shuts them down.
 */
#include "DynEntity/dynent_client.h"

#include <cmath>
#include <cstring>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client_damage.h"
#include "DynEntity/dynent_client_local.h"
#include "DynEntity/dynent_coll.h"
#include "DynEntity/dynent_dvars.h"
#include "DynEntity/dynent_pieces.h"
#include "DynEntity/dynent_server.h"
#include "cgame/cg_entity_record.h"
#include "client/client.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_entity.h"
#include "gfx_d3d/r_dynent.h"
#include "physics/phys_assets.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_world.h"
#include "qcommon/cm_local.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/msg.h"
#include "qcommon/com_sessionmode.h"
#include "universal/com_filters.h"
#include "clientscript/scr_stringlist.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

namespace {

struct DynEntFadeEntry {
    uint16_t absId;
    // Client time at which the entry was added; the fade age is measured from it.
    int32_t deathTime;
};

// Slot n stands for model id cm.dynEntPlacedModelCount + n. The slots set to 1 must number
// s_numExtraDynEnts and lie below the live model count.
uint8_t s_usedExtraDynEnts[DYNENT_EXTRA_MODEL_COUNT];
int s_numExtraDynEnts;
// The first s_fadeCount entries are packed. Each must name an extra in use, because expiry hands
// it to DynEntCl_FreeExtra, which asserts that.
DynEntFadeEntry s_fadeList[DYNENT_FADE_LIST_SIZE];
int s_fadeCount;

// In world units, per axis.
constexpr float DYNENT_RELINK_EPSILON = 0.01f;
constexpr int DYNENT_SCRIPT_CLASS = 4;
constexpr float DYNENT_SHADER_FRACTION_SCALE = 5000.0f;

int DynEntCl_ClientModelCount()
{
    return cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL];
}

bool DynEntCl_HasConstraint(const DynEntityDef *def)
{
    for (int16_t slot : def->physConstraints) {
        if (slot != DYNENT_CONSTRAINT_EMPTY)
            return true;
    }
    return false;
}

// Clears the pointer so that a second release does nothing. Constraint handles are left alone
// here; DynEntCl_DestroyPhysObj clears those too.
void DynEntCl_ReleaseBody(DynEntityClient *client)
{
    if (!client->physObjId)
        return;
    Phys_ObjDestroy(static_cast<physObjId>(client->physObjId));
    client->physObjId = nullptr;
}

// Back to the definition's placement, asleep, out of both worlds.
void DynEntCl_ResetEntity(int id, int drawType)
{
    const DynEntityDef *def = DynEnt_GetEntityDef(id, drawType);
    DynEntityPose *pose = DynEnt_GetClientPose(id, drawType);
    DynEntityClient *client = DynEnt_GetClientEntity(id, drawType);
    DynEntityColl *coll = DynEnt_GetEntityColl(DynEntGetClientCollType(drawType), id);
    memcpy(pose->quat, def->quat, sizeof(pose->quat));
    Vec3Copy(def->origin, pose->origin);
    // This also clears the constraint handles, so a reset entity has neither a body nor live
    // constraints until it is woken again.
    DynEntCl_DestroyPhysObj(def, client);
    coll->sector = 0;
    coll->nextEntInSector = 0;
    // In split screen every second placed model is dropped: of ids 0 to 3, models 0 and 2 go and 1
    // and 3 stay. Models with a constraint or the start-awake flag stay whatever their id, since
    // other bodies or the wake pass rely on them.
    if (DynEntSv_ShouldCullForSplitscreen() && drawType == DYNENT_DRAW_MODEL && !(id & 1) &&
        !DynEntCl_HasConstraint(def) && !(def->flags & DYNENT_FLAG_START_AWAKE)) {
        // Without the solid flag the entity is skipped by DynEntCl_ProcessOne and not unlinked
        // again at shutdown.
        client->flags = 0;
        DynEntCl_Unlink(id, drawType);
        return;
    }
    client->flags = DYNENT_CL_VISIBLE | DYNENT_CL_SOLID;
    client->health = def->health;
    DynEntCl_Link(id, drawType);
    PhysPreset *preset = def->physPreset;
    // The defaults are worked out from the unrotated size and the surface type, so they depend on
    // the definition and not on where the entity now lies.
    if (preset && (preset->flags & 1) && !(preset->flags & 2)) {
        vec3_t mins;
        vec3_t maxs;
        vec3_t size;
        DynEnt_GetEntityBounds(def, mins, maxs);
        Vec3Sub(maxs, mins, size);
        Phys_PresetFillDefaults(preset, size, DynEnt_GetSurfaceType(def));
    }
}

// Runs once all entities of both draw types are reset. Waking inside the reset loop would let the
// reset of a later entity clear the handle of a constraint it shares with one just woken.
void DynEntCl_WakeStartAwake(int drawType)
{
    const int count = DynEnt_GetEntityCount(DynEntGetClientCollType(drawType));
    for (int id = 0; id < count; ++id) {
        const DynEntityDef *def = DynEnt_GetEntityDef(id, drawType);
        DynEntityClient *client = DynEnt_GetClientEntity(id, drawType);
        if ((def->flags & DYNENT_FLAG_START_AWAKE) && !client->physObjId)
            DynEntCl_CreatePhysObj(def, client, DynEnt_GetClientPose(id, drawType));
    }
}

void DynEntCl_ClearExtraSlots()
{
    s_numExtraDynEnts = 0;
    memset(s_usedExtraDynEnts, 0, sizeof(s_usedExtraDynEnts));
}

// Every extra model leaves, its body and links with it (and, at shutdown, its script object).
void DynEntCl_DropExtras(bool releaseScriptObjects)
{
    // The range runs to the live count and can include slots already freed; their body pointer is
    // null, so destroying it again does nothing.
    for (int id = cm.dynEntPlacedModelCount; id < DynEntCl_ClientModelCount(); ++id) {
        const DynEntityDef *def = DynEnt_GetEntityDef(id, DYNENT_DRAW_MODEL);
        DynEntityClient *client = DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL);
        DynEntCl_DestroyPhysObj(def, client);
        if (!releaseScriptObjects || (client->flags & DYNENT_CL_SOLID))
            DynEntCl_Unlink(id, DYNENT_DRAW_MODEL);
        if (releaseScriptObjects)
            Scr_FreeEntityNum(SCRIPTINSTANCE_CLIENT, DynEnt_GetAbsIdFromIdAndDrawType(id, DYNENT_DRAW_MODEL),
                              DYNENT_SCRIPT_CLASS);
    }
    // Cutting the count takes the extras out of every later loop. The slot table still shows them
    // as used, so the caller must follow with DynEntCl_ClearExtraSlots.
    cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = cm.dynEntPlacedModelCount;
}

void DynEntCl_BuildShapes(const DynEntityDef *def, gjk_geom_list *list)
{
    create_gjk_geom_collision_visitor builder(list);
    if (def->xModel) {
        create_gjk_geom(def->xModel, &builder, -1, -1, true, def->contents, nullptr);
        return;
    }
    // A separate physics brush model takes precedence; 0 means the visible brush model also serves
    // as the collision shape.
    gjk_brush_model_create(def->physicsBrushModel ? def->physicsBrushModel : def->brushModel, -1, &builder);
}

// A model dynent whose body the simulation marked out of play (runaway or unstable) leaves.
bool DynEntCl_OutOfPlay(physObjId body)
{
    return Phys_ObjIsRunaway(body) || Phys_ObjIsUnstable(body);
}

void DynEntCl_ProcessOne(int localClientNum, int id, int drawType)
{
    const DynEntityDef *def = DynEnt_GetEntityDef(id, drawType);
    DynEntityClient *client = DynEnt_GetClientEntity(id, drawType);
    // Entities at rest without a body keep their pose, so they cost no more than this test.
    if (!(client->flags & DYNENT_CL_SOLID) || !client->physObjId)
        return;
    const physObjId body = static_cast<physObjId>(client->physObjId);
    // Only the body goes: the entity stays visible, solid and linked at its last pose, and a later
    // launch can give it a new body.
    if (Phys_ObjIsLostOrBroken(body)) {
        DynEntCl_DestroyPhysObj(def, client);
        return;
    }
    // Being out of play hides the entity altogether, unlike a lost body. An extra disabled this
    // way still holds its slot until it is freed.
    if (drawType == DYNENT_DRAW_MODEL && !Com_SessionMode_IsZombiesGame() && DynEntCl_OutOfPlay(body)) {
        DynEntCl_SetEnabled(DynEnt_GetAbsIdFromIdAndDrawType(id, drawType), false);
        return;
    }
    DynEntityPose *pose = DynEnt_GetClientPose(id, drawType);
    vec3_t origin;
    // The rotation is written straight into the pose, while the origin goes to a local so that it
    // can be compared with the linked one.
    Phys_ObjGetInterpolatedState(body, origin, pose->quat);
    DynEntCl_UpdateConstraints(def, localClientNum, client);
    for (int i = 0; i < 3; ++i) {
        // The comparison is with the origin last linked, not that of the last frame, so slow drift
        // adds up: at 0.004 a frame the offsets are 0.004, 0.008 and 0.012, and the third frame
        // relinks. The break keeps it to one link however many axes moved.
        if (std::fabs(origin[i] - pose->origin[i]) > DYNENT_RELINK_EPSILON) {
            Vec3Copy(origin, pose->origin);
            DynEntCl_Link(id, drawType);
            break;
        }
    }
    DynEntCl_UpdateLightConstraints(pose, def);
}

int DynEntCl_FindFade(uint16_t absId)
{
    for (int i = 0; i < s_fadeCount; ++i) {
        if (s_fadeList[i].absId == absId)
            return i;
    }
    return -1;
}

void DynEntCl_RemoveFadeAt(int index)
{
    // Keeps the order and closes the gap: removing index 1 of 5 moves three entries down. For the
    // last entry the size is zero and only the count changes.
    memmove(&s_fadeList[index], &s_fadeList[index + 1],
            static_cast<size_t>(s_fadeCount - index - 1) * sizeof(s_fadeList[0]));
    --s_fadeCount;
}

int DynEntCl_AllocExtra()
{
    // A map that came without the extra slots (one with no dynents at all) spawns none.
    if (!cm.dynEntDefList[DYNENT_DRAW_MODEL])
        return DYNENT_ID_INVALID;
    int limit = Dvar_GetInt(dynEnt_spawnedLimit);
    // Makes room by distance before a slot is looked for. With a limit of 256 or more this never
    // triggers, and a full table makes the spawn fail instead.
    if (s_numExtraDynEnts > limit)
        DynEntCl_FreeFarthestExtra();
    if (s_numExtraDynEnts >= DYNENT_EXTRA_MODEL_COUNT)
        return DYNENT_ID_INVALID;
    int slot = 0;
    // The loop ends because the count was just found to be below the table size, so at least one
    // slot is 0.
    while (s_usedExtraDynEnts[slot])
        ++slot;
    s_usedExtraDynEnts[slot] = 1;
    ++s_numExtraDynEnts;
    const int id = cm.dynEntPlacedModelCount + slot;
    ASSERT_MSG(id <= DynEntCl_ClientModelCount(), "(id <= cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL])");
    // The live count grows only when the new id is the first beyond it; a slot reused from a gap
    // already lies inside the range. With 100 placed models and slots 0 and 2 in use, the count is
    // 103 and the new id is 101, so it stays 103.
    if (id == DynEntCl_ClientModelCount())
        ++cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL];
    return id;
}

void DynEntCl_LaunchBody(physObjId body, const vec3_t launchPoint, const vec3_t launchVector, int launchKind,
                         const PhysPreset *preset)
{
    // A null launch point means a push through the centre of mass.
    vec3_t point;
    if (launchPoint)
        Vec3Copy(launchPoint, point);
    else
        Phys_ObjGetCenterOfMass(body, point);
    // The launch kind is a means of death: the push is that of a hit of that kind.
    Phys_ObjApplyHit(body, point, launchVector, launchKind, preset);
}

} // namespace

// Frees one used extra, the farthest from the primary client's view. With no view all distances
// are infinite and none beats the first, so the used extra with the lowest id goes.
void DynEntCl_FreeFarthestExtra()
{
    vec3_t view;
    vec3_t forward;
    const bool haveView = DynEntCl_PrimaryLocalClient() >= 0 &&
                          CG_GetViewOriginAndForward(DynEntCl_PrimaryLocalClient(), view, forward);
    int farthest = -1;
    float farthestSq = -1.0f;
    for (int id = cm.dynEntPlacedModelCount; id < DynEntCl_ClientModelCount(); ++id) {
        // Gaps left by freed extras must be passed over, since DynEntCl_FreeExtra asserts that the
        // slot is in use.
        if (!s_usedExtraDynEnts[id - cm.dynEntPlacedModelCount])
            continue;
        const float distSq =
            haveView ? Vec3DistanceSq(DynEnt_GetClientPose(id, DYNENT_DRAW_MODEL)->origin, view) : INFINITY;
        if (farthest < 0 || distSq > farthestSq) {
            farthest = id;
            farthestSq = distSq;
        }
    }
    if (farthest >= 0)
        DynEntCl_FreeExtra(farthest);
}

// The lowest active local client, or -1 when none is active. The shared entity state is handled on
// its behalf, and calls for other clients return early.
int DynEntCl_PrimaryLocalClient()
{
    for (int client = 0; client < MAX_LOCAL_CLIENTS; ++client) {
        if (CL_LocalClient_IsActive(client))
            return client;
    }
    return -1;
}

// Gives client 0 where the primary would be -1, so the result can be used as a client number
// without a check.
int DynEntCl_ClientGameOwner()
{
    const int client = DynEntCl_PrimaryLocalClient();
    return client < 0 ? 0 : client;
}

void DynEntCl_InitEntities(int localClientNum)
{
    if (localClientNum != DynEntCl_PrimaryLocalClient())
        return;
    // The fade entries name extras that are about to be dropped. Left in place, they would later
    // make DynEntCl_UpdateFade free slots that are no longer in use.
    s_fadeCount = 0;
    DynEntCl_ClearBurnList();
    // Pieces of a previous map (or of the game before a restart) go with their bodies.
    DynEntPieces_Clear();
    // Must come before the loops: it cuts the live count back to the placed models, so the reset
    // doesn't bring old extras back.
    DynEntCl_DropExtras(false);
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        // The sectors are emptied before the entities of this list link themselves in again.
        DynEnt_ClearCollWorld(DynEntGetClientCollType(drawType));
        const int count = DynEnt_GetEntityCount(DynEntGetClientCollType(drawType));
        for (int id = 0; id < count; ++id)
            DynEntCl_ResetEntity(id, drawType);
    }
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType)
        DynEntCl_WakeStartAwake(drawType);
    DynEntCl_ClearExtraSlots();
}

void DynEntCl_Shutdown(int localClientNum)
{
    if (localClientNum != DynEntCl_PrimaryLocalClient())
        return;
    s_fadeCount = 0;
    DynEntCl_ClearBurnList();
    DynEntPieces_Clear();
    // Extras go first, with their script objects. The count then covers placed models only, so the
    // loop below doesn't release the same objects again.
    DynEntCl_DropExtras(true);
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        const int count = DynEnt_GetEntityCount(DynEntGetClientCollType(drawType));
        for (int id = 0; id < count; ++id) {
            DynEntityClient *client = DynEnt_GetClientEntity(id, drawType);
            DynEntCl_DestroyPhysObj(DynEnt_GetEntityDef(id, drawType), client);
            // Disabled and culled entities were unlinked when they lost the solid flag.
            if (client->flags & DYNENT_CL_SOLID)
                DynEntCl_Unlink(id, drawType);
            Scr_FreeEntityNum(SCRIPTINSTANCE_CLIENT, DynEnt_GetAbsIdFromIdAndDrawType(id, drawType),
                              DYNENT_SCRIPT_CLASS);
        }
        DynEnt_ClearCollWorld(DynEntGetClientCollType(drawType));
    }
    DynEntCl_ClearExtraSlots();
}

// Needs a type that uses physics, a preset, and a definition that lies in the clip map's own list,
// because the absolute id is found from its address. Returns the null id with a warning when no
// body can be made; the client record is then unchanged.
physObjId DynEntCl_CreatePhysObj(const DynEntityDef *def, DynEntityClient *client, const DynEntityPose *pose)
{
    ASSERT(def);
    ASSERT(client);
    ASSERT(DynEnt_GetEntityProps(def->type)->usePhysics);
    ASSERT(def->physPreset);
    gjk_geom_list shapes = {nullptr, 0};
    DynEntCl_BuildShapes(def, &shapes);
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    const physObjId body = Phys_ObjCreate(pose->origin, pose->quat, still, def->physPreset, &shapes, -1,
                                          DynEnt_GetAbsId(def), PHYS_OBJ_TYPE_PIECE);
    if (!body) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "DynEntCl_CreatePhysObj: Unable to create physics object.\n");
        return PHYS_OBJ_ID_NULL;
    }
    // Stored before the constraints are made, as DynEntCl_CreateConstraints gets only the
    // definition and is not handed the body.
    client->physObjId = body;
    Phys_ObjAddCollisionFlags(body, PHYS_COLLISION_MASK_DYN_ENTS);
    DynEntCl_CreateConstraints(def);
    return body;
}

void DynEntCl_DestroyPhysObj(const DynEntityDef *def, DynEntityClient *client)
{
    // The handles are cleared even when there was no body. A constraint can be named by two
    // definitions, so destroying one entity's body also clears the handle for the other.
    DynEntCl_ReleaseBody(client);
    for (int16_t slot : def->physConstraints) {
        if (slot != DYNENT_CONSTRAINT_EMPTY && cm.constraints && slot < static_cast<int>(cm.numConstraints))
            cm.constraints[slot].handle = nullptr;
    }
}

// Returns the present body or makes one. The type is tested first because DynEntCl_CreatePhysObj
// asserts that it uses physics.
physObjId DynEntCl_EnsurePhysObj(const DynEntityDef *def, DynEntityClient *client, const DynEntityPose *pose)
{
    if (client->physObjId)
        return static_cast<physObjId>(client->physObjId);
    if (!DynEnt_GetEntityProps(def->type)->usePhysics)
        return PHYS_OBJ_ID_NULL;
    return DynEntCl_CreatePhysObj(def, client, pose);
}

void DynEntCl_LinkModel(int id)
{
    const DynEntityDef *def = DynEnt_GetEntityDef(id, DYNENT_DRAW_MODEL);
    DynEntityClient *client = DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL);
    DynEntityPose *pose = DynEnt_GetClientPose(id, DYNENT_DRAW_MODEL);
    const XModel *model = DynEnt_GetModel(def, client);
    ASSERT(model);
    // A model that can't be used yet has no reliable bounds, so the link is put off;
    // DynEntCl_OnZoneLoaded makes it once the model is good.
    if (XModelBad(model)) {
        client->flags |= DYNENT_CL_LINK_PENDING;
        return;
    }
    // The radius follows the model now shown, so it changes when a destroyed model takes over and
    // the entity is linked again.
    pose->radius = model->radius;
    vec3_t mins;
    vec3_t maxs;
    // The box is built from the turned model at its pose, and the same box goes to the collision
    // sectors and the renderer so that both agree on where the entity is.
    DynEnt_PlacedBox(model->mins, model->maxs, pose->quat, pose->origin, mins, maxs);
    DynEnt_LinkEntity(DYNENT_COLL_CLIENT_MODEL, id, mins, maxs);
    R_LinkDynEnt(id, DYNENT_DRAW_MODEL, mins, maxs);
}

void DynEntCl_LinkBrush(int id)
{
    const DynEntityDef *def = DynEnt_GetEntityDef(id, DYNENT_DRAW_BRUSH);
    ASSERT(!def->xModel);
    DynEntityPose *pose = DynEnt_GetClientPose(id, DYNENT_DRAW_BRUSH);
    vec3_t localMins;
    vec3_t localMaxs;
    DynEnt_GetEntityBounds(def, localMins, localMaxs);
    // Brushes have no model to supply a radius, so it is derived from the local bounds before they
    // are turned and moved.
    pose->radius = RadiusFromBounds(localMins, localMaxs);
    vec3_t mins;
    vec3_t maxs;
    DynEnt_PlacedBox(localMins, localMaxs, pose->quat, pose->origin, mins, maxs);
    DynEnt_LinkEntity(DYNENT_COLL_CLIENT_BRUSH, id, mins, maxs);
    R_LinkDynEnt(id, DYNENT_DRAW_BRUSH, mins, maxs);
}

void DynEntCl_Link(int id, int drawType)
{
    if (drawType == DYNENT_DRAW_MODEL)
        DynEntCl_LinkModel(id);
    else
        DynEntCl_LinkBrush(id);
}

void DynEntCl_Unlink(int id, int drawType)
{
    DynEnt_UnlinkEntity(DynEntGetClientCollType(drawType), id);
    R_UnlinkDynEnt(id, drawType);
}

void DynEntCl_ProcessEntities(int localClientNum, int time)
{
    if (localClientNum != DynEntCl_PrimaryLocalClient())
        return;
    PIXBeginNamedEvent(0xFFFFFFFF, "process dyn ents");
    for (int id = 0; id < DynEntCl_ClientModelCount(); ++id)
        DynEntCl_ProcessOne(localClientNum, id, DYNENT_DRAW_MODEL);
    for (int id = 0; id < cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH]; ++id)
        DynEntCl_ProcessOne(localClientNum, id, DYNENT_DRAW_BRUSH);
    // Burning and fading come after both loops, so an extra that expires in this call has still
    // been processed and the loops don't see it vanish midway.
    DynEntCl_UpdateBurning();
    DynEntCl_UpdateFade(time);
    PIXEndNamedEvent();
}

void DynEntCl_SetEnabled(int absId, bool enable)
{
    int id;
    int drawType;
    DynEnt_GetIdAndDrawType(absId, &id, &drawType);
    DynEntityClient *client = DynEnt_GetClientEntity(id, drawType);
    // Enabling links the entity at its current pose but makes no body; it stays at rest until
    // something calls DynEntCl_EnsurePhysObj.
    if (enable) {
        client->flags |= DYNENT_CL_VISIBLE | DYNENT_CL_SOLID;
        DynEntCl_Link(id, drawType);
        return;
    }
    client->flags &= ~(DYNENT_CL_VISIBLE | DYNENT_CL_SOLID);
    // The body's physics constraints go with it: their handles must not outlive them.
    DynEntCl_DestroyPhysObj(DynEnt_GetEntityDef(id, drawType), client);
    DynEntCl_Unlink(id, drawType);
}

// Spawns an extra model and returns its id, which for a model is also its absolute id, or -1 when
// no slot can be had. The model's own preset wins over the one passed in, and one of the two must
// exist. If no body can be made the entity still stays, at rest.
int DynEntCl_Create(XModel *model, const float quat[4], const vec3_t origin, const vec3_t launchPoint,
                    const vec3_t launchVector, int launchKind, PhysPreset *preset)
{
    ASSERT(model && (model->physPreset || preset));
    const int id = DynEntCl_AllocExtra();
    if (id == DYNENT_ID_INVALID)
        return -1;
    DynEntityDef *def = DynEnt_GetEntityDef(id, DYNENT_DRAW_MODEL);
    // The slot may hold the definition of an extra freed earlier, so the whole record is wiped,
    // its names and destroyed model included.
    memset(def, 0, sizeof(*def));
    def->type = DYNENT_TYPE_CLUTTER;
    memcpy(def->quat, quat, sizeof(def->quat));
    Vec3Copy(origin, def->origin);
    def->xModel = model;
    def->physPreset = model->physPreset ? model->physPreset : preset;
    def->health = 0;
    def->flags |= DYNENT_FLAG_KEEP_CONSTRAINT_COLLISION;
    def->contents = model->contents;
    // Zero is a real constraint index, so the wiped slots must be marked empty. Otherwise
    // destroying this body would clear the handle of constraint 0.
    for (int16_t &slot : def->physConstraints)
        slot = DYNENT_CONSTRAINT_EMPTY;
    DynEntityPose *pose = DynEnt_GetClientPose(id, DYNENT_DRAW_MODEL);
    DynEntityClient *client = DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL);
    DynEntityColl *coll = DynEnt_GetEntityColl(DYNENT_COLL_CLIENT_MODEL, id);
    memcpy(pose->quat, quat, sizeof(pose->quat));
    Vec3Copy(origin, pose->origin);
    DynEntCl_ReleaseBody(client);
    // Set before linking, because DynEntCl_LinkModel may add the pending flag, which this
    // assignment would wipe.
    client->flags = DYNENT_CL_VISIBLE | DYNENT_CL_SOLID;
    client->health = 0;
    client->effectTime = 0;
    coll->sector = 0;
    coll->nextEntInSector = 0;
    DynEntCl_LinkModel(id);
    if (DynEnt_GetEntityProps(def->type)->usePhysics) {
        // The body is made from the pose filled in above, then pushed.
        if (const physObjId body = DynEntCl_EnsurePhysObj(def, client, pose))
            DynEntCl_LaunchBody(body, launchPoint, launchVector, launchKind, def->physPreset);
    }
    return id;
}

void DynEntCl_Launch(int absId, const vec3_t launchVector, const vec3_t launchPoint)
{
    const DynEntityDef *def = DynEnt_GetEntityDefFromAbsId(absId);
    DynEntityClient *client = DynEnt_GetClientEntityFromAbsId(absId);
    // A type that never moves (a destructible) has no body to push: nothing happens.
    const physObjId body = DynEntCl_EnsurePhysObj(def, client, DynEnt_GetClientPoseFromAbsId(absId));
    if (!body)
        return;
    DynEntCl_LaunchBody(body, launchPoint, launchVector, 0, def->physPreset);
}

// Takes an extra out of play and gives its slot back. The id must be that of an extra in use; a
// second free trips the assert on the slot table.
void DynEntCl_FreeExtra(int id)
{
    const DynEntityDef *def = DynEnt_GetEntityDef(id, DYNENT_DRAW_MODEL);
    DynEntityClient *client = DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL);
    // With no flags left, later processing skips the record even if it remains as a gap inside the
    // live range.
    client->flags = 0;
    client->health = -1;
    DynEntCl_DestroyPhysObj(def, client);
    const int fade = DynEntCl_FindFade(static_cast<uint16_t>(DynEnt_GetAbsIdFromIdAndDrawType(id, DYNENT_DRAW_MODEL)));
    if (fade >= 0)
        DynEntCl_RemoveFadeAt(fade);
    DynEntCl_SetBurning(id, DYNENT_DRAW_MODEL, false);
    DynEntCl_Unlink(id, DYNENT_DRAW_MODEL);
    // The live count falls only when the last id goes, and only after the calls above, since the
    // accessors assert ids against it. Freeing from the middle leaves a gap for
    // DynEntCl_AllocExtra to fill.
    if (id + 1 == DynEntCl_ClientModelCount())
        --cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL];
    const int extraId = id - cm.dynEntPlacedModelCount;
    ASSERT_MSG(s_usedExtraDynEnts[extraId] == 1, "(usedExtraDynEnts[extraId] == 1)");
    s_usedExtraDynEnts[extraId] = 0;
    --s_numExtraDynEnts;
    ASSERT(s_numExtraDynEnts >= 0);
}

int DynEntCl_ExtraCount()
{
    return s_numExtraDynEnts;
}

// Starts the fade clock of an extra. When the list is full, the entry with the greatest age is
// freed at once, whether or not its fade had begun.
void DynEntCl_AddToFadeList(int id, int drawType)
{
    const uint16_t absId = static_cast<uint16_t>(DynEnt_GetAbsIdFromIdAndDrawType(id, drawType));
    const int now = CG_GetClientTime(DynEntCl_ClientGameOwner());
    if (s_fadeCount < DYNENT_FADE_LIST_SIZE) {
        s_fadeList[s_fadeCount++] = {absId, now};
        return;
    }
    int oldest = 0;
    int oldestAge = now - s_fadeList[0].deathTime;
    for (int i = 1; i < s_fadeCount; ++i) {
        // The strict comparison keeps the earlier entry when two are equally old.
        if (now - s_fadeList[i].deathTime > oldestAge) {
            oldest = i;
            oldestAge = now - s_fadeList[i].deathTime;
        }
    }
    ASSERT_MSG(oldestAge > -1000000, "(oldestTime > -1000000)");
    int oldId;
    int oldDrawType;
    DynEnt_GetIdAndDrawType(s_fadeList[oldest].absId, &oldId, &oldDrawType);
    DynEntCl_FreeExtra(oldId);
    // Freeing took the entry out of the list: the new one goes to its end.
    s_fadeList[s_fadeCount++] = {absId, now};
}

// Entries wait for DYNENT_FADE_START_MS, then effectTime counts the milliseconds past it: 300 ms
// beyond the start stores 300. Once that passes DYNENT_FADE_LENGTH_MS the extra is freed.
void DynEntCl_UpdateFade(int time)
{
    for (int i = 0; i < s_fadeCount;) {
        const int age = time - s_fadeList[i].deathTime;
        if (age <= DYNENT_FADE_START_MS) {
            ++i;
            continue;
        }
        int id;
        int drawType;
        DynEnt_GetIdAndDrawType(s_fadeList[i].absId, &id, &drawType);
        const int fading = age - DYNENT_FADE_START_MS;
        DynEnt_GetClientEntity(id, drawType)->effectTime = static_cast<uint16_t>(fading);
        // After a free the index stays, because the next entry has moved down into its place;
        // stepping on would skip it.
        if (fading > DYNENT_FADE_LENGTH_MS)
            DynEntCl_FreeExtra(id); // removes entry i
        else
            ++i;
    }
}

int DynEntCl_FadeListCount()
{
    return s_fadeCount;
}

uint16_t DynEntCl_GetByTargetname(const char *name)
{
    const unsigned int wanted = SL_FindString(name);
    // A name no string holds gives 0, and 0 is also the targetname of an unnamed definition such
    // as a spawned extra. Without this return the search would find one of those.
    if (!wanted)
        return DYNENT_ID_INVALID;
    // Models are searched before brushes and lower ids first, so this decides which entity is
    // returned when several share a name.
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        const int count = DynEnt_GetEntityCount(DynEntGetClientCollType(drawType));
        for (int id = 0; id < count; ++id) {
            if (DynEnt_GetEntityDef(id, drawType)->targetname == wanted)
                return static_cast<uint16_t>(DynEnt_GetAbsIdFromIdAndDrawType(id, drawType));
        }
    }
    return DYNENT_ID_INVALID;
}

void DynEntCl_GetArrayByTargetname(const char *name)
{
    // The array is made before any return, so script gets an empty one when nothing matches. A
    // null name asks for all entities.
    Scr_MakeArray(SCRIPTINSTANCE_CLIENT);
    // A name no string holds names no definition.
    const unsigned int wanted = name ? SL_FindString(name) : 0;
    if (name && !wanted)
        return;
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        const int count = DynEnt_GetEntityCount(DynEntGetClientCollType(drawType));
        for (int id = 0; id < count; ++id) {
            if (name && DynEnt_GetEntityDef(id, drawType)->targetname != wanted)
                continue;
            Scr_AddEntityNum(SCRIPTINSTANCE_CLIENT, DynEnt_GetAbsIdFromIdAndDrawType(id, drawType),
                             DYNENT_SCRIPT_CLASS, 0);
            Scr_AddArray(SCRIPTINSTANCE_CLIENT);
        }
    }
}

void DynEntCl_OnZoneLoaded()
{
    for (int id = 0; id < DynEntCl_ClientModelCount(); ++id) {
        const DynEntityDef *def = DynEnt_GetEntityDef(id, DYNENT_DRAW_MODEL);
        if (def->type == DYNENT_TYPE_INVALID)
            continue;
        DynEntityClient *client = DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL);
        // The test is on the model now shown: a destroyed entity waits for its destroyed model,
        // not for the intact one.
        const bool missing = XModelBad(DynEnt_GetModel(def, client));
        // The pending flag makes this step run once per loss: a model still missing at the next
        // zone load is not unlinked again.
        if (missing && !(client->flags & DYNENT_CL_LINK_PENDING)) {
            client->flags |= DYNENT_CL_LINK_PENDING;
            if (client->flags & DYNENT_CL_SOLID)
                DynEntCl_Unlink(id, DYNENT_DRAW_MODEL);
        } else if (!missing && (client->flags & DYNENT_CL_LINK_PENDING)) {
            client->flags &= ~DYNENT_CL_LINK_PENDING;
            DynEntCl_LinkModel(id);
        }
    }
}

void DynEntCl_OnModelsFlushed()
{
    for (int id = 0; id < DynEntCl_ClientModelCount(); ++id) {
        const DynEntityDef *def = DynEnt_GetEntityDef(id, DYNENT_DRAW_MODEL);
        if (def->type == DYNENT_TYPE_INVALID)
            continue;
        // Both models are tested, not just the one shown. Only the body goes; the links are left
        // to DynEntCl_OnZoneLoaded, and the next launch makes a new body.
        if ((def->xModel && XModelBad(def->xModel)) || (def->destroyedModel && XModelBad(def->destroyedModel)))
            DynEntCl_DestroyPhysObj(def, DynEnt_GetClientEntity(id, DYNENT_DRAW_MODEL));
    }
}

void DynEntCl_SetShaderFraction(int id, int drawType, float frac)
{
    ASSERT_MSG(frac >= 0.0f && frac <= 1.0f, "((frac >= 0.0f && frac <= 1.0f))");
    // Stored as a whole number from 0 to 5000, cut off rather than rounded: 0.5 becomes 2500, and
    // 0.33333 becomes 1666 and reads back as about 0.3332.
    DynEnt_GetClientEntity(id, drawType)->shaderFraction = static_cast<uint16_t>(frac * DYNENT_SHADER_FRACTION_SCALE);
}

float DynEntCl_GetShaderFraction(int id, int drawType)
{
    // The factor is 1 / 5000, the inverse of DYNENT_SHADER_FRACTION_SCALE; the two must change
    // together. The clamp limits any larger stored value to 1.
    const float frac = DynEnt_GetClientEntity(id, drawType)->shaderFraction * 0.0002f;
    return frac < 0.0f ? 0.0f : (frac > 1.0f ? 1.0f : frac);
}

