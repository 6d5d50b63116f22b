#pragma once
// The recent past of the players: a ring of every player's position and orientation over the
// last 100 server frames (5 s), written after each send pass, answers antilag rewinds; older
// times and delayed views come from the decoded snapshot archive.
#include "bgame/bg_player_state.h"
#include "game/g_client_state.h"
#include "server/server.h"

enum : int {
    CLIENT_POSITION_ARCHIVE_FRAMES = 100,
    // Reasons an entry holds no position for a client (beside its state in the low bits).
    CLIENT_POS_NOT_CONNECTED = 0x10,
    CLIENT_POS_NO_ENTITY = 0x20,
    CLIENT_POS_NOT_LINKED = 0x30,
    CLIENT_POS_NOCLIENT = 0x40,
    CLIENT_POS_NOT_SENT = 0x50,
};

struct clientPositionArchive_t {
    int32_t time;
    uint8_t valid[MAX_CLIENTS];
    uint8_t state[MAX_CLIENTS];
    vec3_t origin[MAX_CLIENTS];
    vec3_t angles[MAX_CLIENTS];
};

// This frame's entry (the send pass, every frame).
void SV_ArchiveClientPositions();
// All players' positions at a past game time; angles with pitch and roll 0.
bool SV_GetClientPositionsAtTime(int time, vec3_t *origins, vec3_t *angles, bool *found);
bool SV_GetClientPositionsFromArchive(int time, vec3_t *origins, vec3_t *angles, bool *found);
bool SV_GetClientPositionsFromSnapshots(int time, vec3_t *origins, vec3_t *angles, bool *found);
// One player's archived view *archiveTime ms ago, its times moved to the present; *archiveTime
// becomes the offset obtained. ps, clientState and origin may be null.
bool SV_GetArchivedClientInfo(int clientNum, bool allowLastFrame, int *archiveTime, player_state_t *ps,
                              client_state_t *clientState, float *origin, int *health, int *otherFlags);
// The position ring is never cleared by the server; tests start it empty.
void SV_ClearClientPositionArchive();
