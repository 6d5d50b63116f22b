#pragma once
// The online services as a dedicated server meets them, on loopback: the stand-in authentication
// server answers every login (a ticket for the right key, error 716 for any other), and the
// stand-in lobby server greets, announces the connection id and answers every task in order:
// the matchmaking service's hosted sessions (create, update, delete), event records, stats
// writes, the bandwidth test, the storage service's publisher files and the group service's member
// counts; anything else gets
// error 1. What they saw is kept for the test.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/bd_lobby_server.h"

// A hosted session as the lobby server read it from the create and update calls.
struct bdTestHostedSession {
    bdTestBytes hostAddr;
    uint32_t sessionValue = 0;
    uint32_t maxPlayers = 0;
    // What follows the base fields: the game's own 64-bit, block and 32-bit values.
    uint64_t gameSecurityID = 0;
    bdTestBytes keyBlock;
    std::vector<uint32_t> values;
    // The count of the last update (0 before one).
    uint32_t numPlayers = 0;
    int updates = 0;
    bool deleted = false;
    // The id the lobby server gave it.
    uint64_t sessionID = 0;
};

// What the stand-ins expect and answer.
struct bdTestOnlineConfig {
    std::string keyText = bdTestKeys::SERVER_KEY_TEXT;
    uint32_t ticketMagic = bdTestKeys::TICKET_MAGIC;
    uint32_t frameMarker = bdTestKeys::FRAME_MARKER;
    std::string userName = "test-server";
    // The bandwidth test: accepted with these parameters (the upload goes to a UDP socket
    // of the lobby server), or refused.
    bool acceptBandwidthTest = true;
    uint32_t bandwidthPacketSize = 100;
    uint32_t bandwidthPackets = 20;
    uint32_t bandwidthSendMs = 100;
    // The upload the lobby server reports having measured.
    uint32_t measuredUploadBytes = 64000;
    uint32_t measuredUploadMs = 1000;
    // The storage service's publisher files by name; a name it does not hold gets this error.
    std::map<std::string, bdTestBytes> publisherFiles;
    uint32_t missingFileError = 1000;
    // The group service's member counts by group id; a count request is answered with all of them.
    std::map<uint32_t, uint32_t> groupCounts;
};

class bdTestOnlineServices {
public:
    using Config = bdTestOnlineConfig;

    explicit bdTestOnlineServices(const Config &config = Config());
    ~bdTestOnlineServices();
    bdTestOnlineServices(const bdTestOnlineServices &) = delete;
    bdTestOnlineServices &operator=(const bdTestOnlineServices &) = delete;

    // One round of both servers: takes what arrived and answers it.
    void pump();
    // "127.0.0.1:port" of each server, for the identity's "authAddr:" and "lsgAddr:" words.
    std::string authAddress() const;
    std::string lobbyAddress() const;

    bdTestAuthServer &auth() { return m_auth; }
    bdTestLobbyServer &lobby() { return m_lobby; }
    // The server closes the lobby connection (the next one is greeted afresh).
    void closeLobby() { m_lobby.closeClient(); }
    // Logins with the right key answered with a ticket, and those refused.
    int goodLogins() const { return m_goodLogins; }
    int refusedLogins() const { return m_refusedLogins; }
    // Lobby connections that sent their greeting with the ticket of a login.
    int greetings() const { return m_greetings; }
    const std::vector<bdTestHostedSession> &sessions() const { return m_sessions; }
    // Every task in arrival order, as "service/task".
    const std::vector<std::string> &tasks() const { return m_tasks; }
    int count(const std::string &task) const;
    // The payloads of the event records of each recordEventsMixed call: category and bytes.
    struct Event {
        uint32_t category = 0;
        bdTestBytes data;
    };
    const std::vector<Event> &events() const { return m_events; }
    // Test packets the bandwidth test sent.
    int bandwidthPacketsReceived() const { return m_bandwidthPackets; }
    // The verify-string check waits without pumping the servers, so its answer goes out ahead of
    // the request: the value the service gives (0 acceptable). The request is still read and its
    // text kept when the servers are next pumped.
    void answerNextVerifyString(uint32_t value);
    const std::vector<std::string> &verifiedTexts() const { return m_verifiedTexts; }
    // Refuse the next logins (with error 716) whatever the key.
    void refuseLogins(bool refuse) { m_refuseAll = refuse; }

private:
    void pumpAuth();
    void pumpLobby();
    void answer(const bdTestLobbyServer::Request &request);
    void answerMatchmaking(uint8_t task, const bdTestLobbyServer::Request &request);
    void answerEvents(const bdTestLobbyServer::Request &request);
    void answerBandwidth(uint8_t task, const bdTestLobbyServer::Request &request);
    void answerStorage(uint8_t task, const bdTestLobbyServer::Request &request);
    void answerGroupCounts(uint8_t task);
    void sendPlainReply(const bdTestBytes &body);
    void sendReply(uint32_t errorCode, const bdTestBytes &results = {});
    bdTestHostedSession *findSession(uint64_t id);

    Config m_config;
    bdTestAuthServer m_auth;
    bdTestLobbyServer m_lobby;
    int m_bandwidthSocket = -1;
    uint16_t m_bandwidthPort = 0;
    bool m_greeted = false;
    bool m_encrypted = false;
    bool m_refuseAll = false;
    int m_goodLogins = 0;
    int m_refusedLogins = 0;
    int m_greetings = 0;
    int m_bandwidthPackets = 0;
    uint64_t m_nextTransaction = 100;
    uint64_t m_nextSessionID = 0x5E55100000000001ull;
    std::vector<bdTestHostedSession> m_sessions;
    std::vector<std::string> m_tasks;
    std::vector<Event> m_events;
    std::vector<std::string> m_verifiedTexts;
    int m_answersAhead = 0;
};
