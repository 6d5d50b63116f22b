#pragma once
// The multiplayer client builtins of client fields (registration, reads and code callbacks),
// animation state definitions, revive icons and the zombies mystery-box weapon list.
#include <cstdint>

#include "clientscript/scr_entity.h"

struct Material;
struct WeaponVariantDef;

void CScr_RegisterClientField();
void CScr_CodeGetClientField();
void CScr_CodeGetPlayerStateClientField();
void CScr_CodeGetWorldClientField();
void CScr_SetupClientFieldCodeCallbacks();
void CScr_GetClientFieldVersion();
void CScr_GetServerHighestClientFieldVersion();
void CScr_SetupClientFieldAnimSpeedCallbacks();
void CScr_PrecacheAnimStateDef();
void CScr_ScriptModelsUseAnimTree();
void CScr_UseAlternateReviveIcon();
void CScr_SetTeamReviveIcon();
void CScr_ResetZombieBoxWeapons();
void CScr_AddZombieBoxWeapon();

void CScr_ProcessClientFieldsAsIfNew(scr_entref_t entref);

// The client-field set of an entity type; -1 (with a printed line) for a type without one.
int CScr_GetFieldSetForEntityType(int eType);

enum : int {
    CSCR_BOX_WEAPONS = 32,
    CSCR_REVIVE_TEAMS = 10,
};
struct CScrBoxWeapon {
    int32_t modelIndex; // 0: an empty entry
    const WeaponVariantDef *weapon;
    int32_t weaponIndex;
    uint8_t flag;
};
const CScrBoxWeapon *CScr_GetBoxWeapons(int *count);
// Whether the HUD shows its alternate revive icon in place of the default one, and a team's own.
bool CScr_UsesAlternateReviveIcon();
Material *CScr_GetTeamReviveIcon(int team);
// Forgets every team's icon (the materials go with the client game).
void CScr_ClearTeamReviveIcons();
// Back to the start of a level: no box weapons, no team icons, the default revive icon.
void CScr_ResetClientFieldScriptState();

struct ClientFieldChange;

// The client game's effects-editing mode (the dvar createfx set and not "0"), during which client
// fields are neither registered, read nor written.
bool CG_IsCreateFxEnabled();
// A changed client field whose registration named a client script callback. The field's change
// is passed to the client script; nothing more of that hand-over is given, so nothing runs.
void CG_ClientFieldScriptCallback(const ClientFieldChange *change);
