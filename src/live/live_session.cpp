/*
 * Keeps the one host session, g_serverSession: its random id and key, its slot counts and a user
 * table indexed by client number. Session_CreateHostSession has to succeed before
 * Session_RegisterUser accepts anyone, and Session_Delete wipes everything but the advertised
 * flag. Changes to slots, users or advertising set updateMarked, which Session_TakeUpdateMark
 * hands out and clears. Other calls tell who is in the session or a party, which slot is the
 * host's and how a peer address reads as text.
 */
#include "live/live_session.h"

#include <cstring>

#include "Nimbrel/bdPlatform/bdPlatformRandom.h"
#include "client_mp/party_data.h"
#include "client_mp/party_host.h"
#include "live/live_bandwidth.h"
#include "live/live_base.h"
#include "live/live_matchrecord.h"
#include "nb/nb_net.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/net_oob.h"
#include "qcommon/net_oob_reliable.h"
#include "universal/assertive.h"

SessionData g_serverSession = {{}, {}, true, false, 0};

static bool Session_IsUserSlot(const SessionData *session, int clientNum)
{
    return session && clientNum >= 0 && clientNum < SESSION_MAX_USERS;
}

// Null for a client number outside the table. A slot within it is returned even when nobody is
// registered there, so callers test registered themselves.
static SessionUser *Session_User(int clientNum)
{
    return Session_IsUserSlot(&g_serverSession, clientNum) ? &g_serverSession.users[clientNum] : nullptr;
}

bool Session_CreateHostSession(int flags, int privateSlots, int publicSlots)
{
    SessionDynamicData &dyn = g_serverSession.dyn;
    // A repeated call succeeds but ignores its arguments and keeps the running session's id and
    // key; Session_Modify changes the slots of a running session.
    if (dyn.sessionHandle)
        return true;
    bdPlatformRandom *random = bdPlatformRandom::getInstance();
    SessionDynamicData fresh = {};
    // Both draws fill a local copy, so a failure leaves the global session untouched.
    if (!random || !random->getRandomBytes(fresh.sessionID.ab, sizeof(fresh.sessionID.ab)) ||
        !random->getRandomBytes(fresh.keyExchangeKey.ab, sizeof(fresh.keyExchangeKey.ab))) {
        explicit_bzero(&fresh, sizeof(fresh));
        Com_PrintError(CON_CHANNEL_LIVE, "Unable to create the host session: no random key could be drawn\n");
        return false;
    }
    fresh.sessionHandle = true;
    fresh.flags = flags;
    fresh.privateSlots = privateSlots;
    fresh.publicSlots = publicSlots;
    dyn = fresh;
    // The copy holds the key. A plain memset of a variable that is not read again may be optimised
    // away, which explicit_bzero prevents.
    explicit_bzero(&fresh, sizeof(fresh));
    std::memset(g_serverSession.users, 0, sizeof(g_serverSession.users));
    g_serverSession.updateMarked = true;
    return true;
}

bool Session_IsModifyNeeded(const SessionData *session, int publicSlots, int privateSlots)
{
    if (!session)
        return false;
    const SessionDynamicData &dyn = session->dyn;
    return dyn.sessionHandle && (dyn.publicSlots != publicSlots || dyn.privateSlots != privateSlots);
}

// Takes the public slots before the private ones, the reverse of Session_CreateHostSession. Both
// are ints, so the compiler does not notice a swap.
void Session_Modify(SessionData *session, int flags, int publicSlots, int privateSlots)
{
    if (!session || !session->dyn.sessionHandle)
        return;
    SessionDynamicData &dyn = session->dyn;
    dyn.flags = flags;
    dyn.publicSlots = publicSlots;
    dyn.privateSlots = privateSlots;
    session->updateMarked = true;
}

void Session_Delete()
{
    SessionDynamicData &dyn = g_serverSession.dyn;
    // Unregistering needs the session id, so it comes before the wipe.
    if (dyn.sessionHandle)
        nbUnregisterSessionKey(dyn.sessionID);
    explicit_bzero(&dyn, sizeof(dyn));
    std::memset(g_serverSession.users, 0, sizeof(g_serverSession.users));
    g_serverSession.updateMarked = false;
}

void Session_GetKeys(XNKID *id, XNKEY *key)
{
    *id = g_serverSession.dyn.sessionID;
    *key = g_serverSession.dyn.keyExchangeKey;
}

bool Session_IsClientRegistered(int clientNum)
{
    const SessionUser *user = Session_User(clientNum);
    return user && user->registered;
}

uint64_t Session_GetXuid(int clientNum)
{
    const SessionUser *user = Session_User(clientNum);
    return user && user->registered ? user->xuid : 0;
}

uint64_t Session_GetXuidEvenIfInactive(int clientNum)
{
    return Session_GetXuidEvenIfInactive(&g_serverSession, clientNum);
}

// Leaves out the registered test that Session_GetXuid makes. Session_UnregisterUser zeroes the
// slot, so a user removed that way gives 0 here too.
uint64_t Session_GetXuidEvenIfInactive(const SessionData *session, int clientNum)
{
    return Session_IsUserSlot(session, clientNum) ? session->users[clientNum].xuid : 0;
}

static bool Live_IsPartyMember(const PartyData *party, uint64_t xuid)
{
    if (!Party_IsInParty(party))
        return false;
    for (const PartyMember &member : party->members) {
        // A member who is still joining does not count yet.
        if (member.status > PARTY_MEMBER_JOINING && member.xuid == xuid)
            return true;
    }
    return false;
}

bool Live_IsXuidInSession(uint64_t xuid)
{
    // Id 0 stands for no user, so it is refused before the session, the game party and the lobby
    // are searched in turn.
    return xuid && (Session_FindRegisteredUser(xuid) >= 0 || Live_IsPartyMember(&g_partyData, xuid) ||
                    Live_IsPartyMember(&g_lobbyData, xuid));
}

bool Live_IsUserInSession(int controller)
{
    uint64_t xuid = 0;
    Live_GetXuidForController(controller, &xuid);
    return Live_IsXuidInSession(xuid);
}

static bool Live_ReadIntDvar(const char *name, int *value)
{
    const dvar_t *dvar = name ? Dvar_FindByName(name) : nullptr;
    if (!dvar)
        return false;
    *value = Dvar_GetInt(dvar);
    return true;
}

void Live_SetPartyGameMode(PartyData *party, int gameMode, const char *maxPlayersDvar, const char *maxLocalPlayersDvar)
{
    const bool systemLink = Com_SessionMode_IsMode(SESSIONMODE_SYSTEMLINK);
    if (party && (Com_SessionMode_IsOnlineGame() || systemLink)) {
        int value = 0;
        // A system link zombies game keeps its maxPlayers, while the local player limit is still
        // read. A dvar that is not found leaves its field unchanged.
        if (!(systemLink && Com_SessionMode_IsZombiesGame()) && Live_ReadIntDvar(maxPlayersDvar, &value))
            party->maxPlayers = value;
        if (Live_ReadIntDvar(maxLocalPlayersDvar, &value))
            party->maxLocalPlayers = value;
    }
    // The reset happens whatever gameMode is, so a value out of range ends with the modes reset
    // and none set.
    Com_GameMode_ResetModes();
    if (gameMode >= 0 && gameMode < GAMEMODE_COUNT)
        Com_GameMode_SetMode(gameMode, true);
}

int Session_FindRegisteredUser(uint64_t xuid)
{
    if (!xuid)
        return -1;
    for (int i = 0; i < SESSION_MAX_USERS; ++i) {
        if (g_serverSession.users[i].registered && g_serverSession.users[i].xuid == xuid)
            return i;
    }
    return -1;
}

bool Session_GetClientAddress(int clientNum, netadr_t *address)
{
    const SessionUser *user = Session_User(clientNum);
    if (!user || !user->registered)
        return false;
    *address = user->address;
    return true;
}

void Session_RegisterUser(int clientNum, uint64_t xuid, bool privateSlot, int natType, netadr_t address)
{
    SessionUser *user = Session_User(clientNum);
    if (!user || !g_serverSession.dyn.sessionHandle || !xuid)
        return;
    // An id holds one slot: a user that moved to another slot leaves its old one.
    const int previous = Session_FindRegisteredUser(xuid);
    // If id 7 holds slot 2 and registers in slot 5, slot 2 is emptied; otherwise
    // Session_FindRegisteredUser, which returns the lowest match, would still answer 2.
    // Registering again in the same slot only overwrites it.
    if (previous >= 0 && previous != clientNum)
        g_serverSession.users[previous] = {};
    user->registered = true;
    user->privateSlot = privateSlot;
    user->xuid = xuid;
    user->natType = natType;
    user->address = address;
    g_serverSession.updateMarked = true;
}

void Session_UnregisterUser(int clientNum)
{
    SessionUser *user = Session_User(clientNum);
    // A second call for the same slot stops here and sets no update mark. The pending messages are
    // cleared by address, so that happens before the slot is zeroed.
    if (!user || !user->registered)
        return;
    // What is still pending for a member who left would only be resent until it timed out.
    RMsg_ClearClient(user->address);
    *user = {};
    g_serverSession.updateMarked = true;
}

// Finds the party that uses this session, then the registered user at its host address. The result
// 0 is ambiguous: it means the first slot, but also no active party or no match.
int Session_HostNum(const SessionData *session)
{
    const PartyData *party = nullptr;
    if (session && session == g_partyData.session)
        party = &g_partyData;
    else if (session && session == g_lobbyData.session)
        party = &g_lobbyData;
    if (!Party_IsActive(party))
        return 0;
    for (int slot = 0; slot < SESSION_MAX_USERS; ++slot) {
        const SessionUser &user = session->users[slot];
        if (user.registered && NET_CompareBaseAdrIgnoringSource(user.address, party->hostAddress))
            return slot;
    }
    return 0;
}

int Session_CountRegisteredUsers()
{
    int count = 0;
    for (const SessionUser &user : g_serverSession.users)
        count += user.registered ? 1 : 0;
    return count;
}

void Session_SetAdvertised(bool advertised)
{
    // Setting the value it already has leaves the mark alone, so repeated calls do not cause
    // further updates.
    if (g_serverSession.advertised == advertised)
        return;
    g_serverSession.advertised = advertised;
    g_serverSession.updateMarked = true;
}

bool Session_IsAdvertised()
{
    return g_serverSession.advertised;
}

bool Session_TakeUpdateMark()
{
    // Several changes between two calls come out as one mark. It is handed out once, so a second
    // reader would miss it.
    const bool marked = g_serverSession.updateMarked;
    g_serverSession.updateMarked = false;
    return marked;
}

// The all-zero record is no address: the one a peer stack that never ran gives.
void Live_XNADDRToString(const uint8_t *xnaddr, int xnaddrSize, char *buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return;
    // Terminated first, so the early returns below and the all-zero address leave empty text.
    buffer[0] = 0;
    // Asks for two characters per address byte and a terminator: 10 bytes would need 21. A smaller
    // buffer gets empty text, not a cut address.
    if (!xnaddr || xnaddrSize != XNADDR_SIZE || bufferSize < 2 * XNADDR_SIZE + 1)
        return;
    XNADDR address;
    std::memcpy(address.addrBuff, xnaddr, XNADDR_SIZE);
    static const XNADDR NONE = {};
    if (!NET_CompareXNAddr(&address, &NONE))
        NET_XNAddrToString(&address, buffer);
}

bool Live_GetClientAddressText(netadr_t address, char *text, int size, int *natType)
{
    XNADDR xnaddr;
    if (!nbGetPeerCommonAddr(address, &xnaddr, natType))
        return false;
    Live_XNADDRToString(xnaddr.addrBuff, XNADDR_SIZE, text, size);
    // Empty text counts as failure, so an all-zero address or a buffer that is too small gives
    // false although the peer was found. The first character is read here, so text must be a real
    // buffer with a size of at least 1.
    return text[0] != 0;
}

uint32_t Live_GetLocalPublicIPv4()
{
    return nbGetLocalPublicIPv4();
}

void Live_EndSessions()
{
    MatchRecord_End();
    PartyHost_End();
    // Runs before the base layer shuts down, because deleting a live session still calls the
    // network library to unregister its key.
    Session_Delete();
    Live_Bandwidth_Shutdown();
    Live_Base_Shutdown();
}

bool HostDelegate_IsReady()
{
    return true;
}

void Live_ReleasePeerConnection(netadr_t address)
{
}

void HostDelegate_HandleMessage(netadr_t, msg_t *)
{
}

unsigned int Voice_GetSessionHostConnectivityBits()
{
    return 0;
}
