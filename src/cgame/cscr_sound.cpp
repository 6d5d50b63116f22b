/*
 * Reads the arguments of the client scripts' sound calls from the script VM, checks or clamps them
 * where needed, and passes them to the sound system or the cgame sound layer; results are pushed
 * back to the VM. Plain builtins work from their arguments alone, while the methods first resolve
 * the entity they are called on and give up when there is none. The loop methods share two fields
 * of that entity, loopSound and loopSoundFade, which outlive the call. Arguments that fail a check
 * end the builtin before its sound call. The ambient package builtin gathers its arguments into
 * one byte record and hands that over last.
 */
#include "cgame/cscr_sound.h"

#include <cmath>
#include <cstring>

#include "cgame/cg_main.h"
#include "cgame/cg_sound.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_methods.h"
#include "cgame/cscr_playback.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "sound/snd_banks.h"
#include "sound/snd_queue.h"
#include "sound/snd_util.h"
#include "cgame/cg_ents_links.h"
#include "clientscript/scr_variable.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;

// Exponent bits all ones: a NaN or an infinity.
bool IsNanOrInf(float value)
{
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined. For example 1.0f is 0x3F800000, which fails the mask test, while infinity is
    // 0x7F800000 and passes it; the sign and mantissa bits play no part.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u;
}

// The playback setters: (handle, value), the value refused with the builtin's text.
void SetPlaybackValue(const char *error, void (*set)(int32_t, float))
{
    const int32_t handle = Scr_GetInt(kInst, 0);
    const float value = Scr_GetRawFloat(kInst, 1);
    // The value is read raw and tested here, so the refusal carries the calling builtin's own
    // text. Infinities are refused with that same text, and the setter is not reached.
    if (IsNanOrInf(value)) {
        Scr_ParamError(kInst, 1, error);
        return;
    }
    set(handle, value);
}

// The reverb priority word; 0 after the raised error.
int PriorityArg(unsigned int index)
{
    // The comparison ignores case. Callers take 0 as "already reported" and must return without
    // touching the reverb.
    const char *word = Scr_GetString(kInst, index);
    if (!I_stricmp(word, "snd_enveffectsprio_level"))
        return 1;
    if (!I_stricmp(word, "snd_enveffectsprio_shellshock"))
        return 2;
    Scr_Error(kInst, "priority must be 'snd_enveffectsprio_level' or 'snd_enveffectsprio_shellshock'\n", false);
    return 0;
}

// Converts a fade argument from seconds to milliseconds. A negative time counts as no fade, so the
// sound system gets 0 or more.
int ReverbFadeArg(unsigned int index)
{
    const int fade = Scr_SecondsToMsec(kInst, index, Scr_GetFloat(kInst, index), true);
    return fade < 0 ? 0 : fade;
}

// Shared by the calls that start and stop a loop emitter, so both read the alias name and the
// position in the same way; only the sound function passed in differs.
void AliasAt(void (*emit)(uint32_t, const float *))
{
    const uint32_t alias = CScr_SoundAliasId(Scr_GetString(kInst, 0));
    float origin[3];
    Scr_GetVector(kInst, 1, origin);
    emit(alias, origin);
}

// The line form of AliasAt: the alias name, then the start and end points of the line, again
// shared by the start and stop builtins.
void AliasAlong(void (*emit)(uint32_t, const float *, const float *))
{
    const uint32_t alias = CScr_SoundAliasId(Scr_GetString(kInst, 0));
    float start[3], end[3];
    Scr_GetVector(kInst, 1, start);
    Scr_GetVector(kInst, 2, end);
    emit(alias, start, end);
}

} // namespace

// Takes the local client and alias, then optionally a position, a volume and a fade. With two
// arguments the sound starts on the world entity with a null origin, volume 1 and no fade.
void CScr_PlaySound()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const unsigned int numParams = Scr_GetNumParam(kInst);
    const uint32_t alias = CScr_SoundAliasId(Scr_GetString(kInst, 1));
    float origin[3] = {0.0f, 0.0f, 0.0f};
    const bool positioned = numParams >= 3;
    if (positioned)
        Scr_GetVector(kInst, 2, origin);
    // Volume is held to 0..1, so a script value of 1.5 plays at 1.
    const float volume = Clamp01(Scr_GetOptionalFloat(kInst, 3, 1.0f));
    int fade = 0;
    // A refused fade ends the call here: no sound starts and no result is pushed.
    if (numParams >= 5 && !CScr_FadeArg(4, "playsound", &fade))
        return;
    Scr_AddInt(kInst, CScr_StartSoundAlias(localClientNum, ENTITYNUM_WORLD, positioned ? origin : nullptr, fade,
                                           volume, alias));
}

void CScr_SoundPlaying()
{
    Scr_AddBool(kInst, SND_IsPlaying(Scr_GetInt(kInst, 0)));
}

void CScr_StopSound()
{
    const int32_t handle = Scr_GetInt(kInst, 0);
    SND_StopPlayback(handle);
}

void CScr_GetPlaybackTime()
{
    Scr_AddInt(kInst, SND_GetPlaybackTime(Scr_GetInt(kInst, 0)));
}

void CScr_GetKnownLength()
{
    int length = 0;
    // A failed lookup sets the length back to 0, so the script gets 0 whatever the call left in
    // the variable.
    if (!SND_GetKnownLength(Scr_GetInt(kInst, 0), &length))
        length = 0;
    Scr_AddInt(kInst, length);
}

void CScr_SetSoundVolume()
{
    SetPlaybackValue("setsoundvolume cannot be NAN.", SND_SetPlaybackAttenuation);
}

void CScr_SetSoundPitch()
{
    SetPlaybackValue("setsoundpitch cannot be NAN.", SND_SetPlaybackPitch);
}

void CScr_SetSoundVolumeRate()
{
    SetPlaybackValue("setsoundvolumerate cannot be NAN.", SND_SetPlaybackAttenuationRate);
}

void CScr_SetSoundPitchRate()
{
    SetPlaybackValue("setsoundpitchrate cannot be NAN.", SND_SetPlaybackPitchRate);
}

void CScr_DeactivateReverb()
{
    const int priority = PriorityArg(0);
    if (!priority)
        return;
    // The fade is optional; without it the effect is dropped with a fade of 0.
    SND_DeactivateEnvironmentEffects(priority, Scr_GetNumParam(kInst) > 1 ? ReverbFadeArg(1) : 0);
}

void CScr_SetReverb()
{
    const int priority = PriorityArg(0);
    if (!priority)
        return;
    const unsigned int numParams = Scr_GetNumParam(kInst);
    const char *room = Scr_GetString(kInst, 1);
    // Everything after the room name may be left out: the defaults are a dry level of 1, a wet
    // level of 0.5 and no fade.
    const float dry = Scr_GetOptionalFloat(kInst, 2, 1.0f);
    const float wet = Scr_GetOptionalFloat(kInst, 3, 0.5f);
    const int fade = numParams > 4 ? ReverbFadeArg(4) : 0;
    SND_SetEnvironmentEffects(priority, room, dry, wet, fade);
}

// The four snapshot builtins differ in the number they pass to SND_SetDuck: 2 here, then 1, 8 and
// 10 below. The first two pass a fixed 1.0, the last two a script value held to 0..1. Keep the
// numbers distinct, as they are what tells the calls apart.
void CScr_SetGroupSnapshot()
{
    SND_SetDuck(2, Scr_GetString(kInst, 0), 1.0f);
}

void CScr_SetAmbientSnapshot()
{
    SND_SetDuck(1, Scr_GetString(kInst, 0), 1.0f);
}

void CScr_SetHealthSnapshot()
{
    const char *name = Scr_GetString(kInst, 0);
    SND_SetDuck(8, name, Clamp01(Scr_GetFloat(kInst, 1)));
}

void CScr_SetLevelFadeSnapshot()
{
    const char *name = Scr_GetString(kInst, 0);
    SND_SetDuck(10, name, Clamp01(Scr_GetFloat(kInst, 1)));
}

void CScr_SetAmbientSideChainDuck()
{
    SND_SetSideChainDuck(Scr_GetString(kInst, 0));
}

void CScr_SetGlobalFutz()
{
    SND_SetGlobalFutz(Scr_GetString(kInst, 0), 0);
}

// Maps x from the range x0..x1 onto y0..y1 in a straight line and holds it at the ends. With 0,
// 10, 100, 200 and x = 2.5 the share is 0.25 and the result 125; x = -3 gives 100 and x = 12 gives
// 200.
void CScr_ScaleSpeed()
{
    const float x0 = Scr_GetFloat(kInst, 0);
    const float x1 = Scr_GetFloat(kInst, 1);
    const float y0 = Scr_GetFloat(kInst, 2);
    const float y1 = Scr_GetFloat(kInst, 3);
    const float x = Scr_GetFloat(kInst, 4);
    if (x <= x0) {
        Scr_AddFloat(kInst, y0);
        return;
    }
    if (x >= x1) {
        Scr_AddFloat(kInst, y1);
        return;
    }
    // x0 < x < x1 here, so the span is not zero; spans too wide for a float give y0.
    const float y = y0 + (x - x0) / (x1 - x0) * (y1 - y0);
    // A NaN fails both range tests above and ends up here, so it also yields y0 and not a NaN in
    // the script.
    Scr_AddFloat(kInst, std::isfinite(y) ? y : y0);
}

void CScr_SoundSetMusicState()
{
    SND_SetMusicState(Scr_GetString(kInst, 0));
}

void CScr_SoundLoopEmitter()
{
    AliasAt(SND_PlayLoopAt);
}

void CScr_SoundStopLoopEmitter()
{
    AliasAt(SND_StopLoopAt);
}

void CScr_SoundLineEmitter()
{
    AliasAlong(SND_PlayLineAt);
}

void CScr_SoundStopLineEmitter()
{
    AliasAlong(SND_StopLineAt);
}

void CScr_SetSoundContext()
{
    const char *name = Scr_GetString(kInst, 0);
    SND_SetContext(name, Scr_GetString(kInst, 1));
}

void CScr_GetSoundName()
{
    // An index without an alias list, or a list without a name, gives the script an empty string,
    // so the result is always a string.
    const SndAliasList *list = SND_GetAliasListByIndex(Scr_GetInt(kInst, 0));
    const char *name = list ? SND_GetAliasListName(list) : nullptr;
    Scr_AddString(kInst, name ? name : "");
}

void CScr_GetSoundCount()
{
    Scr_AddInt(kInst, SND_GetAliasCount());
}

void CScr_IsSoundLoop()
{
    Scr_AddBool(kInst, SND_IsAliasLooping(Scr_GetString(kInst, 0)));
}

void CScr_StopLocalSound()
{
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const uint32_t alias = CScr_SoundAliasId(Scr_GetString(kInst, 1));
    // An alias id of 0 names no sound, so there is nothing to stop. Otherwise the sound is stopped
    // on the entity numbered by the local client's own client number.
    if (!alias)
        return;
    const int entnum = CG_GetClientNum(localClientNum);
    CG_StopSoundAlias(localClientNum, entnum, alias);
}

void CScr_SoundTimeScale()
{
    SND_SetScriptTimescale(Scr_GetFloat(kInst, 0));
}

// --- methods ---

void CScr_PlaySoundMethod(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    const int localClientNum = CScr_GetLocalClientNumArg(0);
    if (localClientNum < 0)
        return;
    const unsigned int numParams = Scr_GetNumParam(kInst);
    const uint32_t alias = CScr_SoundAliasId(Scr_GetString(kInst, 1));
    float origin[3];
    if (numParams == 3)
        Scr_GetVector(kInst, 2, origin);
    else
        std::memcpy(origin, cent->pose.origin, sizeof(origin));
    const float volume = Clamp01(Scr_GetOptionalFloat(kInst, 3, 1.0f));
    // The sound is tied to the entity's number and starts without a fade; this method takes no
    // fade argument.
    Scr_AddInt(kInst, CScr_StartSoundAlias(localClientNum, cent->nextState.number, origin, 0, volume, alias));
}

void CScr_PlayLoopSoundMethod(scr_entref_t entref)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    const char *aliasName = Scr_GetString(kInst, 0);
    int fade = 0;
    if (Scr_GetNumParam(kInst) > 1 && !CScr_FadeArg(1, "playloopsound", &fade))
        return;
    const float *origin = cent->pose.origin;
    // The position is tested before the entity is changed, so a refused call leaves the loop it
    // already had in place.
    if (std::isnan(origin[0]) || std::isnan(origin[1]) || std::isnan(origin[2])) {
        Scr_ParamErrorf(kInst, 0, "playloopsound: entity %d had NaN position %s", cent->nextState.number, aliasName);
        return;
    }
    const uint32_t alias = CScr_SoundAliasId(aliasName);
    // The entity remembers its loop here, which the stop method and the playing test rely on. An
    // alias id of 0 therefore also makes the entity count as having no loop.
    cent->loopSound = alias;
    cent->loopSoundFade = fade;
    Scr_AddInt(kInst, CScr_StartSoundAlias(entref.client, cent->nextState.number, origin, fade, 1.0f, alias));
}

void CScr_StopLoopSoundMethod(scr_entref_t entref)
{
    centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    // Whether a fade was given decides the kind of stop: without one the loop is cut and
    // forgotten, with one it is sent again with a negative fade.
    const bool hasFade = Scr_GetNumParam(kInst) > 0;
    int fade = 0;
    if (hasFade && !CScr_FadeArg(0, "stoploopsound", &fade))
        return;
    if (!cent->loopSound)
        return;
    if (!hasFade) {
        // Stopped on its entity by name: an alias id of 0 reaches no playback to stop.
        CG_StopSoundAlias(entref.client, entref.entnum, cent->loopSound);
        // Cleared only after the stop call, which still needs the id.
        cent->loopSound = 0;
        return;
    }
    // The loop stays set and fades out.
    cent->loopSoundFade = -fade;
    // The sign marks the direction: a fade of 500 ms is stored and sent as -500, whereas
    // playloopsound uses the positive value.
    CScr_PlaySoundAlias(entref.client, cent->nextState.number, cent->pose.origin, -fade, cent->loopSound);
}

// Answers from the remembered alias, not from the sound system. It therefore stays true after a
// stop with a fade, which leaves loopSound set.
void CScr_IsPlayingLoopSoundMethod(scr_entref_t entref)
{
    if (const centity_t *cent = CScr_GetSelf(entref))
        Scr_AddBool(kInst, cent->loopSound != 0);
}

void CScr_SetSoundEntContextMethod(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    const char *name = Scr_GetString(kInst, 0);
    const char *value = Scr_GetString(kInst, 1);
    SND_SetEntContext(CG_MakeSoundEntHandle(entref.client, cent->nextState.number), name, value);
}

void CScr_SetLoopStateMethod(scr_entref_t entref)
{
    const centity_t *cent = CScr_GetSelf(entref);
    if (!cent)
        return;
    const unsigned int numParams = Scr_GetNumParam(kInst);
    const uint32_t alias = CScr_SoundAliasId(Scr_GetString(kInst, 0));
    const float attenuation = Scr_GetFloat(kInst, 1);
    const float pitch = Scr_GetFloat(kInst, 2);
    // A rate the script leaves out is passed on as -1.
    float attenuationRate = -1.0f, pitchRate = -1.0f;
    if (numParams > 3) {
        attenuationRate = Scr_GetRawFloat(kInst, 3);
        if (IsNanOrInf(attenuationRate)) {
            Scr_ParamError(kInst, 1, "attenuationRate cannot be NAN.");
            return;
        }
    }
    if (numParams > 4) {
        pitchRate = Scr_GetRawFloat(kInst, 4);
        if (IsNanOrInf(pitchRate)) {
            Scr_ParamError(kInst, 1, "pitchRate cannot be NAN.");
            return;
        }
    }
    // The order changes here: scripts give attenuation, pitch, then the two rates, while the sound
    // call wants each value followed by its own rate.
    SND_SetLoopState(CG_MakeSoundEntHandle(entref.client, cent->nextState.number), alias, attenuation,
                     attenuationRate, pitch, pitchRate);
}

// --- ambient packages and rooms ---

namespace {

// Layout of the record as filled below: three flag bytes from 0, sixteen 16-bit values at 4..35,
// sixteen bytes at 36..51, the name's hash at 116..119, and the name from 120 to the end.
constexpr int kAmbientRecordSize = 252;
constexpr int kAmbientNameOffset = 120;
constexpr int kAmbientHashOffset = 116;

// The 16 entries of an array argument by index, each an int when defined; false after an error.
bool IntArrayArg(unsigned int index, int32_t values[16], bool present[16])
{
    // Both tests are needed, since other objects are pointers too and only the second one tells an
    // array from them.
    if (Scr_GetType(kInst, index) != VAR_POINTER || Scr_GetPointerType(kInst, index) != VAR_ARRAY) {
        Scr_Errorf(kInst, "Parameter (%s) must be an array", Scr_GetTypeName(kInst, index));
        return false;
    }
    const unsigned int array = Scr_GetObject(kInst, index);
    for (int i = 0; i < 16; ++i) {
        present[i] = false;
        // Missing and undefined entries are no error; they leave present[i] false and values[i]
        // unwritten, so callers must look at present first.
        const unsigned int id = FindArrayVariable(kInst, array, static_cast<unsigned int>(i));
        if (!id)
            continue;
        VariableValue value = Scr_EvalVariable(kInst, id);
        if (value.type == VAR_UNDEFINED)
            continue;
        if (value.type != VAR_INTEGER) {
            // The evaluated value may hold a reference, for example to a string, which has to be
            // released before leaving. Integers hold none.
            Scr_RemoveRefToValue(kInst, &value);
            Scr_Errorf(kInst, "Parameter (%s) must be an array", "ints");
            return false;
        }
        values[i] = value.u.intValue;
        present[i] = true;
    }
    return true;
}

// A name left out gives 0 in place of a hash.
uint32_t OptionalNameHash(unsigned int index)
{
    return Scr_GetNumParam(kInst) > index ? SND_HashName(Scr_GetString(kInst, index)) : 0;
}

} // namespace

void CScr_SetAmbientPackage()
{
    // Starts zeroed, so array entries the script skips stay 0. It is local and handed over only at
    // the end, so an error on the way leaves the current package unchanged.
    uint8_t record[kAmbientRecordSize] = {};
    // The flags are set by exactly 1; 2 or -1 count as off.
    record[0] = Scr_GetInt(kInst, 0) == 1;
    record[1] = Scr_GetInt(kInst, 1) == 1;
    record[2] = Scr_GetInt(kInst, 3) == 1;
    // The room is 252 - 120 = 132 bytes, so a name may have up to 131 characters.
    const char *name = Scr_GetString(kInst, 4);
    // The name must fit its room in the record, terminator included.
    if (std::strlen(name) >= static_cast<size_t>(kAmbientRecordSize - kAmbientNameOffset)) {
        Scr_ParamErrorf(kInst, 4, "ambient package name '%s' is too long", name);
        return;
    }
    int32_t values[16];
    bool present[16];
    if (!IntArrayArg(5, values, present))
        return;
    for (int i = 0; i < 16; ++i) {
        if (!present[i])
            continue;
        // Only the low 16 bits are kept: 65537 is stored as 1.
        const uint16_t value = static_cast<uint16_t>(values[i]);
        std::memcpy(record + 4 + 2 * i, &value, sizeof(value));
    }
    if (Scr_GetNumParam(kInst) > 6) {
        // The two buffers are used again; IntArrayArg resets present for each index, so nothing of
        // the first array carries over.
        if (!IntArrayArg(6, values, present))
            return;
        for (int i = 0; i < 16; ++i) {
            if (present[i])
                record[36 + i] = values[i] == 99 ? 255 : static_cast<uint8_t>(values[i]);
        }
    }
    const uint32_t hash = SND_HashName(name);
    std::memcpy(record + kAmbientHashOffset, &hash, sizeof(hash));
    std::memcpy(record + kAmbientNameOffset, name, std::strlen(name) + 1);
    CG_SetAmbientPackage(0, record, kAmbientRecordSize);
}

void CScr_SetAmbientRoomContextEngine()
{
    const uint32_t hash = SND_HashName(Scr_GetString(kInst, 0));
    const char *type = Scr_GetString(kInst, 1);
    const char *value = Scr_GetString(kInst, 2);
    const bool flag = Scr_GetOptionalInt(kInst, 3, 0) == 1;
    CG_SetAmbientRoomContextEngine(hash, type, value, flag);
}

void CScr_ForceAmbientRoom()
{
    const bool first = Scr_GetInt(kInst, 0) == 1;
    const bool second = Scr_GetInt(kInst, 1) == 1;
    // The room name is optional, and without it a hash of 0 is passed. The package version below
    // reads its arguments the same way.
    CG_ForceAmbientRoom(first, second, OptionalNameHash(2));
}

void CScr_ForceAmbientPackage()
{
    const bool first = Scr_GetInt(kInst, 0) == 1;
    const bool second = Scr_GetInt(kInst, 1) == 1;
    CG_ForceAmbientPackage(first, second, OptionalNameHash(2));
}
