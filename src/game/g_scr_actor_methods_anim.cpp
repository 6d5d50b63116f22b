// The actor methods about animation: the head look-at, custom and scripted animation scripts, one
// predicted animation step, the entity's anim state and aim weights, and the anim-state
// definition queries.
#include <array>

#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_animstate_defs.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/actor.h"
#include "game/actor_animscript.h"
#include "game/actor_animstate.h"
#include "game/actor_lookat.h"
#include "game/actor_goal.h"
#include "game/actor_motion.h"
#include "game/actor_orient.h"
#include "game/actor_think.h"
#include "game/actor_state.h"
#include "game/g_animscripted.h"
#include "game/g_local.h"
#include "game/g_scr_actor_methods.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/sentient.h"
#include "qcommon/com_sessionmode.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// Each actor's custom slot: the function "animcustom" passed and the name "<custom>".
std::array<scr_animscript_member_t, MAX_ACTORS> s_customSlots;

// An animation argument as an index of the actor's tree; one past the tree is refused.
bool AnimOfTree(actor_t *actor, unsigned int arg, uint16_t *out)
{
    const unsigned int anim = Scr_GetAnim(kInst, arg) & 0xFFFF;
    const XAnimTree_s *tree = G_GetEntAnimTree(actor->ent);
    if (!tree || anim >= XAnimGetAnims(tree)->size) {
        Scr_ParamError(kInst, arg, "animation is not in the entity's animation tree");
        return false;
    }
    *out = static_cast<uint16_t>(anim);
    return true;
}

const char *DefName(const AnimStateDef *def)
{
    return SL_ConvertToString(def->aiType);
}

// The actor of an anim-state definition method; null after the error when its AI type has none
// (a dog outside the zombies mode).
actor_t *AsdActor(scr_entref_t entref, const char *method)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return nullptr;
    const AnimStateDef *def = BG_GetAnimStateDefForAiType(actor->ent->s.lerp.u.actor.aiType & 0xFF);
    if (!def) {
        Scr_Errorf(kInst, "%s: the actor has no AnimStateDef", method);
        return nullptr;
    }
    // Precached after the game's start, a definition is never loaded: it has no states to read.
    if (def->size <= 0) {
        Scr_Errorf(kInst, "%s: the actor's AnimStateDef %s is not loaded", method, DefName(def));
        return nullptr;
    }
    return actor;
}

// The state named by the argument, or the family's error.
int FindNamedState(actor_t *actor, const char *method, unsigned int arg)
{
    const unsigned int name = Scr_GetConstString(kInst, arg);
    const int state = BG_AnimStateDef_FindState(&actor->ent->s, name);
    if (state < 0) {
        Scr_Errorf(kInst, "%s: state '%s' not found in AnimStateDef '%s'", method, SL_ConvertToString(name),
                   DefName(BG_AnimStateDef_Get(&actor->ent->s)));
    }
    return state;
}

// The error of a negative sub-state or anim lookup; the requested index or alias names it.
void LookupError(actor_t *actor, const char *method, int code, int state, int subState, unsigned int alias)
{
    const AnimStateDef *def = BG_AnimStateDef_Get(&actor->ent->s);
    const char *stateName = state >= 0 && state < def->size ? SL_ConvertToString(def->states[state].name) : "";
    switch (code) {
    case ANIMSTATE_ERR_STATE_INDEX:
        Scr_Errorf(kInst, "%s: stateIndex '%d' out of range in AnimStateDef '%s'", method, state, DefName(def));
        break;
    case ANIMSTATE_ERR_ALIAS_NOT_FOUND:
        Scr_Errorf(kInst, "%s: subStateAlias '%s' not found in state '%s' in AnimStateDef '%s'", method,
                   SL_ConvertToString(alias), stateName, DefName(def));
        break;
    default:
        Scr_Errorf(kInst, "%s: subStateIndex '%d' not found in state '%s' in AnimStateDef '%s'", method, subState,
                   stateName, DefName(def));
        break;
    }
}

int32_t SubStateSeed(const actor_t *actor)
{
    const int e = actor->ent->s.number;
    return e * (e + level.time);
}

// The sub-state chosen for the state: by index, by alias, or at random (index -1, alias 0).
int ChooseSubState(actor_t *actor, const char *method, int state, unsigned int alias, int index)
{
    int32_t seed = SubStateSeed(actor);
    const int chosen = BG_AnimStateDef_ChooseSubState(&actor->ent->s, state, alias, index, &seed);
    if (chosen < 0)
        LookupError(actor, method, chosen, state, index, alias);
    return chosen;
}

// The state and sub-state of the getters that take both or neither (before `extra` arguments of
// their own); false after an error.
bool StateAndSubState(actor_t *actor, const char *method, unsigned int extra, int *state, int *subState)
{
    if (Scr_GetNumParam(kInst) == extra) {
        Actor_GetAnimState(&actor->ent->s, state, subState);
        *state &= ~ANIM_STATE_TOGGLEBIT;
        return true;
    }
    *state = FindNamedState(actor, method, 0);
    if (*state < 0)
        return false;
    if (Scr_GetType(kInst, 1) != VAR_INTEGER) {
        Scr_ParamErrorf(kInst, 1, "%s: substate must be int", method);
        return false;
    }
    *subState = Scr_GetInt(kInst, 1);
    return true;
}

// The anim index of the state and sub-state the arguments give; -1 after an error.
int AnimFromArgs(actor_t *actor, const char *method, unsigned int extra)
{
    const unsigned int count = Scr_GetNumParam(kInst);
    if (count != extra && count != extra + 2) {
        Scr_Errorf(kInst, "%s: improper param count, must be %u or %u", method, extra, extra + 2);
        return -1;
    }
    int state = 0;
    int subState = 0;
    if (!StateAndSubState(actor, method, extra, &state, &subState))
        return -1;
    int anim = 0;
    const int result = BG_AnimStateDef_GetAnimAt(&actor->ent->s, state, subState, &anim);
    if (result < 0) {
        LookupError(actor, method, result, state, subState, 0);
        return -1;
    }
    return anim;
}

} // namespace

void Actor_ResetCustomSlots()
{
    s_customSlots.fill({});
}

void Actor_ReleaseCustomSlot(int index)
{
    Scr_SetString(&s_customSlots[index].name, 0);
    s_customSlots[index].func = nullptr;
}

void ActorCmd_SetLookAtAnimNodes(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    uint16_t nodes[3];
    for (unsigned int i = 0; i < 3; ++i) {
        if (!AnimOfTree(actor, i, &nodes[i]))
            return;
    }
    Actor_SetLookAtAnimNodes(actor, nodes);
}

void ActorCmd_SetLookAt(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    const float blend = Scr_GetOptionalFloat(kInst, 1, 0.0f);
    Actor_SetLookAt(actor, point, blend);
}

void ActorCmd_SetLookAtYawLimits(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Actor_SetLookAtYawLimits(actor, Scr_GetFloat(kInst, 0), Scr_GetFloat(kInst, 1), Scr_GetFloat(kInst, 2));
}

void ActorCmd_StopLookAt(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Actor_StopLookAt(actor, Scr_GetNumParam(kInst) ? Scr_GetFloat(kInst, 0) : 0.0f);
}

void ActorCmd_AnimCustom(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    const char *func = Scr_GetFunction(kInst, 0);
    const char *endFunc = Scr_GetNumParam(kInst) > 1 ? Scr_GetFunction(kInst, 1) : nullptr;
    if (!Actor_PushState(actor, AIS_CUSTOMANIM))
        return;
    Actor_KillAnimScript(actor);
    scr_animscript_member_t &slot = s_customSlots[Actor_GetIndex(actor)];
    slot.func = func;
    if (!slot.name) {
        const unsigned int name = SL_GetString("<custom>", 0);
        Scr_SetString(&slot.name, name);
        SL_RemoveRefToString(name);
    }
    actor->anim.customEndFunc = endFunc;
}

// Both scripted states give up the claimed node unless the actor was told to keep it.
static void Actor_ReleaseNodeForScriptedState(actor_t *self)
{
    if (Actor_KeepClaimedNode(self))
        return;
    self->keepclaimednode = 0;
    self->keepclaimednodeifvalid = 0;
    Sentient_ClaimNode(self->sentient, nullptr);
}

// The custom slot starts at the actor's next think, outside the script that asked for it.
bool Actor_CustomAnim_Start(actor_t *self, int)
{
    GScr_Notify(self->ent, scr_const.begin_custom_anim, 0);
    return true;
}

// The custom script plays with the animation's own deltas; once it ended the state is popped.
actor_think_result_t Actor_CustomAnim_Think(actor_t *self)
{
    // The state table's think wrapper, then the custom script's own scope.
    const PixNamedEventScope wrapper("customthink");
    // A state the scripts chose (setanimstatefromasd) reaches the model before the custom script moves it.
    Actor_UpdateAnimState(self, &g_actorInfo[Actor_GetIndex(self)]);
    const PixNamedEventScope profile("customanimthink");
    // A slot without a function starts no thread, so the state ends at once.
    const scr_animscript_member_t *slot = &s_customSlots[Actor_GetIndex(self)];
    self->debugThinkName = "animcustom";
    Actor_ReleaseNodeForScriptedState(self);
    Actor_ClearPath(self);
    Actor_AnimCustom(self, slot, AI_ANIM_USE_BOTH_DELTAS, true);
    if (!Actor_IsAnimScriptRunning(self)) {
        Actor_PopState(self);
        return ACTOR_THINK_REPEAT;
    }
    Actor_PreThink(self);
    ASSERT(self->anim.eAnimMode != AI_ANIM_UNKNOWN);
    Actor_UpdateOriginAndAngles(self);
    return ACTOR_THINK_DONE;
}

bool Actor_ScriptedAnim_Start(actor_t *self, int)
{
    ASSERT(self->ent);
    self->ent->s.lerp.eFlags2 |= EF2_ANIM_SCRIPTED;
    return true;
}

void Actor_ScriptedAnim_Finish(actor_t *self, int)
{
    self->ent->s.lerp.eFlags2 &= ~EF2_ANIM_SCRIPTED;
    G_AnimScripted_Free(self->ent);
}

// The entity's scripted animation has already taken its step in the entity's frame, before the
// think: what is left here is whether it still holds the actor.
actor_think_result_t Actor_ScriptedAnim_Think(actor_t *self)
{
    // The state table's think wrapper, then the scripted state's own scope.
    const PixNamedEventScope wrapper("genericthink");
    // A state the scripts chose reaches the model before the scripted animation moves it.
    Actor_UpdateAnimState(self, &g_actorInfo[Actor_GetIndex(self)]);
    const PixNamedEventScope profile("scripedanimthink");
    self->debugThinkName = "animscripted";
    Actor_ReleaseNodeForScriptedState(self);
    Actor_ClearPath(self);
    Actor_AnimScripted(self);
    self->flags &= ~ACTOR_FLAG_PUSHABLE;
    const ai_state_stack_t &st = self->state;
    if (!Actor_IsAnimScriptRunning(self)) {
        // The scripts the change of animation script ran may have queued another state already
        // (a death, a custom animation): only this state is popped.
        if (st.eSimulatedState[st.simulatedStateLevel] == AIS_SCRIPTEDANIM)
            Actor_PopState(self);
        return ACTOR_THINK_REPEAT;
    }
    game_entity_t *ent = self->ent;
    if (!ent->scrAnimScripted) {
        Actor_PopState(self);
        return ACTOR_THINK_REPEAT;
    }
    Actor_PreThink(self);
    Actor_SetLookAngles(self, ent->r.currentAngles[0], ent->r.currentAngles[1]);
    Vec3Clear(self->Physics.vVelocity);
    Vec3Clear(self->Physics.prevanimdelta);
    return ACTOR_THINK_DONE;
}

void ActorCmd_PredictAnim(scr_entref_t entref)
{
    if (actor_t *actor = Actor_GetSelf(entref))
        Scr_AddInt(kInst, Actor_ScriptPredictAnim(actor, Scr_GetInt(kInst, 0) != 0));
}

void ActorCmd_SetAnimState(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    const unsigned int name = Scr_GetConstString(kInst, 0);
    // In the zombies mode the anim-state definitions choose the anims instead.
    if (Com_SessionMode_IsZombiesGame())
        return;
    Actor_SetAnimState(&actor->ent->s, Actor_GetAnimStateIndex(name), 0);
}

void ActorCmd_SetAimAnimWeights(scr_entref_t entref)
{
    actor_t *actor = Actor_GetSelf(entref);
    if (!actor)
        return;
    actor->ent->s.un2.animState.fAimLeftRight = Scr_GetFloat(kInst, 0);
    actor->ent->s.un2.animState.fAimUpDown = Scr_GetFloat(kInst, 1);
}

void ActorCmd_StartScriptedAnim(scr_entref_t entref)
{
    if (Actor_GetSelf(entref))
        ScrCmd_animscripted(entref);
}

void ActorCmd_SetAnimStateFromASD(scr_entref_t entref)
{
    static const char *const method = "ActorCmd_SetAnimStateFromASD";
    PixNamedEventScope profile(method);
    actor_t *actor = AsdActor(entref, method);
    if (!actor)
        return;
    const int state = FindNamedState(actor, method, 0);
    if (state < 0)
        return;
    int index = -1;
    unsigned int alias = 0;
    if (Scr_GetNumParam(kInst) > 1) {
        switch (Scr_GetType(kInst, 1)) {
        case VAR_UNDEFINED:
            break;
        case VAR_INTEGER:
            index = Scr_GetInt(kInst, 1);
            break;
        case VAR_STRING:
            alias = Scr_GetConstString(kInst, 1);
            break;
        default:
            Scr_ParamErrorf(kInst, 1, "%s: substate must be either int, string, or unspecified (to select at random)",
                            method);
            return;
        }
    }
    const int chosen = ChooseSubState(actor, method, state, alias, index);
    if (chosen < 0)
        return;
    Actor_SetAnimState(&actor->ent->s, state, chosen);
    Scr_AddInt(kInst, chosen);
}

void ActorCmd_HasAnimStateFromASD(scr_entref_t entref)
{
    if (actor_t *actor = AsdActor(entref, "ActorCmd_HasAnimStateFromASD"))
        Scr_AddBool(kInst, BG_AnimStateDef_FindState(&actor->ent->s, Scr_GetConstString(kInst, 0)) >= 0);
}

void ActorCmd_GetAnimStateFromASD(scr_entref_t entref)
{
    if (actor_t *actor = AsdActor(entref, "ActorCmd_GetAnimStateFromASD"))
        Scr_AddConstString(kInst, BG_AnimStateDef_GetStateName(&actor->ent->s));
}

void ActorCmd_GetAnimSubStateFromASD(scr_entref_t entref)
{
    static const char *const method = "ActorCmd_GetAnimSubStateFromASD";
    PixNamedEventScope profile(method);
    actor_t *actor = AsdActor(entref, method);
    if (!actor)
        return;
    if (!Scr_GetNumParam(kInst)) {
        Scr_AddInt(kInst, BG_AnimStateDef_GetSubState(&actor->ent->s));
        return;
    }
    const int state = FindNamedState(actor, method, 0);
    if (state < 0)
        return;
    unsigned int alias = 0;
    if (Scr_GetNumParam(kInst) > 1) {
        if (Scr_GetType(kInst, 1) != VAR_STRING) {
            Scr_ParamErrorf(kInst, 1, "%s: substate must be string", method);
            return;
        }
        alias = Scr_GetConstString(kInst, 1);
    }
    const int chosen = ChooseSubState(actor, method, state, alias, -1);
    if (chosen >= 0)
        Scr_AddInt(kInst, chosen);
}

void ActorCmd_GetAnimSubStateCountFromASD(scr_entref_t entref)
{
    static const char *const method = "ActorCmd_GetAnimSubStateCountFromASD";
    PixNamedEventScope profile(method);
    actor_t *actor = AsdActor(entref, method);
    if (!actor)
        return;
    const int state = FindNamedState(actor, method, 0);
    if (state >= 0)
        Scr_AddInt(kInst, BG_AnimStateDef_Get(&actor->ent->s)->states[state].size);
}

void ActorCmd_GetAnimFromASD(scr_entref_t entref)
{
    static const char *const method = "ActorCmd_GetAnimFromASD";
    PixNamedEventScope profile(method);
    actor_t *actor = AsdActor(entref, method);
    if (!actor)
        return;
    const int anim = AnimFromArgs(actor, method, 0);
    if (anim < 0)
        return;
    const unsigned int tree = Scr_GetAnimsIndex(kInst, BG_AnimStateDef_GetAnimsForEntity(&actor->ent->s));
    Scr_AddAnim(kInst, (tree << 16) | static_cast<unsigned int>(anim));
}

void ActorCmd_GetAnimLengthFromASD(scr_entref_t entref)
{
    static const char *const method = "ActorCmd_GetAnimLengthFromASD";
    PixNamedEventScope profile(method);
    actor_t *actor = AsdActor(entref, method);
    if (!actor)
        return;
    const int anim = AnimFromArgs(actor, method, 0);
    if (anim >= 0)
        Scr_AddFloat(kInst, XAnimGetLength(BG_AnimStateDef_GetAnimsForEntity(&actor->ent->s), anim));
}

void ActorCmd_GetAnimHasNotetrackFromASD(scr_entref_t entref)
{
    static const char *const method = "ActorCmd_GetAnimHasNotetrackFromASD";
    PixNamedEventScope profile(method);
    actor_t *actor = AsdActor(entref, method);
    if (!actor)
        return;
    // The notetrack name is the last argument, after the optional state and sub-state.
    const unsigned int last = Scr_GetNumParam(kInst) ? Scr_GetNumParam(kInst) - 1 : 0;
    const int anim = AnimFromArgs(actor, method, 1);
    if (anim < 0)
        return;
    const unsigned int note = Scr_GetConstString(kInst, last);
    Scr_AddBool(kInst, XAnimNotetrackExists(BG_AnimStateDef_GetAnimsForEntity(&actor->ent->s), anim, note));
}
