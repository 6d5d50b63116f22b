/*
 * Turns individual entity events into what the local client sees, hears and feels: obituaries, hit
 * indicators, explosions, effects, sounds, hints, gibs and physics launches. Parameters are
 * unpacked from the entity state, checked, and handed to the effect, sound, physics or script
 * systems. An explosion goes through CG_ExplosionEvent, which passes its damage on to
 * CG_RadiusDamageEvent. Tagged effects go through CG_PlayFxOnTag and then CG_PlayBoltedEffect.
 * Script callbacks share one argument stack, so values are pushed last to first just before the
 * call that consumes them. State that outlives an event is kept in CgameGlobals or in the
 * centity_t.
 */
#include "cgame/cg_event_handlers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_bullet_impacts.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_destructible_damage.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event.h"
#include "cgame/cg_event_tags.h"
#include "cgame/cg_impact_effects.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_main.h"
#include "cgame/cg_nitrous_vehicle.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_ragdoll.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_rumble.h"
#include "cgame/cscr_footsteps.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_scrn.h"
#include "client/cl_gamemsg.h"
#include "client/cl_gamestate.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "DynEntity/dynent_client_damage.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "glass/glass_client.h"
#include "physics/phys_objects.h"
#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_lifecycle.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_fonticon.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "ragdoll/ragdoll.h"
#include "sound/snd_banks.h"
#include "ui/ui_text.h"
#include "universal/assertive.h"
#include "universal/com_surfacetypes.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kPrintChannel = 20;
constexpr int kClientChannel = 25;
// Size in chars that CopyName passes on for its output, so a buffer given to CopyName must hold at
// least this many.
constexpr int kNameSize = 38;
// Index of the first effect-on-tag config string; CG_PlayFxOnTag adds the event's tag index to it,
// so index 4 reads config string 1790.
constexpr int kFxTagConfigStrings = 1786;
// Bit number into the 32-bit words of ps.perks: 38 / 32 = 1 and 38 % 32 = 6, so bit 6 of word 1.
constexpr int kPerkLoudEnemies = 38;
// Capacity of the entity list in CG_RadiusDamageEvent; a single blast handles no more entities
// than this.
constexpr int kMaxAreaEntities = 100;
constexpr int kWeaponClassItem = 10;

bool ScriptsRunning()
{
    return Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT);
}

// The colour code of a client's name in the obituaries, by his team and the local player's.
char TeamColorChar(int localClientNum, const CgameGlobals *cgameGlob, int clientNum)
{
    // The number may come from an event, so it is checked before it indexes clientinfo; outside
    // the range the colour is '7', the same one CG_Obituary gives an attacker who is not a client.
    if (clientNum < 0 || clientNum >= CG_MAX_CLIENTS)
        return '7';
    return CG_GetTeamColorCode(cgameGlob->clientinfo[clientNum].team, localClientNum);
}

// The client's name as the obituaries show it, with his clan tag; false (empty) when the client
// has none to give.
bool CopyName(int localClientNum, int clientNum, char *out)
{
    out[0] = 0;
    if (CL_GetClientName(localClientNum, clientNum, out, kNameSize, true))
        return true;
    // Cleared again because a failed lookup may have written part of a name; callers that ignore
    // the result rely on an empty string.
    out[0] = 0;
    return false;
}

// Material and drawn size of an obituary's icon. The default size is a square of 1.4 by 1.4, which
// ObituaryIconFor stretches for wide weapon icons.
struct ObituaryIcon {
    Material *material = nullptr;
    float width = 1.4f;
    float height = 1.4f;
    bool flip = false;
};

// Picks the icon and also writes *meansOfDeath. A nonzero weaponModel means that eventParm is a
// weapon index, and the means is then reported as 0; otherwise eventParm is itself the means of
// death.
ObituaryIcon ObituaryIconFor(const entity_state_t *ent, int *meansOfDeath)
{
    ObituaryIcon icon;
    if (ent->weaponModel) {
        *meansOfDeath = 0;
        const Weapon weapon{static_cast<uint32_t>(ent->eventParm)};
        const WeaponDef *def = BG_GetWeaponDef(weapon);
        // A weapon without a kill icon of its own falls back to the suicide icon, so the material
        // is requested in either case.
        icon.material = def->killIcon ? def->killIcon : Material_Register("hud_obit_death_suicide", 7, true, -1);
        icon.flip = def->flipKillIcon != 0;
        // Starting from 1.4 by 1.4, ratio 0 keeps the square, ratio 1 gives 2.8 by 1.4, and other
        // values give 2.8 by 0.7.
        if (def->killIconRatio == 1) {
            icon.width *= 2.0f;
        } else if (def->killIconRatio != 0) {
            // Any ratio but 1:1 and 2:1 is drawn as 4:1.
            icon.width *= 2.0f;
            icon.height *= 0.5f;
        }
    } else {
        *meansOfDeath = ent->eventParm;
        icon.material = Material_Register("killicondied", 7, true, -1);
    }
    const char *hudIcon = nullptr;
    // Some means of death have an icon that takes precedence over the generic one. A weapon kill
    // arrives here with means 0, matches no case and keeps the weapon's icon.
    switch (*meansOfDeath) {
    case MOD_MELEE: hudIcon = "hud_obit_knife"; break;
    case MOD_HEAD_SHOT: hudIcon = "killiconheadshot"; break;
    case MOD_CRUSH: hudIcon = "hud_obit_death_crush"; break;
    case MOD_FALLING: hudIcon = "hud_obit_death_falling"; break;
    case MOD_SUICIDE:
    case MOD_TRIGGER_HURT: hudIcon = "hud_obit_death_suicide"; break;
    case MOD_IMPACT: hudIcon = "hud_obit_death_grenade_round"; break;
    default: break;
    }
    // Material, width and height are passed by address so that the lookup can replace them
    // together; the flip flag is not part of it.
    if (hudIcon)
        R_FindHudIcon(hudIcon, &icon.material, &icon.width, &icon.height);
    return icon;
}

// Script-side name of a means of death. The table is indexed directly by the MOD_ value, so its
// order must follow that enum, and a new value needs its string at the same position. Numbers
// outside the table give "MOD_UNKNOWN".
const char *MeansOfDeathName(int meansOfDeath)
{
    static const char *const kNames[MOD_NUM] = {
        "MOD_UNKNOWN",  "MOD_PISTOL_BULLET", "MOD_RIFLE_BULLET",  "MOD_GRENADE",     "MOD_GRENADE_SPLASH",
        "MOD_PROJECTILE", "MOD_PROJECTILE_SPLASH", "MOD_MELEE",   "MOD_BAYONET",     "MOD_HEAD_SHOT",
        "MOD_CRUSH",    "MOD_TELEFRAG",      "MOD_FALLING",       "MOD_SUICIDE",     "MOD_TRIGGER_HURT",
        "MOD_EXPLOSIVE", "MOD_IMPACT",       "MOD_BURNED",        "MOD_HIT_BY_OBJECT", "MOD_DROWN",
        "MOD_GAS"};
    return meansOfDeath >= 0 && meansOfDeath < MOD_NUM ? kNames[meansOfDeath] : "MOD_UNKNOWN";
}

} // namespace

// Runs a client script callback with argc arguments the caller has already pushed. A negative
// entnum starts a plain thread; otherwise the thread runs on that entity. The arguments are used
// up or cleared on either path while scripts run, so a caller must not expect them to remain on
// the stack.
void CG_RunClientCallbackWithArgs(int localClientNum, int callback, int entnum, unsigned int argc)
{
    const char *handle = cg_scriptHandles.callbacks[callback];
    if (!handle || !ScriptsRunning()) {
        // The pushed arguments go with a call that does not happen.
        if (ScriptsRunning())
            Scr_ClearOutParams(SCRIPTINSTANCE_CLIENT);
        return;
    }
    const unsigned short thread = entnum < 0 ? Scr_ExecThread(SCRIPTINSTANCE_CLIENT, handle, argc)
                                             : Scr_ExecEntThread(SCRIPTINSTANCE_CLIENT, entnum, 0, localClientNum,
                                                                 handle, argc);
    // The exec calls return a thread handle that the caller owns. Nothing here needs it after the
    // start, so it is released at once.
    Scr_FreeThread(SCRIPTINSTANCE_CLIENT, thread);
}

// Handles a death notice: marks it on the compass, works out names, colours and icon, records who
// killed whom for the followed player, and prints the line. target is the victim. An active EMP
// stops everything after the compass mark.
void CG_Obituary(int localClientNum, const entity_state_t *ent)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int target = ent->otherEntityNum;
    int attacker = ent->attackerEntityNum;
    CG_CompassAddObituary(localClientNum, target);
    if (CG_IsEmpActive(localClientNum))
        return;
    int meansOfDeath = 0;
    const ObituaryIcon icon = ObituaryIconFor(ent, &meansOfDeath);
    const int maxClients = Com_GetMaxClients();
    // ERR_DROP does not return here, so the code below can index clientinfo with target.
    if (target < 0 || target >= maxClients)
        Com_Error(ERR_DROP, "\x15" "CG_Obituary: target out of range");
    if (!cgameGlob->clientinfo[target].infoValid)
        return;
    char targetName[kNameSize];
    CopyName(localClientNum, target, targetName);
    const char targetColor = TeamColorChar(localClientNum, cgameGlob, target);
    const int self = cgameGlob->clientNum;
    if (self < 0 || self >= CG_MAX_CLIENTS || !cgameGlob->clientinfo[self].infoValid)
        return;
    char attackerName[kNameSize] = {};
    char attackerColor = '7';
    if (attacker < 0 || attacker >= maxClients) {
        // An attacker who is not a client becomes the world, with an empty name and colour '7'.
        // The world number also keeps the last-attacker record below from being written for such
        // deaths.
        attacker = ENTITYNUM_WORLD;
    } else {
        if (!cgameGlob->clientinfo[attacker].infoValid)
            return;
        CopyName(localClientNum, attacker, attackerName);
        attackerColor = TeamColorChar(localClientNum, cgameGlob, attacker);
    }
    // A suicide shows the victim's name alone and touches neither the recent victims nor the last
    // attacker.
    if (attacker == target) {
        attackerName[0] = 0;
    } else if (attacker == cgameGlob->nextSnap->ps.clientNum) {
        // The recent victims form a ring: the entry is written at recentVictimIndex, which then
        // steps on and wraps to 0 after the last slot, so the oldest victim is overwritten. The
        // index must stay within 0 .. CG_RECENT_VICTIMS - 1 between calls.
        const int index = cgameGlob->recentVictimIndex;
        ASSERT(index >= 0 && index < CG_RECENT_VICTIMS);
        cgameGlob->recentVictimClientNums[index] = target;
        cgameGlob->recentVictimTimes[index] = cgameGlob->time;
        cgameGlob->recentVictimIndex = (index + 1) % CG_RECENT_VICTIMS;
    } else if (target == cgameGlob->nextSnap->ps.clientNum && attacker != ENTITYNUM_WORLD) {
        cgameGlob->lastAttackerClientNum = attacker;
        cgameGlob->lastAttackerTime = cgameGlob->time;
    }
    // Only the printed line is held back during a killcam; the victim and attacker records above
    // have already been updated.
    if (!cgameGlob->inKillCam)
        CL_ObituaryMessage(localClientNum, attackerName, attackerColor, targetName, targetColor, icon.material,
                           icon.width, icon.height, icon.flip);
}

// Prints the "needs revive" line for the client in eventParms[0], where -1 stands for the local
// client. It does nothing under an active EMP, and a client without a name gives an error print
// instead of a line.
void CG_ReviveObituary(const entity_state_t *ent, int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (CG_IsEmpActive(localClientNum))
        return;
    int client = ent->eventParms[0];
    if (client == -1)
        client = cgameGlob->clientNum;
    char name[kNameSize];
    if (client < 0 || client >= CG_MAX_CLIENTS || !CopyName(localClientNum, client, name)) {
        Com_PrintError(kClientChannel, "Unable to get name for client num: %i\n", client);
        return;
    }
    char text[128];
    snprintf(text, sizeof(text), "%s %s", name, UI_TranslateString("CGAME_NEEDS_REVIVE"));
    if (!cgameGlob->inKillCam)
        CL_ReviveMessage(localClientNum, text, Material_Register("hud_icon_syrette", 7, true, -1), 1.4f, 1.4f,
                         false);
}

// Adds a hit indicator at the position of each client named in a 64-bit mask, whose low half is
// eventParms[0] and high half eventParms[1]. A mask of 5 (binary 101) marks clients 0 and 2.
void CG_AddHitIndicators(const entity_state_t *ent, int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Both halves go through uint32_t first. Widening a negative int directly would extend its
    // sign and set all the upper 32 bits, marking clients that were not hit.
    const uint64_t mask = static_cast<uint32_t>(ent->eventParms[0]) |
                          (static_cast<uint64_t>(static_cast<uint32_t>(ent->eventParms[1])) << 32);
    // The loop ends as soon as no higher bit is left, so a mask of 5 is done after client 2.
    for (int i = 0; i < CG_MAX_CLIENTS && (mask >> i); ++i) {
        if (!((mask >> i) & 1))
            continue;
        // Takes the slot with the smallest time, the lowest index on a tie. With slot times 500,
        // 300 and 400 the second slot is replaced, and a further client in the same event then
        // takes the third, provided the new time is later than 400.
        int oldest = 0;
        for (int k = 1; k < CG_HIT_INDICATORS; ++k) {
            if (cgameGlob->hitIndicators[k].time < cgameGlob->hitIndicators[oldest].time)
                oldest = k;
        }
        cg_hit_indicator_t &indicator = cgameGlob->hitIndicators[oldest];
        indicator.time = cgameGlob->snap ? cgameGlob->snap->serverTime : cgameGlob->time;
        Vec3Copy(CG_GetEntity(localClientNum, i)->pose.origin, indicator.origin);
        // The height is dropped, so an indicator keeps a position on the horizontal plane only.
        indicator.origin[2] = 0.0f;
    }
}

// Shakes the camera at the view's own origin with scale 0.3 and duration 1000, but only while
// there is a missile camera weapon.
void CG_MissileBoostShake(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (BG_GetWeaponIndex(CG_GetMissileCameraWeapon(localClientNum)))
        CG_ShakeCamera(localClientNum, 0.3f, 1000, cgameGlob->refdef.vieworg, 0.0f);
}

// Plays the pickup sound and, for the viewed player, may select what was picked up. Any event
// other than EV_ITEM_PICKUP counts as an ammo pickup. The viewed player hears the weapon's
// separate player aliases, and weapon index 0 is ignored.
void CG_PickupEvent(int localClientNum, int entnum, int event, Weapon weapon, bool localView)
{
    if (!BG_GetWeaponIndex(weapon))
        return;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const char *alias = event == EV_ITEM_PICKUP ? (localView ? def->pickupSoundPlayer : def->pickupSound)
                                                : (localView ? def->ammoPickupSoundPlayer : def->ammoPickupSound);
    if (alias && *alias)
        CG_PlaySoundAliasByName(localClientNum, entnum, nullptr, false, 0, 1.0f, alias);
    if (localView)
        CG_PickupSelectWeapon(localClientNum, weapon);
}

// Selects a picked-up weapon without taking away a choice already made. Weapons of the item class
// are never selected, offhand weapons go to the offhand selection, and the others are selected
// only when no weapon is.
void CG_PickupSelectWeapon(int localClientNum, Weapon weapon)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    if (def->weaponClass == kWeaponClassItem)
        return;
    if (def->offhandClass) {
        // An offhand choice is replaced when there is none yet, or when the predicted player state
        // has offhandPrimary at 1.
        if (!BG_GetWeaponIndex(CG_GetOffhandSelection(localClientNum)) ||
            cgameGlob->predictedPlayerState.offhandPrimary == 1)
            CG_SetOffhandSelection(localClientNum, weapon);
        return;
    }
    if (!BG_GetWeaponIndex(Weapon{static_cast<uint32_t>(CG_GetSelectedWeaponIndex(localClientNum))}))
        CG_SelectWeapon(localClientNum, weapon);
}

// Plays a weapon's explosion at position. Ragdolls and dynamic entities are pushed first, then
// CG_RadiusDamageEvent handles script, destructibles, physics objects and glass, and last come
// effects, sounds, rumble and shake. Ragdolls and dynamic entities get the weapon's full radius;
// the cg_maxExplosionRadius limit applies only inside CG_RadiusDamageEvent.
void CG_ExplosionEvent(const float *position, int localClientNum, centity_t *cent, Weapon weapon, int meansOfDeath)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    const float radius = static_cast<float>(def->explosionRadius);
    Ragdoll_ExplosionEvent(localClientNum, false, position, 0.0f, radius, nullptr, 1.0f);
    DynEntCl_ExplosionEvent(localClientNum, false, position, 0.0f, radius, nullptr, 1.0f, def->explosionInnerDamage,
                            def->explosionOuterDamage, false);
    // With explosion marks switched off, splash is reported as a plain projectile. The changed
    // value reaches everything CG_RadiusDamageEvent drives, including the script notify.
    if (meansOfDeath == MOD_PROJECTILE_SPLASH && cgameGlob->noExplosionMarks)
        meansOfDeath = MOD_PROJECTILE;
    CG_RadiusDamageEvent(cent, position, localClientNum, static_cast<float>(def->explosionInnerDamage),
                         static_cast<float>(def->explosionOuterDamage), radius, meansOfDeath,
                         BG_GetWeaponVariantDef(weapon)->szInternalName);
    const entity_state_t &es = cent->nextState;
    vec3_t axis[3];
    // eventParm holds a direction packed into a byte. It becomes the forward axis, and the other
    // two are built at right angles to it, so both effects below are oriented along it.
    ByteDirToVec3(es.eventParm, axis[0]);
    Vec3MakeOrthoBasis(axis[0], axis[1], axis[2]);
    // The surface type is a column of the impact table and must stay below its width. A type
    // beyond it loses only the impact effect and sound; the weapon's own explosion effect, sound,
    // rumble and shake still follow.
    if (es.surfType < IMPACT_SURFACE_COLUMNS) {
        const FxEffectDef *fx = nullptr;
        const char *sound = nullptr;
        CG_GetImpactEffectAndSound(weapon, es.surfType, 0, &fx, &sound);
        if (fx)
            FX_SpawnOrientedEffect(localClientNum, fx, cgameGlob->time, position, axis);
        if (sound && *sound)
            CG_PlaySoundAliasByName(localClientNum, ENTITYNUM_WORLD, position, false, 0, 1.0f, sound);
    } else {
        Com_PrintError(kPrintChannel, "Explosion with surface type %i has no impact effect\n", es.surfType);
    }
    if (def->projExplosionEffect)
        FX_SpawnOrientedEffect(localClientNum, def->projExplosionEffect, cgameGlob->time, position, axis);
    if (def->projExplosionSound && *def->projExplosionSound)
        CG_PlaySoundAliasByName(localClientNum, ENTITYNUM_WORLD, position, false, 0, 1.0f, def->projExplosionSound);
    if (def->explosionRumble && *def->explosionRumble)
        CG_PlayRumbleOnPosition(localClientNum, def->explosionRumble, position);
    if (def->explosionCameraShakeDuration && def->explosionCameraShakeRadius)
        CG_ShakeCamera(localClientNum, def->explosionCameraShakeScale, def->explosionCameraShakeDuration, position,
                       static_cast<float>(def->explosionCameraShakeRadius));
}

// Applies a blast to what lies around it. The radius may be lowered by cg_maxExplosionRadius but
// is never raised, and the lowered value is used for the search box, the destructibles and the
// glass alike.
void CG_RadiusDamageEvent(centity_t *cent, const float *position, int localClientNum, float innerDamage,
                          float outerDamage, float radius, int meansOfDeath, const char *weaponName)
{
    const float maxRadius = CG_DvarFloat("cg_maxExplosionRadius", radius);
    if (maxRadius < radius)
        radius = maxRadius;
    if (ScriptsRunning()) {
        // The owner sits above the low four bits: a packed value of 82 (5 * 16 + 2) gives owner 5.
        const int owner = cent->nextState.lerp.faction.teamAndOwnerIndex >> 4;
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
        // Pushed last to first: the notify gives (localClientNum, position, means of death,
        // weapon, owner when the snapshot holds him).
        if (CG_IsEntityInNextSnapshot(cgameGlob, owner))
            Scr_AddEntityNum(SCRIPTINSTANCE_CLIENT, owner, 0, localClientNum);
        Scr_AddString(SCRIPTINSTANCE_CLIENT, weaponName ? weaponName : "");
        Scr_AddConstString(SCRIPTINSTANCE_CLIENT, SL_GetString(MeansOfDeathName(meansOfDeath), 0));
        Scr_AddVector(SCRIPTINSTANCE_CLIENT, position);
        Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
        Scr_NotifyLevelClient(localClientNum, SL_GetString("explode", 0));
    }
    vec3_t mins;
    vec3_t maxs;
    for (int i = 0; i < 3; ++i) {
        // The search volume is a cube around the blast: position 100 with radius 50 covers 50 to
        // 150 on that axis. Physics objects in its corners are pushed too, since the distance is
        // not tested again for them.
        mins[i] = position[i] - radius;
        maxs[i] = position[i] + radius;
    }
    int list[kMaxAreaEntities];
    const int count = CG_AreaEntities(localClientNum, mins, maxs, list, kMaxAreaEntities, -1);
    const float explodeForce = CG_DvarFloat("dynEnt_explodeForce", 0.0f) * 0.2f;
    for (int i = 0; i < count; ++i) {
        if (list[i] < 0 || list[i] >= CG_MAX_ENTITIES)
            continue;
        centity_t *hit = CG_GetEntity(localClientNum, list[i]);
        // A destructible takes damage and gets no push, even if it also has a physics object. Ids
        // 0 and -1 mean that there is no physics object to push.
        if (hit->destructible) {
            CG_DestructibleRadiusDamage(hit, position, innerDamage, outerDamage, radius, meansOfDeath, true);
        } else if (hit->pose.physObjId != 0 && hit->pose.physObjId != -1) {
            vec3_t dir;
            Vec3Sub(hit->pose.origin, position, dir);
            float length = Vec3Length(dir);
            // An object exactly at the blast centre has no direction. Length 1 avoids dividing by
            // zero, and the resulting force is zero.
            if (!(length > 0.0f))
                length = 1.0f;
            vec3_t force;
            // Dividing by the length makes the push equally strong at any distance. With
            // dynEnt_explodeForce at 20000, explodeForce is 4000, and an offset of (30, 40, 0)
            // with length 50 gives a force of (2400, 3200, 0).
            Vec3Scale(dir, explodeForce / length, force);
            Phys_ObjAddForce(reinterpret_cast<physObjId>(static_cast<intptr_t>(hit->pose.physObjId)), position, force,
                             false);
        }
    }
    // Breakable glass takes the damages as its push's largest and smallest force.
    if (Com_LocalClient_IsPrimary(localClientNum))
        GlassCl_ExplosionEvent(position, radius, innerDamage, outerDamage, static_cast<float>(meansOfDeath));
}

namespace {

// The tag an effect was to be bolted to is missing: which models the instance has, if any.
void PrintMissingBoltTag(int localClientNum, int poseHandle, const char *tagName, const char *effectName)
{
    const DObj *obj = Com_GetClientDObj(poseHandle, localClientNum);
    if (!obj) {
        Com_Printf(kPrintChannel, "can't find %s for \"%s\" in dobj\n", tagName, effectName);
        return;
    }
    char models[512] = "";
    for (int i = 0; i < DObjGetNumModels(obj); ++i) {
        const XModel *model = DObjGetModel(obj, i);
        if (i > 0)
            I_strncat(models, sizeof(models), " ");
        I_strncat(models, sizeof(models), model && model->name ? model->name : "");
    }
    Com_Printf(kPrintChannel, "can't find %s for \"%s\" in models %s\n", tagName, effectName, models);
}

} // namespace

// Attaches an effect to a tag of the posed object and returns the result of
// CG_PlayBoltedEffectOnBone. A missing or empty tag name, or a tag the model lacks, does not stop
// the effect: it is played with CG_NO_BONE. The missing tag is reported only when fx_debugBolt is
// set.
uint32_t CG_PlayBoltedEffect(int localClientNum, const FxEffectDef *fx, int poseHandle, const char *tagName)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    int bone = CG_NO_BONE;
    if (tagName && *tagName) {
        // The lookup writes to its own variable, so bone keeps CG_NO_BONE unless the tag was
        // really found.
        int found = 254;
        if (CG_GetDObjBoneIndex(localClientNum, poseHandle, tagName, &found))
            bone = found;
        else if (CG_DvarInt("fx_debugBolt", 0))
            PrintMissingBoltTag(localClientNum, poseHandle, tagName, fx && fx->name ? fx->name : "");
    }
    if (CG_DvarBool("fx_logging", false))
        Com_Printf(kPrintChannel, "fx: CG_PlayBoltedEffect  %s  %s\n", tagName ? tagName : "",
                   fx && fx->name ? fx->name : "");
    return CG_PlayBoltedEffectOnBone(localClientNum, fx, poseHandle, bone, cgameGlob ? cgameGlob->time : 0);
}

// Like CG_PlayBoltedEffect, but with an offset and axis passed along to the effect. If the tag is
// not found, the same offset and axis are used with CG_NO_BONE, and nothing is printed.
uint32_t CG_PlayBoltedEffectRelative(int localClientNum, const FxEffectDef *fx, int poseHandle, const char *tagName,
                                     const float offset[3], const float axis[3][3])
{
    int bone = 254;
    if (tagName && *tagName && CG_GetDObjBoneIndex(localClientNum, poseHandle, tagName, &bone))
        return FX_PlayBoltedEffectWithOffset(localClientNum, fx, CG_GetLocalClientTime(localClientNum), poseHandle, bone,
                                             offset, axis);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return FX_PlayBoltedEffectWithOffset(localClientNum, fx, cgameGlob ? cgameGlob->time : 0, poseHandle, CG_NO_BONE,
                                         offset, axis);
}

// Plays the registered effect whose index is in eventParm at the entity's origin, turned by
// angles. Valid indices run from 1 to CG_FX_INDEX_LIMIT - 1; index 0 and empty slots print an
// error and play nothing.
void CG_PlayFx(int localClientNum, centity_t *cent, const float *angles)
{
    const int index = cent->nextState.eventParm;
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (index < 1 || index >= CG_FX_INDEX_LIMIT) {
        Com_PrintError(kPrintChannel, "ERROR: CG_PlayFx called with invalid effect id %i\n", index);
        return;
    }
    const FxEffectDef *fx = cgs->fxs[index];
    if (!fx) {
        Com_PrintError(kPrintChannel, "ERROR: CG_PlayFx called with unregistered effect id %i\n", index);
        return;
    }
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    FX_SpawnOrientedEffect(localClientNum, fx, CG_GetLocalClientTime(localClientNum), cent->pose.origin, axis);
}

// Plays an effect on a tag of the entity, both named by one config string: three characters of
// decimal effect id, then the tag name. "012tag_origin" is effect 12 on tag_origin. During demo
// playback the two checks on that string print plain messages, not errors.
void CG_PlayFxOnTag(int localClientNum, centity_t *cent, int tagIndex)
{
    char tagAndEffect[256] = {};
    const int configString = kFxTagConfigStrings + tagIndex;
    if (tagIndex >= 0 && configString < CG_CONFIG_STRINGS)
        CL_GetConfigString(configString, tagAndEffect, sizeof(tagAndEffect));
    const bool demo = Demo_IsPlaying();
    if (!tagAndEffect[0] || !tagAndEffect[1]) {
        if (demo)
            Com_Printf(kClientChannel, "Didnt play fx for configStringIndex %d. Since the tag wasnt found.\n",
                       tagIndex);
        else
            Com_PrintError(kPrintChannel, "Effect on tag %i without a tag and effect ignored\n", tagIndex);
        return;
    }
    char digits[4] = {};
    // Only three of the four bytes are filled, so the last stays zero and ends the string for
    // atoi. Text that is not a number gives 0, which the range check below rejects.
    memcpy(digits, tagAndEffect, 3);
    const int fxId = atoi(digits);
    if (fxId < 1 || fxId >= CG_FX_INDEX_LIMIT) {
        if (demo)
            Com_Printf(kClientChannel, "FX id went beyond limit. TagAndEffect is %s\n", tagAndEffect);
        else
            Com_PrintError(kPrintChannel, "Effect on tag with effect id %i ignored\n", fxId);
        return;
    }
    const FxEffectDef *fx = CG_GetLocalClientStatics(localClientNum)->fxs[fxId];
    if (CG_DvarBool("fx_logging", false))
        Com_Printf(kPrintChannel, "fx: CG_PlayFxOnTag  fxId %d fxDef 0x%08x %s\n", fxId,
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(fx)), fx && fx->name ? fx->name : "<NULL>");
    if (!fx) {
        Com_PrintError(kPrintChannel, "Effect on tag with unregistered effect id %i ignored\n", fxId);
        return;
    }
    // A string with nothing after the id yields an empty tag, and CG_PlayBoltedEffect then plays
    // the effect without a bone.
    const char *tag = strlen(tagAndEffect) > 3 ? tagAndEffect + 3 : "";
    CG_PlayBoltedEffect(localClientNum, fx, cent->nextState.number, tag);
}

// Sets the hint and its start time. Repeating the hint already set leaves the time alone, so a
// request sent again and again does not restart it.
void CG_SetInvalidCmdHint(CgameGlobals *cgameGlob, int hint)
{
    if (cgameGlob->invalidCmdHintType == hint)
        return;
    cgameGlob->invalidCmdHintType = hint;
    cgameGlob->invalidCmdHintTime = cgameGlob->time;
}

// Maps a refused stance request to its hint: 1 stand, 2 crouch, 3 prone. Other values leave the
// current hint as it is.
void CG_SetStanceHint(CgameGlobals *cgameGlob, int stanceRequest)
{
    switch (stanceRequest) {
    case 1: CG_SetInvalidCmdHint(cgameGlob, INVALID_CMD_STAND_BLOCKED); break;
    case 2: CG_SetInvalidCmdHint(cgameGlob, INVALID_CMD_CROUCH_BLOCKED); break;
    case 3: CG_SetInvalidCmdHint(cgameGlob, INVALID_CMD_PRONE_BLOCKED); break;
    default: break;
    }
}

// Stops the reload sounds that belong to a weapon state, using the player aliases for the local
// view and the ordinary ones otherwise. Both must match the choice made when the sound was
// started. States outside 11 to 16 stop nothing.
void CG_StopWeaponSound(int weaponState, bool localView, int entnum, int localClientNum, const WeaponDef *weapDef)
{
    const char *stops[2] = {};
    switch (weaponState) {
    case 11:
    case 12:
        // These states do not tell which of the two reload sounds was started, so both aliases are
        // stopped.
        stops[0] = localView ? weapDef->reloadEmptySoundPlayer : weapDef->reloadEmptySound;
        stops[1] = localView ? weapDef->reloadSoundPlayer : weapDef->reloadSound;
        break;
    case 13:
    case 14:
    case 15: stops[0] = localView ? weapDef->reloadStartSoundPlayer : weapDef->reloadStartSound; break;
    case 16: stops[0] = localView ? weapDef->reloadEndSoundPlayer : weapDef->reloadEndSound; break;
    default: break;
    }
    for (const char *alias : stops) {
        if (alias && *alias)
            CG_StopSoundAlias(localClientNum, entnum, SND_GetAliasId(alias));
    }
}

// Tells whether the entity's client is on another team than the followed player while that player
// has the perk, either himself or through his viewmodel weapon. Without a next snapshot, or with a
// client number past the limit, the answer is false.
bool CG_IsLoudEnemy(int localClientNum, const centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob->nextSnap)
        return false;
    const player_state_t &ps = cgameGlob->nextSnap->ps;
    const bool perk = ((ps.perks[kPerkLoudEnemies / 32] >> (kPerkLoudEnemies % 32)) & 1) ||
                      BG_WeaponHasPerk(BG_GetViewmodelWeapon(&ps), kPerkLoudEnemies);
    if (!perk)
        return false;
    const int other = cent->nextState.clientNum;
    const int self = ps.clientNum;
    if (other >= CG_MAX_CLIENTS || self < 0 || self >= CG_MAX_CLIENTS)
        return false;
    return cgameGlob->bgs.clientinfo[other].team != cgameGlob->bgs.clientinfo[self].team;
}

void CG_PlayerJumpEvent(int localClientNum, centity_t *cent, bool localView, int surfType, bool quiet)
{
    // The script callback receives these values by position, so their order must not change: local
    // view, quiet, loud enemy.
    const int values[3] = {localView, quiet, CG_IsLoudEnemy(localClientNum, cent)};
    CScr_FootstepEventCallback(localClientNum, CG_SCRIPT_PLAYER_JUMP, cent, surfType, values);
}

void CG_PlayerLandEvent(int localClientNum, centity_t *cent, bool localView, int surfType, bool quiet, bool pain)
{
    // pain sits before the loud-enemy value, which is therefore fourth here and third in the jump
    // event.
    const int values[4] = {localView, quiet, pain, CG_IsLoudEnemy(localClientNum, cent)};
    CScr_PlayerFootstepEventCallback(localClientNum, CG_SCRIPT_PLAYER_LAND, cent, surfType, values);
}

// Unpacks gibParm for the gib callback: the low eight bits are a mask of pieces, the bits above
// them the type. 0x105 means type 1, "freeze", with pieces 0 and 2. Types other than 1 and 2 are
// "normal".
void CG_GibEvent(int localClientNum, centity_t *cent, int gibParm)
{
    // Checked before anything is pushed, so no array is built for a callback that is not set.
    if (!ScriptsRunning() || !cg_scriptHandles.callbacks[CG_SCRIPT_GIB_EVENT])
        return;
    // Pushed last to first: the callback gets (localClientNum, type, pieces).
    Scr_MakeArray(SCRIPTINSTANCE_CLIENT);
    for (int piece = 0; piece < 8; ++piece) {
        if (gibParm & (1 << piece)) {
            // Each piece number is pushed and then moved into the array by Scr_AddArray, so the
            // whole array counts as one of the three arguments.
            Scr_AddInt(SCRIPTINSTANCE_CLIENT, piece);
            Scr_AddArray(SCRIPTINSTANCE_CLIENT);
        }
    }
    const int type = gibParm >> 8;
    Scr_AddConstString(SCRIPTINSTANCE_CLIENT, SL_GetString(type == 1 ? "freeze" : type == 2 ? "up" : "normal", 0));
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
    CG_RunClientCallbackWithArgs(localClientNum, CG_SCRIPT_GIB_EVENT, cent->nextState.number, 3);
}

// Launches a vehicle or a ragdoll with the vector in trBase, for the primary local client only.
// For a vehicle, trDelta gives the point of the push and eventParm says whether that point is
// absolute; for a ragdoll, eventParm is handed on to the launch.
void CG_PhysLaunchEvent(int localClientNum, centity_t *cent, const entity_state_t *ent)
{
    if (!Com_LocalClient_IsPrimary(localClientNum))
        return;
    if (cent->nitrousVeh) {
        vec3_t point = {};
        const bool absolute = ent->eventParm != 0;
        if (absolute)
            Vec3Copy(ent->lerp.pos.trDelta, point);
        else if (ent->lerp.pos.trDelta[0] || ent->lerp.pos.trDelta[1] || ent->lerp.pos.trDelta[2])
            Vec3Add(cent->pose.origin, ent->lerp.pos.trDelta, point);
        if (ent->un1)
            cent->flags |= 0x800u;
        CG_LaunchVehicle(localClientNum, cent, point, ent->lerp.pos.trBase, absolute);
        return;
    }
    // The ragdoll has to be started before the launch, because the handle is read again below. A
    // handle of -1 is neither started nor launched.
    if (!cent->pose.ragdollHandle && CG_IsRagdollTrajectory(&cent->nextState.lerp.pos))
        CG_StartRagdoll(localClientNum, cent);
    if (cent->pose.ragdollHandle != 0 && cent->pose.ragdollHandle != -1)
        Ragdoll_Launch(localClientNum, cent->pose.ragdollHandle, ent->lerp.pos.trBase, ent->eventParm);
}

// True if the weapon or its dual-wield partner has rounds in the clip. Weapon index 0 means the
// weapon the player holds; ammunition outside the clips is not counted.
bool CG_WeaponHasAmmoInAnyClip(const player_state_t *ps, Weapon weapon)
{
    if (!BG_GetWeaponIndex(weapon))
        weapon = ps->weapon;
    if (BG_GetAmmoInClip(ps, weapon) > 0)
        return true;
    const Weapon partner = BG_GetDualWieldWeapon(weapon);
    return BG_GetWeaponIndex(partner) && BG_GetAmmoInClip(ps, partner) > 0;
}

// Stores the wetness on the entity's pose. negate flips the sign, so 0.5 is stored as -0.5, and
// entity numbers out of range are ignored.
void CG_SetWetness(int localClientNum, int entnum, float wetness, bool negate)
{
    if (entnum < 0 || entnum >= CG_MAX_ENTITIES)
        return;
    CG_GetEntity(localClientNum, entnum)->pose.wetness = negate ? -wetness : wetness;
}
