#pragma once
// Player methods that answer questions about a player: its identifiers, whether it hosts or
// shares a machine, its friends and enemies, what it looks at, whether it talks, its keys and
// gamepad, and the short radar ping.
#include "clientscript/scr_entity.h"

void PlayerCmd_GetGuid(scr_entref_t entref);
void PlayerCmd_GetXuid(scr_entref_t entref);
void PlayerCmd_IsHost(scr_entref_t entref);
void PlayerCmd_IsLocalToHost(scr_entref_t entref);
void PlayerCmd_IsHostForBots(scr_entref_t entref);
void PlayerCmd_IsSplitscreen(scr_entref_t entref);
void PlayerCmd_IsPlayerOnSameMachine(scr_entref_t entref);
void PlayerCmd_PingPlayer(scr_entref_t entref);
void PlayerCmd_GetFriendlies(scr_entref_t entref);
void PlayerCmd_GetEnemies(scr_entref_t entref);
void PlayerCmd_IsLookingAt(scr_entref_t entref);
void PlayerCmd_IsTalking(scr_entref_t entref);
void PlayerCmd_ButtonPressed(scr_entref_t entref);
void PlayerCmd_GamepadUsedLast(scr_entref_t entref);
// The plain name of the key that confirms menus on the gamepad.
void GScr_GetEnterButton();
