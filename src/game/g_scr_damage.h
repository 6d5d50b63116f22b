#pragma once
// Builtins that read and set health, inflict damage, set off explosion effects and finish the
// damage the damage routine handed to the player callback; with the animation script events
// that last stand and revive run on a player outside its movement.
#include <cstdint>

#include "clientscript/scr_entity.h"
#include "game/g_local.h"

// What a damage callback hands back to its finish method (finishplayerdamage, finishactordamage,
// finishvehicledamage) in arguments 0 to 9: inflictor and attacker (the world when not entities),
// damage flags, means of death, weapon, the point and direction when defined (the direction
// normalised), hit location and time offset. The damage (argument 2) each method reads itself.
struct GScrDamageArgs {
    game_entity_t *inflictor;
    game_entity_t *attacker;
    int dflags;
    int mod;
    Weapon weapon;
    const char *weaponName;
    vec3_t point;
    bool hasPoint;
    vec3_t dir;
    bool hasDir;
    int hitLoc;
    int timeOffset;
};
void GScr_ReadDamageArgs(GScrDamageArgs *d);
// The entity of the argument, or the world entity when it holds none.
game_entity_t *GScr_GetEntityOrWorld(unsigned int index);

// Runs an animation script event on the player; the event's duration in ms, -1 when none plays.
int G_PlayerAnimScriptEvent(game_entity_t *player, int event, int32_t *seed);

void ScrCmd_GetNormalHealth(scr_entref_t entref);
void ScrCmd_SetNormalHealth(scr_entref_t entref);
void ScrCmd_SetMaxHealth(scr_entref_t entref);
void ScrCmd_DoDamage(scr_entref_t entref);
void GScr_GlassRadiusDamage();
void ScrCmd_Detonate(scr_entref_t entref);
void GScr_GrenadeExplosionEffect();
void PlayerCmd_FinishPlayerDamage(scr_entref_t entref);
void PlayerCmd_EnableInvulnerability(scr_entref_t entref);
void PlayerCmd_DisableInvulnerability(scr_entref_t entref);
void ScrCmd_FakeFire(scr_entref_t entref);
void ScrCmd_IsMartyrdomGrenade(scr_entref_t entref);
// finishactordamage: the damage the actor damage callback hands back, applied to the actor.
void ActorCmd_FinishActorDamage(scr_entref_t entref);
