#pragma once
// The client test harness: the local-client records, the controller layer, the session and lobby
// model (session slots with their ids, addresses and hear masks; the game lobby and the party
// with members, host address and hosting flag; the mute lists) and the client game's own client
// number, all put back to the dedicated server's start state when a harness is made and when it
// ends. The script debug hunk of the program's start is made when none is there, and stays.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "client/client.h"
#include "client_mp/party_data.h"
#include "live/live_session.h"
#include "qcommon/msg.h"
#include "qcommon/net_oob.h"
#include "qcommon/netadr.h"

class LiveTestSignIn;
class StringTableBuilder;

// The client's view of its server's loopback end (port and local network id NS_SERVER).
netadr_t ClientHarness_LoopServerAddress();
// The map has no constant config strings (a fast-file build without its table): the empty
// default table, which the caller keeps, takes its place. The end forgets the tables and
// clears the client's config strings.
void ClientHarness_BeginWithoutConstantConfigStrings(StringTableBuilder *fallback);
void ClientHarness_EndConfigStrings();

// A peer's address for the client side's packets: 10.0.0.last, port 28960, received on the
// server socket.
netadr_t ClientHarness_PeerAddress(uint8_t last);
// Every datagram waiting at a socket's loopback end, whole.
std::vector<std::vector<uint8_t>> ClientHarness_LoopDatagrams(netsrc_t sock);
// Every packet waiting at a socket's loopback end, as text after the leading -1.
std::vector<std::string> ClientHarness_LoopPackets(netsrc_t sock);

// A game state as the server lays it out (raw method byte first, then the game-state command,
// literal config strings: server info, system info, server id 42 at 3; the world blocks by the
// server's own writers), with the faults a test asks for.
struct ClientGameStateSpec {
    const char *mapName = "mp_test";
    int clientNum = 3;
    int afterConfigStrings = -1; // a code written before the end, -1 none
    bool worldBlocks = true;
    const char *mapCenter = nullptr; // config string 13, none when null
    int gameStateValue = 0x1357; // the word after the world blocks
};
void ClientHarness_WriteGameState(msg_t *msg, const ClientGameStateSpec &spec);
// What a parsed server message left, used as the client uses it: every config string read back
// and every held server command tokenised as text from outside.
void ClientHarness_UseParsedMessage(int localClientNum);
// A snapshot command (code 12 onwards) as the server lays it out, delta-coded from the old lists
// to the new ones with the message layer's writers: unchanged entities are left out, records
// missing from the new lists are removed.
struct ClientSnapshotSpec {
    int serverTime = 1000;
    int physicsTime = 1000;
    int deltaByte = 0;
    int flags = 0;
    bool matchDelta = false;
    bool psDelta = false;
    match_state_t oldMatch{};
    match_state_t match{};
    player_state_t oldPs{};
    player_state_t ps{};
    std::vector<entity_state_t> oldEntities;
    std::vector<entity_state_t> entities;
    std::vector<client_state_t> oldClients;
    std::vector<client_state_t> clients;
    std::vector<actorState_t> oldActors;
    std::vector<actorState_t> actors;
    int frameMsec = 50;
    int kilobytes = 3;
    // The server's performance block: changed entities and the kill-camera value.
    int changedEntities = 0;
    int killcam = 0;
};
void ClientHarness_WriteSnapshot(msg_t *msg, const ClientSnapshotSpec &spec);
entity_state_t ClientHarness_Entity(int number, int eType, float x);
client_state_t ClientHarness_ClientState(int clientIndex, int team);
actorState_t ClientHarness_Actor(int actorIndex, int entityNum);
// A config string of the client's store ("" when unset).
std::string ClientHarness_ConfigString(int index);
// A key of an info config string ("" when absent).
std::string ClientHarness_ConfigStringKey(int index, const char *key);

class ClientHarness {
public:
    ClientHarness();
    ~ClientHarness();
    ClientHarness(const ClientHarness &) = delete;
    ClientHarness &operator=(const ClientHarness &) = delete;

    // The controller layer marks the local client as used by the controller.
    void UseLocalClient(int localClientNum, int controllerIndex = 0);
    // Used, active and in the given state (set directly, without the state's log line).
    void ActivateLocalClient(int localClientNum, connstate_t state);
    // The local-client memory as a client build allocates it: both record arrays for every
    // local client.
    void AllocateLocalClients();

    // A session slot with its id, registered flag, address and hear mask.
    void SetSessionUser(SessionData *session, int slot, uint64_t xuid, bool registered, netadr_t address = {},
                        uint32_t hearMask = 0);
    // A joined lobby member.
    PartyMember *AddLobbyMember(PartyData *party, int index, const char *name, uint64_t xuid, netadr_t address = {});
    // The lobby is active, in a party, hosted at the address, by this machine or not.
    void HostLobby(PartyData *party, netadr_t hostAddress, bool weHost);

    // The controller's own mute list.
    void MuteForController(int controllerIndex, std::initializer_list<uint64_t> xuids);
    // The client game's own client number, in client-game records the harness makes unless they
    // exist (-1: the records it made go, as on the dedicated server).
    void SetClientGameClientNum(int clientNum);
    // The controller (0, the only one) signed in through the login to stand-in online
    // services, or signed out; the harness's end signs it out.
    void SignIn(int controllerIndex, bool signedIn);

private:
    void Reset();

    std::unique_ptr<ClientActive[]> m_clients;
    std::unique_ptr<ClientConnection[]> m_connections;
    std::unique_ptr<SessionData> m_savedServerSession;
    bool m_ownsClientGameRecords = false;
    std::unique_ptr<LiveTestSignIn> m_signIn;
};
