/*
 * Turns player state into HUD drawing, one call per widget and frame. The health widgets read the
 * next snapshot's player state, while the sprint meter and the stance text read the predicted one.
 * Trail, pulse, overlay and stance timers live in CgHudGlobals between frames, so those draw
 * functions also advance the animation they show. Several widgets take their opacity from the time
 * their window group was last shown and stop early at zero. Callers hand in a colour that some
 * widgets change in place. The reset and clear functions bring stored state back in line after a
 * death, a restart or a jump in time.
 */
#include "cgame_mp/cg_playerstatus_mp.h"

#include <algorithm>

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_state.h"
#include "bgame/bg_sprint.h"
#include "bgame/bg_weapon_state.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_killcam.h"
#include "client/cl_draw.h"
#include "client/cl_keys.h"
#include "ui/ui_draw.h"
#include "ui/ui_fonts.h"
#include "ui/ui_text.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_drawtools.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "ui/ui_values.h"
#include "demo/demo_camera.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

// At this pm_type the health fraction is 0 whatever the stats say, and the sprint meter keeps its
// full colour.
constexpr int kPmDead = 10;
// The window groups whose last showing starts the widgets' fades.
constexpr int kHealthNotify = 0;
constexpr int kStanceNotify = 4;
constexpr int kSprintNotify = 7;

// Null until a next snapshot exists; callers treat that as nothing to draw. A non-null result also
// proves that the client's globals exist.
const player_state_t *NextSnapPlayerState(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && cgameGlob->nextSnap ? &cgameGlob->nextSnap->ps : nullptr;
}

// The widget fades out after its window group was last shown (the shown time is 0 once the group
// has faded and hidden).
float FadeAlpha(int localClientNum, const char *fadeDvar, float fallback, int notifyKind)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int startTime = cgameGlob ? cgameGlob->menuNotifyTime[notifyKind] : 0;
    const float seconds = CG_DvarFloat(fadeDvar, fallback);
    // The dvar holds seconds and the last argument is the same span in milliseconds; rounding
    // rather than truncating turns 1.7 into 1700.
    return CG_GetHudFadeAlpha(localClientNum, seconds, startTime, static_cast<int>(std::lround(seconds * 1000.0f)));
}

// The bounds s0 and s1 select a horizontal slice of the picture. A bar that passes its own
// fraction as the slice is cropped as it shortens instead of being squeezed.
void DrawRect(int localClientNum, const rectDef_s *rect, float x, float w, float s0, float s1, const float *colour,
              const Material *material)
{
    CL_DrawStretchPic(ScrPlace_GetView(localClientNum), x, rect->y, w, rect->h, rect->horzAlign, rect->vertAlign, s0,
                      0.0f, s1, 1.0f, colour, material);
}

// The red segment that shows recently lost health shrinks toward the bar after a frame's wait.
void UpdateHealthTrail(CgHudGlobals *hud, int clientNum, float fraction, int frameTime)
{
    // When the view moves to another client, the trail snaps to that client's health, so the
    // difference between two players does not show up as damage.
    if (clientNum != hud->healthTrailClientNum) {
        hud->healthTrailClientNum = clientNum;
        hud->healthTrailFraction = fraction;
        hud->healthTrailDelay = 1;
        return;
    }
    // Health that rose or stayed level pulls the trail along and arms the wait again for the next
    // loss.
    if (hud->healthTrailFraction <= fraction) {
        hud->healthTrailFraction = fraction;
        hud->healthTrailDelay = 1;
        return;
    }
    // The wait is armed with 1 millisecond, so a frame of 1 ms or more uses it up and the
    // shrinking starts on the frame after it.
    if (hud->healthTrailDelay) {
        hud->healthTrailDelay -= frameTime;
        if (hud->healthTrailDelay < 0)
            hud->healthTrailDelay = 0;
        return;
    }
    // The rate is per millisecond: a 16 ms frame takes off 0.0192 of the bar, and a full bar would
    // drain in about 833 ms.
    hud->healthTrailFraction -= static_cast<float>(frameTime) * 0.0012f;
    if (fraction >= hud->healthTrailFraction) {
        hud->healthTrailFraction = fraction;
        hud->healthTrailDelay = 1;
    }
}

// The overlay's pulse peaks by pulse count; after the fourth pulse the overlay holds its alpha.
constexpr float kOverlayPulsePeaks[4] = {1.0f, 1.0f, 1.0f, 0.3f};
// Must not exceed the length of the peak table, since the pulse count indexes it directly below
// this bound.
constexpr int kOverlayPulses = 4;

// Interpolates linearly from the start alpha to the target over the running step. A step from 0 to
// 1 lasting 150 ms gives 0.5 after 75 ms; once the duration has passed, or when it is 0, the
// target itself is the result.
float HealthOverlayAlpha(const CgHudGlobals *hud, int time)
{
    // If the clock stands before the start of the step, the elapsed time counts as 0 and the
    // overlay holds the start alpha.
    int elapsed = time - hud->healthOverlayFadeStart;
    if (elapsed < 0)
        elapsed = 0;
    float alpha = hud->healthOverlayToAlpha;
    if (hud->healthOverlayFadeDuration > 0 && elapsed < hud->healthOverlayFadeDuration)
        alpha = static_cast<float>(elapsed) / static_cast<float>(hud->healthOverlayFadeDuration) *
                    (hud->healthOverlayToAlpha - hud->healthOverlayFromAlpha) +
                hud->healthOverlayFromAlpha;
    ASSERT(alpha >= 0.0f && alpha <= 1.0f);
    return Clamp01(alpha);
}

// With a duration of 0 the alpha is the end value at once, without a fade. The last health returns
// to full so that the first reading below the start threshold counts as a fresh loss.
void ResetHealthOverlay(CgHudGlobals *hud)
{
    hud->healthOverlayActive = 0;
    hud->healthOverlayToAlpha = CG_DvarFloat("hud_healthOverlay_phaseEnd_toAlpha", 0.0f);
    hud->healthOverlayFadeDuration = 0;
    hud->healthOverlayPhase = 0;
    hud->healthOverlayPulseCount = 0;
    hud->healthOverlayLastHealth = 1.0f;
}

// Advances the overlay by at most one step per call. A pulse has three phases, each setting a new
// target alpha and duration, and HealthOverlayAlpha fills in the frames between them.
void UpdateHealthOverlayPulse(CgHudGlobals *hud, float health, int time)
{
    const float start = CG_DvarFloat("hud_healthOverlay_pulseStart", 0.66f);
    // Both conditions matter: with the default start of 0.66, a drop from 0.8 to 0.7 changes
    // nothing, while one from 0.5 to 0.4 notes a new damage time and returns the pulses to the
    // first peak.
    if (health < hud->healthOverlayLastHealth && health < start) {
        hud->healthOverlayDamageTime = time;
        hud->healthOverlayPulseCount = 0;
    }
    hud->healthOverlayLastHealth = health;
    // A step runs to its end before the next phase or the stop below is considered. The last
    // health is stored before this return, so a loss during a step is still noticed.
    if (time < hud->healthOverlayFadeStart + hud->healthOverlayFadeDuration)
        return;
    // Starting and stopping use different thresholds. With the defaults, pulsing begins below 0.66
    // and goes on until health is above 0.9, so health hovering near one value does not switch it
    // on and off.
    if (health < start || hud->healthOverlayActive) {
        hud->healthOverlayActive = 1;
        // The old target becomes the new start, which keeps the alpha continuous from step to
        // step. Once the pulses are used up, start and target are equal and the alpha stays flat.
        hud->healthOverlayFromAlpha = hud->healthOverlayToAlpha;
        hud->healthOverlayFadeStart = time;
        const int count = hud->healthOverlayPulseCount;
        if (count >= 0 && count < kOverlayPulses) {
            const float peak = kOverlayPulsePeaks[count];
            const int phaseOne = CG_DvarInt("hud_healthOverlay_phaseOne_pulseDuration", 150);
            const int phaseTwo = CG_DvarInt("hud_healthOverlay_phaseTwo_pulseDuration", 320);
            const int phaseThree = CG_DvarInt("hud_healthOverlay_phaseThree_pulseDuration", 400);
            switch (hud->healthOverlayPhase) {
            case 0:
                hud->healthOverlayToAlpha = Clamp01(peak);
                hud->healthOverlayFadeDuration = phaseOne;
                hud->healthOverlayPhase = 1;
                break;
            case 1:
                hud->healthOverlayToAlpha =
                    Clamp01(CG_DvarFloat("hud_healthOverlay_phaseTwo_toAlphaMultiplier", 1.0f) * peak);
                hud->healthOverlayFadeDuration = phaseTwo;
                hud->healthOverlayPhase = 2;
                break;
            case 2:
                hud->healthOverlayToAlpha =
                    Clamp01(CG_DvarFloat("hud_healthOverlay_phaseThree_toAlphaMultiplier", 1.0f) * peak);
                hud->healthOverlayFadeDuration = phaseThree;
                hud->healthOverlayPhase = 0;
                // Cycles count as used pulses only near the end of the regeneration pause. With
                // the defaults a cycle lasts 150 + 320 + 400 = 870 ms, so counting starts 8000 -
                // 2610 = 5390 ms after the damage; until then the first peak repeats, and about
                // three cycles remain for the later peaks.
                if (time >= hud->healthOverlayDamageTime + CG_DvarInt("hud_healthOverlay_regenPauseTime", 8000) -
                                3 * (phaseOne + phaseTwo + phaseThree))
                    ++hud->healthOverlayPulseCount;
                break;
            default:
                ASSERT_MSG(false, "Invalid health overlay pulse phase: %i", hud->healthOverlayPhase);
                hud->healthOverlayPhase = 0;
                break;
            }
        }
    }
    // Recovery replaces the step just chosen above with a fade to the end alpha. The current alpha
    // has to be read before the target and the duration are overwritten, or the fade would start
    // from the wrong level.
    if (health > CG_DvarFloat("hud_healthOverlay_pulseStop", 0.9f) && hud->healthOverlayActive) {
        hud->healthOverlayFromAlpha = HealthOverlayAlpha(hud, time);
        hud->healthOverlayActive = 0;
        hud->healthOverlayFadeStart = time;
        hud->healthOverlayToAlpha = CG_DvarFloat("hud_healthOverlay_phaseEnd_toAlpha", 0.0f);
        hud->healthOverlayFadeDuration = CG_DvarInt("hud_healthOverlay_phaseEnd_pulseDuration", 700);
        hud->healthOverlayPhase = 0;
    }
}

const Material *MaterialOrWhite(const Material *material)
{
    return material ? material : Material_Register("white", 7, true, -1);
}

} // namespace

// The result lies in 0 to 1: 30 of 100 gives 0.3, 150 of 100 gives 1, and negative health gives 0.
// A missing player state or a dead player also gives 0, which the callers take as no health to
// show.
float CG_GetHealthFraction(const player_state_t *ps)
{
    if (!ps || ps->pm_type == kPmDead)
        return 0.0f;
    const int health = ps->stats[PS_STAT_HEALTH];
    const int maxHealth = ps->stats[PS_STAT_MAX_HEALTH];
    // The test of the maximum keeps the division below from dividing by zero.
    if (health == 0 || maxHealth == 0)
        return 0.0f;
    const float fraction = static_cast<float>(health) / static_cast<float>(maxHealth);
    if (fraction < 0.0f)
        return 0.0f;
    return fraction > 1.0f ? 1.0f : fraction;
}

// Draws the remaining health first and the lost part directly to its right. The caller's colour is
// changed in place, and its alpha is overwritten even when the bar is fully faded.
void CG_DrawPlayerHealthBar(int localClientNum, const rectDef_s *rect, float *colour, const Material *material)
{
    CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const player_state_t *ps = NextSnapPlayerState(localClientNum);
    if (!hud || !ps || !CG_DvarBool("cg_drawHealth", false))
        return;
    const float fraction = CG_GetHealthFraction(ps);
    const float alpha = FadeAlpha(localClientNum, "hud_fade_healthbar", 2.0f, kHealthNotify);
    colour[3] = alpha;
    // Returning here also leaves the damage trail where it was, since it advances only on frames
    // that get past this test.
    if (alpha == 0.0f)
        return;
    if (fraction > 0.0f) {
        // Above half health red and blue are scaled down: white at 0.75 becomes (0.5, 1, 0.5), and
        // at full health pure green. At or below half only green drops: at 0.25 it is 0.45 + 0.3 =
        // 0.75. For white both formulas meet at 0.5 with the colour unchanged.
        if (fraction > 0.5f) {
            colour[0] *= (1.0f - fraction) * 2.0f;
            colour[2] *= (1.0f - fraction) * 2.0f;
        } else {
            colour[1] = (fraction + 0.2f) * colour[1] + 0.3f;
        }
        DrawRect(localClientNum, rect, rect->x, rect->w * fraction, 0.0f, fraction, colour, material);
    }
    UpdateHealthTrail(hud, ps->clientNum, fraction, cgameGlob->frametime);
    if (hud->healthTrailFraction > fraction) {
        const float red[4] = {1.0f, 0.0f, 0.0f, alpha};
        // The trail continues the bar in position and in texture. With a width of 100, health at
        // 0.5 and the trail at 0.8, it starts 50 from the left and is 30 wide.
        DrawRect(localClientNum, rect, rect->x + rect->w * fraction, (hud->healthTrailFraction - fraction) * rect->w,
                 fraction, hud->healthTrailFraction, red, material);
    }
}

// Draws the panel in the caller's colour and, when health is low enough, the same picture again in
// a fading warning colour on top.
void CG_DrawHealthPulsePanel(int localClientNum, const rectDef_s *rect, const Material *material, float *colour)
{
    CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    const player_state_t *ps = NextSnapPlayerState(localClientNum);
    if (!hud || !ps || !CG_DvarBool("cg_drawHealth", false))
        return;
    const float fade = FadeAlpha(localClientNum, "hud_fade_healthbar", 2.0f, kHealthNotify);
    if (fade == 0.0f)
        return;
    colour[3] = fade;
    DrawRect(localClientNum, rect, rect->x, rect->w, 0.0f, 1.0f, colour, material);
    const float fraction = CG_GetHealthFraction(ps);
    if (fraction == 0.0f)
        return;
    // The rate is the length of a pulse in seconds, so a smaller value pulses faster. With the
    // defaults, full health is not below the injured threshold of 1.0 and gets no pulse.
    float rate;
    if (fraction < CG_DvarFloat("hud_health_startpulse_critical", 0.33f))
        rate = CG_DvarFloat("hud_health_pulserate_critical", 0.5f);
    else if (fraction < CG_DvarFloat("hud_health_startpulse_injured", 1.0f))
        rate = CG_DvarFloat("hud_health_pulserate_injured", 1.0f);
    else
        return;
    const int period = static_cast<int>(std::lround(rate * 1000.0f));
    // The period is the divisor of the pulse below, and a very small rate can round to 0.
    if (period == 0)
        return;
    const int time = CG_GetLocalClientTime(localClientNum);
    // A new pulse begins when the last one is over, and also when time has moved back before its
    // start, which would otherwise give a value above 1.
    if (time < hud->healthPulseStart || hud->healthPulseStart + period < time)
        hud->healthPulseStart = time;
    // Falls from 1 to 0 over the period: 250 ms into a 1000 ms pulse it is 0.75. The cap below
    // keeps the pulse from outshining the fading panel.
    float pulse = static_cast<float>(hud->healthPulseStart + period - time) / static_cast<float>(period);
    if (pulse > fade)
        pulse = fade;
    const float pulseColour[4] = {0.89f, 0.18f, 0.01f, pulse};
    DrawRect(localClientNum, rect, rect->x, rect->w, 0.0f, 1.0f, pulseColour, material);
}

void CG_DrawHealthOverlay(int localClientNum, const rectDef_s *rect, const Material *material, float *colour)
{
    CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    const player_state_t *ps = NextSnapPlayerState(localClientNum);
    if (!hud || !ps)
        return;
    const float health = CG_GetHealthFraction(ps);
    // A dead or missing health value resets the overlay rather than leaving it pulsing, so the
    // next life starts from the idle state.
    if (health == 0.0f) {
        ResetHealthOverlay(hud);
        return;
    }
    const int time = CG_GetLocalClientTime(localClientNum);
    // The state advances before the tests that suppress drawing, so the pulse stays in step with
    // health while the overlay is hidden by a killcam or a camera mode.
    UpdateHealthOverlayPulse(hud, health, time);
    const float alpha = HealthOverlayAlpha(hud, time);
    colour[3] = alpha;
    if (alpha == 0.0f || CG_IsKillCamActive(localClientNum) || Com_SessionMode_IsZombiesGame() ||
        Demo_IsThirdPersonCamera() || Demo_IsFreeCamera())
        return;
    if (ps->eFlags2 & (EF2_REMOTE_CONTROL | EF2_HUD_OFF))
        return;
    DrawRect(localClientNum, rect, rect->x, rect->w, 0.0f, 1.0f, colour, material);
}

void CG_ResetHealthOverlay(CgameGlobals *cgameGlob)
{
    if (!cgameGlob)
        return;
    if (CgHudGlobals *hud = CG_GetHudGlobals(cgameGlob->localClientNum))
        ResetHealthOverlay(hud);
}

void CG_DrawSprintMeterBackground(const rectDef_s *rect, int localClientNum, const Material *material, float *colour)
{
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    if (!hud)
        return;
    const float fade = FadeAlpha(localClientNum, "hud_fade_sprint", 1.7f, kSprintNotify);
    if (fade == 0.0f)
        return;
    // Multiplies the caller's alpha, so a translucent menu colour stays translucent; the health
    // bar replaces the alpha instead.
    colour[3] *= fade;
    DrawRect(localClientNum, rect, rect->x, rect->w, 0.0f, 1.0f, colour, material);
}

// The width shows the sprint time left, and the colour blends between an empty and a full colour.
// The caller's colour serves as output, apart from its alpha when the player is dead.
void CG_DrawSprintMeter(const Material *material, float *colour, const rectDef_s *rect, int localClientNum)
{
    const CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    if (!hud || !ps)
        return;
    const float fade = FadeAlpha(localClientNum, "hud_fade_sprint", 1.7f, kSprintNotify);
    if (fade == 0.0f)
        return;
    const int maxSprint = BG_GetMaxSprintTime(ps);
    // The maximum divides both fractions below, so a player without sprint time gets no meter.
    if (maxSprint <= 0)
        return;
    const int time = CG_GetLocalClientTime(localClientNum);
    const float left = static_cast<float>(PM_GetSprintLeft(ps, time)) / static_cast<float>(maxSprint);
    if (left <= 0.0f)
        return;
    float full[4], empty[4];
    const dvar_t *fullDvar = CG_FindDvar("cg_sprintMeterFullColor");
    const float fallbackFull[4] = {0.8f, 0.8f, 0.8f, 0.8f};
    if (fullDvar)
        Dvar_GetColor(fullDvar, full);
    else
        Vec4Copy(fallbackFull, full);
    // Copies three components, so the alpha passed in by the caller survives.
    if (ps->pm_type == kPmDead) {
        Vec3Copy(full, colour);
    } else {
        // While sprinting the colour follows the same remainder as the width. Otherwise it comes
        // from PM_GetSprintLeftAtEnd, so the bar can refill while its colour keeps to that other
        // value; at 0 or less the disabled colour is used unblended.
        const int remaining = PM_IsSprinting(ps) ? PM_GetSprintLeft(ps, time) : PM_GetSprintLeftAtEnd(ps);
        const dvar_t *emptyDvar = CG_FindDvar(remaining > 0 ? "cg_sprintMeterEmptyColor"
                                                                : "cg_sprintMeterDisabledColor");
        const float fallbackEmpty[4] = {0.7f, 0.5f, 0.2f, 0.8f};
        if (emptyDvar)
            Dvar_GetColor(emptyDvar, empty);
        else
            Vec4Copy(fallbackEmpty, empty);
        // Half the sprint time with the fallback colours gives (0.75, 0.65, 0.5, 0.8), midway
        // between empty and full.
        const float t = remaining > 0 ? static_cast<float>(remaining) / static_cast<float>(maxSprint) : 0.0f;
        for (int i = 0; i < 4; ++i)
            colour[i] = empty[i] + (full[i] - empty[i]) * t;
    }
    colour[3] *= fade;
    DrawRect(localClientNum, rect, rect->x, rect->w * left, 0.0f, left, colour, MaterialOrWhite(material));
}

namespace {

constexpr int kProneBlockedMsec = 1500;
constexpr int kStanceHintMsec = 3000;
// One more than the longest list below, so each list ends in a null entry; FirstBoundCommand stops
// at this count as well.
constexpr int kStanceCandidates = 6;

// The order is shared: it indexes the command lists, the hint strings and the current stance
// computed in CG_DrawStanceText, so the tables must change together.
enum StanceLine { STANCE_LINE_STAND, STANCE_LINE_CROUCH, STANCE_LINE_PRONE, STANCE_LINES };

// The commands that move from the current stance to each line's stance, the first bound one
// counts; null ends a list.
const char *const kStanceCommands[3][STANCE_LINES][kStanceCandidates] = {
    // standing
    {{nullptr}, {"gocrouch", "togglecrouch", "lowerstance", "+movedown"}, {"goprone", "+prone"}},
    // crouched
    {{"+gostand", "raisestance", "+moveup"}, {nullptr}, {"goprone", "lowerstance", "toggleprone", "+prone"}},
    // prone
    {{"+gostand", "toggleprone"}, {"gocrouch", "togglecrouch", "raisestance", "+movedown", "+moveup"}, {nullptr}},
};

const char *const kStanceHintReferences[STANCE_LINES] = {"PLATFORM_STANCEHINT_STAND", "PLATFORM_STANCEHINT_CROUCH",
                                                         "PLATFORM_STANCEHINT_PRONE"};

// List order is priority, because the search stops at the first command with a key. Null means
// that the stance is the current one or that none of its commands is bound, and the line is left
// out.
const char *FirstBoundCommand(int localClientNum, const char *const *commands)
{
    for (int i = 0; i < kStanceCandidates && commands[i]; ++i) {
        if (Key_IsCommandBound(localClientNum, commands[i], 0))
            return commands[i];
    }
    return nullptr;
}

void DrawProneBlocked(int localClientNum, CgHudGlobals *hud, const player_state_t *ps, int time, const Font *font,
                      const float *colour, float textScale, int textStyle)
{
    // A new warning starts only after the last one has ended, so a flag that stays set does not
    // keep pushing the end time forward and the blink can run its course.
    if ((ps->pm_flags & 0x1000) && hud->proneBlockedEndTime < time)
        hud->proneBlockedEndTime = time + kProneBlockedMsec;
    if (time >= hud->proneBlockedEndTime)
        return;
    const char *text =
        UI_TranslateString(BG_WeaponBlocksProne(ps->weapon) ? "CGAME_PRONE_BLOCKED_WEAPON" : "CGAME_PRONE_BLOCKED");
    // The time left, as a share of 1500 ms, maps to 540 degrees, and the absolute sine turns that
    // into three flashes. It starts and ends at 0 and peaks for instance with 1250 ms left, at 450
    // degrees.
    const float blink =
        std::fabs(std::sin(static_cast<float>(hud->proneBlockedEndTime - time) * 0.00066666666f * 540.0f *
                           (static_cast<float>(M_PI) / 180.0f)));
    const float shade[4] = {colour[0], colour[1], colour[2], blink};
    const float width = static_cast<float>(UI_TextWidth(localClientNum, text, 0, font, textScale));
    // Half the text width to the left of the anchor centres the line whatever the translation's
    // length.
    UI_DrawText(ScrPlace_GetView(localClientNum), text, 0x7FFFFFFF, font, -(width * 0.5f),
                CG_DvarFloat("cg_hudProneY", -160.0f), 7, 3, textScale, shade, textStyle, localClientNum);
}

} // namespace

void CG_DrawStanceText(const Font *font, int localClientNum, const rectDef_s *rect, float *colour, float textScale,
                       int textStyle)
{
    CgHudGlobals *hud = CG_GetHudGlobals(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!hud || !cgameGlob)
        return;
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    const float fade = FadeAlpha(localClientNum, "hud_fade_stance", 1.7f, kStanceNotify);
    if (fade == 0.0f)
        return;
    const int time = cgameGlob->time;
    const bool hints = CG_DvarBool("cg_hudStanceHintPrints", false);
    const int stanceBits = ps->pm_flags & 3;
    // With the hints off the time is cleared but the stance is still tracked below, so switching
    // them on does not by itself look like a stance change.
    if (!hints)
        hud->stanceHintTime = 0;
    else if (stanceBits != hud->stanceBits)
        hud->stanceHintTime = time;
    hud->stanceBits = stanceBits;

    // The compass menu's width, which the media registration took from the HUD menus.
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const float compassWidth = cgs ? cgs->compassWindow[2] : 0.0f;
    // Moves the text with the compass: size 1 leaves it in place, and size 1.5 with a menu width
    // of 100 shifts it by 0.5 * 100 * 0.7 = 35.
    const float x = (CG_DvarFloat("compassSize", 1.0f) - 1.0f) * compassWidth * 0.7f + rect->x;
    // Drawn ahead of the hint test, so the warning appears even with the hints switched off.
    DrawProneBlocked(localClientNum, hud, ps, time, font, colour, textScale, textStyle);
    if (!hints || time >= hud->stanceHintTime + kStanceHintMsec)
        return;

    // Bit 1 is tested first, so prone wins if both bits are set. The result selects the row of
    // kStanceCommands.
    const int stance = (ps->pm_flags & 1) ? 2 : (ps->pm_flags & 2) ? 1 : 0;
    const char *commands[STANCE_LINES] = {};
    int lines = 0;
    for (int line = 0; line < STANCE_LINES; ++line) {
        commands[line] = FirstBoundCommand(localClientNum, kStanceCommands[stance][line]);
        lines += commands[line] ? 1 : 0;
    }
    // Full for the first two seconds after the change, then falling over the last one: 2500 ms
    // after it the value is 0.5. The widget's own fade can lower it further.
    const float alpha =
        std::min({1.0f, static_cast<float>(hud->stanceHintTime - time + kStanceHintMsec) * 0.001f, fade});
    const float shade[4] = {colour[0], colour[1], colour[2], alpha};
    const float lineHeight = static_cast<float>(UI_TextHeight(font, textScale));
    // Keeps the block centred for its number of lines. Two lines start here; with a line height of
    // 10, one line starts 5 lower and three start 6.5 higher.
    float y = rect->y + rect->h * 0.5f - 1.5f;
    if (lines == 1)
        y += lineHeight * 0.5f;
    else if (lines == 3)
        y -= lineHeight * 0.5f + 1.5f;
    for (int line = 0; line < STANCE_LINES; ++line) {
        if (!commands[line])
            continue;
        char keys[256];
        UI_GetKeyBindingName(localClientNum, commands[line], keys, sizeof(keys));
        const char *text = UI_FormatWithStringArg(UI_TranslateString(kStanceHintReferences[line]), keys);
        UI_DrawText(ScrPlace_GetView(localClientNum), text, 0x7FFFFFFF, font, rect->w + x, y, rect->horzAlign,
                    rect->vertAlign, textScale, shade, textStyle, localClientNum);
        y += lineHeight + 1.5f;
    }
}

float CG_DamageMarkerAngle(float viewYaw, float hitYaw)
{
    // Subtracting the nearest whole turn leaves the shortest way round: view 10 and hit 350 give
    // -340, which becomes 20.
    const float u = (viewYaw - hitYaw) * (1.0f / 360.0f);
    // Half turns round away from zero; keep them at -180 so the range stays [-180, 180).
    float wrapped = (u - std::round(u)) * 360.0f;
    // View 0 and hit 180 come out as 180 and are moved to -180, the value that view 180 and hit 0
    // give directly.
    if (wrapped >= 180.0f)
        wrapped -= 360.0f;
    return wrapped;
}

void CG_DrawDamageDirectionMarkers(const float *colour, const rectDef_s *rect, int localClientNum,
                                   const Material *material)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || Demo_IsFreeCamera())
        return;
    const int iconTime = CG_DvarInt("cg_hudDamageDirectionalIconTime", 1000);
    // The icon time is also the divisor of the fade below, so 0 has to end here.
    if (iconTime <= 0)
        return;
    const int time = CG_GetLocalClientTime(localClientNum);
    // The view direction is flattened, so looking up or down does not turn the markers.
    vec3_t viewDir = {cgameGlob->refdef.viewaxis[0][0], cgameGlob->refdef.viewaxis[0][1], 0.0f};
    Vec3Normalize(viewDir);
    const float viewYaw = Vec3ToYaw(viewDir);
    // The directional hit events keep the markers: when and where each hit came from.
    for (const cg_hit_indicator_t &marker : cgameGlob->hitIndicators) {
        // A time of 0 marks an unused slot; older markers are skipped here without being cleared.
        if (!marker.time || time >= marker.time + iconTime)
            continue;
        vec3_t dir = {marker.origin[0] - cgameGlob->refdef.vieworg[0], marker.origin[1] - cgameGlob->refdef.vieworg[1],
                      marker.origin[2]};
        Vec3Normalize(dir);
        const float angle = CG_DamageMarkerAngle(viewYaw, Vec3ToYaw(dir));
        // Opacity falls linearly with age: with a 1000 ms icon time, a hit 250 ms old is drawn at
        // 0.75.
        float markerColour[4] = {colour[0], colour[1], colour[2],
                                 1.0f - static_cast<float>(time - marker.time) / static_cast<float>(iconTime)};
        // Markers share one rectangle and differ only in rotation and opacity, so hits from
        // several sides appear around the same centre.
        CL_DrawStretchPicRotatedST(ScrPlace_GetView(localClientNum), rect->x, rect->y, rect->w, rect->h,
                                  rect->horzAlign, rect->vertAlign, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, -angle, markerColour,
                                  material);
    }
}

// Needed when time jumps back: a marker from the future would have a negative age, so it would
// stay up too long with an alpha above 1. Zeroing it makes the slot read as unused.
void CG_ClearDamageMarkersAfter(int localClientNum, int time)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    for (cg_hit_indicator_t &marker : cgameGlob->hitIndicators) {
        if (marker.time > time)
            marker = {};
    }
}

void CG_DrawClock(const rectDef_s *secondRect, const rectDef_s *rect, int localClientNum, const float *colour)
{
    if (!NextSnapPlayerState(localClientNum))
        return;
    const ScreenPlacement *placement = ScrPlace_GetView(localClientNum);
    // The face and the hands are stacked pictures of one size, told apart by material and angle.
    // The size comes from secondRect and the alignment from rect; draw order puts the face
    // underneath.
    auto hand = [&](const char *name, float angle) {
        CG_DrawRotatedPic(placement, 0.0f, 0.0f, secondRect->w, secondRect->h, rect->horzAlign, rect->vertAlign, angle,
                          colour, Material_Register(name, 7, true, -1));
    };
    hand("watch_face", 0.0f);
    qtime_s now{};
    Com_RealTime(&now, true);
    // An hour is 30 degrees and the minutes add their share: 15:30 gives 15.5 * 30 = 465, which
    // points the same way as 105. The other hands move in steps of 6 degrees.
    hand("watch_hour", std::round((static_cast<float>(now.tm_min) / 60.0f + static_cast<float>(now.tm_hour)) * 30.0f));
    hand("watch_minute", std::round(static_cast<float>(now.tm_min) * 6.0f));
    hand("watch_second", std::round(static_cast<float>(now.tm_sec) * 6.0f));
}

void CG_ClearHealthOverlayState(int localClientNum)
{
    if (CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum))
        CG_ResetHealthOverlay(cgameGlob);
    // Runs even when the client's globals are missing and the overlay reset is skipped.
    CG_StopBurning(localClientNum);
}
