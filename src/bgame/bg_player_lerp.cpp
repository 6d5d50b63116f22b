/*
 * Plays the legs and torso animations named by an entity's state on its model, blending between
 * them and matching playback speed to how fast the player really moves. BG_PlayerAnimation drives
 * a frame: it updates the angles and conditions, clears faded animations, then runs the legs and
 * the torso. BG_RunLerpFrameRate switches animation through BG_SetLerpFrameAnimation when the
 * number changes, then sets the rate from the motion between snapshots. Each lerp_frame_t keeps
 * its current animation and last motion sample, while clientinfo_t holds the stance timer that
 * both share.
 */
#include "bgame/bg_player_lerp.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_animscript.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_item_touch.h"
#include "bgame/bg_player_angles.h"
#include "demo/demo.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

enum : int {
    BLEND_CLEARED_MSEC = 167,
    BLEND_NO_ANIM_MSEC = 200,
    STANCE_CHANGE_MSEC = 400,
    STANCE_CROUCH_PRONE_BITS = 0x6,
    MOVETYPE_SLIDE = 26,
};

constexpr float PHASE_PER_CLIENT = 0.36f;

// BG_RunLerpFrameRate compares numbers with the toggle bit included, so the same index with the
// bit flipped counts as a new animation.
int AnimIndex(int number)
{
    return number & ~ANIM_TOGGLEBIT;
}

bool Moves(const player_anim_t *anim)
{
    return anim && anim->moveSpeed != 0.0f;
}

// In milliseconds. Starting to move takes 133 and stopping 267, but leaving an
// ANIMFL_MOVEMENT_INTERRUPT animation for a moving or turning one also takes 267.
int DefaultBlendTime(const player_anim_t *oldAnim, const player_anim_t *anim)
{
    if (oldAnim && (oldAnim->flags & ANIMFL_MOVEMENT_INTERRUPT) && anim &&
        (anim->moveSpeed != 0.0f || anim->rotSpeed != 0.0f))
        return 267;
    if (Moves(anim))
        return 133;
    if (Moves(oldAnim))
        return 267;
    return 167;
}

// A negative blendTime counts as unset and falls back to blendOutTime. If both are negative the
// result is too, and AdjustedBlendTime raises it. An override of 0 or more beats both.
int OwnBlendTime(const player_anim_t *anim)
{
    int blend = anim->blendTime;
    if (blend < 0 && anim->blendOutTime >= 0)
        blend = anim->blendOutTime;
    const int override = Dvar_GetInt(bg_blendTimeOverride);
    return override >= 0 ? override : blend;
}

int AdjustedBlendTime(int blend, bool isLegs, const player_anim_t *oldAnim, const player_anim_t *anim,
                      const clientinfo_t *ci)
{
    if ((isLegs && !oldAnim) || Demo_IsPaused())
        return 0;
    const int standard = DefaultBlendTime(oldAnim, anim);
    // A blendTime set by the animation turns this minimum off with -1, so 50 stays 50; with no
    // time set, going from idle to a run gives 133. A stance change with 300 ms left lifts either
    // to 300.
    int minimum = standard;
    if (anim && anim->blendTime >= 0)
        minimum = -1;
    else if (anim && (anim->flags & ANIMFL_TURRET))
        minimum = 0;
    return std::max({blend, minimum, ci->stanceTransitionTime - bgs->time});
}

// Where a moving, looping animation starts: the old cycle's phase, or for a first animation a
// phase spread by client number so that players do not step in time.
float StartTime(const XAnimTree_s *tree, const player_anim_t *oldAnim, int oldIndex, const player_anim_t *anim,
                int index, const clientinfo_t *ci)
{
    const XAnim_s *anims = XAnimGetAnims(tree);
    if (!Moves(anim) || !XAnimIsLooped(anims, static_cast<unsigned>(index)))
        return 0.0f;
    // Carrying the phase over keeps the stride going: a loop left at 0.6 of its cycle hands over
    // to the next at 0.6.
    if (Moves(oldAnim) && XAnimIsLooped(anims, static_cast<unsigned>(oldIndex)))
        return XAnimGetTime(tree, static_cast<unsigned>(oldIndex));
    if (oldAnim)
        return 0.0f;
    // At time 2500 with a cycle of 1000, client 2 gets 0.5 + 0.72 = 1.22, and dropping the whole
    // part leaves 0.22.
    int cycle = 1000;
    if (oldIndex && XAnimIsLeaf(anims, static_cast<unsigned>(oldIndex)))
        cycle = XAnimGetLengthMsec(anims, static_cast<unsigned>(oldIndex)) + 200;
    const float phase = static_cast<float>(bgs->time % cycle) / static_cast<float>(cycle) +
                        static_cast<float>(ci->clientNum) * PHASE_PER_CLIENT;
    return phase - std::floor(phase);
}

// The "torso" and "legs" nodes are siblings: each weight is set alone, the other node keeps its own.
void SetNodeWeights(DObj *obj, float torso, float legs, float blend, unsigned int notifyType, int hookArg)
{
    const anim_data_t *data = bgs->animData;
    XAnimSetGoalWeightNoParents(obj, data->torsoAnimIndex, torso, blend, 1.0f, 0, notifyType, false, hookArg);
    XAnimSetGoalWeightNoParents(obj, data->legsAnimIndex, legs, blend, 1.0f, 0, notifyType, false, hookArg);
}

// A death must come to rest on a last frame, so a looping animation raises ERR_DROP. It blends in
// and plays through only while the corpse is being created or in a zombies game.
void PlayDeathAnimation(DObj *obj, const entity_state_t *es, const player_anim_t *anim, int index, float blend)
{
    XAnimTree_s *tree = DObjGetTree(obj);
    if (XAnimIsLooped(XAnimGetAnims(tree), static_cast<unsigned>(index)))
        Com_Error(ERR_DROP, "death animation '%s' is looping", anim->name);
    if ((es->lerp.eFlags & EF_CORPSE_CREATING) || Com_SessionMode_IsZombiesGame()) {
        XAnimSetGoalWeightFull(obj, static_cast<unsigned>(index), 1.0f, blend, 1.0f, 0, 0, false, es->number);
        return;
    }
    // The corpse shows the last frame at once.
    XAnimSetGoalWeightFull(obj, static_cast<unsigned>(index), 1.0f, 0.0f, 1.0f, 0, 0, false, es->number);
    XAnimSetTime(tree, static_cast<unsigned>(index), 1.0f, es->number);
}

void PlayAnimation(DObj *obj, int localClient, const entity_state_t *es, const player_anim_t *anim, int index,
                   float blend, bool isLegs, bool firstAnim, float startTime)
{
    XAnimTree_s *tree = DObjGetTree(obj);
    // Read before the goal weight is set, to tell whether the animation was already showing. A
    // moving one that was keeps its place in the cycle, unless the frame had no animation before.
    const bool hadWeight = XAnimGetWeight(tree, static_cast<unsigned>(index)) != 0.0f;
    const unsigned int notifyType = anim->animNotifyFlags | (localClient >= 0 ? XANIM_NOTIFY_CLIENT : 0);
    XAnimSetGoalWeightFull(obj, static_cast<unsigned>(index), 1.0f, blend, 1.0f, 0, notifyType, !isLegs, es->number);
    if (Demo_IsPaused() && (anim->flags & ANIMFL_KNIFE_MELEE))
        XAnimSetTime(tree, static_cast<unsigned>(index), 0.1f, es->number);
    else if ((Moves(anim) && !hadWeight) || firstAnim)
        XAnimSetTime(tree, static_cast<unsigned>(index), startTime, es->number);
}

// Index 0 means no animation and gives null. An index outside the table raises ERR_DROP before the
// array is read.
const player_anim_t *AnimationOf(int index)
{
    const anim_script_data_t &script = bgs->animData->animScriptData;
    if (index < 0 || index >= script.numAnimations)
        Com_Error(ERR_DROP, "\x15Player animation index out of range (%i): %i", script.numAnimations, index);
    return index ? &script.animations[index] : nullptr;
}

// A climber slower than 0.01 freezes at 0, while other slow rates are lifted to 0.1. Rates from
// 0.1 to 2 pass unchanged, and faster ones meet a cap that depends on the animation.
float ClampRate(float rate, bool climb, const player_anim_t *anim)
{
    if (rate < 0.1f)
        return rate < 0.01f && climb ? 0.0f : 0.1f;
    if (rate <= 2.0f)
        return rate;
    float cap = 4.0f;
    if (!(anim->flags & ANIMFL_CLIMB)) {
        const float speed = anim->moveSpeed;
        // The cap falls in a line from 3 at speed 20 to 2 at speed 150. At 85 it is about 2.5, so
        // a rate of 2.8 becomes 2.5.
        cap = speed > 150.0f ? 2.0f : (speed < 20.0f ? 3.0f : 3.0f - (speed - 20.0f) * 0.0076923077f);
    }
    return std::min(rate, cap);
}

// Sets a new baseline without measuring, so the next MeasureRate covers only motion after this
// point.
void TakeRateSample(lerp_frame_t *frame, const vec3_t origin, float yaw)
{
    Vec3Copy(origin, frame->oldFramePos);
    frame->oldFrameYaw = yaw;
    frame->oldFrameSnapshotTime = bgs->latestSnapshotTime;
}

// The measured rate since the last sample; true when a new sample was taken.
bool MeasureRate(lerp_frame_t *frame, const entity_state_t *es, const vec3_t origin, const vec3_t viewAngles,
                 bool climb, bool scripted)
{
    const int now = bgs->latestSnapshotTime;
    // Without a new snapshot the elapsed time would be 0 and the division below would break; the
    // last scale stays in force.
    if (now == frame->oldFrameSnapshotTime)
        return false;
    const player_anim_t *anim = frame->animation;
    float distance = 0.0f;
    // Climbing counts height alone, and other movement ignores it, so a fall doesn't speed up the
    // legs.
    if (climb) {
        distance = std::fabs(frame->oldFramePos[2] - origin[2]);
    } else {
        const float dx = origin[0] - frame->oldFramePos[0];
        const float dy = origin[1] - frame->oldFramePos[1];
        distance = std::sqrt(dx * dx + dy * dy);
    }
    const float turn = AngleNormalize180(frame->oldFrameYaw - viewAngles[1]);
    // Moving 10 units in 50 ms gives inv = 20 and 200 units per second, which plays an animation
    // of moveSpeed 160 at 1.25.
    const float inv = 1.0f / (static_cast<float>(now - frame->oldFrameSnapshotTime) * 0.001f);
    float rate = 0.0f;
    // Turning on the spot sets the rate: 9 degrees in 50 ms is 180 per second, or 0.5 for a
    // rotSpeed of 360. The caller gets here only with one of the two speeds set, so rotSpeed isn't
    // 0.
    if (anim->moveSpeed == 0.0f)
        rate = std::clamp(std::fabs(turn) * inv / anim->rotSpeed, 0.4f, 1.0f);
    else
        rate = inv * distance / anim->moveSpeed;
    frame->oldFrameSnapshotTime = now;
    if (scripted)
        rate = 1.0f;
    Vec3Copy(origin, frame->oldFramePos);
    frame->oldFrameYaw = es->lerp.apos.trBase[1];
    frame->animSpeedScale = ClampRate(rate, climb, anim);
    return true;
}

} // namespace

// With no model object this returns before storing the new number, so a later call still sees the
// change and tries again.
void BG_SetLerpFrameAnimation(int newAnimation, lerp_frame_t *frame, int localClient, clientinfo_t *ci,
                              const entity_state_t *es)
{
    BG_AssertServerOrMainThread();
    ASSERT(bgs);
    DObj *obj = bgs->getDObj ? bgs->getDObj(es->number, localClient) : nullptr;
    if (!obj)
        return;
    XAnimTree_s *tree = DObjGetTree(obj);
    // Saved before the frame is overwritten, because the blend, the start phase and the fade-out
    // depend on the old animation.
    const player_anim_t *oldAnim = frame->animation;
    const int oldIndex = AnimIndex(frame->animationNumber);
    frame->animationNumber = newAnimation;
    const int index = AnimIndex(newAnimation);
    const player_anim_t *anim = AnimationOf(index);
    const bool isLegs = frame == &ci->legs;
    // Used when fading to nothing; AdjustedBlendTime raises it to 267 if the old animation was
    // moving.
    int blend = BLEND_NO_ANIM_MSEC;
    if (anim) {
        blend = OwnBlendTime(anim);
        // No old animation counts as no stance bits. The timer has to be set before
        // AdjustedBlendTime reads it.
        const uint32_t oldStance = oldAnim ? oldAnim->stanceBits : 0;
        if (isLegs && ((oldStance ^ anim->stanceBits) & STANCE_CROUCH_PRONE_BITS))
            ci->stanceTransitionTime = bgs->time + STANCE_CHANGE_MSEC;
    }
    frame->animation = anim;
    blend = AdjustedBlendTime(blend, isLegs, oldAnim, anim, ci);
    frame->animationTime = blend;
    const float blendSeconds = static_cast<float>(blend) * 0.001f;
    const float startTime = anim ? StartTime(tree, oldAnim, oldIndex, anim, index, ci) : 0.0f;
    if (oldAnim)
        XAnimClearGoalWeight(tree, static_cast<unsigned>(oldIndex), blendSeconds, es->number);
    if (!anim) {
        // With no torso animation the legs node takes full weight.
        if (!isLegs)
            SetNodeWeights(obj, 0.0f, 1.0f, blendSeconds, 0, es->number);
        return;
    }
    // A pending model refresh is released when a new torso animation starts; BG_PlayerAnimation
    // releases it when the torso has none.
    if (!isLegs && ci->pendingModelRefresh) {
        ci->pendingModelRefresh = 0;
        ci->dobjDirty = 1;
    }
    if (anim->flags & ANIMFL_DEATH)
        PlayDeathAnimation(obj, es, anim, index, blendSeconds);
    else
        PlayAnimation(obj, localClient, es, anim, index, blendSeconds, isLegs, !oldAnim, startTime);
    if (!isLegs)
        SetNodeWeights(obj, 1.0f, 0.01f, blendSeconds, anim->animNotifyFlags, es->number);
}

void BG_RunLerpFrameRate(clientinfo_t *ci, lerp_frame_t *frame, int localClient, int newAnimation,
                         const entity_state_t *es, const vec3_t origin, const vec3_t viewAngles)
{
    BG_AssertServerOrMainThread();
    ASSERT(bgs);
    const player_anim_t *prev = frame->animation;
    // Taken before any switch, so in the call that changes animation both flags describe the
    // outgoing one.
    const bool climb = prev && (prev->flags & ANIMFL_CLIMB);
    const bool scripted = prev && (prev->flags & ANIMFL_SCRIPTEVENT);
    if (newAnimation != frame->animationNumber) {
        BG_SetLerpFrameAnimation(newAnimation, frame, localClient, ci, es);
    } else if (!frame->animation) {
        if (!AnimIndex(newAnimation))
            return;
        BG_SetLerpFrameAnimation(newAnimation, frame, localClient, ci, es);
    }
    const player_anim_t *anim = frame->animation;
    if (!AnimIndex(newAnimation) || !anim)
        return;
    // A forced rate still records a sample, so a later measured animation doesn't count motion
    // from long before.
    if (anim->forceAnimRate > 0.0f) {
        frame->animSpeedScale = anim->forceAnimRate;
        TakeRateSample(frame, origin, viewAngles[1]);
    } else if ((anim->moveSpeed != 0.0f || anim->rotSpeed != 0.0f) && frame->oldFrameSnapshotTime) {
        // A snapshot time of 0 means no sample yet, so the first pass plays at rate 1 and records
        // one.
        MeasureRate(frame, es, origin, viewAngles, climb, scripted);
    } else {
        frame->animSpeedScale = 1.0f;
        TakeRateSample(frame, origin, viewAngles[1]);
    }
    if (frame->animationNumber && ci->pXAnimTree)
        XAnimSetAnimRate(ci->pXAnimTree, static_cast<unsigned>(AnimIndex(frame->animationNumber)), frame->animSpeedScale);
}

// Empties a frame once its animation has no weight left. The number becomes 0, so if the entity
// still names that animation, BG_RunLerpFrameRate sees a change and starts it again.
void BG_ClearFinishedLerpFrame(lerp_frame_t *frame, const XAnimTree_s *tree)
{
    if (!frame->animationNumber) {
        ASSERT(!frame->animation);
        return;
    }
    const int index = AnimIndex(frame->animationNumber);
    if (!index || !tree || XAnimGetWeight(tree, static_cast<unsigned>(index)) != 0.0f)
        return;
    frame->animationNumber = 0;
    frame->animation = nullptr;
    frame->animationTime = BLEND_CLEARED_MSEC;
}

// The angles run before the conditions, so the firing test in BG_PlayerAngles reads the condition
// as it stood before this call. Finished frames are cleared before new numbers are run, and the
// legs go before the torso, so a stance change noted by the legs also lengthens a torso blend
// started in the same call.
void BG_PlayerAnimation(int localClient, const entity_state_t *es, clientinfo_t *ci, const vec3_t origin,
                        const vec3_t viewAngles)
{
    ASSERT(bgs);
    BG_PlayerAngles(ci, es);
    BG_UpdateConditionsFromEntityState(es, ci);
    BG_ClearFinishedLerpFrame(&ci->legs, ci->pXAnimTree);
    BG_ClearFinishedLerpFrame(&ci->torso, ci->pXAnimTree);
    if (ci->pendingModelRefresh && !AnimIndex(ci->torso.animationNumber)) {
        ci->pendingModelRefresh = 0;
        ci->dobjDirty = 1;
    }
    BG_RunLerpFrameRate(ci, &ci->legs, localClient, es->un2.anim.legsAnim, es, origin, viewAngles);
    BG_RunLerpFrameRate(ci, &ci->torso, localClient, es->un2.anim.torsoAnim, es, origin, viewAngles);
}

bool BG_IsSlideMoveType(const clientinfo_t *ci)
{
    return ci->moveType == MOVETYPE_SLIDE;
}
