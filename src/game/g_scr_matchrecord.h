#pragma once
// Player methods that feed the online layer's match record: lives, kill-streak and game events,
// medals, loadouts, counters and the zombies mode's downs and revives. Each records only inside
// its gate (an online session with the server running, by mode).
#include <cstdint>

#include "clientscript/scr_entity.h"

void PlayerCmd_RecordKillstreakEvent(scr_entref_t entref);
void PlayerCmd_RecordKillstreakEndEvent(scr_entref_t entref);
void PlayerCmd_RecordGameEvent(scr_entref_t entref);
void PlayerCmd_RecordKillModifier(scr_entref_t entref);
void PlayerCmd_RecordMedal(scr_entref_t entref);
void PlayerCmd_RecordLoadoutPerksAndKillstreaks(scr_entref_t entref);
void PlayerCmd_RecordMultikill(scr_entref_t entref);
void PlayerCmd_IncrementPlayerStat(scr_entref_t entref);
void PlayerCmd_RecordZombieZone(scr_entref_t entref);
void PlayerCmd_RecordPlayerDeathZombies(scr_entref_t entref);
void PlayerCmd_RecordPlayerDownZombies(scr_entref_t entref);
void PlayerCmd_RecordPlayerReviveZombies(scr_entref_t entref);

// The recording gates.
bool G_MatchRecordOnline();
bool G_MatchRecordOnlineMP();
bool G_MatchRecordOnlineZombies();
// The hash of a down's reason: 5381, then hash * 33 + each character lower-cased; 0 for none.
uint32_t G_MatchRecordReasonHash(const char *text);
