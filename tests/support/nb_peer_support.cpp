/*
 * Connects a test peer with the running stack and passes single datagrams between them. Each side
 * knows the other by its own handle, so addresses are always translated to the viewer's side
 * first. nbTest_ConnectPeer does the mapping itself and then drives both ends; sending and
 * receiving are meant for an association that is already open.
 */
#include "support/nb_peer_support.h"

#include <cstring>

#include "nb/nb_net.h"

static bdReference<bdCommonAddr> nbTest_StackAddr()
{
    bdReference<bdCommonAddr> local;
    nbGetLocalCommonAddr(local);
    return local;
}

// Passes the stack's address through its wire form and reads it back relative to the peer's own
// address, which yields the stack as this peer sees it.
bdReference<bdAddrHandle> nbTest_PeerHandleOfStack(bdTestPeer &peer, const bdSecurityID &secID)
{
    uint8_t wire[bdCommonAddr::SERIALIZED_SIZE];
    nbTest_StackAddr()->serialize(wire);
    bdReference<bdCommonAddr> view(new bdCommonAddr());
    view->deserialize(peer.commonAddr(), wire);
    return peer.handleFor(view, secID);
}

bool nbTest_MapPeer(bdTestPeer &peer, const bdSecurityID &secID, const bdSecurityKey &key, netadr_t *adr)
{
    XNKID sessionID;
    std::memcpy(sessionID.ab, secID.ab, sizeof(sessionID.ab));
    XNKEY sessionKey;
    std::memcpy(sessionKey.ab, key.ab, sizeof(sessionKey.ab));
    // The key is registered before the address is converted under the same session id.
    nbRegisterSessionKey(sessionID, sessionKey);
    XNADDR xnaddr;
    peer.serializeAddr(xnaddr.addrBuff);
    return nbXNAddrToNetAdr(&xnaddr, sessionID, adr);
}

bool nbTest_ConnectPeer(bdTestPeer &peer, const bdSecurityID &secID, const bdSecurityKey &key, netadr_t *adr)
{
    if (!nbTest_MapPeer(peer, secID, key, adr))
        return false;
    bdSocketRouter *router = nbGetNetImpl()->getSocketRouter();
    bdReference<bdAddrHandle> stackHandle;
    // Looked up after the mapping, with the peer's address as seen from the stack.
    router->getAddressMap()->findAddrHandle(peer.remoteView(nbTest_StackAddr()), secID, stackHandle);
    const bdReference<bdAddrHandle> peerHandle = nbTest_PeerHandleOfStack(peer, secID);
    // One side can report connected before the other, so both are checked. The stack has to be
    // pumped by hand on each round; a game datagram read here is discarded.
    return bdTest_RunUntil(
        {&peer},
        [&] {
            return router->getStatus(stackHandle) == BD_SOCKET_CONNECTED &&
                   peer.router().getStatus(peerHandle) == BD_SOCKET_CONNECTED;
        },
        [] {
            netadr_t from;
            uint8_t buffer[bdSocketRouter::MAX_DATAGRAM_SIZE];
            nbReceiveFrom(&from, buffer, sizeof(buffer));
            nbNetPump();
        },
        {router->getSocket()});
}

bool nbTest_PeerSend(bdTestPeer &peer, const bdSecurityID &secID, const bdTestBytes &datagram)
{
    // The length prefix has 16 bits, so a datagram may hold at most 65535 bytes.
    const bdTestBytes plaintext = bdTestPacket::Plaintext(static_cast<uint16_t>(datagram.size()), datagram);
    return peer.send(nbTest_PeerHandleOfStack(peer, secID), plaintext) > 0;
}

bdTestBytes nbTest_PeerReceive(bdTestPeer &peer)
{
    bdReference<bdAddrHandle> from;
    bdTestBytes plaintext;
    // Only one receive is tried after the wait. The size check must come before the two length
    // bytes are skipped, and a datagram with no body also gives an empty result.
    if (!bdTest_WaitReadable({&peer.socket()}) || !peer.receive(from, plaintext) || plaintext.size() < 2)
        return {};
    return bdTestBytes(plaintext.begin() + 2, plaintext.end());
}
