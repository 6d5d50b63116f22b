#pragma once
// The server's online session (g_serverSession): its id and key-exchange key, which secure
// every association of its players with the peer stack's router, and its user slots, one per
// client slot and one more. The lobby host advertises it with the matchmaking service.
#include <cstdint>

#include "qcommon/net_oob.h"
#include "qcommon/netadr.h"

enum : int {
    // Client slots 0..17, then the extra slot.
    SESSION_MAX_USERS = 19,
};

enum : int {
    // The local clients whose voice tests a user slot keeps the time of.
    SESSION_LOCAL_CLIENTS = 1,
};

struct SessionUser {
    bool registered;
    bool privateSlot;
    uint64_t xuid;
    int32_t natType;
    netadr_t address;
    // Bit j: this slot receives voice packets from slot j.
    uint32_t hearMask;
    // Per local client: the time of the last voice connectivity test with this slot.
    int32_t lastVoiceTestTime[SESSION_LOCAL_CLIENTS];
};

// What exists only while the session does.
struct SessionDynamicData {
    // The session exists.
    bool sessionHandle;
    XNKID sessionID;
    XNKEY keyExchangeKey;
    int32_t flags;
    int32_t privateSlots;
    int32_t publicSlots;
};

struct SessionData {
    SessionDynamicData dyn;
    SessionUser users[SESSION_MAX_USERS];
    // Advertised until a script says otherwise; a change of the advertised state or of the
    // users marks the session for an update of its advertisement.
    bool advertised;
    bool updateMarked;
    // The session's own hear mask, reported to the lobby host.
    uint32_t hearMask;
};

extern SessionData g_serverSession;

// Creates the host session when none exists: a fresh id and key from the system's random
// source, no user registered. False when no key could be drawn.
bool Session_CreateHostSession(int flags, int privateSlots, int publicSlots);
// Forgets the session: its key leaves the router, its users are unregistered.
void Session_Delete();
// Whether a session's slot counts differ from the given ones (false while it does not exist),
// and the request that gives it those counts, marking its advertisement for an update.
struct SessionData;
bool Session_IsModifyNeeded(const SessionData *session, int publicSlots, int privateSlots);
void Session_Modify(SessionData *session, int flags, int publicSlots, int privateSlots);

// The session's id and key (zero while no session exists).
void Session_GetKeys(XNKID *id, XNKEY *key);

// The user slots, by client slot (0..17; 18 is the extra slot).
bool Session_IsClientRegistered(int clientNum);
uint64_t Session_GetXuid(int clientNum);
// The id of the slot whether or not it is registered (0 for a slot never used), in the server's
// session or in the given one (0 for no session).
uint64_t Session_GetXuidEvenIfInactive(int clientNum);
uint64_t Session_GetXuidEvenIfInactive(const SessionData *session, int clientNum);
// The slot of the registered user with that id, or -1.
int Session_FindRegisteredUser(uint64_t xuid);
// Whether the controller's user is in the current party (or game lobby) or the server session.
bool Live_IsUserInSession(int controller);
// A lobby's kind of match: in an online or system-link session the party's player limits come
// from the named dvars (either may be null; system-link zombies keeps its maximum), then the
// game-mode word holds that one mode (a mode outside the known ones leaves none).
struct PartyData;
void Live_SetPartyGameMode(PartyData *party, int gameMode, const char *maxPlayersDvar, const char *maxLocalPlayersDvar);
// Whether the user of that id is in the current party, the game lobby or the server session.
bool Live_IsXuidInSession(uint64_t xuid);
// The address under which a slot's user is registered; false when none.
bool Session_GetClientAddress(int clientNum, netadr_t *address);
// Registers a slot's user with the host session (nothing is registered while no session exists).
void Session_RegisterUser(int clientNum, uint64_t xuid, bool privateSlot, int natType, netadr_t address);
void Session_UnregisterUser(int clientNum);
// The registered users.
int Session_CountRegisteredUsers();
// The slot of a session's host: the registered user at the host address of the lobby or party
// the session belongs to while that one is active; slot 0 when none is (and for no session).
int Session_HostNum(const SessionData *session);

void Session_SetAdvertised(bool advertised);
bool Session_IsAdvertised();
// Whether an update is marked, clearing the mark.
bool Session_TakeUpdateMark();

// Text form of a 37-byte platform address (74 hexadecimal digits) into a buffer of at least 75
// bytes; empty for the all-zero record and when the address cannot be read.
void Live_XNADDRToString(const uint8_t *xnaddr, int xnaddrSize, char *buffer, int bufferSize);
// The text of a client's online address record (75 characters) and its NAT type; false when
// none can be built.
bool Live_GetClientAddressText(netadr_t address, char *text, int size, int *natType);

// The server's public IPv4 address from its online address record (0 when unknown).
uint32_t Live_GetLocalPublicIPv4();

// Ends the online session at quit: the match record goes up, the lobby host takes its
// advertisement down, the session goes and the login ends.
void Live_EndSessions();
// What the connection, the drops and the operations ask of the online layer: host delegation is
// not in use, no dedicated leaderboard (none is defined) or group service is reachable and no
// peer connection is released.
bool HostDelegate_IsReady();
void Live_ReleasePeerConnection(netadr_t address);
// The host delegation words ("hd"); the dedicated server delegates to nobody, so they are dropped.
void HostDelegate_HandleMessage(netadr_t from, msg_t *msg);
// The voice module's connectivity bits of the session host; none without a voice session.
unsigned int Voice_GetSessionHostConnectivityBits();
