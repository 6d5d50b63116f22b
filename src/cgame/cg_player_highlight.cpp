/*
 * Works out how strongly a player's body glows in infrared or sonar view and returns the render
 * flags for it, 0 meaning no highlight. Both paths write their strength to the same shader
 * constant, "weaponParam0", of the body. Infrared keeps a heat value and a marker effect between
 * frames. Sonar keeps a ring of movement samples in the client info, so its result depends on
 * being called repeatedly, and a body that stays still shows more strongly.
 */
#include "cgame/cg_player_highlight.h"

#include <cmath>

#include "bgame/bg_weapon_props.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_player_queries.h"
#include "cgame/cg_players.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_player_highlight.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_weapon_options.h"
#include "cgame/cg_weapon_queries.h"
#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "EffectsCore/fx_lifecycle.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "qcommon/com_sessionmode.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

constexpr float kSonarSampleRate = 60.0f;
// Smaller ranges count as no sonar, which also keeps the division by the range in SonarSample away
// from zero.
constexpr float kMinSonarRange = 0.001f;

// The highlight strength goes to the body's shader constants.
void SetHighlightParam(centity_t *cent, float value)
{
    GfxShaderConstantSet *set = &cent->scriptLooks.shaderConstants;
    const int slot = R_ShaderConstantSetAddConstant(set, "weaponParam0");
    // A negative slot means the constant could not be added; the strength is then not written.
    if (slot >= 0)
        R_ShaderConstantSetSetX(set, slot, value);
}

int LocalTeam(const CgameGlobals *cgameGlob)
{
    // Without a snapshot or a valid client number the team is 0, which the sonar code does not
    // treat as friendly to anyone.
    if (!cgameGlob->nextSnap)
        return 0;
    const int clientNum = cgameGlob->nextSnap->ps.clientNum;
    return clientNum >= 0 && clientNum < CG_MAX_CLIENTS ? cgameGlob->clientinfo[clientNum].team : 0;
}


// One sample of how fast the body moves, 0 still and 1 at the speed limit (a corpse counts as
// moving at full speed: it never shows).
float SonarSample(const CgameGlobals *cgameGlob, cg_client_info_t *ci, const centity_t *cent, bool isCorpse,
                  bool friendly, float maxSpeed, float range)
{
    const float *origin = cent->pose.origin;
    // 0 at the viewer, 1 at the sonar range and beyond.
    const float d = Clamp01(Vec3Distance(cgameGlob->refdef.vieworg, origin) / range);
    if (isCorpse)
        return 1.0f;
    // Close bodies may move faster before they fade: with the default 2.2 and a factor of 3, the
    // limit is 5.2 at the viewer, 3.7 at half range and 2.2 at full range.
    const float limit = maxSpeed + CG_DvarFloat("cg_sonarAttachmentDistanceFactor", 3.0f) * (1.0f - d);
    // This is the distance covered since the last sample, not a speed per second, so the limit is
    // in units per sample too.
    const float moved = Vec3Distance(ci->sonarLastOrigin, origin);
    // Stored before the friendly return, so the next sample does not measure a jump from an old
    // place.
    Vec3Copy(origin, ci->sonarLastOrigin);
    if (friendly && !CG_DvarBool("cg_sonarAttachmentFadeFriendlies", true))
        return 0.0f;
    // Not capped at 1: one fast sample can outweigh several still ones in the average. A limit of
    // zero or less counts as moving at full speed.
    return limit > 0.0f ? moved / limit : 1.0f;
}

// The average of the samples of the last "cg_sonarAttachmentSpeedDelay" seconds, ending at the
// current slot; at least the current one.
float SonarAverage(const cg_client_info_t *ci)
{
    // The default 0.8 seconds gives 48 samples. The clamp keeps the divisor at 1 or more and stops
    // the walk from reading a slot twice.
    int count = static_cast<int>(CG_DvarFloat("cg_sonarAttachmentSpeedDelay", 0.8f) * kSonarSampleRate);
    count = count < 1 ? 1 : (count > CG_SONAR_SAMPLES ? CG_SONAR_SAMPLES : count);
    float sum = 0.0f;
    int slot = ci->sonarIndex;
    for (int i = 0; i < count; ++i) {
        sum += ci->sonarSamples[slot];
        // Walks back in time and wraps from slot 0 to the end of the ring.
        slot = slot > 0 ? slot - 1 : CG_SONAR_SAMPLES - 1;
    }
    return sum / static_cast<float>(count);
}

// A human turned in the zombies mode shows only after a grace time and fades in from a floor.
float TurnedStrength(const CgameGlobals *cgameGlob, const cg_client_info_t *ci, bool counter, float v)
{
    if (counter)
        return 0.0f;
    // In a demo the time comes from the snapshot rather than from the client's clock.
    const int now = Demo_IsPlaying() && cgameGlob->nextSnap ? cgameGlob->nextSnap->serverTime : cgameGlob->time;
    const float elapsed = static_cast<float>(now - ci->turnedHumanTime) / 1000.0f;
    const float grace = CG_DvarFloat("cg_sonarAttachmentZmTurnedGraceTime", 5.0f);
    if (elapsed < grace)
        return 0.0f;
    const float fadeTime = CG_DvarFloat("cg_sonarAttachmentZmTurnedFadeTime", 0.5f);
    const float minFade = CG_DvarFloat("cg_sonarAttachmentZmTurnedMinFade", 0.4f);
    const float ramp = fadeTime > 0.0f ? std::fmin(1.0f, (elapsed - grace) / fadeTime) : 1.0f;
    // With the defaults and v at 1, the strength is 0.4 when the 5 seconds of grace end, 0.7 a
    // quarter of a second later and 1 after half a second. With v at 0 it stays at 0.4, so a
    // moving body is still seen.
    return (1.0f - minFade) * v * ramp + minFade;
}


constexpr int kFriendlyMarkerEffect = 21; // "weapon/ir_scope/fx_ir_scope_heartbeat" of the media

// The heartbeat on the friendly's upper spine; 0 when the effect, the effects system or the bone
// is missing.
int PlayFriendlyMarker(int localClientNum, const CgameGlobals *cgameGlob, const centity_t *cent, DObj *obj)
{
    const FxEffectDef *def = cgMedia.effects[kFriendlyMarkerEffect];
    const unsigned int tag = SL_FindString("j_spine4");
    uint8_t bone = 0;
    // Starting an effect needs all of these; the 0 returned otherwise reads as no marker, so the
    // caller tries again on its next call.
    if (!def || !obj || !tag || !CG_EffectsRunning(localClientNum) || !DObjGetBoneIndex(obj, tag, &bone))
        return 0;
    return static_cast<int>(FX_PlayEffectOnTag(localClientNum, def, cgameGlob->time, cent->nextState.number, bone));
}

// The glow: full, or fading by the frame time over "cg_InfraredFadeoutTime"; its render flags.
uint32_t InfraredGlow(const CgameGlobals *cgameGlob, centity_t *cent, cg_client_info_t *ci, bool fade)
{
    if (fade) {
        const float fadeTime = CG_DvarFloat("cg_InfraredFadeoutTime", 2000.0f);
        // A frame of 50 ms takes 0.025 off at the default 2000, so full heat lasts 40 such frames.
        // Without a fade time the heat goes at once.
        const float step = fadeTime > 0.0f ? static_cast<float>(cgameGlob->frametime) / fadeTime : 1.0f;
        ci->infraredHeat = Clamp01(ci->infraredHeat - step);
    } else {
        ci->infraredHeat = 1.0f;
    }
    // Cold bodies leave here, before their shader constants are touched.
    if (ci->infraredHeat <= 0.0f)
        return 0;
    uint32_t flags = CG_GetInfraredMaterialFlags();
    // While the heat is partial, this flag is added to those of the infrared material.
    if (ci->infraredHeat < 1.0f)
        flags |= CG_RENDER_FLAG_DRAW_NORMAL_TOO;
    CG_SetWeaponOptionsShaderConstants(CG_GetBodyWeaponPieces(cent->nextState.number),
                                       &cent->scriptLooks.shaderConstants);
    SetHighlightParam(cent, ci->infraredHeat);
    return flags;
}

} // namespace

bool CG_IsZombiesSonarGranted(const CgameGlobals *cgameGlob)
{
    return Com_SessionMode_IsZombiesGame() && cgameGlob->scriptMP.sonarAttachmentEnabled;
}

float CG_GetSonarRange(int localClientNum, const CgameGlobals *cgameGlob)
{
    const Weapon weapon = CG_GetPlayerViewWeapon(&cgameGlob->predictedPlayerState, localClientNum);
    const float range = CG_IsZombiesSonarGranted(cgameGlob) ? CG_DvarFloat("cg_sonarAttachmentMaxDist", 1000.0f)
                                                             : BG_GetMmsMaxDist(weapon);
    // A value that is not finite or is too small becomes 0, which CG_PlayerSonarRenderFlags tests
    // for exactly before it divides by the range.
    return std::isfinite(range) && range >= kMinSonarRange ? range : 0.0f;
}

uint32_t CG_PlayerInfraredRenderFlags(int localClientNum, centity_t *cent, cg_client_info_t *ci, DObj *obj,
                                      bool fade, int)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cent || !ci)
        return 0;
    // Stays false unless this call confirms the marker, so each way of losing the right to one
    // ends in the cleanup below.
    bool keepMarker = false;
    uint32_t flags = 0;
    if (CG_IsInfraredActive(localClientNum)) {
        const bool friendly = CG_IsEntityOnLocalTeam(localClientNum, cent);
        // For friendlies, 0 shows nothing, 1 the marker alone, and 2 or more the marker and the
        // glow. The thermal perk stops the glow but not the marker.
        const int friendlies = CG_DvarInt("cg_infraredFriendlies", 0);
        if (friendly && friendlies > 0) {
            // A marker that ended (its body's instance went with it) is started again.
            if (!cent->infraredMarker || FX_IsEffectGone(localClientNum, static_cast<FxUniqueHandle>(cent->infraredMarker)))
                cent->infraredMarker = PlayFriendlyMarker(localClientNum, cgameGlob, cent, obj);
            keepMarker = true;
        }
        if (!CG_ClientHasPerk(localClientNum, ci->clientNum, CG_PERK_IMMUNE_THERMAL) && (!friendly || friendlies > 1))
            flags = InfraredGlow(cgameGlob, cent, ci, fade);
    }
    // Reached when infrared is switched off, the setting drops or the body is no longer friendly.
    // The handle is cleared even if the effects system is not running, so it is not used again
    // later.
    if (cent->infraredMarker && !keepMarker) {
        if (CG_EffectsRunning(localClientNum))
            FX_ThroughWithEffectHandle(localClientNum, static_cast<FxUniqueHandle>(cent->infraredMarker), false);
        cent->infraredMarker = 0;
    }
    return flags;
}

uint32_t CG_PlayerSonarRenderFlags(int localClientNum, cg_client_info_t *ci, centity_t *cent, bool isCorpse)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !ci || !cent || !cgameGlob->sonarActive)
        return 0;
    // Team 0 is excluded, so two players without a team are not friends.
    const bool friendly = ci->team != 0 && ci->team == LocalTeam(cgameGlob);
    if (friendly && CG_DvarBool("cg_sonarAttachmentHideFriendlies", true))
        return 0;
    // The perk works against other players only. It lowers the speed limit, so slight movement
    // already hides its owner, and dims what is left.
    const bool counter = !friendly && CG_ClientHasPerk(localClientNum, ci->clientNum, CG_PERK_IMMUNE_SONAR);
    const float maxSpeed = counter ? CG_DvarFloat("cg_sonarAttachmentCounterMaxSpeed", 0.2f)
                                   : CG_DvarFloat("cg_sonarAttachmentMaxSpeed", 2.2f);
    const float range = CG_GetSonarRange(localClientNum, cgameGlob);
    if (range == 0.0f)
        return 0;
    const bool paused = Demo_IsPlaying() && Demo_IsPaused();
    // The index is used as a subscript below, so it is brought into range first.
    if (ci->sonarIndex < 0 || ci->sonarIndex >= CG_SONAR_SAMPLES)
        ci->sonarIndex = 0;
    // A paused demo neither records a sample nor moves the index; otherwise the pause would count
    // as standing still and light the body up.
    if (!paused)
        ci->sonarSamples[ci->sonarIndex] = SonarSample(cgameGlob, ci, cent, isCorpse, friendly, maxSpeed, range);
    // Taken before the index moves on, so the sample just written is part of the average.
    const float average = SonarAverage(ci);
    if (!paused)
        ci->sonarIndex = (ci->sonarIndex + 1) % CG_SONAR_SAMPLES;
    float v = Clamp01(1.0f - average);
    // A floor for living bodies: with the setting above 0 they stay faintly visible however fast
    // they move.
    if (!isCorpse)
        v = std::fmax(v, CG_DvarFloat("cg_sonarAttachmentSpeedTimeRatio", 0.0f));
    // Replaces the strength worked out so far, floor included, for a player with a turn time.
    if (ci->turnedHumanTime > 0 && Com_SessionMode_IsZombiesGame())
        v = TurnedStrength(cgameGlob, ci, counter, v);
    // Written as a negated test so that a value that is not a number ends here too.
    if (!(v > 0.0f))
        return 0;
    // Applied after the visibility test, so it dims the colour without deciding whether the body
    // shows.
    if (counter)
        v *= CG_DvarFloat("cg_sonarAttachmentCounterColorMultiplier", 0.02f);
    SetHighlightParam(cent, v);
    return CG_RENDER_FLAG_SONAR_ATTACHMENT;
}

namespace {

constexpr unsigned int kInfraredDefaultMaterial = 128;
// Contains the bit of the default material (128) and one more (256).
constexpr unsigned int kInfraredMaterials = 384;

} // namespace

unsigned int CG_GetInfraredMaterialFlags()
{
    return CG_DvarBool("cg_infraredUseDefaultMaterial", false) ? kInfraredDefaultMaterial : kInfraredMaterials;
}
