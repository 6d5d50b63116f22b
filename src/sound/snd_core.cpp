/*
 * Brings the shared sound record g_snd up and down and advances it once per update.
 * SND_InitGlobals has to run first, because it clears the record and stamps the magic that
 * SND_Init asserts. SND_Init then resets each part, starts the driver and sets init, which
 * SNDL_Update and SNDL_Shutdown test on entry. An update reads the clock, works out the elapsed
 * time and carries it through faders, pause, room effects and ducks before the voices, which are
 * handed to the driver last. Changes of the global futz play their sounds at the first listener.
 */
#include "sound/snd_core.h"

#include <cstring>

#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/sd_driver.h"
#include "sound/snd_asset_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_commands.h"
#include "sound/snd_tables.h"
#include "sound/snd_util.h"
#include "sound/snd_voice_params.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"
#include "universal/com_zero_pages.h"

// Zeroed at compile time, so init reads 0 even before SND_InitGlobals has run.
constinit SndGlobals g_snd{};

SndProfileScope::SndProfileScope(const char *label)
{
    PIXBeginNamedEvent(0, label);
}

// Ending the event here closes it on early returns too, such as the one in SNDL_Update when sound
// is off.
SndProfileScope::~SndProfileScope()
{
    PIXEndNamedEvent();
}

bool SND_Active()
{
    return g_snd.init != 0;
}

bool SND_IsInitialized()
{
    return g_snd.init != 0;
}

bool SND_IsEnabled()
{
    return g_snd.init != 0;
}

void SND_CheckGlobals()
{
    // The magic is compared only while init is set, since the record holds no stamp before
    // SND_InitGlobals.
    if (g_snd.init && g_snd.magic != SND_GLOBALS_MAGIC)
        Com_Error(ERR_DROP, "The sound globals have been overwritten %x\n", g_snd.magic);
}

void SND_InitGlobals()
{
    ASSERT(!g_snd.init);
    ASSERT((Sys_IsMainThread()));
    // Wipes the whole record, so the stamp and the ids below must be written after it.
    Com_ZeroPages(&g_snd, sizeof(g_snd));
    g_snd.magic = SND_GLOBALS_MAGIC;
    g_snd.defaultId = SND_HashName("default");
    g_snd.sideChainDuck = g_snd.defaultId;
    SND_InitBankGlobals();
    SND_RegisterDvars();
    SND_RegisterBoatDvars();
}

void SND_Init()
{
    ASSERT(!g_snd.init && g_snd.magic == SND_GLOBALS_MAGIC);
    SND_InitQueues();
    SND_ResetEntState();
    SND_ResetVoices();
    g_snd.timescale = 1.0f;
    g_snd.timescaleAmount = 1.0f;
    // Value equals goal and the rate is 0: full volume with no fade running.
    g_snd.masterFade = SndFader{1.0f, 1.0f, 0.0f};
    g_snd.game.scriptTimescale = 1.0f;
    g_snd.game.voiceVolume = g_snd.game.musicVolume = g_snd.game.sfxVolume = 1.0f;
    g_snd.game.masterVolume = g_snd.game.cinematicVolume = 1.0f;
    g_snd.globalFutz[0] = g_snd.globalFutz[1] = SND_HashName("no_gfutz");
    // Here and in the futz loop slots, -1 means that no loop is playing.
    g_snd.globalFutzLoopPlayback = -1;
    g_snd.currentFutz = g_snd.defaultId;
    for (int32_t &slot : g_snd.futzLoopPlayback)
        slot = -1;
    SND_ResetDucks();
    for (SndListener &listener : g_snd.listeners) {
        memset(&listener, 0, sizeof(listener));
        // Identity axes give a listener a valid orientation before its first real one arrives.
        listener.axis[0][0] = listener.axis[1][1] = listener.axis[2][2] = 1.0f;
    }
    SND_ResetSeeds();
    SND_ResetRoomEffects();
    // Sets the base for the first SNDL_Update; left at 0, its dt would span the whole clock value.
    g_snd.time = Sys_Milliseconds();
    SD_Init();
    // Set last, so SND_Active turns true only after every reset and the driver start.
    g_snd.init = 1;
}

void SNDL_Shutdown()
{
    if (!g_snd.init)
        return;
    // Voices are stopped while the driver still runs. The magic stays in place, so SND_Init may be
    // called again afterwards.
    SND_StopAllVoices();
    SD_Shutdown();
    SND_ShutdownOcclusion();
    g_snd.init = 0;
}

// ---------------------------------------------------------------------------------------------
// The frame update
// ---------------------------------------------------------------------------------------------

static void SND_UpdatePause()
{
    const uint32_t paused = (g_snd.game.pausedByGame || g_snd.pauseRequest) ? 1 : 0;
    if (paused == g_snd.paused)
        return;
    g_snd.paused = paused;
    if (paused) {
        for (int i = 0; i < SND_MAX_VOICES; ++i) {
            // Voices whose alias is not pauseable play on, and their times are not shifted on
            // resume.
            if (!SND_IsVoiceFree(i) && SND_AliasIsPauseable(g_snd.voice[i].alias))
                g_snd.voice[i].paused = 1;
        }
        g_snd.pauseTime = g_snd.time;
        return;
    }
    // Paused voices keep their remaining start delay and time to their end.
    const int32_t pausedFor = g_snd.time - g_snd.pauseTime;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        SndVoice &voice = g_snd.voice[i];
        if (SND_IsVoiceFree(i) || !voice.paused)
            continue;
        // With a pause at 5000 and a resume at 8000, an end time of 9000 becomes 12000: 4000 ms
        // remain, as before the pause.
        voice.startTime += pausedFor;
        voice.endTime += pausedFor;
        voice.paused = 0;
    }
    SND_ShiftDuckTimes(pausedFor);
    g_snd.pauseTime = 0;
}

static void SND_UpdatePrimeQueue()
{
    if (g_snd.paused)
        return;
    for (SndPrimeEntry &entry : g_snd.primeQueue) {
        // An id of 0 marks an empty slot. At game time 20000 an entry for 20800 is primed now with
        // a lead of 800, while one for 21000 waits.
        if (!entry.id || entry.time >= g_snd.game.gameTime + 1000)
            continue;
        // An id that matches no alias list is taken as a script id and translated.
        const uint32_t listId = SND_FindAliasListById(entry.id) ? entry.id : SND_GetAliasIdFromScriptId(entry.id);
        SD_PrimeAliasList(listId, entry.time - g_snd.game.gameTime);
        entry = SndPrimeEntry{};
    }
}

static void SND_UpdateCinematicCount()
{
    uint32_t count = 0;
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (!SND_IsVoiceFree(i) && SND_AliasIsCinematic(g_snd.voice[i].alias))
            ++count;
    }
    // The flag is only raised here; an unchanged count leaves both it and the change time alone.
    if (count != g_snd.cinematicCount) {
        g_snd.cinematicChanged = 1;
        g_snd.cinematicChangeTime = g_snd.time;
    }
    g_snd.cinematicCount = count;
}

static void SND_UpdateFutzState()
{
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        // One voice still above the threshold keeps the current futz; the reset needs all of them
        // to be below it.
        if (!SND_IsVoiceFree(i) && g_snd.voice[i].futzLevel > SND_EPSILON)
            return;
    }
    g_snd.currentFutz = g_snd.defaultId;
    g_snd.futzLevel = 0.0f;
}

static void SND_UpdateVoices(float dt)
{
    int64_t start = Sys_GetPerformanceCounter();
    // Kept apart from start, which restarts for each pass, so that the total covers all three.
    const int64_t first = start;
    SND_UpdateVoicePositions();
    g_snd.timingUsec[SND_TIMING_VOICE_POSITION] = SND_UsecSince(start);
    start = Sys_GetPerformanceCounter();
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        if (!SND_IsVoiceFree(i))
            SND_UpdateVoice(i, dt);
    }
    g_snd.timingUsec[SND_TIMING_VOICE_VOICE] = SND_UsecSince(start);
    start = Sys_GetPerformanceCounter();
    for (int i = 0; i < SND_MAX_VOICES; ++i) {
        // Tested again, so a voice freed during the pass before is not passed to the driver.
        if (!SND_IsVoiceFree(i))
            SD_VoiceUpdate(i);
    }
    g_snd.timingUsec[SND_TIMING_VOICE_DRIVER] = SND_UsecSince(start);
    g_snd.timingUsec[SND_TIMING_VOICE] = SND_UsecSince(first);
}

void SNDL_Update()
{
    const SndProfileScope profile("SNDL_Update");
    if (!g_snd.init)
        return;
    const int64_t updateStart = Sys_GetPerformanceCounter();
    SNDL_DevTools();
    if (!SND_FindDuck(g_snd.defaultId))
        Com_Error(ERR_DROP, "Default sound assets not found. Check for sound related linker error\n");
    const int now = Sys_Milliseconds();
    const int dt = now - g_snd.time;
    // Everything below works with the new time; the developer tools above still saw the previous
    // one.
    g_snd.time = now;
    ++g_snd.frame;
    SND_BankUpdate();
    const float f = Dvar_GetFloatOr(snd_timescale_filter, 0.07f);
    const float a = g_snd.timescaleAmount;
    // Moves a fraction f of the way to the target at each update, whatever dt is. With f 0.07,
    // amount 1, script timescale 0.5 and a current value of 1, the result is 0.965. An amount of 0
    // makes the target 1.
    g_snd.timescale = f * (g_snd.game.scriptTimescale * a + (1.0f - a)) + (1.0f - f) * g_snd.timescale;
    uint32_t listeners = 0;
    for (const SndListener &listener : g_snd.listeners)
        listeners += listener.active ? 1 : 0;
    g_snd.listenerCount = listeners;
    SND_UpdateCinematicCount();
    SND_UpdateFutzState();
    SND_FaderUpdate(&g_snd.masterFade, static_cast<float>(dt) / 1000.0f);
    SND_UpdatePause();
    SD_PreUpdate();
    SND_UpdateRoomEffects(dt);
    SND_UpdatePrimeQueue();
    int64_t start = Sys_GetPerformanceCounter();
    SND_UpdateOcclusion();
    g_snd.timingUsec[SND_TIMING_OCCLUSION] = SND_UsecSince(start);
    start = Sys_GetPerformanceCounter();
    SND_DuckUpdate(static_cast<float>(dt) / 1000.0f);
    g_snd.timingUsec[SND_TIMING_DUCK] = SND_UsecSince(start);
    SND_UpdateVoices(static_cast<float>(dt) / 1000.0f);
    g_snd.timingUsec[SND_TIMING_UPDATE] = SND_UsecSince(updateStart);
}

// ---------------------------------------------------------------------------------------------
// Global futz
// ---------------------------------------------------------------------------------------------

uint32_t SND_GetGlobalFutzId()
{
    const char *override = snd_gfutz_override ? Dvar_GetString(snd_gfutz_override) : "";
    // A non-empty override wins over both slots; after it slot 0 wins over slot 1.
    if (override && *override)
        return SND_HashName(override);
    const uint32_t none = SND_HashName("no_gfutz");
    for (uint32_t id : g_snd.globalFutz) {
        if (id != none)
            return id;
    }
    return none;
}

static void SND_PlayAtListener(uint32_t aliasId, int32_t *playbackId)
{
    const int32_t id = SND_PlayCoreAlias(aliasId, 1.0f, SND_WORLD_ENT_HANDLE, g_snd.listeners[0].origin, 0, nullptr,
                                         nullptr, false, false, 1.0f, 0.25f, 1.0f, 0.1f);
    if (playbackId)
        *playbackId = id;
}

void SND_SetGlobalFutz(uint32_t id, int slot)
{
    if (g_snd.listenerCount > 1 || slot < 0 || slot > 1)
        return;
    // Compares the futz in effect, not the slot. While slot 0 holds a futz, a new id in slot 1 is
    // stored but changes no sound.
    const SndFutz *before = SND_FindFutz(SND_GetGlobalFutzId());
    g_snd.globalFutz[slot] = id;
    const SndFutz *after = SND_FindFutz(SND_GetGlobalFutzId());
    if (!before || !after || before->id == after->id)
        return;
    SND_PlayAtListener(before->stopAlias, nullptr);
    SNDL_StopPlayback(g_snd.globalFutzLoopPlayback);
    // Cleared before the new loop starts, so the old id cannot be stopped twice.
    g_snd.globalFutzLoopPlayback = -1;
    SND_PlayAtListener(after->loopAlias, &g_snd.globalFutzLoopPlayback);
    SND_PlayAtListener(after->startAlias, nullptr);
}

static const dvar_t *snd_boat_using_lerp_rpm;
static const dvar_t *snd_boat_lerp_rpm;

void SND_RegisterBoatDvars()
{
    Dvar_RegisterFloat("snd_boat_current_rpm", 2.5f, 0.0f, 10.0f, 0x80, "scalar value for boat engine");
    snd_boat_using_lerp_rpm = Dvar_RegisterBool("snd_boat_using_lerp_rpm", false, 0x80, "scalar value for boat rpm");
    snd_boat_lerp_rpm = Dvar_RegisterFloat("snd_boat_lerp_rpm", 0.8f, 0.0f, 4.0f, 0x80, "scalar value for boat rpm");
}

bool SND_BoatUsingLerpRpm()
{
    // The pointer is null until SND_RegisterBoatDvars has run; the answer is then false, the
    // registered default.
    return snd_boat_using_lerp_rpm && Dvar_GetBool(snd_boat_using_lerp_rpm);
}

float SND_BoatLerpRpm()
{
    return Dvar_GetFloatOr(snd_boat_lerp_rpm, 0.8f);
}
