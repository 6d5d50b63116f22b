#pragma once
// MP methods and functions over entities that are not players: tags and parts of their models,
// local to world coordinates, teams and owners, use-trigger restrictions by team, perk, claim
// and ignored entity, turret arcs and types, face events, the killcam field of view of movers,
// plane spawning and a few small player queries.
#include "clientscript/scr_vm.h"

enum : int {
    // s.lerp.faction.teamAndOwnerIndex: the team in bits 0-3, the owner's client index above.
    FACTION_TEAM_MASK = 0xF,
    FACTION_OWNER_SHIFT = 4,
    FACE_STATE_COUNT = 12,
    KILLCAM_FOV_MAX = 120,
    PERK_INDEX_LIMIT = 255,
    LUI_NOTIFY_COMMAND_SIZE = 256,
};

// A menu event name or parameter: its index among the localized strings (never added); one that
// is not there is a script error.
int G_LUIEventIndex(const char *name);
// The menu notify event of the running call's arguments: 'D', the event's localized-string
// index (0 for an undefined event), the parameter count and each parameter (a localized
// string's index or an integer), each after one space. Bad arguments are script errors.
void G_LUINotifyCommandText(char *text, int size);

// The tag lookup forgets what it remembered (game shutdown: times and entities start anew).
void G_ClearTagCache();

void ScrCmd_GetTagOrigin(scr_entref_t entref);
void ScrCmd_GetTagAngles(scr_entref_t entref);
void ScrCmd_LocalToWorldCoords(scr_entref_t entref);
void ScrCmd_SetRightArc(scr_entref_t entref);
void ScrCmd_SetLeftArc(scr_entref_t entref);
void ScrCmd_SetTopArc(scr_entref_t entref);
void ScrCmd_SetBottomArc(scr_entref_t entref);
void ScrCmd_SendFaceEvent(scr_entref_t entref);
void ScrCmd_SetTurretType(scr_entref_t entref);
void ScrCmd_GetTeam(scr_entref_t entref);
void ScrCmd_GetCorpseAnim(scr_entref_t entref);
void ScrCmd_SetPerkForTrigger(scr_entref_t entref);
void ScrCmd_SetIgnoreEntForTrigger(scr_entref_t entref);
void ScrCmd_ClientClaimTrigger(scr_entref_t entref);
void ScrCmd_ClientReleaseTrigger(scr_entref_t entref);
void ScrCmd_ReleaseClaimedTrigger(scr_entref_t entref);
void ScrCmd_SetTeamForTrigger(scr_entref_t entref);
void ScrCmd_SetExcludeTeamForTrigger(scr_entref_t entref);
void ScrCmd_IsTestClient(scr_entref_t entref);
void ScrCmd_SetOwner(scr_entref_t entref);
void ScrCmd_SetMissileOwner(scr_entref_t entref);
void ScrCmd_SetTurretOwner(scr_entref_t entref);
void ScrCmd_SetTeam(scr_entref_t entref);
void ScrCmd_SetTurretTeam(scr_entref_t entref);
void ScrCmd_MakeUsable(scr_entref_t entref);
void ScrCmd_SetFOVForKillcam(scr_entref_t entref);
void ScrCmd_SetReviveHintString(scr_entref_t entref);
void ScrCmd_SetZombieShrink(scr_entref_t entref);
void ScrCmd_SetZombieName(scr_entref_t entref);
void ScrCmd_GetPregameClass(scr_entref_t entref);
void ScrCmd_LUINotifyEventToSpectators(scr_entref_t entref);
void GScr_SpawnPlane();
void GScr_GetNumParts();
void GScr_GetPartName();
