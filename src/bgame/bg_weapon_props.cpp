/*
 * Answers questions about a weapon by merging its WeaponDef, its variant and the records of up to
 * three attachments, then uses the same data for damage by distance and for view-model motion. A
 * getter typically reads a base value and hands it, with a pointer to the matching record field,
 * to a small merge helper: first or last differing value, product of scales, or any flag set.
 * Attachments are compared with one global default record, uniques with the weapon's own slot 0
 * record. The bob functions near the end instead take a player state and a phase such as
 * BG_GetBobPhase returns.
 */
#include "bgame/bg_weapon_props.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_penetration.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons.h"
#include "qcommon/dvar.h"
#include "sound/snd_banks.h"

enum : int {
    FIRETYPE_CHARGE = 8,
    HIT_LOCATION_COUNT = 21,
    WEAPON_SOUND_SLOTS = 14,
};

namespace {

// A weapon's attachment records or uniques in field order, stopping at the first missing one.
template <class T, void (*Fill)(Weapon, T *[3])> struct RecordWalk {
    T *records[3];
    int count = 0;

    explicit RecordWalk(Weapon weapon)
    {
        Fill(weapon, records);
        // The bound is tested before the element, so a full set of three never reads past the
        // array. Records after a gap are not visited: with A, null, B the count is 1 and B has no
        // effect on anything that walks this way.
        while (count < 3 && records[count])
            ++count;
    }
    T *const *begin() const { return records; }
    T *const *end() const { return records + count; }
};

using AttachmentWalk = RecordWalk<WeaponAttachment, BG_GetWeaponAttachments>;
using UniqueWalk = RecordWalk<WeaponAttachmentUnique, BG_GetWeaponAttachmentUniques>;

} // namespace

// Slot 0 serves as the reference that the other uniques are measured against. Callers treat a null
// result as "this weapon has no unique overrides" and fall back to the definition or variant.
static WeaponAttachmentUnique *BG_BaseUnique(Weapon weapon)
{
    return BG_GetAttachmentUnique(weapon, 0);
}

// A field counts as set by an attachment when it differs from the same field of the global default
// record. An attachment therefore cannot force the default value itself; it just looks unset. The
// earliest attachment that differs wins: with a default of 0 and attachments holding 0, 40 and 30,
// the result is 40.
template <class T> static T BG_FirstDiffering(Weapon weapon, T value, T WeaponAttachment::*field)
{
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        if (attachment->*field != bg_weaponAttachmentDefault->*field)
            return attachment->*field;
    }
    return value;
}

// Same test as BG_FirstDiffering, but the walk goes on to the end and later attachments replace
// earlier ones: with a default of 0 and attachments holding 0, 40 and 30, the result is 30.
// Swapping one helper for the other changes weapons that carry two competing attachments.
template <class T> static T BG_LastDiffering(Weapon weapon, T value, T WeaponAttachment::*field)
{
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        if (attachment->*field != bg_weaponAttachmentDefault->*field)
            value = attachment->*field;
    }
    return value;
}

static float BG_ScaleProduct(Weapon weapon, float WeaponAttachment::*scale)
{
    // Starting from 1 makes a weapon without attachments come out unscaled. Scales stack, so 0.5
    // and 1.5 give 0.75. A scale must be positive: a zero left in one record would wipe out the
    // whole product.
    float product = 1.0f;
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        ASSERT(attachment->*scale > 0.0f);
        product *= attachment->*scale;
    }
    return product;
}

// The value is scaled by each attachment in turn, then truncated.
static int BG_ScaledTime(Weapon weapon, int value, float WeaponAttachment::*scale)
{
    // The running value stays a float and loses its fraction once, at the end, so rounding does
    // not build up over several attachments: 333 ms with a scale of 0.5 is 166.5 and returns 166.
    // The limit is compared before the cast because converting a float that does not fit an int is
    // undefined.
    float scaled = static_cast<float>(value);
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon))
        scaled *= attachment->*scale;
    // Several large scales could leave the range of a time.
    return scaled < static_cast<float>(WEAPON_MAX_TIME_MS) ? static_cast<int>(scaled) : WEAPON_MAX_TIME_MS;
}

static bool BG_AnyAttachmentFlag(Weapon weapon, uint8_t WeaponAttachment::*flag)
{
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        if (attachment->*flag)
            return true;
    }
    return false;
}

// The definition's flag, else (unless the variant ignores attachments) any attachment's.
static bool BG_FlagOrAttachments(Weapon weapon, bool own, uint8_t WeaponAttachment::*flag, bool honourIgnore)
{
    if (own)
        return true;
    // The weapon's own flag has already been honoured above, so ignoring attachments removes what
    // they would add and never clears a flag the weapon has by itself.
    if (honourIgnore && BG_WeaponIgnoresAttachments(weapon))
        return false;
    return BG_AnyAttachmentFlag(weapon, flag);
}

// The counterpart of BG_FirstDiffering for uniques. The yardstick is the weapon's slot 0 record,
// not a global default, and what comes back when nothing differs is the caller's value, not the
// slot 0 value. Without a slot 0 record there is nothing to compare with, so the caller's value
// stands.
template <class T> static T BG_UniqueDiffering(Weapon weapon, T value, T WeaponAttachmentUnique::*field)
{
    const WeaponAttachmentUnique *base = BG_BaseUnique(weapon);
    if (!base)
        return value;
    for (const WeaponAttachmentUnique *unique : UniqueWalk(weapon)) {
        if (unique->*field != base->*field)
            return unique->*field;
    }
    return value;
}

// Hands back the record itself and not just a yes or no, so that callers can read the data that
// goes with the flag, such as the clip model or the left-hand offsets, from the same unique.
static const WeaponAttachmentUnique *BG_FirstUniqueWithFlag(Weapon weapon, uint8_t WeaponAttachmentUnique::*flag)
{
    for (const WeaponAttachmentUnique *unique : UniqueWalk(weapon)) {
        if (unique->*flag)
            return unique;
    }
    return nullptr;
}

static const WeaponAttachment *BG_StackFireAttachment(Weapon weapon)
{
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        if (attachment->attachmentType == ATTACHMENT_STACKFIRE)
            return attachment;
    }
    return nullptr;
}

// ---- timing -----------------------------------------------------------------------------------

int BG_GetFireTime(Weapon weapon)
{
    return BG_ScaledTime(weapon, BG_GetWeaponDef(weapon)->fireTime, &WeaponAttachment::fireTimeScale);
}

int BG_GetReloadTime(Weapon weapon)
{
    // Reload durations have two homes: the normal, empty, quick and quick empty times are in the
    // variant, while the two add times are in the shared WeaponDef. Each has its own attachment
    // scale, so a change to one scale leaves the others alone.
    return BG_ScaledTime(weapon, BG_GetWeaponVariantDef(weapon)->reloadTime, &WeaponAttachment::reloadTimeScale);
}

int BG_GetReloadEmptyTime(Weapon weapon)
{
    return BG_ScaledTime(weapon, BG_GetWeaponVariantDef(weapon)->reloadEmptyTime,
                         &WeaponAttachment::reloadEmptyTimeScale);
}

int BG_GetReloadAddTime(Weapon weapon)
{
    return BG_ScaledTime(weapon, BG_GetWeaponDef(weapon)->reloadAddTime, &WeaponAttachment::reloadAddTimeScale);
}

int BG_GetReloadQuickTime(Weapon weapon)
{
    return BG_ScaledTime(weapon, BG_GetWeaponVariantDef(weapon)->reloadQuickTime,
                         &WeaponAttachment::reloadQuickTimeScale);
}

int BG_GetReloadQuickEmptyTime(Weapon weapon)
{
    return BG_ScaledTime(weapon, BG_GetWeaponVariantDef(weapon)->reloadQuickEmptyTime,
                         &WeaponAttachment::reloadQuickEmptyTimeScale);
}

int BG_GetReloadQuickAddTime(Weapon weapon)
{
    return BG_ScaledTime(weapon, BG_GetWeaponDef(weapon)->reloadQuickAddTime,
                         &WeaponAttachment::reloadQuickAddTimeScale);
}

int BG_GetFirstRaiseTime(Weapon weapon)
{
    return BG_UniqueDiffering(weapon, BG_GetWeaponDef(weapon)->firstRaiseTime, &WeaponAttachmentUnique::firstRaiseTime);
}

int BG_GetAltRaiseTime(Weapon weapon)
{
    const int own = BG_GetWeaponVariantDef(weapon)->altRaiseTime;
    // A weapon that is itself an alternate mode keeps its own time. The uniques are consulted for
    // the other inventory types alone, here as well as in BG_GetAltDropTime and BG_LinkedWeapon.
    if (BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_ALTMODE)
        return own;
    return BG_UniqueDiffering(weapon, own, &WeaponAttachmentUnique::altRaiseTime);
}

int BG_GetAltDropTime(Weapon weapon)
{
    const int own = BG_GetWeaponDef(weapon)->altDropTime;
    if (BG_GetWeaponInventoryType(weapon) == WEAPINVENTORY_ALTMODE)
        return own;
    return BG_UniqueDiffering(weapon, own, &WeaponAttachmentUnique::altDropTime);
}

int BG_GetReloadAmmoAdd(Weapon weapon)
{
    return BG_UniqueDiffering(weapon, BG_GetWeaponDef(weapon)->reloadAmmoAdd, &WeaponAttachmentUnique::reloadAmmoAdd);
}

int BG_GetReloadStartAdd(Weapon weapon)
{
    return BG_UniqueDiffering(weapon, BG_GetWeaponDef(weapon)->reloadStartAdd, &WeaponAttachmentUnique::reloadStartAdd);
}

// ---- aiming, spread and sway ------------------------------------------------------------------

void BG_GetAdsZoomFov(Weapon weapon, float fov[3])
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    // The three zoom steps are merged one by one, so they may come from different attachments. If
    // two attachments set the same step, the later one wins.
    fov[0] = BG_LastDiffering(weapon, variant->adsZoomFov1, &WeaponAttachment::adsZoomFov1);
    fov[1] = BG_LastDiffering(weapon, variant->adsZoomFov2, &WeaponAttachment::adsZoomFov2);
    fov[2] = BG_LastDiffering(weapon, variant->adsZoomFov3, &WeaponAttachment::adsZoomFov3);
}

float BG_GetAdsZoomInFrac(Weapon weapon)
{
    // The zoom fractions take the first differing attachment, whereas the fields of view in
    // BG_GetAdsZoomFov take the last. With two attachments that both set zoom data, the two
    // results can thus come from different records.
    return BG_FirstDiffering(weapon, BG_GetWeaponVariantDef(weapon)->adsZoomInFrac, &WeaponAttachment::adsZoomInFrac);
}

float BG_GetAdsZoomOutFrac(Weapon weapon)
{
    return BG_FirstDiffering(weapon, BG_GetWeaponVariantDef(weapon)->adsZoomOutFrac, &WeaponAttachment::adsZoomOutFrac);
}

void BG_GetAdsTransTimeScales(Weapon weapon, float *in, float *out)
{
    *in = BG_ScaleProduct(weapon, &WeaponAttachment::adsTransInTimeScale);
    *out = BG_ScaleProduct(weapon, &WeaponAttachment::adsTransOutTimeScale);
}

float BG_GetAltScopeAdsTransInTime(Weapon weapon)
{
    return BG_FirstDiffering(weapon, BG_GetWeaponDef(weapon)->altScopeADSTransInTime,
                             &WeaponAttachment::altScopeADSTransInTime);
}

float BG_GetAltScopeAdsTransOutTime(Weapon weapon)
{
    return BG_FirstDiffering(weapon, BG_GetWeaponDef(weapon)->altScopeADSTransOutTime,
                             &WeaponAttachment::altScopeADSTransOutTime);
}

void BG_GetAdsRecoilReduction(Weapon weapon, float *rate, float *limit)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    *rate = BG_LastDiffering(weapon, def->adsRecoilReductionRate, &WeaponAttachment::adsRecoilReductionRate);
    *limit = BG_LastDiffering(weapon, def->adsRecoilReductionLimit, &WeaponAttachment::adsRecoilReductionLimit);
}

float BG_GetAdsViewKickCenterSpeed(Weapon weapon)
{
    return BG_GetWeaponVariantDef(weapon)->adsViewKickCenterSpeed *
           BG_ScaleProduct(weapon, &WeaponAttachment::adsViewKickCenterSpeedScale);
}

float BG_GetAdsIdleAmount(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->adsIdleAmount * BG_ScaleProduct(weapon, &WeaponAttachment::adsIdleAmountScale);
}

float BG_GetHipIdleAmount(Weapon weapon)
{
    return BG_FirstDiffering(weapon, BG_GetWeaponDef(weapon)->hipIdleAmount, &WeaponAttachment::hipIdleAmount);
}

float BG_GetAdsMoveSpeedScale(Weapon weapon)
{
    float value = BG_GetWeaponDef(weapon)->adsMoveSpeedScale;
    // Zero or less in the definition is read as "not set" and becomes full speed. Attachments then
    // replace the value instead of multiplying it, and the last one wins: a definition of 0 with
    // an attachment of 0.8 gives 0.8, and a definition of 0.9 with that attachment gives 0.8 too.
    if (value <= 0.0f)
        value = 1.0f;
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        if (attachment->adsMoveSpeedScale != bg_weaponAttachmentDefault->adsMoveSpeedScale) {
            ASSERT(attachment->adsMoveSpeedScale > 0.0f);
            value = attachment->adsMoveSpeedScale;
        }
    }
    return value;
}

void BG_GetHipSpreadScales(Weapon weapon, float *minScale, float *maxScale)
{
    *minScale = BG_ScaleProduct(weapon, &WeaponAttachment::hipSpreadMinScale);
    *maxScale = BG_ScaleProduct(weapon, &WeaponAttachment::hipSpreadMaxScale);
}

float BG_GetDamageRangeScale(Weapon weapon)
{
    return BG_ScaleProduct(weapon, &WeaponAttachment::damageRangeScale);
}

// Here zero or less means unset, with no look at the default record. An attachment can raise or
// lower the definition's value but cannot bring it to zero.
static float BG_FirstPositive(Weapon weapon, float value, float WeaponAttachment::*field)
{
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        if (attachment->*field > 0.0f)
            return attachment->*field;
    }
    return value;
}

float BG_GetStackFireSpread(Weapon weapon)
{
    return BG_FirstPositive(weapon, BG_GetWeaponDef(weapon)->stackFireSpread, &WeaponAttachment::stackFireSpread);
}

float BG_GetStackFireAccuracyDecay(Weapon weapon)
{
    return BG_FirstPositive(weapon, BG_GetWeaponDef(weapon)->stackFireAccuracyDecay,
                            &WeaponAttachment::stackFireAccuracyDecay);
}

void BG_GetHipSway(Weapon weapon, float sway[6])
{
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        if (attachment->swayOverride) {
            // Copies six floats in one go, starting at swayMaxAngle. This relies on the six sway
            // fields lying side by side and in the same order in WeaponAttachment and in
            // WeaponDef; a field inserted among them would silently shift the rest. The override
            // is all or nothing: the first attachment with the flag supplies all six.
            std::memcpy(sway, &attachment->swayMaxAngle, 6 * sizeof(float));
            return;
        }
    }
    std::memcpy(sway, &BG_GetWeaponDef(weapon)->swayMaxAngle, 6 * sizeof(float));
}

void BG_GetAdsSway(Weapon weapon, float sway[6])
{
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        if (attachment->adsSwayOverride) {
            std::memcpy(sway, &attachment->adsSwayMaxAngle, 6 * sizeof(float));
            return;
        }
    }
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    // The weapon's own aimed sway is split, four values in the WeaponDef and two in the variant,
    // so it cannot be copied as one block. The order of this list has to match the run of fields
    // that starts at adsSwayMaxAngle in WeaponAttachment, since callers get either source through
    // the same array.
    const float values[6] = {def->adsSwayMaxAngle, def->adsSwayLerpSpeed, def->adsSwayPitchScale,
                             def->adsSwayYawScale, variant->adsSwayHorizScale, variant->adsSwayVertScale};
    std::memcpy(sway, values, sizeof(values));
}

void BG_GetStandMove(Weapon weapon, float move[3], float rotation[3])
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Attachments can change the forward move and, below, the pitch and roll. The right and up
    // moves and the yaw come straight from the definition.
    move[0] = BG_LastDiffering(weapon, def->standMoveF, &WeaponAttachment::standMoveF);
    move[1] = def->standMoveR;
    move[2] = def->standMoveU;
    rotation[0] = BG_LastDiffering(weapon, def->standRotP, &WeaponAttachment::standRotP);
    rotation[1] = def->standRotY;
    rotation[2] = BG_LastDiffering(weapon, def->standRotR, &WeaponAttachment::standRotR);
}

void BG_GetStrafeRot(Weapon weapon, float rotation[3])
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    rotation[0] = def->strafeRotP;
    rotation[1] = def->strafeRotY;
    rotation[2] = BG_LastDiffering(weapon, def->strafeRotR, &WeaponAttachment::strafeRotR);
}

void BG_GetAdsDof(Weapon weapon, float *start, float *end)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    *start = def->adsDofStart;
    *end = def->adsDofEnd;
    // The definition's values are already written to both outputs, so leaving here is a complete
    // answer. Past this point a slot 0 unique is expected to exist, which the assert checks before
    // the comparisons depend on it.
    if (!BG_HasAttachmentTable(BG_GetWeaponVariantDef(weapon)))
        return;
    ASSERT(BG_BaseUnique(weapon));
    *start = BG_UniqueDiffering(weapon, *start, &WeaponAttachmentUnique::adsDofStart);
    *end = BG_UniqueDiffering(weapon, *end, &WeaponAttachmentUnique::adsDofEnd);
}

float BG_GetMmsMaxDist(Weapon weapon)
{
    if (!BG_GetWeaponIndex(weapon))
        return 1.0f;
    // The first attachment with the mmsWeapon flag decides, and its distance is returned as it is,
    // with no comparison against the default record. The variant's distance applies when no walked
    // attachment has the flag.
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        if (attachment->mmsWeapon)
            return attachment->mmsMaxDist;
    }
    return BG_GetWeaponVariantDef(weapon)->mmsMaxDist;
}

// ---- kinds and flags --------------------------------------------------------------------------

int BG_GetWeaponFireType(Weapon weapon)
{
    // A stack-fire attachment replaces the fire type entirely. Because BG_IsBurstComplete asks
    // this function and not the definition, the burst length follows the attachment too.
    const WeaponAttachment *stackFire = BG_StackFireAttachment(weapon);
    return stackFire ? stackFire->fireType : BG_GetWeaponDef(weapon)->fireType;
}

int BG_GetAttachmentPenetrateType(Weapon weapon)
{
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        if (attachment->penetrateType)
            return attachment->penetrateType;
    }
    return PENETRATE_TYPE_NONE;
}

int BG_GetPenetrateType(Weapon weapon)
{
    // Any nonzero type on an attachment beats the definition, even if the definition's type is a
    // different nonzero one. The types are not ranked against each other; the first attachment
    // that names one is taken.
    const int attachmentType = BG_GetAttachmentPenetrateType(weapon);
    return attachmentType ? attachmentType : BG_GetWeaponDef(weapon)->penetrateType;
}

bool BG_WeaponBulletsAreExtended(Weapon)
{
    // The lookup object is static, so its state is kept from one call to the next. The weapon
    // argument is not used: the answer is the same for every weapon, and it is false if the dvar
    // cannot be found.
    static DvarLookup s_penetrationEnabled{"bullet_penetrationEnabled"};
    const dvar_t *enabled = Dvar_FindCached(&s_penetrationEnabled);
    return enabled && !Dvar_GetBool(enabled);
}

bool BG_IsDualWieldWeapon(Weapon weapon)
{
    if (!BG_GetWeaponIndex(weapon))
        return false;
    // The last argument is false, so attachments count here even on a variant that ignores
    // attachments. BG_WeaponIsSilenced passes true and drops them. Check this argument when
    // copying one of these getters, as the flags do not all follow the same rule.
    return BG_FlagOrAttachments(weapon, BG_GetWeaponDef(weapon)->dualWield, &WeaponAttachment::dualWield, false);
}

bool BG_WeaponIsSilenced(Weapon weapon)
{
    if (!BG_GetWeaponIndex(weapon))
        return false;
    return BG_FlagOrAttachments(weapon, BG_GetWeaponVariantDef(weapon)->silenced, &WeaponAttachment::silenced, true);
}

bool BG_WeaponHasDualMag(Weapon weapon)
{
    return BG_FlagOrAttachments(weapon, BG_GetWeaponVariantDef(weapon)->dualMag, &WeaponAttachment::dualMag, true);
}

bool BG_WeaponHasLaserSight(Weapon weapon)
{
    return BG_FlagOrAttachments(weapon, BG_GetWeaponDef(weapon)->laserSight, &WeaponAttachment::laserSight, true);
}

bool BG_WeaponHasInfrared(Weapon weapon)
{
    return BG_FlagOrAttachments(weapon, BG_GetWeaponVariantDef(weapon)->infrared, &WeaponAttachment::infrared, false);
}

bool BG_WeaponIsTvGuided(Weapon weapon)
{
    return BG_GetWeaponVariantDef(weapon)->tvguided;
}

bool BG_WeaponHasSharedAmmo(Weapon weapon)
{
    return BG_FlagOrAttachments(weapon, BG_GetWeaponDef(weapon)->sharedAmmo, &WeaponAttachment::sharedAmmo, true);
}

bool BG_WeaponHasSegmentedReload(Weapon weapon)
{
    if (BG_GetWeaponDef(weapon)->segmentedReload)
        return true;
    // This flag lives in the uniques, which BG_FlagOrAttachments does not read, so the same order
    // is spelled out by hand: own flag first, then the ignore rule, then the attachments.
    if (BG_WeaponIgnoresAttachments(weapon))
        return false;
    return BG_FirstUniqueWithFlag(weapon, &WeaponAttachmentUnique::segmentedReload) != nullptr;
}

bool BG_WeaponIsMmsWeapon(Weapon weapon)
{
    return BG_FlagOrAttachments(weapon, BG_GetWeaponVariantDef(weapon)->mmsWeapon, &WeaponAttachment::mmsWeapon, false);
}

bool BG_WeaponAltIsAdsOnly(Weapon weapon)
{
    return BG_FlagOrAttachments(weapon, BG_GetWeaponDef(weapon)->altWeaponAdsOnly, &WeaponAttachment::altWeaponAdsOnly,
                                false);
}

bool BG_WeaponAltDisablesSwitching(Weapon weapon)
{
    return BG_FlagOrAttachments(weapon, BG_GetWeaponDef(weapon)->altWeaponDisableSwitching,
                                &WeaponAttachment::altWeaponDisableSwitching, false);
}

bool BG_WeaponIgnoresAttachments(Weapon weapon)
{
    return BG_GetWeaponVariantDef(weapon)->ignoreAttachments;
}

bool BG_WeaponBulletsExplode(Weapon weapon)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Callers must have established that this is a bullet weapon. The dvar then makes such weapons
    // explosive whatever their definition says.
    ASSERT(def->weaponType == WEAPTYPE_BULLET);
    return Dvar_GetBool(bg_forceExplosiveBullets) || def->bulletImpactExplode;
}

void BG_GetWeaponPerks(Weapon weapon, uint32_t perks[2])
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    // Bits are added with OR and the array is never cleared, so the caller has to initialise it.
    // That also lets a caller gather several sources in one array. BG_GetSprintFraction passes a
    // zeroed pair for this reason. Mind the pairing: word 0 collects perks1 and word 1 collects
    // perks0, for the variant and the attachments alike.
    perks[0] |= variant->perks1;
    perks[1] |= variant->perks0;
    for (const WeaponAttachment *attachment : AttachmentWalk(weapon)) {
        perks[0] |= attachment->perks1;
        perks[1] |= attachment->perks0;
    }
}

bool BG_IsBurstFireType(int fireType)
{
    // Types 2 to 5 are the fixed-length bursts and the charge type is counted with them. Single
    // shot is not a burst here, although BG_IsBurstComplete does report it as complete after one
    // shot.
    return (fireType >= 2 && fireType <= 5) || fireType == FIRETYPE_CHARGE;
}

bool BG_IsBurstComplete(Weapon weapon, int shotsFired)
{
    // For types 2 to 5 the number is also the burst length: type 3 is still running after 2 shots
    // and complete after 3. Single shot and charge end with the first shot. Any other type falls
    // to the default and never completes, so it is not ended by a shot count.
    switch (BG_GetWeaponFireType(weapon)) {
    case FIRETYPE_SINGLE_SHOT:
    case FIRETYPE_CHARGE:
        return shotsFired > 0;
    case 2:
        return shotsFired > 1;
    case 3:
        return shotsFired >= 3;
    case 4:
        return shotsFired >= 4;
    case 5:
        return shotsFired >= 5;
    default:
        return false;
    }
}

Weapon BG_GetHeldMeleeWeapon(const player_state_t *ps)
{
    // Slots are searched in order and the first match is returned. The index test comes first so
    // that empty slots are skipped before their definition is asked for. Weapon{0} means that no
    // primary melee weapon is held.
    for (const PlayerHeldWeapon &held : ps->heldWeapons) {
        if (BG_GetWeaponIndex(held.weapon) && BG_GetWeaponInventoryType(held.weapon) == WEAPINVENTORY_PRIMARY &&
            BG_GetWeaponDef(held.weapon)->weaponType == WEAPTYPE_MELEE)
            return held.weapon;
    }
    return Weapon{0};
}

int BG_GetWeaponTopAttachment(Weapon weapon)
{
    WeaponAttachment *records[3];
    BG_GetWeaponAttachments(weapon, records);
    // Looks at all three records and skips missing ones instead of stopping at a gap as the walks
    // do. Attachment fields of the handle are numbered from 1, so record 0 belongs to field 1,
    // hence n + 1. The result 0 means nothing sits at the top point.
    for (int n = 0; n < 3; ++n) {
        if (records[n] && records[n]->attachPoint == ATTACHMENT_POINT_TOP)
            return BG_GetWeaponAttachmentField(weapon, n + 1);
    }
    return 0;
}

int BG_GetWeaponType(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->weaponType;
}

int BG_GetWeaponInventoryType(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->inventoryType;
}

bool BG_WeaponCanAimDownSight(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->aimDownSight;
}

bool BG_WeaponFreezesMovementWhenFiring(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->freezeMovementWhenFiring;
}

bool BG_WeaponHasUnlimitedAmmo(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->unlimitedAmmo;
}

float BG_GetWeaponMoveSpeedScale(Weapon weapon)
{
    return BG_GetWeaponDef(weapon)->moveSpeedScale;
}

// ---- linked weapons, models and effects -------------------------------------------------------

template <class Pick> static Weapon BG_LinkedWeapon(Weapon weapon, int fallback, Pick uniqueLink)
{
    if (BG_GetWeaponInventoryType(weapon) != WEAPINVENTORY_ALTMODE && BG_BaseUnique(weapon)) {
        for (const WeaponAttachmentUnique *unique : UniqueWalk(weapon)) {
            // A link of 0 means the unique names no weapon, so the walk moves on to the next one.
            // The first nonzero link wins over the fallback index from the definition or variant.
            if (const int link = uniqueLink(unique))
                return BG_SetWeaponIndex(weapon, link);
        }
    }
    return BG_SetWeaponIndex(weapon, fallback);
}

Weapon BG_GetAltWeapon(Weapon weapon)
{
    return BG_LinkedWeapon(weapon, BG_GetWeaponVariantDef(weapon)->altWeaponIndex,
                           [](const WeaponAttachmentUnique *unique) { return unique->altWeaponIndex; });
}

Weapon BG_GetDualWieldWeapon(Weapon weapon)
{
    return BG_LinkedWeapon(weapon, BG_GetWeaponDef(weapon)->dualWieldWeaponIndex,
                           [](const WeaponAttachmentUnique *unique) { return unique->dualWieldWeaponIndex; });
}

Material *BG_GetAdsOverlayShader(Weapon weapon)
{
    return BG_UniqueDiffering(weapon, BG_GetWeaponVariantDef(weapon)->adsOverlayShader,
                              &WeaponAttachmentUnique::adsOverlayShader);
}

Material *BG_GetAdsOverlayShaderLowRes(Weapon weapon)
{
    return BG_UniqueDiffering(weapon, BG_GetWeaponVariantDef(weapon)->adsOverlayShaderLowRes,
                              &WeaponAttachmentUnique::adsOverlayShaderLowRes);
}

int BG_GetAdsOverlayReticle(Weapon weapon)
{
    return BG_UniqueDiffering(weapon, BG_GetWeaponDef(weapon)->adsOverlayReticle,
                              &WeaponAttachmentUnique::adsOverlayReticle);
}

void BG_GetDpadIcon(Weapon weapon, Material **icon, int *ratio)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    *icon = variant->dpadIcon;
    *ratio = variant->dpadIconRatio;
    // An icon of the variant's own takes precedence, and without uniques there is nothing else to
    // try. Otherwise the first unique that links an alternate weapon lends that weapon's icon.
    // Icon and ratio are replaced together, since the ratio belongs to the image. If no unique has
    // a link, the icon stays null.
    if (!BG_BaseUnique(weapon) || variant->dpadIcon)
        return;
    for (const WeaponAttachmentUnique *unique : UniqueWalk(weapon)) {
        if (unique->altWeaponIndex) {
            const WeaponVariantDef *alt = BG_GetWeaponVariantDef(BG_SetWeaponIndex(weapon, unique->altWeaponIndex));
            *icon = alt->dpadIcon;
            *ratio = alt->dpadIconRatio;
            return;
        }
    }
}

float BG_GetLocationDamageMultiplier(Weapon weapon, int hitLocation)
{
    ASSERT(hitLocation >= 0 && hitLocation < HIT_LOCATION_COUNT);
    const float own = BG_GetWeaponDef(weapon)->locationDamageMultipliers[hitLocation];
    const WeaponAttachmentUnique *base = BG_BaseUnique(weapon);
    if (!base || !base->locationDamageMultipliers)
        return own;
    for (const WeaponAttachmentUnique *unique : UniqueWalk(weapon)) {
        // The comparison is made for this one hit location, so a unique can change the head and
        // leave the limbs to others. Suppose the weapon has 1.2, slot 0 has 1.0 and a unique has
        // 1.4: the result is 1.4. If that unique also had 1.0, the weapon's 1.2 would be kept.
        if (unique->locationDamageMultipliers &&
            unique->locationDamageMultipliers[hitLocation] != base->locationDamageMultipliers[hitLocation])
            return unique->locationDamageMultipliers[hitLocation];
    }
    return own;
}

bool BG_DisablesBaseWeaponAttachment(Weapon weapon)
{
    return BG_FirstUniqueWithFlag(weapon, &WeaponAttachmentUnique::disableBaseWeaponAttachment) != nullptr;
}

bool BG_DisablesBaseWeaponClip(Weapon weapon)
{
    return BG_FirstUniqueWithFlag(weapon, &WeaponAttachmentUnique::disableBaseWeaponClip) != nullptr;
}

XModel *BG_GetClipModel(Weapon weapon)
{
    // The unique that hides the weapon's built-in clip is also the one that supplies the
    // replacement, so its world model is returned even if it is null. The variant's model table is
    // optional and is checked before it is indexed.
    if (const WeaponAttachmentUnique *unique = BG_FirstUniqueWithFlag(weapon, &WeaponAttachmentUnique::disableBaseWeaponClip))
        return unique->worldModel;
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    return variant->attachWorldModel ? variant->attachWorldModel[6] : nullptr;
}

int BG_GetOffsetOverrideAttachment(Weapon weapon)
{
    const WeaponAttachmentUnique *unique =
        BG_FirstUniqueWithFlag(weapon, &WeaponAttachmentUnique::overrideBaseWeaponAttachmentOffsets);
    return unique ? unique->attachmentType : 0;
}

void BG_GetBaseAttachmentViewOffset(Weapon weapon, int slot, float offset[3])
{
    // The slot must have a unique record, because the copy below reads through it without another
    // check. The three offset components have to stay adjacent in the struct, as they are copied
    // as one block.
    const WeaponAttachmentUnique *unique = BG_GetAttachmentUnique(weapon, slot);
    ASSERT(unique);
    std::memcpy(offset, &unique->viewModelOffsetBaseAttachmentX, 3 * sizeof(float));
}

void BG_GetBaseAttachmentWorldOffset(Weapon weapon, int slot, float offset[3])
{
    const WeaponAttachmentUnique *unique = BG_GetAttachmentUnique(weapon, slot);
    ASSERT(unique);
    std::memcpy(offset, &unique->worldModelOffsetBaseAttachmentX, 3 * sizeof(float));
}

void BG_GetLeftHandIK(Weapon weapon, float offset[3], float rotation[3])
{
    // Offset and rotation are taken from the same source, never mixed, because together they
    // describe one hand pose. The first unique with the override flag wins over the variant.
    if (const WeaponAttachmentUnique *unique = BG_FirstUniqueWithFlag(weapon, &WeaponAttachmentUnique::overrideLeftHandIK)) {
        std::memcpy(offset, &unique->ikLeftHandOffsetF, 3 * sizeof(float));
        std::memcpy(rotation, &unique->ikLeftHandRotationP, 3 * sizeof(float));
        return;
    }
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    std::memcpy(offset, &variant->ikLeftHandOffsetF, 3 * sizeof(float));
    std::memcpy(rotation, &variant->ikLeftHandRotationP, 3 * sizeof(float));
}

void BG_GetLeftHandProneIK(Weapon weapon, float offset[3], float rotation[3])
{
    if (const WeaponAttachmentUnique *unique =
            BG_FirstUniqueWithFlag(weapon, &WeaponAttachmentUnique::overrideLeftHandProneIK)) {
        std::memcpy(offset, &unique->ikLeftHandProneOffsetF, 3 * sizeof(float));
        std::memcpy(rotation, &unique->ikLeftHandProneRotationP, 3 * sizeof(float));
        return;
    }
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    // The prone pose is chosen in three steps: a unique with a prone override, then the variant's
    // prone pose if it says it has one, then the normal pose. That last step goes through
    // BG_GetLeftHandIK, so an attachment that overrides only the normal pose still applies when
    // prone.
    if (!variant->usingLeftHandProneIK) {
        BG_GetLeftHandIK(weapon, offset, rotation);
        return;
    }
    std::memcpy(offset, &variant->ikLeftHandProneOffsetF, 3 * sizeof(float));
    std::memcpy(rotation, &variant->ikLeftHandProneRotationP, 3 * sizeof(float));
}

TracerDef *BG_GetWeaponTracer(Weapon weapon, bool friendly)
{
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // An enemy tracer is optional. When the definition has none, an enemy's shots use the normal
    // tracer.
    TracerDef *tracer = !friendly && def->enemyTracerType ? def->enemyTracerType : def->tracerType;
    // There is no early exit, so the last unique with a usable tracer wins. For an enemy, a unique
    // without an enemy tracer falls back to its normal one, and that replaces what was found
    // before: with E1 on the first unique and only a normal T2 on the second, the result is T2.
    for (const WeaponAttachmentUnique *unique : UniqueWalk(weapon)) {
        if (!friendly && unique->enemyTracerType)
            tracer = unique->enemyTracerType;
        else if (unique->tracerType)
            tracer = unique->tracerType;
    }
    return tracer;
}

void BG_GetWeaponAnimOverrideBits(Weapon weapon, uint32_t bits[3])
{
    // The output is cleared here, unlike in BG_GetWeaponPerks, so callers need not prepare it and
    // cannot accumulate over several calls.
    bits[0] = bits[1] = bits[2] = 0;
    for (int n = 1; n <= WEAPON_MAX_ATTACHMENTS; ++n) {
        const int attachment = BG_GetWeaponAttachmentField(weapon, n);
        // A field of 0 is an empty slot and is skipped without ending the loop. Values above
        // ATTACHMENT_TYPE_COUNT are brought down to it before they are used for the lookup.
        const WeaponAttachmentUnique *unique =
            attachment ? BG_GetAttachmentUnique(weapon, attachment > ATTACHMENT_TYPE_COUNT ? ATTACHMENT_TYPE_COUNT : attachment)
                       : nullptr;
        if (!unique)
            continue;
        for (int w = 0; w < 3; ++w)
            bits[w] |= unique->animOverrideBits[w];
    }
}

// ---- hide tags --------------------------------------------------------------------------------

namespace {

// Gathers distinct hide tags and where each was seen, in parallel arrays that share one index.
// Entries at or past count are uninitialised. Bit u of uniqueMask means that unique number u lists
// the tag. Order of first appearance is kept and becomes the output order in BG_GetWeaponHideTags.
struct HideTagCollection {
    enum : int { CAPACITY = WEAP_HIDE_TAGS_OUT * 2 };
    uint16_t tags[CAPACITY];
    bool fromVariant[CAPACITY];
    uint8_t uniqueMask[CAPACITY];
    int count = 0;

    int Find(uint16_t tag) const
    {
        for (int i = 0; i < count; ++i) {
            if (tags[i] == tag)
                return i;
        }
        return -1;
    }
    // A tag past the capacity is dropped: the collection never outgrows its arrays.
    int Add(uint16_t tag)
    {
        // A tag already present gives back its existing index, so marks from the variant and from
        // several uniques gather on one entry. New entries start with both marks cleared. When the
        // arrays are full the result is -1, which callers must test before they index with it.
        int at = Find(tag);
        if (at < 0 && count < CAPACITY) {
            at = count++;
            tags[at] = tag;
            fromVariant[at] = false;
            uniqueMask[at] = 0;
        }
        return at;
    }
};

} // namespace

static int BG_CopyTags(const uint16_t *tags, uint16_t out[WEAP_HIDE_TAGS_OUT])
{
    int count = 0;
    // The source ends at its first zero or at the full length, whichever comes first, and a null
    // source counts as empty.
    while (tags && count < WEAP_HIDE_TAGS_OUT && tags[count]) {
        out[count] = tags[count];
        ++count;
    }
    // The closing zero is written only if there is room. A completely full list has no terminator,
    // so readers must also stop at WEAP_HIDE_TAGS_OUT or use the returned count.
    if (count < WEAP_HIDE_TAGS_OUT)
        out[count] = 0;
    return count;
}

int BG_GetWeaponHideTags(Weapon weapon, uint16_t tags[WEAP_HIDE_TAGS_OUT])
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    // With no attachment table or slot 0 unique there is nothing to merge, and the variant's list
    // is passed on as it is, duplicates included.
    if (!BG_HasAttachmentTable(variant) || !BG_BaseUnique(weapon))
        return BG_CopyTags(variant->hideTags, tags);
    HideTagCollection collection;
    for (int i = 0; variant->hideTags && i < WEAP_HIDE_TAGS_OUT && variant->hideTags[i]; ++i) {
        const int at = collection.Add(variant->hideTags[i]);
        if (at >= 0)
            collection.fromVariant[at] = true;
    }
    const UniqueWalk uniques(weapon);
    for (int u = 0; u < uniques.count; ++u) {
        const uint16_t *own = uniques.records[u]->hideTags;
        for (int i = 0; own && i < WEAP_HIDE_TAGS_OUT && own[i]; ++i) {
            const int at = collection.Add(own[i]);
            if (at >= 0)
                collection.uniqueMask[at] |= 1u << u;
        }
    }
    // One bit for each unique walked: three uniques give 7, two give 3. With none it is 0, which
    // equals the untouched mask of every variant tag, so all of them pass the test below.
    const uint8_t allUniques = static_cast<uint8_t>((1u << uniques.count) - 1);
    int written = 0;
    for (int i = 0; i < collection.count && written < WEAP_HIDE_TAGS_OUT; ++i) {
        // A tag of the variant survives only if all the uniques list it as well, so an attachment
        // can bring a hidden part back by leaving its tag out. A tag that comes from uniques alone
        // is kept even if just one lists it. With two uniques, a variant tag seen in the first has
        // mask 1, not 3, and is dropped.
        const bool keep = collection.fromVariant[i] ? collection.uniqueMask[i] == allUniques : true;
        if (keep)
            tags[written++] = collection.tags[i];
    }
    if (written < WEAP_HIDE_TAGS_OUT)
        tags[written] = 0;
    return written;
}

// ---- sounds and effects -----------------------------------------------------------------------

static const char *BG_UniqueSound(const WeaponAttachmentUnique *unique, int slot)
{
    // Treats the sound names as an array that begins at fireSound. The string pointers must
    // therefore stay adjacent in the struct and in the order of the WEAP_SOUND_SLOT values.
    return (&unique->fireSound)[slot];
}

static uint32_t BG_AliasId(const char *name)
{
    // A null or empty name gives 0 without a lookup. The killcam getters take 0 as "no sound" and
    // then try the normal one.
    return name && *name ? SND_GetAliasId(name) : 0;
}

static uint32_t BG_GetWeaponSoundAlias(const WeaponVariantDef *variant, Weapon weapon, int slot, const char *defaultName)
{
    const WeaponAttachmentUnique *base = BG_BaseUnique(weapon);
    // The mask of the slot 0 unique works as a gate. Unless it has the bit of this slot, the
    // default sound is used without looking at any attachment, even one whose own mask has the
    // bit. For slot 2 the bit tested is 4.
    if (!BG_HasAttachmentTable(variant) || variant->ignoreAttachments || !base ||
        !(base->soundOverrideMask & (1u << slot)))
        return BG_AliasId(defaultName);
    // The silencer is asked before the others, so its sound wins wherever it sits among the
    // attachments. It still has to differ from the slot 0 record and have the bit for this slot;
    // if not, the normal walk decides.
    const WeaponAttachmentUnique *silencer = BG_GetAttachmentUnique(weapon, ATTACHMENT_SILENCER);
    if (BG_WeaponHasAttachment(weapon, ATTACHMENT_SILENCER) && silencer && silencer != base &&
        (silencer->soundOverrideMask & (1u << slot)))
        return BG_AliasId(BG_UniqueSound(silencer, slot));
    for (const WeaponAttachmentUnique *unique : UniqueWalk(weapon)) {
        if (unique != base && (unique->soundOverrideMask & (1u << slot)))
            return BG_AliasId(BG_UniqueSound(unique, slot));
    }
    return BG_AliasId(defaultName);
}

uint32_t BG_GetWeaponFireSound(Weapon weapon)
{
    return BG_GetWeaponSoundAlias(BG_GetWeaponVariantDef(weapon), weapon, WEAP_SOUND_SLOT_FIRE,
                                  BG_GetWeaponDef(weapon)->fireSound);
}

uint32_t BG_GetWeaponFireSoundPlayer(Weapon weapon)
{
    return BG_GetWeaponSoundAlias(BG_GetWeaponVariantDef(weapon), weapon, WEAP_SOUND_SLOT_FIRE_PLAYER,
                                  BG_GetWeaponDef(weapon)->fireSoundPlayer);
}

uint32_t BG_GetWeaponKillcamFireSound(Weapon weapon)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    // Both lookups use the same slot, so an attachment's override for it comes back from the first
    // one and beats the killcam sound. The second lookup matters when there is no override and the
    // definition names no killcam sound: the first gives 0 and the normal fire sound is used.
    const uint32_t killcam =
        BG_GetWeaponSoundAlias(variant, weapon, WEAP_SOUND_SLOT_FIRE, variant->weapDef->killcamStartFireSound);
    return killcam ? killcam : BG_GetWeaponSoundAlias(variant, weapon, WEAP_SOUND_SLOT_FIRE, variant->weapDef->fireSound);
}

uint32_t BG_GetWeaponKillcamFireSoundPlayer(Weapon weapon)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    const uint32_t killcam = BG_GetWeaponSoundAlias(variant, weapon, WEAP_SOUND_SLOT_FIRE_PLAYER,
                                                    variant->weapDef->killcamStartFireSoundPlayer);
    return killcam ? killcam
                   : BG_GetWeaponSoundAlias(variant, weapon, WEAP_SOUND_SLOT_FIRE_PLAYER,
                                            variant->weapDef->fireSoundPlayer);
}

uint32_t BG_GetWeaponStartFireSound(Weapon weapon, bool player)
{
    const WeaponVariantDef *variant = BG_GetWeaponVariantDef(weapon);
    if (player)
        return BG_GetWeaponSoundAlias(variant, weapon, WEAP_SOUND_SLOT_START_FIRE_PLAYER,
                                      variant->weapDef->startFireSoundPlayer);
    return BG_GetWeaponSoundAlias(variant, weapon, WEAP_SOUND_SLOT_START_FIRE, variant->weapDef->startFireSound);
}

static FxEffectDef *BG_GetWeaponEffect(const WeaponVariantDef *variant, int slot, Weapon weapon, FxEffectDef *fallback)
{
    const WeaponAttachmentUnique *base = BG_BaseUnique(weapon);
    // The same slot 0 gate as for sounds, with two differences: a variant that ignores attachments
    // is not excluded, and the silencer gets no priority. Slot 0 is the view flash and slot 1 the
    // world flash, read as an array from viewFlashEffect, so those fields have to stay adjacent.
    if (!BG_HasAttachmentTable(variant) || !base || !(base->effectOverrideMask & (1u << slot)))
        return fallback;
    for (const WeaponAttachmentUnique *unique : UniqueWalk(weapon)) {
        if (unique != base && (unique->effectOverrideMask & (1u << slot)))
            return (&unique->viewFlashEffect)[slot];
    }
    return fallback;
}

FxEffectDef *BG_GetWeaponViewFlashEffect(Weapon weapon)
{
    return BG_GetWeaponEffect(BG_GetWeaponVariantDef(weapon), 0, weapon, BG_GetWeaponDef(weapon)->viewFlashEffect);
}

FxEffectDef *BG_GetWeaponWorldFlashEffect(Weapon weapon)
{
    return BG_GetWeaponEffect(BG_GetWeaponVariantDef(weapon), 1, weapon, BG_GetWeaponDef(weapon)->worldFlashEffect);
}

// ---- damage by distance -----------------------------------------------------------------------

int BG_GetWeaponDamageForRange(Weapon weapon, const float *a, const float *b)
{
    return BG_GetDamageForDistance(BG_GetWeaponDef(weapon), BG_GetDamageRangeScale(weapon), a, b);
}

int BG_GetDamageForDistance(const WeaponDef *def, float s, const float *a, const float *b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    // Distances are compared squared, which leaves the square root for the one case that
    // interpolates.
    const float dist2 = dx * dx + dy * dy + dz * dz;
    const float ranges[6] = {def->maxDamageRange, def->damageRange2, def->damageRange3,
                             def->damageRange4,   def->damageRange5, def->minDamageRange};
    const int damages[6] = {def->damage, def->damage2, def->damage3, def->damage4, def->damage5, def->minDamage};
    // Up to the first range the full damage applies and beyond the last range the minimum. Both
    // limits are stretched by the scale s, so with s at 1.5 a range of 500 reaches to 750.
    if (dist2 <= (ranges[0] * s) * (ranges[0] * s))
        return damages[0];
    if (dist2 > (ranges[5] * s) * (ranges[5] * s))
        return damages[5];
    // k is the last range in use below the distance, and the start of the segment to interpolate
    // over.
    int k = 0;
    for (int i = 1; i <= 5; ++i) {
        const float r = ranges[i] * s;
        // A range of about zero marks an unused step. Skipping it without moving k joins its
        // neighbours into one longer segment.
        if (r < 0.001f)
            continue;
        if (dist2 < r * r) {
            // Blends linearly between steps k and i, then drops the fraction. With s at 1, ranges
            // 500, 0, 0, 0, 0, 1500 and damage 40 near and 20 far, a distance of 1000 gives k = 0,
            // i = 5 and f = 0.5, so the damage is 30.
            float f = (std::sqrt(dist2) - ranges[k] * s) / ((ranges[i] - ranges[k]) * s);
            ASSERT(f >= 0.0f && f <= 1.0f);
            return static_cast<int>(static_cast<float>(damages[k]) * (1.0f - f) + static_cast<float>(damages[i]) * f);
        }
        k = i;
    }
    // Reached when the distance equals the last range exactly, since that is neither beyond it nor
    // inside the last segment.
    return damages[5];
}

// ---- view-model helpers -----------------------------------------------------------------------

float BG_GetBobPhase(const player_state_t *ps)
{
    const float twoPi = 6.2831855f;
    // Only the low 8 bits of the cycle count, mapped to one full turn and moved up by another, so
    // the phase runs from 2 pi to 4 pi. The extra turn does not change the sines taken of it. A
    // cycle of 51 is 0.2 of a turn, giving about 1.257 + 6.283 = 7.540.
    return static_cast<float>(ps->bobCycle & 255) / 255.0f * twoPi + twoPi;
}

enum : int {
    PMF_BOB_DTP = 0x200000,
    PMF_BOB_SPRINT = 0x8000,
    VIEW_HEIGHT_PRONE = 11,
    VIEW_HEIGHT_CROUCH = 40,
};

// The bob amplitude of one axis (0 horizontal, 1 vertical).
static float BG_GetBobAmplitude(const player_state_t *ps, float scale, int axis)
{
    float amplitude[2];
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    // Swimming is tested before the stances and returns at once, so neither the caller's scale nor
    // the weapon's own bob factors apply in deep water. Only the common maximum does.
    if (ps->waterLevel >= 4) {
        Dvar_GetVec2(bg_weaponBobAmplitudeSwimming, amplitude);
        return std::fmin(amplitude[axis], Dvar_GetFloat(bg_weaponBobMax));
    }
    float value;
    // The order of these tests is the order of precedence: the DTP flag beats prone, and prone
    // beats sprinting. At crouch height the sprint flag is ignored and the crouch amplitude is
    // used.
    if (ps->pm_flags & PMF_BOB_DTP) {
        Dvar_GetVec2(bg_weaponBobAmplitudeDtp, amplitude);
        value = amplitude[axis] * scale * (axis ? def->dtpBobV : def->dtpBobH);
    } else if (ps->viewHeightTarget == VIEW_HEIGHT_PRONE) {
        Dvar_GetVec2(bg_weaponBobAmplitudeProne, amplitude);
        value = amplitude[axis] * scale;
    } else if (ps->viewHeightTarget != VIEW_HEIGHT_CROUCH && (ps->pm_flags & PMF_BOB_SPRINT)) {
        Dvar_GetVec2(bg_weaponBobAmplitudeSprinting, amplitude);
        value = amplitude[axis] * scale * (axis ? def->sprintBobV : def->sprintBobH);
    } else {
        Dvar_GetVec2(ps->viewHeightTarget == VIEW_HEIGHT_CROUCH ? bg_weaponBobAmplitudeDucked
                                                                : bg_weaponBobAmplitudeStanding,
                     amplitude);
        // Standing and crouched bob fade out as fWeaponPosFrac rises, reaching zero at 1. The
        // other branches do not depend on it.
        value = amplitude[axis] * (1.0f - ps->fWeaponPosFrac) * scale;
    }
    return std::fmin(value, Dvar_GetFloat(bg_weaponBobMax));
}

float BG_GetVerticalBob(const player_state_t *ps, float phase, float scale)
{
    const float amplitude = BG_GetBobAmplitude(ps, scale, 1);
    // Two waves are added: one at twice the phase and one at four times, a fifth as strong and a
    // quarter turn ahead. Horizontal bob runs at the plain phase, so the weapon dips twice for
    // each swing from side to side. At phase 2 pi the sum is 0.2, which gives 0.15 of the
    // amplitude.
    return (std::sin(phase * 4.0f + 1.5707964f) * 0.2f + std::sin(phase * 2.0f)) * 0.75f * amplitude;
}

float BG_GetHorizontalBob(const player_state_t *ps, float phase, float scale)
{
    return std::sin(phase) * BG_GetBobAmplitude(ps, scale, 0);
}

float BG_GetSprintFraction(const player_state_t *ps)
{
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    // 1 is the answer outside the two sprint transitions, and also for a transition whose duration
    // is 0, which avoids dividing by zero. With 100 of 400 ms left, the drop gives 0.25 and the
    // raise 0.75, so the two run in opposite directions as weaponTime falls.
    float fraction = 1.0f;
    if (ps->weaponstate == WEAPON_SPRINT_DROP && def->sprintOutTime)
        fraction = static_cast<float>(ps->weaponTime) / static_cast<float>(def->sprintOutTime);
    else if (ps->weaponstate == WEAPON_SPRINT_RAISE && def->sprintInTime)
        fraction = 1.0f - static_cast<float>(ps->weaponTime) / static_cast<float>(def->sprintInTime);
    if (ps->weaponstate == WEAPON_SPRINT_DROP) {
        // Has to start at zero because BG_GetWeaponPerks only adds bits. The perk may come from
        // the player or from the weapon and its attachments; having it from both applies the
        // multiplier once. A multiplier of 0 is treated as switched off.
        uint32_t weaponPerks[2] = {};
        BG_GetWeaponPerks(ps->weapon, weaponPerks);
        const float multiplier = Dvar_GetFloat(perk_sprintRecoveryMultiplier);
        if ((BG_HasPerk(ps->perks, PERK_SPRINTRECOVERY) || BG_HasPerk(weaponPerks, PERK_SPRINTRECOVERY)) &&
            multiplier != 0.0f)
            fraction *= multiplier;
    }
    return fraction;
}

float BG_GetDtpFraction(const player_state_t *ps)
{
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    // Follows the pattern of BG_GetSprintFraction without the perk: the out state goes from 1 down
    // to 0 and the in state from 0 up to 1 as weaponTime runs down. A zero duration or any other
    // state gives 1.
    if (ps->weaponstate == WEAPON_DTP_OUT && def->dtpOutTime)
        return static_cast<float>(ps->weaponTime) / static_cast<float>(def->dtpOutTime);
    if (ps->weaponstate == WEAPON_DTP_IN && def->dtpInTime)
        return 1.0f - static_cast<float>(ps->weaponTime) / static_cast<float>(def->dtpInTime);
    return 1.0f;
}
