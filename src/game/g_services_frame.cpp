#include "game/g_services_frame.h"

#include <algorithm>
#include <cstdarg>

#include "bgame/bg_movers.h"
#include "bgame/bg_weapon_load.h"
#include "bgame/bg_weapons.h"
#include "game/actor_corpse.h"
#include "game/g_client_fields.h"
#include "game/g_client_think.h"
#include "qcommon/com_print.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/dvar.h"
#include "game/g_enthandle.h"
#include "game/g_items.h"
#include "game/sentient.h"
#include "game/g_spawn.h"
#include "game/g_weapon_register.h"
#include "server/sv_client_gamestate.h"
#include "server/sv_game.h"
#include "universal/assertive.h"

// Scripts: no entity class brings scripts of its own and no saved record exists.

enum : unsigned int {
    SVF_NOCLIENT = 0x1,
    SVF_HITBOXES = 0x2,
    OTHER_FLAG_IN_PLAY = 0x4,
    OTHER_FLAGS_OUT_OF_PLAY = 0x18,
};

void GScr_LoadScriptsForEntities()
{
}

void Scr_ClearSavedRecordTable()
{
}

bool G_IsHostMigrationStatusSet()
{
    return false;
}

void G_ClearRestartMarker()
{
}

void G_ReleaseClientScriptPers()
{
    // No game-type script keeps a table of the players' persistent records: the clients get
    // fresh ones.
    SV_FreeClientScriptPers();
}

// The systems around the map's entities: none of them is loaded.

void G_ResetMapSystems(int restart)
{
}

void G_FinishMapSpawn(int restart)
{
}

void G_FreeMapSystems()
{
}

// The clients' entity handles: no client keeps a handle.

void G_ClearClientEntityHandles()
{
}

// Clients: their sprint speeds.

float G_ClientSprintSpeed(const game_client_t *client)
{
    return 0.0f;
}

float G_SprintThreshold()
{
    return 0.0f;
}

// Combat and weapons: no turret, vehicle or destructible exists.

bool G_IsGasWeaponActive(const game_entity_t *ent)
{
    return false;
}

void G_GasWeaponFrame(game_entity_t *ent)
{
}

// Paths and the spawn system: no path node or influencer exists.

void G_ResetSentientsActorsAndBots()
{
}

void G_ResetPathNodes()
{
}

void G_ConnectPaths()
{
}

void G_ReleasePathNodeEntityLinks()
{
}

void G_RunLevelSystems()
{
    ActorCorpse_Frame();
}

void G_RunLevelSystemsAfterFrame()
{
}
