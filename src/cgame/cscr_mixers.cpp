/*
 * Runs scripted lights that swing between a left and a right setting, plus a pool of world sounds
 * repeated at random intervals. Scripts allocate the mixer pool first, then turn light entities
 * into mixers and fill in their two sides. The frame update lets the behaviour of a side step its
 * small state machine, blends both sides while a ramp runs and writes the result into the light
 * entity's state. Intensity passing 0.3 also switches an exploder, a lamp model and a spin model.
 * Sound records live in their own pool, linked by index in order of due time.
 */
#include "cgame/cscr_mixers.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bgame/bg_trajectory.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents_lights.h"
#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "client/cl_debug.h"
#include "client/client.h"
#include "EffectsCore/fx_lifecycle.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_lights.h"
#include "cgame/cscr_methods.h"
#include "cgame/cscr_movers.h"
#include "cgame/cscr_playback.h"
#include "cgame/cscr_entities.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_queue.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
// The intensity that parts lit from dark for the exploder, the lamp model and the spin models.
constexpr float kThreshold = 0.3f;
constexpr char kFxScript[] = "clientscripts/mp/_fx";
// A sound that is this late or later is skipped and only rescheduled, so a long frame does not
// release a burst of stale sounds: one due at 1000 still plays at 1249 but not at 1250.
constexpr int kLateLimitMs = 250;

// The vector's size is the capacity the script asked for, and s_mixerCount is the part in use. The
// sides point back at their mixer inside this storage, so it must not be resized while mixers
// exist.
std::vector<CScrMixer> s_mixers;
// The notify name of the mixer at the same index, held with a string reference; 0 where no mixer
// has been made yet.
std::vector<uint32_t> s_mixerNotifies;
int s_mixerCount;

// A sound record stays at its index for as long as the pool lives, so the list can link records by
// index. A played record is unlinked and put back in the list with a new time.
struct SoundRandom {
    uint32_t aliasId;
    // Used for the debug label only; playback goes by the id, so a name cut to 63 characters does
    // no harm to the sound.
    char aliasName[64];
    float origin[3];
    int minMs;
    int maxMs;
    int nextTime;
    int next; // index of the next record in time order, -1 at the end
};
std::vector<SoundRandom> s_soundRandoms;
int s_soundRandomCount;
int s_soundRandomHead = -1;

// A flicker count cut to a whole number that an int holds.
int WholeCount(float value)
{
    // The clamp comes before the cast because converting a float outside the int range is
    // undefined in C++. The cast drops the fraction: 2.9 gives 2.
    return static_cast<int>(Clamp(value, -1.0e6f, 1.0e6f));
}

// Script seconds as milliseconds, held within 0 .. 100,000,000 (a day and more) so that adding
// them to the clock stays in an int.
int SecondsMs(float seconds)
{
    const float ms = seconds * 1000.0f;
    // Written as a negated test so that a NaN, which fails any comparison, gives 0 along with zero
    // and negative input. 0.25 gives 250 and 0.0004 gives 0, so callers that divide by the result
    // must handle 0.
    if (!(ms > 0.0f))
        return 0;
    return ms >= 1.0e8f ? 100000000 : static_cast<int>(ms);
}

// --- parameters ---

bool IsSet(const CScrLogicParam &param)
{
    return param.type != VAR_UNDEFINED;
}

// A numeric reading of a parameter. An undefined value and a string both give the fallback, so a
// behaviour keeps working when a script has put a string in a numeric slot.
float ParamFloat(const CScrLogicParam &param, float fallback)
{
    if (param.type == VAR_FLOAT)
        return param.u.f;
    if (param.type == VAR_INTEGER)
        return static_cast<float>(param.u.i);
    return fallback;
}

// A parameter holding a clock time in ms; a float is held within the clock's range.
int ParamTime(const CScrLogicParam &param)
{
    // Whole clock times are returned without passing through float, which holds every integer only
    // up to 16,777,216; as milliseconds that is under five hours, after which times would be
    // rounded.
    if (param.type == VAR_INTEGER)
        return param.u.i;
    return static_cast<int>(Clamp(ParamFloat(param, 0.0f), -2.0e9f, 2.0e9f));
}

// A "not set" parameter takes the default, written back.
float Default(CScrLogicParam &param, float value)
{
    // Only an undefined slot is written. A string stays in its slot, and the return value is then
    // the default.
    if (!IsSet(param)) {
        param.type = VAR_FLOAT;
        param.u.f = value;
    }
    return ParamFloat(param, value);
}

// Gives back the string reference, if there is one, and leaves the slot undefined, so releasing
// the same slot twice is harmless.
void ReleaseParam(CScrLogicParam &param)
{
    if (param.type == VAR_STRING && param.u.s)
        SL_RemoveRefToString(param.u.s);
    param = CScrLogicParam{};
}

// Argument index as a parameter value; false after the raised error.
bool ReadParam(unsigned int index, CScrLogicParam *out, const char *typeError)
{
    CScrLogicParam param{};
    switch (Scr_GetType(kInst, index)) {
    case VAR_UNDEFINED:
        break;
    case VAR_STRING:
        param.type = VAR_STRING;
        param.u.s = Scr_GetConstString(kInst, index);
        SL_AddRefToString(param.u.s);
        break;
    case VAR_FLOAT:
        param.type = VAR_FLOAT;
        param.u.f = Scr_GetFloat(kInst, index);
        break;
    case VAR_INTEGER:
        param.type = VAR_INTEGER;
        param.u.i = Scr_GetInt(kInst, index);
        break;
    default:
        Scr_Error(kInst, typeError, false);
        return false;
    }
    // The new string's reference was taken above, before the old value is released here. Storing
    // the string the slot already holds therefore never drops its count to zero in between. An
    // argument of a wrong type returns earlier and leaves the slot as it was.
    ReleaseParam(*out);
    *out = param;
    return true;
}

// --- script callbacks ---

void RunExploderCallback(const char *function, int exploderId)
{
    if (!Scr_IsSystemRunning(kInst))
        return;
    unsigned int key = 0;
    const char *handle = Scr_GetFunctionHandle(kInst, kFxScript, function, &key, false);
    if (!handle)
        return;
    // The script function gets the id without its sign: an exploder stored as -12 is passed as 12.
    Scr_AddInt(kInst, exploderId < 0 ? -exploderId : exploderId);
    Scr_FreeThread(kInst, Scr_ExecThread(kInst, handle, 1));
}

centity_t *LightEntity(const CScrMixer *mixer)
{
    return CG_GetEntity(mixer->localClientNum, mixer->lightEnt);
}

// A model entity of 0 means the mixer has no lamp model. The change goes into the entity's next
// state.
void SetModelEntityModel(CScrMixer *mixer, bool lit)
{
    if (!mixer->modelEnt)
        return;
    CG_GetEntity(mixer->localClientNum, mixer->modelEnt)->nextState.index =
        static_cast<uint16_t>(lit ? mixer->onModel : mixer->offModel);
}

// Crossing 0.3 between the two values switches the exploder and the lamp model.
void Cross(CScrMixer *mixer, float from, float to)
{
    // Going from 0.5 to 0.2 is a crossing down, from 0.2 to 0.5 a crossing up, and from 0.5 to 0.4
    // neither. A value of exactly 0.3 counts as dark. Bit 0 of the flags remembers that the
    // exploder loop is playing. It is needed because a ramp calls this each frame with the
    // starting side's intensity as the old value, so the same crossing is seen many times but must
    // start or stop the loop once.
    if (from > kThreshold && to <= kThreshold) {
        if (mixer->exploderId && (mixer->exploderFlags & 1)) {
            mixer->exploderFlags &= ~1u;
            RunExploderCallback("stopLightLoopExploder", mixer->exploderId);
        }
        SetModelEntityModel(mixer, false);
    } else if (from <= kThreshold && to > kThreshold) {
        if (mixer->exploderId && !(mixer->exploderFlags & 1)) {
            mixer->exploderFlags |= 1u;
            RunExploderCallback("playLightLoopExploder", mixer->exploderId);
        }
        SetModelEntityModel(mixer, true);
    }
}

// The light entity's state takes a setting.
void ApplyToLight(CScrMixer *mixer, const float color[4], float intensity, float radius, float fovInner,
                  float fovOuter)
{
    centity_t *light = LightEntity(mixer);
    // Both the next and the previous state get the same values, so blending between the two states
    // cannot bring back the old setting.
    for (LerpEntityState *lerp : {&light->nextState.lerp, &light->prevState}) {
        CScrLightState &state = CScr_LightState(*lerp);
        for (int i = 0; i < 3; ++i)
            state.color[i] = CScr_LightColorByte(color[i]);
        state.intensity = intensity < 0.0f ? 0.0f : intensity;
        state.radius = radius;
        // The field of view is a full cone angle in degrees, while the light state wants the
        // cosine of half of it: 90 becomes 45 degrees and then about 0.707. A wider cone therefore
        // gives a smaller cosine.
        state.cosHalfFovInner = std::cos(fovInner * 0.5f * 3.14159265358979f / 180.0f);
        state.cosHalfFovOuter = std::cos(fovOuter * 0.5f * 3.14159265358979f / 180.0f);
    }
}

// --- behaviours ---

// Sets the light's intensity along the side's ramp; returns how far the ramp has come (0 to 1).
float RampIntensity(CScrMixerSide *side, int now, bool apply)
{
    // A ramp begun at 1000 with a duration of 200 stands at 0.25 when the clock reads 1050, so
    // going from 1.0 to 0.5 it gives 0.875. A duration of 0 counts as finished at once and avoids
    // the division.
    const float t = side->duration > 0 ? Clamp(static_cast<float>(now - side->startTime) / side->duration, 0.0f, 1.0f)
                                       : 1.0f;
    CScr_SetMixerLightIntensity(side->mixer, side, Lerp(side->startValue, side->target, t), apply);
    return t;
}

// A random span in milliseconds, at least 1. Television divides by such a span without testing it,
// so it must never be 0.
int DrawMs(float minSeconds, float maxSeconds)
{
    const int ms = SecondsMs(CG_RandomFloatRange(minSeconds, maxSeconds));
    return ms > 0 ? ms : 1;
}

// Parameter 9 may name a sound, played at the light's position. Without a string there the call
// does nothing.
void PlayParamSound(CScrMixer *mixer, CScrMixerSide *side)
{
    const CScrLogicParam &sound = side->params[9];
    if (sound.type != VAR_STRING || !sound.u.s)
        return;
    CScr_PlaySoundAlias(mixer->localClientNum, ENTITYNUM_WORLD, LightEntity(mixer)->pose.origin, 0,
                        CScr_SoundAliasId(SL_ConvertToString(sound.u.s)));
}

// Shared by the flicker behaviours. State 0 fills in defaults, states 0 and 2 draw a new target
// and duration, and state 3 ramps towards the target, then returns to 2. Parameters 0 and 1 bound
// the ramp time in seconds, 2 and 3 bound the target intensity. The target is an absolute level,
// not a share of the side's configured intensity.
void Flicker(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply, float shortDefault, float longDefault,
             float lowDefault)
{
    if (side->state == 0) {
        float shortest = Default(side->params[0], shortDefault);
        float longest = Default(side->params[1], longDefault);
        // Swaps the two bounds when the script gave them the wrong way round, or when it set only
        // one and that one passes the other's default: a shortest time of 0.5 against the fire
        // default of 0.2 gives a range of 0.2 to 0.5.
        if (shortest > longest) {
            side->params[0].u.f = longest;
            side->params[1].u.f = shortest;
            side->params[0].type = side->params[1].type = VAR_FLOAT;
        }
        Default(side->params[2], lowDefault);
        Default(side->params[3], 1.0f);
        side->startValue = side->intensity;
    }
    if (side->state == 0 || side->state == 2) {
        side->target = CG_RandomFloatRange(ParamFloat(side->params[2], lowDefault), ParamFloat(side->params[3], 1.0f));
        side->startTime = now;
        side->duration = DrawMs(ParamFloat(side->params[0], shortDefault), ParamFloat(side->params[1], longDefault));
        side->state = 3;
    } else if (side->state == 3 && RampIntensity(side, now, apply) >= 1.0f) {
        side->state = 2;
        // The next ramp starts from the level just reached, so the intensity has no jump between
        // two targets.
        side->startValue = side->intensity;
        PlayParamSound(mixer, side);
    }
}

void FireFlicker(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply)
{
    Flicker(mixer, side, now, apply, 0.1f, 0.2f, 0.5f);
}

void ElectricalFlicker(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply)
{
    Flicker(mixer, side, now, apply, 0.02f, 0.1f, 0.25f);
}

// A fire flicker that goes dark for good after parameter 6 seconds, 2 by default. The side's count
// field holds the clock time of the stop, with 0 meaning that the countdown has not begun.
void FlickerThenStop(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply)
{
    if (side->state == 0) {
        Default(side->params[6], 2.0f);
        side->count = 0; // the stop time
    } else {
        // The countdown starts on the first update in which this side is the one shown, not when
        // the behaviour is set. Shown first at 1000 with the default, the light stops at 3000. A
        // side that is never shown keeps flickering unseen.
        if (apply && !side->count)
            side->count = now + SecondsMs(ParamFloat(side->params[6], 2.0f));
        if (side->count && now >= side->count) {
            CScr_SetMixerLightIntensity(mixer, side, 0.0f, apply);
            // Clearing the routine ends the behaviour; the side stays at 0 until a script sets a
            // new one.
            side->behavior = nullptr;
            return;
        }
    }
    FireFlicker(mixer, side, now, apply);
}

// Switches between dark and lit without a ramp. State 2 goes dark, state 4 goes lit, and both pass
// through state 3, which waits for the set time and then takes the state left in nextState.
// Parameter 0 is the dark time and parameter 1 the lit time, in seconds.
void Strobe(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply, float litDefault)
{
    switch (side->state) {
    case 0:
        Default(side->params[0], 0.1f);
        Default(side->params[1], litDefault);
        // The lit level must be saved before the first dark phase, because setting the light to 0
        // overwrites the side's intensity.
        side->litValue = side->intensity;
        // Parameter 11 is an optional delay before the first dark phase. It has no default, so
        // leaving it unset goes dark in this same update.
        if (IsSet(side->params[11])) {
            side->startTime = now + SecondsMs(ParamFloat(side->params[11], 0.0f));
            side->state = 1;
            return;
        }
        [[fallthrough]];
    case 2:
        side->startTime = now + SecondsMs(ParamFloat(side->params[0], 0.1f));
        CScr_SetMixerLightIntensity(mixer, side, 0.0f, apply);
        side->state = 3;
        side->nextState = 4;
        return;
    case 1:
        if (now > side->startTime)
            side->state = 2;
        return;
    case 3:
        if (now >= side->startTime)
            side->state = side->nextState;
        return;
    case 4:
        side->startTime = now + SecondsMs(ParamFloat(side->params[1], litDefault));
        CScr_SetMixerLightIntensity(mixer, side, side->litValue, apply);
        side->state = 3;
        side->nextState = 2;
        return;
    default:
        return;
    }
}

void GenericStrobe(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply)
{
    Strobe(mixer, side, now, apply, 0.1f);
}

void GenericDoubleStrobe(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply)
{
    Strobe(mixer, side, now, apply, 0.05f);
}

// Runs for one update: it zeroes the side's intensity and colour, and the light's colour as well
// if this side is shown, then removes itself. On a hidden side only the stored values change, and
// a later ramp carries them to the light.
void LightOff(CScrMixer *mixer, CScrMixerSide *side, int, bool apply)
{
    CScr_SetMixerLightIntensity(mixer, side, 0.0f, apply);
    side->color[0] = side->color[1] = side->color[2] = 0.0f;
    if (apply) {
        centity_t *light = LightEntity(mixer);
        for (LerpEntityState *lerp : {&light->nextState.lerp, &light->prevState})
            CScr_LightState(*lerp).color[0] = CScr_LightState(*lerp).color[1] = CScr_LightState(*lerp).color[2] = 0;
    }
    side->behavior = nullptr;
}

// Slow drift around the side's own level, with ramps of 2 to 5 seconds. The targets are taken from
// the level saved in state 0 and not from the current one, so the light cannot wander off over
// time: a base of 1.0 keeps them between 0.63 and 1.2.
void Firecaster(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply)
{
    if (side->state == 0) {
        side->litValue = side->intensity;
        side->startValue = side->intensity;
    }
    if (side->state == 0 || side->state == 2) {
        side->target = CG_RandomFloatRange(0.63f * side->litValue, 1.2f * side->litValue);
        side->startTime = now;
        side->duration = DrawMs(2.0f, 5.0f);
        side->state = 3;
    } else if (side->state == 3 && RampIntensity(side, now, apply) >= 1.0f) {
        side->state = 2;
        side->startValue = side->intensity;
        PlayParamSound(mixer, side);
    }
}

// A bright hold, a fade and then an endless fire flicker. Parameter 8 is the bright level, 6 the
// hold time, 7 the fade time and 2 the level it fades to. With the defaults it holds 0.8 for 2
// seconds, fades to 0.5 over 1 second and hands over.
void ExplodeThenFlicker(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply)
{
    if (side->state == 0) {
        Default(side->params[7], 1.0f);
        Default(side->params[6], 2.0f);
        Default(side->params[2], 0.5f);
        CScr_SetMixerLightIntensity(mixer, side, Default(side->params[8], 0.8f), apply);
        side->state = 3;
    }
    switch (side->state) {
    case 3:
        // Waits here until this side is the one shown, so the hold is not used up while the light
        // still shows the other side.
        if (apply) {
            side->count = now + SecondsMs(ParamFloat(side->params[6], 2.0f));
            side->state = 4;
        }
        return;
    case 4:
        if (now > side->count)
            side->state = 5;
        return;
    case 5:
        side->startTime = now;
        side->duration = SecondsMs(ParamFloat(side->params[7], 1.0f));
        side->startValue = ParamFloat(side->params[8], 0.8f);
        side->target = ParamFloat(side->params[2], 0.5f);
        side->state = 6;
        return;
    case 6:
        if (RampIntensity(side, now, apply) >= 1.0f)
            side->state = 7;
        return;
    case 7:
        // State 0 makes the fire flicker begin with its own setup on the next update. It shares
        // parameter 2 as its lowest level, so the flicker goes on from the value the fade ended
        // at.
        side->state = 0;
        side->behavior = FireFlicker;
        return;
    default:
        return;
    }
}

// Television: the intensity drifts in states 0..3; the colour drifts in the next-state field's
// states 0, 4 and 5.
void Television(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply)
{
    if (side->state == 0)
        side->litValue = side->intensity;
    // The intensity part draws its targets from the level saved at the start, between 0.7 and 1.2
    // times it, so repeated draws do not drift.
    if (side->state == 0 || side->state == 2) {
        side->target = CG_RandomFloatRange(0.7f * side->litValue, 1.2f * side->litValue);
        side->startValue = side->intensity;
        side->startTime = now;
        side->duration = DrawMs(0.3f, 1.2f);
        side->state = 3;
    } else if (side->state == 3 && RampIntensity(side, now, apply) >= 1.0f) {
        side->state = 2;
    }
    // The colour has its own start time and duration, so its changes fall out of step with those
    // of the intensity. Here nextState is a second state variable and not the follower of a wait,
    // as it is in the strobe. Colours are kept on the side as floats and turned into bytes only
    // when written to the light.
    if (side->nextState == 0 || side->nextState == 4) {
        for (int i = 0; i < 3; ++i) {
            side->colorStart[i] = side->color[i];
            side->colorTarget[i] = CG_RandomFloatRange(0.5f, 1.0f);
        }
        side->colorStartTime = now;
        side->colorDuration = DrawMs(0.3f, 1.2f);
        side->nextState = 5;
    } else if (side->nextState == 5) {
        const float t = Clamp(static_cast<float>(now - side->colorStartTime) / side->colorDuration, 0.0f, 1.0f);
        for (int i = 0; i < 3; ++i)
            side->color[i] = side->colorStart[i] + (side->colorTarget[i] - side->colorStart[i]) * t;
        if (apply) {
            centity_t *light = LightEntity(mixer);
            for (LerpEntityState *lerp : {&light->nextState.lerp, &light->prevState}) {
                for (int i = 0; i < 3; ++i)
                    CScr_LightState(*lerp).color[i] = CScr_LightColorByte(side->color[i]);
            }
        }
        if (t >= 1.0f)
            side->nextState = 4;
    }
}

// Bursts of quick switches with a steady lit pause between them. State 2 draws the number of
// switches, state 3 makes one, state 4 waits and state 5 holds the lit level. Parameters 4 and 5
// bound the count, 0 and 1 the time between switches, 2 and 3 the dim level, 11 and 12 the pause.
void GenericFlickering(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply)
{
    switch (side->state) {
    case 0:
        Default(side->params[11], 0.2f);
        Default(side->params[12], 1.5f);
        Default(side->params[0], 0.05f);
        Default(side->params[1], 0.1f);
        Default(side->params[2], 0.0f);
        Default(side->params[3], 0.3f);
        Default(side->params[4], 1.0f);
        Default(side->params[5], 10.0f);
        side->litValue = side->intensity;
        [[fallthrough]];
    case 2: {
        const int fewest = WholeCount(ParamFloat(side->params[4], 1.0f));
        const int most = WholeCount(ParamFloat(side->params[5], 10.0f));
        side->count = most > fewest ? CG_RandomInt(fewest, most - 1) : fewest;
        side->nextState = 3;
        PlayParamSound(mixer, side);
        side->state = 3;
        [[fallthrough]];
    }
    case 3:
        // More than half the saved level counts as lit, so the next switch goes to a random dim
        // level; otherwise the lit level comes back. With a saved level of 1.0, a dim value of 0.2
        // is followed by 1.0.
        if (side->intensity > side->litValue * 0.5f)
            CScr_SetMixerLightIntensity(mixer, side,
                                        CG_RandomFloatRange(ParamFloat(side->params[2], 0.0f),
                                                            ParamFloat(side->params[3], 0.3f)),
                                        apply);
        else
            CScr_SetMixerLightIntensity(mixer, side, side->litValue, apply);
        --side->count;
        side->startTime = now + DrawMs(ParamFloat(side->params[0], 0.05f), ParamFloat(side->params[1], 0.1f));
        side->state = 4;
        return;
    case 4:
        // After a switch the burst goes on while the count is above 0, else it moves to the pause.
        // A count of 2 makes two switches; a count of 0 or less still makes one, since the test
        // comes after the switch. After the pause nextState is 2, which starts a new burst.
        if (now > side->startTime)
            side->state = side->nextState == 3 && side->count <= 0 ? 5 : side->nextState;
        return;
    case 5:
        CScr_SetMixerLightIntensity(mixer, side, side->litValue, apply);
        side->startTime = now + DrawMs(ParamFloat(side->params[11], 0.2f), ParamFloat(side->params[12], 1.5f));
        side->state = 4;
        side->nextState = 2;
        return;
    default:
        return;
    }
}

// Fades out, stays dark, fades in and may stay lit, over and over. Parameter 4 is the fade-out
// time, 0 the dark time, 5 the fade-in time and 3 the lit time. With the defaults a fade begun at
// 1000 is dark from about 1300, starts back at about 1550 and is fully lit near 1850; each change
// of state adds a frame or so.
void GenericPulsing(CScrMixer *mixer, CScrMixerSide *side, int now, bool apply)
{
    auto fraction = [&](float seconds) {
        const int ms = SecondsMs(seconds);
        // A fade time that comes to 0 ms counts as complete, which makes the change immediate and
        // avoids dividing by zero.
        return ms > 0 ? Clamp(static_cast<float>(now - side->startTime) / ms, 0.0f, 1.0f) : 1.0f;
    };
    switch (side->state) {
    case 0:
        side->litValue = side->intensity;
        Default(side->params[0], 0.25f);
        Default(side->params[1], 0.75f);
        Default(side->params[4], 0.3f);
        Default(side->params[5], 0.3f);
        Default(side->params[3], 0.0f);
        // Parameter 11, if set, delays the first fade. Scripts can use it to keep several pulsing
        // lights out of step.
        if (IsSet(side->params[11])) {
            side->startTime = now + SecondsMs(ParamFloat(side->params[11], 0.0f));
            side->state = 1;
        } else {
            side->state = 2;
        }
        return;
    case 1:
        if (now > side->startTime)
            side->state = 2;
        return;
    case 2:
        side->startTime = now;
        side->state = 3;
        return;
    case 3: {
        const float t = fraction(ParamFloat(side->params[4], 0.3f));
        CScr_SetMixerLightIntensity(mixer, side, side->litValue * (1.0f - t), apply);
        if (t >= 1.0f)
            side->state = 9;
        return;
    }
    case 9:
        // The count field holds the clock time at which state 7 ends its wait. The start time is
        // left to the fades.
        side->count = now + SecondsMs(ParamFloat(side->params[0], 0.25f));
        side->state = 7;
        side->nextState = 4;
        return;
    case 7:
        if (now > side->count)
            side->state = side->nextState;
        return;
    case 4:
        side->startTime = now;
        side->state = 5;
        return;
    case 5: {
        const float t = fraction(ParamFloat(side->params[5], 0.3f));
        CScr_SetMixerLightIntensity(mixer, side, side->litValue * t, apply);
        // With a lit time of 0, the default, the hold is skipped and the next fade-out follows
        // directly.
        if (t >= 1.0f)
            side->state = ParamFloat(side->params[3], 0.0f) > 0.0f ? 6 : 2;
        return;
    }
    case 6:
        side->count = now + SecondsMs(ParamFloat(side->params[3], 0.0f));
        side->state = 7;
        side->nextState = 2;
        return;
    default:
        return;
    }
}

// The behaviour names in the order the lookup searches them; light_solid has no routine.
struct BehaviorRow {
    const char *name;
    CScrLightBehavior routine;
};
const BehaviorRow kBehaviors[] = {
    {"firecaster", Firecaster},
    {"fire_flicker", FireFlicker},
    {"electrical_flicker", ElectricalFlicker},
    {"flicker_then_stop", FlickerThenStop},
    {"generic_double_strobe", GenericDoubleStrobe},
    {"generic_strobe", GenericStrobe},
    {"light_off", LightOff},
    {"light_solid", nullptr},
    {"television", Television},
    {"generic_flickering", GenericFlickering},
    {"generic_pulsing", GenericPulsing},
    {"explode_then_flicker", ExplodeThenFlicker},
};

// Returns the row and not the routine, so that a known name without a routine, light_solid, can be
// told from an unknown name, which gives null. The match is case-sensitive.
const BehaviorRow *FindBehavior(const char *name)
{
    for (const BehaviorRow &row : kBehaviors) {
        if (!strcmp(row.name, name))
            return &row;
    }
    return nullptr;
}

// The random-timer mixer behaviour: parameters 0, 1, 2 and 4 are its delays, switch time, state.
void Robot(CScrMixer *mixer, int now)
{
    // State 0 draws a delay and stores the time of the next switch in parameter 2; state 2 waits
    // for that time. Parameters 0 and 1 bound the delay in seconds, 1 if unset. A delay of 3
    // seconds drawn at 10000 starts the ramp on the first update at 13000 or later.
    CScrLogicParam &state = mixer->params[4];
    if (ParamFloat(state, 0.0f) == 0.0f) {
        const float delay = CG_RandomFloatRange(ParamFloat(mixer->params[0], 1.0f), ParamFloat(mixer->params[1], 1.0f));
        ReleaseParam(mixer->params[2]);
        mixer->params[2] = CScrLogicParam{VAR_INTEGER, {.i = now + SecondsMs(delay)}};
        ReleaseParam(state);
        state = CScrLogicParam{VAR_INTEGER, {.i = 2}};
    } else if (now >= ParamTime(mixer->params[2])) {
        // A ramp already under way, started by a notify or by the script, is left alone; this turn
        // is used up and a new delay is drawn on the next update.
        if (!mixer->rampRunning) {
            mixer->rampRunning = 1;
            mixer->rampStart = now;
        }
        ReleaseParam(state);
        state = CScrLogicParam{VAR_INTEGER, {.i = 0}};
    }
}

// The level notify hook: a mixer whose notify name was sent on the level starts its ramp.
void MixerNotify(unsigned int objectId, unsigned int stringValue)
{
    if (objectId != gScrVarPub[kInst].levelId)
        return;
    // Only mixers in use are searched. More than one mixer may share a notify name, so the loop
    // does not stop at the first match. A mixer in mid-ramp ignores the notify and does not queue
    // it.
    for (int i = 0; i < s_mixerCount; ++i) {
        CScrMixer &mixer = s_mixers[i];
        if (s_mixerNotifies[i] != stringValue || mixer.rampRunning)
            continue;
        mixer.rampRunning = 1;
        mixer.rampStart = CG_GetLocalClientTime(mixer.localClientNum);
    }
}

// The renderer's copy of the mixer's primary light follows the light's angle trajectory.
void AimLight(CScrMixer *mixer, int now)
{
    centity_t *light = LightEntity(mixer);
    BG_EvaluateTrajectoryFast(&light->nextState.lerp.apos, now, light->pose.angles);
    if (CgDynamicPrimaryLight *dynamic = CG_GetDynamicPrimaryLight(mixer->localClientNum, light->nextState.index))
        CG_AimPrimaryLight(dynamic, light->nextState.lerp.apos, now);
}

// --- spin models ---

void RemoveSpinModel(CScrMixer *mixer)
{
    // An entity number of 0 means that nothing is spawned. The effect is stopped before its entity
    // goes away, and both handles are cleared so a second call does nothing.
    if (!mixer->spinEnt)
        return;
    if (mixer->spinFx)
        CScr_StopEffect(mixer->localClientNum, mixer->spinFx);
    // A swapped model is no entity the scripts see off: its release runs no shutdown callback.
    if (!Com_SessionMode_IsZombiesGame() || Com_LocalClient_IsPrimary(0))
        CG_GetEntity(mixer->localClientNum, mixer->spinEnt)->flags &= ~CENT_FLAG_SPAWN_NOTIFIED;
    CScr_RemoveFakeEntity(mixer->localClientNum, mixer->spinEnt);
    mixer->spinEnt = 0;
    mixer->spinFx = 0;
}

// The spin model's effect bolted to its tag, the handle kept to stop it; 0 when the spawned model
// has no such tag.
FxUniqueHandle SpawnSpinEffect(const CScrMixer *mixer, const FxEffectDef *def)
{
    const DObj *obj = Com_GetClientDObj(mixer->spinEnt, mixer->localClientNum);
    uint8_t bone = 0;
    if (!obj || !DObjGetBoneIndex(obj, mixer->spinTag, &bone))
        return 0;
    return FX_SpawnEffectOnTag(mixer->localClientNum, def, CG_GetLocalClientTime(mixer->localClientNum),
                               mixer->spinEnt, bone);
}

void SpawnSpinModel(CScrMixer *mixer, int model)
{
    // No model ("" for that side): no entity to show it.
    if (!model)
        return;
    if (!CL_LocalClient_IsActive(mixer->localClientNum) || !CL_IsLocalClientInGame(mixer->localClientNum))
        return;
    centity_t *cent = CG_AllocFakeEntity(mixer->localClientNum);
    // When no entity can be had, spinEnt stays 0. The state machine moves on regardless and tries
    // again at the next change between lit and dark.
    if (!cent)
        return;
    const centity_t *ref = CG_GetEntity(mixer->localClientNum, mixer->spinRef);
    CG_SetEntityOrigin(cent, ref->pose.origin);
    CG_SetEntityAngles(cent, ref->pose.angles);
    cent->nextState.index = static_cast<uint16_t>(model);
    CG_LinkEntity(mixer->localClientNum, cent->nextState.number);
    // Must be set before the effect is spawned, because SpawnSpinEffect finds the model and its
    // bone through it.
    mixer->spinEnt = cent->nextState.number;
    const CgameStatic *cgs = CG_GetLocalClientStatics(mixer->localClientNum);
    // The effect is optional: it needs an index above 0 and within the effect table, a tag name
    // and a loaded entry. Without these the model appears alone.
    if (mixer->spinEffect > 0 && mixer->spinEffect < CG_EFFECTS && mixer->spinTag && cgs && cgs->fxs[mixer->spinEffect])
        mixer->spinFx = SpawnSpinEffect(mixer, cgs->fxs[mixer->spinEffect]);
}

// Shows one model while the light is lit and another while it is dark. States 1 and 3 replace the
// model, 2 follows the light while lit, and 4 waits while dark. State 0 waits like 4 but with no
// model yet, so the dark model first appears after the light has been lit once.
void UpdateSpinModels(CScrMixer *mixer)
{
    if (!mixer->spinOnModel && !mixer->spinOffModel)
        return;
    centity_t *light = LightEntity(mixer);
    const float intensity = CScr_LightState(light->nextState.lerp).intensity;
    switch (mixer->spinState) {
    case 0:
    case 4:
        if (intensity >= kThreshold)
            mixer->spinState = 1;
        return;
    case 1:
        RemoveSpinModel(mixer);
        SpawnSpinModel(mixer, mixer->spinOnModel);
        mixer->spinState = 2;
        return;
    case 2:
        if (mixer->spinEnt) {
            centity_t *spin = CG_GetEntity(mixer->localClientNum, mixer->spinEnt);
            // The model takes the light's yaw turned by half a circle and keeps its own pitch and
            // roll.
            vec3_t angles = {spin->pose.angles[0], light->pose.angles[1] + 180.0f, spin->pose.angles[2]};
            CG_SetEntityAngles(spin, angles);
        }
        if (intensity < kThreshold)
            mixer->spinState = 3;
        return;
    case 3:
        RemoveSpinModel(mixer);
        SpawnSpinModel(mixer, mixer->spinOffModel);
        mixer->spinState = 4;
        return;
    default:
        return;
    }
}

// --- method helpers ---

// Self as a light entity (and its mixer when needMixer); null after the raised error.
centity_t *MixerSelf(scr_entref_t entref, CScrMixer **mixer, bool needMixer)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return nullptr;
    if (cent->nextState.eType != ET_PRIMARY_LIGHT) {
        Scr_Errorf(kInst,
                   "MakeMixerLight can only be called on ents that have been turned into lights using the "
                   "'makelight' command.  Failed light is at (%0.2f, %0.2f, %0.2f)\n",
                   cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2]);
        return nullptr;
    }
    *mixer = CScr_GetMixer(CScr_LightState(cent->nextState.lerp).mixerIndex);
    if (needMixer && !*mixer) {
        Scr_Error(kInst, "Attempt to call light mixer function on a light that doesn't have a mixer associated with it.",
                  false);
        return nullptr;
    }
    return cent;
}

// Null covers a self that is no entity, one that is no light and a light without a mixer. The
// error has been raised by then, so callers just return.
CScrMixer *Mixer(scr_entref_t entref)
{
    CScrMixer *mixer = nullptr;
    return MixerSelf(entref, &mixer, true) ? mixer : nullptr;
}

// The side argument: an int above 0 or a string other than "left" is the right side.
CScrMixerSide &SideArg(CScrMixer *mixer, unsigned int index)
{
    // 1 and "right" select the right side; 0, -2, "left" and "LEFT" select the left. An argument
    // of another type also selects the left, without an error.
    int side = 0;
    const int type = Scr_GetType(kInst, index);
    if (type == VAR_INTEGER)
        side = Scr_GetInt(kInst, index) > 0;
    else if (type == VAR_STRING)
        side = I_stricmp(Scr_GetString(kInst, index), "left") != 0;
    return mixer->sides[side];
}

float NonNegative(float value)
{
    return value < 0.0f ? 0.0f : value;
}

// Draws the record's next due time and links it into the list, which is kept sorted by that time.
// The record must not be in the list already, or the links would be broken.
void ScheduleSoundRandom(int index, int now)
{
    SoundRandom &record = s_soundRandoms[index];
    // Script intervals can be anything an int holds: the sum is taken wide and held to the clock's range.
    const int64_t span = static_cast<int64_t>(record.maxMs) - record.minMs;
    // With 2000 and 5000 the draw spreads over 3000 ms on top of the minimum, so a sound scheduled
    // at 10000 is due no earlier than 12000. When the maximum does not exceed the minimum there is
    // no draw and the interval is fixed.
    const int64_t draw = span > 0 ? CG_RandomInt(0, static_cast<int>(span > INT_MAX ? INT_MAX : span) - 1) : 0;
    const int64_t next = static_cast<int64_t>(now) + record.minMs + draw;
    record.nextTime = static_cast<int>(next > INT_MAX ? INT_MAX : (next < INT_MIN ? INT_MIN : next));
    int *link = &s_soundRandomHead;
    // Walks the links themselves and not the records, so inserting at the head needs no special
    // case. Equal times pass on, which puts a new record behind those already due then.
    while (*link >= 0 && s_soundRandoms[*link].nextTime <= record.nextTime)
        link = &s_soundRandoms[*link].next;
    record.next = *link;
    *link = index;
}

// Reads the pool size for both allocators. -1 means the error has been raised and the caller must
// leave its pool as it is; 0 is valid and gives an empty pool.
int CountArg()
{
    const int count = Scr_GetInt(kInst, 0);
    if (count < 0 || count > 4096) {
        Scr_ParamErrorf(kInst, 0, "count %d is not in 0..4096", count);
        return -1;
    }
    return count;
}

} // namespace

CScrMixer *CScr_GetMixer(int mixerIndex)
{
    // Mixer indexes start at 1 so that 0 in a light's state can mean no mixer. With three mixers
    // in use, 1 to 3 are found while 0 and 4 give null.
    if (mixerIndex <= 0 || mixerIndex > s_mixerCount)
        return nullptr;
    return &s_mixers[mixerIndex - 1];
}

int CScr_GetMixerCount()
{
    return s_mixerCount;
}

// The way a behaviour changes its side's level. With apply false only the side's own value moves,
// which lets a hidden side go on running; with apply true the light entity and whatever follows
// the 0.3 threshold change too. Negative values become 0.
void CScr_SetMixerLightIntensity(CScrMixer *mixer, CScrMixerSide *side, float intensity, bool apply)
{
    intensity = NonNegative(intensity);
    if (apply) {
        // Must run before the side's intensity is overwritten below, since the old value is what
        // shows a crossing.
        Cross(mixer, side->intensity, intensity);
        centity_t *light = LightEntity(mixer);
        CScr_LightState(light->nextState.lerp).intensity = intensity;
        CScr_LightState(light->prevState).intensity = intensity;
    }
    side->intensity = intensity;
}

// Each mixer of this client is stepped in a fixed order: robot timer, side behaviours, ramp,
// turning, aim and spin model. The robot comes first so that a ramp it starts is blended in the
// same update.
void CScr_UpdateLightMixers(int localClientNum)
{
    const int now = CG_GetLocalClientTime(localClientNum);
    for (int i = 0; i < s_mixerCount; ++i) {
        CScrMixer *mixer = &s_mixers[i];
        if (mixer->localClientNum != localClientNum)
            continue;
        if (mixer->robot)
            Robot(mixer, now);
        for (int s = 0; s < 2; ++s) {
            CScrMixerSide *side = &mixer->sides[s];
            // Both sides keep running, but only the side shown may write to the light, and during
            // a ramp neither may: the blend below is then the one writer. Otherwise a behaviour
            // would overwrite the blended value each frame.
            if (!side->stopped && side->behavior)
                side->behavior(mixer, side, now, s == mixer->side && !mixer->rampRunning);
        }
        if (mixer->rampRunning) {
            const float seconds = mixer->side == 0 ? mixer->rampLeftToRight : mixer->rampRightToLeft;
            const int rampMs = SecondsMs(seconds);
            // A ramp time of 0 ends in its first update, which puts the other side's setting on
            // the light at once.
            float t = rampMs > 0 ? Clamp(static_cast<float>(now - mixer->rampStart) / rampMs, 0.0f, 1.0f) : 1.0f;
            const bool ended = t >= 1.0f;
            // The blend always counts from left to right, so a ramp from the right runs backwards:
            // a quarter of the way through, t becomes 0.75 and the light still takes three
            // quarters from the right. The end was noted above, before this reversal.
            if (mixer->side == 1)
                t = 1.0f - t;
            const CScrMixerSide &l = mixer->sides[0];
            const CScrMixerSide &r = mixer->sides[1];
            auto mix = [t](float a, float b) { return a + (b - a) * t; };
            const float color[4] = {mix(l.color[0], r.color[0]), mix(l.color[1], r.color[1]),
                                    mix(l.color[2], r.color[2]), mix(l.color[3], r.color[3])};
            const float intensity = mix(l.intensity, r.intensity);
            Cross(mixer, mixer->sides[mixer->side].intensity, intensity);
            ApplyToLight(mixer, color, intensity, mix(l.radius, r.radius), mix(l.fovInner, r.fovInner),
                         mix(l.fovOuter, r.fovOuter));
            if (ended) {
                mixer->rampRunning = 0;
                // The arrived side becomes the one shown, so from the next update its behaviour
                // writes to the light, and the next ramp goes the other way.
                mixer->side ^= 1;
            }
        }
        // A period of 0 turns the rotation off. Each time the period has run out a new whole turn
        // is started, so setting the period once keeps the light turning.
        if (mixer->spinPeriod != 0.0f && now > mixer->nextSpinTime) {
            // A period shorter than a millisecond turns once a millisecond, so the speed stays a number.
            const int periodMs = SecondsMs(mixer->spinPeriod) > 0 ? SecondsMs(mixer->spinPeriod) : 1;
            mixer->nextSpinTime = now + periodMs;
            // A whole turn of yaw as a script rotation, which ends with "rotatedone".
            const vec3_t turn = {0.0f, 360.0f, 0.0f};
            CScr_RotateEntity(localClientNum, LightEntity(mixer), turn, static_cast<float>(periodMs) / 1000.0f, now);
        }
        // Updates the light's pose angles, which the spin model then copies its yaw from. In the
        // other order the model would trail the light by a frame.
        AimLight(mixer, now);
        UpdateSpinModels(mixer);
    }
}

// Takes the due records off the head of the list, plays those not too late and schedules them
// again afterwards. Since the list is sorted, the loop can stop at the first record that is not
// yet due.
void CScr_UpdateSoundRandoms(int localClientNum)
{
    if (s_soundRandomHead < 0)
        return;
    const int now = CG_GetLocalClientTime(localClientNum);
    // Records go back into the list only after the loop. Put back inside it, a record with an
    // interval of 0 would be due again at once and the loop would never end.
    std::vector<int> taken;
    while (s_soundRandomHead >= 0 && s_soundRandoms[s_soundRandomHead].nextTime <= now) {
        const int index = s_soundRandomHead;
        SoundRandom &record = s_soundRandoms[index];
        s_soundRandomHead = record.next;
        if (now - record.nextTime < kLateLimitMs) {
            CScr_PlaySoundAlias(localClientNum, ENTITYNUM_WORLD, record.origin, 0, record.aliasId);
            if (debug_audio && Dvar_GetBool(debug_audio)) {
                static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                CL_AddDebugString(record.origin, kWhite, 1.0f, record.aliasName, 1);
            }
        }
        taken.push_back(index);
    }
    for (int index : taken)
        ScheduleSoundRandom(index, now);
}

namespace {

// Gives back the string references held by parameters, spin tags and notify names, and only then
// clears the vectors that list them. It also removes the level notify hook and does no harm when
// nothing was allocated.
void ReleaseMixers()
{
    for (CScrMixer &mixer : s_mixers) {
        for (CScrMixerSide &side : mixer.sides) {
            for (CScrLogicParam &param : side.params)
                ReleaseParam(param);
        }
        for (CScrLogicParam &param : mixer.params)
            ReleaseParam(param);
        if (mixer.spinTag)
            SL_RemoveRefToString(mixer.spinTag);
    }
    for (uint32_t notify : s_mixerNotifies) {
        if (notify)
            SL_RemoveRefToString(notify);
    }
    s_mixers.clear();
    s_mixers.shrink_to_fit();
    s_mixerNotifies.clear();
    s_mixerCount = 0;
    Scr_UnregisterNotifyListener(kInst, MixerNotify);
}

} // namespace

// Drops both pools, so scripts must allocate again before making mixers or sounds.
void CScr_ShutdownMixerLights()
{
    ReleaseMixers();
    s_soundRandoms.clear();
    s_soundRandoms.shrink_to_fit();
    s_soundRandomCount = 0;
    s_soundRandomHead = -1;
}

void CScr_AllocateMixerLights()
{
    const int count = CountArg();
    if (count < 0)
        return;
    // The old mixers go only after the count has proved valid, so a rejected call leaves them
    // working. The new pool starts with no mixer in use, and the notify hook is registered anew
    // because the release removed it.
    ReleaseMixers();
    s_mixers.assign(count, CScrMixer{});
    s_mixerNotifies.assign(count, 0);
    Scr_RegisterNotifyListener(kInst, MixerNotify);
}

void CScr_IsMixerLightBehaviorHardcoded()
{
    // True for light_solid too, since the test is for the row and not for a routine.
    Scr_AddBool(kInst, FindBehavior(Scr_GetString(kInst, 0)) != nullptr);
}

void CScr_IsMixerBehaviorHardcoded()
{
    Scr_AddBool(kInst, !strcmp(Scr_GetString(kInst, 0), "robot"));
}

void CScr_AllocateSoundRandoms()
{
    const int count = CountArg();
    if (count < 0)
        return;
    // Replaces the pool and forgets the existing sounds. The head must be reset with it, as its
    // index belongs to the old records.
    s_soundRandoms.assign(count, SoundRandom{});
    s_soundRandomCount = 0;
    s_soundRandomHead = -1;
}

void CScr_CreateSoundRandom()
{
    float origin[3];
    Scr_GetVector(kInst, 0, origin);
    const char *alias = Scr_GetString(kInst, 1);
    const float minSeconds = Scr_GetFloat(kInst, 2);
    const float maxSeconds = Scr_GetFloat(kInst, 3);
    // Records beyond what the allocation asked for have no room.
    if (s_soundRandomCount >= static_cast<int>(s_soundRandoms.size())) {
        Scr_Errorf(kInst, "createsoundrandom: all %d sound randoms are in use", static_cast<int>(s_soundRandoms.size()));
        return;
    }
    // Script seconds become whole milliseconds here, 1.5 becoming 1500. The pool was checked for
    // room first, so a refused call takes no record.
    const int minMs = Scr_FloatToInt(kInst, 2, minSeconds * 1000.0f);
    const int maxMs = Scr_FloatToInt(kInst, 3, maxSeconds * 1000.0f);
    const int index = s_soundRandomCount++;
    SoundRandom &record = s_soundRandoms[index];
    record = SoundRandom{};
    record.aliasId = CScr_SoundAliasId(alias);
    std::snprintf(record.aliasName, sizeof(record.aliasName), "%s", alias);
    std::memcpy(record.origin, origin, sizeof(origin));
    record.minMs = minMs;
    record.maxMs = maxMs;
    ScheduleSoundRandom(index, CG_GetLocalClientTime(0));
}

// --- methods ---

void CScr_MakeMixerLight(scr_entref_t entref)
{
    // The mixer is not required here, because making one is the purpose of the call.
    CScrMixer *existing = nullptr;
    centity_t *cent = MixerSelf(entref, &existing, false);
    if (!cent)
        return;
    const unsigned int notify = Scr_GetConstString(kInst, 0);
    if (s_mixerCount >= static_cast<int>(s_mixers.size())) {
        Scr_Errorf(kInst, "makemixerlight: all %d mixer lights are in use", static_cast<int>(s_mixers.size()));
        return;
    }
    CScrMixer &mixer = s_mixers[s_mixerCount];
    mixer = CScrMixer{};
    mixer.lightEnt = entref.entnum;
    mixer.localClientNum = entref.client;
    // The back pointer lets a behaviour helper that is given only a side reach its mixer. It
    // points into the vector and stays valid because the pool keeps its size until it is released.
    for (CScrMixerSide &side : mixer.sides)
        side.mixer = &mixer;
    SL_AddRefToString(notify);
    s_mixerNotifies[s_mixerCount] = notify;
    ++s_mixerCount;
    // The count has just been raised, so it equals the new mixer's index counted from 1. It goes
    // into both states of the light, so either of them leads back to the mixer.
    CScr_LightState(cent->nextState.lerp).mixerIndex = s_mixerCount;
    CScr_LightState(cent->prevState).mixerIndex = s_mixerCount;
}

void CScr_MakeLightSlave(scr_entref_t entref)
{
    // Mixers hold no slave slots: the search never finds one free.
    if (CScr_GetSelf(entref))
        (void)Scr_GetInt(kInst, 0);
}

void CScr_ActivateMixer(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    // A ramp in progress is not restarted; the request is dropped. The direction is not an
    // argument, as a ramp always goes to the side not shown now.
    if (!mixer || mixer->rampRunning)
        return;
    mixer->rampRunning = 1;
    mixer->rampStart = CG_GetLocalClientTime(mixer->localClientNum);
}

void CScr_SetMixerLightBehavior(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    if (!mixer)
        return;
    CScrMixerSide &side = SideArg(mixer, 0);
    const char *name = Scr_GetString(kInst, 1);
    const BehaviorRow *row = FindBehavior(name);
    if (!row) {
        Scr_Errorf(kInst, "Light behavior '%s' unknown.", name);
        return;
    }
    // State 0 makes the routine do its setup on the next update, where it saves the side's current
    // intensity as its base. For light_solid the routine is null and the side simply keeps its
    // values.
    side.behavior = row->routine;
    side.state = 0;
    side.nextState = 0;
}

void CScr_SetMixerBehavior(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    // Other names are ignored without an error, and nothing here turns the robot off again.
    if (mixer && !strcmp(Scr_GetString(kInst, 0), "robot"))
        mixer->robot = true;
}

void CScr_SetMixerExploderId(scr_entref_t entref)
{
    if (CScrMixer *mixer = Mixer(entref))
        mixer->exploderId = Scr_GetInt(kInst, 0);
}

void CScr_SetMixerLightParam(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    if (!mixer)
        return;
    CScrMixerSide &side = SideArg(mixer, 0);
    const int param = Scr_GetInt(kInst, 1);
    if (param < 0 || param >= CSCR_MIXER_LIGHT_PARAMS) {
        Scr_Errorf(kInst, "Please ensure light logic param number specified is in range 0 - %i\n",
                   CSCR_MIXER_LIGHT_PARAMS - 1);
        return;
    }
    // When the value has a wrong type the error is raised inside and the old parameter stays, so
    // the result needs no test. Running behaviours read most parameters anew as they need them, so
    // a change can take effect without setting the behaviour again.
    ReadParam(2, &side.params[param], "Light logic parameter specified is of an invalid type.");
}

void CScr_SetMixerParam(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    if (!mixer)
        return;
    const int param = Scr_GetInt(kInst, 0);
    if (param < 0 || param >= CSCR_MIXER_PARAMS) {
        Scr_Errorf(kInst, "Please ensure light logic param number specified is in range 0 - %i\n",
                   CSCR_MIXER_PARAMS - 1);
        return;
    }
    ReadParam(1, &mixer->params[param], "Mixer logic parameter specified is of an invalid type.");
}

void CScr_SetMixerL2RRampSpeed(scr_entref_t entref)
{
    // Despite the name the value is a time in seconds and not a rate: 2 makes the ramp last 2000
    // ms, and a larger value makes it slower. 0 switches at once.
    if (CScrMixer *mixer = Mixer(entref))
        mixer->rampLeftToRight = NonNegative(Scr_GetFloat(kInst, 0));
}

void CScr_SetMixerR2LRampSpeed(scr_entref_t entref)
{
    if (CScrMixer *mixer = Mixer(entref))
        mixer->rampRightToLeft = NonNegative(Scr_GetFloat(kInst, 0));
}

void CScr_SetMixerLightIntensityMethod(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    if (!mixer)
        return;
    CScrMixerSide &side = SideArg(mixer, 0);
    // Sets the side's stored level only. The light takes it from a ramp, or from a behaviour that
    // writes while the side is shown. Behaviours that save a base level do so in their first
    // update, so a later change here does not move that base.
    side.intensity = NonNegative(Scr_GetFloat(kInst, 1));
}

void CScr_SetMixerLightColor(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    if (!mixer)
        return;
    CScrMixerSide &side = SideArg(mixer, 0);
    float color[3];
    Scr_GetVector(kInst, 1, color);
    for (int i = 0; i < 3; ++i)
        side.color[i] = color[i];
}

void CScr_SetMixerLightExponent(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    if (!mixer)
        return;
    CScrMixerSide &side = SideArg(mixer, 0);
    const int exponent = Scr_GetInt(kInst, 1);
    // The exponent is kept as the fourth colour component, held within 0 to 100.
    side.color[3] = static_cast<float>(exponent < 0 ? 0 : (exponent > 100 ? 100 : exponent));
}

void CScr_SetMixerLightRadius(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    if (!mixer)
        return;
    CScrMixerSide &side = SideArg(mixer, 0);
    side.radius = NonNegative(Scr_GetFloat(kInst, 1));
}

void CScr_SetMixerLightFovRange(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    if (!mixer)
        return;
    CScrMixerSide &side = SideArg(mixer, 0);
    const float outer = Scr_GetFloat(kInst, 1);
    // The checks come before either angle is stored, so a rejected pair leaves both as they were.
    // With an outer angle of 60, an inner one of 45 passes and 70 is refused; the small tolerance
    // lets equal angles through despite float rounding.
    if (Scr_GetNumParam(kInst) > 2) {
        const float inner = Scr_GetFloat(kInst, 2);
        if (inner < -0.001f || inner >= outer + 0.001f) {
            Scr_ParamError(kInst, 2, "inner fov must be in the range of 0 to outer fov");
            return;
        }
        side.fovInner = inner;
    } else {
        // Without an inner argument the stored one is kept unless the new outer angle is smaller:
        // 45 stays under 60 but comes down to about 30 under 30.
        side.fovInner = side.fovInner < outer + 0.001f ? side.fovInner : outer + 0.001f;
    }
    side.fovOuter = outer;
}

void CScr_SetMixerLightRotateTime(scr_entref_t entref)
{
    // Seconds for one whole turn, so a smaller value spins faster; 0 or less stops new turns from
    // being started.
    if (CScrMixer *mixer = Mixer(entref))
        mixer->spinPeriod = NonNegative(Scr_GetFloat(kInst, 0));
}

void CScr_SetMixerSpinModels(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    if (!mixer)
        return;
    int refEnt = 0;
    if (!CScr_GetEntityArg(0, "setmixerspinmodels: the reference must be a client entity", &refEnt))
        return;
    const int on = CScr_ModelIndexArg(1, mixer->localClientNum, "Spin model '%s' not precached\n", true);
    if (on < 0)
        return;
    const int off = CScr_ModelIndexArg(2, mixer->localClientNum, "Spin model '%s' not precached\n", true);
    if (off < 0)
        return;
    // Nothing is stored until the entity and both models have been accepted, so a failed call
    // leaves the mixer unchanged. A model already showing is not replaced here; the new choice
    // appears at the next change between lit and dark.
    mixer->spinRef = refEnt;
    mixer->spinOnModel = on;
    mixer->spinOffModel = off;
    if (Scr_GetNumParam(kInst) > 3) {
        mixer->spinEffect = Scr_GetInt(kInst, 3);
        const unsigned int tag = Scr_GetNumParam(kInst) > 4 ? Scr_GetConstLowercaseString(kInst, 4) : 0;
        // The new tag gets its reference before the old one is released, so naming the same tag
        // again does not free it in between. Giving an effect without a tag clears the old tag,
        // and then no effect is spawned.
        if (tag)
            SL_AddRefToString(tag);
        if (mixer->spinTag)
            SL_RemoveRefToString(mixer->spinTag);
        mixer->spinTag = tag;
    }
}

void CScr_SetMixerLightModels(scr_entref_t entref)
{
    CScrMixer *mixer = Mixer(entref);
    if (!mixer)
        return;
    int modelEnt = 0;
    const centity_t *model =
        CScr_GetEntityArg(0, "setmixerlightmodels: the model entity must be a client entity", &modelEnt);
    if (!model)
        return;
    int models[2] = {0, 0};
    // Both models are read before either is stored, so a failure on the second does not leave the
    // mixer with half a pair.
    for (int i = 0; i < 2; ++i) {
        models[i] = CScr_ModelIndexArg(1 + i, mixer->localClientNum, "Light model '%s' not precached\n", true);
        if (models[i] < 0)
            return;
    }
    mixer->modelEnt = modelEnt;
    mixer->onModel = models[0];
    mixer->offModel = models[1];
    // Matches the entity to the light's present level straight away; otherwise it would keep its
    // old model until the next crossing of the threshold.
    SetModelEntityModel(mixer, CScr_LightState(LightEntity(mixer)->nextState.lerp).intensity >= kThreshold);
}
