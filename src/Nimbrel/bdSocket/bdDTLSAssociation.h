#pragma once
// One secured association between this host and one remote endpoint over the peer stack's UDP
// socket. The handshake is a cookie exchange with verification tags: Init, InitAck (a signed
// cookie; the responder keeps no state), CookieEcho (the cookie, the initiator's common address
// and public key) and CookieAck (the responder's public key). Both sides then hold a 24-byte key
// from the ECC shared secret and the session key; data travels in Data packets checked against
// a 32-packet replay window.
#include <cstdint>

#include "Nimbrel/bdCore/bdECCKey.h"
#include "Nimbrel/bdCore/bdSequenceNumber.h"
#include "Nimbrel/bdCore/bdSocket.h"
#include "Nimbrel/bdCore/bdStopwatch.h"
#include "Nimbrel/bdSocket/bdAddressMap.h"
#include "Nimbrel/bdSocket/bdDTLSPackets.h"
#include "Nimbrel/bdSocket/bdSecurityKeyMap.h"

// The status of one remote address as the router reports it.
enum bdSocketStatusCode : int32_t {
    BD_SOCKET_IDLE = 0,
    BD_SOCKET_PENDING = 1,
    BD_SOCKET_CONNECTED = 2,
    BD_SOCKET_LOST = 3,
};

class bdDTLSAssociation : public bdAllocatable {
public:
    enum : int32_t {
        BD_DTLS_CLOSED = 0,
        BD_DTLS_INIT_SENT = 1,
        BD_DTLS_COOKIE_ECHOED = 2,
        BD_DTLS_ESTABLISHED = 3,
    };
    static constexpr uint32_t SHARED_KEY_SIZE = 24;
    // Plaintexts of this many bytes or more are refused.
    static constexpr uint32_t MAX_PLAINTEXT_SIZE = 1264;
    static constexpr uint8_t MAX_RETRIES = 5;
    static constexpr float RETRY_SECONDS = 1.0f;
    static constexpr uint32_t COOKIE_LIFETIME_SECONDS = 60;

    bdDTLSAssociation(bdSocket *socket, bdSecurityKeyMap *keyMap, bdECCKey *eccKey, const bdAddr &realAddr,
                      const bdReference<bdAddrHandle> &addrHandle, const bdReference<bdCommonAddr> &localCommonAddr,
                      bdAddressMap *addressMap, float receiveTimeout);
    virtual ~bdDTLSAssociation();
    bdDTLSAssociation(const bdDTLSAssociation &) = delete;
    bdDTLSAssociation &operator=(const bdDTLSAssociation &) = delete;

    // Bytes sent for an established association; -1 before, -6 for 1,264 bytes or more.
    virtual int32_t sendTo(const bdAddr &realAddr, const void *data, uint32_t length, const bdSecurityID &secID);
    // The plaintext length of an accepted Data packet (handleOut then names the peer's handle);
    // -2 for every handshake or error packet and for anything refused. out may be the datagram.
    virtual int32_t receiveFrom(const bdAddr &sender, const void *datagram, uint32_t length,
                                bdReference<bdAddrHandle> &handleOut, void *out, uint32_t outSize);

    // Sends the first Init.
    void connect();
    // Time-outs and retransmissions.
    void pump();
    bdSocketStatusCode getStatus() const;
    bdReference<bdAddrHandle> getAddrHandle() const { return m_addrHandle; }
    int32_t getState() const { return m_state; }

private:
    enum CookieEchoCase : int32_t {
        BD_COOKIE_ECHO_EXPECTED,
        BD_COOKIE_ECHO_A,
        BD_COOKIE_ECHO_B,
    };
    enum EstablishResult : int32_t {
        BD_ESTABLISHED,
        BD_ESTABLISH_NO_KEY,
        BD_ESTABLISH_FAILED,
    };

    void reset();
    void sendInit();
    int32_t handleInit(const bdAddr &sender, const void *datagram, uint32_t length);
    void sendInitAck(const bdAddr &to, const bdDTLSInit &init);
    int32_t handleInitAck(const bdAddr &sender, const void *datagram, uint32_t length);
    void sendCookieEcho(const bdAddr &to);
    bool checkCookieValidity(const bdDTLSInitAck &cookie, const bdAddr &sender) const;
    int32_t handleCookieEcho(const bdAddr &sender, const void *datagram, uint32_t length);
    EstablishResult handleCookieEchoCases(const bdAddr &sender, const bdDTLSCookieEcho &echo,
                                          const bdReference<bdCommonAddr> &peerAddr);
    EstablishResult establish(CookieEchoCase kind, const bdAddr &sender, const bdDTLSCookieEcho &echo,
                              const bdReference<bdCommonAddr> &peerAddr);
    void sendCookieAck(const bdAddr &to);
    int32_t handleCookieAck(const void *datagram, uint32_t length);
    bool calculateSharedKey(const uint8_t *peerPublicKey, const bdSecurityID &secID);
    int32_t sendData(const bdAddr &realAddr, const void *data, uint32_t length, const bdSecurityID &secID);
    int32_t handleData(const void *datagram, uint32_t length, bdReference<bdAddrHandle> &handleOut, void *out,
                       uint32_t outSize);
    void sendError(const bdAddr &to, const bdSecurityID &secID, uint8_t errorType);
    int32_t handleError(const bdAddr &sender, const void *datagram, uint32_t length);
    // Sends a serialised packet; the socket's result, or -1 when it does not serialise.
    int32_t sendPacket(const bdAddr &to, const bdDTLSHeader &packet);
    bdSecurityID getHandleSecID() const;

    bdSocket *m_socket;
    bdSecurityKeyMap *m_keyMap;
    bdECCKey *m_eccKey;
    uint8_t m_sharedKey[SHARED_KEY_SIZE] = {};
    bdAddr m_realAddr;
    bdReference<bdAddrHandle> m_addrHandle;
    int32_t m_state = BD_DTLS_CLOSED;
    bdStopwatch m_receiveTimer;
    bdStopwatch m_initTimer;
    bdStopwatch m_cookieTimer;
    uint8_t m_initTries = 0;
    uint8_t m_cookieTries = 0;
    uint16_t m_localTag = 0;
    uint16_t m_peerTag = 0;
    bdSequenceNumber m_sendSeq;
    bdSequenceNumberWindow m_receiveWindow;
    bdDTLSInitAck m_cookie;
    bdSecurityID m_peerSecID;
    bdReference<bdCommonAddr> m_localCommonAddr;
    bdAddressMap *m_addressMap;
    float m_receiveTimeout;
};
