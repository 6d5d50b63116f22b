/*
 * Behaves as a match record that does not exist: MatchRecord_Exists is false, the event, counter
 * and combat calls drop their arguments, and the two setters report failure. Callers may use these
 * calls without asking first whether a record exists.
 */
#include "live/live_services_matchrecord.h"

bool MatchRecord_Exists()
{
    return false;
}

void MatchRecord_RecordKillstreakEvent(int, int)
{
}

void MatchRecord_RecordKillstreakEndEvent(int, int)
{
}

void MatchRecord_RecordGameEvent(int, const char *)
{
}

void MatchRecord_RecordKillModifier(int, const char *)
{
}

void MatchRecord_RecordMedal(int, const char *)
{
}

// The reference is not kept, so the caller's loadout may be a temporary.
void MatchRecord_RecordLoadout(int, const MatchRecordLoadout &)
{
}

void MatchRecord_RecordMultikill(int, int)
{
}

void MatchRecord_IncrementPlayerStat(int, const char *, int)
{
}

void MatchRecord_RecordWeaponStat(int, int, uint32_t, const char *, int)
{
}

void MatchRecord_RecordPlayerDeathZombies(int)
{
}

void MatchRecord_RecordPlayerDownZombies(int, uint32_t)
{
}

void MatchRecord_RecordPlayerSpawn(int, int)
{
}

void MatchRecorder_AddHitLocation(int, int)
{
}

void MatchRecorder_AddKill(int, int, const char *, int)
{
}

bool MatchRecord_SetRootInt(const char *, int64_t)
{
    return false;
}

bool MatchRecord_SetPlayerStat(int, const char *, int)
{
    return false;
}
