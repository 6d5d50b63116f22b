#pragma once
// The game's peer stack (nb) meeting a loopback test peer: the session key registered on both
// sides, the peer's XNADDR mapped to a game address, and the secured association opened by
// running both until each side reports it connected.
#include <cstdint>

#include "qcommon/netadr.h"
#include "support/bd_peer_support.h"

// Registers the session key with the running peer stack and maps the peer's address to a game
// address (adr); the secure connection is then pending. False when the address is refused.
bool nbTest_MapPeer(bdTestPeer &peer, const bdSecurityID &secID, const bdSecurityKey &key, netadr_t *adr);
// The same, then completes the handshake; false when it does not complete.
bool nbTest_ConnectPeer(bdTestPeer &peer, const bdSecurityID &secID, const bdSecurityKey &key, netadr_t *adr);
// The peer's handle for the peer stack's host (under the session id).
bdReference<bdAddrHandle> nbTest_PeerHandleOfStack(bdTestPeer &peer, const bdSecurityID &secID);
// One game datagram from the peer to the peer stack: the 2-byte protected length, then the bytes.
bool nbTest_PeerSend(bdTestPeer &peer, const bdSecurityID &secID, const bdTestBytes &datagram);
// The next game datagram the peer got from the peer stack, without the protected length; empty
// when none came.
bdTestBytes nbTest_PeerReceive(bdTestPeer &peer);
