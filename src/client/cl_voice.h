#pragma once
// Voice between the clients of a lobby session: which peers we can hear (tests "vt" and the
// "ihear"/"canthear" reports to the lobby host), the routes of an outgoing voice packet (direct,
// through a peer or through the host), the capture queue and the "v" packets it becomes, playing
// and relaying received packets, and out-of-band text relayed through peers ("relay").
#include <cstdint>

#include "qcommon/msg.h"
#include "qcommon/netadr.h"

struct SessionData;
struct netchan_t;

enum : int {
    // Session slots that can be voice peers (the session's extra slot never is).
    VOICE_PEER_SLOTS = 18,
    VOICE_ALL_PEERS_MASK = (1 << VOICE_PEER_SLOTS) - 1,
    VOICE_PORT = 4976,
    VOICE_MSG_BUFFER_SIZE = 1260,
    VOICE_MAX_DESTINATIONS = 8,
    VOICE_QUEUE_FRAMES = 10,
    VOICE_FRAME_AREA = 256,
    VOICE_FLUSH_MSEC = 200,
    VOICE_TEST_INTERVAL_MSEC = 15000,
    VOICE_MAX_PACKET_FRAMES = 40,
    // A received frame is 1 to 254 bytes: 255 marks a corrupt packet.
    VOICE_MAX_WIRE_FRAME = 254,
    VOICE_RELAYED_TEXT_SIZE = 1024,
    VOICE_SEND_ATTEMPTS = 3,
    VOICE_PACKET_READ_SIZE = 2048,
    VOICE_PACKET_LINE_SIZE = 1024,
};

// The routes of one outgoing voice packet: per destination slot, the slots whose copy goes in
// the packet sent there; and the destinations in the order they were added.
struct VoiceRoutes {
    uint32_t routes[VOICE_PEER_SLOTS];
    int destinations[VOICE_PEER_SLOTS];
    int count;
};

// Connectivity.
// This local client's own peer slot (its signed-in user's), or -1.
int CL_FindOwnVoiceSlot(const SessionData *session, int localClientNum);
uint32_t CL_GetSameAddressMask(const SessionData *session, netadr_t address, int clientNum);
uint32_t CL_GetHearableMask(const SessionData *session, int clientNum);
uint32_t CL_GetLocalAddressMask(const SessionData *session);
void CL_SetVoiceConnectivity(uint32_t mask, SessionData *session, int localClientNum);
void CL_VoiceLostClient(int localClientNum, SessionData *session, int remoteClient);
void CL_HandleVoiceTest(int localClientNum, netadr_t from, msg_t *msg);
void CL_SendVoiceConnectivityTest(int localClientNum, SessionData *session, int clientNum);
void CL_SendVoiceConnectivityTests(int localClientNum);
// A client state read from a snapshot in an online game: our own slot's bits that the server has
// wrong are corrected with the lobby host; another slot's new bits become its hear mask.
void CL_CheckClientVoiceConnectivity(int localClientNum, int clientNum, const char *name, uint32_t bits);
bool CL_CanHear(const SessionData *session, int from, int to);
// Fills routes (the caller zeroes it) for our slot `us`.
void CL_PlanVoiceRoutes(const SessionData *session, int localClientNum, int us, VoiceRoutes *routes);
int CL_FindVoiceRelay(const SessionData *session, const VoiceRoutes *routes, int us, int target);
int CL_FindGroupRelay(const SessionData *session, const VoiceRoutes *routes, int us, uint32_t mask);
void CL_ForwardRelayedText(int localClientNum, int networkId, int sessionClientNum, const char *text);
void CL_SendRelayedText(SessionData *session, int localClientNum, int relayClient, int clientNum, int networkId,
                        const char *text);
// The console command "voicefail <client>".
void CL_VoiceFail_f();

// Packets.
int CL_VoiceAddPacket(int size, const uint8_t *data);
void CL_VoiceFlush(int localClientNum);
bool CL_IsVoiceCaptureWanted();
// The relay the capture side queues its frames with: voice wanted, the talk key, the queue's
// flush and the queue (all for local client 0).
struct VoiceRelay;
const VoiceRelay *CL_GetVoiceRelay();
void CL_WriteVoicePacket(int localClientNum);
bool CL_SendVoiceToClient(SessionData *session, int localClientNum, int networkId, int clientNum, const msg_t *msg,
                          bool asData);
// "<party digit>canthear <client>" to the host of the party when in one, else of the lobby;
// false when it could not be sent.
bool CL_TellHostCantHear(int localClientNum, int clientNum);
void CL_HandleVoicePacket(int localClientNum, netadr_t from, msg_t *msg);
bool CL_IsTalkerMuted(const SessionData *session, int localClientNum, int talker);
void CL_ToggleMute(int localClientNum, uint64_t xuid);
bool CL_IsClientTalking(const SessionData *session, int localClientNum, int clientNum);
void CL_VoiceFrame(int localClientNum);
// One datagram read on the render thread: true when a voice word ("v", "vt", "relay") took it.
bool CL_VoiceOfferPacket(netadr_t from, msg_t *msg);
// Once a refresh on the render thread: reads the socket, keeps the voice words and hands every
// other datagram to the main thread, then runs the voice frame of local client 0.
void CL_VoiceRenderThreadFrame();
// The client's sends on its channel to the server.
bool CL_Netchan_Transmit(netchan_t *chan, const uint8_t *data, int length);
bool CL_Netchan_TransmitNextFragment(netchan_t *chan);
// Forgets the capture queue, the flush time and the per-second send window.
void CL_VoiceReset();

// The capture queue of local client 0: the frames waiting to be sent and when it last sent.
struct VoiceFrameEntry {
    uint8_t data[VOICE_FRAME_AREA];
    int32_t size;
};
struct VoiceCapture {
    VoiceFrameEntry frames[VOICE_QUEUE_FRAMES];
    int32_t voicePacketCount;
    int32_t lastFlushTime;
};
extern VoiceCapture cl_voiceCapture;
