/*
 * Script builtins that fire weapons and missiles without a player pulling a trigger, trace
 * bullets, answer questions about weapon definitions, and change the weapon, model or ammo held by
 * entities. Each one reads its arguments from the server script instance by position, turns a
 * weapon name into a Weapon through one shared lookup, and pushes its result back for the script.
 * Weapon index 0 means the name was not found, and every builtin taking a name tests for it,
 * raising a script error or only printing a warning. Shots share one setup step for aim and
 * muzzle, while the missile methods share one test of their self entity.
 */
#include "game/g_scr_magic.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/bullet.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_missile.h"
#include "game/g_missile_predict.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_trace.h"
#include "game/g_scr_const.h"
#include "game/g_scr_weapon_query.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "game/g_weapon.h"
#include "game/sentient.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_print.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/com_filters.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"
#include "xanim/xmodel_utils.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int {
    INVENTORY_PRIMARY = 0,
    OFFHAND_SLOT_EQUIPMENT = 3,
    OFFHAND_SLOT_SPECIFIC_USE = 4,
    // The two masks differ in bits 0x02000000 and 0x00008000, which only the first one has;
    // GScr_BulletTrace picks between them and may then clear further bits.
    BULLET_TRACE_MASK = 0x0280E033,
    BULLET_TRACE_MASK_NO_CHARACTERS = 0x00806033,
    PREDICT_GRENADE_MSEC = 3000,
};


// Does not report failure itself: callers must check BG_GetWeaponIndex on the result, where 0
// means no such weapon.
Weapon LookUp(const char *name)
{
    return BG_GetWeaponForName(name, G_GetWeaponIndexForName);
}

// Argument 0 as a weapon that must exist: "Invalid weapon name" otherwise.
const WeaponDef *NamedWeaponDef(Weapon *weapon = nullptr)
{
    // The name is quoted in the error only when it has characters, so an empty argument gets the
    // plain message. Callers that also need the Weapon, for example to scale a range, pass a
    // pointer to receive it.
    const char *name = Scr_GetString(kInst, 0);
    const Weapon found = LookUp(name);
    if (!BG_GetWeaponIndex(found) && *name)
        Scr_ParamErrorf(kInst, 0, "Invalid weapon name %s", name);
    else if (!BG_GetWeaponIndex(found))
        Scr_ParamError(kInst, 0, "Invalid weapon name");
    if (weapon)
        *weapon = found;
    return BG_GetWeaponDef(found);
}

// Argument 0's weapon for the weapon-class tests; null after the warning for an unknown one.
const WeaponDef *WarnedWeaponDef(const char *builtin)
{
    // Unlike NamedWeaponDef, a bad name does not raise a script error here. The builtin parameter
    // only names the caller in the warning, and callers must handle the null return.
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = LookUp(name);
    if (BG_GetWeaponIndex(weapon))
        return BG_GetWeaponDef(weapon);
    Com_PrintWarning(CON_CHANNEL_SCRIPT, "WARNING: unknown weapon '%s' passed to %s\n", name, builtin);
    return nullptr;
}

// The weapon parameters of a shot from start toward end.
void MagicParms(weaponParms *wp, Weapon weapon, const vec3_t start, const vec3_t end)
{
    // The general setup runs first, then the aim is overwritten with the script's points. Only the
    // direction of end matters, not its distance: start (0,0,0) and end (0,0,-50) give forward
    // (0,0,-1). The two points must differ to give a direction. Right and up are zeroed, so
    // nothing can be offset sideways from the muzzle.
    G_SetupWeaponParms(wp, weapon);
    Vec3Sub(end, start, wp->forward);
    Vec3Normalize(wp->forward);
    Vec3Clear(wp->right);
    Vec3Clear(wp->up);
    Vec3Copy(start, wp->muzzleTrace);
}

// A script fires it: the pending threads cannot run inside its call, they run at the frame's turn.
game_entity_t *FireProjectile(game_entity_t *owner, Weapon weapon, const WeaponDef *def, const weaponParms &wp,
                              game_entity_t *target, const vec3_t targetOffset)
{
    // Chosen by weaponClass, whereas GScr_MagicBullet has already chosen by weaponType. A
    // projectile-type weapon of grenade class therefore gets here and takes the launcher path,
    // which uses neither target nor targetOffset.
    switch (def->weaponClass) {
    case WEAPCLASS_GRENADE:
        return Weapon_GrenadeLauncher_Fire(owner, weapon, 0, &wp, false);
    case WEAPCLASS_PISTOL:
    case WEAPCLASS_ROCKETLAUNCHER:
    case WEAPCLASS_TURRET:
    case WEAPCLASS_PISTOL_SPREAD: {
        const vec3_t still = {0.0f, 0.0f, 0.0f};
        return Weapon_RocketLauncher_Fire(owner, weapon, 0.0f, &wp, still, target, targetOffset, false);
    }
    default:
        Scr_Error(kInst, "MagicBullet(): Unhandled projectile weapClass.\n", false);
        return nullptr;
    }
}

// Spawns a temporary entity at the muzzle that announces the shot. The direction travels as the
// entity's angles and the shooter as its number in eventParm, so owner must not be null;
// GScr_MagicBullet falls back to the world entity for that reason.
void FireEvent(const vec3_t start, const vec3_t forward, Weapon weapon, const game_entity_t *owner)
{
    game_entity_t *event = G_SpawnTempEntity(start, EV_FIRE_WEAPON_SCRIPTED);
    vec3_t angles;
    Vec3ToAngles(forward, angles);
    G_SetEntityAngles(event, angles);
    event->s.weapon = weapon;
    // The sequence number wraps over four slots, so sequence 6 writes slot 2.
    event->s.eventParms[event->s.eventSequence & 3] = 0;
    event->s.eventParm = owner->s.number;
}

// The weapon's stored name or "".
void AddNameOrEmpty(const char *text)
{
    Scr_AddString(kInst, text ? text : "");
}

// Gives null for a freed entity, a non-missile or a missile without a weapon. The callers treat
// that as nothing to do, not as a script error.
game_entity_t *MissileSelf(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    return ent->r.inuse && ent->s.eType == ET_MISSILE && BG_GetWeaponIndex(ent->s.weapon) ? ent : nullptr;
}

// The muzzle computation of the self's own weapon, which aims with a client's view.
void SelfMuzzle(scr_entref_t entref, weaponParms *wp)
{
    game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    G_SetupWeaponParms(wp, ent->s.weapon);
    G_CalcMuzzlePoints(ent, wp, 0);
}

// Adds the bits of the weapon's hidden tags to the entity's partBits. It only sets bits, so the
// caller clears old ones first, and the entity's model must already be in place because the tags
// are looked up as its bones.
void HideWeaponTags(game_entity_t *ent, Weapon weapon)
{
    uint16_t tags[WEAP_HIDE_TAGS_OUT];
    const int count = BG_GetWeaponHideTags(weapon, tags);
    for (int i = 0; i < count; ++i) {
        // A negative index means the current model has no such bone, and the tag is skipped.
        const int bone = SV_DObjGetBoneIndex(ent, tags[i]);
        // Bits count from the top of each 32-bit word: bone 37 is word 1, bit 31 - 5 = 26.
        if (bone >= 0)
            ent->s.partBits[bone / 32] |= 1u << (31 - bone % 32);
    }
    // The server's own DObj gets the same bits, so that it matches the entity state. Without a
    // DObj the bits stay in the entity state alone.
    if (DObj *obj = Com_GetServerDObj(ent->s.number))
        DObjSetHidePartBits(obj, reinterpret_cast<const uint32_t *>(ent->s.partBits));
}

} // namespace

// Arguments are weapon name, start, end, then optional owner, target entity and target offset.
// Bullets push no result; a projectile is pushed as an entity if it survives its launch.
void GScr_MagicBullet()
{
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = LookUp(name);
    if (!BG_GetWeaponIndex(weapon)) {
        Scr_Errorf(kInst, "MagicBullet called with unknown weapon name %s\n", name);
        return;
    }
    vec3_t start;
    vec3_t end;
    Scr_GetVector(kInst, 1, start);
    Scr_GetVector(kInst, 2, end);
    weaponParms wp;
    MagicParms(&wp, weapon, start, end);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // Tested on weaponType, so thrown grenades and mines are refused here; ScrCmd_MagicGrenade
    // takes the grenade type instead.
    if (def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_MINE) {
        Scr_Error(kInst, "MagicBullet() does not work with grenade-type weapons.\n", false);
        return;
    }
    const unsigned int args = Scr_GetNumParam(kInst);
    // An owner that is missing or passed as undefined becomes the world entity, so the firing code
    // below has an entity to work with. The target may stay null.
    game_entity_t *owner = args >= 4 ? GScr_GetEntityIfDefined(kInst, 3) : nullptr;
    if (!owner)
        owner = &g_entities[ENTITYNUM_WORLD];
    game_entity_t *target = args >= 5 ? GScr_GetEntityIfDefined(kInst, 4) : nullptr;
    vec3_t targetOffset = {0.0f, 0.0f, 0.0f};
    if (args >= 6)
        Scr_GetVector(kInst, 5, targetOffset);
    // Stays null for bullets, which leave no entity to hand back.
    game_entity_t *projectile = nullptr;
    if (def->weaponType == WEAPTYPE_BULLET) {
        Bullet_Fire(owner, 0.0f, &wp, owner, level.time);
    } else if (def->weaponType == WEAPTYPE_PROJECTILE) {
        projectile = FireProjectile(owner, weapon, def, wp, target, targetOffset);
    } else {
        Scr_Errorf(kInst, "MagicBullet(): Unhandled weapType \"%s\".\n", GScr_WeaponTypeName(def->weaponType));
        return;
    }
    FireEvent(start, wp.forward, weapon, owner);
    // A projectile that caught up with the owner's present may have blown up already.
    if (projectile && projectile->r.inuse)
        GScr_AddEntity(projectile);
}

void GScr_BulletTrace()
{
    vec3_t start;
    vec3_t end;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, end);
    // Argument 2 chooses whether the two extra bits of the wider mask take part. A further flag
    // may then remove one bit: five arguments with a true last one turn 0x0280E033 into
    // 0x0280E013.
    int mask = Scr_GetInt(kInst, 2) ? BULLET_TRACE_MASK : BULLET_TRACE_MASK_NO_CHARACTERS;
    const unsigned int args = Scr_GetNumParam(kInst);
    if (args == 5 && Scr_GetInt(kInst, 4))
        mask &= ~0x20;
    if (args == 6 && Scr_GetInt(kInst, 5))
        mask &= ~0x10;
    // Argument 3 may be something other than an entity, such as undefined, in which case no entity
    // is ignored. The type is checked before GScr_GetEntity is asked for it.
    int ignore = ENTITYNUM_NONE;
    if (Scr_GetType(kInst, 3) == VAR_POINTER && Scr_GetPointerType(kInst, 3) == VAR_ENTITY)
        ignore = GScr_GetEntity(3)->s.number;
    PIXBeginNamedEvent(0, "Scr_BulletTrace");
    TraceResults trace;
    G_TraceFiltered(&trace, start, end, ignore, mask, nullptr, nullptr);
    PIXEndNamedEvent();
    GScr_AddTraceResult(trace, start, end, true);
}

void GScr_GetWeaponMinDamageRange()
{
    Weapon weapon;
    const WeaponDef *def = NamedWeaponDef(&weapon);
    // The definition's range is multiplied by the scale of this particular weapon, so 1000 with a
    // scale of 1.5 gives 1500. GScr_GetWeaponMaxDamageRange must use the same scale to keep the
    // two comparable.
    Scr_AddFloat(kInst, def->minDamageRange * BG_GetDamageRangeScale(weapon));
}

void GScr_GetWeaponMaxDamageRange()
{
    Weapon weapon;
    const WeaponDef *def = NamedWeaponDef(&weapon);
    Scr_AddFloat(kInst, def->maxDamageRange * BG_GetDamageRangeScale(weapon));
}

void GScr_GetWeaponMinDamage()
{
    Scr_AddFloat(kInst, static_cast<float>(NamedWeaponDef()->minDamage));
}

void GScr_GetWeaponMaxDamage()
{
    Scr_AddFloat(kInst, static_cast<float>(NamedWeaponDef()->damage));
}

void GScr_GetWeaponFuseTime()
{
    // Handed back unconverted, in the milliseconds that ScrCmd_ResetMissileDetonationTime adds to
    // level.time.
    Scr_AddFloat(kInst, static_cast<float>(NamedWeaponDef()->fuseTime));
}

void GScr_GetWeaponExplosionRadius()
{
    Scr_AddInt(kInst, NamedWeaponDef()->explosionRadius);
}

void GScr_GetWeaponProjExplosionSound()
{
    AddNameOrEmpty(NamedWeaponDef()->projExplosionSound);
}

void GScr_IsWeaponDisallowedAtMatchStart()
{
    const WeaponDef *def = WarnedWeaponDef("IsWeaponDisallowedAtMatchStart");
    // An unknown weapon answers 0 after its warning, because the null definition is tested first.
    // The two tests that follow do the same.
    Scr_AddInt(kInst, def && def->bDisallowAtMatchStart);
}

void GScr_IsWeaponSpecificUse()
{
    const WeaponDef *def = WarnedWeaponDef("IsWeaponSpecificUse");
    Scr_AddInt(kInst, def && def->offhandSlot == OFFHAND_SLOT_SPECIFIC_USE);
}

void GScr_IsWeaponEquipment()
{
    const WeaponDef *def = WarnedWeaponDef("IsWeaponEquipment");
    Scr_AddInt(kInst, def && def->offhandSlot == OFFHAND_SLOT_EQUIPMENT);
}

void GScr_IsWeaponPrimary()
{
    // An unknown weapon pushes no value at all here, where the three tests above push 0.
    if (const WeaponDef *def = WarnedWeaponDef("IsWeaponPrimary"))
        Scr_AddInt(kInst, def->inventoryType == INVENTORY_PRIMARY);
}

void GScr_IsWeaponScopeOverlay()
{
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = LookUp(name);
    if (!BG_GetWeaponIndex(weapon)) {
        Com_PrintWarning(CON_CHANNEL_SCRIPT, "WARNING: unknown weapon '%s' passed to IsWeaponScopeOverlay\n", name);
        return;
    }
    // Any nonzero reticle counts, so the script gets 1 or 0 and not the reticle's own value.
    Scr_AddInt(kInst, BG_GetAdsOverlayReticle(weapon) != 0);
}

// The self player becomes the grenade's thrower. Arguments are weapon name, origin and velocity;
// the last is a velocity, not an end point as in GScr_MagicBullet.
void ScrCmd_MagicGrenade(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client) {
        Scr_Error(kInst, "MagicGrenade() can only be called on players", false);
        return;
    }
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = LookUp(name);
    if (!BG_GetWeaponIndex(weapon)) {
        Scr_Errorf(kInst, "MagicGrenade() called with unknown weapon name %s\n", name);
        return;
    }
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->weaponType != WEAPTYPE_GRENADE) {
        Scr_Error(kInst, "MagicGrenade() only works with grenade-type weapons.\n", false);
        return;
    }
    vec3_t origin;
    vec3_t velocity;
    Scr_GetVector(kInst, 1, origin);
    Scr_GetVector(kInst, 2, velocity);
    // The fuse starts at the definition's full fuseTime. If no grenade was created, nothing is
    // pushed.
    if (game_entity_t *grenade = G_FireGrenade(ent, origin, velocity, weapon, 0, true, def->fuseTime))
        GScr_AddEntity(grenade);
}

void ScrCmd_LaunchBomb(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent->client) {
        Scr_Error(kInst, "LaunchBomb: entity must be a player entity", false);
        return;
    }
    Weapon weapon;
    const WeaponDef *def = NamedWeaponDef(&weapon);
    const int type = def->weaponType;
    // Grenade and mine types fall outside these four and are refused.
    if (type != WEAPTYPE_BULLET && type != WEAPTYPE_PROJECTILE && type != WEAPTYPE_GAS && type != WEAPTYPE_BOMB) {
        Scr_Error(kInst, "LaunchBomb only support bullet, bomb, gas and projectile weapons\n", false);
        return;
    }
    vec3_t origin;
    vec3_t velocity;
    Scr_GetVector(kInst, 1, origin);
    Scr_GetVector(kInst, 2, velocity);
    vec3_t forward;
    // The direction is a normalized copy, and velocity keeps its length because it also sets the
    // launch speed: (0,0,-800) gives forward (0,0,-1) and is still passed on as 800 units per
    // second.
    Vec3NormalizeTo(velocity, forward);
    if (game_entity_t *bomb = G_FireMissileWithVelocity(ent, weapon, origin, forward, velocity, nullptr, nullptr))
        GScr_AddEntity(bomb);
}

void ScrCmd_MakeGrenadeDud(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Tests the entity type only, so any missile passes, whatever its weapon. The check must come
    // before the write, as the missile part of lerp belongs to missile entities.
    if (ent->s.eType != ET_MISSILE) {
        Scr_Error(kInst, "MakeGrenadeDud: entity must be a grenade entity", false);
        return;
    }
    ent->s.lerp.u.missile.forcedDud = 1;
}

void ScrCmd_PredictGrenade(scr_entref_t entref)
{
    // Zeroed in advance because it is pushed in every case: a self that is not a usable missile
    // yields (0,0,0).
    vec3_t landPos = {0.0f, 0.0f, 0.0f};
    // Only an in-use missile with a weapon has a flight to predict.
    if (game_entity_t *missile = MissileSelf(entref)) {
        int landTime;
        // Looks at most PREDICT_GRENADE_MSEC ahead. The landing time is filled in by the call but
        // not given to the script.
        G_PredictMissile(missile, PREDICT_GRENADE_MSEC, landPos, true, &landTime);
    }
    Scr_AddVector(kInst, landPos);
}

void ScrCmd_ResetMissileDetonationTime(scr_entref_t entref)
{
    game_entity_t *missile = MissileSelf(entref);
    if (!missile)
        return;
    // An explicit time wins over the weapon's settings, even for a weapon without timed
    // detonation. At level.time 12000, an argument read as 500 ms sets thinkTime to 12500.
    if (Scr_GetNumParam(kInst)) {
        missile->thinkTime = level.time + Scr_GetMsec(kInst, 0);
        return;
    }
    const WeaponDef *def = BG_GetWeaponDef(missile->s.weapon);
    if (!def->timedDetonation)
        return;
    // The owner reference may be unset, so it is checked before being followed. A missile without
    // an owner, or with one that is not a client, gets aifuseTime.
    const game_entity_t *owner = missile->r.ownerNum.isDefined() ? missile->r.ownerNum.ent() : nullptr;
    missile->thinkTime = level.time + (owner && owner->client ? def->fuseTime : def->aifuseTime);
}

void ScrCmd_GetWeaponForwardDir(scr_entref_t entref)
{
    weaponParms wp;
    SelfMuzzle(entref, &wp);
    Scr_AddVector(kInst, wp.forward);
}

void ScrCmd_GetWeaponMuzzlePoint(scr_entref_t entref)
{
    weaponParms wp;
    SelfMuzzle(entref, &wp);
    // The start point of the shot's trace, from the same computation that gives
    // ScrCmd_GetWeaponForwardDir its direction.
    Scr_AddVector(kInst, wp.muzzleTrace);
}

void ScrCmd_UseWeaponModel(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = LookUp(name);
    if (!BG_GetWeaponIndex(weapon)) {
        Scr_Errorf(kInst, "UseWeaponModel called with unknown weapon name %s\n", name);
        return;
    }
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const unsigned int args = Scr_GetNumParam(kInst);
    // Both the model array and its first entry may be null. A name in argument 1 replaces the
    // weapon's own world model.
    const XModel *world = def->worldModel ? def->worldModel[0] : nullptr;
    const char *model = args >= 2 ? Scr_GetString(kInst, 1) : (world ? XModelGetName(world) : "");
    // Clears what an earlier model hid, since HideWeaponTags only adds bits and old ones would
    // hide parts of the new model.
    std::memset(ent->s.partBits, 0, sizeof(ent->s.partBits));
    ent->s.weapon = weapon;
    ent->s.renderOptions = Scr_GetOptionalInt(kInst, 2, 0);
    // The order matters: set the model, rebuild the DObj from it, then hide the tags, which need
    // the new model's bones.
    G_EntitySetModelIndex(ent, model);
    G_UpdateEntityDObj(ent);
    HideWeaponTags(ent, weapon);
}

void ScrCmd_SetEntityWeapon(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    const char *name = Scr_GetString(kInst, 0);
    const Weapon weapon = LookUp(name);
    if (!BG_GetWeaponIndex(weapon)) {
        Scr_ParamErrorf(kInst, 0, "Unknown weapon name \"%s\".\n", name);
        return;
    }
    // Changes only the weapon in the entity state. The model and hidden parts stay as they were;
    // ScrCmd_UseWeaponModel is the method that changes those too.
    ent->s.weapon = weapon;
}

void ScrCmd_ItemWeaponSetAmmo(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Only item entities carry the item slots written below, so the type is checked before they
    // are touched.
    if (ent->s.eType != ET_ITEM) {
        Scr_Error(kInst, "Entity is not an item.", false);
        return;
    }
    const int clip = Scr_GetInt(kInst, 0);
    const int stock = Scr_GetInt(kInst, 1);
    if (clip < 0)
        Scr_ParamError(kInst, 0, "Ammo count must not be negative");
    if (stock < 0)
        Scr_ParamError(kInst, 1, "Ammo count must not be negative");
    const int slot = Scr_GetOptionalInt(kInst, 2, 0);
    if (slot != 0 && slot != 1)
        Scr_ParamErrorf(kInst, 2, "Invalid item slot %i", slot);
    item_ammo_t &item = ent->kind.item[slot];
    // An empty slot is left alone without an error.
    if (!BG_GetWeaponIndex(item.weapon))
        return;
    item.ammoCount = stock;
    // The clip is capped at the weapon's clip size and the surplus is dropped, not moved to the
    // stock: 50 rounds for a 30-round clip store 30. The stock itself has no upper limit here.
    item.clipAmmoCount = std::min(clip, BG_GetClipSize(item.weapon));
}

// Sentients are aimed at by their eye position, and everything else by the centre of the entity.
void ScrCmd_GetShootAtPos(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetEntityForMethod(entref);
    vec3_t pos;
    if (ent->sentient)
        Sentient_GetEyePosition(ent->sentient, pos);
    else
        G_EntityCentroid(ent, pos);
    Scr_AddVector(kInst, pos);
}
