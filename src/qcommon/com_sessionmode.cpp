/*
 * Keeps the session mode and the game mode as two words with one bit per mode, and answers
 * questions about the match from them. The Write and Read functions carry each word through a
 * network message, and the readers refuse values that break the rules before storing anything.
 * Game-mode rules depend on the session's online bit, so the session word has to be current before
 * a game-mode word is checked.
 */
#include "qcommon/com_sessionmode.h"

#include "qcommon/com_dvars.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "server/server.h"
#include "game/g_bot.h"
#include "game/g_dvars.h"

int32_t sSessionModeState;
int32_t sGameModeState;

// Indexed by game mode number, so the order must follow the bit positions in sGameModeState.
static const char *const s_gameModeNames[GAMEMODE_COUNT] = {
    "Public Match", "Private Match", "Local Splitscreen", "Wager Match",
    "Basic Training", "Theater", "League Match", "RTS",
};

// The mode is a bit position, not a mask: mode 2 tests the value 4.
bool Com_SessionMode_IsMode(int mode)
{
    return (sSessionModeState & (1 << mode)) != 0;
}

void Com_SessionMode_SetMode(int mode, bool set)
{
    if (set)
        sSessionModeState |= 1 << mode;
    else
        sSessionModeState &= ~(1 << mode);
}

// Clears these four bits one by one instead of zeroing the word, so the zombies bit survives a
// reset.
void Com_SessionMode_ResetModes()
{
    Com_SessionMode_SetMode(SESSIONMODE_ONLINE, false);
    Com_SessionMode_SetMode(SESSIONMODE_PRIVATE, false);
    Com_SessionMode_SetMode(SESSIONMODE_SYSTEMLINK, false);
    Com_SessionMode_SetMode(SESSIONMODE_OFFLINE, false);
}

bool Com_SessionMode_IsOnlineGame()
{
    return Com_SessionMode_IsMode(SESSIONMODE_ONLINE);
}

void Com_SessionMode_SetOnlineGame(bool set)
{
    Com_SessionMode_SetMode(SESSIONMODE_ONLINE, set);
}

bool Com_SessionMode_IsPrivateOnlineGame()
{
    return Com_SessionMode_IsMode(SESSIONMODE_ONLINE) && Com_SessionMode_IsMode(SESSIONMODE_PRIVATE);
}

bool Com_SessionMode_IsPublicOnlineGame()
{
    return Com_SessionMode_IsMode(SESSIONMODE_ONLINE) && !Com_SessionMode_IsMode(SESSIONMODE_PRIVATE);
}

bool Com_SessionMode_IsZombiesGame()
{
    return Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES);
}

// True when every active client is a bot or a loopback player; a single active client with another
// address type makes the game non-local. Without a client array the answer is false.
bool Com_IsLocalZombiesGame()
{
    if (!Com_SessionMode_IsZombiesGame() || !svs.clients)
        return false;
    const int clientCount = com_maxclients ? Dvar_GetInt(com_maxclients) : 0;
    for (int clientNum = 0; clientNum < clientCount; ++clientNum) {
        ASSERT_MSG((unsigned)(clientNum) < (unsigned)(Dvar_GetInt(com_maxclients)),
                   "clientNum doesn't index com_maxclients\n\t%i not in [0, %i)", clientNum,
                   Dvar_GetInt(com_maxclients));
        const server_client_t *client = &svs.clients[clientNum];
        // Slots in other states are skipped before their address is looked at, so a zombies server
        // with no active client still counts as local.
        if (client->header.state != CS_ACTIVE)
            continue;
        const netadrtype_t type = SV_GetClientRemoteAddress(client)->type;
        if (type != NA_BOT && type != NA_LOOPBACK)
            return false;
    }
    return true;
}

// Needs an online session that is neither private nor zombies, and a bot_enemies dvar that exists
// and is above 0.
bool Com_IsPublicOnlineBotGame()
{
    if (Com_SessionMode_IsZombiesGame() || !Com_SessionMode_IsOnlineGame() || Com_SessionMode_IsMode(SESSIONMODE_PRIVATE))
        return false;
    return bot_enemies && Dvar_GetInt(bot_enemies) > 0;
}

void Com_SessionMode_WriteState(msg_t *msg)
{
    // Allows 0 to 254, the same range that Com_SessionMode_ReadState accepts, so a word that
    // passes here is not refused for its range.
    ASSERT(sSessionModeState >= 0 && sSessionModeState < 0xFF);
    MSG_WriteByte(msg, sSessionModeState);
}

// The word comes from the lobby host: a value out of range, or one that would switch the game
// between multiplayer and zombies or go online without leaving offline/system link, is refused
// instead of stored.
bool Com_SessionMode_ReadState(msg_t *msg)
{
    const int newState = MSG_ReadByte(msg);
    if (msg->overflowed || !(newState >= 0 && newState < 0xFF)) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Refused session mode %i from the network\n", newState);
        return false;
    }
    const int zombiesBit = 1 << SESSIONMODE_ZOMBIES;
    const int onlineBit = 1 << SESSIONMODE_ONLINE;
    const int systemLinkBit = 1 << SESSIONMODE_SYSTEMLINK;
    const int offlineBit = 1 << SESSIONMODE_OFFLINE;
    const bool zombiesKept = (sSessionModeState & zombiesBit) == (newState & zombiesBit);
    // The online bit may change only together with the system link or offline bit. Moving from
    // offline to online clears one bit and sets the other, which passes; setting the online bit
    // alone is refused.
    const bool onlineConsistent = (sSessionModeState & onlineBit) == (newState & onlineBit) ||
                                  ((sSessionModeState & systemLinkBit) ^ (newState & systemLinkBit)) ||
                                  ((sSessionModeState & offlineBit) ^ (newState & offlineBit));
    if (!zombiesKept || !onlineConsistent) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Refused session mode %i from the network\n", newState);
        return false;
    }
    // False means either refused or unchanged, so a caller learns from the result just whether the
    // stored word is now different.
    const bool changed = newState != sSessionModeState;
    sSessionModeState = newState;
    return changed;
}

bool Com_GameMode_IsMode(int mode)
{
    return (sGameModeState & (1 << mode)) != 0;
}

// Asserts the rules on the stored word: theater and wager exclude each other, and either needs an
// online session. The checks are skipped while G_IsConnectingPaths holds.
static void Com_GameMode_CheckState()
{
    if (G_IsConnectingPaths())
        return;
    const bool anySet = Com_GameMode_IsMode(GAMEMODE_THEATER);
    ASSERT(!anySet || !Com_GameMode_IsMode(GAMEMODE_WAGER_MATCH));
    if (Com_GameMode_IsMode(GAMEMODE_THEATER))
        ASSERT(Com_SessionMode_IsOnlineGame());
    if (Com_GameMode_IsMode(GAMEMODE_WAGER_MATCH))
        ASSERT(Com_SessionMode_IsOnlineGame());
}

void Com_GameMode_SetMode(int mode, bool set)
{
    // The check runs before the bit changes, so it tests the word left by earlier calls; a bad
    // combination made here shows up at the next call.
    Com_GameMode_CheckState();
    if (set)
        sGameModeState |= 1 << mode;
    else
        sGameModeState &= ~(1 << mode);
}

// Zeroes the whole word without the rule check, since no bits means no rule to break.
void Com_GameMode_ResetModes()
{
    sGameModeState = 0;
}

bool Com_GameMode_IsAnyModeSet()
{
    return sGameModeState != 0;
}

bool Com_GameMode_IsUsingXP()
{
    return Com_GameMode_IsMode(GAMEMODE_PUBLIC_MATCH);
}

// League matches count for stats but not for XP, which Com_GameMode_IsUsingXP limits to public
// matches.
bool Com_GameMode_IsUsingStats()
{
    return Com_GameMode_IsMode(GAMEMODE_PUBLIC_MATCH) || Com_GameMode_IsMode(GAMEMODE_LEAGUE_MATCH);
}

// The lowest set bit wins: with bits 1 and 3 set, a word of 10, the result is "Private Match".
const char *Com_GameMode_GetModeName()
{
    for (int mode = 0; mode < GAMEMODE_COUNT; ++mode) {
        if (Com_GameMode_IsMode(mode))
            return s_gameModeNames[mode];
    }
    return "none";
}

void Com_GameMode_WriteState(msg_t *msg)
{
    // The word must fit in 16 bits, and 0xFFFF itself is excluded to match the reader's range.
    ASSERT(sGameModeState >= 0 && sGameModeState < 0xFFFF);
    MSG_WriteShort(msg, sGameModeState);
}

// Theater and wager matches exclude each other and need an online session: the word the next
// mode change checks must keep them.
static bool Com_GameMode_StateKeepsInvariants(int state)
{
    const bool theater = state & (1 << GAMEMODE_THEATER);
    const bool wager = state & (1 << GAMEMODE_WAGER_MATCH);
    // A word with neither bit passes in any session. Theater alone passes the first half but fails
    // the second unless the session is online.
    return !(theater && wager) && (!(theater || wager) || Com_SessionMode_IsOnlineGame());
}

// The word comes from the lobby host; an out-of-range value, or one that breaks the game-mode
// invariants for the session just read, is refused instead of stored.
bool Com_GameMode_ReadState(msg_t *msg)
{
    int newState = MSG_ReadShort(msg);
    // A word sent as 0x8000 may come back as -32768, and the mask restores 32768. After an
    // overflow the value stays as read, for the warning below.
    if (!msg->overflowed)
        newState &= 0xFFFF; // the word travels unsigned, whatever sign the reader gives it
    // While G_IsConnectingPaths holds, the mode rules are waived as in Com_GameMode_CheckState,
    // but the overflow and range tests still apply.
    if (msg->overflowed || !(newState >= 0 && newState < 0xFFFF) ||
        (!G_IsConnectingPaths() && !Com_GameMode_StateKeepsInvariants(newState))) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Refused game mode %i from the network\n", newState);
        return false;
    }
    const bool changed = newState != sGameModeState;
    sGameModeState = newState;
    return changed;
}
