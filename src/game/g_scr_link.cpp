/*
 * Script methods attach an entity to a parent's tag and, for players, set how the view follows.
 * EntityLink serves plain entities and PlayerLink the variants that differ in link flags alone,
 * while the blend and absolute links fill the client's fields themselves. A player link first
 * checks its arguments, then writes the view state into the client and player state, then makes
 * the link, and last derives the link angles from it. The tagInfo pointer marks a linked entity
 * and belongs to the link, so it may be used only after linking succeeded. The camera link is
 * separate and uses no tagInfo.
 */
#include "bgame/bg_entity_state.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_scr_link.h"

#include <algorithm>

#include "bgame/bg_pmove.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_mover.h"
#include "game/g_player_link.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_dobj.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"

namespace {

const scriptInstance_t inst = SCRIPTINSTANCE_SERVER;

enum : int {
    OTHER_FLAG_CAMERA_LINK = 0x2000,
    LINK_STATE_CLEARED_BIT = 0x4,
    PMF_SLIDE_CLEARED = 0x4,
    // Indices of the view clamp arrays, used as [side][axis]: the side (min or max) comes first,
    // then pitch or yaw.
    CLAMP_MIN = 0,
    CLAMP_MAX = 1,
    CLAMP_PITCH = 0,
    CLAMP_YAW = 1,
};

// 180 degrees to either side covers the full circle, so an arc left out does not limit the view.
constexpr float DEFAULT_ARC = 180.0f;

// Tag 0 stands for no tag, whether the argument is missing, undefined or scr_const.emptystring.
// The name is lowercased, so the script may write it in any case.
unsigned int ReadTag(unsigned int index)
{
    if (Scr_GetNumParam(inst) <= index || Scr_GetType(inst, index) == VAR_UNDEFINED)
        return 0;
    const unsigned int tag = Scr_GetConstLowercaseString(inst, index);
    return tag == scr_const.emptystring ? 0 : tag;
}

const char *ParentModelName(game_entity_t *parent)
{
    return parent->model ? SL_ConvertToString(G_ModelName(parent->model)) : "";
}

// Why a link to the parent failed, raised as the script error.
void RaiseLinkFailure(game_entity_t *parent, unsigned int tag)
{
    // The causes are tested from the most basic up: no server model object, then no such bone,
    // then anything else. Bones can be looked up only once the object is known to exist.
    const DObj *obj = Com_GetServerDObj(parent->s.number);
    if (!obj) {
        if (!parent->model)
            Scr_Error(inst, "failed to link entity since parent has no model", false);
        Scr_Errorf(inst, "failed to link entity since parent model '%s' is invalid", ParentModelName(parent));
    }
    uint8_t bone;
    if (tag && !DObjGetBoneIndex(obj, tag, &bone))
        Scr_Errorf(inst, "failed to link entity since tag '%s' does not exist in parent model '%s'",
                   SL_ConvertToString(tag), ParentModelName(parent));
    Scr_Error(inst, "failed to link entity", false);
}

const char *ClassName(const game_entity_t *ent)
{
    return ent->classname ? SL_ConvertToString(ent->classname) : "";
}

// Every link method's self must take links: a player not yet spawned does not.
void CheckSupportsLinkTo(const game_entity_t *ent)
{
    if (!(ent->flags & FL_SUPPORTS_LINKTO))
        Scr_ObjectErrorf(inst, "entity (classname: '%s', type: '%s') does not currently support linkTo", ClassName(ent),
                         G_EntityTypeName(ent));
}

// Shared by linkTo and linkToBlendToTag. Argument 0 is the parent, 1 the tag, 2 the origin offset
// and 3 the angle offset.
void EntityLink(scr_entref_t entref, bool blend)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    ent->s.lerp.eFlags |= EF_LINKED;
    game_entity_t *parent = GScr_GetEntity(0);
    CheckSupportsLinkTo(ent);
    const unsigned int tag = ReadTag(1);
    const unsigned int argCount = Scr_GetNumParam(inst);
    bool linked;
    // A blended link takes this branch whatever the argument count, so offsets given to
    // linkToBlendToTag are not read. The blend flag is stored in tagInfo, hence only after the
    // link was made.
    if (argCount < 3 || blend) {
        linked = G_EntLinkToParent(ent, parent, tag);
        if (linked)
            ent->tagInfo->blendToParent = blend ? 1 : 0;
    } else {
        vec3_t originOffset;
        // With three arguments just the origin offset is given, and the angle offset stays zero.
        vec3_t anglesOffset = {0.0f, 0.0f, 0.0f};
        Scr_GetVector(inst, 2, originOffset);
        if (argCount > 3)
            Scr_GetVector(inst, 3, anglesOffset);
        linked = G_AttachEntityWithOffset(ent, parent, tag, originOffset, anglesOffset);
    }
    if (!linked)
        RaiseLinkFailure(parent, tag);
}

// An arc argument in 0..180 (negative is 0), 180 when not given.
float ReadArc(unsigned int index)
{
    return std::clamp(Scr_GetOptionalFloat(inst, index, DEFAULT_ARC), 0.0f, DEFAULT_ARC);
}

// Reads four arcs in the order min yaw, max yaw, min pitch, max pitch. Scripts give them as
// positive sizes and the min side is stored negated: 30, 45, 10, 20 allows yaw -30 to 45 and pitch
// -10 to 20. Only the goal is written, so the caller decides how the current clamp gets there.
void ReadGoalClamp(playerLinkViewClamp_t *clamp, unsigned int firstArc)
{
    clamp->goal[CLAMP_MIN][CLAMP_YAW] = -ReadArc(firstArc);
    clamp->goal[CLAMP_MAX][CLAMP_YAW] = ReadArc(firstArc + 1);
    clamp->goal[CLAMP_MIN][CLAMP_PITCH] = -ReadArc(firstArc + 2);
    clamp->goal[CLAMP_MAX][CLAMP_PITCH] = ReadArc(firstArc + 3);
}

// Times in seconds. The acceleration and deceleration phases are parts of the total.
struct LinkTimes {
    float total;
    float accel;
    float decel;
};

// Accel plus decel may exceed the total by a rounding step; beyond it the times don't fit.
LinkTimes CheckLinkTimes(LinkTimes times)
{
    if (times.total < 0.0f)
        Scr_Error(inst, "total time must be non negative", false);
    if (times.accel < 0.0f)
        Scr_Error(inst, "acceleration time must be non negative", false);
    if (times.decel < 0.0f)
        Scr_Error(inst, "deceleration time must be non negative", false);
    if (times.accel + times.decel > times.total) {
        // Raises the total by half a millionth, so 1.0 becomes about 1.0000005 and takes up a
        // rounding error in the sum. Callers must go on with the returned copy, as its total may
        // differ from the one passed in.
        times.total *= 1.0000005f;
        if (times.accel + times.decel > times.total)
            Scr_Error(inst, "accel time plus decel time is greater than total time", false);
    }
    return times;
}

// The parent a weapon view links to is sent to the player; a local split-screen game offline
// sends it to every client.
void ShowToPlayer(game_entity_t *parent, const game_entity_t *player)
{
    // A set bit in clientMask keeps the entity from that client, so clearing it shows the entity:
    // player 3 clears 0x8. Word 0 covers client numbers 0 to 31.
    if (Com_GameMode_IsMode(GAMEMODE_LOCAL_SPLITSCREEN) && !Com_SessionMode_IsOnlineGame())
        parent->s.clientMask[0] = 0;
    else
        parent->s.clientMask[0] &= ~(1u << player->s.number);
}

// Arguments after the parent are 1 tag, 2 view fraction, 3 to 6 arcs and 7 absolute angles. The
// setFlags bits choose the variant: none, delta or weapon view.
void PlayerLink(scr_entref_t entref, int setFlags)
{
    game_entity_t *parent = GScr_GetEntity(0);
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client)
        Scr_ObjectError(inst, "not a player entity");
    CheckSupportsLinkTo(ent);
    const unsigned int tag = ReadTag(1);
    // A missing tag reads as 0 and is refused here as well, so the weapon view variant needs its
    // tag spelled out.
    if ((setFlags & LINK_FLAG_WEAPON_VIEW) && tag != scr_const.tag_player)
        Scr_Error(inst, "This function only supports linking to tags named 'tag_player'.", false);
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    client->linkAnglesAbsolute = Scr_GetOptionalInt(inst, 7, 0) != 0;
    client->linkBaseAngleForViewClamp = 0;
    client->linkViewFraction = Scr_GetOptionalFloat(inst, 2, 0.0f);
    client->linkState &= ~LINK_STATE_CLEARED_BIT;
    ReadGoalClamp(&client->linkViewClamp, 3);
    // The new arcs apply at once here, while ScrCmd_LerpViewAngleClamp moves to them over time.
    G_PlayerLinkClampSetImmediate(&client->linkViewClamp);
    // The mode bits of an earlier link are dropped before the new ones are set, so relinking
    // switches the variant instead of mixing two. LINK_FLAG_OFFSET is not among them and survives.
    ps->linkFlags &= ~(LINK_FLAG_WEAPON_VIEW | LINK_FLAG_DELTA | LINK_FLAG_VIEW_LOCKED);
    ps->linkFlags |= setFlags;
    client->linkReset = 0;
    if (setFlags & LINK_FLAG_WEAPON_VIEW) {
        ps->viewlocked_entNum = static_cast<int16_t>(parent->s.number);
        ShowToPlayer(parent, ent);
    }
    if (parent->flags & FL_MOVER_SLIDE)
        ps->pm_flags &= ~PMF_SLIDE_CLEARED;
    if (!G_EntLinkToParent(ent, parent, tag))
        Scr_Error(inst, "failed to link entity", false);
    // Runs after the link is made, since the angles depend on the link to the parent.
    G_InitPlayerLinkAngles(ent);
}

game_entity_t *GetLinkedPlayer(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    if (!ent->tagInfo)
        Scr_Error(inst, "Player is not linked.", false);
    return ent;
}

} // namespace

// A vehicle occupant leaves through the vehicle code instead of a plain detach. For a player the
// view fraction and lock are then reset on either path, so the view is free again.
void ScrCmd_Unlink(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent->client && (ent->client->ps.eFlags & EF_VEHICLE))
        VEH_PlayerExitVehicle(ent, 0, "ScrCmd_Unlink");
    else
        G_DetachEntity(ent);
    if (ent->client) {
        ent->client->linkViewFraction = 0.0f;
        ent->client->linkState &= ~LINK_STATE_CLEARED_BIT;
        ent->client->ps.linkFlags &= ~LINK_FLAG_VIEW_LOCKED;
    }
}

void ScrCmd_LinkTo(scr_entref_t entref)
{
    EntityLink(entref, false);
}

void ScrCmd_LinkToBlendToTag(scr_entref_t entref)
{
    EntityLink(entref, true);
}

// Calling it twice does no harm, as an entity that already takes links returns early. Others must
// be of the general type and not moved by physics, either as a physics object or through a physics
// trajectory.
void ScrCmd_EnableLinkTo(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent->flags & FL_SUPPORTS_LINKTO)
        return;
    if (ent->s.eType != ET_GENERAL || ent->isPhysicsObject || ent->s.lerp.pos.trType == TR_PHYSICS)
        Scr_ObjectErrorf(inst, "entity (classname: '%s', type: '%s') does not currently support enableLinkTo",
                         ClassName(ent), G_EntityTypeName(ent));
    ent->flags |= FL_SUPPORTS_LINKTO;
}

void ScrCmd_LinkToUpdateOffset(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The offsets are the link's: without one there is nothing to update.
    if (!G_EntIsLinked(ent))
        Scr_ObjectError(inst, va("entity %i is not linked", entref.entnum));
    vec3_t origin;
    Scr_GetVector(inst, 0, origin);
    // The same vector becomes the entity's origin and, below, the link's origin offset.
    G_SetEntityOrigin(ent, origin);
    vec3_t angles;
    if (Scr_HasParam(inst, 1)) {
        Scr_GetVector(inst, 1, angles);
        G_SetEntityAngles(ent, angles);
    } else {
        // Without angles the link keeps the angle offset it has.
        AxisToAngles(ent->tagInfo->axis, angles);
    }
    // The offset call takes origin and angles together, so angles had to be filled on both paths
    // above.
    G_SetAttachOffset(ent, origin, angles);
}

void ScrCmd_PlayerLinkTo(scr_entref_t entref)
{
    PlayerLink(entref, 0);
}

void ScrCmd_PlayerLinkToDelta(scr_entref_t entref)
{
    PlayerLink(entref, LINK_FLAG_DELTA);
}

void ScrCmd_PlayerLinkWeaponViewToDelta(scr_entref_t entref)
{
    PlayerLink(entref, LINK_FLAG_WEAPON_VIEW);
}

// Argument 1 is the tag, 2 to 4 are total, acceleration and deceleration for the position, and 5
// to 7 the same for the angles. Angle times left out take the position's: (parent, tag, 2, 0.5)
// moves and turns in 2 seconds with 0.5 of acceleration.
void ScrCmd_PlayerLinkToBlend(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    game_entity_t *parent = GScr_GetEntity(0);
    CheckSupportsLinkTo(ent);
    const unsigned int tag = ReadTag(1);
    const LinkTimes origin = CheckLinkTimes({Scr_GetOptionalFloat(inst, 2, 1.0f), Scr_GetOptionalFloat(inst, 3, 0.0f),
                                             Scr_GetOptionalFloat(inst, 4, 0.0f)});
    const LinkTimes angle = CheckLinkTimes({Scr_GetOptionalFloat(inst, 5, origin.total),
                                            Scr_GetOptionalFloat(inst, 6, origin.accel),
                                            Scr_GetOptionalFloat(inst, 7, origin.decel)});
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    playerLinkBlend_t *blend = &client->linkBlend;
    // The start of the blend is captured before the new link is made, so the player sets off from
    // the position, speed and view held now.
    Vec3Copy(ent->r.currentOrigin, blend->startOrigin);
    Vec3Copy(ps->velocity, blend->startVelocity);
    vec3_t view;
    Vec3Copy(ps->viewangles, view);
    // In an existing link the view angles are relative to the link angles, so the two are added:
    // yaw 10 on a link yaw of 90 starts the blend at 100.
    if (ent->tagInfo)
        Vec3Add(view, ps->linkAngles, view);
    AnglesToQuat(view, blend->startViewQuat);
    blend->posTime = origin.total;
    blend->posAccel = origin.accel;
    blend->posDecel = origin.decel;
    blend->angTime = angle.total;
    blend->angAccel = angle.accel;
    blend->angDecel = angle.decel;
    // The level time is in milliseconds and the blend works in seconds: 12500 becomes 12.5.
    blend->startTime = static_cast<float>(level.time) * 0.001f;
    client->linkViewFraction = 1.0f;
    client->linkAnglesAbsolute = 1;
    client->linkBaseAngleForViewClamp = 0;
    client->linkReset = 0;
    ps->linkFlags = (ps->linkFlags | LINK_FLAG_VIEW_LOCKED | LINK_FLAG_DELTA) & ~LINK_FLAG_WEAPON_VIEW;
    if (!G_EntLinkToParent(ent, parent, tag))
        Scr_Error(inst, "Failed to link entity", false);
    G_InitPlayerLinkAngles(ent);
    // This flag lives in tagInfo, so it has to wait until the link exists.
    ent->tagInfo->blendToParent = 1;
}

void ScrCmd_PlayerLinkToAbsolute(scr_entref_t entref)
{
    // Tested ahead of GScr_GetEntity so that a wrong argument gets this message.
    if (Scr_GetPointerType(inst, 0) != VAR_ENTITY)
        Scr_ObjectError(inst, "Not an entity");
    game_entity_t *parent = GScr_GetEntity(0);
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client)
        Scr_ObjectError(inst, "Not a player entity");
    CheckSupportsLinkTo(ent);
    const unsigned int tag = ReadTag(1);
    game_client_t *client = ent->client;
    client->linkViewFraction = 1.0f;
    client->ps.linkFlags = (client->ps.linkFlags | LINK_FLAG_VIEW_LOCKED) & ~LINK_FLAG_WEAPON_VIEW;
    // Clears the angles an earlier link may have left.
    Vec3Clear(client->ps.linkAngles);
    client->linkAnglesAbsolute = 1;
    client->linkBaseAngleForViewClamp = 0;
    if (!G_EntLinkToParent(ent, parent, tag))
        Scr_Error(inst, "Failed to link entity", false);
    G_InitPlayerLinkAngles(ent);
}

// The player's body is not attached. Just the camera entity's number and the tag's index are
// stored, and the flag switches them on, so unlinking needs to clear no more than the flag.
void ScrCmd_PlayerCamLinkTo(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetPlayerForMethod(entref);
    game_entity_t *camera = GScr_GetEntity(0);
    ent->client->ps.otherFlags |= OTHER_FLAG_CAMERA_LINK;
    ent->client->cameraLinkEntNum = camera->s.number;
    ent->client->cameraLinkTagIndex = G_TagIndex(Scr_GetString(inst, 1));
}

void ScrCmd_PlayerCamUnlink(scr_entref_t entref)
{
    GScr_GetPlayerForMethod(entref)->client->ps.otherFlags &= ~OTHER_FLAG_CAMERA_LINK;
}

void ScrCmd_LerpViewAngleClamp(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetPlayerForMethod(entref);
    // All seven are required: total, acceleration and deceleration time, then the four arcs.
    if (Scr_GetNumParam(inst) != 7)
        Scr_Error(inst, "Incorrect number of parameters.  See script docs.\n", false);
    player_state_t *ps = &ent->client->ps;
    if (ps->pm_type != PM_NORMAL_LINKED)
        Scr_Error(inst, "Must be linked to an entity.\n", false);
    // A locked view has no room to turn, so there is no clamp to move.
    if (ps->linkFlags & LINK_FLAG_VIEW_LOCKED)
        Scr_Error(inst, "Angle locked to linked entity.  View clamp is 0.\n", false);
    const LinkTimes times = CheckLinkTimes({Scr_GetFloat(inst, 0), Scr_GetFloat(inst, 1), Scr_GetFloat(inst, 2)});
    playerLinkViewClamp_t *clamp = &ent->client->linkViewClamp;
    ReadGoalClamp(clamp, 3);
    clamp->lerpTime = times.total;
    clamp->accelTime = times.accel;
    clamp->decelTime = times.decel;
    clamp->startTime = static_cast<float>(level.time) * 0.001f;
    // The ramp starts from the clamp in force now, so a call made during an earlier ramp continues
    // from there without a jump.
    for (int side = 0; side < 2; ++side) {
        for (int axis = 0; axis < 2; ++axis)
            clamp->start[side][axis] = clamp->current[side][axis];
    }
}

void ScrCmd_PlayerLinkedOffsetEnable(scr_entref_t entref)
{
    GetLinkedPlayer(entref)->client->ps.linkFlags |= LINK_FLAG_OFFSET;
}

void ScrCmd_PlayerLinkedOffsetDisable(scr_entref_t entref)
{
    GetLinkedPlayer(entref)->client->ps.linkFlags &= ~LINK_FLAG_OFFSET;
}

// The player link methods reset this setting to 0, so a script has to call it after linking, and
// again after each new link.
void ScrCmd_PlayerLinkedSetUseBaseAngleForViewClamp(scr_entref_t entref)
{
    game_entity_t *ent = GetLinkedPlayer(entref);
    if (!(ent->client->ps.linkFlags & LINK_FLAG_WEAPON_VIEW))
        Scr_Error(inst, "Player must be linked using PlayerLinkWeaponViewToDelta()", false);
    ent->client->linkBaseAngleForViewClamp = Scr_GetInt(inst, 0) != 0;
}
