#pragma once
// Player methods that steer bots (test clients) from the game-type scripts: goals, buttons, aim,
// threats and predictions, the bot's classes and leaving the game. Each refuses a human player.
#include "clientscript/scr_entity.h"

void PlayerCmd_AddGoal(scr_entref_t entref);
void PlayerCmd_CancelGoal(scr_entref_t entref);
void PlayerCmd_AtGoal(scr_entref_t entref);
void PlayerCmd_HasGoal(scr_entref_t entref);
void PlayerCmd_GetGoal(scr_entref_t entref);
void PlayerCmd_PressUseButton(scr_entref_t entref);
void PlayerCmd_PressAttackButton(scr_entref_t entref);
void PlayerCmd_PressDTPButton(scr_entref_t entref);
void PlayerCmd_PressMelee(scr_entref_t entref);
void PlayerCmd_PressAds(scr_entref_t entref);
void PlayerCmd_AllowAttack(scr_entref_t entref);
void PlayerCmd_ThrowGrenade(scr_entref_t entref);
void PlayerCmd_LookAt(scr_entref_t entref);
void PlayerCmd_ClearLookAt(scr_entref_t entref);
void PlayerCmd_GetLookaheadDist(scr_entref_t entref);
void PlayerCmd_GetLookaheadDir(scr_entref_t entref);
void PlayerCmd_GetThreats(scr_entref_t entref);
void PlayerCmd_PredictPosition(scr_entref_t entref);
void PlayerCmd_BotSightTracePassed(scr_entref_t entref);
void PlayerCmd_BotSetFailsafeNode(scr_entref_t entref);
void PlayerCmd_BotSetDefaultClass(scr_entref_t entref);
void PlayerCmd_BotClassAddItem(scr_entref_t entref);
void PlayerCmd_BotClassAddAttachment(scr_entref_t entref);
void PlayerCmd_BotClassSetWeaponOption(scr_entref_t entref);
void PlayerCmd_BotLeaveGame(scr_entref_t entref);
