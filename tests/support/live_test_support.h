#pragma once
// The dedicated server's login in tests: the stand-in online services set up with this
// deployment's values, the identity naming them, and the library's deployment values kept as an
// earlier test left them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/bd_online_services.h"

// The stand-ins as the program's login expects them: its ticket magic and frame marker, the key.
bdTestOnlineConfig LiveTest_ServicesConfig(const std::string &key);
// Reads the identity words naming the stand-ins (quietly) and arms the login.
void LiveTest_StartLogin(const std::string &key, const std::string &serverID, const std::string &authAddress,
                         const std::string &lobbyAddress);

// Steps controller 0's login and the stand-ins until done() holds; false after rounds rounds.
bool LiveTest_PumpUntil(bdTestOnlineServices &services, const std::function<bool()> &done, int rounds = 3000);

// Forgets the fetch of the fast file of the day and the file it handed in, as in a fresh process
// (the zone of the day must not be loading).
void LiveTest_ResetFFOTDFetch();

// Puts the ticket magic and the frame marker back as they were when it was made.
class LiveTestDeploymentGuard {
public:
    LiveTestDeploymentGuard();
    ~LiveTestDeploymentGuard();
    LiveTestDeploymentGuard(const LiveTestDeploymentGuard &) = delete;
    LiveTestDeploymentGuard &operator=(const LiveTestDeploymentGuard &) = delete;

private:
    uint32_t m_ticketMagic;
    uint32_t m_frameMarker;
};

// Controller 0 signed in through the program's own login to stand-in online services on
// loopback while it lives (the identity names them, with the key and server id given); signing
// out, or its end, ends every login as the shutdown does and stops the peer stack the login
// started.
class LiveTestSignIn {
public:
    explicit LiveTestSignIn(const std::string &key = "dedicated-key-of-the-signed-in-tests",
                            const std::string &serverID = "signedin");
    ~LiveTestSignIn();
    LiveTestSignIn(const LiveTestSignIn &) = delete;
    LiveTestSignIn &operator=(const LiveTestSignIn &) = delete;

    bdTestOnlineServices &services() { return *m_services; }
    // Steps the login and the stand-ins until done() holds; false after rounds rounds.
    bool pumpUntil(const std::function<bool()> &done, int rounds = 3000);
    // The events the event log took since the last call, in arrival order, once everything the
    // server recorded before the call has arrived: a marker event recorded after it is answered
    // over the same connection (and is not among them). Signed out, only what arrived.
    std::vector<bdTestOnlineServices::Event> takeEvents();
    void signOut();

private:
    LiveTestDeploymentGuard m_deployment;
    std::unique_ptr<bdTestOnlineServices> m_services;
    bool m_signedIn = false;
    size_t m_takenEvents = 0;
};
