/*
 * Saves and restores where animations stand, as a bit stream of player bodies, destructibles and,
 * in a zombies game, actors and their corpses. The stream carries no lengths or slot numbers, so
 * reader and writer must walk the same slots in the same order and agree on every presence bit.
 * Player times are applied to the animation trees at once, while actor and corpse times wait in
 * the playback record until Demo_TakeAnimTime collects them. A message that runs out makes the
 * read fail.
 */
#include "demo/demo_animtimes.h"

#include <cmath>

#include "bgame/bg_animscript.h"
#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_entity_state.h"
#include "cgame/cg_actors.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "demo/demo.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/msg.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

// The highest step number, so a time of 1 becomes all ones in the bit field.
constexpr float kAnimTimeSteps = static_cast<float>((1u << DEMO_ANIM_TIME_BITS) - 1);

// The body part's animation in the tree: its index when the tree holds it, else 0 (none).
unsigned int TreeAnim(const XAnimTree_s *tree, int number)
{
    // The toggle bit shares the number with the index and has to be removed before the index is
    // compared or used.
    const int index = number & ~ANIM_TOGGLEBIT;
    if (!tree || index <= 0 || static_cast<unsigned>(index) >= XAnimGetAnimTreeSize(XAnimGetAnims(tree)))
        return 0;
    return static_cast<unsigned>(index);
}

bool HasTime(const XAnimTree_s *tree, unsigned int anim)
{
    // Index 0 ends the test before the tree is touched, which is what lets callers pass the result
    // of TreeAnim for a null tree.
    return anim && XAnimHasTime(XAnimGetAnims(tree), anim);
}

// The time of the body part's animation, 0 for none; one the tree cannot time is reported.
float PartTime(const XAnimTree_s *tree, int number, const char *part)
{
    const unsigned int anim = TreeAnim(tree, number);
    // No animation at all is normal and stays quiet; only a real number without a usable time
    // reaches the message below.
    if (!(number & ~ANIM_TOGGLEBIT))
        return 0.0f;
    if (!HasTime(tree, anim)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "XAnimHasTime() failed for the %s anim %d\n", part,
                   number & ~ANIM_TOGGLEBIT);
        return 0.0f;
    }
    return XAnimGetTime(tree, anim);
}

// Each client takes one bit for its object and, if that is set, one for its tree; only when both
// are set do the torso and legs times follow. An absent client thus costs a single bit.
void WritePlayerBodies(msg_t *msg, int localClientNum, const CgameGlobals *cgameGlob)
{
    for (int i = 0; i < Demo_GetMaxClients(); ++i) {
        DObj *obj = cgameGlob ? Com_GetClientDObj(i, localClientNum) : nullptr;
        MSG_WriteBits(msg, (obj != nullptr) ? 1 : 0, 1);
        if (!obj)
            continue;
        const XAnimTree_s *tree = DObjGetTree(obj);
        MSG_WriteBits(msg, (tree != nullptr) ? 1 : 0, 1);
        if (!tree)
            continue;
        const clientinfo_t &ci = cgameGlob->bgs.clientinfo[i];
        MSG_WriteBits(msg, Demo_QuantizeAnimTime(PartTime(tree, ci.torso.animationNumber, "torso")),
                      DEMO_ANIM_TIME_BITS);
        MSG_WriteBits(msg, Demo_QuantizeAnimTime(PartTime(tree, ci.legs.animationNumber, "legs")),
                      DEMO_ANIM_TIME_BITS);
    }
}

// The body is put at the recorded times: the torso at full weight, the legs under it.
void PoseBody(int clientNum, int localClientNum, const CgameGlobals *cgameGlob, float torsoTime, float legsTime)
{
    DObj *obj = cgameGlob ? Com_GetClientDObj(clientNum, localClientNum) : nullptr;
    XAnimTree_s *tree = obj ? DObjGetTree(obj) : nullptr;
    if (!tree)
        return;
    const clientinfo_t &ci = cgameGlob->bgs.clientinfo[clientNum];
    const unsigned int torso = TreeAnim(tree, ci.torso.animationNumber);
    const unsigned int legs = TreeAnim(tree, ci.legs.animationNumber);
    // The old goal weights are cleared first, so animations from before the restore do not keep
    // blending into the pose.
    XAnimClearTreeGoalWeights(tree, 0, 0.0f, clientNum);
    if (HasTime(tree, torso)) {
        XAnimSetGoalWeightFull(obj, torso, 1.0f, 0.0f, 1.0f, 0, 0, false, clientNum);
        XAnimSetTime(tree, torso, torsoTime, clientNum);
    }
    if (HasTime(tree, legs)) {
        // Beside a torso animation the legs get a hundredth of its weight; without one they carry
        // the body at full weight.
        XAnimSetGoalWeightFull(obj, legs, torso ? 0.01f : 1.0f, 0.0f, 1.0f, 0, 0, false, clientNum);
        XAnimSetTime(tree, legs, legsTime, clientNum);
    }
}

bool ReadPlayerBodies(msg_t *msg, int localClientNum, const CgameGlobals *cgameGlob)
{
    for (int i = 0; i < Demo_GetMaxClients(); ++i) {
        // The second bit is read only when the first is set, just as the writer leaves out the
        // tree bit for a client without an object.
        if (!MSG_ReadBit(msg) || !MSG_ReadBit(msg))
            continue;
        const float torso = Demo_UnquantizeAnimTime(static_cast<uint32_t>(MSG_ReadBits(msg, DEMO_ANIM_TIME_BITS)));
        const float legs = Demo_UnquantizeAnimTime(static_cast<uint32_t>(MSG_ReadBits(msg, DEMO_ANIM_TIME_BITS)));
        // Checked before posing, so times read past the end of the message do not reach a body.
        // Bodies posed earlier in the loop keep their new pose.
        if (msg->overflowed)
            return false;
        PoseBody(i, localClientNum, cgameGlob, torso, legs);
    }
    return !msg->overflowed;
}

// The entity's tree and the animation its state plays, when the tree can time it.
bool StateAnim(int localClientNum, const centity_t *cent, int eType, XAnimTree_s **tree, unsigned int *anim)
{
    // The slot may hold another kind of entity by now, so its type is compared before its
    // animation state is used.
    if (!cent || cent->nextState.eType != eType || !BG_AnimStateDef_IsValidState(&cent->nextState))
        return false;
    DObj *obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    *tree = obj ? DObjGetTree(obj) : nullptr;
    if (!*tree)
        return false;
    const int index = BG_AnimStateDef_GetAnimIndex(&cent->nextState);
    // Only the index range is checked here; callers ask separately whether the animation has a
    // time. The outputs are meaningful only when the result is true.
    if (index <= 0 || static_cast<unsigned>(index) >= XAnimGetAnimTreeSize(XAnimGetAnims(*tree)))
        return false;
    *anim = static_cast<unsigned>(index);
    return true;
}

void WriteZombies(msg_t *msg, int localClientNum)
{
    if (!CG_GetLocalClientGlobals(localClientNum)) {
        // One zero for each slot, 32 actors and 8 corpses, reads back as every slot being absent,
        // so the layout holds without a client game.
        MSG_WriteBits(msg, 0, DEMO_MAX_ACTOR_ANIM_TIMES);
        MSG_WriteBits(msg, 0, DEMO_MAX_ACTOR_CORPSES);
        return;
    }
    for (int i = 0; i < DEMO_MAX_ACTOR_ANIM_TIMES; ++i) {
        XAnimTree_s *tree = nullptr;
        unsigned int anim = 0;
        const bool timed = StateAnim(localClientNum, CG_GetEntity(localClientNum, DEMO_ACTOR_ANIM_FIRST_INDEX + i),
                                     ET_ACTOR, &tree, &anim) &&
                           HasTime(tree, anim);
        // A slot is a 0 alone, or a 1 followed by the time.
        MSG_WriteBits(msg, (timed) ? 1 : 0, 1);
        if (timed)
            MSG_WriteBits(msg, Demo_QuantizeAnimTime(XAnimGetTime(tree, anim)), DEMO_ANIM_TIME_BITS);
    }
    for (int i = 0; i < DEMO_MAX_ACTOR_CORPSES; ++i) {
        XAnimTree_s *tree = nullptr;
        unsigned int anim = 0;
        const bool present = StateAnim(localClientNum, CG_GetEntity(localClientNum, DEMO_CORPSE_ANIM_FIRST_INDEX + i),
                                       ET_ACTOR_CORPSE, &tree, &anim);
        const bool timed = present && HasTime(tree, anim);
        // An animation without a time of its own is named by its index, where the bits hold it.
        const bool indexed = present && !timed && anim < (1u << DEMO_CORPSE_ANIM_INDEX_BITS);
        // Corpses have three forms: 0 for nothing, 1 1 and a time, or 1 0 and an animation index.
        // An index too wide for its field is written as nothing, since cutting it would name a
        // different animation.
        MSG_WriteBits(msg, (timed || indexed) ? 1 : 0, 1);
        if (!timed && !indexed)
            continue;
        MSG_WriteBits(msg, (timed) ? 1 : 0, 1);
        if (timed)
            MSG_WriteBits(msg, Demo_QuantizeAnimTime(XAnimGetTime(tree, anim)), DEMO_ANIM_TIME_BITS);
        else
            MSG_WriteBits(msg, anim, DEMO_CORPSE_ANIM_INDEX_BITS);
    }
}

// The client game replays the record's state, taking the film's time with it.
void TakeOver(cg_actor_info_t *info)
{
    if (info)
        info->animApplied.stateWord = -1;
}

bool ReadZombies(msg_t *msg, int localClientNum, DemoPlayback *p)
{
    // Either of these, and the playback record, may be null. The bits are consumed all the same,
    // otherwise the following slots would be read from the wrong position.
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    for (int i = 0; i < DEMO_MAX_ACTOR_ANIM_TIMES; ++i) {
        if (!MSG_ReadBit(msg))
            continue;
        const float time = Demo_UnquantizeAnimTime(static_cast<uint32_t>(MSG_ReadBits(msg, DEMO_ANIM_TIME_BITS)));
        // Leaving before the store keeps a time from beyond the message's end out of the playback
        // record.
        if (msg->overflowed)
            return false;
        if (p)
            p->actorAnimTime[i] = time;
        if (cgameGlob)
            TakeOver(CG_GetActorInfo(localClientNum, DEMO_ACTOR_ANIM_FIRST_INDEX + i));
    }
    for (int i = 0; i < DEMO_MAX_ACTOR_CORPSES; ++i) {
        if (!MSG_ReadBit(msg))
            continue;
        cg_actor_info_t *record = cgs ? &cgs->actorCorpseInfo[i] : nullptr;
        if (MSG_ReadBit(msg)) {
            const float time =
                Demo_UnquantizeAnimTime(static_cast<uint32_t>(MSG_ReadBits(msg, DEMO_ANIM_TIME_BITS)));
            if (msg->overflowed)
                return false;
            if (p)
                p->corpseAnimTime[i] = time;
        } else {
            const int index = MSG_ReadBits(msg, DEMO_CORPSE_ANIM_INDEX_BITS);
            if (msg->overflowed)
                return false;
            // The index must name an animation of the corpse's tree, when it has one.
            if (record && record->pAnimTree &&
                static_cast<unsigned>(index) >= XAnimGetAnimTreeSize(XAnimGetAnims(record->pAnimTree)))
                return false;
            if (p)
                p->corpseAnimIndex[i] = index;
        }
        // Reached only for a corpse that the film described; absent ones leave the loop body
        // earlier and keep their state.
        TakeOver(record);
    }
    // Catches a message that ran out on a presence bit, which the checks inside the loops do not
    // see.
    return !msg->overflowed;
}

} // namespace

uint32_t Demo_QuantizeAnimTime(float time)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
    if (!(time > 0.0f))
        return 0;
    if (time >= 1.0f)
        return static_cast<uint32_t>(kAnimTimeSteps);
    // Rounds to the nearest step, so the error is at most half a step. With a width of 8 bits, for
    // instance, 0.5 * 255 = 127.5 would become 128 and return as about 0.502.
    return static_cast<uint32_t>(std::lround(time * kAnimTimeSteps));
}

float Demo_UnquantizeAnimTime(uint32_t bits)
{
    const uint32_t max = static_cast<uint32_t>(kAnimTimeSteps);
    // Bits above the top step are capped, so the result stays between 0 and 1.
    return static_cast<float>(bits > max ? max : bits) / kAnimTimeSteps;
}

void Demo_WriteAnimTimes(msg_t *msg, int localClientNum)
{
    WritePlayerBodies(msg, localClientNum, CG_GetLocalClientGlobals(localClientNum));
    CG_WriteDestructibleDemoState(msg, localClientNum);
    // No flag in the stream marks this section, so the film must be read in the same kind of
    // session that wrote it.
    if (Com_SessionMode_IsZombiesGame())
        WriteZombies(msg, localClientNum);
}

bool Demo_ReadAnimTimes(msg_t *msg, int localClientNum)
{

    if (!ReadPlayerBodies(msg, localClientNum, CG_GetLocalClientGlobals(localClientNum)))
        return false;
    CG_ReadDestructibleDemoState(msg, localClientNum);
    // The destructible reader's outcome is taken from the message itself, before the zombies
    // section is read from it.
    if (msg->overflowed)
        return false;
    if (Com_SessionMode_IsZombiesGame())
        return ReadZombies(msg, localClientNum, Demo_GetPlayback());
    return true;
}
