#pragma once
// Logs the dedicated server in to the online services with its key before the lobby
// connection opens. One bit-packed request proves knowledge of the key without sending it;
// the reply carries a user ticket enciphered under the key's digest, which holds the session
// key, and the opaque LSG ticket the lobby server wants.
//
// Request (147 bits in 19 bytes): the byte 12 as 8 bits (its first bit, 0, is the type-check
// flag), an untagged bit 1, then tagged UInt32s of a random value and the title id, then the
// first 8 bytes of Tiger-192 of the key text. Reply: tagged UInt32 error code; with 700, by type:
// 13 and 11: tagged UInt32 IV seed, the user ticket (1024 bits, enciphered under the key's digest
// or under title key B) and the LSG ticket (1024 bits); 29: the same with the user ticket under
// title key A; 15: the IV seed and one ticket under title key B, kept as the LSG ticket; 21: a
// tagged UInt32 count and that many 64-byte user names. Tickets are enciphered with Triple-DES
// in CBC mode, the IV derived from the IV seed.
#include <cstdint>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdArray.h"
#include "Nimbrel/bdCore/bdBitBuffer.h"
#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdLobby/bdLobbyConnection.h"
#include "Nimbrel/bdLobby/bdLobbyCredentials.h"
#include "Nimbrel/bdLobby/bdLobbyErrorCodes.h"

// The plain text of a user ticket: 128 bytes, little-endian, read field by field.
struct bdUserTicket {
    static constexpr uint32_t SIZE = 128;
    static constexpr uint32_t NAME_SIZE = 64;

    uint32_t m_magic;
    uint8_t m_type;
    uint32_t m_titleID;
    uint32_t m_value1;
    uint32_t m_value2;
    uint64_t m_value3;
    uint64_t m_value4;
    char m_userName[NAME_SIZE];
    uint8_t m_sessionKey[bdLobbyCredentials::SESSION_KEY_SIZE];
    uint8_t m_unused[3];
    uint32_t m_value5;

    bdUserTicket() { reset(); }
    void reset();
    // False when the bytes do not hold a whole ticket.
    bool parse(const uint8_t bytes[SIZE]);
};

class bdAuthService : public bdLobbyConnectionListener, public bdAllocatable {
public:
    enum : int32_t {
        BD_AUTH_IDLE = 0,
        BD_AUTH_CONNECTING = 1,
        BD_AUTH_REQUEST_SENT = 2,
    };
    static constexpr uint8_t KEY_LOGIN_REQUEST = 12;
    static constexpr uint8_t TITLE_TICKET_REPLY = 11;
    static constexpr uint8_t KEY_LOGIN_REPLY = 13;
    static constexpr uint8_t LSG_TICKET_REPLY = 15;
    static constexpr uint8_t PLAIN_TICKET_REPLY = 17;
    static constexpr uint8_t USER_NAMES_REPLY = 21;
    static constexpr uint8_t TITLE_KEY_A_TICKET_REPLY = 29;
    static constexpr uint32_t TITLE_KEY_SIZE = 24;

    struct bdUserName {
        static constexpr uint32_t SIZE = 64;
        // Always terminated: at most 63 characters are kept.
        char m_name[SIZE];
    };

    bdAuthService(uint32_t titleID, const bdAddr &authAddress);
    ~bdAuthService() override;
    bdAuthService(const bdAuthService &) = delete;
    bdAuthService &operator=(const bdAuthService &) = delete;

    // The value a correctly deciphered user ticket starts with; a value of the deployment,
    // agreed with the authentication server.
    static void setTicketMagic(uint32_t magic);
    static uint32_t getTicketMagic();

    // The title's keys of reply types 29 (A), 11 and 15 (B): secrets of the deployment. A reply
    // whose key was never set is refused.
    void setTitleKeyA(const uint8_t key[TITLE_KEY_SIZE]);
    void setTitleKeyB(const uint8_t key[TITLE_KEY_SIZE]);

    // Starts a key login; false while one is under way or without key text.
    bool authorizeWithKey(const char *keyText);
    // Drives the connection and handles the reply; the login state (0 when idle).
    int32_t pump();
    bdLobbyErrorCode getErrorCode() const { return m_errorCode; }
    // Those of the last login that succeeded.
    bdLobbyCredentials *getCredentials() { return &m_credentials; }
    const bdUserTicket &getUserTicket() const { return m_userTicket; }
    // The names of the last user-name reply.
    const bdArray<bdUserName> &getUserNames() const { return m_userNames; }
    int32_t getStatus() const { return m_status; }

    void onConnect(bdReference<bdLobbyConnection> connection) override;
    void onConnectFailed(bdReference<bdLobbyConnection> connection) override;
    void onDisconnect(bdReference<bdLobbyConnection> connection) override;
    bdLobbyErrorCode handleReply(uint8_t replyType, bdReference<bdBitBuffer> reply);

private:
    bool buildRequest(const char *keyText);
    bdLobbyErrorCode handleReplyBody(uint8_t replyType, bdBitBuffer &reply);
    bdLobbyErrorCode handleTicketReply(bdBitBuffer &reply, const uint8_t *key, bdLobbyErrorCode badTicket);
    bdLobbyErrorCode handleTitleKeyATicketReply(bdBitBuffer &reply);
    bdLobbyErrorCode handleLSGTicketReply(bdBitBuffer &reply);
    bdLobbyErrorCode handleUserNamesReply(bdBitBuffer &reply);
    void acceptTicket(const bdUserTicket &ticket, const uint8_t lsgTicket[bdLobbyCredentials::TICKET_SIZE],
                      uint32_t ivSeed);

    bdArray<bdUserName> m_userNames;
    bdReference<bdLobbyConnection> m_connection;
    uint32_t m_titleID;
    bdReference<bdCommonAddr> m_authAddr;
    int32_t m_status = BD_AUTH_IDLE;
    bdReference<bdBitBuffer> m_request;
    bdLobbyCredentials m_credentials;
    bdUserTicket m_userTicket;
    uint8_t m_titleKeyA[TITLE_KEY_SIZE] = {};
    uint8_t m_titleKeyB[TITLE_KEY_SIZE] = {};
    bool m_hasTitleKeyA = false;
    bool m_hasTitleKeyB = false;
    uint8_t m_userKey[bdLobbyCredentials::SESSION_KEY_SIZE] = {};
    bdLobbyErrorCode m_errorCode = BD_NO_ERROR;
};
