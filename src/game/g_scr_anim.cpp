/*
 * Takes script arguments off the server VM, checks them and applies them to an entity's animation
 * tree or to the zombies mode animation tables. Tree calls first resolve the entity, then its
 * tree, then an animation index checked against that tree. In zombies mode, script movers and
 * vehicles also have their animation recorded in the entity state, which relies on the tree
 * registered for the same server side list. The rate calls share one table indexed by entity
 * number.
 */
#include "game/g_scr_anim.h"

#include "bgame/bg_animscript.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_factions.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_animscripted.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
constexpr float kDefaultGoalTime = 0.2f;
// Goal weights must exceed this before a goal notify is requested, so fading an animation out to 0
// requests none.
constexpr float kNotifyWeight = 0.001f;
constexpr unsigned int kNotifyOnGoal = 2;
constexpr int kFlagAnimBlended = 0x40000;
constexpr int kFlagNoAnimBlendMark = 0x2000;
// The server's list of script-mover trees; the client side keeps its own.
constexpr int kScriptMoverSide = SCRIPTMOVER_SIDE_SERVER;

// The dvar holds the number of the one entity whose animation calls are printed; a null dvar
// pointer turns the printing off.
bool IsDumpedEntity(const game_entity_t *ent)
{
    return g_dumpAnimsCommands && Dvar_GetInt(g_dumpAnimsCommands) == ent->s.number;
}

bool IsScriptMoverKind(const game_entity_t *ent)
{
    return ent->s.eType == ET_SCRIPTMOVER || ent->s.eType == ET_VEHICLE;
}

// The argument unless it is undefined; `fallback` otherwise.
float OptionalFloat(unsigned int arg, float fallback)
{
    // Testing for undefined as well as for a short argument list lets a script skip a middle
    // argument: SetAnim(anim, undefined, 0.5) keeps the tree's weight but blends over 0.5 seconds.
    if (Scr_GetNumParam(kInst) <= arg || Scr_GetType(kInst, arg) == VAR_UNDEFINED)
        return fallback;
    return Scr_GetFloat(kInst, arg);
}

// The entity's slot in the shared animation rate table; raises the script error for an entity
// numbered past the table.
int RateSlot(const game_entity_t *ent)
{
    // The table is shorter than the range of entity numbers it may be asked for, so the number has
    // to be checked before it serves as an index.
    if (ent->s.number >= ANIM_SPEED_STORAGE_COUNT)
        Scr_Errorf(kInst, "entity %i has no animation rate", ent->s.number);
    return ent->s.number;
}

// The animation argument's index in the entity's tree; an index past the tree is refused.
unsigned int AnimInTree(unsigned int arg, const XAnimTree_s *tree)
{
    // The low 16 bits of the script value are the index within a tree; the upper bits are dropped
    // before the bounds check.
    const unsigned int anim = Scr_GetAnim(kInst, arg) & 0xFFFF;
    if (anim >= XAnimGetAnims(tree)->size)
        Scr_ParamError(kInst, arg, "animation is not in the entity's animation tree");
    return anim;
}

} // namespace

// Each setting is resolved in three layers: the built-in default, then the tree's parameter, then
// the script argument. Range checks run on the resolved value, so a bad setting in the tree is
// reported against the argument it stands in for.
void ScrCmd_SetAnim(scr_entref_t entref)
{
    const PixNamedEventScope label("SetAnim");
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    XAnimTree_s *tree = G_GetEntAnimTree(ent);
    const unsigned int anim = AnimInTree(0, tree);
    // The tree's own settings for the animation replace the defaults.
    float treeRate = 1.0f, treeGoalTime = kDefaultGoalTime, treeWeight = 1.0f;
    XAnimTreeGetParamValue(tree, anim, "rate", &treeRate);
    XAnimTreeGetParamValue(tree, anim, "goaltime", &treeGoalTime);
    XAnimTreeGetParamValue(tree, anim, "goalweight", &treeWeight);
    const float rate = OptionalFloat(3, treeRate);
    if (rate < 0.0f)
        Scr_ParamError(kInst, 3, "must set nonnegative rate");
    const float goalTime = OptionalFloat(2, treeGoalTime);
    if (goalTime < 0.0f)
        Scr_ParamError(kInst, 2, "must set nonnegative goal time");
    const float weight = OptionalFloat(1, treeWeight);
    if (weight < 0.0f || weight > 1.0f)
        Scr_ParamError(kInst, 1, "must set nonnegative weight");
    // The mover's entity state is updated separately from the model's tree, which
    // XAnimSetGoalWeightFull changes further down.
    if (Com_SessionMode_IsZombiesGame() && IsScriptMoverKind(ent))
        BG_SetScriptMoverAnim(kScriptMoverSide, &ent->s, XAnimGetAnims(tree), static_cast<int>(anim), 1);
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        Scr_ObjectError(kInst, "No model exists.");
    if (IsDumpedEntity(ent))
        Scr_PrintAnimDebugInfo("SetAnim", XAnimGetAnims(tree), anim, weight, goalTime, rate);
    // A weight of 0.5 asks for the notify type, while a weight of exactly 0.001 or less passes 0.
    const unsigned int notifyType = weight > kNotifyWeight ? kNotifyOnGoal : 0;
    const int result = XAnimSetGoalWeightFull(obj, anim, weight, goalTime, rate, 0, notifyType, false, ent->s.number);
    // Result 1 has its own message, any other nonzero result gets the second one, and 0 means the
    // goal was set.
    if (result == 1)
        Scr_Error(kInst, "root anim is not an ancestor of the anim", false);
    if (result != 0)
        Scr_Error(kInst, "cannot flag anim since it has 0 effective goal weight", false);
    if (!(ent->flags & kFlagNoAnimBlendMark))
        ent->flags |= kFlagAnimBlended;
}

// The blend time has no default here, unlike the goal time in SetAnim. The debug print shows
// weight 0 and rate 1 as fixed values, since a clear takes neither.
void ScrCmd_ClearAnim(scr_entref_t entref)
{
    const PixNamedEventScope label("ClearAnim");
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    XAnimTree_s *tree = G_GetEntAnimTree(ent);
    const unsigned int anim = AnimInTree(0, tree);
    const float blendTime = Scr_GetFloat(kInst, 1);
    if (IsDumpedEntity(ent))
        Scr_PrintAnimDebugInfo("ClearAnim", XAnimGetAnims(tree), anim, 0.0f, blendTime, 1.0f);
    XAnimClearTreeGoalWeights(tree, anim, blendTime, ent->s.number);
    // Only the entity state is passed, with no animation index, so the call cannot single out the
    // animation named by the script.
    if (Com_SessionMode_IsZombiesGame() && IsScriptMoverKind(ent))
        BG_ClearScriptMoverAnim(&ent->s);
}

void ScrCmd_UseAnimTree(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    XAnim_s *anims = Scr_GetAnimTree(kInst, 0, 1);
    // Players animate through their client info's tree, actors through their AI type's.
    if (ent->actor || G_GetEntityAnimTree(ent) != ent->pAnimTree)
        Scr_Errorf(kInst, "cannot change the animtree of classname '%s'", SL_ConvertToString(ent->classname));
    // Asking for the tree definition already in use returns early, which keeps the current tree
    // and its running blends.
    XAnimTree_s *old = ent->pAnimTree;
    if (old && XAnimGetAnims(old) == anims)
        return;
    // The new tree is installed and the model object updated before the old tree is freed, so the
    // old one stays allocated until the switch is over.
    ent->pAnimTree = Com_XAnimCreateTree(anims);
    G_UpdateEntityDObj(ent);
    if (old)
        Com_XAnimFreeTree(old);
}

// Accepts rates from 0 to 1 inclusive. The range is checked in every game mode, but outside
// zombies a valid rate is then ignored.
void ScrCmd_SetEntityAnimRate(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const float rate = Scr_GetFloat(kInst, 0);
    if (rate < 0.0f)
        Scr_ParamError(kInst, 0, "must be > 0");
    if (rate > 1.0f)
        Scr_ParamError(kInst, 0, "must be < 1");
    if (!Com_SessionMode_IsZombiesGame())
        return;
    BG_SetEntityAnimRate(RateSlot(ent), rate);
}

void ScrCmd_GetEntityAnimRate(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Outside zombies no rate is stored, so scripts read the normal rate of 1 and the table is not
    // touched.
    if (!Com_SessionMode_IsZombiesGame()) {
        Scr_AddFloat(kInst, 1.0f);
        return;
    }
    Scr_AddFloat(kInst, BG_GetEntityAnimRate(RateSlot(ent)));
}

// The tree argument is read in every mode but registered only in zombies, under the same side that
// SetAnim uses for script movers.
void GScr_ScriptModelsUseAnimTree()
{
    XAnim_s *anims = Scr_GetAnimTree(kInst, 0, 1);
    if (Com_SessionMode_IsZombiesGame())
        BG_RegisterScriptMoverAnimTree(kScriptMoverSide, anims);
}
