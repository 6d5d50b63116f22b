/*
 * Turns bullet hits into effects, sounds, shield marks and script notifies on the client. The hit
 * event handler settles direction and flags and passes the hit to CG_BulletImpact, which lets the
 * struck entity react, asks CG_ChooseImpact for an effect row, a column and a sound, and then
 * plays them. Surface sound names are built on first use into one static table, and chosen sounds
 * are borrowed pointers into it or into the weapon definition. The functions at the end find
 * muzzle, eye and view directions, taking the local player's own view where it applies and the
 * entity's pose or stored angles otherwise.
 */
#include "cgame/cg_bullet_impacts.h"
#include "cgame/cg_bullet_sim.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "bgame/bg_dvars.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_impact_effects.h"
#include "DynEntity/dynent_client_damage.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_riotshield_fx.h"
#include "cgame/cg_bullet_impacts.h"
#include "cgame/cg_sound.h"
#include "cgame/cscr_entities.h"
#include "client/client.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_load.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "riotshield/bg_riotshield.h"
#include "sound/snd_banks.h"
#include "universal/com_random.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"

namespace {

// Corpse entities follow directly after the player entities, so CG_RedirectImpactToCorpse searches
// numbers 18 to 21.
constexpr int kPlayers = 18;
constexpr int kCorpses = 4;
// Surface numbers index the sound tables and, except for flesh, serve as effect columns, so these
// must agree with the numbering behind Com_SurfaceTypeToName.
constexpr int kSurfFlesh = 7;
constexpr int kSurfIce = 12;
constexpr int kSurfWater = 20;
constexpr int kSurfPaintedMetal = 27;
constexpr int kSurfPlayer = 29;
constexpr int kSurfFlagsNoImpact = 0x800;
// Flesh does not use its surface number as the column; its columns start here and are split by the
// head and alternate-flesh flags.
constexpr int kFleshColumn = 32;
constexpr int kHeadUnderWater = 6;
constexpr int kProfileBlood = 10;
constexpr conChannel_t kPrintChannel = static_cast<conChannel_t>(25);
constexpr conChannel_t kDebugChannel = static_cast<conChannel_t>(27);
constexpr const char *kHelmetAlias = "prj_bullet_impact_headshot_helmet_nodie_2d";
constexpr const char *kNoBloodEffect = "impacts/fx_flesh_hit_noblood";

// A weapon definition's impactType is read as one of these, and they index kImpactKindNames, so
// neither the values nor their order can change alone.
enum ImpactKind : int {
    IMPACT_NONE = 0,
    IMPACT_BULLET_SMALL = 1,
    IMPACT_BULLET_LARGE = 2,
    IMPACT_BULLET_AP = 3,
    IMPACT_BULLET_XTREME = 4,
    IMPACT_SHOTGUN = 5,
    IMPACT_GRENADE_BOUNCE_KIND = 6,
    IMPACT_GRENADE_EXPLODE = 7,
    IMPACT_RIFLE_GRENADE = 8,
    IMPACT_ROCKET_EXPLODE = 9,
    IMPACT_ROCKET_EXPLODE_XTREME = 10,
    IMPACT_PROJECTILE_DUD_KIND = 11,
    IMPACT_MORTAR_SHELL = 12,
    IMPACT_TANK_SHELL = 13,
    IMPACT_BOLT_KIND = 14,
    IMPACT_BLADE = 15,
    IMPACT_KINDS = 16,
};

// The per-surface sound tables, in the order of their prefixes.
enum SoundTable : int {
    SND_SMALL,
    SND_LARGE,
    SND_AP,
    SND_XTREME,
    SND_SPRAY,
    SND_BOLT,
    SND_BLADE,
    SND_SMALL_EXIT,
    SND_LARGE_EXIT,
    SND_AP_EXIT,
    SND_XTREME_EXIT,
    SND_SPRAY_EXIT,
    SND_BOLT_EXIT,
    SND_GRENADE,
    SND_RIFLE_GRENADE,
    SND_ROCKET,
    SND_ROCKET_XTREME,
    SND_MORTAR,
    SND_TANK,
    SND_TABLES,
};

// Indexed by SoundTable: SND_BOLT is 5 and picks "prj_bolt_impact". A new table needs an entry at
// the same place here, or a null pointer reaches snprintf's %s.
const char *const kSoundPrefixes[SND_TABLES] = {
    "prj_bullet_impact_small",       "prj_bullet_impact_large",      "prj_bullet_impact_ap",
    "prj_bullet_impact_xtreme",      "prj_bulletspray_small",        "prj_bolt_impact",
    "prj_blade_impact",              "prj_bullet_impact_small_exit", "prj_bullet_impact_large_exit",
    "prj_bullet_impact_ap_exit",     "prj_bullet_impact_xtreme_exit", "prj_bulletspray_impact_small_exit",
    "prj_bolt_impact_exit",          "wpn_grenade_explode",          "wpn_rifle_grenade",
    "wpn_rocket_explode",            "wpn_rocket_explode_xtreme",    "wpn_mortar_shell",
    "wpn_tank_shell",
};

// Indexed by ImpactKind as the ending of the vehicle sounds: kind 14 on armor gives
// "prj_impact_veh_armor_bolt".
const char *const kImpactKindNames[IMPACT_KINDS] = {
    "default",         "bullet_small", "bullet_large",   "bullet_ap",    "bullet_xtreme", "shotgun",
    "grenade_bounce",  "grenade_explode", "rifle_grenade", "rocket_explode", "rocket_explode_xtreme",
    "projectile_dud",  "mortar_shell", "tank_shell",     "bolt",         "blade",
};

// Owns the names whose c_str pointers are handed out as sounds. Those pointers stay usable because
// the strings are not written again once built is set.
struct ImpactSounds {
    bool built;
    std::string surface[SND_TABLES][CG_IMPACT_SURFACES];
    std::string armor[IMPACT_KINDS];
    std::string locomotion[IMPACT_KINDS];
};
ImpactSounds s_sounds;

// Builds the names if needed, so a caller need not register them first. Both indexes are used
// unchecked; the caller must already have bounded surfType by CG_IMPACT_SURFACES.
const char *SurfaceSound(int table, int surfType)
{
    CG_RegisterImpactSounds();
    return s_sounds.surface[table][surfType].c_str();
}

// The row and sound of a kind; row -1 for none.
void ChooseRowAndSound(const WeaponDef *def, int kind, int surfType, int flags, CgImpactChoice *out)
{
    // The exit flag changes both row and sound for kinds 1 to 5, just the sound for bolts, and
    // nothing for the other kinds.
    const bool exit = (flags & CG_IMPACT_FLAG_EXIT) != 0;
    switch (kind) {
    case IMPACT_BULLET_SMALL:
        // Exit wins over water: both flags together give row 1. Water alone gives row 2 but keeps
        // the entry sound.
        out->row = exit ? 1 : ((flags & CG_IMPACT_FLAG_WATER) ? 2 : 0);
        out->sound = SurfaceSound(exit ? SND_SMALL_EXIT : SND_SMALL, surfType);
        return;
    case IMPACT_BULLET_LARGE:
        out->row = exit ? 4 : 3;
        out->sound = SurfaceSound(exit ? SND_LARGE_EXIT : SND_LARGE, surfType);
        return;
    case IMPACT_BULLET_AP:
        out->row = exit ? 8 : 7;
        out->sound = SurfaceSound(exit ? SND_AP_EXIT : SND_AP, surfType);
        return;
    case IMPACT_BULLET_XTREME:
        out->row = exit ? 10 : 9;
        out->sound = SurfaceSound(exit ? SND_XTREME_EXIT : SND_XTREME, surfType);
        return;
    case IMPACT_SHOTGUN:
        out->row = exit ? 6 : 5;
        out->sound = SurfaceSound(exit ? SND_SPRAY_EXIT : SND_SPRAY, surfType);
        return;
    case IMPACT_GRENADE_BOUNCE_KIND:
        out->row = 11;
        // bounceSound holds one alias per surface and may be missing, as may the definition. The
        // bounce then keeps its row with a null sound, which PlaySound ignores.
        out->sound = def && def->bounceSound ? def->bounceSound[surfType] : nullptr;
        return;
    case IMPACT_GRENADE_EXPLODE: out->row = 12; out->sound = SurfaceSound(SND_GRENADE, surfType); return;
    // Shares row 12 with the grenade explosion; the two differ in sound alone.
    case IMPACT_RIFLE_GRENADE: out->row = 12; out->sound = SurfaceSound(SND_RIFLE_GRENADE, surfType); return;
    case IMPACT_ROCKET_EXPLODE: out->row = 13; out->sound = SurfaceSound(SND_ROCKET, surfType); return;
    case IMPACT_ROCKET_EXPLODE_XTREME: out->row = 14; out->sound = SurfaceSound(SND_ROCKET_XTREME, surfType); return;
    case IMPACT_PROJECTILE_DUD_KIND: out->row = 15; out->sound = def ? def->projDudSound : nullptr; return;
    case IMPACT_MORTAR_SHELL:
        out->row = 16;
        // The weapon's own shell sound replaces the surface sound on every surface; the tank shell
        // below works the same way.
        out->sound = def && def->mortarShellSound ? def->mortarShellSound : SurfaceSound(SND_MORTAR, surfType);
        return;
    case IMPACT_TANK_SHELL:
        out->row = 17;
        out->sound = def && def->tankShellSound ? def->tankShellSound : SurfaceSound(SND_TANK, surfType);
        return;
    case IMPACT_BOLT_KIND:
        out->row = 19;
        out->sound = SurfaceSound(exit ? SND_BOLT_EXIT : SND_BOLT, surfType);
        return;
    case IMPACT_BLADE: out->row = 20; out->sound = SurfaceSound(SND_BLADE, surfType); return;
    // Row -1 tells callers not to look up an effect.
    default: out->row = -1; out->sound = nullptr; return;
    }
}

bool EntityInRange(int entnum)
{
    return entnum >= 0 && entnum < CG_MAX_ENTITIES;
}

// A number in range does not mean the entity has a current state; callers test that separately
// with IsValid.
centity_t *EntityOrNull(int localClientNum, int entnum)
{
    return EntityInRange(entnum) ? CG_GetEntity(localClientNum, entnum) : nullptr;
}

bool IsValid(const centity_t *cent)
{
    return cent && (cent->flags & CENT_FLAG_NEXT_VALID);
}

bool IsCharacter(const centity_t *cent)
{
    return cent->nextState.eType == ET_PLAYER || cent->nextState.eType == ET_ACTOR;
}

const FxEffectDef *NoBloodEffect()
{
    return FX_Register(kNoBloodEffect);
}

// False as well when there are no client globals, so after a true result CG_BulletImpact reads
// them without another test.
bool IsLocalShooter(int localClientNum, int shooter)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && cgameGlob->predictedPlayerState.clientNum == shooter;
}

// Null and empty aliases end here, which lets callers pass on a chosen sound without testing it.
void PlaySound(int localClientNum, int entnum, const vec3_t position, const char *alias)
{
    if (!alias || !*alias)
        return;
    CG_PlaySoundAliasByName(localClientNum, entnum, position, false, 0, 1.0f, alias);
}

void PlayEffect(int localClientNum, const FxEffectDef *fx, const vec3_t position, const vec3_t axis[3],
                int markEntity, int boltEntity, int bone)
{
    const int time = CG_GetLocalClientGlobals(localClientNum)->time;
    // A bolted effect is given neither position, axis nor markEntity. A negative bone asks for the
    // free-standing form, which uses all three.
    if (bone >= 0)
        CG_PlayBoltedEffectOnBone(localClientNum, fx, boltEntity, bone, time);
    else
        FX_PlayEffectWithMarkEntity(localClientNum, fx, time, position, axis, markEntity, ENTITYNUM_NONE);
}

float EyeHeight(const centity_t *cent)
{
    const uint32_t eFlags = static_cast<uint32_t>(cent->nextState.lerp.eFlags);
    // Prone is tested first, so a state with both flags gives 11, not 40.
    if (eFlags & EF_PRONE)
        return 11.0f;
    if (eFlags & EF_CROUCHING)
        return 40.0f;
    // Standing height follows the dvar and falls back to 60 while that is not registered.
    return player_standingViewHeight ? static_cast<float>(Dvar_GetInt(player_standingViewHeight)) : 60.0f;
}

// Passes the shot's line to the client's dynamic entities; a weapon without a known definition
// leaves them untouched.
void BulletPath(int localClientNum, int shooter, const float *start, const float *end, Weapon weapon)
{
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    if (def)
        DynEntCl_BulletHit(localClientNum, shooter, start, end, def);
}

// The flesh and shield work on the hit entity before the effect is chosen; false when the impact
// may not be attached to the entity.
bool ReactOnEntity(int localClientNum, centity_t *hit, const vec3_t position, int surfType)
{
    // Without a valid next state there is nobody to notify, but attachment stays allowed, since
    // CG_BulletImpact may still move the hit to a corpse.
    if (!IsValid(hit))
        return true;
    const bool scripts = Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT);
    if (IsCharacter(hit)) {
        if (!scripts)
            return true;
        // Arguments are pushed before the notify, and its last parameter must equal the number
        // pushed: one here, two for the shield's damage notify below.
        Scr_AddConstString(SCRIPTINSTANCE_CLIENT, SL_GetString("face_pain", 0));
        CScr_NotifyEntity(localClientNum, hit, SL_GetString("face", 0), 1);
        return true;
    }
    if (!CG_IsBulletDamageScriptMover(localClientNum, hit))
        return true;
    // The mark is placed before the script test, so a shield shows it even when no client script
    // system runs. Its result becomes the answer either way.
    const bool attach = CG_AddShieldImpactMark(position, hit->nextState.number, localClientNum, surfType);
    if (!scripts)
        return attach;
    Scr_AddConstString(SCRIPTINSTANCE_CLIENT, SL_GetString("back", 0));
    Scr_AddConstString(SCRIPTINSTANCE_CLIENT, SL_GetString("MOD_PISTOL_BULLET", 0));
    CScr_NotifyEntity(localClientNum, hit, SL_GetString("damage", 0), 2);
    return attach;
}

} // namespace

// Both the profile setting and the dvar must allow it. If either is off, CG_BulletImpact swaps a
// flesh effect for the bloodless one.
bool CG_IsMatureContentShown()
{
    return GamerProfile_GetGlobalBool(kProfileBlood) && CG_DvarBool("cg_allow_mature", true);
}

// Accepts just a deployed riot shield with a valid next state; the client number plays no part.
bool CG_IsBulletDamageScriptMover(int, const centity_t *cent)
{
    return IsValid(cent) && BG_EntityStateIsDeployedRiotshield(&cent->nextState);
}

// The early return does more than save time: assigning the strings again could invalidate pointers
// already handed out. The flag is therefore set last, after all three groups are filled.
void CG_RegisterImpactSounds()
{
    if (s_sounds.built)
        return;
    char name[128];
    for (int table = 0; table < SND_TABLES; ++table) {
        for (int surf = 0; surf < CG_IMPACT_SURFACES; ++surf) {
            // snprintf cuts a name at 127 characters instead of writing past the buffer.
            std::snprintf(name, sizeof(name), "%s_%s", kSoundPrefixes[table], Com_SurfaceTypeToName(surf));
            s_sounds.surface[table][surf] = name;
        }
    }
    for (int kind = 0; kind < IMPACT_KINDS; ++kind) {
        std::snprintf(name, sizeof(name), "%s_%s", "prj_impact_veh_armor", kImpactKindNames[kind]);
        s_sounds.armor[kind] = name;
        std::snprintf(name, sizeof(name), "%s_%s", "prj_impact_veh_locomotion", kImpactKindNames[kind]);
        s_sounds.locomotion[kind] = name;
    }
    s_sounds.built = true;
}

// Starts from row -1 without a sound and returns just that for a surface out of range, so the code
// below can index by surfType. The caller borrows the sound pointer and must not free it.
CgImpactChoice CG_ChooseImpact(Weapon weapon, int surfType, int flags)
{
    CgImpactChoice choice{-1, 0, nullptr};
    if (surfType < 0 || surfType >= CG_IMPACT_SURFACES)
        return choice;
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    // Water overrides the weapon: a rocket with the water flag is handled as a small bullet. An
    // impactType outside 0 to 15 becomes IMPACT_NONE, which keeps kind usable as an index into the
    // vehicle names.
    int kind = (flags & CG_IMPACT_FLAG_WATER) ? IMPACT_BULLET_SMALL : (def ? def->impactType : IMPACT_NONE);
    if (kind < 0 || kind >= IMPACT_KINDS)
        kind = IMPACT_NONE;
    ChooseRowAndSound(def, kind, surfType, flags, &choice);
    // A vehicle hit takes the vehicle's sound only where a bank holds it; else the surface's stays.
    CG_RegisterImpactSounds();
    // Registration comes first because kinds such as a bounce never pass through SurfaceSound.
    // Armor wins if both vehicle flags are set. Even IMPACT_NONE can gain a sound here, under the
    // "default" name, while its row stays -1.
    if (flags & CG_IMPACT_FLAG_VEHICLE_ARMOR) {
        if (SND_AliasExists(s_sounds.armor[kind].c_str()))
            choice.sound = s_sounds.armor[kind].c_str();
    } else if (flags & CG_IMPACT_FLAG_VEHICLE_LOCOMOTION) {
        if (SND_AliasExists(s_sounds.locomotion[kind].c_str()))
            choice.sound = s_sounds.locomotion[kind].c_str();
    }
    // Flesh with neither flag is column 32, and the alternate flag alone makes it 33. The head bit
    // is multiplied as masked, so its shift depends on that flag's numeric value. Other surfaces
    // use their own number: ice is column 12.
    choice.column = surfType == kSurfFlesh ? kFleshColumn + 2 * (flags & CG_IMPACT_FLAG_HEAD) +
                                                 ((flags & CG_IMPACT_FLAG_FLESH_ALT) ? 1 : 0)
                                           : surfType;
    return choice;
}

// Effect and sound are independent: without a row the effect is null, yet a vehicle sound may
// still be returned.
void CG_GetImpactEffectAndSound(Weapon weapon, int surfType, int flags, const FxEffectDef **fx, const char **sound)
{
    const CgImpactChoice choice = CG_ChooseImpact(weapon, surfType, flags);
    *fx = choice.row >= 0 ? CG_GetImpactEffect(choice.row, choice.column) : nullptr;
    *sound = choice.sound;
}

bool CG_PointInImpactVolume(int, const vec3_t)
{
    return false;
}

// Looks up an entry hit from an impact type alone. Kinds 1 to 5 are accepted because their rows
// and sounds need no weapon definition, so ChooseRowAndSound can take null. Other input leaves a
// null effect and sound id 0.
void CG_GetWeaponImpactEffects(int impactType, int surfaceType, const FxEffectDef **effect, unsigned int *soundId)
{
    *effect = nullptr;
    *soundId = 0;
    if (impactType < IMPACT_BULLET_SMALL || impactType > IMPACT_SHOTGUN || surfaceType < 0 ||
        surfaceType >= CG_IMPACT_SURFACES)
        return;
    CgImpactChoice choice{-1, surfaceType == kSurfFlesh ? kFleshColumn : surfaceType, nullptr};
    ChooseRowAndSound(nullptr, impactType, surfaceType, 0, &choice);
    *effect = choice.row >= 0 ? CG_GetImpactEffect(choice.row, choice.column) : nullptr;
    if (choice.sound && choice.sound[0])
        *soundId = SND_GetAliasId(choice.sound);
}

// Bad indexes and non-finite vectors end the call before it has any side effect. After that the
// order matters: the entity reacts first, because its answer decides whether a mark may attach,
// and sounds play before the effect tests, so a hit without an effect is still heard.
void CG_BulletImpact(const vec3_t start, const vec3_t position, int localClientNum, int shooter, int hitEnt,
                     Weapon weapon, const vec3_t normal, int surfType, int flags, int surfFlags, int bone)
{
    (void)start;
    if (surfType < 0 || surfType >= CG_IMPACT_SURFACES || bone < 0 || bone >= CG_IMPACT_BONE_LIMIT)
        return;
    if (!EntityInRange(shooter) || !EntityInRange(hitEnt) || !Vec3IsFinite(position) || !Vec3IsFinite(normal))
        return;
    const centity_t *shooterEnt = CG_GetEntity(localClientNum, shooter);
    centity_t *hit = CG_GetEntity(localClientNum, hitEnt);
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    const FxEffectDef *fx = nullptr;
    const char *sound = nullptr;
    bool attach = true;
    // A surface with this flag gets no reaction, effect or impact sound, though the helmet sound
    // further down can still play.
    if (!(surfFlags & kSurfFlagsNoImpact)) {
        attach = ReactOnEntity(localClientNum, hit, position, surfType);
        // This test follows the reaction, so a projectile from a vehicle still notifies scripts
        // and marks a shield, although no impact is chosen for it.
        const bool vehicleProjectile =
            shooterEnt->pose.eType == ET_VEHICLE && def && def->weaponType == WEAPTYPE_PROJECTILE;
        if (!vehicleProjectile) {
            CG_GetImpactEffectAndSound(weapon, surfType, flags, &fx, &sound);
            if (fx && surfType == kSurfFlesh) {
                // Either flag removes the effect but leaves the sound. They are read from the
                // struck entity, before the corpse redirect below can change hit.
                const uint32_t eFlags = static_cast<uint32_t>(hit->nextState.lerp.eFlags);
                if (eFlags & (EF_NO_FLESH_FX | EF_ALT_FLESH_FX))
                    fx = nullptr;
            }
            // A player without a valid next state may just have been replaced by his corpse, so
            // the effect moves to that body. If none matches, the same entity number comes back
            // and nothing changes.
            if (surfType == kSurfFlesh && hit->nextState.eType == ET_PLAYER && !IsValid(hit)) {
                hitEnt = CG_RedirectImpactToCorpse(localClientNum, hitEnt);
                hit = CG_GetEntity(localClientNum, hitEnt);
            }
        }
    }
    if (CG_PointInImpactVolume(localClientNum, position)) {
        surfType = surfType == kSurfFlesh ? kSurfPaintedMetal : kSurfIce;
        CG_GetImpactEffectAndSound(weapon, surfType, flags, &fx, &sound);
    }
    // Replaces an effect already chosen and never adds one, so a hit whose effect was removed
    // above stays without it.
    if (fx && surfType == kSurfFlesh && !CG_IsMatureContentShown())
        fx = NoBloodEffect();
    const bool localShooter = IsLocalShooter(localClientNum, shooter);
    // Needs both flags, not either one, and comes on top of the impact sound. It plays at the
    // shooter's own entity rather than at the hit.
    if (localShooter && (flags & (CG_IMPACT_FLAG_HEAD | CG_IMPACT_FLAG_FLESH_ALT)) ==
                            (CG_IMPACT_FLAG_HEAD | CG_IMPACT_FLAG_FLESH_ALT)) {
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
        const centity_t *self = EntityOrNull(localClientNum, cgameGlob->predictedPlayerState.clientNum);
        if (self)
            PlaySound(localClientNum, self->nextState.number, self->pose.origin, kHelmetAlias);
    }
    PlaySound(localClientNum, ENTITYNUM_WORLD, position, sound);
    // A zero normal gives no direction to build the axes from, so the effect is dropped here,
    // after the sound.
    if (!fx || Vec3Length(normal) == 0.0f)
        return;
    vec3_t axis[3];
    Vec3Copy(normal, axis[0]);
    CG_RandomImpactAxis(normal, axis[1], axis[2]);
    int markEntity = hitEnt;
    // With the dvar on, other players' shots leave no marks on entities; a refusal from
    // ReactOnEntity applies to the local player's shots too.
    if ((cg_marks_ents_player_only && Dvar_GetBool(cg_marks_ents_player_only) && !localShooter) || !attach)
        markEntity = ENTITYNUM_NONE;
    // Flesh hits with a known bone follow that bone, on the corpse if the hit was redirected.
    // Other hits stay at the impact point, facing along the normal.
    if (IsValid(hit) && bone != CG_IMPACT_NO_BONE && surfType == kSurfFlesh)
        PlayEffect(localClientNum, fx, position, axis, markEntity, hitEnt, bone);
    else
        PlayEffect(localClientNum, fx, position, axis, markEntity, ENTITYNUM_NONE, -1);
}

// May draw two impacts for one event. un1 carries the impact flags, and a surface, bone or entity
// number out of range drops the whole event.
void CG_BulletHitEvent(int localClientNum, int shooter, int hitEnt, Weapon weapon, const float *start,
                       const float *position, const float *dir, int surfType, int event, int un1, int bone)
{
    (void)event;
    if (surfType < 0 || surfType >= CG_IMPACT_SURFACES || bone < 0 || bone >= CG_IMPACT_BONE_LIMIT)
        return;
    const centity_t *shooterEnt = EntityOrNull(localClientNum, shooter);
    const centity_t *hit = EntityOrNull(localClientNum, hitEnt);
    if (!shooterEnt || !hit || !Vec3IsFinite(start) || !Vec3IsFinite(position))
        return;
    const bool clientSide = CG_ClientSideBullets();
    // With client-side bullets, a character's entry hit also gets an exit impact at the same
    // point, facing onward from the muzzle through the hit. Hits already marked as exits are left
    // out, since the normal call below draws them.
    if (clientSide && IsCharacter(hit) && !(un1 & CG_IMPACT_FLAG_EXIT)) {
        vec3_t muzzle;
        CalcMuzzlePoint(localClientNum, shooterEnt, "tag_flash", muzzle);
        vec3_t exitDir;
        Vec3Sub(position, muzzle, exitDir);
        Vec3Normalize(exitDir);
        CG_BulletImpact(start, position, localClientNum, shooter, hitEnt, weapon, exitDir, surfType,
                        un1 | CG_IMPACT_FLAG_EXIT, 0, bone);
    }
    vec3_t normal;
    Vec3Copy(dir, normal);
    int flags = un1;
    if (surfType == kSurfWater) {
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
        // With the viewer's head under water, the water surface is seen from below, so the effect
        // must face along the shot instead of along dir.
        if (cgameGlob->predictedPlayerState.waterLevel >= kHeadUnderWater) {
            vec3_t travel;
            Vec3Sub(position, start, travel);
            // A shot from z 50 to z 20 has travel z -30 and goes on as an exit. A level or rising
            // one ends here, so it reaches neither the impact nor the dynamic entities.
            if (travel[2] >= 0.0f)
                return;
            Vec3Normalize(travel);
            Vec3Copy(travel, normal);
            flags |= CG_IMPACT_FLAG_EXIT;
        }
    }
    CG_BulletImpact(start, position, localClientNum, shooter, hitEnt, weapon, normal, surfType, flags, 0, bone);
    // Exits are skipped so that the same shot does not push the dynamic entities twice; vehicle
    // shots and client-side bullets are not passed on from here either.
    if (!(un1 & CG_IMPACT_FLAG_EXIT) && !clientSide && shooterEnt->nextState.eType != ET_VEHICLE)
        BulletPath(localClientNum, shooter, start, position, weapon);
}

// Plays a sound without drawing an effect. An unknown event is printed and returns before the
// dynamic entities hear of the shot.
void CG_BulletHitClientEvent(int localClientNum, const float *position, int shooter, int hitEnt, Weapon weapon,
                             const float *start, int surfType, int event)
{
    (void)hitEnt;
    if (surfType < 0 || surfType >= CG_IMPACT_SURFACES || !EntityInRange(shooter) || !Vec3IsFinite(position) ||
        !Vec3IsFinite(start))
        return;
    // Flesh takes the player surface's sound names here; the range test has to come before this
    // change because it judges the incoming number.
    if (surfType == kSurfFlesh)
        surfType = kSurfPlayer;
    if (event == EV_BULLET_HIT_CLIENT_SMALL)
        PlaySound(localClientNum, ENTITYNUM_WORLD, position, SurfaceSound(SND_SMALL, surfType));
    else if (event == EV_BULLET_HIT_CLIENT_LARGE)
        PlaySound(localClientNum, ENTITYNUM_WORLD, position, SurfaceSound(SND_LARGE, surfType));
    else {
        Com_PrintError(kPrintChannel, "CG_BulletHitClientEvent: Unknown event [%d]\n", event);
        return;
    }
    if (!CG_ClientSideBullets())
        BulletPath(localClientNum, shooter, start, position, weapon);
}

// Fills out on every path, trying three sources in turn: the view origin for the local player in
// first person, then the named tag, then the entity's origin.
void CalcMuzzlePoint(int localClientNum, const centity_t *cent, const char *tagName, vec3_t out)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int number = cent->nextState.number;
    if (cgameGlob && number == cgameGlob->predictedPlayerState.clientNum && !cgameGlob->renderingThirdPerson) {
        Vec3Copy(cgameGlob->refdef.vieworg, out);
        return;
    }
    if (CG_GetEntityTagOrigin(localClientNum, cent, tagName, out))
        return;
    Vec3Copy(cent->pose.origin, out);
    // Client entities alone are raised to eye height: a prone player at z 100 gives 111. Other
    // entities keep their plain origin, and no message is printed for them.
    if (number < Com_GetMaxClients()) {
        Com_DPrintf(kDebugChannel, "No %s in CalcMuzzlePoint on entity %d.\n", tagName, number);
        out[2] += EyeHeight(cent);
    }
}

// normal must not be zero, which CG_BulletImpact checks before calling. A normal of (0,0,1) gives
// the perpendicular (0,-1,0), which is then turned about the normal by a random angle so that
// repeated impacts differ.
void CG_RandomImpactAxis(const vec3_t normal, vec3_t right, vec3_t up)
{
    vec3_t perpendicular;
    // The component of the largest magnitude is swapped out, so the vector never vanishes.
    if (std::fabs(normal[0]) > std::fabs(normal[2]) || std::fabs(normal[1]) > std::fabs(normal[2]))
        Vec3Set(perpendicular, -normal[1], normal[0], 0.0f);
    else
        Vec3Set(perpendicular, 0.0f, -normal[2], normal[1]);
    const float angle = static_cast<float>(I_rand()) * 360.0f / static_cast<float>(I_RAND_MAX + 1);
    RotatePointAroundVector(right, normal, perpendicular, angle);
    Vec3Normalize(right);
    Vec3Cross(normal, right, up);
}

// Returns the given number unchanged when there is no player, snapshot or matching corpse. With a
// snapshot time of 5000, a body created at 5000 matches and one created at 4950 does not.
int CG_RedirectImpactToCorpse(int localClientNum, int playerEnt)
{
    const centity_t *player = EntityOrNull(localClientNum, playerEnt);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!player || !cgameGlob || !cgameGlob->snap)
        return playerEnt;
    // Only the body the player just left: an older corpse of his stays as it fell.
    for (int entnum = kPlayers; entnum < kPlayers + kCorpses; ++entnum) {
        const centity_t *corpse = CG_GetEntity(localClientNum, entnum);
        if (IsValid(corpse) && corpse->nextState.clientNum == player->nextState.clientNum &&
            corpse->createTime >= cgameGlob->snap->serverTime)
            return entnum;
    }
    return playerEnt;
}

// Gives the globals only for an active client whose next snapshot carries this entity's player
// state, and null otherwise, so callers fall back to the entity itself.
CgameGlobals *CG_GetLocalGlobalsViewingEntity(int localClientNum, int entnum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap || CL_GetLocalClientConnectionState(localClientNum) != CA_ACTIVE)
        return nullptr;
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    if ((ps.otherFlags & 6) && ps.clientNum == entnum)
        return cgameGlob;
    return nullptr;
}

// The view origin is used in first person only; in third person even the viewed player gets his
// pose origin plus eye height. A number out of range yields the zero vector.
void CG_GetEntityEyePosition(int localClientNum, int entnum, vec3_t origin)
{
    const CgameGlobals *viewer = CG_GetLocalGlobalsViewingEntity(localClientNum, entnum);
    if (viewer && !viewer->renderingThirdPerson) {
        Vec3Copy(viewer->refdef.vieworg, origin);
        return;
    }
    const centity_t *cent = EntityOrNull(localClientNum, entnum);
    if (!cent) {
        Vec3Clear(origin);
        return;
    }
    Vec3Copy(cent->pose.origin, origin);
    if (entnum < Com_GetMaxClients())
        origin[2] += EyeHeight(cent);
}

void CG_GetEntityViewDirection(int localClientNum, int entnum, vec3_t forward, vec3_t right, vec3_t up)
{
    // Third person makes no difference here, unlike for the eye position: the viewed player's
    // direction comes from the predicted state either way.
    if (const CgameGlobals *viewer = CG_GetLocalGlobalsViewingEntity(localClientNum, entnum)) {
        BG_GetPlayerViewDirection(&viewer->predictedPlayerState, forward, right, up);
        return;
    }
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    vec3_t angles = {};
    // The entity number comes from outside: only a client with valid info has stored angles.
    if (cgameGlob && entnum >= 0 && entnum < CG_MAX_CLIENTS && cgameGlob->clientinfo[entnum].infoValid)
        Vec3Copy(cgameGlob->clientinfo[entnum].playerAngles, angles);
    // Without valid client info the angles stay zero, so the three vectors are still set, with
    // forward along +x.
    AnglesToVectors(angles, forward, right, up);
}
