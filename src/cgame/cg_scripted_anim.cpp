/*
 * Places script movers and actors by an animation's root motion and hides the jump when such an
 * animation starts or ends. CG_UpdateScriptedAnim takes the animation from the entity state, fixes
 * its base placement and notes the jump; CG_PlaceScriptedEntity computes the pose from that base
 * or from the link parent; CG_SmoothScriptedPose then works the rest of the jump into that pose,
 * so it belongs after the placement. The records are shared by all of them and outlast an
 * animation, because its smoothing continues after it ends. The remaining code keeps the link
 * anchors, the map's animation trees and the animation reports.
 */
#include "cgame/cg_scripted_anim.h"

#include <cstdio>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_actors.h"
#include "cgame/cg_animtrees.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_weapons.h"
#include "cgame/cscr_entities.h"
#include "cgame/cg_ents_links.h"
#include "client/cl_gamestate.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_devhost.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "universal/com_hunk.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

constexpr int kChannelCgame = 20;
constexpr int kAnimReportSystem = 8;
constexpr float kSmoothOriginRate = 5.0f;
constexpr float kSmoothAnglesRate = 360.0f;
// Union word 5 of an anchor whose parent left.
constexpr int kUnionWordAnchorTag = 5;
// A union parent of 1022: the anchor is held by something beyond the snapshot.
constexpr int kAnchorHeldParent = 1022;

CgScriptedRecord s_scripted[MAX_LOCAL_CLIENTS][CG_MAX_ENTITIES];
// Entity numbers, not fake indices; an entry that found no free entity holds ENTITYNUM_NONE.
int s_anchors[MAX_LOCAL_CLIENTS][CG_LINK_ANCHOR_ENTS];
int s_anchorCount[MAX_LOCAL_CLIENTS];
// centity_t::flags: a client-only entity.
constexpr uint32_t kCentFlagFake = 1u << 2;

// Guards the record table, which is indexed by client and by entity number.
bool ValidEntity(int localClientNum, const centity_t *cent)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS && cent->nextState.number >= 0 &&
           cent->nextState.number < CG_MAX_ENTITIES;
}

// Gives the record whether or not an animation is active, which starting one and smoothing after
// its end both need. CG_GetScriptedRecord adds the active test.
CgScriptedRecord *Slot(int localClientNum, const centity_t *cent)
{
    return ValidEntity(localClientNum, cent) ? &s_scripted[localClientNum][cent->nextState.number] : nullptr;
}

void IdentityMatrix(vec3_t matrix[4])
{
    std::memset(matrix, 0, sizeof(vec3_t) * 4);
    matrix[0][0] = matrix[1][1] = matrix[2][2] = 1.0f;
}

bool IsZero(const vec3_t v)
{
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

// A script mover's union parent: client-only movers carry it (client scripts and the anchors set
// it); the server keeps a snapshot mover's links in the link word instead.
int StateLinkParent(const centity_t *cent)
{
    if (cent->nextState.eType != ET_SCRIPTMOVER || cent->nextState.number < CG_MAX_SNAPSHOT_ENTITIES)
        return ENTITYNUM_NONE;
    // A freshly cleared state holds 0 there: only what the anchors and client scripts set counts.
    const int parent = cent->nextState.lerp.u.scriptMover.attachedEntNum;
    return parent > 0 && parent < CG_MAX_ENTITIES ? parent : ENTITYNUM_NONE;
}

int ScriptedAnimOfState(int localClientNum, const centity_t *cent)
{
    // A mover's number comes from the previous state, while its base placement and link come from
    // the next one. The cast folds it into 0 .. 65535, so it can't be negative.
    if (cent->nextState.eType == ET_SCRIPTMOVER)
        return static_cast<uint16_t>(cent->prevState.u.scriptMover.animScriptedAnim);
    const cg_actor_info_t *info = CG_GetActorInfo(localClientNum, cent->nextState.number);
    // An entity without actor info counts as playing nothing.
    return info ? info->animScriptedAnim : 0;
}

// Keeps the smoothing deltas, which may still be decaying. Clearing the started mark makes the
// next animation take a new base even if its number is the same.
void FreeScripted(CgScriptedRecord *rec)
{
    rec->active = false;
    rec->anim = 0;
    rec->started = 0;
}

// The snapshot's link word names a parent again after the state link was dropped.
void RestoreSnapshotLink(int localClientNum, centity_t *cent)
{
    if (cent->nextState.number < CG_MAX_SNAPSHOT_ENTITIES && (static_cast<uint32_t>(cent->nextState.clientLinkInfo) & 0xFFFF))
        CG_UpdateClientLinkInfo(localClientNum, cent);
}

void WritePlacement(centity_t *cent, const vec3_t origin, const vec3_t angles)
{
    // Both vectors are tested before either is written, so the pose can't end up with a new origin
    // and old angles; a bad result leaves it as it was.
    if (!Vec3IsFinite(origin) || !Vec3IsFinite(angles))
        return;
    Vec3Copy(origin, cent->pose.origin);
    Vec3Copy(angles, cent->pose.angles);
}

} // namespace

CgScriptedRecord *CG_GetScriptedRecord(int localClientNum, const centity_t *cent)
{
    CgScriptedRecord *rec = Slot(localClientNum, cent);
    return rec && rec->active ? rec : nullptr;
}

// Carries the animation's accumulated translation and rotation into the base frame. With a base
// origin of (100, 0, 0), a first axis row of (0, 1, 0) and a translation of (10, 0, 0), the entity
// lands at (100, 10, 0).
bool CG_GetScriptedAnimPlacement(int localClientNum, const centity_t *cent, const vec3_t baseMatrix[4],
                                 vec3_t origin, vec3_t angles)
{
    const CgScriptedRecord *rec = CG_GetScriptedRecord(localClientNum, cent);
    if (!rec)
        return false;
    const DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number);
    const XAnimTree_s *tree = obj ? DObjGetTree(obj) : nullptr;
    const XAnim_s *anims = tree ? XAnimGetAnims(tree) : nullptr;
    // The number comes from the entity state and may not fit the tree of the current model, so it
    // is checked before it is used as an index.
    if (!anims || rec->anim >= XAnimGetAnimTreeSize(anims))
        return false;
    float quat[4];
    vec3_t trans;
    XAnimCalcAbsDelta(obj, rec->anim, quat, trans);
    Vec3Copy(baseMatrix[3], origin);
    for (int i = 0; i < 3; ++i)
        Vec3Mad(origin, trans[i], baseMatrix[i], origin);
    vec3_t local[3], axis[3];
    QuatToAxis(quat, local);
    // The animation's rotation is relative to the base, so its axes are combined with the base's
    // before they become world angles.
    AxisMultiply(local, baseMatrix, axis);
    AxisToAngles(axis, angles);
    return true;
}

// Brings the link record in line with the parent the state names. Without one it drops the link
// and restarts any scripted animation; with a new one it takes over parent, tag and offset.
void CG_UpdateStateLink(int localClientNum, centity_t *cent)
{
    const int type = cent->nextState.eType;
    if (type != ET_SCRIPTMOVER && type != ET_ACTOR && type != ET_PLAYER && type != ET_ACTOR_CORPSE)
        return;
    if (!ValidEntity(localClientNum, cent))
        return;
    const int parent = StateLinkParent(cent);
    if (parent == ENTITYNUM_NONE) {
        if (cent->linkInfo)
            CG_FreeLinkRecord(localClientNum, cent);
        if (CgScriptedRecord *rec = CG_GetScriptedRecord(localClientNum, cent)) {
            FreeScripted(rec);
            // With the record freed, an animation still in the state starts afresh from its own
            // base instead of the old parent. This can't loop back here: the slot is inactive, so
            // the ending branch returns before it touches the link.
            CG_UpdateScriptedAnim(localClientNum, cent);
        }
        // Comes after the old record is freed, or the link just restored would be dropped with it.
        RestoreSnapshotLink(localClientNum, cent);
        return;
    }
    CgLinkRecord *record = CG_CreateLinkRecord(localClientNum, cent);
    // Tag and offset are read when the parent changes; a mover that keeps its parent keeps both.
    if (!record || record->info.linkEnt == parent)
        return;
    // The record owns one reference to its tag string, given back before the tag is replaced.
    // Values of 0 and -1 hold no reference.
    if (record->tagName > 0)
        SL_RemoveRefToString(static_cast<unsigned int>(record->tagName));
    record->info.linkEnt = static_cast<int16_t>(parent);
    // A client-only mover's word 1 is the tag as a script string.
    const unsigned int tag = static_cast<uint32_t>(cent->nextState.lerp.u.anonymous.data[1]);
    // The state word is a bare number, so it has to name a live string before a reference is
    // taken.
    if (tag && SL_IsLiveString(tag)) {
        SL_AddRefToString(tag);
        record->tagName = static_cast<int32_t>(tag);
    } else {
        record->tagName = -1;
    }
    const LerpEntityState &lerp = cent->nextState.lerp;
    // For a plain link the two trDelta vectors are the offset from the parent. While a scripted
    // animation is active the same fields hold its base placement, so they must not be read as an
    // offset. A position delta of (0, 0, 8) without angles gives identity axes and an origin 8
    // units up.
    if (!CG_GetScriptedRecord(localClientNum, cent) && (!IsZero(lerp.pos.trDelta) || !IsZero(lerp.apos.trDelta))) {
        AnglesToAxis(lerp.apos.trDelta, record->matrix);
        Vec3Copy(lerp.pos.trDelta, record->matrix[3]);
        record->noOffset = false;
    } else {
        IdentityMatrix(record->matrix);
        record->noOffset = true;
    }
}

// Compares the state's animation number with the record: none ends the animation, the same one
// goes on untouched, and a different one takes a new base and notes the jump.
void CG_UpdateScriptedAnim(int localClientNum, centity_t *cent)
{
    CgScriptedRecord *slot = Slot(localClientNum, cent);
    if (!slot)
        return;
    const int type = cent->nextState.eType;
    if (type != ET_SCRIPTMOVER && type != ET_ACTOR) {
        if (slot->active)
            FreeScripted(slot);
        return;
    }
    const int anim = ScriptedAnimOfState(localClientNum, cent);
    if (anim <= 0 || anim > 0xFFFF) {
        if (!slot->active)
            return;
        // Freed before the link is rebuilt: CG_UpdateStateLink reads the trDelta vectors as an
        // offset only while no animation is active.
        FreeScripted(slot);
        if (cent->linkInfo) {
            CG_FreeLinkRecord(localClientNum, cent);
            CG_UpdateStateLink(localClientNum, cent);
        }
        // An entity that is linked again gets its place from the parent, so the way back to its
        // own trajectory is smoothed only without a link.
        if (!cent->linkInfo)
            CG_StartScriptedSmoothing(localClientNum, cent);
        return;
    }
    if (!slot->active) {
        FreeScripted(slot);
        slot->active = true;
    }
    // Reached again for an animation that is already running. Without this return its base would
    // be taken anew and the jump measured again.
    if (slot->started && slot->anim == anim)
        return;
    slot->started = 1;
    slot->anim = static_cast<uint16_t>(anim);
    const LerpEntityState &lerp = cent->nextState.lerp;
    // The base comes from the state's trDelta vectors, used here as a world position and angles
    // and not as speeds.
    AnglesToAxis(lerp.apos.trDelta, slot->baseMatrix);
    Vec3Copy(lerp.pos.trDelta, slot->baseMatrix[3]);
    vec3_t oldOrigin, oldAngles, origin, angles;
    // The drawn placement is saved before WritePlacement overwrites it, as the jump is measured
    // against it.
    Vec3Copy(cent->pose.origin, oldOrigin);
    Vec3Copy(cent->pose.angles, oldAngles);
    if (!CG_HasLinkParent(localClientNum, cent)) {
        if (CG_GetScriptedAnimPlacement(localClientNum, cent, slot->baseMatrix, origin, angles) &&
            Vec3IsFinite(origin) && Vec3IsFinite(angles)) {
            WritePlacement(cent, origin, angles);
            // Old minus new, so that the new pose plus the delta is what was drawn before: going
            // from x 100 to 130 leaves -30, and 130 - 30 is 100 again.
            Vec3Sub(oldOrigin, origin, slot->smoothOriginDelta);
            AnglesSubtract(oldAngles, angles, slot->smoothAnglesDelta);
        }
    } else if (CG_GetLinkedPlacement(localClientNum, cent, origin, angles)) {
        WritePlacement(cent, origin, angles);
    }
    cent->renderFlags |= CENT_RENDER_SCRIPTED_SMOOTHING;
    // Clears an offset taken while no animation played. It comes back when the animation ends and
    // the link is rebuilt from the state.
    if (CgLinkRecord *record = CG_GetLinkRecord(localClientNum, cent))
        IdentityMatrix(record->matrix);
}

// Works out where the two snapshots put the entity now and stores how far the drawn pose is from
// there. The pose itself is not moved.
void CG_StartScriptedSmoothing(int localClientNum, centity_t *cent)
{
    CgScriptedRecord *slot = Slot(localClientNum, cent);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Both snapshots are needed, since the target lies between them.
    if (!slot || !cgameGlob || !cgameGlob->snap || !cgameGlob->nextSnap)
        return;
    for (int i = 0; i < 3; ++i) {
        // Brings both ends into the same half-turn range, so 350 becomes -10. The states
        // themselves are changed, so later readers see these values too.
        cent->prevState.apos.trBase[i] = AngleNormalize180(cent->prevState.apos.trBase[i]);
        cent->nextState.lerp.apos.trBase[i] = AngleNormalize180(cent->nextState.lerp.apos.trBase[i]);
    }
    const float f = cgameGlob->frameInterpolation;
    const int snapTime = cgameGlob->snap->serverTime;
    const int nextTime = cgameGlob->nextSnap->serverTime;
    vec3_t current, next, origin, angles;
    // Each state is evaluated at its own snapshot's time and the results are blended: from 100 to
    // 140 with a fraction of 0.25 gives 110.
    BG_EvaluateTrajectory(&cent->prevState.pos, snapTime, current);
    BG_EvaluateTrajectory(&cent->nextState.lerp.pos, nextTime, next);
    for (int i = 0; i < 3; ++i)
        origin[i] = current[i] + f * (next[i] - current[i]);
    BG_EvaluateTrajectory(&cent->prevState.apos, snapTime, current);
    BG_EvaluateTrajectory(&cent->nextState.lerp.apos, nextTime, next);
    // Angles need the short way round: halfway from 170 to -170 is 180, where a plain blend would
    // give 0.
    for (int i = 0; i < 3; ++i)
        angles[i] = LerpAngle(current[i], next[i], f);
    // Leaves without raising the smoothing flag, so the entity goes to its new place at once.
    if (!Vec3IsFinite(origin) || !Vec3IsFinite(angles))
        return;
    Vec3Sub(cent->pose.origin, origin, slot->smoothOriginDelta);
    AnglesSubtract(cent->pose.angles, angles, slot->smoothAnglesDelta);
    cent->renderFlags |= CENT_RENDER_SCRIPTED_SMOOTHING;
}

void CG_PlaceScriptedEntity(int localClientNum, centity_t *cent)
{
    const CgScriptedRecord *rec = CG_GetScriptedRecord(localClientNum, cent);
    if (!rec)
        return;
    vec3_t origin, angles;
    // A link parent takes precedence over the animation's own base. If neither placement can be
    // computed, the pose keeps what it had.
    const bool placed = CG_HasLinkParent(localClientNum, cent)
                            ? CG_GetLinkedPlacement(localClientNum, cent, origin, angles)
                            : CG_GetScriptedAnimPlacement(localClientNum, cent, rec->baseMatrix, origin, angles);
    if (placed)
        WritePlacement(cent, origin, angles);
}

// Changes the pose in place and lets the deltas shrink toward zero. It tests the flag and not the
// active mark, so it goes on after the animation has ended.
void CG_SmoothScriptedPose(int localClientNum, centity_t *cent)
{
    CgScriptedRecord *slot = Slot(localClientNum, cent);
    if (!slot || !(cent->renderFlags & CENT_RENDER_SCRIPTED_SMOOTHING))
        return;
    // A delta that is not a number would never compare equal to zero, so the flag would stay up
    // and the pose would be spoiled each frame.
    if (!Vec3IsFinite(slot->smoothOriginDelta))
        Vec3Clear(slot->smoothOriginDelta);
    if (!Vec3IsFinite(slot->smoothAnglesDelta))
        Vec3Clear(slot->smoothAnglesDelta);
    CG_SmoothOrigin(localClientNum, slot->smoothOriginDelta, cent->pose.origin, kSmoothOriginRate);
    CG_SmoothAngles(cent->pose.angles, slot->smoothAnglesDelta, localClientNum, kSmoothAnglesRate);
    // Both deltas have to be exactly zero; until then the flag brings the entity back here.
    if (IsZero(slot->smoothOriginDelta) && IsZero(slot->smoothAnglesDelta))
        cent->renderFlags &= ~CENT_RENDER_SCRIPTED_SMOOTHING;
}

void CG_FreeScriptedRecord(int localClientNum, const centity_t *cent)
{
    // Wipes the deltas as well, unlike FreeScripted, so the next entity with this number does not
    // inherit a jump.
    if (CgScriptedRecord *rec = Slot(localClientNum, cent))
        *rec = CgScriptedRecord{};
}

void CG_ClearScriptedAnims(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    for (CgScriptedRecord &rec : s_scripted[localClientNum])
        rec = CgScriptedRecord{};
}

// ---------------------------------------------------------------------------------------------
// Link anchors

void CG_InitLinkAnchorEnts(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    s_anchorCount[localClientNum] = 0;
    // Every entry is reset first, so those after an early break read as having no entity.
    for (int &anchor : s_anchors[localClientNum])
        anchor = ENTITYNUM_NONE;
    // From the top of the client-only range, so the map's and the scripts' entities keep their
    // numbers; they are not the map's or the scripts' to budget for.
    int fakeIndex = CG_MAX_FAKE_ENTITIES;
    for (int i = 0; i < CG_LINK_ANCHOR_ENTS; ++i) {
        // The index carries over from one anchor to the next, so the search goes down through the
        // range once and does not look at higher numbers again.
        while (--fakeIndex >= 0 && CG_FakeEntInUse(localClientNum, fakeIndex)) {
        }
        if (fakeIndex < 0) {
            Com_Printf(kChannelCgame, "No free client entity for link anchor %i\n", i);
            break;
        }
        // Marked as taken before it is filled in, so that the next search, and other users of the
        // in-use marks, pass over it.
        CScr_MarkFakeEntInUse(localClientNum, fakeIndex);
        centity_t *cent = CG_GetFakeEntity(localClientNum, fakeIndex);
        *cent = centity_t{};
        cent->flags |= kCentFlagFake | CENT_FLAG_NEXT_VALID;
        cent->pose.localClientNum = static_cast<uint8_t>(localClientNum);
        // Client-only entities are numbered after the snapshot's: fake index 3 becomes
        // CG_MAX_SNAPSHOT_ENTITIES + 3. CG_CountLinkAnchorEnts subtracts the same amount to get
        // back.
        cent->nextState.number = CG_MAX_SNAPSHOT_ENTITIES + fakeIndex;
        cent->nextState.eType = ET_SCRIPTMOVER;
        cent->nextState.lerp.u.scriptMover.attachedEntNum = ENTITYNUM_NONE;
        cent->nextState.lerp.eFlags |= EF_NODRAW;
        // The previous state is hidden and unlinked like the next one, so code reading either
        // finds the same idle anchor.
        cent->prevState.u.scriptMover.attachedEntNum = ENTITYNUM_NONE;
        cent->prevState.eFlags |= EF_NODRAW;
        s_anchors[localClientNum][i] = cent->nextState.number;
        ++s_anchorCount[localClientNum];
    }
}

int CG_CountLinkAnchorEnts(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return 0;
    int count = 0;
    for (const int entnum : s_anchors[localClientNum]) {
        // Looks at the in-use marks instead of trusting the number made at start-up, so an anchor
        // whose entity was released is not counted.
        if (entnum >= CG_MAX_SNAPSHOT_ENTITIES && entnum < CG_MAX_ENTITIES &&
            CG_FakeEntInUse(localClientNum, entnum - CG_MAX_SNAPSHOT_ENTITIES))
            ++count;
    }
    return count;
}

void CG_UpdateLinkAnchorEnts(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS)
        return;
    for (const int entnum : s_anchors[localClientNum]) {
        if (entnum < CG_MAX_SNAPSHOT_ENTITIES || entnum >= CG_MAX_ENTITIES)
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, entnum);
        if (cent->nextState.lerp.u.scriptMover.attachedEntNum == kAnchorHeldParent)
            continue;
        const CgLinkRecord *record = CG_GetLinkRecord(localClientNum, cent);
        // The parent is read from the link record, which holds the link in effect; the state may
        // already name another.
        const int parent = record ? record->info.linkEnt : static_cast<int>(ENTITYNUM_NONE);
        if (parent >= 0 && parent < CG_MAX_ENTITIES && (CG_GetEntity(localClientNum, parent)->flags & CENT_FLAG_NEXT_VALID))
            continue;
        cent->nextState.lerp.eFlags |= EF_NODRAW;
        // Only the state is changed here. The link record goes when CG_UpdateStateLink next finds
        // no parent in it.
        cent->nextState.lerp.u.scriptMover.attachedEntNum = ENTITYNUM_NONE;
        cent->nextState.lerp.u.anonymous.data[kUnionWordAnchorTag] = -1;
    }
}

int CG_GetLinkAnchorEnt(int localClientNum, int index)
{
    // A bad client or index gives the same answer as an unfilled anchor, so callers have one value
    // to test.
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || index < 0 || index >= CG_LINK_ANCHOR_ENTS)
        return ENTITYNUM_NONE;
    return s_anchors[localClientNum][index];
}

// ---------------------------------------------------------------------------------------------
// The map's client animation trees

void *CG_AllocXAnim(int size)
{
    // Serves as the allocator for the server-side and the client-side trees alike. The memory
    // belongs to the hunk and is not released piece by piece.
    return Hunk_AllocLow(size, "XAnimCreateAnims", TRACK_ANIMATION);
}

namespace {

// The map's trees this client game built on the server instance (no server game in the process).
bool s_builtMapTrees;

} // namespace

void CG_LoadClientAnimTrees()
{
    // A server in the process has built the map's trees for its scripts, and the client side does
    // not enter its script instance.
    if (CG_DvarBool("sv_running", false))
        return;
    // They stand where the server's would: the client scripts' trees are looked up there.
    CgServerAnimTreeSession session(SCR_XANIM_SERVER);
    for (int i = 0; i < CG_ANIMTREE_CONFIG_STRING_COUNT; ++i) {
        char name[256];
        CL_GetConfigString(CG_ANIMTREE_CONFIG_STRINGS + i, name, sizeof(name));
        // The session's player trees are loaded with the players'.
        if (!name[0] || !std::strcmp(name, "multiplayer") || !std::strcmp(name, "zombie_player"))
            continue;
        if (!Scr_LoadAnimTreeByName(SCRIPTINSTANCE_SERVER, name))
            Com_PrintWarning(kChannelCgame, "bad anim tree name '%s' in config string %d\n", name,
                             CG_ANIMTREE_CONFIG_STRINGS + i);
    }
    // Tells CG_FreeClientAnimTrees that these trees are the client game's to free.
    s_builtMapTrees = true;
    Scr_PrecacheAnimTrees(SCRIPTINSTANCE_SERVER, CG_AllocXAnim, SCR_XANIM_SERVER, false);
}

void CG_FreeClientAnimTrees()
{
    // Trees built by a server in the process are not freed here; a second call also ends at this
    // test.
    if (!s_builtMapTrees)
        return;
    s_builtMapTrees = false;
    // The lists lie on the hunk; the records naming them go with the client game.
    for (XAnimTreeForClient &tree : gGScrXAnimTreesForClient[SCR_XANIM_SERVER]) {
        // The lists are freed while the table still names them; clearing it first would lose the
        // pointers.
        if (tree.anims)
            XAnimFreeList(tree.anims);
    }
    Scr_ClearAnimTreesForClient(SCR_XANIM_SERVER);
}

// ---------------------------------------------------------------------------------------------
// The developer animation dump

namespace {

const DObj *ReportedDObj(int localClientNum, const CgameGlobals *cgameGlob, int entnum)
{
    // In first person the local player is seen through the view model, so that instance is
    // reported in place of the body. Without a weapon or view model there is nothing to report.
    if (entnum == cgameGlob->predictedPlayerState.clientNum && cgameGlob->renderingThirdPerson != 1) {
        const Weapon weapon = BG_GetViewmodelWeapon(&cgameGlob->predictedPlayerState);
        const viewModelInfo_t *info = CG_GetViewModelInfo(localClientNum);
        return BG_GetWeaponIndex(weapon) && info ? info->viewModelDObj : nullptr;
    }
    return CG_GetEntityDObj(localClientNum, entnum);
}

} // namespace

void CG_DumpAnims(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || CG_DvarInt("cl_paused", 0))
        return;
    const int dumpAnims = CG_DvarInt("cg_dumpAnims", -1);
    // -1 leads on to the developer host's report, 0 stands for the view model instead of entity 0,
    // and higher numbers name an entity.
    if (dumpAnims >= CG_MAX_ENTITIES || dumpAnims < -1)
        return;
    if (dumpAnims >= 0) {
        if (dumpAnims == 0) {
            CG_DumpViewModelAnims(localClientNum);
            return;
        }
        if (const DObj *obj = CG_GetEntityDObj(localClientNum, dumpAnims)) {
            char header[64];
            std::snprintf(header, sizeof(header), "client %i %i:\n", localClientNum, cgameGlob->time);
            XAnimDisplay(obj, header);
        }
        return;
    }
    if (!Com_DevHost_IsSystemEnabled(kAnimReportSystem))
        return;
    // The frame's time goes out ahead of the trees that belong to it.
    XAnimDevHostSendFrame(kAnimReportSystem, cgameGlob->time);
    const int mode = CG_DvarInt("cg_animReportMode", 0);
    const int entity = CG_DvarInt("cg_animReportEntity", -1);
    // Mode 1 reports a single entity. With an entity number out of range it falls through to the
    // loop over all of them.
    if (mode == 1 && entity >= 0 && entity < CG_MAX_ENTITIES) {
        if (const DObj *obj = ReportedDObj(localClientNum, cgameGlob, entity))
            XAnimDevHostSendTree(obj, kAnimReportSystem, entity);
        return;
    }
    for (int entnum = 0; entnum < CG_MAX_ENTITIES; ++entnum) {
        if (const DObj *obj = ReportedDObj(localClientNum, cgameGlob, entnum))
            XAnimDevHostSendTree(obj, kAnimReportSystem, entnum);
    }
}
