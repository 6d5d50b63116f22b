#pragma once
// The server message of an accepted sequenced packet: the decompressed command stream, its
// reliable server commands and the game state (config strings, baselines, header words and the
// world blocks), after which the connection moves on to loading.
#include <cstdint>

#include "qcommon/msg.h"

enum : int {
    CL_MESSAGE_BUFFER_SIZE = 65536,
    // The command codes of a server message and of its game state (the world blocks 6 to 9).
    svc_nop = 0,
    svc_gamestate = 1,
    svc_configstring = 2,
    svc_gameinformation = 3,
    svc_baseline = 4,
    svc_dynentstate = 6,
    svc_destructiblestate = 7,
    svc_ropestate = 8,
    svc_glassstate = 9,
    svc_serverCommand = 10,
    svc_snapshot = 12,
    svc_EOF = 14,
    SVC_CODE_COUNT = 15,
    // The entity number of a game state's baseline.
    BASELINE_INDEX_BITS = 10,
};

// Reads every command of the message; a malformed one marks msg overflowed (illegible).
void CL_ParseServerMessage(int localClientNum, msg_t *msg);
void CL_ParseGamestate(int localClientNum, msg_t *msg);
// The six header words; the fourth, the map checksum, is absent from old demo streams.
void CL_ReadGameStateHeader(int localClientNum, msg_t *msg);
void CL_CheckBSPCheckSum(uint32_t serverChecksum);
// Config string 3 as the server id of the active record.
void CL_ReadServerId(int localClientNum);
// The system info (config string 1) into the dvars the server may set.
void CL_ApplySystemInfo(int localClientNum);
// The game state is in: the connection goes to loading.
void CL_DownloadsComplete(int localClientNum);
// Whether a game state's map name may name a file: not empty, no path separators or "..".
bool CL_IsLoadableMapName(const char *mapName);
