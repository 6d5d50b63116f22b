/*
 * Plays the first-person weapon animations of each local client from the animation numbers in the
 * player state. CG_RegisterWeaponAnims fills the client's animation list from the weapon's names;
 * WeaponRunXModelAnims then poses the aim animations and compares each hand's number with the one
 * last handled in viewModelInfo_t. A changed number, a changed weapon or a forced call leads
 * through RunLeftHand or RunRightHand to CG_StartWeaponAnim, which weights one slot up and fades
 * others out. The rate is the clip's length divided by the time the weapon allows, adjusted by
 * perks. The list must be registered and the model object and tree built before animations run,
 * and CG_FreeViewModel takes them down in the reverse order.
 */
#include <cstddef>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_item_touch.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_animtrees.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame/cg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_random.h"
#include "universal/memtrack.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

// The view-model list's indexes, by the weapon file's animation keys.
enum : int {
    // These values index szXAnims and kAnimTimes, so they cannot be renumbered alone. The gaps are
    // slots reached by adding to a named one: kLowReadyIn + 2 is 40, the low-ready out animation,
    // and kCrawlIn + 5 is 49, the crawl out animation.
    kIdle = 1, kEmptyIdle = 2, kFireIntro = 3, kFire = 4, kHoldFire = 5, kLastShot = 6, kFlourish = 7,
    kRechamber = 8, kMelee = 9, kMelee1 = 10, kMelee2 = 11, kMelee3 = 12, kMeleeEmpty = 13, kMeleeCharge = 14,
    kMeleeChargeEmpty = 15, kReload = 16, kReloadEmpty = 18, kReloadStart = 19, kReloadEnd = 20, kReloadQuick = 21,
    kReloadQuickEmpty = 22, kRaise = 23, kFirstRaise = 24, kDrop = 25, kAltRaise = 26, kAltDrop = 27,
    kQuickRaise = 28, kQuickDrop = 29, kEmptyRaise = 30, kEmptyDrop = 31, kSprintIn = 32, kSprintLoop = 33,
    kSprintOut = 34, kSprintEmptyIn = 35, kSprintEmptyLoop = 36, kSprintEmptyOut = 37, kLowReadyIn = 38,
    kContFireIn = 41, kCrawlIn = 44, kCrawlEmptyIn = 50, kDeploy = 56, kBreakdown = 57, kDetonate = 58,
    kNightVisionWear = 59, kNightVisionRemove = 60, kAdsFire = 61, kAdsLastShot = 62, kAdsFireIntro = 63,
    kAdsRechamber = 64, kDtpIn = 65, kDtpLoop = 66, kDtpOut = 67, kDtpEmptyIn = 68, kDtpEmptyLoop = 69,
    kDtpEmptyOut = 70, kSlideIn = 71, kMantle = 72, kSprintCamera = 73, kDtpInCamera = 74, kDtpLoopCamera = 75,
    kDtpOutCamera = 76, kMantleCamera = 77, kFireLeft = 78, kLastShotLeft = 79, kIdleLeft = 81,
    kEmptyIdleLeft = 82, kReloadEmptyLeft = 83, kReloadLeft = 84,
};

// One past the last slot, so it matches no slot in the loops that spare or skip the left hand's
// current animation.
constexpr int kNoLeftAnim = CG_VIEWMODEL_ANIMS;
// Strips the toggle bit to get the plain animation number. The handled numbers are compared with
// the bit still in, so flipping it makes the same number count as new and play again.
constexpr int kToggleMask = ~WEAP_ANIM_TOGGLEBIT;
constexpr float kAdsBlendTime = 0.1f;
constexpr float kIdleRestartBlend = 0.5f;
constexpr int kInventoryAltMode = 3;
constexpr int kOffhandSlotEquipment = 3;
constexpr int kOffhandSlotSwitchExempt = 4;
constexpr int kPerkMeleeRate = 19;
constexpr int kPerkReloadRate = 20;
constexpr int kPerkTossRate = 21;
constexpr int kPerkSwitchRate = 22;
constexpr int kPerkEquipmentRate = 16;
constexpr int kPerkRechamberRate = 52;
constexpr int kPerkSprintRecovery = 57;
constexpr int kPmFlagsAds = 0x10;
constexpr uint64_t kWeapFlagsNoAds = 2;
constexpr int kOtherFlagsSimulateFire = 2;

using TimeCallback = int (*)(Weapon);

// Where an animation's time comes from: a callback wins, then the definition field, then the
// variant field; none of them plays at rate 1.
struct AnimTimeSource {
    // Byte offset into WeaponDef. The field is read as an int32_t, so only 32-bit integer fields
    // may be named here; the same holds for the variant offset.
    int defOffset;
    int variantOffset;
    TimeCallback callback;
};

// Offset 0 is a real field position, so "no field" has to be a negative value.
constexpr int kNone = -1;
#define DEF_TIME(field) AnimTimeSource{static_cast<int>(offsetof(WeaponDef, field)), kNone, nullptr}
#define VARIANT_TIME(field) AnimTimeSource{kNone, static_cast<int>(offsetof(WeaponVariantDef, field)), nullptr}
#define CALLBACK_TIME(fn) AnimTimeSource{kNone, kNone, fn}
#define NO_TIME AnimTimeSource{kNone, kNone, nullptr}

// Indexed by animation slot, so the order must follow the list exactly. A new slot needs its own
// line even without a time: an entry left out at the end would be zero-filled, and a defOffset of
// 0 is not kNone, so AnimTime would read the first bytes of WeaponDef as a time.
const AnimTimeSource kAnimTimes[CG_VIEWMODEL_ANIMS] = {
    NO_TIME,                            // 0 root
    NO_TIME,                            // 1 idleAnim
    NO_TIME,                            // 2 emptyIdleAnim
    NO_TIME,                            // 3 fireIntroAnim
    NO_TIME,                            // 4 fireAnim
    DEF_TIME(holdFireTime),             // 5 holdFireAnim
    NO_TIME,                            // 6 lastShotAnim
    DEF_TIME(fireTimeSecond),           // 7 flourishAnim
    DEF_TIME(rechamberTime),            // 8 rechamberAnim
    DEF_TIME(meleeTime),                // 9 meleeAnim
    DEF_TIME(meleeTime),                // 10 meleeAnim1
    DEF_TIME(meleeTime),                // 11 meleeAnim2
    DEF_TIME(meleeTime),                // 12 meleeAnim3
    DEF_TIME(meleeTime),                // 13 meleeAnimEmpty
    DEF_TIME(meleeChargeTime),          // 14 meleeChargeAnim
    DEF_TIME(meleeChargeTime),          // 15 meleeChargeAnimEmpty
    CALLBACK_TIME(BG_GetReloadTime),    // 16 reloadAnim
    NO_TIME,                            // 17 reloadAnimRight
    CALLBACK_TIME(BG_GetReloadEmptyTime), // 18 reloadEmptyAnim
    DEF_TIME(reloadStartTime),          // 19 reloadStartAnim
    DEF_TIME(reloadEndTime),            // 20 reloadEndAnim
    CALLBACK_TIME(BG_GetReloadQuickTime), // 21 reloadQuickAnim
    CALLBACK_TIME(BG_GetReloadQuickEmptyTime), // 22 reloadQuickEmptyAnim
    DEF_TIME(raiseTime),                // 23 raiseAnim
    CALLBACK_TIME(BG_GetFirstRaiseTime), // 24 firstRaiseAnim
    DEF_TIME(dropTime),                 // 25 dropAnim
    CALLBACK_TIME(BG_GetAltRaiseTime),  // 26 altRaiseAnim
    CALLBACK_TIME(BG_GetAltDropTime),   // 27 altDropAnim
    DEF_TIME(quickRaiseTime),           // 28 quickRaiseAnim
    DEF_TIME(quickDropTime),            // 29 quickDropAnim
    DEF_TIME(emptyRaiseTime),           // 30 emptyRaiseAnim
    DEF_TIME(emptyDropTime),            // 31 emptyDropAnim
    DEF_TIME(sprintInTime),             // 32 sprintInAnim
    DEF_TIME(sprintLoopTime),           // 33 sprintLoopAnim
    DEF_TIME(sprintOutTime),            // 34 sprintOutAnim
    DEF_TIME(sprintInTime),             // 35 sprintInEmptyAnim
    DEF_TIME(sprintLoopTime),           // 36 sprintLoopEmptyAnim
    DEF_TIME(sprintOutTime),            // 37 sprintOutEmptyAnim
    DEF_TIME(lowReadyInTime),           // 38 lowReadyInAnim
    DEF_TIME(lowReadyLoopTime),         // 39 lowReadyLoopAnim
    DEF_TIME(lowReadyOutTime),          // 40 lowReadyOutAnim
    DEF_TIME(contFireInTime),           // 41 contFireInAnim
    DEF_TIME(contFireLoopTime),         // 42 contFireLoopAnim
    DEF_TIME(contFireOutTime),          // 43 contFireOutAnim
    DEF_TIME(crawlInTime),              // 44 crawlInAnim
    DEF_TIME(crawlForwardTime),         // 45 crawlForwardAnim
    DEF_TIME(crawlBackTime),            // 46 crawlBackAnim
    DEF_TIME(crawlRightTime),           // 47 crawlRightAnim
    DEF_TIME(crawlLeftTime),            // 48 crawlLeftAnim
    DEF_TIME(crawlOutTime),             // 49 crawlOutAnim
    DEF_TIME(crawlInTime),              // 50 crawlEmptyInAnim
    DEF_TIME(crawlForwardTime),         // 51 crawlEmptyForwardAnim
    DEF_TIME(crawlBackTime),            // 52 crawlEmptyBackAnim
    DEF_TIME(crawlRightTime),           // 53 crawlEmptyRightAnim
    DEF_TIME(crawlLeftTime),            // 54 crawlEmptyLeftAnim
    DEF_TIME(crawlOutTime),             // 55 crawlEmptyOutAnim
    DEF_TIME(deployTime),               // 56 deployAnim
    DEF_TIME(breakdownTime),            // 57 breakdownAnim
    NO_TIME,                            // 58 detonateAnim
    DEF_TIME(nightVisionWearTime),      // 59 nightVisionWearAnim
    DEF_TIME(nightVisionRemoveTime),    // 60 nightVisionRemoveAnim
    NO_TIME,                            // 61 adsFireAnim
    NO_TIME,                            // 62 adsLastShotAnim
    NO_TIME,                            // 63 adsFireIntroAnim
    NO_TIME,                            // 64 adsRechamberAnim
    DEF_TIME(dtpInTime),                // 65 dtp_in
    DEF_TIME(dtpLoopTime),              // 66 dtp_loop
    DEF_TIME(dtpOutTime),               // 67 dtp_out
    DEF_TIME(dtpInTime),                // 68 dtp_empty_in
    DEF_TIME(dtpLoopTime),              // 69 dtp_empty_loop
    DEF_TIME(dtpOutTime),               // 70 dtp_empty_out
    DEF_TIME(slideInTime),              // 71 slide_in
    NO_TIME,                            // 72 mantleAnim
    DEF_TIME(sprintLoopTime),           // 73 sprintCameraAnim
    DEF_TIME(dtpInTime),                // 74 dtpInCameraAnim
    DEF_TIME(dtpLoopTime),              // 75 dtpLoopCameraAnim
    DEF_TIME(dtpOutTime),               // 76 dtpOutCameraAnim
    NO_TIME,                            // 77 mantleCameraAnim
    NO_TIME,                            // 78 fireAnimLeft
    NO_TIME,                            // 79 lastShotAnimLeft
    DEF_TIME(fireTimeSecond),           // 80 flourishAnimLeft
    NO_TIME,                            // 81 idleAnimLeft
    NO_TIME,                            // 82 emptyIdleAnimLeft
    CALLBACK_TIME(BG_GetReloadEmptyTime), // 83 reloadEmptyAnimLeft
    VARIANT_TIME(reloadTime),           // 84 reloadAnimLeft
    NO_TIME,                            // 85 adsUpAnim
    NO_TIME,                            // 86 adsDownAnim
    NO_TIME,                            // 87 adsUpOtherScopeAnim
};

#undef DEF_TIME
#undef VARIANT_TIME
#undef CALLBACK_TIME
#undef NO_TIME

// One entry per local client. The handled fields hold the full number last acted on, toggle bit
// included, or -1 to ask for another look; the current fields hold the slot last started for each
// hand.
viewModelInfo_t s_viewModelInfo[MAX_LOCAL_CLIENTS];

CgameGlobals *Globals(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    return cgameGlob;
}

// The time one play of the animation must last; false when it has no time source.
bool AnimTime(int animIndex, Weapon weapon, float *time)
{
    // The index is not checked here. When no source exists, time is left unwritten, so callers
    // must test the result before they use it.
    const AnimTimeSource &source = kAnimTimes[animIndex];
    if (source.callback) {
        *time = static_cast<float>(source.callback(weapon));
        return true;
    }
    if (source.defOffset != kNone) {
        const WeaponDef *def = BG_GetWeaponDef(weapon);
        int32_t value;
        // Copying the bytes reads the field at a computed offset without casting to an int
        // pointer, which keeps clear of alignment and aliasing trouble.
        std::memcpy(&value, reinterpret_cast<const char *>(def) + source.defOffset, sizeof(value));
        *time = static_cast<float>(value);
        return true;
    }
    if (source.variantOffset != kNone) {
        const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
        int32_t value;
        std::memcpy(&value, reinterpret_cast<const char *>(variant) + source.variantOffset, sizeof(value));
        *time = static_cast<float>(value);
        return true;
    }
    return false;
}

// The sprint loop lasts longer or shorter with the weapon's sprint speed and the camera bob; a
// bob of 0 leaves the time as it is.
float SprintLoopTime(float time, Weapon weapon)
{
    // With sprintScale 1.5, moveSpeedScale 1 and a bob of 0.5 the factor is 1.5 * 0.5 * 1 / 0.5 =
    // 1.5, so a loop of 800 becomes 1200. The test before the division also turns away negative
    // bobs.
    const float bob = CG_DvarFloatOr(player_sprintCameraBob, 0.0f);
    if (!(bob > 0.0f))
        return time;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    return time * (def->sprintScale * 0.5f * def->moveSpeedScale) / bob;
}

// Gives an empty string, not null, for a weapon without a variant, without a name table or without
// that name, so callers can look at the first character at once. The index must lie inside the
// table.
const char *AnimName(Weapon weapon, int animIndex)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    if (!variant || !variant->szXAnims)
        return "";
    const char *name = variant->szXAnims[animIndex];
    return name ? name : "";
}

bool HasAnim(Weapon weapon, int animIndex)
{
    return AnimName(weapon, animIndex)[0] != 0;
}

// The range test relies on the offhand states being consecutive in the weapon state enum; a state
// added between the two ends counts as offhand too.
bool IsOffhandState(int state)
{
    return state >= WEAPON_OFFHAND_INIT && state <= WEAPON_OFFHAND_END;
}

// Also a range over the enum's order: it takes in every state from WEAPON_RELOADING to
// WEAPON_RELOAD_QUICK_EMPTY.
bool IsReloadState(int state)
{
    return state >= WEAPON_RELOADING && state <= WEAPON_RELOAD_QUICK_EMPTY;
}

// Works on a copy, so the weapon's perks never end up in the player state. An unknown weapon
// leaves just the player's own perks.
void PlayerAndWeaponPerks(const player_state_t &ps, Weapon weapon, uint32_t perks[2])
{
    perks[0] = ps.perks[0];
    perks[1] = ps.perks[1];
    if (BG_GetWeaponVariantDef(weapon))
        BG_GetWeaponPerks(weapon, perks);
}

// The perk rate scale of the weapon state, 1 for none. A multiplier of 0 for reloads, rechambers
// and sprint recovery plays those at once; the others must be above 0 (a setting at or below 0
// leaves the rate alone).
float ScaleRateByPerks(const player_state_t &ps, Weapon weapon, float rate)
{
    // The first matching branch decides and multipliers are not combined, so the order of the
    // tests is a priority order.
    uint32_t perks[2];
    PlayerAndWeaponPerks(ps, weapon, perks);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const int state = ps.weaponstate;
    const dvar_t *multiplier = nullptr;
    bool zeroIsInstant = false;
    // Either hand reloading is enough, so while the left hand reloads, an animation started for
    // the right hand gets the reload scale as well.
    if ((IsReloadState(state) || IsReloadState(ps.weaponstateLeft)) && BG_HasPerk(perks, kPerkReloadRate)) {
        multiplier = perk_weapReloadMultiplier;
        zeroIsInstant = true;
    } else if ((state == WEAPON_RECHAMBER_START || state == WEAPON_RECHAMBERING) &&
               BG_HasPerk(perks, kPerkRechamberRate)) {
        multiplier = perk_weapRateMultiplier;
        zeroIsInstant = true;
    } else if (BG_HasPerk(perks, kPerkSwitchRate) && state >= WEAPON_RAISING && state <= WEAPON_DROPPING_ALTSWITCH &&
               def->offhandSlot != kOffhandSlotSwitchExempt) {
        multiplier = perk_weapSwitchMultiplier;
    } else if (BG_HasPerk(perks, kPerkMeleeRate) && state == WEAPON_MELEE_END) {
        multiplier = perk_weapMeleeMultiplier;
    } else if (state == WEAPON_SPRINT_DROP && BG_HasPerk(perks, kPerkSprintRecovery)) {
        multiplier = perk_sprintRecoveryMultiplier;
        zeroIsInstant = true;
    } else if (IsOffhandState(state)) {
        // While an offhand item is in use, its own definition decides between the toss and the
        // equipment multiplier. The held weapon's definition steps in when the offhand weapon is
        // not known.
        const WeaponDef *offhand = BG_GetWeaponVariantDef(ps.offHandWeapon) ? BG_GetWeaponDef(ps.offHandWeapon) : def;
        if (BG_HasPerk(perks, kPerkTossRate) && offhand->offhandSlot != kOffhandSlotEquipment)
            multiplier = perk_weapTossMultiplier;
        else if (BG_HasPerk(perks, kPerkEquipmentRate) && offhand->offhandSlot == kOffhandSlotEquipment)
            multiplier = perk_weapEquipmentUseMultiplier;
    }
    if (!multiplier)
        return rate;
    const float m = Dvar_GetFloat(multiplier);
    // Stands in for a division by zero: at 1000 times the rate a clip of one second is through in
    // a millisecond.
    if (m == 0.0f && zeroIsInstant)
        return 1000.0f;
    // Written as a negated comparison so that a NaN setting also leaves the rate alone.
    if (!(m > 0.0f))
        return rate;
    // The multiplier scales the time, so the rate is divided by it: 0.5 halves the time and
    // doubles the rate.
    return rate / m;
}

// An animation still playing at a weight it has not reached yet: the idle test waits for it.
bool IsNotFading(const XAnimTree_s *tree, int animIndex)
{
    // The result is false just for a slot whose weight is below 1, is at or above its goal and has
    // not entered a new cycle. A weight of 0.4 on its way to 0 gives false, while 0.4 on its way
    // to 1 gives true. A slot the tree holds no info for has nothing to wait for.
    const unsigned int info = XAnimFindInfo(tree, static_cast<unsigned int>(animIndex));
    if (!info)
        return true;
    const XAnimState &state = XAnimGetInfo(info)->state;
    return !(state.weight >= state.goalWeight && state.weight < 1.0f && state.cycleCount <= state.oldCycleCount);
}

// Common form of the goal calls here. Restart is passed as true only for the one slot being
// started; slots being faded out, and the aim slots whose time is set by hand, pass false.
void SetGoal(DObj *obj, int animIndex, float weight, float blendTime, float rate, bool restart)
{
    XAnimSetGoalWeightNoParents(obj, static_cast<unsigned int>(animIndex), weight, blendTime, rate, 0, 0, restart, 0);
}

bool WeaponHasNoAmmo(const player_state_t &ps, Weapon weapon)
{
    return BG_GetTotalAmmo(&ps, weapon) <= 0;
}

// The shared game's climb data of a player state that came from the network: only a known
// transition of a loaded climb list answers.
bool MantleKnown(const player_state_t &ps)
{
    // Mantle_PlaysWeaponAnim and Mantle_GetDuration are called in this code only after this test
    // has passed, since the transition index arrives from outside and is range-checked here.
    return Mantle_GetAnims() && ps.mantleState.transIndex >= 0 && ps.mantleState.transIndex < MANTLE_UP_COUNT;
}

// The result of choosing, kept apart from starting it. If idle is set it wins over anim, while
// camera and stopCameras are carried out in addition to either. A pick left at its defaults starts
// nothing, yet the number still counts as handled.
struct RightHandPick {
    int anim = 0; // 0: nothing to start
    float blend = 0.0f;
    int camera = 0;
    bool stopCameras = false;
    bool idle = false;
};

// The weapon's alternative of an animation when that one is missing.
int OrElse(Weapon weapon, int anim, int fallback)
{
    // The fallback is not checked, so calls are nested to form a chain and 0 ends it. Number 32
    // tries the empty sprint-in, then the normal one, then nothing.
    return HasAnim(weapon, anim) ? anim : fallback;
}

int MeleeAnim(Weapon weapon)
{
    // Counts the melee names present without a gap, and the random pick is made among those. If
    // kMelee1 is named and kMelee2 is not, n is 2 whatever kMelee3 holds, so a weapon must fill
    // these names in order.
    int n = 4;
    if (!HasAnim(weapon, kMelee1))
        n = 1;
    else if (!HasAnim(weapon, kMelee2))
        n = 2;
    else if (!HasAnim(weapon, kMelee3))
        n = 3;
    return kMelee + RandomIntRange(0, n);
}

// The animation of a right-hand number 2 to 67; idle when the number has none.
RightHandPick PickRightHand(const player_state_t &ps, Weapon weapon, int number, bool suppressFire, bool *unknown)
{
    // Only chooses and starts nothing. The unknown flag is written only when it becomes true, so
    // the caller has to clear it first.
    RightHandPick pick;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // With an introFireLength of 3, shots that find introShotsFired at 0, 1 or 2 use the intro
    // animation, and from 3 on the normal one plays.
    const bool intro = ps.introShotsFired < def->introFireLength;
    auto idle = [&pick](float blend = 0.0f) {
        pick.idle = true;
        pick.blend = blend;
    };
    // Numbers 14 to 28 map straight through this table by number - 14, so its order is fixed by
    // the numbers: 17 gives index 3, kReload, and 18 gives index 4, kReloadEmpty.
    static const int kStraight[] = {kDrop,         kRaise,       kFirstRaise, kReload,     kReloadEmpty,
                                    kReloadStart,  kReloadEnd,   kReloadQuick, kReloadQuickEmpty, kAltDrop,
                                    kAltRaise,     kQuickDrop,   kQuickRaise, kEmptyDrop,  kEmptyRaise};
    switch (number) {
    // A suppressed fire number leaves the pick empty, so what is playing goes on undisturbed.
    case 2: if (!suppressFire) pick.anim = intro ? kFireIntro : kFire; break;
    case 4: if (!suppressFire) pick.anim = kLastShot; break;
    case 5: if (!suppressFire) pick.anim = kLastShotLeft; break;
    case 6: pick.anim = kRechamber; break;
    case 7: if (!suppressFire) pick.anim = intro ? kAdsFireIntro : kAdsFire; break;
    case 8: if (!suppressFire) pick.anim = kAdsLastShot; break;
    case 9: pick.anim = kAdsRechamber; break;
    case 10: pick.anim = MeleeAnim(weapon); break;
    case 11: pick.anim = HasAnim(weapon, kMeleeEmpty) ? kMeleeEmpty : MeleeAnim(weapon); break;
    case 12: pick.anim = kMeleeCharge; break;
    case 13: pick.anim = OrElse(weapon, kMeleeChargeEmpty, kMeleeCharge); break;
    case 29: pick.anim = OrElse(weapon, kSprintIn, 0); break;
    case 30:
    case 33: {
        // The loop is chosen by whether the matching sprint-in is named, not the loop itself. A
        // weapon without a sprint-in therefore stays in idle while sprinting, but its sprint
        // camera can still run.
        const bool empty = number == 33 && HasAnim(weapon, kSprintEmptyIn);
        if (empty)
            pick.anim = kSprintEmptyLoop;
        else if (HasAnim(weapon, kSprintIn))
            pick.anim = kSprintLoop;
        else
            idle();
        if (HasAnim(weapon, kSprintCamera))
            pick.camera = kSprintCamera;
        break;
    }
    case 31:
    case 34:
        if (number == 34 && HasAnim(weapon, kSprintEmptyOut))
            pick.anim = kSprintEmptyOut;
        else
            pick.anim = OrElse(weapon, kSprintOut, 0);
        // The camera loop has no out animation of its own, so leaving the sprint has to stop it
        // explicitly.
        pick.stopCameras = HasAnim(weapon, kSprintCamera);
        break;
    case 32: pick.anim = OrElse(weapon, kSprintEmptyIn, OrElse(weapon, kSprintIn, 0)); break;
    case 35: case 36: case 37:
        // Low-ready animations are used in the zombies game only; elsewhere these numbers mean
        // idle. Number 36 gives kLowReadyIn + 1, slot 39, the loop.
        if (Com_SessionMode_IsZombiesGame())
            pick.anim = OrElse(weapon, kLowReadyIn + number - 35, 0);
        else
            idle();
        break;
    // Used without a name check: 38, 39 and 40 give slots 41, 42 and 43, and a slot the weapon
    // leaves unnamed shows the idle clip that registration put there.
    case 38: case 39: case 40: pick.anim = kContFireIn + number - 38; break;
    case 41: pick.anim = kHoldFire; break;
    case 42: pick.anim = kDetonate; break;
    case 43: pick.anim = kNightVisionWear; break;
    case 44: pick.anim = kNightVisionRemove; break;
    case 45: pick.anim = kDeploy; break;
    case 46: pick.anim = kBreakdown; break;
    case 47: case 48: case 49: {
        // Numbers 47, 48 and 49 give the in, loop and out slots 65, 66 and 67, with cameras 74, 75
        // and 76. The offsets work only while both groups keep that order.
        const int anim = kDtpIn + number - 47;
        if (HasAnim(weapon, anim))
            pick.anim = anim;
        else
            idle();
        pick.camera = OrElse(weapon, kDtpInCamera + number - 47, 0);
        break;
    }
    case 50:
        // The empty dive falls back to the normal one and then to idle. The camera is shared by
        // both variants, so it is looked up separately from the hands.
        pick.anim = OrElse(weapon, kDtpEmptyIn, OrElse(weapon, kDtpIn, 0));
        if (!pick.anim)
            idle();
        pick.camera = OrElse(weapon, kDtpInCamera, 0);
        break;
    case 51: case 52: {
        const int empty = number == 51 ? kDtpEmptyLoop : kDtpEmptyOut;
        const int camera = number == 51 ? kDtpLoopCamera : kDtpOutCamera;
        const int full = number == 51 ? kDtpLoop : kDtpOut;
        if (HasAnim(weapon, empty))
            pick.anim = empty;
        else if (HasAnim(weapon, full))
            pick.anim = full;
        else
            idle();
        pick.camera = OrElse(weapon, camera, 0);
        break;
    }
    case 53:
        if (HasAnim(weapon, kSlideIn))
            pick.anim = kSlideIn;
        else
            idle();
        break;
    case 54:
        // The order of the tests matters: MantleKnown has to accept the transition before the
        // shared climb code is asked about it.
        if (HasAnim(weapon, kMantle) && MantleKnown(ps) && Mantle_PlaysWeaponAnim(&ps)) {
            pick.anim = kMantle;
            pick.camera = OrElse(weapon, kMantleCamera, 0);
        } else {
            idle();
        }
        break;
    case 56: pick.anim = OrElse(weapon, kCrawlIn, 0); break;
    // Numbers 57 to 60 give the directions forward, back, right and left in slots 45 to 48. They
    // blend in, so a change of direction while crawling does not snap, whereas crawl in and out
    // start without a blend.
    case 57: case 58: case 59: case 60:
        pick.anim = OrElse(weapon, kCrawlIn + number - 56, 0);
        pick.blend = kIdleRestartBlend;
        break;
    case 61: pick.anim = OrElse(weapon, kCrawlIn + 5, 0); break;
    case 62: case 63: case 64: case 65: case 66: case 67: {
        const int offset = number - 62;
        // The empty crawl slots mirror the normal ones at the same offsets: number 64 has offset 2
        // and tries slot 52, then slot 46, then nothing. Offsets 1 to 4 are the directions and get
        // the same blend as above.
        pick.anim = OrElse(weapon, kCrawlEmptyIn + offset, OrElse(weapon, kCrawlIn + offset, 0));
        if (offset >= 1 && offset <= 4)
            pick.blend = kIdleRestartBlend;
        break;
    }
    default:
        // Numbers without a case and outside the table are reported through the flag and play
        // idle, so an unexpected number from the player state still leaves the weapon in a defined
        // pose.
        if (number >= 14 && number <= 28) {
            pick.anim = kStraight[number - 14];
            break;
        }
        *unknown = true;
        idle();
        break;
    }
    return pick;
}

bool IsSimulatedFireNumber(int number)
{
    // Takes in 3, which IsFireNumber leaves out: a simulated shot can make number 3 run again, but
    // 3 is never suppressed.
    return (number >= 2 && number <= 5) || number == 7 || number == 8;
}

bool IsFireNumber(int number)
{
    return number == 2 || number == 4 || number == 5 || number == 7 || number == 8;
}

// The idle test: an animation still blending towards full weight keeps playing; number 0 then
// waits, number 1 restarts idle over a blend. False when nothing is to start.
bool IdleTestPasses(const XAnimTree_s *tree, int first, int last, int skip, int number, int *handled)
{
    // Handled becomes -1 as soon as one slot is still blending, so the next call sees a difference
    // from the player state's number and comes back here. The skip slot lets one hand ignore what
    // the other is playing; -1 matches no slot.
    for (int anim = first; anim <= last; ++anim) {
        if (anim == skip || IsNotFading(tree, anim))
            continue;
        *handled = -1;
        if (number == 0)
            return false;
    }
    return true;
}

void RunLeftHand(int localClientNum, const player_state_t &ps, viewModelInfo_t *info, Weapon weapon, bool force,
                 bool suppressFire)
{
    // The full number, toggle bit included, is what gets stored as handled; the masked one only
    // selects the case.
    const int full = ps.weapAnimLeft;
    const int number = full & kToggleMask;
    DObj *obj = info->viewModelDObj;
    int handled = full;
    switch (number) {
    case 0:
    case 1:
        // Only the left-hand slots are examined, so an animation blending in the right hand does
        // not hold back the left hand's idle.
        if (IdleTestPasses(info->tree, WEAP_ANIM_LEFT_START, WEAP_ANIM_LEFT_END, -1, number, &handled))
            CG_StartIdleAnimLeft(localClientNum, &ps, weapon, obj, number == 1 && !force ? kIdleRestartBlend : 0.0f,
                                 force);
        break;
    case 2:
        if (!suppressFire)
            CG_StartWeaponAnim(localClientNum, weapon, obj, kFireLeft, 0.0f, force);
        break;
    case 4: CG_StartWeaponAnim(localClientNum, weapon, obj, kLastShotLeft, 0.0f, force); break;
    case 17: CG_StartWeaponAnim(localClientNum, weapon, obj, kReloadLeft, 0.0f, force); break;
    case 18: CG_StartWeaponAnim(localClientNum, weapon, obj, kReloadEmptyLeft, 0.0f, force); break;
    // Other numbers have no left-hand animation. Forgetting the current slot means the next start
    // for the right hand no longer spares it and fades it out.
    default: info->currentAnimLeft = kNoLeftAnim; break;
    }
    info->handledAnimLeft = handled;
}

void RunRightHand(int localClientNum, const player_state_t &ps, viewModelInfo_t *info, Weapon weapon, bool force,
                  bool suppressFire)
{
    CgameGlobals *cgameGlob = Globals(localClientNum);
    const int full = ps.weapAnim;
    const int number = full & kToggleMask;
    DObj *obj = info->viewModelDObj;
    int handled = full;
    if (number == 0 || number == 1) {
        // The range runs over the right-hand, camera and left-hand slots, so the left hand's
        // current animation is skipped; otherwise a left-hand reload could keep the right hand
        // from going idle.
        if (!IdleTestPasses(info->tree, 1, WEAP_ANIM_LEFT_END, info->currentAnimLeft, number, &handled)) {
            // Although nothing was started, the weapon is recorded, so it no longer counts as
            // changed on the next call. The -1 in handled is what brings the next call back here.
            info->handledAnimRight = handled;
            cgameGlob->viewModelAnimWeapon = weapon;
            return;
        }
        float blend = number == 1 && !force ? kIdleRestartBlend : 0.0f;
        uint32_t perks[2];
        PlayerAndWeaponPerks(ps, weapon, perks);
        // The faster weapon switch also shortens the blend into idle: a multiplier of 0.5 turns
        // 0.5 into 0.25. A multiplier of 0 or less leaves the blend as it is.
        if (BG_HasPerk(perks, kPerkSwitchRate) && CG_DvarFloatOr(perk_weapSwitchMultiplier, 0.0f) > 0.0f)
            blend *= Dvar_GetFloat(perk_weapSwitchMultiplier);
        cgameGlob->recentFire = 0;
        CG_StartIdleAnim(localClientNum, &ps, weapon, obj, blend, force);
        // Back at idle the weapon is no longer busy: a switch asked for meanwhile stops blocking
        // the cycling, also when no raise follows (an empty weapon that keeps its place).
        CG_ClearWeaponSwitchPending(localClientNum);
    } else {
        bool unknown = false;
        const RightHandPick pick = PickRightHand(ps, weapon, number, suppressFire, &unknown);
        if (unknown)
            Com_Printf(CON_CHANNEL_ANIM, "WeaponRunXModelAnims: Unknown weapon animation %i\n", number);
        if (pick.idle)
            CG_StartIdleAnim(localClientNum, &ps, weapon, obj, pick.blend, force);
        else if (pick.anim)
            CG_StartWeaponAnim(localClientNum, weapon, obj, pick.anim, pick.blend, force);
        // Has to come after the weapon animation, because CG_StartWeaponAnim sends the other slots
        // to 0, camera slots included, and would cancel a camera started before it.
        if (pick.camera)
            CG_StartCameraAnim(localClientNum, weapon, obj, pick.camera, 0.0f);
        if (pick.stopCameras)
            CG_StopCameraAnims(obj);
    }
    info->handledAnimRight = handled;
    cgameGlob->viewModelAnimWeapon = weapon;
}

// A dual-wield weapon's left hand goes back to idle when the right plays one of the animations
// both hands share and no left animation has weight.
void FixLeftIdleAnim(int localClientNum, viewModelInfo_t *info, Weapon weapon)
{
    // Catches the case where the right hand is playing but nothing drives the left, which would
    // leave that hand without a pose. One left slot with any weight is enough to leave things
    // alone, even if it is fading out.
    static const int kShared[] = {kIdle, kEmptyIdle, kFire, kLastShot, kFlourish, kReload, kReloadEmpty};
    bool shared = false;
    for (int anim : kShared)
        shared = shared || info->currentAnimRight == anim;
    if (!shared)
        return;
    for (int anim = WEAP_ANIM_LEFT_START; anim <= WEAP_ANIM_LEFT_END; ++anim) {
        if (XAnimGetWeight(info->tree, static_cast<unsigned int>(anim)) != 0.0f)
            return;
    }
    CG_StartWeaponAnim(localClientNum, weapon, info->viewModelDObj, kIdleLeft, 0.0f, false);
}

// The alternate-mode weapon's base for the attachment lookups of its names.
Weapon AltModeBaseWeapon(Weapon weapon)
{
    // An alternate mode shares its attachments with the weapon it belongs to, so lookups go to
    // that one. The weapon itself is returned when it is not an alternate mode, when the alternate
    // is for aiming only, or when no partner exists.
    if (BG_GetWeaponInventoryType(weapon) != kInventoryAltMode || BG_WeaponAltIsAdsOnly(weapon))
        return weapon;
    const Weapon alt = BG_GetAltWeapon(weapon);
    return BG_GetWeaponIndex(alt) ? alt : weapon;
}

// Treats a missing table and an index outside it alike, so callers need only a null test.
const WeaponAttachmentUnique *UniqueOf(const WeaponVariantDef *variant, int index)
{
    return variant->attachmentUniques && index >= 0 && index < WEAPON_VARIANT_UNIQUES
               ? variant->attachmentUniques[index]
               : nullptr;
}

bool CarriesAttachments(Weapon weapon)
{
    for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n) {
        if (BG_GetWeaponAttachmentField(weapon, n))
            return true;
    }
    return false;
}

// Whether one of the weapon's attachments replaces the animation's name.
bool AttachmentOverridesAnim(Weapon weapon, const WeaponVariantDef *variant, int anim)
{
    // Attachment fields are numbered from 1, and an empty one holds 0 and is skipped. One
    // overriding attachment is enough.
    for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n) {
        const int attachment = BG_GetWeaponAttachmentField(weapon, n);
        if (!attachment)
            continue;
        const WeaponAttachmentUnique *unique = UniqueOf(variant, BG_GetAttachmentUniqueIndex(weapon, variant, attachment));
        if (unique && BG_IsAttachmentUniqueOverridingAnimation(unique, anim))
            return true;
    }
    return false;
}

// The sight and camera rules over the names the list was built from, attachment overrides
// included; an index left unnamed plays the idle leaf and is not checked.
void CheckAnimList(const XAnim_s *anims, const char *const *names)
{
    // Must run after the list has been filled: the loop and bone questions are answered from the
    // built list, while the names decide which slots to ask about and appear in the error text.
    auto named = [names](int anim) { return names[anim] && names[anim][0]; };
    for (int anim : {WEAP_ANIM_ADS_UP, WEAP_ANIM_ADS_DOWN}) {
        // The aim slots are not played but posed, by setting their time to a fraction from 0 to 1
        // at rate 0, so they need a clip with a beginning and an end.
        if (named(anim) && XAnimIsLooped(anims, static_cast<unsigned int>(anim)))
            Com_Error(ERR_DROP, "\x15" "CG_RegisterWeapon: ADS anim [%s] cannot be looping", names[anim]);
    }
    const unsigned int tagCamera = SL_FindString("tag_camera");
    for (int anim = WEAP_ANIM_CAMERA_START; anim <= WEAP_ANIM_CAMERA_END; ++anim) {
        if (!named(anim))
            continue;
        // If the string table has no "tag_camera", no clip can own such a bone, so that counts as
        // missing as well.
        if (!tagCamera || !XAnimHasBone(anims, static_cast<unsigned int>(anim), tagCamera))
            Com_Error(ERR_DROP, "\x15" "CG_RegisterWeapon: Camera anim [%s] missing tag_camera bone", names[anim]);
        // The bone is already known to be present here, so a count of 1 proves it is the only one.
        // More bones would let a camera clip move the weapon or hands along with the view.
        if (XAnimGetBoneCount(anims, static_cast<unsigned int>(anim)) != 1)
            Com_Error(ERR_DROP, "\x15" "CG_RegisterWeapon: Camera anim [%s] can only have a tag_camera bone",
                      names[anim]);
    }
}

} // namespace

void CG_TrackViewModelMemory()
{
    track_static_alloc(s_viewModelInfo, sizeof(s_viewModelInfo), "cg_viewModelArray", TRACK_MISC);
}

viewModelInfo_t *CG_GetViewModelInfo(int localClientNum)
{
    ASSERT(localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS);
    // The entry belongs to this code and lives as long as the program, so callers may keep the
    // pointer but must not free it. Its contents change when the model is freed or registered
    // again.
    return &s_viewModelInfo[localClientNum];
}

int CG_GetViewModelDObjHandle(int localClientNum)
{
    // Each local client gets its own handle counted up from the base, so the handles following the
    // base must stay reserved for the other clients.
    return CG_VIEWMODEL_DOBJ_HANDLE + localClientNum;
}

float CG_GetWeaponAnimRate(int animIndex, int localClientNum, Weapon weapon, const XAnim_s *anims)
{
    ASSERT(animIndex >= 0 && animIndex < CG_VIEWMODEL_ANIMS && anims);
    // The rate makes a clip fit its weapon time: a clip of 1500 ms with a time of 1000 plays at
    // 1.5. Without a time source it plays at its natural speed of 1.
    const float length = static_cast<float>(XAnimGetLengthMsec(anims, static_cast<unsigned int>(animIndex)));
    // Climb animations take their time from the climb in progress instead of the weapon. Outside a
    // known climb, or with a duration of 0 or less, they run at rate 1, which also avoids a
    // division by zero.
    if (animIndex == kMantle || animIndex == kMantleCamera) {
        const player_state_t &ps = Globals(localClientNum)->predictedPlayerState;
        if (!(ps.pm_flags & PMF_MANTLE) || !MantleKnown(ps))
            return 1.0f;
        const int duration = Mantle_GetDuration(&ps);
        return duration > 0 ? length / static_cast<float>(duration) : 1.0f;
    }
    float time;
    if (!AnimTime(animIndex, weapon, &time))
        return 1.0f;
    if (animIndex == kSprintLoop)
        time = SprintLoopTime(time, weapon);
    // Times come from weapon files: a negative one holds the animation still like 0.
    if (!(time > 0.0f))
        return 0.0f;
    return length / time;
}

float CG_GetWeaponAnimStartFraction(int localClientNum, int animIndex, Weapon weapon, const XAnim_s *)
{
    // Only animations that run alongside the weapon timer can be joined midway: the rechambers,
    // slots 16 to 31 for reloads, raises and drops, and the two left-hand reloads. The rest begin
    // at 0.
    const bool right = animIndex == kRechamber || (animIndex >= kReload && animIndex <= kEmptyDrop) ||
                       animIndex == kAdsRechamber;
    const bool left = animIndex == kReloadEmptyLeft || animIndex == kReloadLeft;
    if (!right && !left)
        return 0.0f;
    float time;
    // Without a usable time the action counts as finished, so the clip is shown at its end, and
    // the division further down is never reached with 0.
    if (!AnimTime(animIndex, weapon, &time) || !(time > 0.0f))
        return 1.0f;
    const CgameGlobals *cgameGlob = Globals(localClientNum);
    float remaining = static_cast<float>(right ? cgameGlob->predictedPlayerState.weaponTime
                                               : cgameGlob->predictedPlayerState.weaponTimeLeft);
    // In demo playback the timer is interpolated between two snapshots: 600 and 500 at an
    // interpolation of 0.25 give 575, so the position moves smoothly between them.
    if (Demo_IsPlaying() && cgameGlob->snap && cgameGlob->nextSnap) {
        const player_state_t &from = cgameGlob->snap->ps;
        const player_state_t &to = cgameGlob->nextSnap->ps;
        const float a = static_cast<float>(right ? from.weaponTime : from.weaponTimeLeft);
        const float b = static_cast<float>(right ? to.weaponTime : to.weaponTimeLeft);
        remaining = a + (b - a) * cgameGlob->frameInterpolation;
    }
    // With a time of 2000 and 500 remaining, the position is (2000 - 500) / 2000 = 0.75.
    const float f = (time - remaining) / time;
    // The remaining time is the server's: the position stays inside the animation.
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

void CG_StartWeaponAnim(int localClientNum, Weapon weapon, DObj *obj, int animIndex, float blendTime, bool force)
{
    ASSERT_MSG(animIndex > WEAP_ANIM_VIEWMODEL_START && animIndex < WEAP_ANIM_VIEWMODEL_END,
               "(animIndex > WEAP_ANIM_VIEWMODEL_START) && (animIndex < WEAP_ANIM_VIEWMODEL_END)");
    ASSERT(obj);
    XAnimTree_s *tree = DObjGetTree(obj);
    ASSERT(tree);
    const XAnim_s *anims = XAnimGetAnims(tree);
    const player_state_t &ps = Globals(localClientNum)->predictedPlayerState;
    const float rate = ScaleRateByPerks(ps, weapon, CG_GetWeaponAnimRate(animIndex, localClientNum, weapon, anims));
    // A forced start is for a model that has just been set up or reset while an action is already
    // under way, so it joins at the matching position; an ordinary start begins at 0.
    const float start = force ? CG_GetWeaponAnimStartFraction(localClientNum, animIndex, weapon, anims) : 0.0f;
    viewModelInfo_t *info = CG_GetViewModelInfo(localClientNum);
    const bool dualWield = BG_IsDualWieldWeapon(weapon);
    // Starts at 1 because slot 0 is the root, which must keep its weight for the others to show.
    for (int anim = 1; anim < WEAP_ANIM_VIEWMODEL_END; ++anim) {
        if (anim == animIndex) {
            SetGoal(obj, anim, 1.0f, blendTime, rate, true);
            // Set after the goal call, which asks for a restart; the other way round the restart
            // would come last and the joined position could be lost.
            if (force)
                XAnimSetTime(tree, static_cast<unsigned int>(anim), start, 0);
            continue;
        }
        // Both hands of a dual-wield weapon share one tree, so the slots noted as current are
        // spared; without this, starting one hand's animation would fade out the other's.
        if (dualWield && (anim == info->currentAnimRight || anim == info->currentAnimLeft))
            continue;
        SetGoal(obj, anim, 0.0f, blendTime, 1.0f, false);
    }
    // The slot range tells the hands apart. Camera slots belong to neither hand and leave both
    // records as they were.
    if (animIndex >= WEAP_ANIM_LEFT_START && animIndex <= WEAP_ANIM_LEFT_END)
        info->currentAnimLeft = animIndex;
    else if (animIndex < WEAP_ANIM_CAMERA_START || animIndex > WEAP_ANIM_CAMERA_END)
        info->currentAnimRight = animIndex;
}

void CG_StartCameraAnim(int localClientNum, Weapon weapon, DObj *obj, int animIndex, float blendTime)
{
    ASSERT(animIndex >= WEAP_ANIM_CAMERA_START && animIndex <= WEAP_ANIM_CAMERA_END);
    XAnimTree_s *tree = DObjGetTree(obj);
    // A tree made from another list would give the slot numbers a different meaning, so the tree
    // must belong to this client's list.
    ASSERT(tree && XAnimGetAnims(tree) == CG_GetViewModelInfo(localClientNum)->anims);
    const float rate = CG_GetWeaponAnimRate(animIndex, localClientNum, weapon, XAnimGetAnims(tree));
    // Touches the camera slots only, which lets the weapon animation started just before carry on.
    // At most one camera animation is therefore heading for full weight.
    for (int anim = WEAP_ANIM_CAMERA_START; anim <= WEAP_ANIM_CAMERA_END; ++anim) {
        if (anim == animIndex)
            SetGoal(obj, anim, 1.0f, blendTime, rate, true);
        else
            SetGoal(obj, anim, 0.0f, blendTime, 1.0f, false);
    }
}

void CG_StopCameraAnims(DObj *obj)
{
    // Blend time 0 drops the camera movement at once instead of fading it.
    for (int anim = WEAP_ANIM_CAMERA_START; anim <= WEAP_ANIM_CAMERA_END; ++anim)
        SetGoal(obj, anim, 0.0f, 0.0f, 1.0f, false);
}

void CG_StartIdleAnim(int localClientNum, const player_state_t *ps, Weapon weapon, DObj *obj, float blendTime,
                      bool force)
{
    // The empty idle depends on the weapon's total ammo. If the weapon does not name that clip,
    // the slot holds the normal idle, so no name check is needed.
    CG_StartWeaponAnim(localClientNum, weapon, obj, WeaponHasNoAmmo(*ps, weapon) ? kEmptyIdle : kIdle, blendTime,
                       force);
}

void CG_StartIdleAnimLeft(int localClientNum, const player_state_t *ps, Weapon weapon, DObj *obj, float blendTime,
                          bool force)
{
    // The left hand's ammo is counted on its own weapon, so one hand can show the empty idle while
    // the other does not. The start call still gets the main weapon, whose registration built the
    // list. Without a left weapon the normal left idle plays.
    const Weapon left = BG_GetDualWieldWeapon(weapon);
    const bool empty = BG_GetWeaponIndex(left) && WeaponHasNoAmmo(*ps, left);
    CG_StartWeaponAnim(localClientNum, weapon, obj, empty ? kEmptyIdleLeft : kIdleLeft, blendTime, force);
}

void CG_SetAdsAnims(DObj *obj, int animIndex, int, float adsFraction, Weapon, bool otherScope)
{
    ASSERT(animIndex == WEAP_ANIM_ADS_UP || animIndex == WEAP_ANIM_ADS_DOWN);
    XAnimTree_s *tree = DObjGetTree(obj);
    ASSERT(tree);
    // Weights choose which aim clip is seen, and rate 0 keeps the clips from advancing by
    // themselves, because the times set below are the only thing that moves them.
    if (animIndex == WEAP_ANIM_ADS_UP) {
        SetGoal(obj, WEAP_ANIM_ADS_UP, otherScope ? 0.0f : 1.0f, kAdsBlendTime, 0.0f, false);
        SetGoal(obj, WEAP_ANIM_ADS_UP_OTHER_SCOPE, otherScope ? 1.0f : 0.0f, kAdsBlendTime, 0.0f, false);
        SetGoal(obj, WEAP_ANIM_ADS_DOWN, 0.0f, kAdsBlendTime, 0.0f, false);
    } else {
        SetGoal(obj, WEAP_ANIM_ADS_UP, 0.0f, kAdsBlendTime, 0.0f, false);
        SetGoal(obj, WEAP_ANIM_ADS_UP_OTHER_SCOPE, 0.0f, kAdsBlendTime, 0.0f, false);
        SetGoal(obj, WEAP_ANIM_ADS_DOWN, 1.0f, kAdsBlendTime, 0.0f, false);
    }
    // The fraction comes with the player state: the times stay inside the animations.
    const float f = adsFraction < 0.0f ? 0.0f : (adsFraction > 1.0f ? 1.0f : adsFraction);
    // All three clips get their time, not just the visible one, so they agree during a blend. At a
    // fraction of 0.25 the up clips stand at 0.25 and the down clip at 0.75, which is the same
    // point of the movement seen from the other end.
    XAnimSetTime(tree, WEAP_ANIM_ADS_UP, f, 0);
    XAnimSetTime(tree, WEAP_ANIM_ADS_UP_OTHER_SCOPE, f, 0);
    XAnimSetTime(tree, WEAP_ANIM_ADS_DOWN, 1.0f - f, 0);
}

void WeaponRunXModelAnims(int localClientNum, const player_state_t *ps, viewModelInfo_t *viewModelInfo, bool force)
{
    ASSERT(ps && viewModelInfo && viewModelInfo->viewModelDObj);
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    ASSERT(BG_IsKnownWeapon(weapon)); // the view model is built only for a known weapon
    CgameGlobals *cgameGlob = Globals(localClientNum);
    DObj *obj = viewModelInfo->viewModelDObj;
    const WeaponDef *def = BG_GetWeaponDef(weapon);

    if (def->aimDownSight) {
        // Aiming is shown only with the aim flag set and not blocked by the weapon flag. A reload
        // lowers the sights until its remaining time falls to adsReloadTransTime: with 300, a
        // weaponTime of 800 shows the down clip and 250 shows the up clip again.
        const bool up = (ps->pm_flags & kPmFlagsAds) && !(ps->weapFlags & kWeapFlagsNoAds) &&
                        !(ps->weaponstate == WEAPON_RELOADING && ps->weaponTime > def->adsReloadTransTime);
        const bool otherScope =
            BG_GetWeaponInventoryType(weapon) == kInventoryAltMode && BG_WeaponAltIsAdsOnly(weapon);
        CG_SetAdsAnims(obj, up ? WEAP_ANIM_ADS_UP : WEAP_ANIM_ADS_DOWN, localClientNum, ps->fWeaponPosFrac, weapon,
                       otherScope);
    } else if (HasAnim(weapon, WEAP_ANIM_ADS_DOWN)) {
        // A weapon that cannot aim but names the down clip is held at that clip's end, since
        // fraction 0 gives it the time 1 - 0 = 1.
        CG_SetAdsAnims(obj, WEAP_ANIM_ADS_DOWN, localClientNum, 0.0f, weapon, false);
    }

    // While simulation is on, fire animations follow the client's own simulated shots instead of
    // changes in the player state's number. Offhand states are left out.
    const bool simulating = cg_weaponSimulateFireAnims && Dvar_GetBool(cg_weaponSimulateFireAnims) &&
                            !IsOffhandState(ps->weaponstate) &&
                            ((ps->otherFlags & kOtherFlagsSimulateFire) || cgameGlob->fireSimulated);
    const int leftNumber = ps->weapAnimLeft & kToggleMask;
    const int rightNumber = ps->weapAnim & kToggleMask;
    // A simulated shot reruns the hand even though its number has already been handled, which lets
    // repeated shots with the same number each play.
    const bool leftSimulated = simulating && cgameGlob->leftFireSimulated && IsSimulatedFireNumber(leftNumber);
    const bool rightSimulated = simulating && cgameGlob->rightFireSimulated && IsSimulatedFireNumber(rightNumber);
    // Taken before either hand runs, because RunRightHand overwrites viewModelAnimWeapon; both
    // hands have to see the same answer.
    const bool weaponChanged = weapon.weaponData != cgameGlob->viewModelAnimWeapon.weaponData;

    // The last argument suppresses a fire number that arrives while simulating without a simulated
    // shot for this hand. The number is then marked handled, so the same shot is not shown a
    // second time later.
    if (BG_IsDualWieldWeapon(weapon) &&
        (force || leftSimulated || weaponChanged || ps->weapAnimLeft != viewModelInfo->handledAnimLeft))
        RunLeftHand(localClientNum, *ps, viewModelInfo, weapon, force,
                    simulating && !leftSimulated && IsFireNumber(leftNumber));
    if (force || rightSimulated || weaponChanged || ps->weapAnim != viewModelInfo->handledAnimRight)
        RunRightHand(localClientNum, *ps, viewModelInfo, weapon, force,
                     simulating && !rightSimulated && IsFireNumber(rightNumber));
    // Comes last because it judges the slots and weights that the two runs above have just set.
    if (BG_IsDualWieldWeapon(weapon))
        FixLeftIdleAnim(localClientNum, viewModelInfo, weapon);
}

void CG_ResetViewModelAnims(int localClientNum, const player_state_t *ps, bool force)
{
    viewModelInfo_t *info = CG_GetViewModelInfo(localClientNum);
    // Without a model or tree there is nothing to reset; a model built later gets its animations
    // from its own first run.
    if (!info->viewModelDObj || !info->tree)
        return;
    XAnimClearTreeGoalWeights(info->tree, 0, 0.0f, 0);
    // The clearing begins at the root, so the root's weight has to be restored before idle can
    // show. The handled numbers are not touched here.
    SetGoal(info->viewModelDObj, 0, 1.0f, 0.0f, 1.0f, false);
    const Weapon weapon = BG_GetViewmodelWeapon(ps);
    if (BG_IsKnownWeapon(weapon))
        CG_StartWeaponAnim(localClientNum, weapon, info->viewModelDObj, kIdle, 0.0f, force);
}

void CG_SetViewModelAnimNames(const char *const *rightNames, const char *const *leftNames, XAnim_s *anims)
{
    ASSERT(rightNames && leftNames && anims);
    XAnimReleaseDebugAnimNames(anims);
    // The list is one flat level: the root blends all other slots as its direct children, which is
    // why weights are set slot by slot with no groups in between.
    XAnimBlend(anims, 0, "root", 1, CG_VIEWMODEL_ANIMS - 1, 0);
    for (int anim = 1; anim < CG_VIEWMODEL_ANIMS; ++anim) {
        const bool left = anim >= WEAP_ANIM_LEFT_START && anim <= WEAP_ANIM_LEFT_END;
        const char *const *names = left ? leftNames : rightNames;
        // An unnamed slot gets the idle of the same table, so a left-hand slot falls back to slot
        // kIdle of the left names. No slot is left without a clip unless idle is missing too.
        const char *name = names[anim] && names[anim][0] ? names[anim] : names[kIdle];
        BG_SetXAnimByName(anims, static_cast<unsigned int>(anim), name ? name : "");
    }
}

void CG_RegisterWeaponAnims(viewModelInfo_t *viewModelInfo, Weapon weapon)
{
    ASSERT(viewModelInfo);
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    if (!variant || !variant->szXAnims)
        return;
    const bool dualWield = BG_IsDualWieldWeapon(weapon);
    const Weapon leftWeapon = dualWield ? BG_GetDualWieldWeapon(weapon) : weapon;
    const WeaponVariantDef *leftVariant = BG_GetWeaponVariantDef(leftWeapon);
    const char *idle = variant->szXAnims[kIdle];
    // A single weapon without an idle is passed over quietly and the list stays as it was, whereas
    // a dual-wield weapon without one is an error.
    if (!dualWield && (!idle || !idle[0]))
        return;
    if (!idle || !idle[0]) {
        char name[1024];
        BG_GetWeaponName(weapon, name, sizeof(name));
        Com_Error(ERR_DROP, "\x15" "CG_RegisterWeapon: No idle anim specified for [%s]", name);
        return;
    }
    // The list is created once and refilled for later weapons. A tree keeps pointing at its list,
    // so replacing the list here would leave an existing tree on the old one; the assertion at the
    // end checks this.
    if (!viewModelInfo->anims)
        viewModelInfo->anims = XAnimCreateAnimList("VIEWMODEL", CG_VIEWMODEL_ANIMS, Hunk_AllocXAnimClient);
    // The variant's names, with those the weapon's attachments replace.
    static const char *right[CG_VIEWMODEL_ANIMS];
    const Weapon base = AltModeBaseWeapon(weapon);
    const WeaponVariantDef *baseVariant = BG_GetWeaponVariantDef(base);
    const bool altMode = base.weaponData != weapon.weaponData;
    const WeaponAttachmentUnique *baseUnique =
        variant->ignoreAttachments || !baseVariant ? nullptr : UniqueOf(baseVariant, 0);
    const bool attached = baseUnique && baseVariant->szXAnims && CarriesAttachments(base);
    for (int anim = 0; anim < CG_VIEWMODEL_ANIMS; ++anim) {
        const char *name = variant->szXAnims[anim];
        // In an alternate mode these three slots keep the mode's own names, because attachments
        // are looked up on the base weapon and its overrides would otherwise replace the mode's
        // raise, drop and aim-down clips.
        const bool own = altMode && (anim == kAltRaise || anim == kAltDrop || anim == WEAP_ANIM_ADS_DOWN);
        if (attached && anim > 0 && !own && AttachmentOverridesAnim(base, baseVariant, anim)) {
            // An override with an empty name is ignored, so the variant's own name stays.
            if (const char *over = BG_GetWeaponAnim(base, baseVariant, anim, 0); over && over[0])
                name = over;
        }
        right[anim] = name;
    }
    // Without attachments the base attachment's own list gives the left hand's names.
    const char *const *left = dualWield && leftVariant && leftVariant->szXAnims ? leftVariant->szXAnims
                              : baseUnique && !attached && baseUnique->szXAnims ? baseUnique->szXAnims
                                                                               : right;
    CG_SetViewModelAnimNames(right, left, viewModelInfo->anims);
    // Checking the right-hand names is enough: left names are used only for the left-hand slots,
    // and the checked aim and camera slots lie outside that range.
    CheckAnimList(viewModelInfo->anims, right);
    ASSERT(!viewModelInfo->tree || XAnimGetAnims(viewModelInfo->tree) == viewModelInfo->anims);
}

void CG_SetAdsAnimFull(int animIndex, viewModelInfo_t *viewModelInfo, Weapon)
{
    ASSERT(viewModelInfo && viewModelInfo->viewModelDObj);
    const XAnim_s *anims = viewModelInfo->anims;
    // Equal parts mean the slot was unnamed and holds the idle clip. Posing it would freeze idle
    // at its last frame on top of the playing one, so it is left alone.
    if (animIndex != kIdle && anims &&
        anims->entries[animIndex].u.parts == anims->entries[kIdle].u.parts)
        return;
    SetGoal(viewModelInfo->viewModelDObj, animIndex, 1.0f, 0.0f, 1.0f, false);
    // Time 1 is the end of the clip, so the fully raised or fully lowered pose appears at once
    // without a blend.
    XAnimSetTime(viewModelInfo->tree, static_cast<unsigned int>(animIndex), 1.0f, 0);
}

void CG_SetAdsAnimPose(int localClientNum, viewModelInfo_t *viewModelInfo, const player_state_t *ps, Weapon weapon)
{
    ASSERT(viewModelInfo && ps);
    const CgameGlobals *cgameGlob = Globals(localClientNum);
    if (BG_GetWeaponIndex(cgameGlob->viewModelAnimWeapon) && BG_WeaponAltIsAdsOnly(weapon)) {
        int anim = WEAP_ANIM_ADS_DOWN;
        // During a switch to or from an aim-only alternate mode the sights are already up, so the
        // raised pose is used: the mode itself takes the normal up clip and the main weapon the
        // other scope's. In other states the pose is down.
        if (ps->weaponstate == WEAPON_RAISING_ALTSWITCH || ps->weaponstate == WEAPON_DROPPING_ALTSWITCH)
            anim = BG_GetWeaponInventoryType(weapon) == kInventoryAltMode ? WEAP_ANIM_ADS_UP
                                                                          : WEAP_ANIM_ADS_UP_OTHER_SCOPE;
        CG_SetAdsAnimFull(anim, viewModelInfo, weapon);
        return;
    }
    CG_SetAdsAnimFull(WEAP_ANIM_ADS_DOWN, viewModelInfo, weapon);
}

void CG_FreeViewModel(int localClientNum)
{
    viewModelInfo_t *info = CG_GetViewModelInfo(localClientNum);
    // The order follows who refers to whom: the model object uses the tree and the tree uses the
    // list, so each is released before the thing it depends on.
    Com_SafeClientDObjFree(CG_GetViewModelDObjHandle(localClientNum), localClientNum);
    info->viewModelDObj = nullptr;
    if (info->tree && info->anims) {
        ASSERT(XAnimGetAnims(info->tree) == info->anims);
        XAnimFreeTree(info->tree, Hunk_FreeXAnimClient);
    }
    info->tree = nullptr;
    CG_FreeAnimList(info->anims);
    info->anims = nullptr;
    // With -1 no number counts as handled, so the next model starts its animations on the first
    // run even if the player state's numbers have not changed.
    info->handledAnimRight = -1;
    info->handledAnimLeft = -1;
    info->currentAnimLeft = kNoLeftAnim;
    CG_ClearWeaponInfos(localClientNum);
}

bool CG_ViewModelChanged(int localClientNum, const viewModelInfo_t *viewModelInfo, Weapon weapon)
{
    // A missing list counts as changed, so a freed view model is always built again. The recorded
    // weapon is written when the right hand runs, and until then the answer for a new weapon stays
    // true.
    return !viewModelInfo->anims ||
           weapon.weaponData != Globals(localClientNum)->viewModelAnimWeapon.weaponData;
}

bool CG_WeaponInfoChanged(int localClientNum, const weaponInfo_t *weaponInfo, Weapon weapon, const XModel *hands)
{
    // All three must match for the info to be kept: the weapon index, the hands model and the
    // weapon last animated. The hands are compared by pointer, so the same model at another
    // address counts as a change.
    return !(weaponInfo->weaponIndex == BG_GetWeaponIndex(weapon) && weaponInfo->handsModel == hands &&
             weapon.weaponData == Globals(localClientNum)->viewModelAnimWeapon.weaponData);
}
