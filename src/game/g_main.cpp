// The level record, the entity handler table, the game's start on a map, its shutdown and the
// accessors the server reads the game through.
#include "bgame/bg_entity_state.h"
#include "game/actor_debug.h"
#include "game/g_destructible.h"
#include "game/g_animscript.h"
#include "game/g_hudelem.h"
#include "game/g_item_drop.h"
#include "game/g_items.h"
#include "game/g_main.h"
#include "game/g_helicopter.h"

#include "game/g_client_endframe.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_scr_entity_team.h"
#include "game/g_scr_main.h"
#include "game/g_scr_fx.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_plant.h"
#include "game/g_vehicle_spawn.h"
#include "game/g_vehicle_think.h"

#include "game/g_antilag.h"
#include "game/g_weapon.h"
#include "game/g_save_image.h"

#include <algorithm>
#include <cstring>

#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_animscript.h"
#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_clientfields.h"
#include "bgame/bg_factions.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_penetration.h"
#include "bgame/bg_slidemove.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "game/g_avoid.h"
#include "game/g_bot.h"
#include "game/g_corpse.h"
#include "game/g_combat.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_entinfo.h"
#include "game/g_enthandle.h"
#include "game/g_log.h"
#include "game/g_scr_objective.h"
#include "game/g_scr_print.h"
#include "game/g_scr_callbacks.h"
#include "game/g_missile_attractors.h"
#include "game/g_missile_impact.h"
#include "game/g_mover.h"
#include "game/g_scr_mover.h"
#include "game/g_means_of_death.h"
#include "game/g_weapon_register.h"
#include "server/sv_client_gamestate.h"
#include "game/g_client_think.h"
#include "game/actor.h"
#include "game/actor_damage.h"
#include "game/actor_spawn.h"
#include "game/actor_think.h"
#include "game/actor_threat.h"
#include "game/sentient.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_mp.h"
#include "game/g_svcmds.h"
#include "game/g_target.h"
#include "game/g_trigger.h"
#include "game/g_vehicle_path_nodes.h"
#include "game/g_local.h"
#include "game/g_team.h"
#include "game/g_utils.h"
#include "game/g_weapon_recoil.h"
#include "game/g_weapon_view.h"
#include "game/g_zbarrier.h"
#include "game/path_claims.h"
#include "game/actor_spawner.h"
#include "game/path_dynamic.h"
#include "game/path_graph.h"
#include "game/pathnode.h"
#include "game/pathnode_parented.h"
#include "DynEntity/dynent_server.h"
#include "glass/glass_server.h"
#include "qcommon/cm_load.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_velmoor.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_main.h"
#include "server/sv_world.h"
#include "turret/turret.h"
#include "turret/turret_use.h"
#include "universal/assertive.h"
#include "universal/com_endian.h"
#include "universal/com_filters.h"
#include "universal/com_hunk.h"
#include "universal/com_random.h"
#include "universal/info_string.h"
#include "universal/memtrack.h"
#include "win32/win_threads.h"
#include "universal/com_zero_pages.h"

// G_BeginLevelRecord zeroes this record at every game start, so nothing kept here outlives a
// start, a map restart included.
game_level_t level;
game_entity_t g_entities[MAX_GENTITY_COUNT];
game_client_t g_clients[MAX_GENTITY_CLIENTS];
// The shared bgs pointer is aimed at this record only while the game starts and while the client
// fields are shut down; both G_InitGame and ShutdownGame leave it null. The record itself is not
// cleared on a restart, so its animation pointers carry over.
bgs_t level_bgs;

static const char *g_entinfoNames[] = {"off", "all", "all_brief", "actor", "vehicle",
                                        "script_model", "player", "turret", "item"};

enum : int {
    CS_RED_CROSSHAIRS = 22,
    // Same bit value as CONTENTS_THINK_CONTENTS, but this one goes into an entity's flags and the
    // other into its contents; the two are not interchangeable.
    ENTITY_FLAG_WORLD_NONE = 0x4000000,
    FL_CONTENTS_THINK = 0x10,
    CONTENTS_THINK_CONTENTS = 0x4000000,
    MIN_CLIENT_RANK = 1,
    MAX_CLIENT_RANK = 256,
    // Matches the eight corpse slots of the entity map, 54 to 61, and is the upper limit for
    // level.actorCorpseCount.
    MAX_ACTOR_CORPSES = 8,
};

// Thinks the table gives by name; the rest of its callbacks belong to the kinds' own modules.

// The think of a timed effect's first frame: the effect has started, so its start bit goes.
static void G_ClearFlagThink(game_entity_t *ent)
{
    // Both lines only clear bits, so running this think again on the same entity changes nothing
    // more.
    ent->s.lerp.eFlags &= ~EF_FX_STARTING;
    ent->flags &= ~FL_CONTENTS_THINK;
}

// The think of a new corpse: it is made, so it loses its being-made bit and takes corpse contents.
static void G_ContentsThink(game_entity_t *ent)
{
    ent->s.lerp.eFlags &= ~EF_CORPSE_CREATING;
    ent->flags &= ~FL_CONTENTS_THINK;
    // The contents are replaced, not added to, so whatever the entity had before is gone. The
    // svFlags reset below likewise drops every bit, SVF_NOCLIENT among them, which lets the entity
    // into snapshots. The CLIENT_SCRIPT row uses this think too.
    ent->r.contents = CONTENTS_THINK_CONTENTS;
    ent->r.svFlags = 0;
}

// The touch callback of grenades, dropped items and placed items. It marks the entity active
// before handing over to Touch_Item and does not put the old value back.
static void G_ItemTouchAuto(game_entity_t *self, game_entity_t *other, int touched)
{
    self->active = 1;
    Touch_Item(self, other, touched);
}

// think, reached, (unused), touch, use, pain, (unused), die, entinfo, controller, means of death.
const entityHandler_t entityHandlers[ENT_HANDLER_COUNT] = {
    {},                                                                                       // ENT_HANDLER_NULL
    {nullptr, nullptr, nullptr, Actor_Touch, nullptr, nullptr, nullptr, nullptr, Actor_EntInfo, Actor_BoneController, 0,
     0},                                                                                      // ACTOR_NO_THINK
    {ActorThink, nullptr, nullptr, Actor_Touch, nullptr, Actor_Pain, nullptr, Actor_Die, Actor_EntInfo, Actor_BoneController,
     0, 0},                                                                                   // ACTOR
    {G_ContentsThink, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G_EntInfo, nullptr, 0, 0}, // ACTOR_CORPSE
    {nullptr, nullptr, nullptr, Touch_Multi, nullptr, nullptr, nullptr, nullptr, G_EntInfo, nullptr, 0, 0}, // TRIGGER_MULTIPLE
    {nullptr, nullptr, nullptr, nullptr, Use_Trigger_Hurt, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0}, // TRIGGER_HURT
    {nullptr, nullptr, nullptr, Touch_Trigger_Hurt, Use_Trigger_Hurt, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0}, // TRIGGER_HURT_TOUCH
    {nullptr, nullptr, nullptr, nullptr, Use_Trigger_Damage, Pain_Trigger_Damage, nullptr, Die_Trigger_Damage, nullptr,
     nullptr, 0, 0},                                                                          // TRIGGER_DAMAGE
    {nullptr, ScriptMover_Reached, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G_EntInfo, nullptr, 0, 0}, // SCRIPT_MOVER
    {nullptr, ScriptMover_Reached, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G_EntInfo, nullptr, 0, 0}, // SCRIPT_MODEL
    {G_MissileExplode, nullptr, nullptr, G_ItemTouchAuto, nullptr, nullptr, nullptr, nullptr, G_EntInfo, nullptr,
     MOD_GRENADE, MOD_GRENADE_SPLASH},                                                        // GRENADE
    {G_ClearFlagThink, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G_EntInfo, nullptr, 0, 0}, // MISSILE_DEAD
    {G_MissileExplode, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G_EntInfo, nullptr, MOD_PROJECTILE,
     MOD_PROJECTILE_SPLASH},                                                                  // ROCKET
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, player_die, G_EntInfo, G_PlayerController, 0, 0}, // CLIENT
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, player_die, nullptr, nullptr, 0, 0}, // CLIENT_SPECTATOR
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, G_PlayerController, 0, 0}, // CLIENT_DEAD
    {G_ContentsThink, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0}, // CLIENT_SCRIPT
    {Turret_InitThink, nullptr, nullptr, nullptr, Turret_Use, nullptr, nullptr, nullptr, nullptr, Turret_Controller, 0,
     0},                                                                                      // TURRET_INIT
    {Turret_think, nullptr, nullptr, nullptr, Turret_Use, nullptr, nullptr, nullptr, G_EntInfo, Turret_Controller, 0,
     0},                                                                                      // TURRET
    {DroppedItemThink, nullptr, nullptr, G_ItemTouchAuto, nullptr, nullptr, nullptr, nullptr, G_ItemEntInfo, nullptr, 0, 0}, // DROPPED_ITEM
    {FinishSpawningItem, nullptr, nullptr, G_ItemTouchAuto, nullptr, nullptr, nullptr, nullptr, G_ItemEntInfo, nullptr, 0, 0}, // ITEM_INIT
    {nullptr, nullptr, nullptr, G_ItemTouchAuto, nullptr, nullptr, nullptr, nullptr, G_ItemEntInfo, nullptr, 0, 0}, // ITEM
    {},                                                                                       // TRIGGER_USE
    {},                                                                                       // PRIMARY_LIGHT
    {G_FreeEntity, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},  // TIMED_FREE
    {VEH_FirstThink, nullptr, nullptr, VEH_Touch, VEH_Use, VEH_Pain, nullptr, Scr_Vehicle_Die, G_EntInfo,
     VEH_BoneControllers, 0, 0},                                                              // VEHICLE_INIT
    {Scr_Vehicle_think, nullptr, nullptr, VEH_Touch, VEH_Use, VEH_Pain, nullptr, Scr_Vehicle_Die, G_VehicleEntInfo,
     VEH_BoneControllers, 0, 0},                                                              // VEHICLE
    {},                                                                                       // VEHICLE_CORPSE
    {Helicopter_Think, nullptr, nullptr, nullptr, nullptr, Helicopter_Pain, nullptr, Helicopter_Die, nullptr,
     Helicopter_Controller, 0, 0},                                                            // HELICOPTER
    {nullptr, nullptr, nullptr, Touch_Trigger_IKTerrain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0}, // TRIGGER_IK_TERRAIN
    {nullptr, nullptr, nullptr, Touch_Trigger_Mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0}, // TRIGGER_MARK
    {ActorSpawner_Think, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0}, // ACTOR_SPAWNER
    {ZBarrierThink, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0}, // ZBARRIER
};

// Reports the game's static storage to the memory tracker. A source label holds for the
// registrations after it, so a new entry must be placed under the label it belongs to.
void G_RegisterStaticData()
{
    track_set_source_label("g_main");
    track_static_alloc(&level, sizeof(level), "level", TRACK_MISC);
    track_static_alloc(g_clients, sizeof(g_clients), "g_clients", TRACK_MISC);
    track_static_alloc(const_cast<entityHandler_t *>(entityHandlers), sizeof(entityHandlers), "entityHandlers",
                       TRACK_MISC);
    track_static_alloc(g_entinfoNames, sizeof(g_entinfoNames), "g_entinfoNames", TRACK_MISC);
    track_static_alloc(g_sentients, sizeof(g_sentients), "g_sentients", TRACK_MISC);
    Actor_RegisterStatics();
    Path_RegisterStaticMemory();
    Missile_RegisterAttractorStorage();
    track_set_source_label("g_utils");
    EntHandle_RegisterStaticData();
    GScr_RegisterConstStringsStorage();
    G_RegisterHitLocStorage();
    BG_RegisterAnimTables();
    track_set_source_label("g_vehicle");
    GScr_RegisterVehicleMethodStorage();
}

// Game start

static void G_BeginLevelRecord(int levelTime)
{
    // Must come before anything else that writes to the level record, the log handle included. The
    // fields below are the ones whose starting value is not zero or that depend on the caller.
    std::memset(&level, 0, sizeof(level));
    level.initializing = 1;
    // Zero would name a real entity, the first client's slot, so -1 stands for no entity thinking.
    level.currentEntityThink = -1;
    level.scriptPrintChannel = SCRIPT_PRINT_CHANNEL_DEFAULT;
    G_ApplyLevelFog();
    G_InitTurrets();
    // Published as "0 0 0 1": two zero integers, then 0.0 and 1.0, which %g prints without
    // decimals.
    SV_SetConfigstring(CS_SLOW_MOTION, va("%i %i %g %g", 0, 0, 0.0f, 1.0f));
    // Set after the wipe and well before G_OpenGameLog, whose header lines take their time prefix
    // from it.
    level.time = levelTime;
}

static void G_ResetDvarsForGame(int restart, int registerDvars)
{
    // Registration comes first so that the resets below also cover dvars registered here.
    if (registerDvars)
        G_RegisterDvars();
    if (Com_SessionMode_IsZombiesGame())
        Dvar_ResetDvarsWithFlags(DVAR_GAME_INIT_RESET, DVAR_SOURCE_INTERNAL);
    // Cheat dvars go back to their defaults only on a full start with cheats off; a missing
    // sv_cheats counts as off. A restart keeps their values whatever sv_cheats says.
    if (!(sv_cheats && Dvar_GetBool(sv_cheats)) && !restart)
        Dvar_ResetCheatDvars();
}

static void G_LoadGameScripts(int restart, int savegame)
{
    // On a restart the scripts stay loaded, and the entity-class (aitype) scripts that the same
    // entity string names stay bound from the first load (GScr_LoadMapAiTypes); the barrier types
    // are bound again.
    if (restart) {
        // The early return also skips the player animation script and the animation trees. That
        // fits G_InitGame, which clears the animation data only when restart is 0; clearing it on
        // a restart would leave it empty, as nothing here would fill it again.
        GScr_RebuildZBarrierTypes();
        return;
    }
    const PixNamedEventScope label("GScr_LoadScripts");
    if (!G_IsConnectingPaths() && IsFastFileLoad())
        DB_SyncXAssets();
    GScr_LoadCallbacks(SCRIPTINSTANCE_SERVER, savegame);
    G_LoadPlayerAnimScript();
    G_CreateAnimTrees();
}

// Reads the whole info string, changes the one key and writes it back, so the other keys in the
// config string survive.
static void G_SetGameInfoWinner()
{
    char info[MAX_INFO_STRING];
    SV_GetConfigstring(CS_GAME_INFO, info, sizeof(info));
    Info_SetValueForKey(info, "winner", "0");
    SV_SetConfigstring(CS_GAME_INFO, info);
}

// The entity and client arrays, zeroed, attached and handed to the server.
static void G_SetupEntityArrays()
{
    // Wiping comes first: the flag on the ENTITYNUM_NONE slot and the client pointers set below
    // would be lost if the array were zeroed after them.
    Com_ZeroPages(g_entities, sizeof(g_entities));
    g_entities[ENTITYNUM_NONE].flags |= ENTITY_FLAG_WORLD_NONE;
    level.gentities = g_entities;
    // Bounds the loops over clients here and in ExitLevel, and the range check in G_Client. It
    // must not exceed MAX_GENTITY_CLIENTS (18), the size of g_clients.
    level.maxclients = Dvar_GetInt(com_maxclients);
    Com_ZeroPages(g_clients, sizeof(g_clients));
    level.clients = g_clients;
    // The pools are attached to the level record before the calls below that initialise or clear
    // them.
    level.sentients = G_GetSentients();
    level.actors = G_GetActors();
    level.bots = G_GetBots();
    Bot_InitAll();
    Sentient_InitAll();
    Actor_ClearThreatBiasGroups();
    Actor_ClearPool();
    // Entity number and client number are the same for players: entity 3 gets client 3. Slots from
    // maxclients up to 17 keep a null client.
    for (int i = 0; i < level.maxclients; ++i)
        g_entities[i].client = &g_clients[i];
    // Slots 0 to 109 are reserved by the slot map for clients, clones, actors, corpses, vehicles
    // and turrets. With the free list empty, the count starts at 110, the first number of the
    // G_Spawn range.
    level.num_entities = MAX_STATIC_ENTITIES;
    level.firstFreeEnt = nullptr;
    level.lastFreeEnt = nullptr;
    // The server gets base addresses together with record sizes, so it can step through the arrays
    // by stride. It must run after the arrays are zeroed and attached, since the actor pointer is
    // read from the level record.
    SV_SetGameData(g_entities, MAX_STATIC_ENTITIES, sizeof(game_entity_t), g_clients, sizeof(game_client_t),
                   level.actors, G_GetActorSize());
}

// The map's entities and what is set up around them.
static void G_SpawnMap(int restart)
{
    // These subsystems are set up before the entity string is read; the steps that finish paths,
    // vehicle nodes and barriers come after it, once the map's entities exist. Moving a step
    // across G_SpawnEntitiesFromString changes what it finds.
    Avoid_Init();
    PlayerCorpse_Init();
    GlassSv_Init();
    DynEntSv_InitEntities();
    // Editor ids of the previous spawn's objects are forgotten before this spawn registers its own.
    Velmoor_ClearRegisteredObjects();
    Path_Init(restart != 0);
    VP_InitPaths();
    Path_ClearDynamicLinkMaps(restart != 0);
    G_SpawnEntitiesFromString();
    Path_InitDynamicState();
    // Skipped on a restart, as is the one-way link check, which is skipped for zombies and without
    // fast files too.
    if (!restart)
        Path_DropNodesToFloor();
    // Without fast files the links come with the graph after the scripts load.
    if (!restart && !Com_SessionMode_IsZombiesGame() && IsFastFileLoad())
        Path_CheckOneWayLinks();
    Path_BuildParentedListMap();
    Path_FinishSpawning();
    VP_FinishNodes(0);
    {
        const PixNamedEventScope label("G_ZBarrier_FinishSpawningAll");
        G_ZBarrier_FinishSpawningAll();
    }
    Actor_CheckSpawnersInSolid();
    Path_InitGraph();
    // Sent as "1" or "0"; a dvar that does not exist counts as off.
    SV_SetConfigstring(CS_RED_CROSSHAIRS, va("%i", Dvar_IsOnByName("g_redCrosshairs", false) ? 1 : 0));
    Com_Printf(CON_CHANNEL_SERVER, "-----------------------------------\n");
}

// The game-type scripts' start: structs, path nodes, the level and game-type mains.
static void G_StartGameScripts()
{
    // Runs even when g_loadScripts is off, because the early return comes after it.
    G_InitTargets();
    const PixNamedEventScope label("Load Scripts");
    if (!Dvar_IsOnByName("g_loadScripts", true))
        return;
    {
        const PixNamedEventScope structs("Load Structs");
        // The map's structs are spawned before the level and game-type mains run.
        G_SpawnStructs();
    }
    // The actor types have precached their definitions.
    BG_LoadAnimStateDefs(Hunk_AllocAnimStateDefServer);
    // Declared at function level, so the loading scope stays open over all three script steps and
    // the finalizing call and closes on return. The profile labels in the inner braces each end
    // with their own step.
    const ScrLoadingScope loading(SCRIPTINSTANCE_SERVER);
    {
        const PixNamedEventScope game("Load Game");
        // Loading the game type, loading the level script and starting the game type are separate
        // steps, and this order decides which script's code runs first.
        GScr_LoadGameTypeScript();
    }
    {
        const PixNamedEventScope levelScript("Load Level");
        GScr_LoadLevelScript();
    }
    {
        const PixNamedEventScope startup("Startup Gametype");
        GScr_StartupGameType();
    }
    const PixNamedEventScope finalize("Script Finalize Initialization");
    GScr_FinalizeInitialization();
}

// The server side's animation data: cleared at every start but a map restart.
static void G_InitAnimData()
{
    // Only the script part of the animation data is zeroed. The allocator and the data pointer are
    // stored in level_bgs, which G_InitGame has already made current through bgs.
    anim_data_t *data = BG_GetServerAnimData();
    Com_ZeroPages(&data->animScriptData, sizeof(data->animScriptData));
    level_bgs.animData = data;
    level_bgs.animUser = 1;
    level_bgs.animTreeAlloc = Hunk_AllocXAnimServer;
    G_BindAnimScriptSounds(data);
}

// Starts the game in one of three ways. A fresh start loads scripts and animation data; a restart
// keeps those and spawns the map again; a saved game spawns the map, then applies the saved state
// and returns before the scripts' mains. All three share the setup up to G_RestoreVehicleContents,
// and both exits must leave bgs null and the initializing and precache marks cleared.
void G_InitGame(int levelTime, int randomSeed, int restart, int registerDvars, int savegame)
{
    ASSERT(Sys_IsMainThread());
    const PixNamedEventScope label("G_InitGame");
    Com_Printf(CON_CHANNEL_SERVER, "------- Game Initialization -------\n");
    Com_Printf(CON_CHANNEL_SERVER, "gamename: %s\n", "Varnholt\256");
    Com_Printf(CON_CHANNEL_SERVER, "gamedate: %s\n", "Mar 11 2013");
    Endian_Init();
    EntHandle_Init();
    HudElem_Init();
    EntHandle_ClearSentients();
    // Wipes the level record, so any step that stores something in it has to come later.
    G_BeginLevelRecord(levelTime);
    G_InitObjectives();
    Missile_InitAttractors();
    Destructible_InitPool();
    BG_ClearServerPositionHistories();
    G_AntiLagClearCaches();
    Mantle_ClearAnims();
    // The level's scripts register their trees again as their mains run.
    BG_ClearScriptMoverAnimTrees(SCRIPTMOVER_SIDE_SERVER);
    // The game's own generator and the common one are both seeded from the caller's number, so the
    // same seed starts both the same way.
    G_SeedRandom(static_cast<uint32_t>(randomSeed));
    Com_SetRandomSeed(static_cast<uint32_t>(randomSeed));
    G_ResetDvarsForGame(restart, registerDvars);
    SaveGame *save = nullptr;
    // The image is only opened here; its game state is applied by G_LoadGameState near the end,
    // when the entity arrays and the map exist. Without a saved game the pointer stays null and is
    // not read.
    if (savegame)
        G_LoadGame(&save);
    GScr_LoadConsts();
    G_ClearPrecachedLeaderboards();
    G_SetupWeaponDef();
    // Also done at shutdown. The vehicle definitions sit on the level's hunk, so none from an
    // earlier level may stay in use.
    G_ResetVehicleInfos();
    G_InitVehicles();
    VEH_ResetSeatSwitchTimes();
    G_LoadHitLocDamageTable();
    G_ProcessIPBans();
    CM_LinkWorld();
    CM_InitMapRopeCounts();
    // Equal to level.time at this point; it keeps the moment the game started.
    level.startTime = levelTime;
    // A restart keeps the parsed animation script; the rates scripts set are the last game's.
    BG_ResetAnimSpeeds();
    if (Demo_ShouldRecord() && Demo_IsIdle())
        Demo_StartRecording();
    // Seeded a second time with the same number, so random draws made by the setup above do not
    // shift the game's sequence from here on.
    G_SeedRandom(static_cast<uint32_t>(randomSeed));
    // Must follow G_BeginLevelRecord, which would wipe the open handle, and G_ResetDvarsForGame,
    // which may register the dvars it reads.
    G_OpenGameLog();
    Scr_InitSystem(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME);
    Mantle_RegisterAnims(Hunk_AllocXAnimServer);
    // The dvar's domain lets configuration set 0; the game keeps at least one corpse.
    level.actorCorpseCount = std::clamp(Dvar_GetIntByName("ai_corpseCount", MAX_ACTOR_CORPSES), 1, static_cast<int>(MAX_ACTOR_CORPSES));
    BG_CreateDogAnims(Hunk_AllocXAnimServer);
    SpawnSystem_Init(restart == 1);
    G_InitPmoveHandlers();
    // A non-null pointer here would mean that an earlier user did not put it back; the same rule
    // is checked from the other side before each reset below.
    ASSERT(!bgs);
    bgs = &level_bgs;
    // Has to run before G_LoadGameScripts, which loads the player animation script; the wipe would
    // otherwise discard it.
    if (restart == 0)
        G_InitAnimData();
    // The saved-game path skips this and, by returning early, BG_FinalizeClientFields as well, so
    // the two calls stay paired.
    if (!savegame)
        BG_InitClientFields();
    G_LoadGameScripts(restart, savegame);
    G_SetGameInfoWinner();
    // From here level.gentities, level.clients and level.actors are valid; they are null from the
    // wipe of the level record until this call.
    G_SetupEntityArrays();
    BG_LoadPenetrationTables();
    // The precache window: the actor types' precache scripts, the map's spawn and the game scripts'
    // mains up to their first wait.
    level.precacheAllowed = 1;
    // Called with true before the map spawns and with false after the scripts' mains; the
    // saved-game path makes only this first call.
    Actor_SetupTypes(true);
    G_SpawnMap(restart);
    G_RestoreVehicleContents();
    // The script mains are not started for a saved game. This branch therefore repeats the closing
    // steps of the normal path that it needs, and a new closing step there has to be considered
    // here too.
    if (savegame) {
        G_LoadGameState(save, true, save->header.keepConnections != 0);
        ASSERT(bgs == &level_bgs);
        bgs = nullptr;
        level.precacheAllowed = 0;
        level.initializing = 0;
        // Normally done inside G_StartGameScripts, which this path does not reach.
        BG_LoadAnimStateDefs(Hunk_AllocAnimStateDefServer);
        return;
    }
    // Runs inside the precache window: closing the window earlier would shut out whatever the
    // mains precache.
    G_StartGameScripts();
    Path_DisconnectLinksAtLevelStart();
    Actor_SetupTypes(false);
    // The mains have run up to their first wait.
    level.precacheAllowed = 0;
    BG_FinalizeClientFields();
    ASSERT(bgs == &level_bgs);
    bgs = nullptr;
    level.initializing = 0;
    // Saved only after the map spawn and the script mains, so weapons and items registered by
    // either are included.
    SaveRegisteredWeapons();
    SaveRegisteredItems();
    G_PublishPrecachedLeaderboards();
    // A start that is not a restart clears the saved commands first, so commands kept from before
    // reach the replay only on a restart.
    if (!restart)
        Velmoor_ClearSavedCommands();
    Velmoor_ReplaySavedCommands();
}

// Game shutdown

void G_ReleaseLevelString()
{
    // The level record holds no script string of its own: the game's strings go with the script
    // system at shutdown.
}

// The map's scripts with their animation trees and the player animations.
static void G_FreeGameScripts()
{
    // Shared by ShutdownGame and the saved-game unload. The scripts go before the script
    // constants, and the animation trees before both.
    BG_ShutdownEntityAnimStates();
    // The registered script-mover trees go with the scripts' trees.
    BG_ClearScriptMoverAnimTrees(SCRIPTMOVER_SIDE_SERVER);
    // Before the script data that holds the actor corpse slots is cleared.
    G_FreeAnimTrees();
    // The player animations lived on the level's hunk: nothing may read them after it.
    *BG_GetServerAnimData() = anim_data_t{};
    GScr_FreeScripts();
    GScr_FreeConsts();
}

// Tears the game down in an order that matters: entities are freed while the script system still
// runs, and the handle table goes last. With freeScripts at zero the scripts, trees and player
// animation data stay in memory, which is what a restart relies on when it skips loading them.
void ShutdownGame(int freeScripts)
{
    CM_ResetMapConstraints();
    GlassSv_Shutdown();
    Com_Printf(CON_CHANNEL_SERVER, "==== ShutdownGame (%d) ====\n", freeScripts);
    // The handle is zero afterwards, so anything the later steps send to G_LogPrintf is dropped.
    G_CloseGameLog();
    bgs = nullptr;
    G_FreeEntities(true);
    G_ZBarrier_ClearTypes();
    G_ShutdownVehicles();
    Path_CheckNodeUsers();
    Path_Shutdown();
    VP_ShutdownPaths();
    Actor_ShutdownThreatBiasGroups();
    HudElem_DestroyAll();
    BG_ClearServerPositionHistories();
    Mantle_ClearAnims();
    G_ClearMovers();
    GjkCollision_ClearServer();
    G_ClearWeaponRecoilStates();
    G_ClearWeaponViewStates();
    G_ClearTagCache();
    // The system may not be running, in which case both calls are skipped. The clients' persistent
    // script data is released first, while the system that holds it is still up.
    if (Scr_IsSystemRunning(SCRIPTINSTANCE_SERVER)) {
        SV_FreeClientScriptPers();
        Scr_ShutdownSystem(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME, false);
    }
    // The pointer was cleared near the top; it is set again for this one call and cleared straight
    // after, so the assertion in the next G_InitGame holds.
    bgs = &level_bgs;
    BG_ShutdownClientFields();
    bgs = nullptr;
    BG_ClearWeaponDefs();
    // The definitions live on the level's hunk, as the weapons' do.
    G_ResetVehicleInfos();
    if (freeScripts)
        G_FreeGameScripts();
    G_CloseScriptFile();
    // Kept at the end because entity handles are registered with their targets, and the steps
    // above still free entities and other holders of handles.
    EntHandle_Shutdown();
}

void G_UnloadForSavedGame(bool releaseHunk)
{
    // The saved-game load (the only caller) keeps the hunk: the flag asks for nothing more.
    (void)releaseHunk;
    // Frees only the scripts, their constants and the animation data; entities, paths and the log
    // are untouched.
    G_FreeGameScripts();
}

void ExitLevel()
{
    // Fully connected clients drop back to connecting. Slots that are disconnected or already
    // connecting keep their state.
    for (int i = 0; i < level.maxclients; ++i) {
        if (g_clients[i].sess.connected == CON_CONNECTED)
            g_clients[i].sess.connected = CON_CONNECTING;
    }
    G_LogPrintf("ExitLevel: executed\n");
}

// Accessors

static game_client_t *G_Client(int clientNum)
{
    // The casts make a negative number fail the check as well: -1 becomes 4294967295, above any
    // maxclients. While a demo plays the check is waived, so the caller must keep the number
    // within g_clients.
    ASSERT(Demo_IsPlaying() || static_cast<unsigned>(clientNum) < static_cast<unsigned>(level.maxclients));
    return &g_clients[clientNum];
}

// Returns a pointer into the live client record, not a copy: writes through it change the game,
// and the next game start zeroes what it points to.
client_state_t *G_GetClientState(int clientNum)
{
    return &G_Client(clientNum)->sess.cs;
}

// Usable only after G_SetupEntityArrays has set level.actors; before that the pointer is null.
actorState_t *G_GetActorState(int actorNum)
{
    ASSERT(actorNum >= 0 && actorNum < MAX_ACTORS);
    return &level.actors[actorNum].actorState;
}

player_state_t *G_GetPlayerState(int clientNum)
{
    return &G_Client(clientNum)->ps;
}

// The same stride that G_SetupEntityArrays hands to the server with the client array.
int G_GetClientSize()
{
    return sizeof(game_client_t);
}

match_state_t *G_GetMatchState()
{
    return &level.matchState;
}

int G_GetTime()
{
    return level.time;
}

int G_GetClientScore(int clientNum)
{
    return G_Client(clientNum)->sess.cs.score.score;
}

int G_GetClientKills(int clientNum)
{
    return G_Client(clientNum)->sess.cs.score.kills;
}

int G_GetClientAssists(int clientNum)
{
    return G_Client(clientNum)->sess.cs.score.assists;
}

int G_GetClientTeam(int clientNum)
{
    return G_Client(clientNum)->sess.cs.team;
}

// Reads the rank in the session's client state, the one G_SetClientRank writes. The separate rank
// field directly in game_client_t is not involved, and prestige below follows the same pattern.
int G_GetClientRank(int clientNum)
{
    return G_Client(clientNum)->sess.cs.rank;
}

int G_GetClientPrestige(int clientNum)
{
    return G_Client(clientNum)->sess.cs.prestige;
}

void G_SetClientRank(int clientNum, int rank)
{
    // Ranks outside 1 to 256 are ignored and the old rank stays: 0 and 257 change nothing, 256 is
    // stored.
    if (rank >= MIN_CLIENT_RANK && rank <= MAX_CLIENT_RANK)
        G_Client(clientNum)->sess.cs.rank = rank;
}

int G_GetClientArchiveTime(int clientNum)
{
    return G_Client(clientNum)->sess.archiveTime;
}

// Stored as given, with no range check; callers are responsible for the value.
void G_SetClientArchiveTime(int clientNum, int time)
{
    G_Client(clientNum)->sess.archiveTime = time;
}

int G_GetClientBlankStat(int clientNum)
{
    // The same answer for every client: the number is neither used nor checked.
    return 0;
}

// Allocators

void *Hunk_AllocXAnimServer(int size)
{
    // Passed as a callback to the animation code, for example as level_bgs.animTreeAlloc. The
    // three allocators differ only in the name and memory category they report; actor trees are
    // counted under AI, the other two under animation.
    return Hunk_AllocLow(size, "Hunk_AllocXAnimServer", TRACK_ANIMATION);
}

void *Hunk_AllocActorXAnimServer(int size)
{
    return Hunk_AllocLow(size, "Hunk_AllocActorXAnimServer", TRACK_AI);
}

void *Hunk_AllocAnimStateDefServer(int size)
{
    return Hunk_AllocLow(size, "Hunk_AllocAnimStateDefServer", TRACK_ANIMATION);
}
