/*
 * Links entities into trees and places each child from its parent's pose. G_AttachEntity creates
 * the tagInfo record, puts the child on the parent's tagChildren chain and starts with an identity
 * offset, which G_EntLinkToParent and G_AttachEntityWithOffset then replace.
 * G_UpdateAttachedEntity combines that offset with the tag's world frame to move a child that is
 * no player. G_DetachEntityInternal takes the link apart, also when an entity is about to be
 * linked anew. The record, the parent's chain, the player state and the networked link information
 * describe the same link, so they have to change together.
 */
#include "game/g_tagging.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_trajectory.h"
#include "game/g_player_link.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_client.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_main.h"
#include "game/g_utils.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_print.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

enum : int {
    // Each linked type is its unlinked one plus 1. G_LinkPlayerState and G_UnlinkPlayerState
    // switch within these pairs and leave other types alone.
    PM_NORMAL = 0,
    PM_NORMAL_LINKED = 1,
    PM_DEAD = 10,
    PM_DEAD_LINKED = 11,
    PLAYER_UNLINK_MASK = 0x2818011,
};

// clientLinkInfo: the parent's number + 1 in the low 16 bits, the tag index above it, the flags
// byte on top (bit 0: children are linked to the entity, bit 1: linked without a tag).
enum : uint32_t {
    LINK_INFO_PARENT_MASK = 0xFFFF,
    LINK_INFO_TAG_SHIFT = 16,
    LINK_INFO_TAG_MASK = 0xFF0000,
    LINK_INFO_FLAGS_SHIFT = 24,
    // A bit within the flags byte, so it is shifted by LINK_INFO_FLAGS_SHIFT before use: 0x2
    // becomes 0x02000000.
    LINK_INFO_NO_TAG = 0x2,
};

// The box tested when a player is unlinked: 30 units wide and 70 high, with the origin at the
// middle of its bottom.
static const vec3_t s_playerMins = {-15.0f, -15.0f, 0.0f};
static const vec3_t s_playerMaxs = {15.0f, 15.0f, 70.0f};

static void G_FrameIdentity(mat4x3_t frame)
{
    std::memset(frame, 0, sizeof(mat4x3_t));
    frame[0][0] = 1.0f;
    frame[1][1] = 1.0f;
    frame[2][2] = 1.0f;
}

// Linking

// Whether linking ent to parent would close a loop of links.
static bool G_LinkMakesLoop(const game_entity_t *ent, const game_entity_t *parent)
{
    // Climbs from the new parent to the root of its tree. The parent itself is tested first, so
    // linking an entity to itself is refused too. If A is linked to B, linking B to A finds B one
    // step above A.
    for (const game_entity_t *p = parent; p; p = p->tagInfo ? p->tagInfo->parent : nullptr) {
        if (p == ent)
            return true;
    }
    return false;
}

// The bone of the tag in the parent's model instance; false when the link cannot be made.
static bool G_FindLinkTag(const game_entity_t *ent, const game_entity_t *parent, unsigned int tagName, int *index)
{
    *index = -1;
    // Without a tag name the link is to the parent's origin, which needs no model; the index stays
    // -1.
    if (!tagName)
        return true;
    if (!Com_GetServerDObj(parent->s.number))
        return false;
    *index = SV_DObjGetBoneIndex(parent, tagName);
    if (*index >= 0)
        return true;
    // A child showing the default model links to the parent's origin.
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    return obj && XModelBad(DObjGetModel(obj, 0));
}

static void G_LinkPlayerState(game_entity_t *ent, const game_entity_t *parent, int index)
{
    player_state_t *ps = &ent->client->ps;
    ps->linkFlags &= ~LINK_FLAG_OFFSET;
    // With the weapon view flag set, the movement type is left as it is.
    if (!(ps->linkFlags & LINK_FLAG_WEAPON_VIEW)) {
        if (ps->pm_type == PM_NORMAL)
            ps->pm_type = PM_NORMAL_LINKED;
        else if (ps->pm_type == PM_DEAD)
            ps->pm_type = PM_DEAD_LINKED;
    }
    // Reads the movement type the block above may just have set, so it has to come after it.
    if (parent->s.eType == ET_VEHICLE && ps->pm_type == PM_NORMAL_LINKED && ps->vehicleAnimStage >= 1) {
        ASSERT(index + 1 < 256);
        // Stored plus 1: a link without a bone (index -1) gives 0, and bone 4 gives 5.
        ps->vehicleAnimBoneIndex = index + 1;
    }
}

bool G_AttachEntity(game_entity_t *ent, game_entity_t *parent, unsigned int tagName)
{
    ASSERT(parent);
    ASSERT(parent->r.inuse);
    ASSERT(ent->flags & FL_SUPPORTS_LINKTO);
    // An old link goes first, since an entity has one record and sits in one chain. A false return
    // below therefore leaves the entity unlinked, even if it was linked before the call.
    if (ent->tagInfo) {
        G_DetachEntityInternal(ent, true);
        ASSERT(!ent->tagInfo);
    }
    int index;
    if (!G_FindLinkTag(ent, parent, tagName, &index) || G_LinkMakesLoop(ent, parent))
        return false;
    ASSERT_MSG(!tagName || SL_IsLowercaseString(tagName), "((!tagName || SL_IsLowercaseString( tagName )))");
    auto *info = static_cast<tagInfo_s *>(MT_Alloc(sizeof(tagInfo_s), MT_TYPE_TAG_INFO));
    // Cleared before Scr_SetString, which replaces the string already held in the field; fresh
    // memory would hand it a garbage name.
    std::memset(info, 0, sizeof(*info));
    info->parent = parent;
    Scr_SetString(&info->name, tagName);
    info->index = index;
    G_FrameIdentity(info->axis);
    ASSERT(!parent->tagChildren || parent->tagChildren->r.inuse);
    // The child becomes the head of the chain, so the newest link comes first.
    info->next = parent->tagChildren;
    parent->tagChildren = ent;
    ent->tagInfo = info;
    if (ent->client)
        G_LinkPlayerState(ent, parent, index);
    // Runs last, when the record, the chain and the player state all describe the new link.
    G_UpdateClientLinkInfo(ent);
    return true;
}

bool G_EntLinkToParent(game_entity_t *ent, game_entity_t *parent, unsigned int tagName)
{
    if (!G_AttachEntity(ent, parent, tagName))
        return false;
    // Replaces the identity offset, which would have moved the child exactly onto the tag.
    G_SetAttachOffsetFromCurrent(ent, false);
    return true;
}

static void G_SetFrameFromOffset(mat4x3_t frame, const vec3_t originOffset, const vec3_t anglesOffset)
{
    AnglesToAxis(anglesOffset, frame);
    // Rows 0 to 2 of a frame hold the rotation and row 3 the origin; AnglesToAxis fills only the
    // first three.
    Vec3Copy(originOffset, frame[3]);
}

bool G_AttachEntityWithOffset(game_entity_t *ent, game_entity_t *parent, unsigned int tagName,
                              const vec3_t originOffset, const vec3_t anglesOffset)
{
    if (!G_AttachEntity(ent, parent, tagName))
        return false;
    G_SetFrameFromOffset(ent->tagInfo->axis, originOffset, anglesOffset);
    return true;
}

// Unlinking

static void G_RemoveFromParentChain(game_entity_t *ent)
{
    // Holds the address of the pointer that leads to the current child, so removing the head and
    // removing a later child are the same write. It needs ent->tagInfo, so the record must still
    // be attached.
    game_entity_t **link = &ent->tagInfo->parent->tagChildren;
    for (;;) {
        game_entity_t *next = *link;
        ASSERT_MSG(next, "(next)");
        if (next == ent)
            break;
        ASSERT_MSG(next->tagInfo, "(next->tagInfo)");
        link = &next->tagInfo->next;
    }
    *link = ent->tagInfo->next;
}

static void G_UnlinkPlayerState(game_entity_t *ent, bool relinking)
{
    player_state_t *ps = &ent->client->ps;
    if (ps->linkFlags & LINK_FLAG_WEAPON_VIEW) {
        // The view takes the entity's angles, whose pitch G_DetachEntityInternal has just zeroed,
        // in place of the view set there.
        SetClientViewAngle(ent, ent->r.currentAngles);
        ps->linkFlags &= ~LINK_FLAG_WEAPON_VIEW;
        ps->viewlocked_entNum = ENTITYNUM_NONE;
    }
    // When a new link follows, the offset flag is left for G_LinkPlayerState to clear.
    if (!relinking)
        ps->linkFlags &= ~(LINK_FLAG_OFFSET | LINK_FLAG_WEAPON_VIEW);
    if (ps->pm_type == PM_NORMAL_LINKED)
        ps->pm_type = PM_NORMAL;
    else if (ps->pm_type == PM_DEAD_LINKED)
        ps->pm_type = PM_DEAD;
}

static void G_WarnIfPlayerInSolid(game_entity_t *ent)
{
    if (!cm.isInUse)
        return;
    TraceResults trace;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    std::memset(&trace, 0, sizeof(trace));
    trace.fraction = 1.0f;
    // Start and end are the same point, so this only asks whether the player's box overlaps
    // something solid there. The player is not moved; the result is just a warning.
    G_TraceCapsule(&trace, ent->r.currentOrigin, s_playerMins, s_playerMaxs, ent->r.currentOrigin, ent->s.number,
                   PLAYER_UNLINK_MASK, &params);
    if (trace.startsolid || trace.allsolid)
        Com_PrintWarning(CON_CHANNEL_SERVER, "Unlinking the player in solid at (%f, %f, %f)\n",
                         ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
}

// Requires a linked entity; G_DetachEntity is the entry that accepts an unlinked one. relinking
// means a new link follows at once, so the roll reset and the solid check are left out.
void G_DetachEntityInternal(game_entity_t *ent, bool relinking)
{
    tagInfo_s *info = ent->tagInfo;
    ASSERT(info);
    // Flipped rather than set, so that each detach changes the bit and clients see a jump instead
    // of smoothing the move.
    ent->s.lerp.eFlags ^= EF_TELEPORT_BIT;
    // Read before G_SetEntityOrigin replaces the trajectory, so a ragdoll can be given a ragdoll
    // type again below.
    const uint8_t oldPosType = ent->s.lerp.pos.trType;
    G_SetEntityOrigin(ent, ent->r.currentOrigin);
    G_SetEntityAngles(ent, ent->r.currentAngles);
    if (oldPosType >= TR_RAGDOLL && oldPosType <= TR_RAGDOLL_INTERPOLATE)
        ent->s.lerp.pos.trType = TR_RAGDOLL;
    if (ent->client) {
        // The view keeps its angles; only its roll goes unless a new link follows.
        vec3_t view;
        Vec3Copy(ent->client->ps.viewangles, view);
        if (!relinking)
            view[2] = 0.0f;
        SetClientViewAngle(ent, view);
        // Pitch stays in the view only. When the entity is relinked, an offset then taken from its
        // current angles has no pitch.
        ent->r.currentAngles[0] = 0.0f;
    }
    // The chain is repaired while ent->tagInfo still names the parent. Only then is the pointer
    // cleared, so the calls after it see an unlinked entity, and the record is freed through the
    // local pointer.
    G_RemoveFromParentChain(ent);
    ent->tagInfo = nullptr;
    if (ent->client)
        G_UnlinkPlayerState(ent, relinking);
    G_UpdateClientLinkInfo(ent);
    // Drops the record's hold on the tag name, which has to happen before its memory goes. The
    // size given to MT_Free is the one given to MT_Alloc.
    Scr_SetString(&info->name, 0);
    MT_Free(info, sizeof(tagInfo_s));
    if (ent->client && !relinking)
        G_WarnIfPlayerInSolid(ent);
}

void G_DetachEntity(game_entity_t *ent)
{
    if (ent->tagInfo)
        G_DetachEntityInternal(ent, false);
}

void G_UnlinkEntityFromTags(game_entity_t *ent)
{
    // Each pass takes the head off the chain, so the loop ends. Children of those children keep
    // their own links.
    while (ent->tagChildren)
        G_DetachEntity(ent->tagChildren);
    G_DetachEntity(ent);
}

game_entity_t *G_GetLinkParent(game_entity_t *ent)
{
    return ent->tagInfo ? ent->tagInfo->parent : nullptr;
}

// Frames

void G_GetTagFrame(game_entity_t *ent, mat4x3_t out)
{
    const tagInfo_s *info = ent->tagInfo;
    ASSERT(info && info->parent);
    game_entity_t *parent = info->parent;
    for (int i = 0; i < 3; ++i) {
        ASSERT(!std::isnan(parent->r.currentOrigin[i]));
        ASSERT(!std::isnan(parent->r.currentAngles[i]));
    }
    // A player whose view clamp is based on the parent's angles takes the parent's own frame.
    if (info->index < 0 || (ent->client && ent->client->linkBaseAngleForViewClamp)) {
        AnglesToAxis(parent->r.currentAngles, out);
        Vec3Copy(parent->r.currentOrigin, out[3]);
    } else {
        // World matrix of the bone, used only with an index of 0 or more.
        G_DObjGetWorldBoneMatrix(parent, info->index, out);
    }
    for (int i = 0; i < 4; ++i)
        ASSERT(!std::isnan(out[i][0]) && !std::isnan(out[i][1]) && !std::isnan(out[i][2]));
}

void G_GetAttachedWorldFrame(game_entity_t *ent, mat4x3_t out)
{
    mat4x3_t tag;
    G_GetTagFrame(ent, tag);
    // The offset is applied first, then the tag's frame: an offset of (10, 0, 5) on an unrotated
    // tag at (100, 0, 0) gives (110, 0, 5).
    Mat4x3Multiply(ent->tagInfo->axis, tag, out);
}

void G_GetAttachedWorldFrameFromLinkFrame(game_entity_t *ent, mat4x3_t out)
{
    mat4x3_t tag;
    G_GetTagFrame(ent, tag);
    // The same product with parentInvAxis in place of axis. G_AttachEntity leaves that matrix all
    // zero, so it has to be filled before this result has a usable rotation.
    Mat4x3Multiply(ent->tagInfo->parentInvAxis, tag, out);
}

// The reverse of G_GetAttachedWorldFrame: it solves for the offset that gives the entity's current
// pose. A child at (110, 0, 5) on an unrotated tag at (100, 0, 0) gets (10, 0, 5).
void G_SetAttachOffsetFromCurrent(game_entity_t *ent, bool anglesOnly)
{
    mat4x3_t tag;
    G_GetTagFrame(ent, tag);
    mat4x3_t current;
    AnglesToAxis(ent->r.currentAngles, current);
    if (anglesOnly) {
        vec3_t inverse[3];
        // The transpose of a pure rotation is its inverse. Only rows 0 to 2 of the offset are
        // written here, so the stored position stays.
        AxisTranspose(tag, inverse);
        AxisMultiply(current, inverse, ent->tagInfo->axis);
        return;
    }
    Vec3Copy(ent->r.currentOrigin, current[3]);
    mat4x3_t inverse;
    Mat4x3InvertOrthonormal(tag, inverse);
    Mat4x3Multiply(current, inverse, ent->tagInfo->axis);
}

// Changes only the current origin and angles; the networked trajectories are left to the caller,
// as in G_UpdateAttachedEntity. outOrigin may be null, and the result is true on every call.
bool G_SetPoseFromAttachment(game_entity_t *ent, int eAngles, vec3_t outOrigin)
{
    ASSERT(!ent->client);
    mat4x3_t world;
    G_GetAttachedWorldFrame(ent, world);
    Vec3Copy(world[3], ent->r.currentOrigin);
    vec3_t angles;
    AxisToAngles(world, angles);
    // Pitch and roll keep their previous values in this mode.
    if (eAngles == FIXED_LINK_ANGLES_YAW_ONLY)
        ent->r.currentAngles[1] = angles[1];
    else
        Vec3Copy(angles, ent->r.currentAngles);
    if (outOrigin)
        Vec3Copy(world[3], outOrigin);
    return true;
}

static void G_SetTrajectorySetEachFrame(trajectory_t *tr)
{
    tr->trType = TR_INTERPOLATE;
    tr->trTime = 0;
    tr->trDuration = 0;
    // G_UpdateTagLinkInfo keeps the link offset in these same delta fields, so an offset written
    // before this call is lost.
    Vec3Clear(tr->trDelta);
}

void G_UpdateAttachedEntity(game_entity_t *ent)
{
    ASSERT(ent->tagInfo);
    ASSERT(!ent->client);
    G_SetPoseFromAttachment(ent, FIXED_LINK_ANGLES, nullptr);
    G_SetEntityOrigin(ent, ent->r.currentOrigin);
    G_SetEntityAngles(ent, ent->r.currentAngles);
    // Has to follow the two setters above, which set up the trajectories themselves. The base
    // values they wrote are kept; type, times and delta change.
    G_SetTrajectorySetEachFrame(&ent->s.lerp.pos);
    G_SetTrajectorySetEachFrame(&ent->s.lerp.apos);
    // Comes last, so that the server files the entity under its new position.
    SV_LinkEntity(ent);
}

void G_GeneralLink(game_entity_t *ent)
{
    G_UpdateAttachedEntity(ent);
}

// Children

static int G_ChildTagIndex(const game_entity_t *parent, const tagInfo_s *info, bool hasModel)
{
    // -1 makes G_GetTagFrame fall back to the parent's origin, so a child whose tag is gone stays
    // linked.
    if (!info->name || !hasModel)
        return -1;
    return SV_DObjGetBoneIndex(parent, info->name);
}

void G_RefreshAttachedChildTags(game_entity_t *ent, bool hasModel)
{
    // For use after the parent's model changes, when stored bone indices may point at other bones.
    // Only children whose index differs are updated.
    for (game_entity_t *child = ent->tagChildren; child; child = child->tagInfo->next) {
        ASSERT(child->tagInfo);
        const int index = G_ChildTagIndex(ent, child->tagInfo, hasModel);
        if (index != child->tagInfo->index) {
            child->tagInfo->index = index;
            G_UpdateClientLinkInfo(child);
        }
    }
}

// Moves children one by one from the head of one chain to the head of the other, which reverses
// their order. Offsets are kept, so children take the same pose relative to the new parent. Loops
// are not checked for: to must be neither from itself nor an entity linked below it.
void G_ReparentAttachedChildren(game_entity_t *from, game_entity_t *to)
{
    while (game_entity_t *child = from->tagChildren) {
        tagInfo_s *info = child->tagInfo;
        ASSERT(info);
        from->tagChildren = info->next;
        info->parent = to;
        info->next = to->tagChildren;
        to->tagChildren = child;
        info->index = G_ChildTagIndex(to, info, Com_GetServerDObj(to->s.number) != nullptr);
        G_UpdateClientLinkInfo(child);
    }
}

// Networked link information

void G_UpdateTagLinkInfo(game_entity_t *ent)
{
    const tagInfo_s *info = ent->tagInfo;
    game_entity_t *parent = info->parent;
    ASSERT(parent);
    uint32_t linkInfo = static_cast<uint32_t>(ent->s.clientLinkInfo);
    // A parent that is not sent to clients cannot be named to them, so its number is removed from
    // the child's information. For the world the information stays untouched.
    if (parent->r.svFlags & SVF_NOCLIENT) {
        if (parent->s.number == ENTITYNUM_WORLD)
            return;
        const bool moving = Vec3LengthSq(parent->s.lerp.pos.trDelta) != 0.0f ||
                            Vec3LengthSq(parent->s.lerp.apos.trDelta) != 0.0f;
        if (!Com_SessionMode_IsZombiesGame() && moving)
            Com_PrintWarning(CON_CHANNEL_SERVER,
                             "Ent #%i of type %i is SVF_NOCLIENT, but has children and seems to be moving.  There is "
                             "a potential optimization here. Parent %i Parent Type %i\n",
                             ent->s.number, ent->s.eType, parent->s.number, parent->s.eType);
        ent->s.clientLinkInfo = static_cast<int32_t>(linkInfo & ~LINK_INFO_PARENT_MASK);
        return;
    }
    // Numbers are stored plus 1, so 0 means no parent. Parent 41 with tag index 3 gives
    // 0x0003002A, and without a tag 0x0200002A, if no other flag was set. Other flag bits are
    // kept.
    if ((linkInfo & LINK_INFO_PARENT_MASK) != static_cast<uint32_t>(parent->s.number + 1)) {
        linkInfo = (linkInfo & ~(LINK_INFO_PARENT_MASK | LINK_INFO_TAG_MASK)) | static_cast<uint32_t>(parent->s.number + 1);
        if (info->name) {
            const uint32_t tag = static_cast<uint32_t>(G_TagIndex(SL_ConvertToString(info->name)));
            linkInfo = (linkInfo | tag << LINK_INFO_TAG_SHIFT) & ~(LINK_INFO_NO_TAG << LINK_INFO_FLAGS_SHIFT);
        } else {
            linkInfo |= LINK_INFO_NO_TAG << LINK_INFO_FLAGS_SHIFT;
        }
        ent->s.clientLinkInfo = static_cast<int32_t>(linkInfo);
    }
    // The position and angle offsets travel in the delta fields of the two trajectories.
    Vec3Copy(info->axis[3], ent->s.lerp.pos.trDelta);
    AxisToAngles(info->axis, ent->s.lerp.apos.trDelta);
    // The parent loses each mask bit its child lacks; nothing here sets such a bit again.
    parent->r.clientMask &= ent->r.clientMask;
}

// Queries

bool G_EntIsLinked(const game_entity_t *ent)
{
    return ent->tagInfo && ent->tagInfo->parent;
}

bool G_EntIsLinkedTo(const game_entity_t *ent, const game_entity_t *parent)
{
    // True for the direct parent only, not for entities further up the tree.
    return ent->tagInfo && ent->tagInfo->parent == parent;
}

bool G_SetAttachOffset(game_entity_t *ent, const vec3_t originOffset, const vec3_t anglesOffset)
{
    ASSERT(ent->tagInfo);
    // Replaces position and rotation together. The entity itself moves when its pose is next
    // computed from the link.
    G_SetFrameFromOffset(ent->tagInfo->axis, originOffset, anglesOffset);
    return true;
}
