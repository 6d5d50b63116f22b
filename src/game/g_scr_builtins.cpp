/*
 * Maps the names used in game scripts to the native handlers behind them. Ten constant tables hold
 * one row per name with argument bounds and a handler; FindRow searches a table by name, and the
 * public lookups chain those searches in a fixed order in which the first match wins. That order
 * is part of the behaviour, because some names stand in more than one table. The remaining
 * functions are small shared handlers used by the rows, the checks that turn a method's self into
 * an entity or player, and a debug print for animation commands.
 */
#include "game/g_hudelem.h"
#include "game/g_scr_builtins.h"

#include <cstring>
#include <iterator>
#include <span>

#include "clientscript/scr_arrays.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_animscripted.h"
#include "game/g_combat.h"
#include "universal/blackbox.h"
#include "game/g_helicopter.h"
#include "game/g_radius_damage.h"
#include "game/actor_badplace_script.h"
#include "game/actor_spawner.h"
#include "game/g_scr_actor.h"
#include "game/g_scr_actor_methods.h"
#include "game/g_scr_entity_query.h"
#include "game/g_scr_entity_state.h"
#include "game/g_scr_entity_team.h"
#include "game/g_scr_fxblocksight.h"
#include "game/g_scr_fx.h"
#include "game/g_scr_anim.h"
#include "game/g_scr_queries.h"
#include "game/g_scr_physics_events.h"
#include "game/g_scr_view_effects.h"
#include "game/g_scr_identity.h"
#include "game/g_scr_league.h"
#include "game/g_scr_levelflow.h"
#include "game/g_scr_loadout.h"
#include "game/g_scr_magic.h"
#include "game/g_scr_main.h"
#include "game/g_scr_attach.h"
#include "game/g_scr_bot.h"
#include "game/g_scr_link.h"
#include "game/g_scr_match.h"
#include "game/g_scr_matchrecord.h"
#include "game/g_scr_mover.h"
#include "game/g_scr_objective.h"
#include "game/g_scr_clientfields.h"
#include "game/g_scr_damage.h"
#include "game/g_scr_player_move.h"
#include "game/g_scr_player_spawn.h"
#include "game/g_missile_attractors.h"
#include "game/g_scr_player_ammo.h"
#include "game/g_scr_player_give.h"
#include "game/g_scr_player_hud.h"
#include "game/g_scr_player_perks.h"
#include "game/g_scr_turret.h"
#include "game/g_scr_player_inventory.h"
#include "game/g_scr_player_weapons.h"
#include "game/g_scr_animstate.h"
#include "game/g_scr_precache.h"
#include "game/g_scr_print.h"
#include "game/g_scr_revive.h"
#include "game/g_scr_scoreinfo.h"
#include "game/g_scr_session.h"
#include "game/g_scr_sound.h"
#include "game/g_scr_spawn.h"
#include "game/g_scr_stats.h"
#include "game/g_scr_trace.h"
#include "game/g_scr_types.h"
#include "game/g_scr_use.h"
#include "game/g_scr_visibility.h"
#include "game/g_scr_weapon_query.h"
#include "game/g_scr_zbarrier.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_mp_script.h"
#include "game/pathnode_script.h"
#include "game/g_target.h"
#include "qcommon/com_print.h"
#include "universal/q_shared.h"
#include "game/g_scr_vehicle_damage.h"
#include "game/g_scr_vehicle_occupants.h"
#include "game/g_scr_vehicle_path.h"
#include "game/g_scr_vehicle_turret.h"
#include "game/g_vehicle_air.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_path_links.h"
#include "game/g_vehicle_path_nodes.h"
#include "game/g_vehicle_path_pos.h"
#include "xanim/xanim.h"

namespace {

// The script instance handed to the VM by the handlers and self checks here. Builtin functions
// take no parameters, so a handler cannot be told the instance by its caller and has to bind it
// itself.
const scriptInstance_t inst = SCRIPTINSTANCE_SERVER;

// The array handlers from here to GScr_IsInArray are adapters: the shared array code wants an
// instance, but a table row can only hold a function without parameters. Each one supplies the
// server instance and nothing else. Arguments and results pass over the script VM's own parameter
// list, which is why none show up in these signatures. A new array builtin needs such an adapter
// and a row in s_commonFunctions.
void GScr_GetArrayKeys()
{
    Scr_BuiltinGetArrayKeys(inst);
}

void GScr_GetFirstArrayKey()
{
    Scr_BuiltinGetFirstArrayKey(inst);
}

// The row for this name demands two arguments, as does the one for getprevarraykey, while the
// first and last key rows demand one. The difference lies only in the table: nothing in the
// adapter counts arguments, so a changed parameter list has to be reflected in the row's bounds.
void GScr_GetNextArrayKey()
{
    Scr_BuiltinGetNextArrayKey(inst);
}

void GScr_GetLastArrayKey()
{
    Scr_BuiltinGetLastArrayKey(inst);
}

void GScr_GetPrevArrayKey()
{
    Scr_BuiltinGetPrevArrayKey(inst);
}

// One argument exactly, by its row. As with the other array adapters, the instance given here must
// be the one whose script made the call, since that is where the arguments are read from.
void GScr_ArrayCopy()
{
    Scr_BuiltinArrayCopy(inst);
}

// Its row requires exactly three arguments, with no optional one.
void GScr_ArrayInsert()
{
    Scr_BuiltinArrayInsert(inst);
}

// The row allows two or three arguments, so the third is optional; the adapter does not look at it
// and leaves the distinction to the shared code. GScr_ArrayRemoveIndex has the same bounds.
void GScr_ArrayRemoveValue()
{
    Scr_BuiltinArrayRemoveValue(inst);
}

void GScr_ArrayRemoveIndex()
{
    Scr_BuiltinArrayRemoveIndex(inst);
}

// Takes exactly four arguments by its row, the most of any array builtin with a fixed count.
void GScr_ArrayCombine()
{
    Scr_BuiltinArrayCombine(inst);
}

// Two arguments by its row. This is the last of the instance adapters; the arraysort row points to
// a handler that is not defined here.
void GScr_IsInArray()
{
    Scr_BuiltinIsInArray(inst);
}

// The one handler that does nothing: it reads no argument and returns nothing.
void GScr_EmptyFunction()
{
}

// The method form of the empty handler. It has to exist separately because method handlers take
// the self reference and functions take nothing, so one function cannot serve both kinds of row.
// The self is deliberately left unnamed: it is not checked, so such a method accepts any kind of
// self and gives the script undefined.
void GScr_EmptyMethod(scr_entref_t)
{
}

// Pregame is never on in this server; the controller reload rows share the answer.
void GScr_IsPregameEnabled()
{
    // Pushes a bool, unlike GScr_ReturnFalse, which pushes the integer 0.
    Scr_AddBool(inst, false);
}

// The platform and contract questions with one answer on this server.
void GScr_ReturnTrue()
{
    // Answers ismp and is_pc. The value is the integer 1, so a script can test it or do arithmetic
    // with it.
    Scr_AddInt(inst, 1);
}

// Serves yes-or-no questions such as is_ps3 and also getmaxactivecontracts, which asks for a
// count. An integer 0 fits both: it reads as false in a test and as none in a comparison. Before
// changing the value for one of these names, give that name a handler of its own, because the
// other rows would change with it.
void GScr_ReturnFalse()
{
    Scr_AddInt(inst, 0);
}

// Entity N when it is in use; nothing otherwise.
void GScr_GetEntByNum()
{
    const int entnum = Scr_GetInt(inst, 0);
    // The range is tested before the array is read, and the order of the three tests keeps it so:
    // a number of -1 or MAX_GENTITY_COUNT stops before g_entities is indexed. A slot in range but
    // not in use is treated the same way. In each of these cases nothing is pushed, so the script
    // has to be ready for undefined.
    if (entnum >= 0 && entnum < MAX_GENTITY_COUNT && g_entities[entnum].r.inuse)
        GScr_AddEntity(&g_entities[entnum]);
}

// Returns the number straight from the self reference, without looking the entity up or checking
// what kind of object the self is. GScr_GetEntityForMethod is the check to use when a method needs
// the entity itself. Its row, getentnum, is marked developer only, while getentitynumber has its
// own handler and is open to all scripts.
void ScrCmd_GetEntNum(scr_entref_t entref)
{
    Scr_AddInt(inst, entref.entnum);
}

// Rows whose handlers come with the game systems they drive (HUD elements, vehicles, actors,
// stats, combat...). Until those exist here the server behaves as one with none of them loaded:
// the call returns undefined; a method still checks its self as its table requires.
void GScr_AwaitedFunction()
{
}

// MP functions.
const BuiltinDef s_mpFunctions[] = {
    {"getmaxactivecontracts", 0, 0, 0, {GScr_ReturnFalse}, BUILTIN_ANY},
    {"ispregamegamestarted", 0, 0, 0, {GScr_ReturnFalse}, BUILTIN_ANY},
    {"spawn", 0, 2, 7, {GScr_Spawn}, BUILTIN_ANY},
    {"spawncollision", 0, 4, 4, {GScr_SpawnCollision}, BUILTIN_ANY},
    {"spawnvehicle", 0, 5, 6, {GScr_SpawnVehicle}, BUILTIN_ANY},
    {"spawnhelicopter", 0, 5, 5, {GScr_SpawnHelicopter}, BUILTIN_ANY},
    {"spawnturret", 0, 3, 3, {GScr_SpawnTurret}, BUILTIN_ANY},
    {"spawntimedfx", 0, 2, 4, {GScr_SpawnTimedFx}, BUILTIN_ANY},
    {"getplayers", 0, 0, 1, {GScr_GetPlayers}, BUILTIN_ANY},
    {"countplayers", 0, 0, 1, {GScr_CountPlayers}, BUILTIN_ANY},
    {"getentbynum", 0, 1, 1, {GScr_GetEntByNum}, BUILTIN_DEVELOPER_ONLY},
    {"worldentnumber", 0, 0, 0, {GScr_WorldEntNumber}, BUILTIN_ANY},
    {"getbrushmodelcenter", 0, 1, 1, {GScr_GetBrushModelCenter}, BUILTIN_ANY},
    {"gettouchingvolume", 0, 3, 3, {GScr_GetTouchingVolume}, BUILTIN_ANY},
    {"objective_add", 0, 2, 5, {Scr_Objective_Add}, BUILTIN_ANY},
    {"objective_delete", 0, 1, 1, {Scr_Objective_Delete}, BUILTIN_ANY},
    {"objective_state", 0, 2, 2, {Scr_Objective_State}, BUILTIN_ANY},
    {"objective_icon", 0, 2, 2, {Scr_Objective_Icon}, BUILTIN_ANY},
    {"objective_position", 0, 2, 2, {Scr_Objective_Position}, BUILTIN_ANY},
    {"objective_onentity", 0, 2, 2, {Scr_Objective_OnEntity}, BUILTIN_ANY},
    {"objective_clearentity", 0, 1, 1, {Scr_Objective_ClearEntity}, BUILTIN_ANY},
    {"objective_setvisibletoplayer", 0, 2, 2, {Scr_Objective_SetVisibleToPlayer}, BUILTIN_ANY},
    {"objective_setinvisibletoplayer", 0, 2, 2, {Scr_Objective_SetInvisibleToPlayer}, BUILTIN_ANY},
    {"objective_setvisibletoall", 0, 1, 1, {Scr_Objective_SetVisibleToAll}, BUILTIN_ANY},
    {"objective_setinvisibletoall", 0, 1, 1, {Scr_Objective_SetInvisibleToAll}, BUILTIN_ANY},
    {"objective_setplayerusing", 0, 2, 2, {Scr_Objective_SetPlayerUsing}, BUILTIN_ANY},
    {"objective_clearplayerusing", 0, 2, 2, {Scr_Objective_ClearPlayerUsing}, BUILTIN_ANY},
    {"objective_clearallusing", 0, 1, 1, {Scr_Objective_ClearAllUsing}, BUILTIN_ANY},
    {"objective_setprogress", 0, 2, 2, {Scr_Objective_SetProgress}, BUILTIN_ANY},
    {"objective_getgamemodeflags", 0, 1, 1, {Scr_Objective_GetGameModeFlags}, BUILTIN_ANY},
    {"objective_setsize", 0, 2, 3, {Scr_Objective_SetSize}, BUILTIN_ANY},
    {"artilleryiconlocation", 0, 2, 5, {GScr_ArtilleryIconLocation}, BUILTIN_ANY},
    {"precachemodel", 0, 1, 1, {GScr_PrecacheModel}, BUILTIN_ANY},
    {"precacheshellshock", 0, 1, 1, {GScr_PrecacheShellShock}, BUILTIN_ANY},
    {"precacheitem", 0, 1, 1, {GScr_PrecacheItem}, BUILTIN_ANY},
    {"precacheturret", 0, 1, 1, {GScr_PrecacheTurret}, BUILTIN_ANY},
    {"precacheshader", 0, 1, 1, {GScr_PrecacheShader}, BUILTIN_ANY},
    {"precachestring", 0, 1, 1, {GScr_PrecacheString}, BUILTIN_ANY},
    {"precacherumble", 0, 1, 1, {GScr_PrecacheRumble}, BUILTIN_ANY},
    {"precachemenu", 0, 1, 1, {GScr_PrecacheMenu}, BUILTIN_ANY},
    {"precachestatusicon", 0, 1, 1, {GScr_PrecacheStatusIcon}, BUILTIN_ANY},
    {"precacheheadicon", 0, 1, 1, {GScr_PrecacheHeadIcon}, BUILTIN_ANY},
    {"precachelocationselector", 0, 1, 1, {GScr_PrecacheLocationSelector}, BUILTIN_ANY},
    {"radiusdamage", 0, 4, 7, {GScr_RadiusDamage}, BUILTIN_ANY},
    {"glassradiusdamage", 0, 4, 5, {GScr_GlassRadiusDamage}, BUILTIN_ANY},
    {"setplayerignoreradiusdamage", 0, 1, 1, {GScr_SetPlayerIgnoreRadiusDamage}, BUILTIN_ANY},
    {"grenadeexplosioneffect", 0, 1, 1, {GScr_GrenadeExplosionEffect}, BUILTIN_ANY},
    {"obituary", 0, 4, 4, {GScr_Obituary}, BUILTIN_ANY},
    {"reviveobituary", 0, 1, 1, {GScr_ReviveObituary}, BUILTIN_ANY},
    {"groundtrace", 0, 4, 6, {GScr_GroundTrace}, BUILTIN_ANY},
    {"bullettracepassed", 0, 4, 6, {GScr_BulletTracePassed}, BUILTIN_ANY},
    {"playerbullettrace", 0, 3, 3, {GScr_PlayerBulletTrace}, BUILTIN_ANY},
    {"sighttracepassed", 0, 4, 4, {GScr_SightTracePassed}, BUILTIN_ANY},
    {"worldtrace", 0, 2, 2, {GScr_WorldTrace}, BUILTIN_ANY},
    {"physicstrace", 0, 2, 6, {GScr_PhysicsTrace}, BUILTIN_ANY},
    {"playerphysicstrace", 0, 2, 2, {GScr_PlayerPhysicsTrace}, BUILTIN_ANY},
    {"positionwouldtelefrag", 0, 1, 1, {GScr_PositionWouldTelefrag}, BUILTIN_ANY},
    {"boundswouldtelefrag", 0, 2, 2, {GScr_BoundsWouldTelefrag}, BUILTIN_ANY},
    {"getwaterheight", 0, 1, 1, {GScr_GetWaterHeight}, BUILTIN_ANY},
    {"weaponclipsize", 0, 1, 1, {GScr_WeaponClipSize}, BUILTIN_ANY},
    {"weaponissemiauto", 0, 1, 1, {GScr_WeaponIsSemiAuto}, BUILTIN_ANY},
    {"weaponisboltaction", 0, 1, 1, {GScr_WeaponIsBoltAction}, BUILTIN_ANY},
    {"weaponisgasweapon", 0, 1, 1, {GScr_WeaponIsGasWeapon}, BUILTIN_ANY},
    {"weapontype", 0, 1, 1, {GScr_WeaponType}, BUILTIN_ANY},
    {"weaponclass", 0, 1, 1, {GScr_WeaponClass}, BUILTIN_ANY},
    {"weaponmountable", 0, 1, 1, {GScr_WeaponMountable}, BUILTIN_ANY},
    {"weaponinventorytype", 0, 1, 1, {GScr_WeaponInventoryType}, BUILTIN_ANY},
    {"weaponstartammo", 0, 1, 1, {GScr_WeaponStartAmmo}, BUILTIN_ANY},
    {"weaponmaxammo", 0, 1, 1, {GScr_WeaponMaxAmmo}, BUILTIN_ANY},
    {"weaponfiretime", 0, 1, 1, {GScr_WeaponFireTime}, BUILTIN_ANY},
    {"weaponreloadtime", 0, 1, 1, {GScr_WeaponReloadTime}, BUILTIN_ANY},
    {"weaponblocksprone", 0, 1, 1, {GScr_WeaponBlocksProne}, BUILTIN_ANY},
    {"isweaponcliponly", 0, 1, 1, {GScr_IsWeaponClipOnly}, BUILTIN_ANY},
    {"isweapondetonationtimed", 0, 1, 1, {GScr_IsWeaponDetonationTimed}, BUILTIN_ANY},
    {"isitemrestricted", 0, 1, 1, {GScr_IsItemRestricted}, BUILTIN_ANY},
    {"getweaponsupportedattachments", 0, 1, 1, {GScr_GetWeaponSupportedAttachments}, BUILTIN_ANY},
    {"weaponhasattachment", 0, 2, 8, {GScr_WeaponHasAttachment}, BUILTIN_ANY},
    {"weaponattachmentcount", 0, 1, 1, {GScr_WeaponAttachmentCount}, BUILTIN_ANY},
    {"getweaponattachments", 0, 1, 3, {GScr_GetWeaponAttachments}, BUILTIN_ANY},
    {"weaponaltweaponname", 0, 1, 1, {GScr_WeaponAltWeaponName}, BUILTIN_ANY},
    {"weapondualwieldweaponname", 0, 1, 1, {GScr_WeaponDualWieldWeaponName}, BUILTIN_ANY},
    {"weaponisdualwield", 0, 1, 1, {GScr_WeaponIsDualWield}, BUILTIN_ANY},
    {"getwatcherweapons", 0, 0, 0, {GScr_GetWatcherWeapons}, BUILTIN_ANY},
    {"getretrievableweapons", 0, 0, 0, {GScr_GetRetrievableWeapons}, BUILTIN_ANY},
    {"getweaponindexfromname", 0, 1, 1, {GScr_GetWeaponIndexFromName}, BUILTIN_ANY},
    {"getweaponfiresound", 0, 1, 1, {GScr_GetWeaponFireSound}, BUILTIN_ANY},
    {"getweaponfiresoundplayer", 0, 1, 1, {GScr_GetWeaponFireSoundPlayer}, BUILTIN_ANY},
    {"getweaponpickupsound", 0, 1, 1, {GScr_GetWeaponPickupSound}, BUILTIN_ANY},
    {"getweaponpickupsoundplayer", 0, 1, 1, {GScr_GetWeaponPickupSoundPlayer}, BUILTIN_ANY},
    {"getweaponmodel", 0, 1, 3, {GScr_GetWeaponModel}, BUILTIN_ANY},
    {"getweaponstowedmodel", 0, 1, 1, {GScr_GetWeaponStowedModel}, BUILTIN_ANY},
    {"isturretfiring", 0, 1, 1, {GScr_IsTurretFiring}, BUILTIN_ANY},
    {"soundexists", 0, 1, 1, {GScr_SoundExists}, BUILTIN_ANY},
    {"soundgetplaybacktime", 0, 1, 1, {GScr_SoundGetPlaybackTime}, BUILTIN_ANY},
    {"getanimlength", 0, 1, 1, {GScr_GetAnimLength}, BUILTIN_ANY},
    {"animhasnotetrack", 0, 2, 2, {GScr_AnimHasNotetrack}, BUILTIN_ANY},
    {"getnotetracktimes", 0, 2, 2, {GScr_GetNotetrackTimes}, BUILTIN_ANY},
    {"getmovedelta", 0, 1, 3, {GScr_GetMoveDelta}, BUILTIN_ANY},
    {"getangledelta", 0, 1, 3, {GScr_GetAngleDelta}, BUILTIN_ANY},
    {"getatrloaded", 0, 0, 0, {GScr_GetAtrLoaded}, BUILTIN_ANY},
    {"findanimbyname", 0, 2, 2, {GScr_FindAnimByName}, BUILTIN_ANY},
    {"logprint", 0, 1, 0x7FFFFFFF, {GScr_LogPrint}, BUILTIN_ANY},
    {"getstarttime", 0, 0, 0, {GScr_GetStartTime}, BUILTIN_ANY},
    {"getdemofileid", 0, 0, 0, {GScr_GetDemoFileId}, BUILTIN_ANY},
    {"adddemobookmark", 0, 9, 10, {GScr_AddDemoBookmark}, BUILTIN_ANY},
    {"recordusedspawnpoint", 0, 3, 3, {GScr_RecordUsedSpawnPoint}, BUILTIN_ANY},
    {"zerogravityvolumeon", 0, 1, 1, {GScr_ZeroGravityVolumeOn}, BUILTIN_ANY},
    {"zerogravityvolumeoff", 0, 1, 1, {GScr_ZeroGravityVolumeOff}, BUILTIN_ANY},
    {"setgravity", 0, 1, 1, {GScr_SetGravity}, BUILTIN_ANY},
    {"clearspawnpoints", 0, 0, 0, {GScr_ClearSpawnPoints}, BUILTIN_ANY},
    {"addspawnpoints", 0, 2, 2, {GScr_AddSpawnPoints}, BUILTIN_ANY},
    {"setspawnpointrandomvariation", 0, 1, 1, {GScr_SetSpawnPointRandomVariation}, BUILTIN_ANY},
    {"clearspawnpointsbaseweight", 0, 1, 1, {GScr_ClearSpawnPointsBaseWeight}, BUILTIN_ANY},
    {"setspawnpointsbaseweight", 0, 4, 4, {GScr_SetSpawnPointsBaseWeight}, BUILTIN_ANY},
    {"getsortedspawnpoints", 0, 2, 5, {GScr_GetSortedSpawnPoints}, BUILTIN_ANY},
    {"getplayerspawnid", 0, 1, 1, {GScr_GetPlayerSpawnId}, BUILTIN_ANY},
    {"isspawnpointvisible", 0, 4, 4, {GScr_IsSpawnPointVisible}, BUILTIN_ANY},
    {"testspawnpoint", 0, 1, 1, {GScr_TestSpawnPoint}, BUILTIN_ANY},
    {"addsphereinfluencer", 0, 6, 9, {GScr_AddSphereInfluencer}, BUILTIN_ANY},
    {"addcylinderinfluencer", 0, 9, 12, {GScr_AddCylinderInfluencer}, BUILTIN_ANY},
    {"removeinfluencer", 0, 1, 1, {GScr_RemoveInfluencer}, BUILTIN_ANY},
    {"enableinfluencer", 0, 2, 2, {GScr_EnableInfluencer}, BUILTIN_ANY},
    {"setinfluencerteammask", 0, 2, 2, {GScr_SetInfluencerTeamMask}, BUILTIN_ANY},
    {"collisiontestpointsinsphere", 0, 3, 3, {GScr_CollisionTestPointsInSphere}, BUILTIN_ANY},
    {"collisiontestpointsincylinder", 0, 5, 5, {GScr_CollisionTestPointsInCylinder}, BUILTIN_ANY},
    {"collisiontestpointsinpill", 0, 6, 6, {GScr_CollisionTestPointsInPill}, BUILTIN_ANY},
    {"collisiontestpointsincone", 0, 6, 6, {GScr_CollisionTestPointsInCone}, BUILTIN_ANY},
    {"collisiontestpointsinbox", 0, 7, 7, {GScr_CollisionTestPointsInBox}, BUILTIN_ANY},
    {"qsortscoredspawnpointsascending", 0, 1, 1, {GScr_QSortScoredSpawnPointsAscending}, BUILTIN_ANY},
    {"matrix4x4transformpoints", 0, 2, 2, {GScr_Matrix4x4TransformPoints}, BUILTIN_ANY},
    {"getnorthyaw", 0, 0, 0, {GScr_GetNorthYaw}, BUILTIN_ANY},
    {"setwinningplayer", 0, 1, 1, {GScr_SetWinningPlayer}, BUILTIN_ANY},
    {"setwinningteam", 0, 1, 1, {GScr_SetWinningTeam}, BUILTIN_ANY},
    {"getteamscore", 0, 1, 1, {GScr_GetTeamScore}, BUILTIN_ANY},
    {"setteamscore", 0, 2, 2, {GScr_SetTeamScore}, BUILTIN_ANY},
    {"setteamhasmeat", 0, 2, 2, {GScr_SetTeamHasMeat}, BUILTIN_ANY},
    {"setteamspyplane", 0, 2, 2, {GScr_SetTeamSpyplane}, BUILTIN_ANY},
    {"getteamspyplane", 0, 1, 1, {GScr_GetTeamSpyplane}, BUILTIN_ANY},
    {"setteamsatellite", 0, 2, 2, {GScr_SetTeamSatellite}, BUILTIN_ANY},
    {"getteamsatellite", 0, 1, 1, {GScr_GetTeamSatellite}, BUILTIN_ANY},
    {"setclientnamemode", 0, 1, 1, {GScr_SetClientNameMode}, BUILTIN_ANY},
    {"updateclientnames", 0, 0, 0, {GScr_UpdateClientNames}, BUILTIN_ANY},
    {"getteamplayersalive", 0, 1, 1, {GScr_GetTeamPlayersAlive}, BUILTIN_ANY},
    {"getdroppedweapons", 0, 0, 0, {GScr_GetDroppedWeapons}, BUILTIN_ANY},
    {"setbombtimer", 0, 2, 2, {GScr_SetBombTimer}, BUILTIN_ANY},
    {"setroundsplayed", 0, 1, 1, {GScr_SetRoundsPlayed}, BUILTIN_ANY},
    {"setinitialplayersconnected", 0, 0, 0, {GScr_SetInitialPlayersConnected}, BUILTIN_ANY},
    {"setmatchflag", 0, 2, 2, {GScr_SetMatchFlag}, BUILTIN_ANY},
    {"setmatchtalkflag", 0, 2, 2, {GScr_SetMatchTalkFlag}, BUILTIN_ANY},
    {"setscoreboardcolumns", 0, 5, 5, {GScr_SetScoreboardColumns}, BUILTIN_ANY},
    {"setgameendtime", 0, 1, 1, {GScr_SetGameEndTime}, BUILTIN_ANY},
    {"setslowmotion", 0, 1, 3, {GScr_SetSlowMotion}, BUILTIN_ANY},
    {"setmapcenter", 0, 1, 1, {GScr_SetMapCenter}, BUILTIN_ANY},
    {"setminimap", 0, 5, 5, {GScr_SetMiniMap}, BUILTIN_ANY},
    {"setdemointermissionpoint", 0, 2, 2, {GScr_SetDemoIntermissionPoint}, BUILTIN_ANY},
    {"getassignedteam", 0, 1, 1, {GScr_GetAssignedTeam}, BUILTIN_ANY},
    {"getcustomteamname", 0, 1, 1, {GScr_GetCustomTeamName}, BUILTIN_ANY},
    {"sethostmigrationstatus", 0, 1, 1, {GScr_SetHostMigrationStatus}, BUILTIN_ANY},
    {"starthostmigration", 0, 0, 0, {GScr_StartHostMigration}, BUILTIN_DEVELOPER_ONLY},
    {"changeadvertisedstatus", 0, 1, 1, {GScr_ChangeAdvertisedStatus}, BUILTIN_ANY},
    {"objective_setgamemodeflags", 0, 2, 2, {Scr_Objective_SetGameModeFlags}, BUILTIN_ANY},
    {"objective_team", 0, 2, 2, {Scr_Objective_Team}, BUILTIN_ANY},
    {"objective_visibleteams", 0, 2, 7, {Scr_Objective_VisibleTeams}, BUILTIN_ANY},
    {"map_restart", 0, 0, 1, {GScr_MapRestart}, BUILTIN_ANY},
    {"missionfailed", 0, 0, 0, {GScr_MissionFailed}, BUILTIN_ANY},
    {"map", 0, 1, 1, {GScr_Map}, BUILTIN_ANY},
    {"exitlevel", 0, 0, 1, {GScr_ExitLevel}, BUILTIN_ANY},
    {"killserver", 0, 0, 0, {GScr_KillServer}, BUILTIN_ANY},
    {"addtestclient", 0, 0, 0, {GScr_AddTestClient}, BUILTIN_ANY},
    {"kick", 0, 1, 1, {GScr_Kick}, BUILTIN_ANY},
    {"ban", 0, 1, 1, {GScr_Ban}, BUILTIN_ANY},
    {"setvotestring", 0, 1, 1, {GScr_SetVoteString}, BUILTIN_ANY},
    {"setvotetime", 0, 1, 1, {GScr_SetVoteTime}, BUILTIN_ANY},
    {"setvoteyescount", 0, 1, 1, {GScr_SetVoteYesCount}, BUILTIN_ANY},
    {"setvotenocount", 0, 1, 1, {GScr_SetVoteNoCount}, BUILTIN_ANY},
    {"announcement", 0, 2, 0x7FFFFFFF, {GScr_Announcement}, BUILTIN_ANY},
    {"clientannouncement", 0, 2, 0x7FFFFFFF, {GScr_ClientAnnouncement}, BUILTIN_ANY},
    {"allclientsprint", 0, 1, 1, {GScr_AllClientsPrint}, BUILTIN_ANY},
    {"clientprint", 0, 2, 2, {GScr_ClientPrint}, BUILTIN_ANY},
    {"mapexists", 0, 1, 1, {GScr_MapExists}, BUILTIN_ANY},
    {"isvalidgametype", 0, 1, 1, {GScr_IsValidGameType}, BUILTIN_ANY},
    {"getgametypeenumfromname", 0, 2, 2, {GScr_GetGameTypeEnumFromName}, BUILTIN_ANY},
    {"numremoteclients", 0, 0, 0, {GScr_NumRemoteClients}, BUILTIN_ANY},
    {"issplitscreen", 0, 0, 0, {GScr_IsSplitscreen}, BUILTIN_ANY},
    {"islocalgame", 0, 0, 0, {GScr_IsLocalGame}, BUILTIN_ANY},
    {"isglobalstatsserver", 0, 0, 0, {GScr_IsGlobalStatsServer}, BUILTIN_ANY},
    {"getutc", 0, 0, 0, {GScr_GetUTC}, BUILTIN_ANY},
    {"endlobby", 0, 0, 0, {GScr_EndLobby}, BUILTIN_ANY},
    {"resettimeout", 0, 0, 0, {GScr_ResetTimeout}, BUILTIN_ANY},
    {"spawnstruct", 0, 0, 0, {GScr_SpawnStruct}, BUILTIN_ANY},
    {"isplayer", 0, 1, 1, {GScr_IsPlayer}, BUILTIN_ANY},
    {"isplayernumber", 0, 1, 1, {GScr_IsPlayerNumber}, BUILTIN_ANY},
    {"isai", 0, 1, 1, {GScr_IsAi}, BUILTIN_ANY},
    {"isvehicle", 0, 1, 1, {GScr_IsVehicle}, BUILTIN_ANY},
    {"getaitriggerflags", 0, 0, 0, {GScr_GetAiTriggerFlags}, BUILTIN_ANY},
    {"getmaxvehicles", 0, 0, 0, {GScr_GetMaxVehicles}, BUILTIN_ANY},
    {"getvehicletriggerflags", 0, 0, 0, {GScr_GetMaxVehicles}, BUILTIN_ANY},
    {"disablezombies", 0, 0, 1, {GScr_DisableZombies}, BUILTIN_ANY},
    {"enablezombies", 0, 0, 1, {GScr_EnableZombies}, BUILTIN_ANY},
    {"ispregameenabled", 0, 0, 0, {GScr_IsPregameEnabled}, BUILTIN_ANY},
    {"registerclientfield", 0, 5, 7, {GScr_RegisterClientField}, BUILTIN_ANY},
    {"codesetclientfield", 0, 3, 3, {GScr_CodeSetClientField}, BUILTIN_ANY},
    {"codesetplayerstateclientfield", 0, 3, 3, {GScr_CodeSetPlayerStateClientField}, BUILTIN_ANY},
    {"codesetworldclientfield", 0, 2, 2, {GScr_CodeSetWorldClientField}, BUILTIN_ANY},
    {"codegetclientfield", 0, 2, 2, {GScr_CodeGetClientField}, BUILTIN_ANY},
    {"codegetplayerstateclientfield", 0, 2, 2, {GScr_CodeGetPlayerStateClientField}, BUILTIN_ANY},
    {"codegetworldclientfield", 0, 1, 1, {GScr_CodeGetWorldClientField}, BUILTIN_ANY},
    {"getclientfieldversion", 0, 2, 2, {GScr_GetClientFieldVersion}, BUILTIN_ANY},
    {"clientsysregister", 0, 1, 1, {GScr_ClientSysRegister}, BUILTIN_ANY},
    {"clientsyssetstate", 0, 2, 2, {GScr_ClientSysSetState}, BUILTIN_ANY},
    {"getsnapshotindexarray", 0, 0, 0, {GScr_GetSnapshotIndexArray}, BUILTIN_ANY},
    {"snapshotacknowledged", 0, 1, 1, {GScr_SnapshotAcknowledged}, BUILTIN_ANY},
    {"recordleaguewinner", 0, 1, 1, {GScr_RecordLeagueWinner}, BUILTIN_ANY},
    {"skillupdate", 0, 2, 2, {GScr_SkillUpdate}, BUILTIN_ANY},
    {"recordplayerstats", 0, 3, 3, {GScr_RecordPlayerStats}, BUILTIN_ANY},
    {"recordplayermatchend", 0, 1, 1, {GScr_RecordPlayerMatchEnd}, BUILTIN_ANY},
    {"recordmatchbegin", 0, 0, 0, {GScr_RecordMatchBegin}, BUILTIN_ANY},
    {"recordmatchinit", 0, 0, 2, {GScr_RecordMatchInit}, BUILTIN_ANY},
    {"matchrecorderincrementheaderstat", 0, 0, 2, {GScr_MatchRecorderIncrementHeaderStat}, BUILTIN_ANY},
    {"recordgameresult", 0, 0, 1, {GScr_RecordGameResult}, BUILTIN_ANY},
    {"recordnumzombierounds", 0, 0, 1, {GScr_RecordNumZombieRounds}, BUILTIN_ANY},
    {"recordzombieroundstart", 0, 0, 0, {GScr_RecordZombieRoundStart}, BUILTIN_ANY},
    {"recordzombieroundend", 0, 0, 0, {GScr_RecordZombieRoundEnd}, BUILTIN_ANY},
    {"recordmatchsummaryzombieendgamedata", 0, 0, 4, {GScr_RecordMatchSummaryZombieEndGameData}, BUILTIN_ANY},
    {"getreffromitemindex", 0, 1, 1, {GScr_GetRefFromItemIndex}, BUILTIN_ANY},
    {"getitemgroupfromitemindex", 0, 1, 1, {GScr_GetItemGroupFromItemIndex}, BUILTIN_ANY},
    {"getbaseweaponitemindex", 0, 1, 1, {GScr_GetBaseWeaponItemIndex}, BUILTIN_ANY},
    {"getitemattachment", 0, 2, 2, {GScr_GetItemAttachment}, BUILTIN_ANY},
    {"getitemattachmentallocationcost", 0, 2, 2, {GScr_GetItemAttachmentAllocationCost}, BUILTIN_ANY},
    {"getdefaultclassslot", 0, 2, 2, {GScr_GetDefaultClassSlot}, BUILTIN_ANY},
    {"loadfx", 0, 1, 1, {GScr_LoadFX}, BUILTIN_ANY},
    {"playfx", 0, 2, 4, {GScr_PlayFX}, BUILTIN_ANY},
    {"playfxontag", 0, 3, 3, {GScr_PlayFXOnTag}, BUILTIN_ANY},
    {"playloopedfx", 0, 3, 6, {GScr_PlayLoopedFX}, BUILTIN_ANY},
    {"spawnfx", 0, 2, 4, {GScr_SpawnFX}, BUILTIN_ANY},
    {"triggerfx", 0, 1, 2, {GScr_TriggerFX}, BUILTIN_ANY},
    {"fxblocksight", 0, 2, 2, {GScr_FXBlockSight}, BUILTIN_ANY},
    {"setexpfog", 0, 6, 6, {GScr_SetExpFog}, BUILTIN_ANY},
    {"setvolfog", 0, 8, 18, {GScr_SetVolFog}, BUILTIN_ANY},
    {"setculldist", 0, 1, 1, {GScr_SetCullDist}, BUILTIN_ANY},
    {"visionsetnaked", 0, 1, 2, {GScr_VisionSetNaked}, BUILTIN_ANY},
    {"visionsetnight", 0, 1, 2, {GScr_VisionSetNight}, BUILTIN_ANY},
    {"visionsetlaststand", 0, 1, 2, {GScr_VisionSetLastStand}, BUILTIN_ANY},
    {"getfogsettings", 0, 0, 0, {GScr_GetFogSettings}, BUILTIN_ANY},
    {"earthquake", 0, 4, 5, {GScr_Earthquake}, BUILTIN_ANY},
    {"playrumbleonposition", 0, 2, 2, {GScr_PlayRumbleOnPosition}, BUILTIN_ANY},
    {"playrumblelooponposition", 0, 2, 2, {GScr_PlayRumbleLoopOnPosition}, BUILTIN_ANY},
    {"stopallrumbles", 0, 0, 0, {GScr_StopAllRumbles}, BUILTIN_ANY},
    {"createstreamerhint", 0, 2, 2, {GScr_CreateStreamerHint}, BUILTIN_ANY},
    {"aretexturesloaded", 0, 0, 0, {GScr_AreTexturesLoaded}, BUILTIN_ANY},
    {"enableoccluder", 0, 2, 2, {GScr_EnableOccluder}, BUILTIN_ANY},
    {"pixbeginevent", 0, 1, 1, {GScr_PixBeginEvent}, BUILTIN_ANY},
    {"pixendevent", 0, 0, 0, {GScr_PixEndEvent}, BUILTIN_ANY},
    {"pixmarker", 0, 1, 1, {GScr_PixMarker}, BUILTIN_ANY},
    {"physicsexplosionsphere", 0, 4, 6, {GScr_PhysicsExplosionSphere}, BUILTIN_ANY},
    {"physicsexplosioncylinder", 0, 4, 4, {GScr_PhysicsExplosionCylinder}, BUILTIN_ANY},
    {"physicsjolt", 0, 4, 4, {GScr_PhysicsJolt}, BUILTIN_ANY},
    {"physicsjetthrust", 0, 5, 5, {GScr_PhysicsJetThrust}, BUILTIN_ANY},
    {"createdynentandlaunch", 0, 5, 6, {GScr_CreateDynEntAndLaunch}, BUILTIN_ANY},
    {"disabledestructiblepieces", 0, 1, 1, {GScr_DisableDestructiblePieces}, BUILTIN_ANY},
    {"enablealldestructiblepieces", 0, 0, 0, {GScr_EnableAllDestructiblePieces}, BUILTIN_ANY},
    {"magicbullet", 0, 3, 6, {GScr_MagicBullet}, BUILTIN_ANY},
    {"bullettrace", 0, 4, 6, {GScr_BulletTrace}, BUILTIN_ANY},
    {"getweaponmindamagerange", 0, 1, 1, {GScr_GetWeaponMinDamageRange}, BUILTIN_ANY},
    {"getweaponmaxdamagerange", 0, 1, 1, {GScr_GetWeaponMaxDamageRange}, BUILTIN_ANY},
    {"getweaponmindamage", 0, 1, 1, {GScr_GetWeaponMinDamage}, BUILTIN_ANY},
    {"getweaponmaxdamage", 0, 1, 1, {GScr_GetWeaponMaxDamage}, BUILTIN_ANY},
    {"getweaponfusetime", 0, 1, 1, {GScr_GetWeaponFuseTime}, BUILTIN_ANY},
    {"getweaponexplosionradius", 0, 1, 1, {GScr_GetWeaponExplosionRadius}, BUILTIN_ANY},
    {"getweaponprojexplosionsound", 0, 1, 1, {GScr_GetWeaponProjExplosionSound}, BUILTIN_ANY},
    {"isweapondisallowedatmatchstart", 0, 1, 1, {GScr_IsWeaponDisallowedAtMatchStart}, BUILTIN_ANY},
    {"isweaponspecificuse", 0, 1, 1, {GScr_IsWeaponSpecificUse}, BUILTIN_ANY},
    {"isweaponequipment", 0, 1, 1, {GScr_IsWeaponEquipment}, BUILTIN_ANY},
    {"isweaponprimary", 0, 1, 1, {GScr_IsWeaponPrimary}, BUILTIN_ANY},
    {"isweaponscopeoverlay", 0, 1, 1, {GScr_IsWeaponScopeOverlay}, BUILTIN_ANY},
    {"spawnplane", 0, 3, 4, {GScr_SpawnPlane}, BUILTIN_ANY},
    {"getnumparts", 0, 1, 1, {GScr_GetNumParts}, BUILTIN_ANY},
    {"getpartname", 0, 2, 2, {GScr_GetPartName}, BUILTIN_ANY},
    {"scriptmodelsuseanimtree", 0, 1, 1, {GScr_ScriptModelsUseAnimTree}, BUILTIN_ANY},
    {"precacheanimstatedef", 0, 3, 3, {GScr_PrecacheAnimStateDef}, BUILTIN_ANY},
    {"missile_createattractorent", 0, 3, 3, {Scr_MissileCreateAttractorEnt}, BUILTIN_ANY},
    {"missile_createattractororigin", 0, 3, 3, {Scr_MissileCreateAttractorOrigin}, BUILTIN_ANY},
    {"missile_createrepulsorent", 0, 3, 3, {Scr_MissileCreateRepulsorEnt}, BUILTIN_ANY},
    {"missile_createrepulsororigin", 0, 3, 3, {Scr_MissileCreateRepulsorOrigin}, BUILTIN_ANY},
    {"missile_deleteattractor", 0, 1, 1, {Scr_MissileDeleteAttractor}, BUILTIN_ANY},
    {"setobjectivepointstatus", 0, 4, 4, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"setarchive", 0, -1, -1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"matchend", 0, -1, -1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"reportmtu", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"pcserverupdateplaylist", 0, 0, 0, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"searchforonlinegames", 0, 0, 0, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"quitlobby", 0, 0, 0, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"quitparty", 0, 0, 0, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"startparty", 0, 0, 0, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"startprivatematch", 0, 0, 0, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"setdebugsideswitch", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_DEVELOPER_ONLY},
    {"getcontractstattype", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"getcontractstatname", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"getcontractrewardxp", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"getcontractrewardcp", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"getcontractrequirements", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"getcontractname", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"getcontractrequiredcount", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"getcontractresetconditions", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"setqosgamedatapayload", 0, 0, 0x7FFFFFFF, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"resetqosgamedatapayload", 0, 0, 0, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"incrementcounter", 0, 2, 2, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"getcountertotal", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"pregamestartgame", 0, 0, 0, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"newhudelem", 0, 0, 0, {GScr_NewHudElem}, BUILTIN_ANY},
    {"newclienthudelem", 0, 1, 1, {GScr_NewClientHudElem}, BUILTIN_ANY},
    {"newdamageindicatorhudelem", 0, 1, 1, {GScr_NewDamageIndicatorHudElem}, BUILTIN_ANY},
    {"newteamhudelem", 0, 1, 1, {GScr_NewTeamHudElem}, BUILTIN_ANY},
    {"newscorehudelem", 0, 1, 1, {GScr_NewScoreHudElem}, BUILTIN_ANY},
    {"newdebughudelem", 0, 0, 0, {GScr_NewDebugHudElem}, BUILTIN_ANY},
    {"getdamageableentarray", 0, 0, 2, {GScr_GetDamageableEntArray}, BUILTIN_ANY},
    {"target_set", 0, 1, 2, {GScr_Target_Set}, BUILTIN_ANY},
    {"target_getoffset", 0, 1, 1, {GScr_Target_GetOffset}, BUILTIN_ANY},
    {"target_remove", 0, 1, 1, {GScr_Target_Remove}, BUILTIN_ANY},
    {"target_setshader", 0, 2, 2, {GScr_Target_SetShader}, BUILTIN_ANY},
    {"target_setoffscreenshader", 0, 2, 2, {GScr_Target_SetOffscreenShader}, BUILTIN_ANY},
    {"target_isinrect", 0, 5, 5, {GScr_Target_IsInRect}, BUILTIN_ANY},
    {"target_isincircle", 0, 4, 5, {GScr_Target_IsInCircle}, BUILTIN_ANY},
    {"target_startreticlelockon", 0, 2, 2, {GScr_Target_StartReticleLockOn}, BUILTIN_ANY},
    {"target_clearreticlelockon", 0, 0, 0, {GScr_Target_ClearReticleLockOn}, BUILTIN_ANY},
    {"target_getarray", 0, 0, 0, {GScr_Target_GetArray}, BUILTIN_ANY},
    {"target_istarget", 0, 1, 1, {GScr_Target_IsTarget}, BUILTIN_ANY},
    {"target_setattackmode", 0, 2, 2, {GScr_Target_SetAttackMode}, BUILTIN_ANY},
    {"target_setjavelinonly", 0, 2, 2, {GScr_Target_SetJavelinOnly}, BUILTIN_ANY},
    {"target_setturretaquire", 0, 1, 2, {GScr_Target_SetTurretAquire}, BUILTIN_ANY},
};
// The count catches a row lost or added by accident and must be updated with any intended change.
// In a row, the two numbers before the handler are the fewest and most arguments; 0x7FFFFFFF, as
// for logprint, is the largest int and so means no practical upper limit. A bare brace around the
// handler fills the first member, function, which is the one FindFunction reads. Rows with
// GScr_EmptyFunction still matter: the name is found and its bounds are reported, where a missing
// row would make the lookup return null.
static_assert(std::size(s_mpFunctions) == 330);

// Common functions.
const BuiltinDef s_commonFunctions[] = {
    {"throw", 0, 0, 0, {GScr_Throw}, BUILTIN_DEVELOPER_ONLY},
    {"createprintchannel", 0, 1, 1, {GScr_CreatePrintChannel}, BUILTIN_DEVELOPER_ONLY},
    {"setprintchannel", 0, 1, 1, {GScr_SetPrintChannel}, BUILTIN_DEVELOPER_ONLY},
    {"print", 0, 1, 0x7FFFFFFF, {GScr_Print}, BUILTIN_DEVELOPER_ONLY},
    {"println", 0, 1, 0x7FFFFFFF, {GScr_PrintLn}, BUILTIN_DEVELOPER_ONLY},
    {"iprintln", 0, 1, 0x7FFFFFFF, {GScr_IPrintLn}, BUILTIN_ANY},
    {"iprintlnbold", 0, 1, 0x7FFFFFFF, {GScr_IPrintLnBold}, BUILTIN_ANY},
    {"print3d", 0, 2, 6, {GScr_Print3D}, BUILTIN_DEVELOPER_ONLY},
    {"line", 0, 2, 6, {GScr_Line}, BUILTIN_DEVELOPER_ONLY},
    {"box", 0, 1, 8, {GScr_Box}, BUILTIN_DEVELOPER_ONLY},
    {"debugstar", 0, 1, 3, {GScr_DebugStar}, BUILTIN_DEVELOPER_ONLY},
    {"circle", 0, 1, 6, {GScr_Circle}, BUILTIN_DEVELOPER_ONLY},
    {"sphere", 0, 1, 7, {GScr_Sphere}, BUILTIN_DEVELOPER_ONLY},
    {"getreflectionlocs", 0, 0, 0, {GScr_GetReflectionLocs}, BUILTIN_DEVELOPER_ONLY},
    {"getreflectionorigin", 0, 1, 1, {GScr_GetReflectionOrigin}, BUILTIN_DEVELOPER_ONLY},
    {"assert", 0, 1, 2, {GScr_Assert}, BUILTIN_DEVELOPER_ONLY},
    {"assertmsg", 0, 1, 1, {GScr_AssertMsg}, BUILTIN_DEVELOPER_ONLY},
    {"debugbreak", 0, 0, 0, {GScr_DebugBreak}, BUILTIN_DEVELOPER_ONLY},
    {"adddebugcommand", 0, 1, 1, {GScr_AddDebugCommand}, BUILTIN_DEVELOPER_ONLY},
    {"sendaiscriptkeys", 0, 2, 2, {GScr_SendAIScriptKeys}, BUILTIN_ANY},
    {"shouldmonitorai", 0, 0, 0, {GScr_ShouldMonitorAI}, BUILTIN_ANY},
    {"bbpostdemostreamstatsforround", 0, 1, 1, {GScr_BBPostDemoStreamStatsForRound}, BUILTIN_ANY},
    {"getenterbutton", 0, 0, 0, {GScr_AwaitedFunction}, BUILTIN_ANY},
    {"isfloat", 0, 1, 1, {GScr_IsFloat}, BUILTIN_ANY},
    {"isint", 0, 1, 1, {GScr_IsInt}, BUILTIN_ANY},
    {"isvec", 0, 1, 1, {GScr_IsVec}, BUILTIN_ANY},
    {"isstring", 0, 1, 1, {GScr_IsString}, BUILTIN_ANY},
    {"isarray", 0, 1, 1, {GScr_IsArray}, BUILTIN_ANY},
    {"isalive", 0, 1, 1, {GScr_IsAlive}, BUILTIN_ANY},
    {"isspawner", 0, 1, 1, {GScr_IsSpawner}, BUILTIN_ANY},
    {"issentient", 0, 1, 1, {GScr_IsSentient}, BUILTIN_ANY},
    {"isgodmode", 0, 1, 1, {GScr_IsGodMode}, BUILTIN_ANY},
    {"ismp", 0, 0, 0, {GScr_ReturnTrue}, BUILTIN_ANY},
    {"is_pc", 0, 0, 0, {GScr_ReturnTrue}, BUILTIN_ANY},
    {"is_ps3", 0, 0, 0, {GScr_ReturnFalse}, BUILTIN_ANY},
    {"is_xenon", 0, 0, 0, {GScr_ReturnFalse}, BUILTIN_ANY},
    {"is_wiiu", 0, 0, 0, {GScr_ReturnFalse}, BUILTIN_ANY},
    {"gettime", 0, 0, 0, {GScr_GetTime}, BUILTIN_ANY},
    {"int", 0, 1, 1, {GScr_CastInt}, BUILTIN_ANY},
    {"float", 0, 1, 1, {GScr_CastFloat}, BUILTIN_ANY},
    {"istring", 0, 1, 1, {GScr_CastIString}, BUILTIN_ANY},
    {"setdvar", 0, 2, 2, {GScr_SetDvar}, BUILTIN_ANY},
    {"setdvarint", 0, 2, 2, {GScr_SetDvarInt}, BUILTIN_ANY},
    {"makedvarserverinfo", 0, 1, 2, {GScr_MakeDvarServerInfo}, BUILTIN_ANY},
    {"getgametypesetting", 0, 1, 1, {GScr_GetGametypeSetting}, BUILTIN_ANY},
    {"setgametypesetting", 0, 2, 2, {GScr_SetGametypeSetting}, BUILTIN_ANY},
    {"tablelookupfindcoreasset", 0, 1, 1, {GScr_TableLookupFindCoreAsset}, BUILTIN_ANY},
    {"tablelookuprownum", 0, 3, 3, {GScr_TableLookupRowNum}, BUILTIN_ANY},
    {"tablelookupcolumnforrow", 0, 3, 3, {GScr_TableLookupColumnForRow}, BUILTIN_ANY},
    {"tablelookup", 0, 4, 8, {GScr_TableLookup}, BUILTIN_ANY},
    {"tablelookupistring", 0, 4, 4, {GScr_TableLookupIString}, BUILTIN_ANY},
    {"doesweaponreplacespawnweapon", 0, 2, 2, {GScr_DoesWeaponReplaceSpawnWeapon}, BUILTIN_ANY},
    {"uploadstats", 0, 0, 1, {GScr_UploadStats}, BUILTIN_ANY},
    {"registerxp", 0, 2, 6, {GScr_RegisterXP}, BUILTIN_ANY},
    {"randomint", 0, 1, 1, {GScr_RandomInt}, BUILTIN_ANY},
    {"randomfloat", 0, 1, 1, {GScr_RandomFloat}, BUILTIN_ANY},
    {"randomintrange", 0, 2, 2, {GScr_RandomIntRange}, BUILTIN_ANY},
    {"randomfloatrange", 0, 2, 2, {GScr_RandomFloatRange}, BUILTIN_ANY},
    {"log", 0, 1, 1, {GScr_Log}, BUILTIN_ANY},
    {"sin", 0, 1, 1, {GScr_Sin}, BUILTIN_ANY},
    {"cos", 0, 1, 1, {GScr_Cos}, BUILTIN_ANY},
    {"tan", 0, 1, 1, {GScr_Tan}, BUILTIN_ANY},
    {"asin", 0, 1, 1, {GScr_ASin}, BUILTIN_ANY},
    {"acos", 0, 1, 1, {GScr_ACos}, BUILTIN_ANY},
    {"atan", 0, 1, 1, {GScr_ATan}, BUILTIN_ANY},
    {"min", 0, 2, 2, {GScr_Min}, BUILTIN_ANY},
    {"max", 0, 2, 2, {GScr_Max}, BUILTIN_ANY},
    {"floor", 0, 1, 1, {GScr_Floor}, BUILTIN_ANY},
    {"ceil", 0, 1, 1, {GScr_Ceil}, BUILTIN_ANY},
    {"sqrt", 0, 1, 1, {GScr_Sqrt}, BUILTIN_ANY},
    {"pow", 0, 2, 2, {GScr_Pow}, BUILTIN_ANY},
    {"lerpfloat", 0, 3, 3, {GScr_LerpFloat}, BUILTIN_ANY},
    {"lerpvector", 0, 3, 3, {GScr_LerpVector}, BUILTIN_ANY},
    {"difftrack", 0, 4, 4, {GScr_DiffTrack}, BUILTIN_ANY},
    {"difftrackangle", 0, 4, 4, {GScr_DiffTrackAngle}, BUILTIN_ANY},
    {"getminbitcountfornum", 0, 1, 1, {GScr_GetMinBitCountForNum}, BUILTIN_ANY},
    {"vectorfromlinetopoint", 0, 3, 3, {GScr_VectorFromLineToPoint}, BUILTIN_ANY},
    {"pointonsegmentnearesttopoint", 0, 3, 3, {GScr_PointOnSegmentNearestToPoint}, BUILTIN_ANY},
    {"distance", 0, 2, 2, {GScr_Distance}, BUILTIN_ANY},
    {"distance2d", 0, 2, 2, {GScr_Distance2D}, BUILTIN_ANY},
    {"distance2dsquared", 0, 2, 2, {GScr_Distance2DSquared}, BUILTIN_ANY},
    {"distancesquared", 0, 2, 2, {GScr_DistanceSquared}, BUILTIN_ANY},
    {"length", 0, 1, 1, {GScr_Length}, BUILTIN_ANY},
    {"lengthsquared", 0, 1, 1, {GScr_LengthSquared}, BUILTIN_ANY},
    {"closer", 0, 3, 3, {GScr_Closer}, BUILTIN_ANY},
    {"vectordot", 0, 2, 2, {GScr_VectorDot}, BUILTIN_ANY},
    {"vectorcross", 0, 2, 2, {GScr_VectorCross}, BUILTIN_ANY},
    {"vectornormalize", 0, 1, 1, {GScr_VectorNormalize}, BUILTIN_ANY},
    {"vectorlerp", 0, 3, 3, {GScr_VectorLerp}, BUILTIN_ANY},
    {"combineangles", 0, 2, 2, {GScr_CombineAngles}, BUILTIN_ANY},
    {"absangleclamp180", 0, 1, 1, {GScr_AbsAngleClamp180}, BUILTIN_ANY},
    {"absangleclamp360", 0, 1, 1, {GScr_AbsAngleClamp360}, BUILTIN_ANY},
    {"anglelerp", 0, 3, 3, {GScr_AngleLerp}, BUILTIN_ANY},
    {"rotatepoint", 0, 2, 2, {GScr_RotatePoint}, BUILTIN_ANY},
    {"issubstr", 0, 2, 2, {GScr_IsSubStr}, BUILTIN_ANY},
    {"getsubstr", 0, 2, 0x7FFFFFFF, {GScr_GetSubStr}, BUILTIN_ANY},
    {"tolower", 0, 1, 1, {GScr_ToLower}, BUILTIN_ANY},
    {"getarraykeys", 0, 1, 1, {GScr_GetArrayKeys}, BUILTIN_ANY},
    {"getfirstarraykey", 0, 1, 1, {GScr_GetFirstArrayKey}, BUILTIN_ANY},
    {"getnextarraykey", 0, 2, 2, {GScr_GetNextArrayKey}, BUILTIN_ANY},
    {"getlastarraykey", 0, 1, 1, {GScr_GetLastArrayKey}, BUILTIN_ANY},
    {"getprevarraykey", 0, 2, 2, {GScr_GetPrevArrayKey}, BUILTIN_ANY},
    {"toupper", 0, 1, 1, {GScr_ToUpper}, BUILTIN_ANY},
    {"strtok", 0, 2, 2, {GScr_StrTok}, BUILTIN_ANY},
    {"soundfade", 0, 1, 2, {GScr_SoundFade}, BUILTIN_ANY},
    {"playsoundatposition", 0, 2, 2, {GScr_PlaySoundAtPosition}, BUILTIN_ANY},
    {"getlocalprofileint", 0, 1, 1, {GScr_GetLocalProfileInt}, BUILTIN_ANY},
    {"getlocalprofilefloat", 0, 1, 1, {GScr_GetLocalProfileFloat}, BUILTIN_ANY},
    {"getlocalprofilearrayint", 0, 2, 2, {GScr_GetLocalProfileArrayInt}, BUILTIN_ANY},
    {"getlocalprofilestring", 0, 1, 1, {GScr_GetLocalProfileString}, BUILTIN_ANY},
    {"setlocalprofilevar", 0, 2, 2, {GScr_SetLocalProfileVar}, BUILTIN_ANY},
    {"setlocalprofilearrayvar", 0, 3, 3, {GScr_SetLocalProfileArrayVar}, BUILTIN_ANY},
    {"openfile", 0, 2, 2, {GScr_OpenFile}, BUILTIN_DEVELOPER_ONLY},
    {"closefile", 0, 1, 1, {GScr_CloseFile}, BUILTIN_DEVELOPER_ONLY},
    {"fprintln", 0, 2, 2, {GScr_FPrintln}, BUILTIN_DEVELOPER_ONLY},
    {"fprintfields", 0, 2, 2, {GScr_FPrintFields}, BUILTIN_DEVELOPER_ONLY},
    {"freadln", 0, 1, 1, {GScr_FReadLn}, BUILTIN_DEVELOPER_ONLY},
    {"fgetarg", 0, 2, 2, {GScr_FGetArg}, BUILTIN_DEVELOPER_ONLY},
    {"execdevgui", 0, 1, 1, {GScr_ExecDevGui}, BUILTIN_DEVELOPER_ONLY},
    {"linelist", 0, 1, 5, {GScr_LineList}, BUILTIN_DEVELOPER_ONLY},
    {"array", 0, 0, 0x7FFFFFFF, {GScr_Array}, BUILTIN_ANY},
    {"arrayremovevalue", 0, 2, 3, {GScr_ArrayRemoveValue}, BUILTIN_ANY},
    {"arrayremoveindex", 0, 2, 3, {GScr_ArrayRemoveIndex}, BUILTIN_ANY},
    {"arrayinsert", 0, 3, 3, {GScr_ArrayInsert}, BUILTIN_ANY},
    {"arraycombine", 0, 4, 4, {GScr_ArrayCombine}, BUILTIN_ANY},
    {"arraycopy", 0, 1, 1, {GScr_ArrayCopy}, BUILTIN_ANY},
    {"isinarray", 0, 2, 2, {GScr_IsInArray}, BUILTIN_ANY},
    {"arraysort", 0, 2, 5, {GScr_ArraySort}, BUILTIN_ANY},
    {"sessionmodeisonlinegame", 0, 0, 0, {GScr_SessionModeIsOnlineGame}, BUILTIN_ANY},
    {"sessionmodeisprivateonlinegame", 0, 0, 0, {GScr_SessionModeIsPrivateOnlineGame}, BUILTIN_ANY},
    {"sessionmodeisprivate", 0, 0, 0, {GScr_SessionModeIsPrivate}, BUILTIN_ANY},
    {"sessionmodeissystemlink", 0, 0, 0, {GScr_SessionModeIsSystemLink}, BUILTIN_ANY},
    {"sessionmodeiszombiesgame", 0, 0, 0, {GScr_SessionModeIsZombiesGame}, BUILTIN_ANY},
    {"gamemodeismode", 0, 1, 1, {GScr_GameModeIsMode}, BUILTIN_ANY},
    {"gamemodeisusingxp", 0, 0, 0, {GScr_GameModeIsUsingXP}, BUILTIN_ANY},
    {"gamemodeisusingstats", 0, 0, 0, {GScr_GameModeIsUsingStats}, BUILTIN_ANY},
    {"getclassindexfromname", 0, 1, 1, {GScr_GetClassIndexFromName}, BUILTIN_ANY},
    {"getaiarray", 0, 0, 10, {GScr_GetAIArray}, BUILTIN_ANY},
    {"getaispeciesarray", 0, 0, 2, {GScr_GetAISpeciesArray}, BUILTIN_ANY},
    {"getfreeactorcount", 0, 0, 0, {GScr_GetFreeActorCount}, BUILTIN_ANY},
    {"getspawnerarray", 0, 0, 2, {GScr_GetSpawnerArray}, BUILTIN_ANY},
    {"getscriptmoverarray", 0, 0, 0, {GScr_GetScriptMoverArray}, BUILTIN_ANY},
    {"getzbarrierarray", 0, 0, 0, {GScr_GetZBarrierArray}, BUILTIN_ANY},
    {"getitemarray", 0, 0, 0, {GScr_GetItemArray}, BUILTIN_ANY},
    {"getcorpsearray", 0, 0, 0, {GScr_GetCorpseArray}, BUILTIN_ANY},
    {"getspawnerteamarray", 0, 1, 10, {GScr_GetSpawnerTeamArray}, BUILTIN_ANY},
    {"getvehiclespawnerarray", 0, 0, 10, {GScr_GetVehicleSpawnerArray}, BUILTIN_ANY},
    {"getvehiclearray", 0, 0, 10, {GScr_GetVehicleArray}, BUILTIN_ANY},
    {"luinotifyevent", 0, 1, 9, {GScr_LUINotifyEvent}, BUILTIN_ANY},
    {"activateclientexploder", 0, 1, 1, {GScr_ActivateClientExploder}, BUILTIN_ANY},
    {"deactivateclientexploder", 0, 1, 1, {GScr_DeactivateClientExploder}, BUILTIN_ANY},
    {"getmissileowner", 0, 1, 1, {GScr_GetMissileOwner}, BUILTIN_ANY},
    {"getstartorigin", 0, 3, 3, {GScr_GetStartOrigin}, BUILTIN_ANY},
    {"getstartangles", 0, 3, 3, {GScr_GetStartAngles}, BUILTIN_ANY},
    {"disablegrenadesuicide", 0, 0, 0, {GScr_DisableGrenadeSuicide}, BUILTIN_ANY},
    {"enablegrenadesuicide", 0, 0, 0, {GScr_EnableGrenadeSuicide}, BUILTIN_ANY},
    {"precacheleaderboards", 0, 1, 1, {GScr_PrecacheLeaderboards}, BUILTIN_ANY},
    {"deployriotshield", 0, 2, 2, {GScr_DeployRiotShield}, BUILTIN_ANY},
    {"getnumexpectedplayers", 0, 0, 0, {GScr_GetNumExpectedPlayers}, BUILTIN_ANY},
    {"getnumconnectedplayers", 0, 0, 0, {GScr_GetNumConnectedPlayers}, BUILTIN_ANY},
    {"isplayer", 0, 1, 1, {GScr_IsPlayer}, BUILTIN_ANY},
    {"isai", 0, 1, 1, {GScr_IsAi}, BUILTIN_ANY},
    {"rpc", 0, 1, 0x7FFFFFFF, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"logstring", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"profilelog_begintiming", 0, 1, 2, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"profilelog_endtiming", 0, 1, 2, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"addargus", 0, 1, 3, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"removeargus", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"forceyellowdot", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"disableyellowdot", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"allowcamerarotation", 0, 1, 1, {GScr_EmptyFunction}, BUILTIN_ANY},
    {"getent", 0, 2, 2, {GScr_GetEnt}, BUILTIN_ANY},
    {"getentarray", 0, 0, 2, {GScr_GetEntArray}, BUILTIN_ANY},
    {"precachevehicle", 0, 1, 1, {GScr_PrecacheVehicle}, BUILTIN_ANY},
    {"getvehiclenode", 0, 2, 2, {GScr_GetVehicleNode}, BUILTIN_ANY},
    {"setvehiclenodeenabled", 0, 2, 2, {GScr_SetVehicleNodeEnabled}, BUILTIN_ANY},
    {"getvehiclenodearray", 0, 2, 2, {GScr_GetVehicleNodeArray}, BUILTIN_ANY},
    {"getallvehiclenodes", 0, 0, 0, {GScr_GetAllVehicleNodes}, BUILTIN_ANY},
    {"gettimefromvehiclenodetonode", 0, 1, 2, {GScr_GetTimeFromVehicleNodeToNode}, BUILTIN_ANY},
    {"reconnectvehiclenodes", 0, 0, 0, {GScr_ReconnectVehicleNodes}, BUILTIN_ANY},
    {"createtrack", 0, 1, 1, {GScr_CreateTrack}, BUILTIN_ANY},
    {"getnumvehicles", 0, 0, 0, {GScr_GetNumVehicles}, BUILTIN_ANY},
    {"setheliheightpatchenabled", 0, 2, 2, {GScr_SetHeliHeightPatchEnabled}, BUILTIN_ANY},
    {"getvehicletreadfxarray", 0, 1, 1, {GScr_GetVehicleTreadFxArray}, BUILTIN_ANY},
    {"getnode", 0, 2, 2, {GScr_GetNode}, BUILTIN_ANY},
    {"drawnode", 0, 1, 1, {GScr_DrawNode}, BUILTIN_ANY},
    {"getnodearray", 0, 2, 2, {GScr_GetNodeArray}, BUILTIN_ANY},
    {"getnodearraysorted", 0, 2, 4, {GScr_GetNodeArraySorted}, BUILTIN_ANY},
    {"getanynodearray", 0, 2, 2, {GScr_GetAnyNodeArray}, BUILTIN_ANY},
    {"getcovernodearray", 0, 2, 2, {GScr_GetCoverNodeArray}, BUILTIN_ANY},
    {"getallnodes", 0, 0, 0, {GScr_GetAllNodes}, BUILTIN_ANY},
    {"getnodesinradius", 0, 3, 6, {GScr_GetNodesInRadius}, BUILTIN_ANY},
    {"getnodesinradiussorted", 0, 3, 6, {GScr_GetNodesInRadiusSorted}, BUILTIN_ANY},
    {"getnearestnode", 0, 1, 1, {GScr_GetNearestNode}, BUILTIN_ANY},
    {"getvisiblenode", 0, 2, 3, {GScr_GetVisibleNode}, BUILTIN_ANY},
    {"nodesvisible", 0, 2, 2, {GScr_NodesVisible}, BUILTIN_ANY},
    {"nodescanpath", 0, 2, 2, {GScr_NodesCanPath}, BUILTIN_ANY},
    {"canclaimnode", 0, 2, 2, {GScr_CanClaimNode}, BUILTIN_ANY},
    {"getvisiblenodes", 0, 1, 1, {GScr_GetVisibleNodes}, BUILTIN_ANY},
    {"setenablenode", 0, 1, 2, {GScr_SetEnableNode}, BUILTIN_ANY},
    {"linknodes", 0, 2, 2, {GScr_LinkNodes}, BUILTIN_ANY},
    {"unlinknodes", 0, 2, 2, {GScr_UnlinkNodes}, BUILTIN_ANY},
    {"nodesarelinked", 0, 2, 2, {GScr_NodesAreLinked}, BUILTIN_ANY},
    {"dropnodetofloor", 0, 1, 1, {GScr_DropNodeToFloor}, BUILTIN_ANY},
    {"spawnpathnode", 0, 3, 7, {GScr_SpawnPathNode}, BUILTIN_ANY},
    {"deletepathnode", 0, 1, 1, {GScr_DeletePathNode}, BUILTIN_ANY},
    {"setturretnode", 0, 2, 2, {GScr_SetTurretNode}, BUILTIN_ANY},
    {"unsetturretnode", 0, 1, 1, {GScr_UnsetTurretNode}, BUILTIN_ANY},
    {"setnodepriority", 0, 2, 2, {GScr_SetNodePriority}, BUILTIN_ANY},
    {"isnodeoccupied", 0, 1, 1, {GScr_IsNodeOccupied}, BUILTIN_ANY},
    {"getnodeowner", 0, 1, 1, {GScr_GetNodeOwner}, BUILTIN_ANY},
    {"findpath", 0, 2, 5, {GScr_FindPath}, BUILTIN_ANY},
    {"badplace_cylinder", 0, 6, 10, {GScr_BadPlace_Cylinder}, BUILTIN_ANY},
    {"badplace_arc", 0, 9, 13, {GScr_BadPlace_Arc}, BUILTIN_ANY},
    {"badplace_brush", 0, 4, 8, {GScr_BadPlace_Brush}, BUILTIN_ANY},
    {"badplace_delete", 0, 1, 1, {GScr_BadPlace_Delete}, BUILTIN_ANY},
    {"bbprint", 0, 1, 0x7FFFFFFF, {Blackbox_ScriptPrint}, BUILTIN_ANY},
    {"getarraykeys", 0, 1, 1, {GScr_GetArrayKeys}, BUILTIN_ANY},
    {"getfirstarraykey", 0, 1, 1, {GScr_GetFirstArrayKey}, BUILTIN_ANY},
    {"getnextarraykey", 0, 2, 2, {GScr_GetNextArrayKey}, BUILTIN_ANY},
    {"getweaponfusetime", 0, 1, 1, {GScr_GetWeaponFuseTime}, BUILTIN_ANY},
    {"getweaponprojexplosionsound", 0, 1, 1, {GScr_GetWeaponProjExplosionSound}, BUILTIN_ANY},
    {"reloadonnunchuk", 0, 0, 0, {GScr_IsPregameEnabled}, BUILTIN_ANY},
    {"reloadonwiiumote", 0, 0, 0, {GScr_IsPregameEnabled}, BUILTIN_ANY},
};
// The number counts rows, not distinct names: getarraykeys, getfirstarraykey and getnextarraykey
// stand here twice with the same bounds and handler, so it makes no difference which copy is
// found. The names isplayer, isai, getweaponfusetime and getweaponprojexplosionsound are also in
// the MP table, again with equal bounds and handlers. GScr_GetFunction finds those in the MP
// table, while GScr_GetCommonFunction finds them here. When changing one of these rows, change its
// twin as well, or the two lookups start to disagree.
static_assert(std::size(s_commonFunctions) == 224); // the 220 of the shipped table and the four bad-place rows

// Player methods.
const BuiltinDef s_playerMethods[] = {
    {"finishplayerdamage", 0, 11, 11, {.method = PlayerCmd_FinishPlayerDamage}, BUILTIN_ANY},
    {"enableinvulnerability", 0, 0, 0, {.method = PlayerCmd_EnableInvulnerability}, BUILTIN_ANY},
    {"disableinvulnerability", 0, 0, 0, {.method = PlayerCmd_DisableInvulnerability}, BUILTIN_ANY},
    {"reviveplayer", 0, 0, 0, {.method = PlayerCmd_RevivePlayer}, BUILTIN_ANY},
    {"revive", 0, 0, 0, {.method = PlayerCmd_Revive}, BUILTIN_ANY},
    {"setlaststandprevweap", 0, 1, 1, {.method = PlayerCmd_SetLastStandPrevWeap}, BUILTIN_ANY},
    {"enableafterlife", 0, 0, 0, {.method = PlayerCmd_EnableAfterlife}, BUILTIN_ANY},
    {"disableafterlife", 0, 0, 0, {.method = PlayerCmd_DisableAfterlife}, BUILTIN_ANY},
    {"relinktoturret", 0, 1, 1, {.method = PlayerCmd_RelinkToTurret}, BUILTIN_ANY},
    {"carryturret", 0, 3, 3, {.method = PlayerCmd_CarryTurret}, BUILTIN_ANY},
    {"stopcarryturret", 0, 1, 3, {.method = PlayerCmd_StopCarryTurret}, BUILTIN_ANY},
    {"iscarryingturret", 0, 0, 0, {.method = PlayerCmd_IsCarryingTurret}, BUILTIN_ANY},
    {"canplayerplaceturret", 0, 0, 0, {.method = PlayerCmd_CanPlayerPlaceTurret}, BUILTIN_ANY},
    {"canplayerplacevehicle", 0, 6, 6, {.method = PlayerCmd_CanPlayerPlaceVehicle}, BUILTIN_ANY},
    {"canplaceriotshield", 0, 1, 1, {.method = PlayerCmd_CanPlaceRiotShield}, BUILTIN_ANY},
    {"setriotshieldfailhint", 0, 0, 0, {.method = PlayerCmd_SetRiotShieldFailHint}, BUILTIN_ANY},
    {"setplacementhint", 0, 1, 1, {.method = PlayerCmd_SetPlacementHint}, BUILTIN_ANY},
    {"setheldweaponmodel", 0, 1, 1, {.method = PlayerCmd_SetHeldWeaponModel}, BUILTIN_ANY},
    {"clientsyssetstate", 0, 2, 2, {.method = PlayerCmd_ClientSysSetState}, BUILTIN_ANY},
    {"getperks", 0, 0, 0, {.method = PlayerCmd_GetPerks}, BUILTIN_ANY},
    {"unsetperk", 0, 1, 1, {.method = PlayerCmd_UnsetPerk}, BUILTIN_ANY},
    {"clearperks", 0, 0, 0, {.method = PlayerCmd_ClearPerks}, BUILTIN_ANY},
    {"setrank", 0, 1, 2, {.method = PlayerCmd_SetRank}, BUILTIN_ANY},
    {"gpsjammeractive", 0, 0, 0, {.method = PlayerCmd_GpsJammerActive}, BUILTIN_ANY},
    {"gpsjammerinactive", 0, 0, 0, {.method = PlayerCmd_GpsJammerInactive}, BUILTIN_ANY},
    {"dualgrenadesactive", 0, 0, 0, {.method = PlayerCmd_DualGrenadesActive}, BUILTIN_ANY},
    {"dualgrenadesinactive", 0, 0, 0, {.method = PlayerCmd_DualGrenadesInactive}, BUILTIN_ANY},
    {"spawnprotectionactive", 0, 0, 0, {.method = PlayerCmd_SpawnProtectionActive}, BUILTIN_ANY},
    {"spawnprotectioninactive", 0, 0, 0, {.method = PlayerCmd_SpawnProtectionInactive}, BUILTIN_ANY},
    {"linkguidedmissilecamera", 0, 0, 0, {.method = PlayerCmd_LinkGuidedMissileCamera}, BUILTIN_ANY},
    {"unlinkguidedmissilecamera", 0, 0, 0, {.method = PlayerCmd_UnlinkGuidedMissileCamera}, BUILTIN_ANY},
    {"linktomissile", 0, 1, 2, {.method = PlayerCmd_LinkToMissile}, BUILTIN_ANY},
    {"unlinkfrommissile", 0, 0, 0, {.method = PlayerCmd_UnlinkFromMissile}, BUILTIN_ANY},
    {"weaponlockstart", 0, 1, 1, {.method = PlayerCmd_WeaponLockStart}, BUILTIN_ANY},
    {"weaponlockfinalize", 0, 1, 1, {.method = PlayerCmd_WeaponLockFinalize}, BUILTIN_ANY},
    {"weaponlockfree", 0, 0, 0, {.method = PlayerCmd_WeaponLockFree}, BUILTIN_ANY},
    {"weaponlocktargettooclose", 0, 1, 1, {.method = PlayerCmd_WeaponLockTargetTooClose}, BUILTIN_ANY},
    {"weaponlocknoclearance", 0, 1, 1, {.method = PlayerCmd_WeaponLockNoClearance}, BUILTIN_ANY},
    {"getsnapshotackindex", 0, 0, 0, {.method = PlayerCmd_GetSnapshotAckIndex}, BUILTIN_ANY},
    {"getleagueteamid", 0, 0, 0, {.method = PlayerCmd_GetLeagueTeamID}, BUILTIN_ANY},
    {"giveweapon", 0, 1, 3, {.method = PlayerCmd_GiveWeapon}, BUILTIN_ANY},
    {"updateweaponoptions", 0, 1, 2, {.method = PlayerCmd_UpdateWeaponOptions}, BUILTIN_ANY},
    {"giveweaponnextattachment", 0, 1, 1, {.method = PlayerCmd_GiveWeaponNextAttachment}, BUILTIN_ANY},
    {"usebuttonpressed", 0, 0, 0, {.method = PlayerCmd_UseButtonPressed}, BUILTIN_ANY},
    {"changeseatbuttonpressed", 0, 0, 0, {.method = PlayerCmd_ChangeSeatButtonPressed}, BUILTIN_ANY},
    {"attackbuttonpressed", 0, 0, 0, {.method = PlayerCmd_AttackButtonPressed}, BUILTIN_ANY},
    {"actionslotonebuttonpressed", 0, 0, 0, {.method = PlayerCmd_ActionSlotOneButtonPressed}, BUILTIN_ANY},
    {"actionslottwobuttonpressed", 0, 0, 0, {.method = PlayerCmd_ActionSlotTwoButtonPressed}, BUILTIN_ANY},
    {"actionslotthreebuttonpressed", 0, 0, 0, {.method = PlayerCmd_ActionSlotThreeButtonPressed}, BUILTIN_ANY},
    {"actionslotfourbuttonpressed", 0, 0, 0, {.method = PlayerCmd_ActionSlotFourButtonPressed}, BUILTIN_ANY},
    {"adsbuttonpressed", 0, 0, 0, {.method = PlayerCmd_AdsButtonPressed}, BUILTIN_ANY},
    {"throwbuttonpressed", 0, 0, 0, {.method = PlayerCmd_ThrowButtonPressed}, BUILTIN_ANY},
    {"meleebuttonpressed", 0, 0, 0, {.method = PlayerCmd_MeleeButtonPressed}, BUILTIN_ANY},
    {"sprintbuttonpressed", 0, 0, 0, {.method = PlayerCmd_SprintButtonPressed}, BUILTIN_ANY},
    {"jumpbuttonpressed", 0, 0, 0, {.method = PlayerCmd_JumpButtonPressed}, BUILTIN_ANY},
    {"stancebuttonpressed", 0, 0, 0, {.method = PlayerCmd_StanceButtonPressed}, BUILTIN_ANY},
    {"fragbuttonpressed", 0, 0, 0, {.method = PlayerCmd_FragButtonPressed}, BUILTIN_ANY},
    {"secondaryoffhandbuttonpressed", 0, 0, 0, {.method = PlayerCmd_SecondaryOffhandButtonPressed}, BUILTIN_ANY},
    {"inventorybuttonpressed", 0, 0, 0, {.method = PlayerCmd_InventoryButtonPressed}, BUILTIN_ANY},
    {"takeweapon", 0, 1, 1, {.method = PlayerCmd_TakeWeapon}, BUILTIN_ANY},
    {"takeallweapons", 0, 0, 0, {.method = PlayerCmd_TakeAllWeapons}, BUILTIN_ANY},
    {"hasweapon", 0, 1, 1, {.method = PlayerCmd_HasWeapon}, BUILTIN_ANY},
    {"switchtoweapon", 0, 1, 1, {.method = PlayerCmd_SwitchToWeapon}, BUILTIN_ANY},
    {"switchtoweaponimmediate", 0, 1, 1, {.method = PlayerCmd_SwitchToWeaponImmediate}, BUILTIN_ANY},
    {"switchtooffhand", 0, 1, 1, {.method = PlayerCmd_SwitchToOffhand}, BUILTIN_ANY},
    {"setspawnweapon", 0, 1, 1, {.method = PlayerCmd_SetSpawnWeapon}, BUILTIN_ANY},
    {"initialweaponraise", 0, 1, 1, {.method = PlayerCmd_InitialWeaponRaise}, BUILTIN_ANY},
    {"seteverhadweaponall", 0, 1, 1, {.method = PlayerCmd_SetEverHadWeaponAll}, BUILTIN_ANY},
    {"getcurrentweapon", 0, 0, 0, {.method = PlayerCmd_GetCurrentWeapon}, BUILTIN_ANY},
    {"getcurrentweaponaltweapon", 0, 0, 0, {.method = PlayerCmd_GetCurrentWeaponAltWeapon}, BUILTIN_ANY},
    {"getcurrentoffhand", 0, 0, 0, {.method = PlayerCmd_GetCurrentOffhand}, BUILTIN_ANY},
    {"getweaponslist", 0, 0, 1, {.method = PlayerCmd_GetWeaponsList}, BUILTIN_ANY},
    {"getweaponslistprimaries", 0, 0, 0, {.method = PlayerCmd_GetWeaponsListPrimaries}, BUILTIN_ANY},
    {"getinventoryweapon", 0, 0, 0, {.method = PlayerCmd_GetInventoryWeapon}, BUILTIN_ANY},
    {"setinventoryweapon", 0, 1, 1, {.method = PlayerCmd_SetInventoryWeapon}, BUILTIN_ANY},
    {"setactionslot", 0, 2, 3, {.method = PlayerCmd_SetActionSlot}, BUILTIN_ANY},
    {"setoffhandprimaryclass", 0, 1, 1, {.method = PlayerCmd_SetOffhandPrimaryClass}, BUILTIN_ANY},
    {"setoffhandsecondaryclass", 0, 1, 1, {.method = PlayerCmd_SetOffhandSecondaryClass}, BUILTIN_ANY},
    {"getoffhandsecondaryclass", 0, 0, 0, {.method = PlayerCmd_GetOffhandSecondaryClass}, BUILTIN_ANY},
    {"setblockweaponpickup", 0, 2, 2, {.method = PlayerCmd_SetBlockWeaponPickup}, BUILTIN_ANY},
    {"givenextbaseweapon", 0, 0, 0, {.method = PlayerCmd_GiveNextBaseWeapon}, BUILTIN_ANY},
    {"dropitem", 0, 1, 2, {.method = PlayerCmd_DropItem}, BUILTIN_ANY},
    {"dropscavengeritem", 0, 1, 1, {.method = PlayerCmd_DropScavengerItem}, BUILTIN_ANY},
    {"disableweapons", 0, 0, 0, {.method = PlayerCmd_DisableWeapons}, BUILTIN_ANY},
    {"enableweapons", 0, 0, 0, {.method = PlayerCmd_EnableWeapons}, BUILTIN_ANY},
    {"disableoffhandweapons", 0, 0, 0, {.method = PlayerCmd_DisableOffhandWeapons}, BUILTIN_ANY},
    {"enableoffhandweapons", 0, 0, 0, {.method = PlayerCmd_EnableOffhandWeapons}, BUILTIN_ANY},
    {"disableweaponcycling", 0, 0, 0, {.method = PlayerCmd_DisableWeaponCycling}, BUILTIN_ANY},
    {"enableweaponcycling", 0, 0, 0, {.method = PlayerCmd_EnableWeaponCycling}, BUILTIN_ANY},
    {"setviewmodel", 0, 1, 1, {.method = PlayerCmd_SetViewModel}, BUILTIN_ANY},
    {"getviewmodel", 0, 0, 0, {.method = PlayerCmd_GetViewModel}, BUILTIN_ANY},
    {"murderline", 0, 3, 3, {.method = PlayerCmd_MurderLine}, BUILTIN_ANY},
    {"givestartammo", 0, 1, 1, {.method = PlayerCmd_GiveStartAmmo}, BUILTIN_ANY},
    {"givemaxammo", 0, 1, 1, {.method = PlayerCmd_GiveMaxAmmo}, BUILTIN_ANY},
    {"getfractionstartammo", 0, 1, 1, {.method = PlayerCmd_GetFractionStartAmmo}, BUILTIN_ANY},
    {"getfractionmaxammo", 0, 1, 1, {.method = PlayerCmd_GetFractionMaxAmmo}, BUILTIN_ANY},
    {"setweaponammoclip", 0, 2, 2, {.method = PlayerCmd_SetWeaponAmmoClip}, BUILTIN_ANY},
    {"setweaponammostock", 0, 2, 2, {.method = PlayerCmd_SetWeaponAmmoStock}, BUILTIN_ANY},
    {"getweaponammoclip", 0, 1, 1, {.method = PlayerCmd_GetWeaponAmmoClip}, BUILTIN_ANY},
    {"getweaponammostock", 0, 1, 1, {.method = PlayerCmd_GetWeaponAmmoStock}, BUILTIN_ANY},
    {"anyammoforweaponmodes", 0, 1, 1, {.method = PlayerCmd_AnyAmmoForWeaponModes}, BUILTIN_ANY},
    {"isfiring", 0, 0, 0, {.method = PlayerCmd_IsFiring}, BUILTIN_ANY},
    {"ismeleeing", 0, 0, 0, {.method = PlayerCmd_IsMeleeing}, BUILTIN_ANY},
    {"isswitchingweapons", 0, 0, 0, {.method = PlayerCmd_IsSwitchingWeapons}, BUILTIN_ANY},
    {"isreloading", 0, 0, 0, {.method = PlayerCmd_IsReloading}, BUILTIN_ANY},
    {"isthrowinggrenade", 0, 0, 0, {.method = PlayerCmd_IsThrowingGrenade}, BUILTIN_ANY},
    {"hasagrenadepulledback", 0, 0, 0, {.method = PlayerCmd_HasAGrenadePulledBack}, BUILTIN_ANY},
    {"forcegrenadethrow", 0, 0, 0, {.method = PlayerCmd_ForceGrenadeThrow}, BUILTIN_ANY},
    {"isusingoffhand", 0, 0, 0, {.method = PlayerCmd_IsUsingOffhand}, BUILTIN_ANY},
    {"forceoffhandend", 0, 0, 0, {.method = PlayerCmd_ForceOffhandEnd}, BUILTIN_ANY},
    {"getcurrentweaponspinlerp", 0, 0, 0, {.method = PlayerCmd_GetCurrentWeaponSpinLerp}, BUILTIN_ANY},
    {"setcurrentweaponspinlerp", 0, 1, 1, {.method = PlayerCmd_SetCurrentWeaponSpinLerp}, BUILTIN_ANY},
    {"isweaponoverheating", 0, 0, 1, {.method = PlayerCmd_IsWeaponOverheating}, BUILTIN_ANY},
    {"setweaponoverheating", 0, 2, 2, {.method = PlayerCmd_SetWeaponOverheating}, BUILTIN_ANY},
    {"setweaponheatpercent", 0, 2, 2, {.method = PlayerCmd_SetWeaponHeatPercent}, BUILTIN_ANY},
    {"weaponplayejectbrass", 0, 0, 0, {.method = PlayerCmd_WeaponPlayEjectBrass}, BUILTIN_ANY},
    {"getlockonradius", 0, 0, 0, {.method = PlayerCmd_GetLockOnRadius}, BUILTIN_ANY},
    {"getlockonspeed", 0, 0, 0, {.method = PlayerCmd_GetLockOnSpeed}, BUILTIN_ANY},
    {"playerads", 0, 0, 0, {.method = PlayerCmd_PlayerAds}, BUILTIN_ANY},
    {"setspreadoverride", 0, 1, 1, {.method = PlayerCmd_SetSpreadOverride}, BUILTIN_ANY},
    {"resetspreadoverride", 0, 0, 0, {.method = PlayerCmd_ResetSpreadOverride}, BUILTIN_ANY},
    {"spawn", 0, 2, 3, {.method = PlayerCmd_spawn}, BUILTIN_ANY},
    {"setentertime", 0, 1, 1, {.method = PlayerCmd_SetEnterTime}, BUILTIN_ANY},
    {"cloneplayer", 0, 1, 1, {.method = PlayerCmd_ClonePlayer}, BUILTIN_ANY},
    {"setcurrentspectatorclient", 0, 1, 1, {.method = PlayerCmd_SetCurrentSpectatorClient}, BUILTIN_ANY},
    {"allowspectateteam", 0, 2, 2, {.method = PlayerCmd_AllowSpectateTeam}, BUILTIN_ANY},
    {"undolaststand", 0, 0, 0, {.method = PlayerCmd_UndoLastStand}, BUILTIN_ANY},
    {"startrevive", 0, 1, 1, {.method = PlayerCmd_StartRevive}, BUILTIN_ANY},
    {"stoprevive", 0, 1, 1, {.method = PlayerCmd_StopRevive}, BUILTIN_ANY},
    {"turnedhuman", 0, 0, 0, {.method = PlayerCmd_TurnedHuman}, BUILTIN_ANY},
    {"suicide", 0, 0, 0, {.method = PlayerCmd_Suicide}, BUILTIN_ANY},
    {"finishmeleehit", 0, 7, 7, {.method = PlayerCmd_FinishMeleeHit}, BUILTIN_ANY},
    {"fakedamagefrom", 0, 1, 1, {.method = PlayerCmd_FakeDamageFrom}, BUILTIN_ANY},
    {"applyknockback", 0, 1, 2, {.method = PlayerCmd_ApplyKnockback}, BUILTIN_ANY},
    {"playerknockback", 0, 1, 1, {.method = PlayerCmd_PlayerKnockback}, BUILTIN_ANY},
    {"setperk", 0, 1, 1, {.method = PlayerCmd_SetPerk}, BUILTIN_ANY},
    {"hasperk", 0, 1, 1, {.method = PlayerCmd_HasPerk}, BUILTIN_ANY},
    {"disabledeathstreak", 0, 0, 0, {.method = PlayerCmd_SetDeathStreak}, BUILTIN_ANY},
    {"enabledeathstreak", 0, 0, 0, {.method = PlayerCmd_SetDeathStreak}, BUILTIN_ANY},
    {"deathstreakactive", 0, 0, 0, {.method = PlayerCmd_DeathStreakActive}, BUILTIN_ANY},
    {"setorigin", 0, 1, 1, {.method = PlayerCmd_SetOrigin}, BUILTIN_ANY},
    {"setvelocity", 0, 1, 1, {.method = PlayerCmd_SetVelocity}, BUILTIN_ANY},
    {"setplayerangles", 0, 1, 1, {.method = PlayerCmd_SetPlayerAngles}, BUILTIN_ANY},
    {"getplayerangles", 0, 0, 0, {.method = PlayerCmd_GetPlayerAngles}, BUILTIN_ANY},
    {"getgunangles", 0, 0, 0, {.method = PlayerCmd_GetGunAngles}, BUILTIN_ANY},
    {"getplayercamerapos", 0, 0, 0, {.method = PlayerCmd_GetPlayerCameraPos}, BUILTIN_ANY},
    {"getplayerviewheight", 0, 0, 0, {.method = PlayerCmd_GetPlayerViewHeight}, BUILTIN_ANY},
    {"getnormalizedmovement", 0, 0, 0, {.method = PlayerCmd_GetNormalizedMovement}, BUILTIN_ANY},
    {"getnormalizedcameramovement", 0, 0, 0, {.method = PlayerCmd_GetNormalizedCameraMovement}, BUILTIN_ANY},
    {"allowstand", 0, 1, 1, {.method = PlayerCmd_AllowStand}, BUILTIN_ANY},
    {"allowcrouch", 0, 1, 1, {.method = PlayerCmd_AllowCrouch}, BUILTIN_ANY},
    {"allowprone", 0, 1, 1, {.method = PlayerCmd_AllowProne}, BUILTIN_ANY},
    {"allowlean", 0, 1, 1, {.method = PlayerCmd_AllowLean}, BUILTIN_ANY},
    {"allowjump", 0, 1, 1, {.method = PlayerCmd_AllowJump}, BUILTIN_ANY},
    {"allowsprint", 0, 1, 1, {.method = PlayerCmd_AllowSprint}, BUILTIN_ANY},
    {"allowmelee", 0, 1, 1, {.method = PlayerCmd_AllowMelee}, BUILTIN_ANY},
    {"forceslick", 0, 1, 1, {.method = PlayerCmd_ForceSlick}, BUILTIN_ANY},
    {"allowads", 0, 1, 1, {.method = PlayerCmd_AllowADS}, BUILTIN_ANY},
    {"setsprintduration", 0, 1, 1, {.method = PlayerCmd_SetSprintDuration}, BUILTIN_ANY},
    {"setsprintcooldown", 0, 1, 1, {.method = PlayerCmd_SetSprintCooldown}, BUILTIN_ANY},
    {"sprintuprequired", 0, 0, 0, {.method = PlayerCmd_SprintUpRequired}, BUILTIN_ANY},
    {"freezecontrols", 0, 1, 1, {.method = PlayerCmd_FreezeControls}, BUILTIN_ANY},
    {"freezecontrolsallowlook", 0, 1, 1, {.method = PlayerCmd_FreezeControlsAllowLook}, BUILTIN_ANY},
    {"arecontrolsfrozen", 0, 0, 0, {.method = PlayerCmd_AreControlsFrozen}, BUILTIN_ANY},
    {"disableusability", 0, 0, 0, {.method = PlayerCmd_DisableUsability}, BUILTIN_ANY},
    {"enableusability", 0, 0, 0, {.method = PlayerCmd_EnableUsability}, BUILTIN_ANY},
    {"isinmovemode", 0, 1, 2, {.method = PlayerCmd_IsInMoveMode}, BUILTIN_ANY},
    {"isinvehicle", 0, 0, 0, {.method = PlayerCmd_IsInVehicle}, BUILTIN_ANY},
    {"isremotecontrolling", 0, 0, 0, {.method = PlayerCmd_IsRemoteControlling}, BUILTIN_ANY},
    {"isweaponviewonlylinked", 0, 0, 0, {.method = PlayerCmd_IsWeaponViewOnlyLinked}, BUILTIN_ANY},
    {"getvehicleoccupied", 0, 0, 0, {.method = PlayerCmd_GetVehicleOccupied}, BUILTIN_ANY},
    {"setclientthirdperson", 0, 1, 1, {.method = PlayerCmd_SetClientThirdPerson}, BUILTIN_ANY},
    {"cameraactivate", 0, 1, 1, {.method = PlayerCmd_CameraActivate}, BUILTIN_ANY},
    {"camerasetposition", 0, 1, 2, {.method = PlayerCmd_CameraSetPosition}, BUILTIN_ANY},
    {"camerasetlookat", 0, 0, 1, {.method = PlayerCmd_CameraSetLookAt}, BUILTIN_ANY},
    {"remotecontrolturret", 0, 1, 1, {.method = PlayerCmd_RemoteControlTurret}, BUILTIN_ANY},
    {"remotecontrolturretoff", 0, 1, 1, {.method = PlayerCmd_RemoteControlTurretOff}, BUILTIN_ANY},
    {"openmenu", 0, 1, 1, {.method = PlayerCmd_OpenMenu}, BUILTIN_ANY},
    {"openmenunomouse", 0, 1, 1, {.method = PlayerCmd_OpenMenuNoMouse}, BUILTIN_ANY},
    {"closemenu", 0, 0, 0, {.method = PlayerCmd_CloseMenu}, BUILTIN_ANY},
    {"closeingamemenu", 0, 0, 0, {.method = PlayerCmd_CloseInGameMenu}, BUILTIN_ANY},
    {"iprintln", 0, 1, 0x7FFFFFFF, {.method = PlayerCmd_IPrintLn}, BUILTIN_ANY},
    {"iprintlnbold", 0, 1, 0x7FFFFFFF, {.method = PlayerCmd_IPrintLnBold}, BUILTIN_ANY},
    {"sayall", 0, 1, 0x7FFFFFFF, {.method = PlayerCmd_SayAll}, BUILTIN_ANY},
    {"sayteam", 0, 1, 0x7FFFFFFF, {.method = PlayerCmd_SayTeam}, BUILTIN_ANY},
    {"playlocalsound", 0, 1, 1, {.method = PlayerCmd_PlayLocalSound}, BUILTIN_ANY},
    {"stoplocalsound", 0, 1, 1, {.method = PlayerCmd_StopLocalSound}, BUILTIN_ANY},
    {"setclientaimlockonpitchstrength", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_AIM_LOCKON_PITCH_STRENGTH>}, BUILTIN_ANY},
    {"setclientammocounterhide", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_AMMO_COUNTER_HIDE>}, BUILTIN_ANY},
    {"setclientcgobjectivetext", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_CG_OBJECTIVE_TEXT>}, BUILTIN_ANY},
    {"setclientcompass", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_COMPASS>}, BUILTIN_ANY},
    {"setclientdrawtalk", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_DRAW_TALK>}, BUILTIN_ANY},
    {"setclientfov", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_FOV>}, BUILTIN_ANY},
    {"setclienthudhardcore", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_HUD_HARDCORE>}, BUILTIN_ANY},
    {"setclientplayersprinttime", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_PLAYER_SPRINT_TIME>}, BUILTIN_ANY},
    {"setclientminiscoreboardhide", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_MINI_SCOREBOARD_HIDE>}, BUILTIN_ANY},
    {"setclientnumlives", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_NUM_LIVES>}, BUILTIN_ANY},
    {"setclientplayerpushamount", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_PLAYER_PUSH_AMOUNT>}, BUILTIN_ANY},
    {"setclientscriptmainmenu", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_SCRIPT_MAIN_MENU>}, BUILTIN_ANY},
    {"setclientthirdpersonangle", 0, 1, 1, {.method = PlayerCmd_SetClientValue<CLIENT_VALUE_THIRD_PERSON_ANGLE>}, BUILTIN_ANY},
    {"setclientuivisibilityflag", 0, 2, 2, {.method = PlayerCmd_SetClientFlag}, BUILTIN_ANY},
    {"setclientprofilevar", 0, 2, 2, {.method = PlayerCmd_SetClientProfileVar}, BUILTIN_ANY},
    {"setoffhandvisible", 0, 1, 1, {.method = PlayerCmd_SetOffhandVisible}, BUILTIN_ANY},
    {"beginlocationselection", 0, 1, 2, {.method = PlayerCmd_BeginLocationSelection<LOCATION_SELECT_PLAIN>}, BUILTIN_ANY},
    {"beginlocationartilleryselection", 0, 1, 2, {.method = PlayerCmd_BeginLocationSelection<LOCATION_SELECT_ARTILLERY>}, BUILTIN_ANY},
    {"beginlocationairstrikeselection", 0, 1, 2, {.method = PlayerCmd_BeginLocationSelection<LOCATION_SELECT_AIRSTRIKE>}, BUILTIN_ANY},
    {"beginlocationmortarselection", 0, 1, 2, {.method = PlayerCmd_BeginLocationSelection<LOCATION_SELECT_MORTAR>}, BUILTIN_ANY},
    {"beginlocationnapalmselection", 0, 1, 2, {.method = PlayerCmd_BeginLocationSelection<LOCATION_SELECT_NAPALM>}, BUILTIN_ANY},
    {"beginlocationcomlinkselection", 0, 1, 2, {.method = PlayerCmd_BeginLocationSelection<LOCATION_SELECT_COMLINK>}, BUILTIN_ANY},
    {"endlocationselection", 0, 0, 0, {.method = PlayerCmd_EndLocationSelection}, BUILTIN_ANY},
    {"playclientairstrike", 0, 7, 7, {.method = PlayerCmd_PlayClientAirstrike}, BUILTIN_ANY},
    {"playclientnapalm", 0, 7, 7, {.method = PlayerCmd_PlayClientNapalm}, BUILTIN_ANY},
    {"calcweaponoptions", 0, 2, 5, {.method = PlayerCmd_CalcWeaponOptions}, BUILTIN_ANY},
    {"calcplayeroptions", 0, 1, 2, {.method = PlayerCmd_CalcPlayerOptions}, BUILTIN_ANY},
    {"setplayerrenderoptions", 0, 1, 1, {.method = PlayerCmd_SetPlayerRenderOptions}, BUILTIN_ANY},
    {"nextplayerrenderoption", 0, 2, 2, {.method = PlayerCmd_NextPlayerRenderOption}, BUILTIN_ANY},
    {"sethighlighted", 0, 1, 1, {.method = PlayerCmd_SetHighlighted}, BUILTIN_ANY},
    {"bbclasschoice", 0, 1, 3, {.method = PlayerCmd_BBClassChoice}, BUILTIN_ANY},
    {"getguid", 0, 0, 0, {.method = PlayerCmd_GetGuid}, BUILTIN_ANY},
    {"getxuid", 0, 0, 1, {.method = PlayerCmd_GetXuid}, BUILTIN_ANY},
    {"ishost", 0, 0, 0, {.method = PlayerCmd_IsHost}, BUILTIN_ANY},
    {"islocaltohost", 0, 0, 0, {.method = PlayerCmd_IsLocalToHost}, BUILTIN_ANY},
    {"ishostforbots", 0, 0, 0, {.method = PlayerCmd_IsHostForBots}, BUILTIN_ANY},
    {"issplitscreen", 0, 0, 0, {.method = PlayerCmd_IsSplitscreen}, BUILTIN_ANY},
    {"isplayeronsamemachine", 0, 1, 1, {.method = PlayerCmd_IsPlayerOnSameMachine}, BUILTIN_ANY},
    {"pingplayer", 0, 0, 0, {.method = PlayerCmd_PingPlayer}, BUILTIN_ANY},
    {"getfriendlies", 0, 0, 1, {.method = PlayerCmd_GetFriendlies}, BUILTIN_ANY},
    {"getenemies", 0, 0, 1, {.method = PlayerCmd_GetEnemies}, BUILTIN_ANY},
    {"islookingat", 0, 1, 1, {.method = PlayerCmd_IsLookingAt}, BUILTIN_ANY},
    {"istalking", 0, 0, 0, {.method = PlayerCmd_IsTalking}, BUILTIN_ANY},
    {"buttonpressed", 0, 1, 1, {.method = PlayerCmd_ButtonPressed}, BUILTIN_ANY},
    {"gamepadusedlast", 0, 0, 0, {.method = PlayerCmd_GamepadUsedLast}, BUILTIN_ANY},
    {"recordkillstreakevent", 0, 0, 1, {.method = PlayerCmd_RecordKillstreakEvent}, BUILTIN_ANY},
    {"recordkillstreakendevent", 0, 0, 1, {.method = PlayerCmd_RecordKillstreakEndEvent}, BUILTIN_ANY},
    {"recordgameevent", 0, 0, 1, {.method = PlayerCmd_RecordGameEvent}, BUILTIN_ANY},
    {"recordkillmodifier", 0, 0, 1, {.method = PlayerCmd_RecordKillModifier}, BUILTIN_ANY},
    {"recordmedal", 0, 0, 1, {.method = PlayerCmd_RecordMedal}, BUILTIN_ANY},
    {"recordloadoutperksandkillstreaks", 0, 0, 7, {.method = PlayerCmd_RecordLoadoutPerksAndKillstreaks}, BUILTIN_ANY},
    {"recordmultikill", 0, 0, 1, {.method = PlayerCmd_RecordMultikill}, BUILTIN_ANY},
    {"incrementplayerstat", 0, 0, 2, {.method = PlayerCmd_IncrementPlayerStat}, BUILTIN_ANY},
    {"recordzombiezone", 0, 0, 2, {.method = PlayerCmd_RecordZombieZone}, BUILTIN_ANY},
    {"recordplayerdeathzombies", 0, 0, 1, {.method = PlayerCmd_RecordPlayerDeathZombies}, BUILTIN_ANY},
    {"recordplayerdownzombies", 0, 0, 1, {.method = PlayerCmd_RecordPlayerDownZombies}, BUILTIN_ANY},
    {"recordplayerrevivezombies", 0, 0, 1, {.method = PlayerCmd_RecordPlayerReviveZombies}, BUILTIN_ANY},
    {"addgoal", 0, 4, 4, {.method = PlayerCmd_AddGoal}, BUILTIN_ANY},
    {"cancelgoal", 0, 1, 1, {.method = PlayerCmd_CancelGoal}, BUILTIN_ANY},
    {"atgoal", 0, 0, 1, {.method = PlayerCmd_AtGoal}, BUILTIN_ANY},
    {"hasgoal", 0, 1, 1, {.method = PlayerCmd_HasGoal}, BUILTIN_ANY},
    {"getgoal", 0, 1, 1, {.method = PlayerCmd_GetGoal}, BUILTIN_ANY},
    {"pressusebutton", 0, 1, 1, {.method = PlayerCmd_PressUseButton}, BUILTIN_ANY},
    {"pressattackbutton", 0, 0, 1, {.method = PlayerCmd_PressAttackButton}, BUILTIN_ANY},
    {"pressdtpbutton", 0, 0, 0, {.method = PlayerCmd_PressDTPButton}, BUILTIN_ANY},
    {"pressmelee", 0, 0, 0, {.method = PlayerCmd_PressMelee}, BUILTIN_ANY},
    {"pressads", 0, 1, 1, {.method = PlayerCmd_PressAds}, BUILTIN_ANY},
    {"allowattack", 0, 1, 1, {.method = PlayerCmd_AllowAttack}, BUILTIN_ANY},
    {"throwgrenade", 0, 2, 2, {.method = PlayerCmd_ThrowGrenade}, BUILTIN_ANY},
    {"lookat", 0, 1, 1, {.method = PlayerCmd_LookAt}, BUILTIN_ANY},
    {"clearlookat", 0, 0, 0, {.method = PlayerCmd_ClearLookAt}, BUILTIN_ANY},
    {"getlookaheaddist", 0, 0, 0, {.method = PlayerCmd_GetLookaheadDist}, BUILTIN_ANY},
    {"getlookaheaddir", 0, 0, 0, {.method = PlayerCmd_GetLookaheadDir}, BUILTIN_ANY},
    {"getthreats", 0, 1, 1, {.method = PlayerCmd_GetThreats}, BUILTIN_ANY},
    {"predictposition", 0, 2, 2, {.method = PlayerCmd_PredictPosition}, BUILTIN_ANY},
    {"botsighttracepassed", 0, 1, 2, {.method = PlayerCmd_BotSightTracePassed}, BUILTIN_ANY},
    {"botsetfailsafenode", 0, 0, 1, {.method = PlayerCmd_BotSetFailsafeNode}, BUILTIN_ANY},
    {"botsetdefaultclass", 0, 2, 2, {.method = PlayerCmd_BotSetDefaultClass}, BUILTIN_ANY},
    {"botclassadditem", 0, 2, 2, {.method = PlayerCmd_BotClassAddItem}, BUILTIN_ANY},
    {"botclassaddattachment", 0, 4, 4, {.method = PlayerCmd_BotClassAddAttachment}, BUILTIN_ANY},
    {"botclasssetweaponoption", 0, 4, 4, {.method = PlayerCmd_BotClassSetWeaponOption}, BUILTIN_ANY},
    {"botleavegame", 0, 0, 0, {.method = PlayerCmd_BotLeaveGame}, BUILTIN_ANY},
    {"setreverb", 0, -1, -1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"deactivatereverb", 0, -1, -1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"setchannelvolumes", 0, -1, -1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"deactivatechannelvolumes", 0, -1, -1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"recordloadoutandperks", 0, 0, 4, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"incrementlifestat", 0, 0, 2, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
};
// Method rows must name the member with .method, because a plain brace would fill the function
// member. The setclient rows and the beginlocation rows use one template each, instantiated once
// per value: a handler receives only the self and never the name it was called by, so the value
// has to be fixed at compile time. The bounds also protect the bot methods, which read arguments
// by index: atgoal allows 0 to 1 because its name is optional, and botclassaddattachment requires
// all 4.
static_assert(std::size(s_playerMethods) == 275);

// Mover methods.
const BuiltinDef s_moverMethods[] = {
    {"moveto", 0, 2, 4, {.method = ScrCmd_MoveTo}, BUILTIN_ANY},
    {"movex", 0, 2, 4, {.method = ScrCmd_MoveX}, BUILTIN_ANY},
    {"movey", 0, 2, 4, {.method = ScrCmd_MoveY}, BUILTIN_ANY},
    {"movez", 0, 2, 4, {.method = ScrCmd_MoveZ}, BUILTIN_ANY},
    {"movegravity", 0, 2, 2, {.method = ScrCmd_MoveGravity}, BUILTIN_ANY},
    {"moveslide", 0, 3, 3, {.method = ScrCmd_MoveSlide}, BUILTIN_ANY},
    {"stopmoveslide", 0, 0, 0, {.method = ScrCmd_StopMoveSlide}, BUILTIN_ANY},
    {"rotateto", 0, 2, 4, {.method = ScrCmd_RotateTo}, BUILTIN_ANY},
    {"rotatepitch", 0, 2, 4, {.method = ScrCmd_RotatePitch}, BUILTIN_ANY},
    {"rotateyaw", 0, 2, 4, {.method = ScrCmd_RotateYaw}, BUILTIN_ANY},
    {"rotateroll", 0, 2, 4, {.method = ScrCmd_RotateRoll}, BUILTIN_ANY},
    {"devaddpitch", 0, 1, 1, {.method = ScrCmd_DevAddPitch}, BUILTIN_DEVELOPER_ONLY},
    {"devaddyaw", 0, 1, 1, {.method = ScrCmd_DevAddYaw}, BUILTIN_DEVELOPER_ONLY},
    {"devaddroll", 0, 1, 1, {.method = ScrCmd_DevAddRoll}, BUILTIN_DEVELOPER_ONLY},
    {"vibrate", 0, 4, 4, {.method = ScrCmd_Vibrate}, BUILTIN_ANY},
    {"rotatevelocity", 0, 2, 4, {.method = ScrCmd_RotateVelocity}, BUILTIN_ANY},
    {"solid", 0, 0, 0, {.method = ScrCmd_Solid}, BUILTIN_ANY},
    {"notsolid", 0, 0, 0, {.method = ScrCmd_NotSolid}, BUILTIN_ANY},
    {"setcandamage", 0, 1, 1, {.method = ScrCmd_SetCanDamage}, BUILTIN_ANY},
    {"physicslaunch", 0, 0, 2, {.method = ScrCmd_PhysicsLaunch}, BUILTIN_ANY},
    {"setcheapflag", 0, 1, 1, {.method = ScrCmd_SetCheapFlag}, BUILTIN_ANY},
    {"ignorecheapentityflag", 0, 1, 1, {.method = ScrCmd_IgnoreCheapEntityFlag}, BUILTIN_ANY},
};
// Scr_GetMethod asks this table second, after the player methods. The rows for a move or rotation
// along one axis share the bounds 2 to 4 with moveto and rotateto, so the last two arguments are
// optional throughout that group, while movegravity takes exactly 2 and moveslide exactly 3. Two
// further mover names, setscriptmoverflag and setmovingplatformenabled, are kept in the common and
// MP method tables instead and are reached only when the six untyped tables have no match.
static_assert(std::size(s_moverMethods) == 22);

// Vehicle methods.
const BuiltinDef s_vehicleMethods[] = {
    {"attachpath", 0, 1, 1, {.method = VehCmd_AttachPath}, BUILTIN_ANY},
    {"vehgetmodel", 0, 0, 0, {.method = VehCmd_GetModel}, BUILTIN_ANY},
    {"getattachpos", 0, 1, 1, {.method = VehCmd_GetAttachPos}, BUILTIN_ANY},
    {"startpath", 0, 0, 0, {.method = VehCmd_StartPath}, BUILTIN_ANY},
    {"drivepath", 0, 0, 2, {.method = VehCmd_DrivePath}, BUILTIN_ANY},
    {"pathmove", 0, 3, 3, {.method = VehCmd_PathMove}, BUILTIN_ANY},
    {"pathmoveclear", 0, 0, 0, {.method = VehCmd_PathMoveClear}, BUILTIN_ANY},
    {"pathfixedoffset", 0, 1, 1, {.method = VehCmd_PathFixedOffset}, BUILTIN_ANY},
    {"pathfixedoffsetclear", 0, 0, 0, {.method = VehCmd_PathFixedOffsetClear}, BUILTIN_ANY},
    {"pathvariableoffset", 0, 2, 2, {.method = VehCmd_PathVariableOffset}, BUILTIN_ANY},
    {"pathvariableoffsetclear", 0, 0, 0, {.method = VehCmd_PathVariableOffsetClear}, BUILTIN_ANY},
    {"getpathfixedoffset", 0, 0, 0, {.method = VehCmd_GetPathFixedOffset}, BUILTIN_ANY},
    {"getpathvariableoffset", 0, 0, 0, {.method = VehCmd_GetPathVariableOffset}, BUILTIN_ANY},
    {"setdrivepathphysicsscale", 0, 0, 1, {.method = VehCmd_SetDrivePathPhysicsScale}, BUILTIN_ANY},
    {"setswitchnode", 0, 2, 2, {.method = VehCmd_SetSwitchNode}, BUILTIN_ANY},
    {"setspeed", 0, 1, 3, {.method = VehCmd_SetSpeed}, BUILTIN_ANY},
    {"setspeedimmediate", 0, 1, 3, {.method = VehCmd_SetSpeedImmediate}, BUILTIN_ANY},
    {"getspeed", 0, 0, 0, {.method = VehCmd_GetSpeed}, BUILTIN_ANY},
    {"getspeedmph", 0, 0, 0, {.method = VehCmd_GetSpeedMPH}, BUILTIN_ANY},
    {"getgoalspeedmph", 0, 0, 0, {.method = VehCmd_GetGoalSpeedMPH}, BUILTIN_ANY},
    {"setbrake", 0, 1, 1, {.method = VehCmd_SetBrake}, BUILTIN_ANY},
    {"getbrake", 0, 0, 0, {.method = VehCmd_GetBrake}, BUILTIN_ANY},
    {"gethandbrake", 0, 0, 0, {.method = VehCmd_GetHandBrake}, BUILTIN_ANY},
    {"getscriptbrake", 0, 0, 0, {.method = VehCmd_GetScriptBrake}, BUILTIN_ANY},
    {"setacceleration", 0, 1, 1, {.method = VehCmd_SetAcceleration}, BUILTIN_ANY},
    {"setdeceleration", 0, 1, 1, {.method = VehCmd_SetDeceleration}, BUILTIN_ANY},
    {"resumespeed", 0, 1, 1, {.method = VehCmd_ResumeSpeed}, BUILTIN_ANY},
    {"setyawspeed", 0, 2, 4, {.method = VehCmd_SetYawSpeed}, BUILTIN_ANY},
    {"setmaxpitchroll", 0, 2, 2, {.method = VehCmd_SetMaxPitchRoll}, BUILTIN_ANY},
    {"setturningability", 0, 1, 1, {.method = VehCmd_SetTurningAbility}, BUILTIN_ANY},
    {"setjitterparams", 0, 1, 3, {.method = VehCmd_SetJitterParams}, BUILTIN_ANY},
    {"setairresistance", 0, 1, 1, {.method = VehCmd_SetAirResistance}, BUILTIN_ANY},
    {"getsteering", 0, 0, 0, {.method = VehCmd_GetSteering}, BUILTIN_ANY},
    {"getthrottle", 0, 0, 0, {.method = VehCmd_GetThrottle}, BUILTIN_ANY},
    {"setphysangles", 0, 1, 1, {.method = VehCmd_SetPhysAngles}, BUILTIN_ANY},
    {"sethoverparams", 0, 1, 3, {.method = VehCmd_SetHoverParams}, BUILTIN_ANY},
    {"joltbody", 0, 2, 4, {.method = VehCmd_JoltBody}, BUILTIN_ANY},
    {"freevehicle", 0, 0, 0, {.method = VehCmd_FreeVehicle}, BUILTIN_ANY},
    {"getwheelsurface", 0, 1, 1, {.method = VehCmd_GetWheelSurface}, BUILTIN_ANY},
    {"getvehicleowner", 0, 0, 0, {.method = VehCmd_GetVehicleOwner}, BUILTIN_ANY},
    {"isvehicleusable", 0, 0, 0, {.method = VehCmd_IsVehicleUsable}, BUILTIN_ANY},
    {"makevehicleusable", 0, 0, 0, {.method = VehCmd_MakeVehicleUsable}, BUILTIN_ANY},
    {"makevehicleunusable", 0, 0, 0, {.method = VehCmd_MakeVehicleUnusable}, BUILTIN_ANY},
    {"usevehicle", 0, 2, 2, {.method = VehCmd_UseVehicle}, BUILTIN_ANY},
    {"setviewclamp", 0, 3, 5, {.method = VehCmd_SetViewClamp}, BUILTIN_ANY},
    {"resetviewclamp", 0, 1, 1, {.method = VehCmd_ResetViewClamp}, BUILTIN_ANY},
    {"setvehiclelookattext", 0, 1, 2, {.method = VehCmd_SetVehicleLookAtText}, BUILTIN_ANY},
    {"setneargoalnotifydist", 0, 1, 1, {.method = VehCmd_SetNearGoalNotifyDist}, BUILTIN_ANY},
    {"setvehgoalpos", 0, 1, 4, {.method = VehCmd_SetGoalPos}, BUILTIN_ANY},
    {"clearvehgoalpos", 0, 0, 0, {.method = VehCmd_ClearGoalPos}, BUILTIN_ANY},
    {"setplanegoalpos", 0, 1, 2, {.method = VehCmd_SetPlaneGoalPos}, BUILTIN_ANY},
    {"setplanebarrelroll", 0, 1, 2, {.method = VehCmd_SetPlaneBarrelRoll}, BUILTIN_ANY},
    {"setgoalyaw", 0, 1, 1, {.method = VehCmd_SetGoalYaw}, BUILTIN_ANY},
    {"cleargoalyaw", 0, 0, 0, {.method = VehCmd_ClearGoalYaw}, BUILTIN_ANY},
    {"settargetyaw", 0, 1, 1, {.method = VehCmd_SetTargetYaw}, BUILTIN_ANY},
    {"cleartargetyaw", 0, 0, 0, {.method = VehCmd_ClearTargetYaw}, BUILTIN_ANY},
    {"setlookatent", 0, 1, 1, {.method = VehCmd_SetLookAtEnt}, BUILTIN_ANY},
    {"clearlookatent", 0, 0, 0, {.method = VehCmd_ClearLookAtEnt}, BUILTIN_ANY},
    {"takeplayercontrol", 0, 0, 0, {.method = VehCmd_TakePlayerControl}, BUILTIN_ANY},
    {"returnplayercontrol", 0, 0, 0, {.method = VehCmd_ReturnPlayerControl}, BUILTIN_ANY},
    {"setturrettargetvec", 0, 1, 1, {.method = VehCmd_SetTurretTargetVec}, BUILTIN_ANY},
    {"setturrettargetent", 0, 1, 2, {.method = VehCmd_SetTurretTargetEnt}, BUILTIN_ANY},
    {"clearturrettarget", 0, 0, 0, {.method = VehCmd_ClearTurretTarget}, BUILTIN_ANY},
    {"setgunnertargetvec", 0, 1, 2, {.method = VehCmd_SetGunnerTargetVec}, BUILTIN_ANY},
    {"getgunnertargetvec", 0, 1, 1, {.method = VehCmd_GetGunnerTargetVec}, BUILTIN_ANY},
    {"setgunnertargetent", 0, 1, 3, {.method = VehCmd_SetGunnerTargetEnt}, BUILTIN_ANY},
    {"cleargunnertarget", 0, 0, 1, {.method = VehCmd_ClearGunnerTarget}, BUILTIN_ANY},
    {"setgunnerturretontargetrange", 0, 1, 2, {.method = VehCmd_SetGunnerTurretOnTargetRange}, BUILTIN_ANY},
    {"getgunnertargetent", 0, 1, 1, {.method = VehCmd_GetGunnerTargetEnt}, BUILTIN_ANY},
    {"getgunneranimpitch", 0, 1, 1, {.method = VehCmd_GetGunnerAnimPitch}, BUILTIN_ANY},
    {"getgunneranimyaw", 0, 1, 1, {.method = VehCmd_GetGunnerAnimYaw}, BUILTIN_ANY},
    {"setvehweapon", 0, 1, 1, {.method = VehCmd_SetVehWeapon}, BUILTIN_ANY},
    {"fireweapon", 0, 0, 3, {.method = VehCmd_FireWeapon}, BUILTIN_ANY},
    {"firegunnerweapon", 0, 0, 2, {.method = VehCmd_FireGunnerWeapon}, BUILTIN_ANY},
    {"stopfireweapon", 0, 0, 0, {.method = VehCmd_StopFireWeapon}, BUILTIN_ANY},
    {"isturretready", 0, 0, 0, {.method = VehCmd_IsTurretReady}, BUILTIN_ANY},
    {"setvehmaxspeed", 0, 1, 1, {.method = VehCmd_SetVehMaxSpeed}, BUILTIN_ANY},
    {"getvehoccupants", 0, 0, 0, {.method = VehCmd_GetVehOccupants}, BUILTIN_ANY},
    {"getseatoccupant", 0, 1, 1, {.method = VehCmd_GetSeatOccupant}, BUILTIN_ANY},
    {"getoccupantseat", 0, 1, 1, {.method = VehCmd_GetOccupantSeat}, BUILTIN_ANY},
    {"setseatoccupied", 0, 1, 2, {.method = VehCmd_SetSeatOccupied}, BUILTIN_ANY},
    {"seatgetweapon", 0, 1, 1, {.method = VehCmd_SeatGetWeapon}, BUILTIN_ANY},
    {"getseatfiringorigin", 0, 1, 1, {.method = VehCmd_GetSeatFiringOrigin}, BUILTIN_ANY},
    {"getseatfiringangles", 0, 1, 1, {.method = VehCmd_GetSeatFiringAngles}, BUILTIN_ANY},
    {"isgunnerfiring", 0, 1, 1, {.method = VehCmd_IsGunnerFiring}, BUILTIN_ANY},
    {"disablegunnerfiring", 0, 2, 2, {.method = VehCmd_DisableGunnerFiring}, BUILTIN_ANY},
    {"finishvehicledamage", 0, 14, 14, {.method = VehCmd_FinishVehicleDamage}, BUILTIN_ANY},
    {"finishvehicleradiusdamage", 0, 11, 13, {.method = VehCmd_FinishVehicleRadiusDamage}, BUILTIN_ANY},
    {"isvehicleimmunetodamage", 0, 3, 3, {.method = VehCmd_IsVehicleImmuneToDamage}, BUILTIN_ANY},
    {"setdefaultpitch", 0, 1, 1, {.method = VehCmd_SetDefaultPitch}, BUILTIN_ANY},
    {"cleardefaultpitch", 0, 0, 0, {.method = VehCmd_ClearDefaultPitch}, BUILTIN_ANY},
    {"getangularvelocity", 0, 0, 0, {.method = VehCmd_GetAngularVelocity}, BUILTIN_ANY},
    {"setangularvelocity", 0, 1, 1, {.method = VehCmd_SetAngularVelocity}, BUILTIN_ANY},
    {"setvehvelocity", 0, 1, 1, {.method = VehCmd_SetVehVelocity}, BUILTIN_ANY},
    {"cancelaimove", 0, 0, 0, {.method = VehCmd_CancelAIMove}, BUILTIN_ANY},
    {"setvehicletype", 0, 1, 1, {.method = VehCmd_SetVehicleType}, BUILTIN_ANY},
    {"getphysacceleration", 0, 0, 0, {.method = VehCmd_GetPhysAcceleration}, BUILTIN_ANY},
    {"setphysacceleration", 0, 1, 1, {.method = VehCmd_SetPhysAcceleration}, BUILTIN_ANY},
    {"drawtrajectory", 0, 1, 1, {.method = VehCmd_DrawTrajectory}, BUILTIN_ANY},
    {"setrotorspeed", 0, 1, 1, {.method = VehCmd_SetRotorSpeed}, BUILTIN_ANY},
    {"getmaxspeed", 0, 0, 1, {.method = VehCmd_GetMaxSpeed}, BUILTIN_ANY},
    {"setmantleenabled", 0, 1, 1, {.method = VehCmd_SetMantleEnabled}, BUILTIN_ANY},
    {"setvehicleavoidance", 0, 1, 3, {.method = VehCmd_SetVehicleAvoidance}, BUILTIN_ANY},
    {"getvehicleavoidance", 0, 0, 0, {.method = VehCmd_GetVehicleAvoidance}, BUILTIN_ANY},
    {"vehcansee", 0, 1, 2, {.method = VehCmd_CanSee}, BUILTIN_ANY},
    {"vehseenrecently", 0, 2, 2, {.method = VehCmd_SeenRecently}, BUILTIN_ANY},
    {"vehclearenemy", 0, 2, 2, {.method = VehCmd_ClearEnemy}, BUILTIN_ANY},
    {"vehsetentitytarget", 0, 1, 2, {.method = VehCmd_SetEntityTarget}, BUILTIN_ANY},
    {"vehclearentitytarget", 0, 0, 1, {.method = VehCmd_ClearEntityTarget}, BUILTIN_ANY},
    {"getturretheatvalue", 0, 1, 1, {.method = VehCmd_GetTurretHeatValue}, BUILTIN_ANY},
    {"isvehicleturretoverheating", 0, 1, 1, {.method = VehCmd_IsVehicleTurretOverheating}, BUILTIN_ANY},
    {"setpathtransitiontime", 0, 1, 1, {.method = VehCmd_SetPathTransitionTime}, BUILTIN_ANY},
    {"getvehicleavoidancenodes", 0, 0, 1, {.method = VehCmd_GetVehicleAvoidanceNodes}, BUILTIN_ANY},
    {"makesentient", 0, 0, 0, {.method = VehCmd_MakeSentient}, BUILTIN_ANY},
};
// Several names carry a veh prefix that keeps them apart from actor methods: vehclearenemy,
// vehsetentitytarget and vehcansee here, clearenemy, setentitytarget and cansee in the actor
// table. The prefix is necessary, because lookup goes by name alone and this table is asked before
// the actor one. A row called clearenemy here would take over every actor's call to it. Check the
// tables searched later for the same name before adding a row, and the ones searched earlier to be
// sure the new row can be reached.
static_assert(std::size(s_vehicleMethods) == 114);

// HUD-element methods.
const BuiltinDef s_hudElemMethods[] = {
    {"setwargamedata", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"settext", 0, 1, 0x7FFFFFFF, {.method = HudSetText}, BUILTIN_ANY},
    {"clearalltextafterhudelem", 0, 0, 0, {.method = HudClearAllTextAfterHudElem}, BUILTIN_ANY},
    {"setshader", 0, 1, 3, {.method = HudSetShader}, BUILTIN_ANY},
    {"settargetent", 0, 1, 1, {.method = HudSetTargetEnt}, BUILTIN_ANY},
    {"cleartargetent", 0, 0, 0, {.method = HudClearTargetEnt}, BUILTIN_ANY},
    {"settimer", 0, 1, 1, {.method = HudSetTimer}, BUILTIN_ANY},
    {"settimerup", 0, 1, 1, {.method = HudSetTimerUp}, BUILTIN_ANY},
    {"settenthstimer", 0, 1, 1, {.method = HudSetTenthsTimer}, BUILTIN_ANY},
    {"settenthstimerup", 0, 1, 1, {.method = HudSetTenthsTimerUp}, BUILTIN_ANY},
    {"setclock", 0, 3, 5, {.method = HudSetClock}, BUILTIN_ANY},
    {"setclockup", 0, 3, 5, {.method = HudSetClockUp}, BUILTIN_ANY},
    {"setvalue", 0, 1, 1, {.method = HudSetValue}, BUILTIN_ANY},
    {"setwaypoint", 0, 1, 4, {.method = HudSetWaypoint}, BUILTIN_ANY},
    {"fadeovertime", 0, 1, 1, {.method = HudFadeOverTime}, BUILTIN_ANY},
    {"scaleovertime", 0, 3, 3, {.method = HudScaleOverTime}, BUILTIN_ANY},
    {"moveovertime", 0, 1, 1, {.method = HudMoveOverTime}, BUILTIN_ANY},
    {"reset", 0, 0, 0, {.method = HudReset}, BUILTIN_ANY},
    {"destroy", 0, 0, 0, {.method = HudDestroy}, BUILTIN_ANY},
    {"setpulsefx", 0, 3, 3, {.method = HudSetPulseFx}, BUILTIN_ANY},
    {"setvrn7decodefx", 0, 3, 3, {.method = HudSetDecodeFx}, BUILTIN_ANY},
    {"setredactfx", 0, 4, 4, {.method = HudSetRedactFx}, BUILTIN_ANY},
    {"settypewriterfx", 0, 3, 3, {.method = HudSetTypewriterFx}, BUILTIN_ANY},
    {"gettextwidth", 0, 0, 0, {.method = HudGetTextWidth}, BUILTIN_ANY},
    {"setperks", 0, 1, 1, {.method = HudSetPerks}, BUILTIN_ANY},
    {"setplayernamestring", 0, 1, 1, {.method = HudSetPlayerNameString}, BUILTIN_ANY},
    {"setmapnamestring", 0, 1, 1, {.method = HudSetMapNameString}, BUILTIN_ANY},
    {"setgametypestring", 0, 1, 1, {.method = HudSetGameTypeString}, BUILTIN_ANY},
    {"changefontscaleovertime", 0, 1, 1, {.method = HudChangeFontScaleOverTime}, BUILTIN_ANY},
};
// These rows use very general names, such as reset, destroy, settext and setvalue. Since the HUD
// table is asked before the helicopter, actor, common and MP methods, those names are taken for
// all of them: a method called reset added to the actor table would not be reached through
// Scr_GetMethod. The optional arguments differ between close relatives, so compare bounds when
// adding one: setclock takes 3 to 5, settimer exactly 1 and setwaypoint 1 to 4.
static_assert(std::size(s_hudElemMethods) == 29);

// Helicopter methods: their first rows repeat vehicle rows, which the vehicle table answers first.
const BuiltinDef s_helicopterMethods[] = {
    {"freehelicopter", 0, 0, 0, {.method = HeliCmd_FreeHelicopter}, BUILTIN_ANY},
    {"setspeed", 0, 1, 3, {.method = VehCmd_SetSpeed}, BUILTIN_ANY},
    {"getspeed", 0, 0, 0, {.method = VehCmd_GetSpeed}, BUILTIN_ANY},
    {"getspeedmph", 0, 0, 0, {.method = VehCmd_GetSpeedMPH}, BUILTIN_ANY},
    {"resumespeed", 0, 1, 1, {.method = VehCmd_ResumeSpeed}, BUILTIN_ANY},
    {"setyawspeed", 0, 2, 4, {.method = VehCmd_SetYawSpeed}, BUILTIN_ANY},
    {"setmaxpitchroll", 0, 2, 2, {.method = VehCmd_SetMaxPitchRoll}, BUILTIN_ANY},
    {"setturningability", 0, 1, 1, {.method = VehCmd_SetTurningAbility}, BUILTIN_ANY},
    {"setairresistance", 0, 1, 1, {.method = VehCmd_SetAirResistance}, BUILTIN_ANY},
    {"sethoverparams", 0, 1, 3, {.method = VehCmd_SetHoverParams}, BUILTIN_ANY},
    {"setneargoalnotifydist", 0, 1, 1, {.method = VehCmd_SetNearGoalNotifyDist}, BUILTIN_ANY},
    {"setvehgoalpos", 0, 1, 3, {.method = VehCmd_SetGoalPos}, BUILTIN_ANY},
    {"setgoalyaw", 0, 1, 1, {.method = VehCmd_SetGoalYaw}, BUILTIN_ANY},
    {"cleargoalyaw", 0, 0, 0, {.method = VehCmd_ClearGoalYaw}, BUILTIN_ANY},
    {"settargetyaw", 0, 1, 1, {.method = VehCmd_SetTargetYaw}, BUILTIN_ANY},
    {"cleartargetyaw", 0, 0, 0, {.method = VehCmd_ClearTargetYaw}, BUILTIN_ANY},
    {"setlookatent", 0, 1, 1, {.method = VehCmd_SetLookAtEnt}, BUILTIN_ANY},
    {"clearlookatent", 0, 0, 0, {.method = VehCmd_ClearLookAtEnt}, BUILTIN_ANY},
    {"setvehweapon", 0, 1, 1, {.method = VehCmd_SetVehWeapon}, BUILTIN_ANY},
    {"fireweapon", 0, 0, 3, {.method = VehCmd_FireWeapon}, BUILTIN_ANY},
    {"stopfireweapon", 0, 0, 0, {.method = VehCmd_StopFireWeapon}, BUILTIN_ANY},
    {"setturrettargetvec", 0, 1, 1, {.method = VehCmd_SetTurretTargetVec}, BUILTIN_ANY},
    {"setturrettargetent", 0, 1, 2, {.method = VehCmd_SetTurretTargetEnt}, BUILTIN_ANY},
    {"clearturrettarget", 0, 0, 0, {.method = VehCmd_ClearTurretTarget}, BUILTIN_ANY},
    {"setdamagestage", 0, 1, 1, {.method = HeliCmd_SetDamageStage}, BUILTIN_ANY},
    {"setheliheightlock", 0, 1, 1, {.method = HeliCmd_SetHeliHeightLock}, BUILTIN_ANY},
    {"getheliheightlockheight", 0, 1, 1, {.method = HeliCmd_GetHeliHeightLockHeight}, BUILTIN_ANY},
    {"isinsideheliheightlock", 0, 0, 0, {.method = HeliCmd_IsInsideHeliHeightLock}, BUILTIN_ANY},
    {"setheightlockoffset", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
};
// Of the 29 rows, 23 point to the same VehCmd_ handlers as the vehicle table. Their bounds agree
// except for setvehgoalpos, which takes 1 to 3 arguments here and 1 to 4 there. Through
// Scr_GetMethod the vehicle row wins, so a helicopter script may pass 4; Helicopter_GetMethod on
// its own reports 3. The names found only here are freehelicopter, setdamagestage, the three
// heliheightlock methods and setheightlockoffset, which does nothing.
static_assert(std::size(s_helicopterMethods) == 29);

// Actor methods.
const BuiltinDef s_actorMethods[] = {
    {"startcoverarrival", 0, 2, 2, {.method = ActorCmd_StartCoverArrival}, BUILTIN_ANY},
    {"starttraversearrival", 0, 2, 2, {.method = ActorCmd_StartTraverseArrival}, BUILTIN_ANY},
    {"melee", 0, 0, 1, {.method = ActorCmd_Melee}, BUILTIN_ANY},
    {"meleewithoffset", 0, 1, 1, {.method = ActorCmd_MeleeWithOffset}, BUILTIN_ANY},
    {"reacquirestep", 0, 1, 1, {.method = ActorCmd_ReacquireStep}, BUILTIN_ANY},
    {"findreacquirenode", 0, 0, 0, {.method = ActorCmd_FindReacquireNode}, BUILTIN_ANY},
    {"getreacquirenode", 0, 0, 0, {.method = ActorCmd_GetReacquireNode}, BUILTIN_ANY},
    {"usereacquirenode", 0, 1, 1, {.method = ActorCmd_UseReacquireNode}, BUILTIN_ANY},
    {"findreacquiredirectpath", 0, 0, 1, {.method = ActorCmd_FindReacquireDirectPath}, BUILTIN_ANY},
    {"findreacquireproximatepath", 0, 0, 1, {.method = ActorCmd_FindReacquireProximatePath}, BUILTIN_ANY},
    {"trimpathtoattack", 0, 0, 0, {.method = ActorCmd_TrimPathToAttack}, BUILTIN_ANY},
    {"reacquiremove", 0, 0, 0, {.method = ActorCmd_ReacquireMove}, BUILTIN_ANY},
    {"flagenemyunattackable", 0, 0, 0, {.method = ActorCmd_FlagEnemyUnattackable}, BUILTIN_ANY},
    {"clearpitchorient", 0, 0, 0, {.method = ActorCmd_ClearPitchOrient}, BUILTIN_ANY},
    {"setpitchorient", 0, 0, 0, {.method = ActorCmd_SetPitchOrient}, BUILTIN_ANY},
    {"setlookatanimnodes", 0, 3, 3, {.method = ActorCmd_SetLookAtAnimNodes}, BUILTIN_ANY},
    {"setlookat", 0, 1, 2, {.method = ActorCmd_SetLookAt}, BUILTIN_ANY},
    {"setlookatyawlimits", 0, 3, 3, {.method = ActorCmd_SetLookAtYawLimits}, BUILTIN_ANY},
    {"stoplookat", 0, 0, 1, {.method = ActorCmd_StopLookAt}, BUILTIN_ANY},
    {"cansee", 0, 1, 2, {.method = ActorCmd_CanSee}, BUILTIN_ANY},
    {"seerecently", 0, 2, 2, {.method = ActorCmd_SeeRecently}, BUILTIN_ANY},
    {"lastknowntime", 0, 1, 1, {.method = ActorCmd_LastKnownTime}, BUILTIN_ANY},
    {"lastknownpos", 0, 1, 1, {.method = ActorCmd_LastKnownPos}, BUILTIN_ANY},
    {"maymovetopoint", 0, 1, 2, {.method = ActorCmd_MayMoveToPoint}, BUILTIN_ANY},
    {"maymovefrompointtopoint", 0, 2, 3, {.method = ActorCmd_MayMoveFromPointToPoint}, BUILTIN_ANY},
    {"teleport", 0, 1, 2, {.method = ActorCmd_Teleport}, BUILTIN_ANY},
    {"forceteleport", 0, 1, 2, {.method = ActorCmd_ForceTeleport}, BUILTIN_ANY},
    {"withinapproxpathdist", 0, 1, 1, {.method = ActorCmd_WithinApproxPathDist}, BUILTIN_ANY},
    {"ispathdirect", 0, 0, 0, {.method = ActorCmd_IsPathDirect}, BUILTIN_ANY},
    {"allowedstances", 0, 1, 0x7FFFFFFF, {.method = ActorCmd_AllowedStances}, BUILTIN_ANY},
    {"isstanceallowed", 0, 1, 1, {.method = ActorCmd_IsStanceAllowed}, BUILTIN_ANY},
    {"traversemode", 0, 1, 1, {.method = ActorCmd_TraverseMode}, BUILTIN_ANY},
    {"animmode", 0, 1, 2, {.method = ActorCmd_AnimMode}, BUILTIN_ANY},
    {"orientmode", 0, 1, 4, {.method = ActorCmd_OrientMode}, BUILTIN_ANY},
    {"getorientmode", 0, 0, 1, {.method = ActorCmd_GetOrientMode}, BUILTIN_ANY},
    {"getmotionangle", 0, 0, 0, {.method = ActorCmd_GetMotionAngle}, BUILTIN_ANY},
    {"shouldfacemotion", 0, 0, 0, {.method = ActorCmd_ShouldFaceMotion}, BUILTIN_ANY},
    {"clearmovehistory", 0, 0, 0, {.method = ActorCmd_ClearMoveHistory}, BUILTIN_ANY},
    {"getmovehistoryaverage", 0, 0, 0, {.method = ActorCmd_GetMoveHistoryAverage}, BUILTIN_ANY},
    {"getanglestolikelyenemypath", 0, 0, 0, {.method = ActorCmd_GetAnglesToLikelyEnemyPath}, BUILTIN_ANY},
    {"lerpposition", 0, 2, 2, {.method = ActorCmd_LerpPosition}, BUILTIN_ANY},
    {"predictoriginandangles", 0, 0, 0, {.method = ActorCmd_PredictOriginAndAngles}, BUILTIN_ANY},
    {"predictanim", 0, 1, 1, {.method = ActorCmd_PredictAnim}, BUILTIN_ANY},
    {"gethitenttype", 0, 0, 0, {.method = ActorCmd_GetHitEntType}, BUILTIN_ANY},
    {"gethityaw", 0, 0, 0, {.method = ActorCmd_GetHitYaw}, BUILTIN_ANY},
    {"getgroundenttype", 0, 0, 0, {.method = ActorCmd_GetGroundEntType}, BUILTIN_ANY},
    {"isdeflected", 0, 0, 0, {.method = ActorCmd_IsDeflected}, BUILTIN_ANY},
    {"animcustom", 0, 1, 2, {.method = ActorCmd_AnimCustom}, BUILTIN_ANY},
    {"canattackenemynode", 0, 0, 0, {.method = ActorCmd_CanAttackEnemyNode}, BUILTIN_ANY},
    {"getpathlength", 0, 0, 0, {.method = ActorCmd_GetPathLength}, BUILTIN_ANY},
    {"calcpathlength", 0, 1, 1, {.method = ActorCmd_CalcPathLength}, BUILTIN_ANY},
    {"getnegotiationstartnode", 0, 0, 0, {.method = ActorCmd_GetNegotiationStartNode}, BUILTIN_ANY},
    {"getnegotiationendnode", 0, 0, 0, {.method = ActorCmd_GetNegotiationEndNode}, BUILTIN_ANY},
    {"canseepathgoal", 0, 0, 0, {.method = ActorCmd_CanSeePathGoal}, BUILTIN_ANY},
    {"checkprone", 0, 3, 3, {.method = ActorCmd_CheckProne}, BUILTIN_ANY},
    {"pushplayer", 0, 1, 1, {.method = ActorCmd_PushPlayer}, BUILTIN_ANY},
    {"setgoalnode", 0, 1, 1, {.method = ActorCmd_SetGoalNode}, BUILTIN_ANY},
    {"setgoalpos", 0, 1, 2, {.method = ActorCmd_SetGoalPos}, BUILTIN_ANY},
    {"setgoalentity", 0, 1, 1, {.method = ActorCmd_SetGoalEntity}, BUILTIN_ANY},
    {"setgoalvolume", 0, 1, 1, {.method = ActorCmd_SetGoalVolume}, BUILTIN_ANY},
    {"setgoalvolumeauto", 0, 1, 1, {.method = ActorCmd_SetGoalVolumeAuto}, BUILTIN_ANY},
    {"getgoalvolume", 0, 0, 0, {.method = ActorCmd_GetGoalVolume}, BUILTIN_ANY},
    {"cleargoalvolume", 0, 0, 0, {.method = ActorCmd_ClearGoalVolume}, BUILTIN_ANY},
    {"setfixednodesafevolume", 0, 1, 1, {.method = ActorCmd_SetFixedNodeSafeVolume}, BUILTIN_ANY},
    {"getfixednodesafevolume", 0, 0, 0, {.method = ActorCmd_GetFixedNodeSafeVolume}, BUILTIN_ANY},
    {"clearfixednodesafevolume", 0, 0, 0, {.method = ActorCmd_ClearFixedNodeSafeVolume}, BUILTIN_ANY},
    {"isingoal", 0, 1, 1, {.method = ActorCmd_IsInGoal}, BUILTIN_ANY},
    {"setruntopos", 0, 1, 1, {.method = ActorCmd_SetRunToPos}, BUILTIN_ANY},
    {"clearruntopos", 0, 0, 0, {.method = ActorCmd_ClearRunToPos}, BUILTIN_ANY},
    {"nearnode", 0, 1, 1, {.method = ActorCmd_NearNode}, BUILTIN_ANY},
    {"nearclaimnode", 0, 0, 0, {.method = ActorCmd_NearClaimNode}, BUILTIN_ANY},
    {"nearclaimnodeandangle", 0, 0, 0, {.method = ActorCmd_NearClaimNodeAndAngle}, BUILTIN_ANY},
    {"atdangerousnode", 0, 0, 0, {.method = ActorCmd_AtDangerousNode}, BUILTIN_ANY},
    {"getenemyinfo", 0, 1, 1, {.method = ActorCmd_GetEnemyInfo}, BUILTIN_ANY},
    {"clearenemy", 0, 0, 0, {.method = ActorCmd_ClearEnemy}, BUILTIN_ANY},
    {"setentitytarget", 0, 1, 3, {.method = ActorCmd_SetEntityTarget}, BUILTIN_ANY},
    {"clearentitytarget", 0, 0, 0, {.method = ActorCmd_ClearEntityTarget}, BUILTIN_ANY},
    {"setpotentialthreat", 0, 1, 1, {.method = ActorCmd_SetPotentialThreat}, BUILTIN_ANY},
    {"clearpotentialthreat", 0, 1, 1, {.method = ActorCmd_ClearPotentialThreat}, BUILTIN_ANY},
    {"getperfectinfo", 0, 1, 1, {.method = ActorCmd_GetPerfectInfo}, BUILTIN_ANY},
    {"setflashbangimmunity", 0, 1, 1, {.method = ActorCmd_SetFlashbangImmunity}, BUILTIN_ANY},
    {"setflashbanged", 0, 1, 2, {.method = ActorCmd_SetFlashBanged}, BUILTIN_ANY},
    {"getflashbangedstrength", 0, 0, 0, {.method = ActorCmd_GetFlashBangedStrength}, BUILTIN_ANY},
    {"isknownenemyinradius", 0, 2, 2, {.method = ActorCmd_IsKnownEnemyInRadius}, BUILTIN_ANY},
    {"isknownenemyinvolume", 0, 1, 1, {.method = ActorCmd_IsKnownEnemyInVolume}, BUILTIN_ANY},
    {"settalktospecies", 0, 0, 1, {.method = ActorCmd_SetTalkToSpecies}, BUILTIN_ANY},
    {"allowpitchangle", 0, 1, 1, {.method = ActorCmd_AllowPitchAngle}, BUILTIN_ANY},
    {"knockback", 0, 1, 1, {.method = ActorCmd_Knockback}, BUILTIN_ANY},
    {"getdeltaturnyaw", 0, 0, 0, {.method = ActorCmd_GetDeltaTurnYaw}, BUILTIN_ANY},
    {"finishactordamage", 0, 10, 12, {.method = ActorCmd_FinishActorDamage}, BUILTIN_ANY},
    {"calclookaheadpos", 0, 2, 2, {.method = ActorCmd_CalcLookaheadPos}, BUILTIN_ANY},
    {"setengagementmindist", 0, 2, 2, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"setengagementmaxdist", 0, 2, 2, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"isinscriptedstate", 0, 0, 0, {.method = ActorCmd_IsInScriptedState}, BUILTIN_ANY},
    {"setentityowner", 0, 1, 1, {.method = ActorCmd_SetEntityOwner}, BUILTIN_ANY},
    {"clearentityowner", 0, 0, 0, {.method = ActorCmd_ClearEntityOwner}, BUILTIN_ANY},
    {"setanimstate", 0, 1, 2, {.method = ActorCmd_SetAnimState}, BUILTIN_ANY},
    {"setaimanimweights", 0, 2, 2, {.method = ActorCmd_SetAimAnimWeights}, BUILTIN_ANY},
    {"startscriptedanim", 0, 3, 5, {.method = ActorCmd_StartScriptedAnim}, BUILTIN_ANY},
    {"popaistate", 0, 0, 0, {.method = ActorCmd_PopAIState}, BUILTIN_ANY},
    {"setanimstatefromasd", 0, 1, 2, {.method = ActorCmd_SetAnimStateFromASD}, BUILTIN_ANY},
    {"hasanimstatefromasd", 0, 1, 1, {.method = ActorCmd_HasAnimStateFromASD}, BUILTIN_ANY},
    {"getanimstatefromasd", 0, 0, 0, {.method = ActorCmd_GetAnimStateFromASD}, BUILTIN_ANY},
    {"getanimsubstatefromasd", 0, 0, 2, {.method = ActorCmd_GetAnimSubStateFromASD}, BUILTIN_ANY},
    {"getanimsubstatecountfromasd", 0, 1, 1, {.method = ActorCmd_GetAnimSubStateCountFromASD}, BUILTIN_ANY},
    {"getanimfromasd", 0, 0, 2, {.method = ActorCmd_GetAnimFromASD}, BUILTIN_ANY},
    {"getanimlengthfromasd", 0, 0, 2, {.method = ActorCmd_GetAnimLengthFromASD}, BUILTIN_ANY},
    {"getanimhasnotetrackfromasd", 0, 1, 3, {.method = ActorCmd_GetAnimHasNotetrackFromASD}, BUILTIN_ANY},
    {"setfreecameralockonallowed", 0, 1, 1, {.method = ActorCmd_SetFreeCameraLockOnAllowed}, BUILTIN_ANY},
};
// This is the last of the six tables searched without a type, so its names give way to the player,
// mover, vehicle, HUD and helicopter rows and take precedence over the common and MP ones. The two
// setengagement rows accept their 2 arguments and do nothing. allowedstances has no practical
// upper limit on its arguments, so its handler must work from the number actually passed, unlike
// rows with fixed bounds such as finishactordamage, which takes 10 to 12.
static_assert(std::size(s_actorMethods) == 109);

// Common methods.
const BuiltinDef s_commonMethods[] = {
    {"luinotifyevent", 0, 1, 9, {.method = ScrCmd_LUINotifyEvent}, BUILTIN_ANY},
    {"attach", 0, 1, 3, {.method = ScrCmd_Attach}, BUILTIN_ANY},
    {"detach", 0, 1, 2, {.method = ScrCmd_Detach}, BUILTIN_ANY},
    {"detachall", 0, 0, 0, {.method = ScrCmd_DetachAll}, BUILTIN_ANY},
    {"getattachsize", 0, 0, 0, {.method = ScrCmd_GetAttachSize}, BUILTIN_ANY},
    {"getattachmodelname", 0, 1, 1, {.method = ScrCmd_GetAttachModelName}, BUILTIN_ANY},
    {"getattachtagname", 0, 1, 1, {.method = ScrCmd_GetAttachTagName}, BUILTIN_ANY},
    {"getattachignorecollision", 0, 1, 1, {.method = ScrCmd_GetAttachIgnoreCollision}, BUILTIN_ANY},
    {"hidepart", 0, 1, 2, {.method = ScrCmd_HidePart}, BUILTIN_ANY},
    {"showpart", 0, 1, 2, {.method = ScrCmd_ShowPart}, BUILTIN_ANY},
    {"showallparts", 0, 0, 0, {.method = ScrCmd_ShowAllParts}, BUILTIN_ANY},
    {"attachshieldmodel", 0, 1, 3, {.method = ScrCmd_AttachShieldModel}, BUILTIN_ANY},
    {"detachshieldmodel", 0, 1, 2, {.method = ScrCmd_DetachShieldModel}, BUILTIN_ANY},
    {"refreshshieldattachment", 0, 0, 0, {.method = ScrCmd_RefreshShieldAttachment}, BUILTIN_ANY},
    {"getlightcolor", 0, 0, 0, {.method = ScrCmd_GetLightColor}, BUILTIN_ANY},
    {"setlightcolor", 0, 1, 1, {.method = ScrCmd_SetLightColor}, BUILTIN_ANY},
    {"getlightintensity", 0, 0, 0, {.method = ScrCmd_GetLightIntensity}, BUILTIN_ANY},
    {"setlightintensity", 0, 1, 1, {.method = ScrCmd_SetLightIntensity}, BUILTIN_ANY},
    {"getlightradius", 0, 0, 0, {.method = ScrCmd_GetLightRadius}, BUILTIN_ANY},
    {"setlightradius", 0, 1, 1, {.method = ScrCmd_SetLightRadius}, BUILTIN_ANY},
    {"getlightfovinner", 0, 0, 0, {.method = ScrCmd_GetLightFovInner}, BUILTIN_ANY},
    {"getlightfovouter", 0, 0, 0, {.method = ScrCmd_GetLightFovOuter}, BUILTIN_ANY},
    {"setlightfovrange", 0, 1, 1, {.method = ScrCmd_SetLightFovRange}, BUILTIN_ANY},
    {"getlightexponent", 0, 0, 0, {.method = ScrCmd_GetLightExponent}, BUILTIN_ANY},
    {"setlightexponent", 0, 1, 1, {.method = ScrCmd_SetLightExponent}, BUILTIN_ANY},
    {"unlink", 0, 0, 0, {.method = ScrCmd_Unlink}, BUILTIN_ANY},
    {"linkto", 0, 1, 4, {.method = ScrCmd_LinkTo}, BUILTIN_ANY},
    {"linktoblendtotag", 0, 1, 4, {.method = ScrCmd_LinkToBlendToTag}, BUILTIN_ANY},
    {"enablelinkto", 0, 0, 0, {.method = ScrCmd_EnableLinkTo}, BUILTIN_ANY},
    {"linktoupdateoffset", 0, 1, 3, {.method = ScrCmd_LinkToUpdateOffset}, BUILTIN_ANY},
    {"playerlinkto", 0, 1, 8, {.method = ScrCmd_PlayerLinkTo}, BUILTIN_ANY},
    {"playerlinktodelta", 0, 1, 10, {.method = ScrCmd_PlayerLinkToDelta}, BUILTIN_ANY},
    {"playerlinkweaponviewtodelta", 0, 1, 7, {.method = ScrCmd_PlayerLinkWeaponViewToDelta}, BUILTIN_ANY},
    {"playerlinktoblend", 0, 1, 8, {.method = ScrCmd_PlayerLinkToBlend}, BUILTIN_ANY},
    {"playerlinktoabsolute", 0, 1, 2, {.method = ScrCmd_PlayerLinkToAbsolute}, BUILTIN_ANY},
    {"playercamlinkto", 0, 2, 2, {.method = ScrCmd_PlayerCamLinkTo}, BUILTIN_ANY},
    {"playercamunlink", 0, 0, 0, {.method = ScrCmd_PlayerCamUnlink}, BUILTIN_ANY},
    {"lerpviewangleclamp", 0, 7, 7, {.method = ScrCmd_LerpViewAngleClamp}, BUILTIN_ANY},
    {"playerlinkedoffsetenable", 0, 0, 0, {.method = ScrCmd_PlayerLinkedOffsetEnable}, BUILTIN_ANY},
    {"playerlinkedoffsetdisable", 0, 0, 0, {.method = ScrCmd_PlayerLinkedOffsetDisable}, BUILTIN_ANY},
    {"playerlinkedsetusebaseangleforviewclamp", 0, 1, 1, {.method = ScrCmd_PlayerLinkedSetUseBaseAngleForViewClamp}, BUILTIN_ANY},
    {"getdstat", 0, 1, 8, {.method = GScr_GetDStat}, BUILTIN_ANY},
    {"getdstatarraycount", 0, 1, 8, {.method = GScr_GetDStatArrayCount}, BUILTIN_ANY},
    {"setdstat", 0, 1, 8, {.method = GScr_SetDStat}, BUILTIN_ANY},
    {"adddstat", 0, 1, 8, {.method = GScr_AddDStat}, BUILTIN_ANY},
    {"addweaponstat", 0, 1, 8, {.method = GScr_AddWeaponStat}, BUILTIN_ANY},
    {"addbonuscardstat", 0, 1, 8, {.method = GScr_AddBonusCardStat}, BUILTIN_ANY},
    {"addplayerstat", 0, 1, 8, {.method = GScr_AddPlayerStat}, BUILTIN_ANY},
    {"addplayerstatwithgametype", 0, 1, 8, {.method = GScr_AddPlayerStatWithGameType}, BUILTIN_ANY},
    {"addgametypestat", 0, 1, 8, {.method = GScr_AddGameTypeStat}, BUILTIN_ANY},
    {"trackweaponfirenative", 0, 1, 4, {.method = GScr_TrackWeaponFireNative}, BUILTIN_ANY},
    {"updatestatratio", 0, 3, 3, {.method = GScr_UpdateStatRatio}, BUILTIN_ANY},
    {"addrankxp", 0, 1, 4, {.method = GScr_AddRankXP}, BUILTIN_ANY},
    {"addrankxpvalue", 0, 1, 3, {.method = GScr_AddRankXPValue}, BUILTIN_ANY},
    {"gamehistorystartmatch", 0, 1, 1, {.method = GScr_GameHistoryStartMatch}, BUILTIN_ANY},
    {"gamehistoryfinishmatch", 0, 6, 6, {.method = GScr_GameHistoryFinishMatch}, BUILTIN_ANY},
    {"getnumchallengescomplete", 0, 1, 1, {.method = GScr_GetNumChallengesComplete}, BUILTIN_ANY},
    {"hascompletedallgamechallenges", 0, 0, 0, {.method = GScr_HasCompletedAllGameChallenges}, BUILTIN_ANY},
    {"areallmissionsatscore", 0, 1, 1, {.method = GScr_AreAllMissionsAtScore}, BUILTIN_ANY},
    {"runscriptonent", 0, 2, 2, {.method = ScrCmd_RunScriptOnEnt}, BUILTIN_DEVELOPER_ONLY},
    {"sendaiscriptvals", 0, 2, 2, {.method = ScrCmd_SendAIScriptVals}, BUILTIN_ANY},
    {"playsoundtoplayer", 0, 2, 2, {.method = ScrCmd_PlaySoundToPlayer}, BUILTIN_ANY},
    {"setspawnerteam", 0, 1, 1, {.method = ScrCmd_SetSpawnerTeam}, BUILTIN_ANY},
    {"launch", 0, 1, 2, {.method = ScrCmd_Launch}, BUILTIN_ANY},
    {"setmovingplatformenabled", 0, 1, 1, {.method = ScrCmd_SetMovingPlatformEnabled}, BUILTIN_ANY},
    {"ismovingplatform", 0, 0, 0, {.method = ScrCmd_IsMovingPlatform}, BUILTIN_ANY},
    {"setviewmodelrenderflag", 0, 1, 1, {.method = ScrCmd_SetViewModelRenderFlag}, BUILTIN_ANY},
    {"setdrawinfrared", 0, 1, 1, {.method = ScrCmd_SetDrawInfrared}, BUILTIN_ANY},
    {"dontinterpolate", 0, 0, 0, {.method = ScrCmd_DontInterpolate}, BUILTIN_ANY},
    {"magicgrenadetype", 0, 3, 4, {.method = ScrCmd_MagicGrenadeType}, BUILTIN_ANY},
    {"startfadingblur", 0, 2, 2, {.method = ScrCmd_StartFadingBlur}, BUILTIN_ANY},
    {"worldtolocalcoords", 0, 1, 1, {.method = ScrCmd_WorldToLocalCoords}, BUILTIN_ANY},
    {"setturretspinning", 0, 1, 1, {.method = ScrCmd_SetTurretSpinning}, BUILTIN_ANY},
    {"setscriptmoverflag", 0, 1, 1, {.method = ScrCmd_SetScriptMoverFlag}, BUILTIN_ANY},
    {"setcharacterindex", 0, 1, 1, {.method = ScrCmd_SetCharacterIndex}, BUILTIN_ANY},
    {"useplayerfootsteptable", 0, 0, 0, {.method = ScrCmd_UsePlayerFootstepTable}, BUILTIN_ANY},
    {"setvisionsetforplayer", 0, 1, 2, {.method = ScrCmd_SetVisionSetForPlayer}, BUILTIN_ANY},
    {"useservervisionset", 0, 1, 1, {.method = ScrCmd_UseServerVisionSet}, BUILTIN_ANY},
    {"setinfraredvision", 0, 1, 1, {.method = ScrCmd_SetInfraredVision}, BUILTIN_ANY},
    {"setempjammed", 0, 1, 1, {.method = ScrCmd_SetEMPJammed}, BUILTIN_ANY},
    {"isempjammed", 0, 0, 0, {.method = ScrCmd_IsEMPJammed}, BUILTIN_ANY},
    {"setactorweapon", 0, 1, 1, {.method = ScrCmd_SetActorWeapon}, BUILTIN_ANY},
    {"resetfov", 0, 0, 0, {.method = ScrCmd_ResetFov}, BUILTIN_ANY},
    {"isstartingclassdefault", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"isstartingclasseraappropriate", 0, 0, 0, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"hasallintel", 0, 0, 0, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"getsessstat", 0, 1, 8, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"getsessstatarraycount", 0, 1, 8, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"setsessstat", 0, 1, 8, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"addsessstat", 0, 1, 8, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"setgpr", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"setviewangleresistance", 0, 4, 5, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"getcontrollertype", 0, 0, 0, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"localtoworldcoords", 0, 1, 1, {.method = ScrCmd_LocalToWorldCoords}, BUILTIN_ANY},
};
// Common methods are asked before the MP ones, the opposite of the functions, where the MP table
// comes first. Four names stand in both method tables: playsoundtoplayer, setscriptmoverflag,
// localtoworldcoords and setmovingplatformenabled. The first three agree in bounds and handler.
// The last requires 1 argument here and 0 in the MP table, so Scr_GetMethod reports 1 while
// GScr_GetMPMethod alone reports 0. Rows with GScr_EmptyMethod, such as getsessstat, give the
// script undefined even where the name suggests a value.
static_assert(std::size(s_commonMethods) == 94);

// MP methods.
const BuiltinDef s_mpMethods[] = {
    {"playsoundtoplayer", 0, 2, 2, {.method = ScrCmd_PlaySoundToPlayer}, BUILTIN_ANY},
    {"spawnnapalmgroundflame", 0, 3, 4, {.method = ScrCmd_SpawnNapalmGroundFlame}, BUILTIN_ANY},
    {"delete", 0, 0, 0, {.method = ScrCmd_Delete}, BUILTIN_ANY},
    {"setmodel", 0, 1, 1, {.method = ScrCmd_SetModel}, BUILTIN_ANY},
    {"setenemymodel", 0, 1, 1, {.method = ScrCmd_SetEnemyModel}, BUILTIN_ANY},
    {"gib", 0, 2, 2, {.method = ScrCmd_Gib}, BUILTIN_ANY},
    {"shootup", 0, 1, 1, {.method = ScrCmd_ShootUp}, BUILTIN_ANY},
    {"getentitynumber", 0, 0, 0, {.method = ScrCmd_GetEntityNumber}, BUILTIN_ANY},
    {"getentitytype", 0, 0, 0, {.method = ScrCmd_GetEntityType}, BUILTIN_ANY},
    {"getorigin", 0, 0, 0, {.method = ScrCmd_GetOrigin}, BUILTIN_ANY},
    {"getangles", 0, 0, 0, {.method = ScrCmd_GetAngles}, BUILTIN_ANY},
    {"getmins", 0, 0, 0, {.method = ScrCmd_GetMins}, BUILTIN_ANY},
    {"getmaxs", 0, 0, 0, {.method = ScrCmd_GetMaxs}, BUILTIN_ANY},
    {"getabsmins", 0, 0, 0, {.method = ScrCmd_GetAbsMins}, BUILTIN_ANY},
    {"getabsmaxs", 0, 0, 0, {.method = ScrCmd_GetAbsMaxs}, BUILTIN_ANY},
    {"getpointinbounds", 0, 3, 3, {.method = ScrCmd_GetPointInBounds}, BUILTIN_ANY},
    {"getcentroid", 0, 0, 0, {.method = ScrCmd_GetCentroid}, BUILTIN_ANY},
    {"geteye", 0, 0, 0, {.method = ScrCmd_GetEye}, BUILTIN_ANY},
    {"geteyeapprox", 0, 0, 0, {.method = ScrCmd_GetEyeApprox}, BUILTIN_ANY},
    {"getvelocity", 0, 0, 0, {.method = ScrCmd_GetVelocity}, BUILTIN_ANY},
    {"getlinkedent", 0, 0, 0, {.method = ScrCmd_GetLinkedEnt}, BUILTIN_ANY},
    {"islinkedto", 0, 1, 1, {.method = ScrCmd_IsLinkedTo}, BUILTIN_ANY},
    {"istouching", 0, 1, 2, {.method = ScrCmd_IsTouching}, BUILTIN_ANY},
    {"istouchingswept", 0, 1, 3, {.method = ScrCmd_IsTouchingSwept}, BUILTIN_ANY},
    {"istouchingvolume", 0, 3, 3, {.method = ScrCmd_IsTouchingVolume}, BUILTIN_ANY},
    {"setcontents", 0, 1, 1, {.method = ScrCmd_SetContents}, BUILTIN_ANY},
    {"show", 0, 0, 0, {.method = ScrCmd_Show}, BUILTIN_ANY},
    {"hide", 0, 0, 0, {.method = ScrCmd_Hide}, BUILTIN_ANY},
    {"ghost", 0, 0, 0, {.method = ScrCmd_Ghost}, BUILTIN_ANY},
    {"ghostindemo", 0, 0, 0, {.method = ScrCmd_GhostInDemo}, BUILTIN_ANY},
    {"showindemo", 0, 0, 0, {.method = ScrCmd_ShowInDemo}, BUILTIN_ANY},
    {"setvisibletoplayer", 0, 1, 1, {.method = ScrCmd_SetVisibleToPlayer}, BUILTIN_ANY},
    {"setinvisibletoplayer", 0, 1, 2, {.method = ScrCmd_SetInvisibleToPlayer}, BUILTIN_ANY},
    {"setvisibletoall", 0, 0, 0, {.method = ScrCmd_SetVisibleToAll}, BUILTIN_ANY},
    {"setinvisibletoall", 0, 0, 0, {.method = ScrCmd_SetInvisibleToAll}, BUILTIN_ANY},
    {"setvisibletoteam", 0, 1, 1, {.method = ScrCmd_SetVisibleToTeam}, BUILTIN_ANY},
    {"setvisibletoallexceptteam", 0, 1, 1, {.method = ScrCmd_SetVisibleToAllExceptTeam}, BUILTIN_ANY},
    {"showtoplayer", 0, 1, 1, {.method = ScrCmd_ShowToPlayer}, BUILTIN_ANY},
    {"setforcenocull", 0, 0, 0, {.method = ScrCmd_SetForceNoCull}, BUILTIN_ANY},
    {"removeforcenocull", 0, 0, 0, {.method = ScrCmd_RemoveForceNoCull}, BUILTIN_ANY},
    {"laseron", 0, 0, 0, {.method = ScrCmd_LaserOn}, BUILTIN_ANY},
    {"laseroff", 0, 0, 0, {.method = ScrCmd_LaserOff}, BUILTIN_ANY},
    {"setplayercollision", 0, 1, 1, {.method = ScrCmd_SetPlayerCollision}, BUILTIN_ANY},
    {"allowtacticalinsertion", 0, 1, 1, {.method = ScrCmd_AllowTacticalInsertion}, BUILTIN_ANY},
    {"allowbottargetting", 0, 1, 1, {.method = ScrCmd_AllowBotTargetting}, BUILTIN_ANY},
    {"enableaimassist", 0, 0, 0, {.method = ScrCmd_EnableAimAssist}, BUILTIN_ANY},
    {"disableaimassist", 0, 0, 0, {.method = ScrCmd_DisableAimAssist}, BUILTIN_ANY},
    {"starttanning", 0, 0, 0, {.method = ScrCmd_StartTanning}, BUILTIN_ANY},
    {"stopburning", 0, 0, 0, {.method = ScrCmd_StopBurning}, BUILTIN_ANY},
    {"useweaponhidetags", 0, 1, 1, {.method = ScrCmd_UseWeaponHideTags}, BUILTIN_ANY},
    {"setcursorhint", 0, 1, 2, {.method = ScrCmd_SetCursorHint}, BUILTIN_ANY},
    {"sethintstring", 0, 1, 3, {.method = ScrCmd_SetHintString}, BUILTIN_ANY},
    {"sethintstringforperk", 0, 2, 2, {.method = ScrCmd_SetHintStringForPerk}, BUILTIN_ANY},
    {"sethintlowpriority", 0, 1, 1, {.method = ScrCmd_SetHintLowPriority}, BUILTIN_ANY},
    {"usetriggerrequirelookat", 0, 0, 0, {.method = ScrCmd_UseTriggerRequireLookAt}, BUILTIN_ANY},
    {"triggerignoreteam", 0, 0, 0, {.method = ScrCmd_TriggerIgnoreTeam}, BUILTIN_ANY},
    {"enablegrenadetouchdamage", 0, 0, 0, {.method = ScrCmd_EnableGrenadeTouchDamage}, BUILTIN_ANY},
    {"disablegrenadetouchdamage", 0, 0, 0, {.method = ScrCmd_DisableGrenadeTouchDamage}, BUILTIN_ANY},
    {"makeunusable", 0, 0, 0, {.method = ScrCmd_MakeUnusable}, BUILTIN_ANY},
    {"useby", 0, 1, 1, {.method = ScrCmd_UseBy}, BUILTIN_ANY},
    {"getnormalhealth", 0, 0, 0, {.method = ScrCmd_GetNormalHealth}, BUILTIN_ANY},
    {"setnormalhealth", 0, 1, 1, {.method = ScrCmd_SetNormalHealth}, BUILTIN_ANY},
    {"setmaxhealth", 0, 1, 1, {.method = ScrCmd_SetMaxHealth}, BUILTIN_ANY},
    {"dodamage", 0, 2, 8, {.method = ScrCmd_DoDamage}, BUILTIN_ANY},
    {"radiusdamage", 0, 4, 7, {.method = ScrCmd_RadiusDamage}, BUILTIN_ANY},
    {"detonate", 0, 0, 1, {.method = ScrCmd_Detonate}, BUILTIN_ANY},
    {"damageconetrace", 0, 1, 4, {.method = ScrCmd_DamageConeTrace}, BUILTIN_ANY},
    {"sightconetrace", 0, 1, 4, {.method = ScrCmd_SightConeTrace}, BUILTIN_ANY},
    {"fakefire", 0, 4, 4, {.method = ScrCmd_FakeFire}, BUILTIN_ANY},
    {"ismartyrdomgrenade", 0, 0, 0, {.method = ScrCmd_IsMartyrdomGrenade}, BUILTIN_ANY},
    {"needsrevive", 0, 1, 1, {.method = ScrCmd_NeedsRevive}, BUILTIN_ANY},
    {"isinsecondchance", 0, 0, 0, {.method = ScrCmd_IsInSecondChance}, BUILTIN_ANY},
    {"docowardswayanims", 0, 0, 0, {.method = ScrCmd_DoCowardsWayAnims}, BUILTIN_ANY},
    {"directionalhitindicator", 0, 1, 2, {.method = ScrCmd_DirectionalHitIndicator}, BUILTIN_ANY},
    {"sendkillstreakdamageevent", 0, 0, 1, {.method = ScrCmd_SendKillstreakDamageEvent}, BUILTIN_ANY},
    {"playersighttrace", 0, 3, 3, {.method = ScrCmd_PlayerSightTrace}, BUILTIN_ANY},
    {"heliturretsighttrace", 0, 3, 3, {.method = ScrCmd_HeliTurretSightTrace}, BUILTIN_ANY},
    {"heliturretdogtrace", 0, 3, 3, {.method = ScrCmd_HeliTurretDogTrace}, BUILTIN_ANY},
    {"depthinwater", 0, 0, 0, {.method = ScrCmd_DepthInWater}, BUILTIN_ANY},
    {"depthofplayerinwater", 0, 0, 0, {.method = ScrCmd_DepthOfPlayerInWater}, BUILTIN_ANY},
    {"getweaponoptic", 0, 1, 1, {.method = ScrCmd_GetWeaponOptic}, BUILTIN_ANY},
    {"getammocount", 0, 1, 1, {.method = ScrCmd_GetAmmoCount}, BUILTIN_ANY},
    {"setstowedweapon", 0, 1, 1, {.method = ScrCmd_SetStowedWeapon}, BUILTIN_ANY},
    {"clearstowedweapon", 0, 0, 0, {.method = ScrCmd_ClearStowedWeapon}, BUILTIN_ANY},
    {"getstowedweapon", 0, 0, 0, {.method = ScrCmd_GetStowedWeapon}, BUILTIN_ANY},
    {"setweapon", 0, 1, 1, {.method = ScrCmd_SetWeapon}, BUILTIN_ANY},
    {"startfiring", 0, 0, 0, {.method = ScrCmd_StartFiring}, BUILTIN_ANY},
    {"stopfiring", 0, 0, 0, {.method = ScrCmd_StopFiring}, BUILTIN_ANY},
    {"shootturret", 0, 0, 0, {.method = ScrCmd_ShootTurret}, BUILTIN_ANY},
    {"stopshootturret", 0, 0, 0, {.method = ScrCmd_StopShootTurret}, BUILTIN_ANY},
    {"setmode", 0, 1, 1, {.method = ScrCmd_SetMode}, BUILTIN_ANY},
    {"getturretowner", 0, 0, 0, {.method = ScrCmd_GetTurretOwner}, BUILTIN_ANY},
    {"settargetentity", 0, 1, 1, {.method = ScrCmd_SetTargetEntity}, BUILTIN_ANY},
    {"cleartargetentity", 0, 0, 0, {.method = ScrCmd_ClearTargetEntity}, BUILTIN_ANY},
    {"getturrettarget", 0, 0, 0, {.method = ScrCmd_GetTurretTarget}, BUILTIN_ANY},
    {"getturretarclimits", 0, 0, 0, {.method = ScrCmd_GetTurretArcLimits}, BUILTIN_ANY},
    {"setaispread", 0, 1, 1, {.method = ScrCmd_SetAISpread}, BUILTIN_ANY},
    {"setplayerspread", 0, 1, 1, {.method = ScrCmd_SetPlayerSpread}, BUILTIN_ANY},
    {"setconvergencetime", 0, 1, 2, {.method = ScrCmd_SetConvergenceTime}, BUILTIN_ANY},
    {"setsuppressiontime", 0, 1, 1, {.method = ScrCmd_SetSuppressionTime}, BUILTIN_ANY},
    {"setturretignoregoals", 0, 1, 1, {.method = ScrCmd_SetTurretIgnoreGoals}, BUILTIN_ANY},
    {"maketurretusable", 0, 0, 0, {.method = ScrCmd_MakeTurretUsable}, BUILTIN_ANY},
    {"maketurretunusable", 0, 0, 0, {.method = ScrCmd_MakeTurretUnusable}, BUILTIN_ANY},
    {"setturretaccuracy", 0, -1, -1, {.method = ScrCmd_SetTurretAccuracy}, BUILTIN_ANY},
    {"setturretcarried", 0, 1, 1, {.method = ScrCmd_SetTurretCarried}, BUILTIN_ANY},
    {"setturretminimapvisible", 0, 1, 1, {.method = ScrCmd_SetTurretMinimapVisible}, BUILTIN_ANY},
    {"isfiringturret", 0, 0, 0, {.method = ScrCmd_IsFiringTurret}, BUILTIN_ANY},
    {"isturretlockedon", 0, 0, 0, {.method = ScrCmd_IsTurretLockedOn}, BUILTIN_ANY},
    {"setdefaultdroppitch", 0, 1, 1, {.method = ScrCmd_SetDefaultDropPitch}, BUILTIN_ANY},
    {"setscanningpitch", 0, 1, 1, {.method = ScrCmd_SetScanningPitch}, BUILTIN_ANY},
    {"restoredefaultdroppitch", 0, 0, 0, {.method = ScrCmd_RestoreDefaultDropPitch}, BUILTIN_ANY},
    {"playsound", 0, 1, 1, {.method = ScrCmd_PlaySound}, BUILTIN_ANY},
    {"playsoundasmaster", 0, 1, 1, {.method = ScrCmd_PlaySound}, BUILTIN_ANY},
    {"playsoundwithnotify", 0, 1, 2, {.method = ScrCmd_PlaySoundWithNotify}, BUILTIN_ANY},
    {"playsoundontag", 0, 0, 2, {.method = ScrCmd_PlaySoundOnTag}, BUILTIN_ANY},
    {"playsoundtoteam", 0, 2, 3, {.method = ScrCmd_PlaySoundToTeam}, BUILTIN_ANY},
    {"playbattlechattertoteam", 0, 3, 4, {.method = ScrCmd_PlayBattleChatterToTeam}, BUILTIN_ANY},
    {"playloopsound", 0, 1, 2, {.method = ScrCmd_PlayLoopSound}, BUILTIN_ANY},
    {"stoploopsound", 0, 0, 1, {.method = ScrCmd_StopLoopSound}, BUILTIN_ANY},
    {"stopsounds", 0, 0, 0, {.method = ScrCmd_StopSounds}, BUILTIN_ANY},
    {"playrumbleonentity", 0, 1, 1, {.method = ScrCmd_PlayRumbleOnEntity}, BUILTIN_ANY},
    {"playrumblelooponentity", 0, 1, 1, {.method = ScrCmd_PlayRumbleLoopOnEntity}, BUILTIN_ANY},
    {"stoprumble", 0, 1, 1, {.method = ScrCmd_StopRumble}, BUILTIN_ANY},
    {"setburn", 0, 1, 1, {.method = ScrCmd_SetBurn}, BUILTIN_ANY},
    {"setelectrified", 0, 1, 1, {.method = ScrCmd_SetElectrified}, BUILTIN_ANY},
    {"setwaterdrops", 0, 1, 1, {.method = ScrCmd_SetWaterDrops}, BUILTIN_ANY},
    {"setworldfogactivebank", 0, 1, 1, {.method = ScrCmd_SetWorldFogActiveBank}, BUILTIN_ANY},
    {"visionsetlerpratio", 0, 1, 1, {.method = ScrCmd_VisionSetLerpRatio}, BUILTIN_ANY},
    {"isflared", 0, 0, 0, {.method = ScrCmd_IsFlared}, BUILTIN_ANY},
    {"startpoisoning", 0, 0, 0, {.method = ScrCmd_StartPoisoning}, BUILTIN_ANY},
    {"stoppoisoning", 0, 0, 0, {.method = ScrCmd_StopPoisoning}, BUILTIN_ANY},
    {"ispoisoned", 0, 0, 0, {.method = ScrCmd_IsPoisoned}, BUILTIN_ANY},
    {"startbinocs", 0, 0, 0, {.method = ScrCmd_StartBinocs}, BUILTIN_ANY},
    {"stopbinocs", 0, 0, 0, {.method = ScrCmd_StopBinocs}, BUILTIN_ANY},
    {"setcameraspikeactive", 0, 1, 1, {.method = ScrCmd_SetCameraSpikeActive}, BUILTIN_ANY},
    {"setmovespeedscale", 0, 1, 1, {.method = ScrCmd_SetMoveSpeedScale}, BUILTIN_ANY},
    {"getmovespeedscale", 0, 0, 0, {.method = ScrCmd_GetMoveSpeedScale}, BUILTIN_ANY},
    {"setstance", 0, 1, 1, {.method = ScrCmd_SetStance}, BUILTIN_ANY},
    {"getstance", 0, 0, 0, {.method = ScrCmd_GetStance}, BUILTIN_ANY},
    {"setstablemissile", 0, 1, 1, {.method = ScrCmd_SetStableMissile}, BUILTIN_ANY},
    {"reportuser", 0, 2, 2, {.method = ScrCmd_ReportUser}, BUILTIN_ANY},
    {"setmissilecoasting", 0, 1, 1, {.method = ScrCmd_SetMissileCoasting}, BUILTIN_ANY},
    {"missile_settarget", 0, 1, 2, {.method = ScrCmd_MissileSetTarget}, BUILTIN_ANY},
    {"missile_dronesetvisible", 0, 1, 2, {.method = ScrCmd_MissileDroneSetVisible}, BUILTIN_ANY},
    {"setphysparams", 0, 3, 3, {.method = ScrCmd_SetPhysParams}, BUILTIN_ANY},
    {"disconnectpaths", 0, 0, 0, {.method = ScrCmd_DisconnectPaths}, BUILTIN_ANY},
    {"connectpaths", 0, 0, 0, {.method = ScrCmd_ConnectPaths}, BUILTIN_ANY},
    {"setspawnclientflag", 0, 1, 1, {.method = GScr_SetSpawnClientFlag}, BUILTIN_ANY},
    {"placespawnpoint", 0, 0, 0, {.method = GScr_PlaceSpawnPoint}, BUILTIN_ANY},
    {"predictspawnpoint", 0, 1, 2, {.method = GScr_PredictSpawnPoint}, BUILTIN_ANY},
    {"setclientflag", 0, 1, 1, {.method = ScrCmd_SetClientFlag}, BUILTIN_ANY},
    {"getclientflag", 0, 1, 1, {.method = ScrCmd_GetClientFlag}, BUILTIN_ANY},
    {"clearclientflag", 0, 1, 1, {.method = ScrCmd_ClearClientFlag}, BUILTIN_ANY},
    {"setscriptmoverflag", 0, 1, 1, {.method = ScrCmd_SetScriptMoverFlag}, BUILTIN_ANY},
    {"setmovingplatformenabled", 0, 0, 0, {.method = ScrCmd_SetMovingPlatformEnabled}, BUILTIN_ANY},
    {"recordleaguepreloser", 0, 0, 0, {.method = ScrCmd_RecordLeaguePreLoser}, BUILTIN_ANY},
    {"uploadleaderboards", 0, 0, 0, {.method = ScrCmd_UploadLeaderboards}, BUILTIN_ANY},
    {"giveachievement", 0, 1, 1, {.method = ScrCmd_GiveAchievement}, BUILTIN_ANY},
    {"setnemesisxuid", 0, 1, 1, {.method = ScrCmd_SetNemesisXuid}, BUILTIN_ANY},
    {"setplayercurrentstreak", 0, 1, 1, {.method = ScrCmd_SetPlayerCurrentStreak}, BUILTIN_ANY},
    {"getloadoutitem", 0, 1, 2, {.method = ScrCmd_GetLoadoutItem}, BUILTIN_ANY},
    {"getloadoutitemref", 0, 1, 2, {.method = ScrCmd_GetLoadoutItemRef}, BUILTIN_ANY},
    {"getloadoutweapon", 0, 1, 2, {.method = ScrCmd_GetLoadoutWeapon}, BUILTIN_ANY},
    {"getloadoutperks", 0, 1, 2, {.method = ScrCmd_GetLoadoutPerks}, BUILTIN_ANY},
    {"getloadoutallocation", 0, 1, 2, {.method = ScrCmd_GetLoadoutAllocation}, BUILTIN_ANY},
    {"isbonuscardactive", 0, 2, 2, {.method = ScrCmd_IsBonusCardActive}, BUILTIN_ANY},
    {"isitemlocked", 0, 1, 1, {.method = ScrCmd_IsItemLocked}, BUILTIN_ANY},
    {"isitempurchased", 0, 1, 1, {.method = ScrCmd_IsItemPurchased}, BUILTIN_ANY},
    {"shellshock", 0, 2, 3, {.method = PlayerCmd_ShellShock}, BUILTIN_ANY},
    {"stopshellshock", 0, 0, 0, {.method = PlayerCmd_StopShellShock}, BUILTIN_ANY},
    {"setdepthoffield", 0, 6, 6, {.method = PlayerCmd_SetDepthOfField}, BUILTIN_ANY},
    {"setviewmodeldepthoffield", 0, 2, 2, {.method = PlayerCmd_SetViewModelDepthOfField}, BUILTIN_ANY},
    {"viewkick", 0, 2, 2, {.method = PlayerCmd_ViewKick}, BUILTIN_ANY},
    {"setblur", 0, 2, 2, {.method = PlayerCmd_SetBlur}, BUILTIN_ANY},
    {"startragdoll", 0, 0, 1, {.method = ScrCmd_StartRagdoll}, BUILTIN_ANY},
    {"isragdoll", 0, 0, 0, {.method = ScrCmd_IsRagdoll}, BUILTIN_ANY},
    {"launchragdoll", 0, 1, 2, {.method = ScrCmd_LaunchRagdoll}, BUILTIN_ANY},
    {"launchvehicle", 0, 1, 3, {.method = ScrCmd_LaunchVehicle}, BUILTIN_ANY},
    {"setplayergravity", 0, 1, 1, {.method = ScrCmd_SetPlayerGravity}, BUILTIN_ANY},
    {"clearplayergravity", 0, 0, 0, {.method = ScrCmd_ClearPlayerGravity}, BUILTIN_ANY},
    {"setentgravitytrajectory", 0, 1, 1, {.method = ScrCmd_SetEntGravityTrajectory}, BUILTIN_ANY},
    {"isinsideheightlock", 0, 0, 0, {.method = ScrCmd_IsInsideHeightLock}, BUILTIN_ANY},
    {"ismissileinsideheightlock", 0, 0, 0, {.method = ScrCmd_IsInsideHeightLock}, BUILTIN_ANY},
    {"isonground", 0, 0, 1, {.method = ScrCmd_IsOnGround}, BUILTIN_ANY},
    {"getgroundent", 0, 0, 0, {.method = ScrCmd_GetGroundEnt}, BUILTIN_ANY},
    {"getmoverent", 0, 0, 0, {.method = ScrCmd_GetMoverEnt}, BUILTIN_ANY},
    {"issprinting", 0, 0, 0, {.method = ScrCmd_IsSprinting}, BUILTIN_ANY},
    {"isonladder", 0, 0, 0, {.method = ScrCmd_IsOnLadder}, BUILTIN_ANY},
    {"isonslide", 0, 0, 0, {.method = ScrCmd_IsOnSlide}, BUILTIN_ANY},
    {"ismantling", 0, 0, 0, {.method = ScrCmd_IsMantling}, BUILTIN_ANY},
    {"startdoorbreach", 0, 0, 0, {.method = ScrCmd_DoorBreach}, BUILTIN_ANY},
    {"stopdoorbreach", 0, 0, 0, {.method = ScrCmd_DoorBreach}, BUILTIN_ANY},
    {"magicgrenade", 0, 3, 3, {.method = ScrCmd_MagicGrenade}, BUILTIN_ANY},
    {"launchbomb", 0, 3, 3, {.method = ScrCmd_LaunchBomb}, BUILTIN_ANY},
    {"makegrenadedud", 0, 0, 0, {.method = ScrCmd_MakeGrenadeDud}, BUILTIN_ANY},
    {"predictgrenade", 0, 0, 0, {.method = ScrCmd_PredictGrenade}, BUILTIN_ANY},
    {"resetmissiledetonationtime", 0, 0, 1, {.method = ScrCmd_ResetMissileDetonationTime}, BUILTIN_ANY},
    {"getweaponforwarddir", 0, 0, 0, {.method = ScrCmd_GetWeaponForwardDir}, BUILTIN_ANY},
    {"getweaponmuzzlepoint", 0, 0, 0, {.method = ScrCmd_GetWeaponMuzzlePoint}, BUILTIN_ANY},
    {"useweaponmodel", 0, 1, 3, {.method = ScrCmd_UseWeaponModel}, BUILTIN_ANY},
    {"setentityweapon", 0, 1, 1, {.method = ScrCmd_SetEntityWeapon}, BUILTIN_ANY},
    {"itemweaponsetammo", 0, 2, 3, {.method = ScrCmd_ItemWeaponSetAmmo}, BUILTIN_ANY},
    {"getshootatpos", 0, 0, 0, {.method = ScrCmd_GetShootAtPos}, BUILTIN_ANY},
    {"gettagorigin", 0, 1, 1, {.method = ScrCmd_GetTagOrigin}, BUILTIN_ANY},
    {"gettagangles", 0, 1, 1, {.method = ScrCmd_GetTagAngles}, BUILTIN_ANY},
    {"getentnum", 0, 0, 0, {.method = ScrCmd_GetEntNum}, BUILTIN_DEVELOPER_ONLY},
    {"localtoworldcoords", 0, 1, 1, {.method = ScrCmd_LocalToWorldCoords}, BUILTIN_ANY},
    {"setrightarc", 0, 1, 1, {.method = ScrCmd_SetRightArc}, BUILTIN_ANY},
    {"setleftarc", 0, 1, 1, {.method = ScrCmd_SetLeftArc}, BUILTIN_ANY},
    {"settoparc", 0, 1, 1, {.method = ScrCmd_SetTopArc}, BUILTIN_ANY},
    {"setbottomarc", 0, 1, 1, {.method = ScrCmd_SetBottomArc}, BUILTIN_ANY},
    {"sendfaceevent", 0, 1, 1, {.method = ScrCmd_SendFaceEvent}, BUILTIN_ANY},
    {"setturrettype", 0, 1, 1, {.method = ScrCmd_SetTurretType}, BUILTIN_ANY},
    {"getteam", 0, 0, 0, {.method = ScrCmd_GetTeam}, BUILTIN_ANY},
    {"getcorpseanim", 0, 0, 0, {.method = ScrCmd_GetCorpseAnim}, BUILTIN_ANY},
    {"setperkfortrigger", 0, 1, 1, {.method = ScrCmd_SetPerkForTrigger}, BUILTIN_ANY},
    {"setignoreentfortrigger", 0, 1, 1, {.method = ScrCmd_SetIgnoreEntForTrigger}, BUILTIN_ANY},
    {"clientclaimtrigger", 0, 1, 1, {.method = ScrCmd_ClientClaimTrigger}, BUILTIN_ANY},
    {"clientreleasetrigger", 0, 1, 1, {.method = ScrCmd_ClientReleaseTrigger}, BUILTIN_ANY},
    {"releaseclaimedtrigger", 0, 0, 0, {.method = ScrCmd_ReleaseClaimedTrigger}, BUILTIN_ANY},
    {"setteamfortrigger", 0, 1, 1, {.method = ScrCmd_SetTeamForTrigger}, BUILTIN_ANY},
    {"setexcludeteamfortrigger", 0, 1, 1, {.method = ScrCmd_SetExcludeTeamForTrigger}, BUILTIN_ANY},
    {"istestclient", 0, 0, 0, {.method = ScrCmd_IsTestClient}, BUILTIN_ANY},
    {"setowner", 0, 1, 1, {.method = ScrCmd_SetOwner}, BUILTIN_ANY},
    {"setmissileowner", 0, 1, 1, {.method = ScrCmd_SetMissileOwner}, BUILTIN_ANY},
    {"setturretowner", 0, 1, 1, {.method = ScrCmd_SetTurretOwner}, BUILTIN_ANY},
    {"setteam", 0, 1, 1, {.method = ScrCmd_SetTeam}, BUILTIN_ANY},
    {"setvehicleteam", 0, 1, 1, {.method = ScrCmd_SetTeam}, BUILTIN_ANY},
    {"setturretteam", 0, 1, 1, {.method = ScrCmd_SetTurretTeam}, BUILTIN_ANY},
    {"makeusable", 0, 0, 1, {.method = ScrCmd_MakeUsable}, BUILTIN_ANY},
    {"setfovforkillcam", 0, 1, 1, {.method = ScrCmd_SetFOVForKillcam}, BUILTIN_ANY},
    {"setrevivehintstring", 0, 1, 2, {.method = ScrCmd_SetReviveHintString}, BUILTIN_ANY},
    {"setzombieshrink", 0, 1, 1, {.method = ScrCmd_SetZombieShrink}, BUILTIN_ANY},
    {"setzombiename", 0, 1, 1, {.method = ScrCmd_SetZombieName}, BUILTIN_ANY},
    {"spawnactor", 0, 0, 2, {.method = ScrCmd_DoSpawn}, BUILTIN_ANY},
    {"luinotifyeventtospectators", 0, 1, 9, {.method = ScrCmd_LUINotifyEventToSpectators}, BUILTIN_ANY},
    {"getpregameclass", 0, 0, 0, {.method = ScrCmd_GetPregameClass}, BUILTIN_ANY},
    {"getpregameteam", 0, 0, 0, {.method = ScrCmd_GetPregameClass}, BUILTIN_ANY},
    {"setanim", 0, 1, 4, {.method = ScrCmd_SetAnim}, BUILTIN_ANY},
    {"clearanim", 0, 2, 2, {.method = ScrCmd_ClearAnim}, BUILTIN_ANY},
    {"useanimtree", 0, 1, 1, {.method = ScrCmd_UseAnimTree}, BUILTIN_ANY},
    {"animscripted", 0, 3, 5, {.method = ScrCmd_animscripted}, BUILTIN_ANY},
    {"animscriptedskiprestart", 0, 3, 5, {.method = ScrCmd_animscripted}, BUILTIN_ANY},
    {"animrelative", 0, 4, 6, {.method = ScrCmd_animrelative}, BUILTIN_ANY},
    {"stopanimscripted", 0, 0, 1, {.method = ScrCmd_stopanimscripted}, BUILTIN_ANY},
    {"setentityanimrate", 0, 1, 1, {.method = ScrCmd_SetEntityAnimRate}, BUILTIN_ANY},
    {"getentityanimrate", 0, 0, 0, {.method = ScrCmd_GetEntityAnimRate}, BUILTIN_ANY},
    {"iszbarrier", 0, 0, 0, {.method = ScrCmd_IsZBarrier}, BUILTIN_ANY},
    {"getnumzbarrierpieces", 0, 0, 0, {.method = ScrCmd_GetNumZBarrierPieces}, BUILTIN_ANY},
    {"getzbarrierpiecestate", 0, 1, 1, {.method = ScrCmd_GetZBarrierPieceState}, BUILTIN_ANY},
    {"setzbarrierpiecestate", 0, 2, 3, {.method = ScrCmd_SetZBarrierPieceState}, BUILTIN_ANY},
    {"iszbarrieropen", 0, 0, 0, {.method = ScrCmd_IsZBarrierOpen}, BUILTIN_ANY},
    {"iszbarrierclosed", 0, 0, 0, {.method = ScrCmd_IsZBarrierClosed}, BUILTIN_ANY},
    {"setzbarriercolmodel", 0, 1, 1, {.method = ScrCmd_SetZBarrierColModel}, BUILTIN_ANY},
    {"hidezbarrierpiece", 0, 1, 1, {.method = ScrCmd_HideZBarrierPiece}, BUILTIN_ANY},
    {"showzbarrierpiece", 0, 1, 1, {.method = ScrCmd_ShowZBarrierPiece}, BUILTIN_ANY},
    {"zbarrierpieceusedefaultmodel", 0, 1, 1, {.method = ScrCmd_ZBarrierPieceUseDefaultModel}, BUILTIN_ANY},
    {"zbarrierpieceusealternatemodel", 0, 1, 1, {.method = ScrCmd_ZBarrierPieceUseAlternateModel}, BUILTIN_ANY},
    {"zbarrierpieceuseupgradedmodel", 0, 1, 1, {.method = ScrCmd_ZBarrierPieceUseUpgradedModel}, BUILTIN_ANY},
    {"zbarrierpieceuseboxriselogic", 0, 1, 1, {.method = ScrCmd_ZBarrierPieceUseBoxRiseLogic}, BUILTIN_ANY},
    {"getupgradedpiecenumlives", 0, 1, 1, {.method = ScrCmd_GetUpgradedPieceNumLives}, BUILTIN_ANY},
    {"getzbarrierpieceindicesinstate", 0, 1, 1, {.method = ScrCmd_GetZBarrierPieceIndicesInState}, BUILTIN_ANY},
    {"getzbarrierpieceanimlengthforstate", 0, 2, 3, {.method = ScrCmd_GetZBarrierPieceAnimLengthForState}, BUILTIN_ANY},
    {"getzbarrierpieceanimstate", 0, 1, 1, {.method = ScrCmd_GetZBarrierPieceAnimState}, BUILTIN_ANY},
    {"getzbarrierpieceanimsubstate", 0, 1, 1, {.method = ScrCmd_GetZBarrierPieceAnimSubState}, BUILTIN_ANY},
    {"zbarriersupportszombietaunts", 0, 0, 0, {.method = ScrCmd_ZBarrierSupportsZombieTaunts}, BUILTIN_ANY},
    {"zbarriersupportszombiereachthroughattacks", 0, 0, 0, {.method = ScrCmd_ZBarrierSupportsZombieReachThroughAttacks}, BUILTIN_ANY},
    {"getzbarriertauntanimstate", 0, 0, 0, {.method = ScrCmd_GetZBarrierTauntAnimState}, BUILTIN_ANY},
    {"getzbarrierreachthroughattackanimstate", 0, 0, 0, {.method = ScrCmd_GetZBarrierReachThroughAttackAnimState}, BUILTIN_ANY},
    {"getzbarriernumattackslots", 0, 0, 0, {.method = ScrCmd_GetZBarrierNumAttackSlots}, BUILTIN_ANY},
    {"getzbarrierattackslothorzoffset", 0, 0, 0, {.method = ScrCmd_GetZBarrierAttackSlotHorzOffset}, BUILTIN_ANY},
    {"logstring", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"setplayercurrentobjective", 0, 2, 2, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"getindexforactivecontract", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"getactivecontractprogress", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"incrementactivecontractprogress", 0, 2, 2, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"incrementactivecontracttime", 0, 2, 2, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"isactivecontractcomplete", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"hasactivecontractexpired", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"getactivecontracttimepassed", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"resetactivecontractprogress", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"setpregameclass", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"setpregameteam", 0, 1, 1, {.method = GScr_EmptyMethod}, BUILTIN_ANY},
    {"setdangerous", 0, 2, 2, {.method = GScr_SetDangerous}, BUILTIN_ANY},
    {"isdangerous", 0, 1, 1, {.method = GScr_IsDangerous}, BUILTIN_ANY},
};
// The last table Scr_GetMethod asks, so a name here is found only if none of the other seven
// method tables has it. Some names share a handler: playsound with playsoundasmaster, and setteam
// with setvehicleteam. Since a handler is not told which name was used, such a pair behaves the
// same; to make them differ, give one its own handler. Method names and function names never
// collide, because the two kinds are looked up separately: radiusdamage is both a method here and
// a function in s_mpFunctions.
static_assert(std::size(s_mpMethods) == 285);

using Table = std::span<const BuiltinDef>;

// The tables in search order: functions, then methods.
const Table s_tables[BUILTIN_TABLE_COUNT] = {
    s_mpFunctions,    s_commonFunctions,   s_playerMethods, s_moverMethods,   s_vehicleMethods,
    s_hudElemMethods, s_helicopterMethods, s_actorMethods,  s_commonMethods, s_mpMethods,
};

// The first row with exactly the name, case included; on a match the caller's name becomes the
// table's own text and the bounds (and the type, where the search reports it) are filled.
const BuiltinDef *FindRow(Table table, const char **pName, int *type, int *minArgs, int *maxArgs)
{
    // A plain scan from the top, so the cost grows with the table and, for a name that occurs
    // twice, the earlier row is used. For getarraykeys in the common functions that is the row
    // beside tolower, not the one near the end. The position of a row matters only for such
    // repeated names.
    for (const BuiltinDef &row : table) {
        // strcmp returns nonzero for different text, so this skips every row that does not match.
        // Case counts, and the rows spell their names in lower case: gettime is found, GetTime is
        // not. The caller has to lower the name before it searches.
        if (std::strcmp(row.name, *pName))
            continue;
        *pName = row.name;
        *minArgs = row.minArgs;
        *maxArgs = row.maxArgs;
        // The searches of the player, mover, vehicle, HUD, helicopter and actor tables pass null
        // here, because their signatures have no type to report.
        if (type)
            *type = row.type;
        // The row lies in a constant table that lives as long as the program, as does the name
        // text now stored in the caller's pointer. Neither has to be copied or freed, and the
        // caller's own buffer for the name may be reused.
        return &row;
    }
    // On a miss none of the outputs has been written. The chained lookups rely on this: they pass
    // the same name pointer and bounds on to the next table, which would otherwise search for a
    // changed name or leave bounds from the wrong row.
    return nullptr;
}

// Reduces the row to its function handler. It may only be used with the two function tables,
// because it reads the function member of the handler, and the rows of the other tables fill the
// method member. The return value alone tells whether the name was found, so callers test it
// before they trust the bounds.
BuiltinFunction FindFunction(Table table, const char **pName, int *type, int *minArgs, int *maxArgs)
{
    const BuiltinDef *row = FindRow(table, pName, type, minArgs, maxArgs);
    // A miss becomes a null handler, which lets GScr_GetFunction test the result and go on to the
    // next table in a single if.
    return row ? row->handler.function : nullptr;
}

// The counterpart of FindFunction for the eight method tables, reading the method member that
// their rows set with .method. Both go through FindRow, so matching, the rewritten name and the
// filled bounds work the same for functions and methods.
BuiltinMethod FindMethod(Table table, const char **pName, int *type, int *minArgs, int *maxArgs)
{
    const BuiltinDef *row = FindRow(table, pName, type, minArgs, maxArgs);
    // Null here means only that this one table lacks the name. Scr_GetMethod treats it as a reason
    // to ask the next table, not as an error.
    return row ? row->handler.method : nullptr;
}

} // namespace

// Gives the number of rows in one table, counted with repeated names. The index follows the order
// of s_tables: 0 is the MP functions with 330 rows, 1 the common functions with 224, 2 the player
// methods with 275, and 9 the MP methods with 285. The ten together hold 1511 rows.
int GScr_GetBuiltinTableRowCount(int table)
{
    // The index is used as it comes, so the caller must keep it from 0 to BUILTIN_TABLE_COUNT - 1.
    // The size comes from the span, which only refers to the table, so it follows a changed table
    // without further edits. It is unsigned, hence the cast to the int that is returned.
    return static_cast<int>(s_tables[table].size());
}

// The first step of a method that works on an entity: it turns the script's self reference into a
// pointer into g_entities. A reference with entnum 5 and both classnum and client zero gives
// g_entities[5]. GScr_GetPlayerEntityForMethod and GScr_GetPlayerForMethod build on it and add the
// demand for a player.
game_entity_t *GScr_GetEntityForMethod(scr_entref_t entref)
{
    // Both fields must be zero for a plain server entity. The number alone does not show this: an
    // object of another class can carry the same entnum, and without the test it would be taken
    // for whichever entity has that number.
    if (entref.classnum || entref.client) {
        Scr_ObjectError(inst, "not an entity");
        // The two player checks below test for this null, so a self that was already refused here
        // is not reported a second time as not being a player.
        return nullptr;
    }
    // Neither the range of the number nor whether the slot is in use is looked at here. The number
    // is taken to be valid because it comes from a script reference; GScr_GetEntByNum, which takes
    // a number from the script itself, tests both.
    return &g_entities[entref.entnum];
}

// Adds to the entity check that the self must have a client, which is what makes an entity a
// player here. The bot methods go through it before they use the entity number as a client slot.
// GScr_GetPlayerForMethod makes the same test but reports through Scr_Error with more detail.
game_entity_t *GScr_GetPlayerEntityForMethod(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The null test comes first because ent->client may be read only when the entity check
    // succeeded.
    if (ent && !ent->client)
        Scr_ObjectError(inst, va("entity %i is not a player", entref.entnum));
    return ent;
}

// Applies the same two checks as GScr_GetPlayerEntityForMethod, but its message says where the
// wrong entity is and what it is called. That helps when a script runs a player method on a map
// entity, whose bare number says little to someone searching the map for it.
game_entity_t *GScr_GetPlayerForMethod(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent && !ent->client) {
        // The targetname is a string id and 0 means the entity has none, so a readable placeholder
        // is used instead of converting it. It is worked out before the message because the whole
        // text is formatted in a single call.
        const char *targetname = ent->targetname ? SL_ConvertToString(ent->targetname) : "<undefined>";
        // The coordinates are printed without decimals, so 12.6 shows as 13. A typical message
        // reads: only valid on players; called on entity 70 at 128 -64 13 classname script_model
        // targetname <undefined>.
        Scr_Error(inst,
                  va("only valid on players; called on entity %i at %.0f %.0f %.0f classname %s targetname %s\n",
                     entref.entnum, ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2],
                     SL_ConvertToString(ent->classname), targetname),
                  false);
    }
    return ent;
}

// Searches the common functions only and does not consider the MP table. It serves as the second
// step of GScr_GetFunction and can also be called by itself. For a name that stands in both
// tables, such as isplayer, it returns the common row.
BuiltinFunction GScr_GetCommonFunction(const char **pName, int *type, int *minArgs, int *maxArgs)
{
    return FindFunction(s_commonFunctions, pName, type, minArgs, maxArgs);
}

// The full lookup for a function called from script. The MP table is asked first, so a row there
// overrides a common one of the same name. For example, isplayer is answered by the MP table,
// while gettime misses there and is found among the common functions. A null result means neither
// table has the name.
BuiltinFunction GScr_GetFunction(const char **pName, int *type, int *minArgs, int *maxArgs)
{
    // The handler is declared inside the condition, so it exists only when the search found
    // something. On a hit the name, type and bounds have already been filled from the matching
    // row.
    if (BuiltinFunction handler = FindFunction(s_mpFunctions, pName, type, minArgs, maxArgs))
        return handler;
    // The missed search above left the name and the outputs untouched, so the same pointers can be
    // passed on without resetting them.
    return GScr_GetCommonFunction(pName, type, minArgs, maxArgs);
}

// Asked first by Scr_GetMethod, so a player row wins over one of the same name in any other method
// table. A hit says nothing about the self: the search sees only the name, and it is for the
// handler to refuse a self that is not a player, as the bot methods do.
BuiltinMethod Player_GetMethod(const char **pName, int *minArgs, int *maxArgs)
{
    // The null stands for the type. This lookup and the five after it do not report one, so a
    // caller that needs a type has to set it beforehand, as Scr_GetMethod does.
    return FindMethod(s_playerMethods, pName, nullptr, minArgs, maxArgs);
}

// Shares its exact signature with the other lookups that report no type, which lets Scr_GetMethod
// keep them in one array of function pointers. A type parameter added to one of them would break
// that array.
BuiltinMethod ScriptMover_GetMethod(const char **pName, int *minArgs, int *maxArgs)
{
    return FindMethod(s_moverMethods, pName, nullptr, minArgs, maxArgs);
}

// Comes before the helicopter lookup in Scr_GetMethod. This decides the bounds of setvehgoalpos,
// which differ between the two tables: here the row allows up to 4 arguments.
BuiltinMethod Vehicle_GetMethod(const char **pName, int *minArgs, int *maxArgs)
{
    return FindMethod(s_vehicleMethods, pName, nullptr, minArgs, maxArgs);
}

// The self of these methods is a HUD element, not an entity, but that plays no part in the search:
// a name in this table is returned whatever the script called it on.
BuiltinMethod HudElem_GetMethod(const char **pName, int *minArgs, int *maxArgs)
{
    return FindMethod(s_hudElemMethods, pName, nullptr, minArgs, maxArgs);
}

// On its own this returns the helicopter table's row even for names the vehicle table also has, so
// it reports at most 3 arguments for setvehgoalpos. Within Scr_GetMethod it is reached only after
// the vehicle lookup has missed, which leaves it the names that are found in the helicopter table
// alone.
BuiltinMethod Helicopter_GetMethod(const char **pName, int *minArgs, int *maxArgs)
{
    return FindMethod(s_helicopterMethods, pName, nullptr, minArgs, maxArgs);
}

// The last of the lookups without a type. Like the other five, it leaves the bounds and the name
// alone on a miss, so the search can move on to the common methods.
BuiltinMethod Actor_GetMethod(const char **pName, int *minArgs, int *maxArgs)
{
    return FindMethod(s_actorMethods, pName, nullptr, minArgs, maxArgs);
}

// Unlike the six lookups above, this passes the row's type on to the caller. The common method
// table has a developer-only row, runscriptonent, among rows open to all scripts. The type pointer
// may be null, in which case it is simply not written.
BuiltinMethod GScr_GetCommonMethod(const char **pName, int *type, int *minArgs, int *maxArgs)
{
    return FindMethod(s_commonMethods, pName, type, minArgs, maxArgs);
}

// Searches the MP methods alone. For setmovingplatformenabled it therefore reports bounds of 0,
// while Scr_GetMethod stops at the common table and reports 1. Use the full lookup when the answer
// should match what a script call gets.
BuiltinMethod GScr_GetMPMethod(const char **pName, int *type, int *minArgs, int *maxArgs)
{
    return FindMethod(s_mpMethods, pName, type, minArgs, maxArgs);
}

// The full lookup for a method called from script: player, mover, vehicle, HUD element,
// helicopter, actor, common, then MP, with the first match winning. Only the name decides, not the
// self, so two tables cannot give one name different meanings for different kinds of object. For
// example, setspeed stops at the vehicle table, and geteye passes through seven tables before the
// MP one answers. The type pointer must not be null here, because it is written before the search
// starts.
BuiltinMethod Scr_GetMethod(const char **pName, int *type, int *minArgs, int *maxArgs)
{
    using Search = BuiltinMethod (*)(const char **, int *, int *);
    // The order of this array is the order of precedence. Moving the helicopter lookup ahead of
    // the vehicle one would lower the limit of setvehgoalpos from 4 arguments to 3. The array is
    // static and constant, so the calls share a single copy.
    static const Search untyped[] = {Player_GetMethod, ScriptMover_GetMethod,
                                     Vehicle_GetMethod, HudElem_GetMethod, Helicopter_GetMethod, Actor_GetMethod};
    *type = 0;
    // A hit returns at once with the type still 0 from the line above, because these lookups
    // cannot set it. A miss changes nothing, so the next lookup starts with the same name.
    for (Search search : untyped) {
        if (BuiltinMethod handler = search(pName, minArgs, maxArgs))
            return handler;
    }
    // From here on the type comes from the matching row and replaces the 0. The common table is
    // asked before the MP one, which settles the names that stand in both.
    if (BuiltinMethod handler = GScr_GetCommonMethod(pName, type, minArgs, maxArgs))
        return handler;
    // Its result is returned as it is: null means that no method table has the name. In that case
    // the type is 0, and the caller's name and bounds are as they were before the call.
    return GScr_GetMPMethod(pName, type, minArgs, maxArgs);
}

// Prints one console line for an animation command issued by a script: the animation's name, the
// three values given, and the script file and line that made the call. It only reports and changes
// no animation state. The command is free text from the caller and ends the line.
void Scr_PrintAnimDebugInfo(const char *command, const XAnim_s *anims, unsigned int animIndex, float weight, float time,
                            float rate)
{
    const char *fileName;
    int line;
    // Fills both the file name and the line number, which hold nothing useful before this. It asks
    // for the position of the current script call, so the function has to run while the script's
    // command is still being handled; later the position would belong to another call or to none.
    Scr_GetCallPosition(SCRIPTINSTANCE_SERVER, &fileName, &line);
    // The ^ digits are console colour codes and take no room in the visible text. The values are
    // printed with two decimals, so a weight of 1, a time of 0.2 and a rate of 1 appear as
    // weight=1.00 time=0.20 rate=1.00, followed by file:line and the command. The arguments must
    // stay in the order of the format: name, weight, time, rate, file, line, command.
    Com_Printf(CON_CHANNEL_ANIM, "^3%s  ^7weight=^5%.2f ^7time=^5%.2f ^7rate=^5%.2f   ^7%s:%d   %s\n",
               XAnimGetAnimDebugName(anims, animIndex), weight, time, rate, fileName, line, command);
}
