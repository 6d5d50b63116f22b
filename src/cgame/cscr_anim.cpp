/*
 * Carries the animation calls of client scripts to the animation system: it reads arguments off
 * the script VM, checks them, then sets or clears goal weights or answers with a time, frame or
 * child. The setting, clearing and time methods resolve the entity, then its tree through
 * MethodTree, then the anim through AnimArg, and return once a lookup fails. The shared table
 * s_trees owns the trees given to CScr_SetEntityOwnAnimTree, and a model's tree is the fallback.
 * The many small set methods only choose mode bits and flags for three internal setters.
 */
#include "cgame/cscr_anim.h"

#include "bgame/bg_animscript.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_methods.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr float kDefaultGoalTime = 0.2f;
// The limit a weight has to reach for a notify name to be passed on, and has to exceed for
// kNotifyOnGoal to be set.
constexpr float kNotifyWeight = 0.001f;
constexpr unsigned int kNotifyOnGoal = 2;
// Entity numbers 0 to 61 have a stored rate; the rate methods treat higher ones as having none.
constexpr int kAnimRateSlots = 62;

// The entities' own trees, set by useanimtree.
XAnimTree_s *s_trees[MAX_LOCAL_CLIENTS][CSCR_MAX_ENTITIES];

// Picks the blend variant: without MODE_FULL a setter makes its limited call, and MODE_RESTART
// only turns on the restart argument. The bits combine, so 3 is a full blend that restarts and 0 a
// limited one that does not.
enum Mode : unsigned {
    MODE_FULL = 1,
    MODE_RESTART = 2,
};

// Goes by the type in the next state and counts corpses too, so an entity stays refused after it
// dies.
bool IsPlayerOrActor(const centity_t *cent)
{
    const int type = cent->nextState.eType;
    return type == ET_PLAYER || type == ET_PLAYER_CORPSE || type == ET_ACTOR || type == ET_ACTOR_CORPSE;
}

// The entity's animated model when it has a tree to blend in; null otherwise.
DObj *EntityDObj(scr_entref_t entref, const centity_t *cent)
{
    // The blend calls take the model object and not the tree, so a model without a tree is as
    // little use to them as no model.
    DObj *obj = Com_GetClientDObj(cent->nextState.number, entref.client);
    return obj && DObjGetTree(obj) ? obj : nullptr;
}

// The anim argument as an index of the tree; the tree's anims by the anim's own tree when tree
// is null. ~0u after the raised error.
unsigned int AnimArg(unsigned int index, const XAnimTree_s *tree, const XAnim_s **animsOut = nullptr)
{
    // The script value packs the tree's number in the high 16 bits and the anim's index in the low
    // 16: 0x00030005 is anim 5 of tree 3.
    const unsigned int value = Scr_GetAnim(kInst, index);
    const XAnim_s *anims = tree ? XAnimGetAnims(tree) : Scr_GetAnimsClient(kInst, value >> 16);
    const unsigned int anim = value & 0xFFFF;
    // An animation of another tree or past the tree would index outside it.
    if (!anims || anim >= anims->size || (tree && Scr_GetAnimsClient(kInst, value >> 16) != anims)) {
        Scr_ParamError(kInst, index, "animation is not in the entity's animation tree");
        // A masked index is at most 0xFFFF, so ~0u can never be mistaken for a real anim.
        return ~0u;
    }
    // Written only once the index has passed, so after an error the caller's pointer keeps its old
    // value.
    if (animsOut)
        *animsOut = anims;
    return anim;
}

void NotEnoughParameters()
{
    Scr_Error(kInst, "Not enough parameters.", false);
}

// The optional weight, goal time and rate from index on; false after the raised error.
bool BlendArgs(unsigned int index, bool required, float *weight, float *goalTime, float *rate)
{
    // Each value has its own default, so a call may stop after any of them: with index 1 and two
    // arguments the weight is read, the goal time is 0.2 and the rate 1.
    const unsigned int numParams = Scr_GetNumParam(kInst);
    if (required && numParams < index + 3) {
        NotEnoughParameters();
        return false;
    }
    *weight = numParams > index ? Scr_GetFloat(kInst, index) : 1.0f;
    if (*weight < 0.0f) {
        Scr_ParamError(kInst, index, "must set nonnegative weight");
        return false;
    }
    *goalTime = numParams > index + 1 ? Scr_GetFloat(kInst, index + 1) : kDefaultGoalTime;
    if (*goalTime < 0.0f) {
        Scr_ParamError(kInst, index + 1, "must set nonnegative goal time");
        return false;
    }
    *rate = numParams > index + 2 ? Scr_GetFloat(kInst, index + 2) : 1.0f;
    if (*rate < 0.0f) {
        Scr_ParamError(kInst, index + 2, "must set nonnegative rate");
        return false;
    }
    // The rate is the last argument any form takes. For an unflagged anim index is 1, so a fifth
    // argument is refused.
    if (numParams > index + 3) {
        Scr_Error(kInst, "too many parameters", false);
        return false;
    }
    return true;
}

// The notify name of a flagged form and the index of the anim; false after the raised error.
bool FlagArgs(bool flagged, unsigned int *notify, unsigned int *animIndex)
{
    *notify = 0;
    *animIndex = 0;
    // A notify name takes argument 0 and pushes everything after it up by one; callers count the
    // later arguments from animIndex for that reason.
    if (flagged) {
        if (Scr_GetNumParam(kInst) < 1) {
            NotEnoughParameters();
            return false;
        }
        *notify = Scr_GetConstString(kInst, 0);
        *animIndex = 1;
    }
    // Tests for the anim itself after the shift: a flagged call with only the name has 1 argument
    // and animIndex 1, and fails here.
    if (Scr_GetNumParam(kInst) <= *animIndex) {
        NotEnoughParameters();
        return false;
    }
    return true;
}

// A notify name only goes with a weight the blend keeps: below the smallest goal weight the
// anim blends out, and there is nothing to flag.
unsigned int BlendNotify(unsigned int notify, float weight)
{
    // The limit itself still counts: a weight of 0.001 keeps the name, while 0.0005 or 0 turns it
    // into 0, which means no notify.
    return weight >= kNotifyWeight ? notify : 0;
}

// After the goal weight was set: the blend's error, or a notify name that had no weight to go with.
void ReportNotifyError(int result, unsigned int notify, float weight)
{
    // The name was already withheld from the blend, which may well have succeeded, so that success
    // is turned into the notify error here. Unflagged forms pass notify 0 and can blend to weight
    // 0 without an error.
    if (result == XANIM_ERROR_NONE && notify && !BlendNotify(notify, weight))
        result = XANIM_ERROR_BAD_NOTIFY;
    if (result == XANIM_ERROR_BAD_ROOT)
        Scr_Error(kInst, "root anim is not an ancestor of the anim", false);
    else if (result != XANIM_ERROR_NONE)
        Scr_Error(kInst, "cannot flag anim since it has 0 effective goal weight", false);
}

// The tree a method works on: the entity's own, else its model's. An entity with neither raises
// the lookup's error (raised is set); a model without a tree gives null for the method's own.
XAnimTree_s *MethodTree(scr_entref_t entref, bool *raised)
{
    *raised = false;
    // The lookup already falls back to the model's tree, so going past this line means that it
    // found neither.
    if (XAnimTree_s *tree = CScr_GetEntityAnimTree(entref.client, entref.entnum))
        return tree;
    // Only a missing model is reported. With a model present, null goes back with raised still
    // false, and the caller decides what a missing tree means.
    if (!Com_GetClientDObj(entref.entnum, entref.client)) {
        Scr_Error(kInst, "Client entity has no model or animtree.", false);
        *raised = true;
    }
    return nullptr;
}

// Serves the plain and the scripted forms. Entity, tree, arguments and model are checked in turn,
// so no weight changes unless all of them pass. Players and actors are refused here, whereas the
// two knob setters test for client animations instead.
void SetAnimInternal(scr_entref_t entref, unsigned mode, bool flagged, bool scripted)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    bool raised = false;
    XAnimTree_s *tree = MethodTree(entref, &raised);
    if (raised)
        return;
    if (!tree) {
        Scr_Error(kInst, "SetAnim*: Entity does not have an animtree.", false);
        return;
    }
    unsigned int notify = 0, animIndex = 0;
    if (!FlagArgs(flagged, &notify, &animIndex))
        return;
    const unsigned int anim = AnimArg(animIndex, tree);
    if (anim == ~0u)
        return;
    if (IsPlayerOrActor(cent)) {
        Scr_Error(kInst, "SetAnim*: Can not be called on a player or an actor.", false);
        return;
    }
    float weight = 1.0f, goalTime = kDefaultGoalTime, rate = 1.0f;
    // The blend values follow the anim: arguments 1 to 3, or 2 to 4 when a notify name comes
    // first.
    if (!BlendArgs(animIndex + 1, false, &weight, &goalTime, &rate))
        return;
    // The anim was checked against the tree from MethodTree, but the blend runs in the model's
    // tree. The index holds for both only while an entity's own tree is also the one set on its
    // model, as CScr_UseAnimTree arranges.
    DObj *obj = EntityDObj(entref, cent);
    if (!obj) {
        Scr_Error(kInst, "No model exists.", false);
        return;
    }
    const unsigned int goalFlags = weight > kNotifyWeight ? kNotifyOnGoal : 0;
    const unsigned int blendNotify = BlendNotify(notify, weight);
    const bool restart = (mode & MODE_RESTART) != 0;
    // The limited form uses the NoParents call here, while the limited knob form uses
    // XAnimSetGoalWeight. All of these take the same arguments, so a swap is easy to miss.
    const int result = (mode & MODE_FULL)
                           ? XAnimSetGoalWeightFull(obj, anim, weight, goalTime, rate, blendNotify, goalFlags, restart,
                                                    cent->nextState.number)
                           : XAnimSetGoalWeightNoParents(obj, anim, weight, goalTime, rate, blendNotify, goalFlags,
                                                         restart, cent->nextState.number);
    ReportNotifyError(result, notify, weight);
    // This is the blend's own result, as ReportNotifyError changes only its copy. A scripted call
    // whose notify name was dropped for lack of weight therefore still records its anim.
    if (scripted && result == XANIM_ERROR_NONE) {
        // The next and the previous state both get the anim, so a reader of either one finds the
        // same index.
        cent->nextState.lerp.u.scriptMover.animScriptedAnim = static_cast<int16_t>(anim);
        cent->prevState.u.scriptMover.animScriptedAnim = static_cast<int16_t>(anim);
        // For a scripted anim the two trDelta vectors hold the place and angles the entity had
        // when the anim was set, not a rate of movement.
        for (int i = 0; i < 3; ++i) {
            cent->nextState.lerp.pos.trDelta[i] = cent->pose.origin[i];
            cent->nextState.lerp.apos.trDelta[i] = cent->pose.angles[i];
        }
    }
}

void SetAnimKnobInternal(scr_entref_t entref, unsigned mode, bool flagged)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    bool raised = false;
    XAnimTree_s *tree = MethodTree(entref, &raised);
    if (raised)
        return;
    if (!tree) {
        Scr_Error(kInst, "CScr_SetAnimKnobInternal called on an entity that doesn't have an anim tree", false);
        return;
    }
    unsigned int notify = 0, animIndex = 0;
    if (!FlagArgs(flagged, &notify, &animIndex))
        return;
    float weight = 1.0f, goalTime = kDefaultGoalTime, rate = 1.0f;
    // Anim, weight, goal time and rate are all mandatory: 4 arguments, or 5 with a notify name.
    // BlendArgs refuses the same counts, but by then AnimArg would have read an anim that may not
    // be there.
    if (Scr_GetNumParam(kInst) < animIndex + 4) {
        NotEnoughParameters();
        return;
    }
    const unsigned int anim = AnimArg(animIndex, tree);
    if (anim == ~0u)
        return;
    // Numbers below CG_MAX_SNAPSHOT_ENTITIES belong to the server's entities, on which only anims
    // that the tree counts as client ones may be played. Entities numbered above that skip the
    // test.
    if (cent->nextState.number < CG_MAX_SNAPSHOT_ENTITIES && !XAnimTreeIsClientAnim(tree, anim)) {
        Scr_Error(kInst, "SetAnimKnob*: Attempting to play a non-client animation on an entity from the server.",
                  false);
        return;
    }
    if (!BlendArgs(animIndex + 1, true, &weight, &goalTime, &rate))
        return;
    DObj *obj = EntityDObj(entref, cent);
    if (!obj)
        return;
    const unsigned int goalFlags = weight > kNotifyWeight ? kNotifyOnGoal : 0;
    const unsigned int blendNotify = BlendNotify(notify, weight);
    const bool restart = (mode & MODE_RESTART) != 0;
    const int result = (mode & MODE_FULL)
                           ? XAnimSetGoalWeightKnobFull(obj, anim, weight, goalTime, rate, blendNotify, goalFlags, restart,
                                                        cent->nextState.number)
                           : XAnimSetGoalWeight(obj, anim, weight, goalTime, rate, blendNotify, goalFlags, restart,
                                                cent->nextState.number);
    ReportNotifyError(result, notify, weight);
}

// Follows the course of SetAnimKnobInternal, with a root anim between the anim and the blend
// values. The root goes to the blend call, which takes the ToRoot variant in both modes.
void SetAnimKnobAllInternal(scr_entref_t entref, unsigned mode, bool flagged)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    bool raised = false;
    XAnimTree_s *tree = MethodTree(entref, &raised);
    if (raised)
        return;
    if (!tree) {
        Scr_Error(kInst, "CScr_SetAnimKnobInternal called on an entity that doesn't have an anim tree", false);
        return;
    }
    unsigned int notify = 0, animIndex = 0;
    if (!FlagArgs(flagged, &notify, &animIndex))
        return;
    // Only anim and root are mandatory here, so 2 arguments do, or 3 with a notify name; BlendArgs
    // fills in the defaults for the rest.
    if (Scr_GetNumParam(kInst) < animIndex + 2) {
        NotEnoughParameters();
        return;
    }
    const unsigned int anim = AnimArg(animIndex, tree);
    if (anim == ~0u)
        return;
    // Unpacked as in AnimArg, tree number high and index low, but a mismatch raises an error about
    // the root. The tree is compared first, because the index means nothing in another tree.
    const unsigned int rootValue = Scr_GetAnim(kInst, animIndex + 1);
    if (Scr_GetAnimsClient(kInst, rootValue >> 16) != XAnimGetAnims(tree) || (rootValue & 0xFFFF) >= XAnimGetAnims(tree)->size) {
        Scr_Error(kInst, "root anim is not in the same anim tree", false);
        return;
    }
    const unsigned int root = rootValue & 0xFFFF;
    // An anim cannot be its own root. Any other root that is not above the anim passes here and is
    // left to the blend, whose XANIM_ERROR_BAD_ROOT ends in the same message.
    if (root == anim) {
        Scr_Error(kInst, "root anim is not an ancestor of the anim", false);
        return;
    }
    const bool fromServer = cent->nextState.number < CG_MAX_SNAPSHOT_ENTITIES;
    if (fromServer && !XAnimTreeIsClientAnim(tree, anim)) {
        Scr_Error(kInst, "SetAnimKnobAll*: Attempting to play a non-client animation on an entity from the server.",
                  false);
        return;
    }
    float weight = 1.0f, goalTime = kDefaultGoalTime, rate = 1.0f;
    if (!BlendArgs(animIndex + 2, false, &weight, &goalTime, &rate))
        return;
    // On a server entity the root must be a client anim as well. The test comes after the blend
    // arguments, so a negative weight is reported before a wrong root.
    if (fromServer && !XAnimTreeIsClientAnim(tree, root)) {
        Scr_Error(kInst, "SetAnimKnobAll*: The root index is not specified as a client animation.", false);
        return;
    }
    DObj *obj = EntityDObj(entref, cent);
    if (!obj) {
        Scr_Error(kInst, "No model exists.", false);
        return;
    }
    const unsigned int goalFlags = weight > kNotifyWeight ? kNotifyOnGoal : 0;
    const unsigned int blendNotify = BlendNotify(notify, weight);
    const bool restart = (mode & MODE_RESTART) != 0;
    const int result = (mode & MODE_FULL)
                           ? XAnimSetGoalWeightFullToRoot(obj, anim, root, weight, goalTime, rate, blendNotify, goalFlags,
                                                          restart, cent->nextState.number)
                           : XAnimSetGoalWeightToRoot(obj, anim, root, weight, goalTime, rate, blendNotify, goalFlags,
                                                      restart, cent->nextState.number);
    ReportNotifyError(result, notify, weight);
}

// Clears through the tree itself and needs no model object, so an entity's own tree is enough. The
// limited form calls XAnimClearGoalWeight for the anim, the other XAnimClearTreeGoalWeights; the
// checks before them are the same and only the messages differ.
void ClearAnimInternal(scr_entref_t entref, bool limited)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    bool raised = false;
    XAnimTree_s *tree = MethodTree(entref, &raised);
    if (raised)
        return;
    if (!tree) {
        Scr_Error(kInst,
                  limited ? "ClearAnimLimited called on an entity that doesn't have an anim tree"
                          : "ClearAnim called on an entity that doesn't have an anim tree",
                  false);
        return;
    }
    const unsigned int anim = AnimArg(0, tree);
    if (anim == ~0u)
        return;
    if (cent->nextState.number < CG_MAX_SNAPSHOT_ENTITIES && !XAnimTreeIsClientAnim(tree, anim)) {
        Scr_Error(kInst,
                  limited ? "ClearAnimLimited: Attempting to clear a non-client animation on an entity from the server."
                          : "ClearAnim: Attempting to clear a non-client animation on an entity from the server.",
                  false);
        return;
    }
    // Unlike in the setters, the blend time has no default. Zero is accepted and only a negative
    // time is refused.
    const float blendTime = Scr_GetFloat(kInst, 1);
    if (blendTime < 0.0f) {
        Scr_ParamError(kInst, 1, "must set nonnegative goal time");
        return;
    }
    if (limited)
        XAnimClearGoalWeight(tree, anim, blendTime, cent->nextState.number);
    else
        XAnimClearTreeGoalWeights(tree, anim, blendTime, cent->nextState.number);
}

// The child queries' anim, its anims and index; players and actors refused; ~0u after an error.
unsigned int ChildQueryAnim(scr_entref_t entref, const XAnim_s **anims)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return ~0u;
    if (IsPlayerOrActor(cent)) {
        Scr_Error(kInst, "SetAnim*: Can not be called on a player or an actor.", false);
        return ~0u;
    }
    // With no tree passed, the anim is looked up in the tree that its own value names, so the
    // entity needs neither a tree nor a model for a child query.
    return AnimArg(0, nullptr, anims);
}

// Raises an error for a time outside 0 to 1 but still returns the nearer end, so the caller goes
// on with a usable value: 1.5 gives 1 and -0.2 gives 0.
float ClampTime(float time)
{
    if (time < 0.0f) {
        Scr_ParamError(kInst, 1, "must be > 0");
        return 0.0f;
    }
    if (time > 1.0f) {
        Scr_ParamError(kInst, 1, "must be < 1");
        return 1.0f;
    }
    return time;
}

} // namespace

// An entity's own tree wins over its model's. Numbers outside the table give null, so callers can
// pass an entity without checking it first; null also stands for no model and for a model without
// a tree.
XAnimTree_s *CScr_GetEntityAnimTree(int localClientNum, int entnum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || entnum < 0 || entnum >= CSCR_MAX_ENTITIES)
        return nullptr;
    if (XAnimTree_s *own = s_trees[localClientNum][entnum])
        return own;
    const DObj *obj = Com_GetClientDObj(entnum, localClientNum);
    return obj ? DObjGetTree(obj) : nullptr;
}

namespace {

// Frees an entity's own tree; its model lets go of it first.
void FreeOwnTree(int localClientNum, int entnum)
{
    // A reference to the table entry, so the null stored at the end empties the entry itself and a
    // second call finds nothing to free.
    XAnimTree_s *&slot = s_trees[localClientNum][entnum];
    if (!slot)
        return;
    // The model lets go only if it uses this very tree, since it would otherwise keep a pointer to
    // freed memory. Another tree set on it is left alone.
    if (DObj *obj = Com_GetClientDObj(entnum, localClientNum); obj && DObjGetTree(obj) == slot)
        DObjSetTree(obj, nullptr);
    Com_XAnimFreeTree(slot);
    slot = nullptr;
}

} // namespace

// Takes ownership of the tree and frees the one held before; null just frees. Both numbers must
// lie within the table. The tree is not set on the model here, which is left to the caller.
void CScr_SetEntityOwnAnimTree(int localClientNum, int entnum, XAnimTree_s *tree)
{
    // Setting the tree already held must not free it, or the entry would be left pointing at freed
    // memory.
    if (s_trees[localClientNum][entnum] != tree)
        FreeOwnTree(localClientNum, entnum);
    s_trees[localClientNum][entnum] = tree;
}

// Leaves every entry null, so it can be called again without harm. The models' own trees are not
// touched.
void CScr_FreeEntityAnimTrees()
{
    for (int localClientNum = 0; localClientNum < MAX_LOCAL_CLIENTS; ++localClientNum) {
        for (int entnum = 0; entnum < CSCR_MAX_ENTITIES; ++entnum)
            FreeOwnTree(localClientNum, entnum);
    }
}

void CScr_UseAnimTree(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    if (IsPlayerOrActor(cent)) {
        Scr_Error(kInst, "UseAnimTree: Can not be called on a player or an actor.", false);
        return;
    }
    // The tree and the model are both checked before anything is created, so a refused call leaves
    // the entity's current tree in place and no new tree without an owner.
    XAnim_s *anims = Scr_GetAnimTree(kInst, 0, SCR_XANIM_CLIENT);
    if (!anims) {
        Scr_ParamError(kInst, 0, "Unknown anim tree\n");
        return;
    }
    DObj *obj = Com_GetClientDObj(cent->nextState.number, entref.client);
    if (!obj) {
        Scr_Error(kInst, "Cannot set an animtree into an entity that has no model.", false);
        return;
    }
    XAnimTree_s *tree = Com_XAnimCreateTree(anims);
    // Storing comes first: it detaches and frees the old tree, and only then is the new one set on
    // the model. From here on the table owns the new tree.
    CScr_SetEntityOwnAnimTree(entref.client, entref.entnum, tree);
    DObjSetTree(obj, tree);
    Scr_AddInt(kInst, 1);
}

// Counts only a tree given to the entity itself. One that works through its model's tree answers
// false, although the set and clear methods accept it.
void CScr_HasAnimTree(scr_entref_t entref)
{
    if (CScr_GetSelf(entref))
        Scr_AddBool(kInst, s_trees[entref.client][entref.entnum] != nullptr);
}

void CScr_ClearAnim(scr_entref_t entref)
{
    ClearAnimInternal(entref, false);
}

void CScr_ClearAnimLimited(scr_entref_t entref)
{
    ClearAnimInternal(entref, true);
}

void CScr_SetAnim(scr_entref_t entref)
{
    SetAnimInternal(entref, MODE_FULL, false, false);
}

// Mode 0 has neither bit: a limited blend that does not restart the anim.
void CScr_SetAnimLimited(scr_entref_t entref)
{
    SetAnimInternal(entref, 0, false, false);
}

void CScr_SetAnimRestart(scr_entref_t entref)
{
    SetAnimInternal(entref, MODE_FULL | MODE_RESTART, false, false);
}

// The restart bit alone, since leaving out MODE_FULL is what makes a form limited.
void CScr_SetAnimLimitedRestart(scr_entref_t entref)
{
    SetAnimInternal(entref, MODE_RESTART, false, false);
}

void CScr_SetFlaggedAnim(scr_entref_t entref)
{
    SetAnimInternal(entref, MODE_FULL, true, false);
}

void CScr_SetFlaggedAnimLimited(scr_entref_t entref)
{
    SetAnimInternal(entref, 0, true, false);
}

void CScr_SetFlaggedAnimRestart(scr_entref_t entref)
{
    SetAnimInternal(entref, MODE_FULL | MODE_RESTART, true, false);
}

void CScr_SetFlaggedAnimLimitedRestart(scr_entref_t entref)
{
    SetAnimInternal(entref, MODE_RESTART, true, false);
}

// Blends like CScr_SetAnim and then also records the anim, origin and angles in the entity's
// state.
void CScr_AnimScripted(scr_entref_t entref)
{
    SetAnimInternal(entref, MODE_FULL, false, true);
}

void CScr_AnimFlaggedScripted(scr_entref_t entref)
{
    SetAnimInternal(entref, MODE_FULL, true, true);
}

// Unlike CScr_SetAnim, the knob forms insist on weight, goal time and rate.
void CScr_SetAnimKnob(scr_entref_t entref)
{
    SetAnimKnobInternal(entref, MODE_FULL, false);
}

void CScr_SetAnimKnobLimited(scr_entref_t entref)
{
    SetAnimKnobInternal(entref, 0, false);
}

void CScr_SetAnimKnobRestart(scr_entref_t entref)
{
    SetAnimKnobInternal(entref, MODE_FULL | MODE_RESTART, false);
}

void CScr_SetAnimKnobLimitedRestart(scr_entref_t entref)
{
    SetAnimKnobInternal(entref, MODE_RESTART, false);
}

void CScr_SetFlaggedAnimKnob(scr_entref_t entref)
{
    SetAnimKnobInternal(entref, MODE_FULL, true);
}

void CScr_SetFlaggedAnimKnobLimited(scr_entref_t entref)
{
    SetAnimKnobInternal(entref, 0, true);
}

void CScr_SetFlaggedAnimKnobRestart(scr_entref_t entref)
{
    SetAnimKnobInternal(entref, MODE_FULL | MODE_RESTART, true);
}

void CScr_SetFlaggedAnimKnobLimitedRestart(scr_entref_t entref)
{
    SetAnimKnobInternal(entref, MODE_RESTART, true);
}

// Arguments are the anim, the root and then the optional blend values. The flagged forms further
// down put the notify name in front of them.
void CScr_SetAnimKnobAll(scr_entref_t entref)
{
    SetAnimKnobAllInternal(entref, MODE_FULL, false);
}

void CScr_SetAnimKnobAllLimited(scr_entref_t entref)
{
    SetAnimKnobAllInternal(entref, 0, false);
}

void CScr_SetAnimKnobAllRestart(scr_entref_t entref)
{
    SetAnimKnobAllInternal(entref, MODE_FULL | MODE_RESTART, false);
}

void CScr_SetAnimKnobAllLimitedRestart(scr_entref_t entref)
{
    SetAnimKnobAllInternal(entref, MODE_RESTART, false);
}

void CScr_SetFlaggedAnimKnobAll(scr_entref_t entref)
{
    SetAnimKnobAllInternal(entref, MODE_FULL, true);
}

void CScr_SetFlaggedAnimKnobAllRestart(scr_entref_t entref)
{
    SetAnimKnobAllInternal(entref, MODE_FULL | MODE_RESTART, true);
}

void CScr_GetAnimTime(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    bool raised = false;
    XAnimTree_s *tree = MethodTree(entref, &raised);
    if (raised)
        return;
    if (!tree) {
        Scr_Error(kInst, "Client entity has no model or animtree.", false);
        return;
    }
    const unsigned int anim = AnimArg(0, tree);
    if (anim == ~0u)
        return;
    // The anim belongs to the tree by now, but a blend node may still have no time of its own to
    // return.
    if (!XAnimHasTime(XAnimGetAnims(tree), anim)) {
        Scr_ParamError(kInst, 0, "blended nonsynchronized animation has no concept of time");
        return;
    }
    Scr_AddFloat(kInst, XAnimGetTime(tree, anim));
}

void CScr_SetAnimTime(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    bool raised = false;
    XAnimTree_s *tree = MethodTree(entref, &raised);
    // A null tree covers both outcomes of MethodTree, the error it raised and a model without a
    // tree, so raised needs no test.
    if (!tree)
        return;
    const unsigned int anim = AnimArg(0, tree);
    if (anim == ~0u)
        return;
    const float time = ClampTime(Scr_GetFloat(kInst, 1));
    const XAnim_s *anims = XAnimGetAnims(tree);
    if (!XAnimHasTime(anims, anim)) {
        Scr_ParamError(kInst, 0, "not a timed animation");
        return;
    }
    // The exact comparison works because ClampTime returns 1.0 itself for anything above. A time
    // of 1.5 on a looping anim thus raises the range error first and then this one.
    if (time == 1.0f && XAnimIsLooped(anims, anim)) {
        Scr_ParamError(kInst, 1, "cannot set time 1 on looping animation");
        return;
    }
    XAnimSetTime(tree, anim, time, cent->nextState.number);
}

void CScr_GetAnimCurrFrameCount(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    const XAnim_s *anims = nullptr;
    // The anim is resolved in its own tree, so a script may ask about one that the entity's tree
    // does not hold.
    const unsigned int anim = AnimArg(0, nullptr, &anims);
    if (anim == ~0u)
        return;
    if (!XAnimIsLeaf(anims, anim)) {
        Scr_ParamError(kInst, 0, "non-primitive animation has no concept of length");
        return;
    }
    bool raised = false;
    XAnimTree_s *tree = MethodTree(entref, &raised);
    if (raised)
        return;
    // An anim from another tree, or an entity without one, counts as standing at time 0 and gives
    // frame 0, because the index would pick an unrelated anim in the entity's tree.
    const float time = tree && XAnimGetAnims(tree) == anims ? XAnimGetTime(tree, anim) : 0.0f;
    // The cast drops the fraction: time 0.5 of 31 frames is 15.5 and gives 15.
    Scr_AddInt(kInst, static_cast<int>(time * static_cast<float>(XAnimGetNumFrames(anims, anim))));
}

// Brings the rate into 0 to 1, raising an error if it was outside, and stores it only in a zombies
// game for entities below kAnimRateSlots. For others the call has no effect.
void CScr_SetEntityAnimRate(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    float rate = Scr_GetFloat(kInst, 0);
    if (rate < 0.0f) {
        Scr_ParamError(kInst, 0, "must be > 0");
        rate = 0.0f;
    } else if (rate > 1.0f) {
        Scr_ParamError(kInst, 0, "must be < 1");
        rate = 1.0f;
    }
    // The client side's rates: the server's script keeps the entity rates.
    if (Com_SessionMode_IsZombiesGame() && cent->nextState.number < kAnimRateSlots)
        BG_SetClientAnimRate(cent->nextState.number, rate);
}

void CScr_GetEntityAnimRate(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    // The same condition as in CScr_SetEntityAnimRate, so a rate is read only where one could be
    // stored; elsewhere the answer is 1. The two have to change together.
    const bool stored = Com_SessionMode_IsZombiesGame() && cent->nextState.number < kAnimRateSlots;
    Scr_AddFloat(kInst, stored ? BG_GetClientAnimRate(cent->nextState.number) : 1.0f);
}

void CScr_AnimGetChildAt(scr_entref_t entref)
{
    const XAnim_s *anims = nullptr;
    // The raw value is kept for its high half, the tree's number, which ChildQueryAnim does not
    // hand back.
    const unsigned int value = Scr_GetNumParam(kInst) > 0 ? Scr_GetAnim(kInst, 0) : 0;
    const unsigned int anim = ChildQueryAnim(entref, &anims);
    if (anim == ~0u)
        return;
    const int index = Scr_GetInt(kInst, 1);
    const unsigned int count = XAnimGetNumChildren(anims, anim);
    // For an anim without children the count is 0 and every index is refused.
    if (index < 0 || static_cast<unsigned int>(index) >= count) {
        Scr_ParamError(kInst, 1, "must be a valid child index");
        return;
    }
    // The child lies in the same tree, so only the low half changes: child 9 of anim 0x00020007
    // goes back as 0x00020009.
    Scr_AddAnim(kInst, (value & 0xFFFF0000u) | XAnimGetChildAt(anims, anim, static_cast<unsigned int>(index)));
}

void CScr_AnimGetNumChildren(scr_entref_t entref)
{
    const XAnim_s *anims = nullptr;
    const unsigned int anim = ChildQueryAnim(entref, &anims);
    if (anim == ~0u)
        return;
    Scr_AddInt(kInst, static_cast<int>(XAnimGetNumChildren(anims, anim)));
}
