#pragma once
// The game's glue over the online library's peer stack: starting and pumping it, game
// datagrams through its socket router, and the platform addresses (XNADDR) of sessions.
#include <cstdint>

#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdCore/bdSecurityID.h"
#include "Nimbrel/bdNet/bdNetImpl.h"
#include "qcommon/net_oob.h"
#include "qcommon/netadr.h"

static_assert(sizeof(XNADDR) == bdCommonAddr::SERIALIZED_SIZE);
static_assert(sizeof(XNKID) == sizeof(bdSecurityID) && sizeof(XNKEY) == sizeof(bdSecurityKey));

// Start states of the peer stack: 3/4 offline started/running, 5/6 online started/running.
enum : int32_t {
    NB_NET_NOT_STARTED = 0,
    NB_NET_STARTED_OFFLINE = 3,
    NB_NET_RUNNING_OFFLINE = 4,
    NB_NET_STARTED_ONLINE = 5,
    NB_NET_RUNNING_ONLINE = 6,
};

// The game port of the datagrams that come through the router.
enum : uint16_t {
    NB_GAME_PORT = 4976,
};

// The longest game datagram: the router's association takes it with its 2-byte protected length
// in front, and refuses 1,264 bytes of plaintext or more.
enum : int {
    NB_MAX_DATAGRAM_SIZE = 1261,
};

bdNetImpl *nbGetNetImpl();
int32_t nbGetNetStartState();
// Start, pump and stop of the peer stack. Each pump drives the socket router once the stack is
// ready and lets go of the address handles no one else holds.
void nbNetStart(bool online);
void nbNetPump();
void nbNetStop();

// One game datagram (at most 1,262 bytes) to the peer whose address handle index is in to.ip,
// through its secured association; the bytes taken, negative on failure (-1 for a peer with no
// handle or no open association).
int nbSendTo(const void *data, int size, netadr_t to);
// One game datagram from any open association: from gets type IP, port 4976 and the sender's
// handle index in ip. -2 when nothing is waiting, -9 when the router is not running, 0 during an
// offline path-connection run. A datagram longer than size is cut and its full length returned.
// Handshake, NAT traversal and QoS datagrams are handled on the way.
int nbReceiveFrom(netadr_t *from, void *buffer, int size);
// The descriptor nbReceiveFrom reads, so a wait can watch it; -1 while the router is not running.
int nbGetReceiveSocket();

// The local common address once the peer stack runs (null before).
void nbGetLocalCommonAddr(bdReference<bdCommonAddr> &localAddr);
// The public IPv4 address (as stored, network order) of the stack's local address record; 0
// while none is known. It does not wait for a starting stack.
uint32_t nbGetLocalPublicIPv4();

// Session keys of peers go into the router's key map (an id keeps its first key; false while the
// router is not running). A peer's XNADDR maps to a game address: loopback for this machine's
// own, else an address handle of the session, whose association the router starts opening.
bool nbRegisterSessionKey(const XNKID &sessionID, const XNKEY &key);
// Whether the running router holds a key for the session id.
bool nbHasSessionKey(const XNKID &sessionID);
// Takes the session's key out of the router, closing the associations that use it.
void nbUnregisterSessionKey(const XNKID &sessionID);
// The common address of the peer a game address names, in its 37-byte form, and its NAT type
// (1 open, 2 moderate, 3 strict; an unknown type counts as strict); false for an address that
// names no peer of the router.
bool nbGetPeerCommonAddr(netadr_t adr, XNADDR *xnaddr, int *natType);
bool nbXNAddrToNetAdr(const XNADDR *xnaddr, const XNKID &sessionID, netadr_t *adr);
// The secure connection to the peer a game address names: pending, established, or none (also
// for an address that names no peer of the running router).
enum : int {
    NB_ADDR_PENDING = 0,
    NB_ADDR_ESTABLISHED = 1,
    NB_ADDR_NONE = 2,
};
int nbNetGetAddrStatus(netadr_t adr);
