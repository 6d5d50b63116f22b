/*
 * Carries voice chat between session members: it queues compressed microphone frames, chooses who
 * gets a packet directly or through another peer, sends it, and plays or relays what arrives. In
 * the hear masks bit s stands for slot s: session->hearMask is what we hear, users[n].hearMask
 * what slot n hears. Captured frames go from CL_VoiceAddPacket through CL_VoiceFlush and
 * CL_WriteVoicePacket, which plans routes and sends. Received datagrams are drained by
 * CL_VoiceRenderThreadFrame, which then runs the periodic work in CL_VoiceFrame. Connectivity
 * tests and failed sends change the masks, so later plans take other routes.
 */
#include "client/cl_voice.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_player_queries.h"
#include "cgame/cg_shoutcaster.h"
#include "client/cl_dvars.h"
#include "client/cl_input.h"
#include "client/cl_packets.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "nb/nb_net.h"
#include "demo/demo.h"
#include "live/live_base.h"
#include "live/live_players.h"
#include "qcommon/com_utils.h"
#include "qcommon/msg.h"
#include "qcommon/netadr.h"
#include "live/live_session.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob.h"
#include "server/sv_stats.h"
#include "sound/snd_voice_chat.h"
#include "ui/ui_active.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"
#include "win32/win_net.h"
#include "win32/win_threads.h"
#include "win32/win_voice.h"

namespace {

enum : int {
    // Compared with TalkerTeam when a shoutcaster listens: talkers on this team are heard without
    // being listened in to.
    VOICE_TEAM_SHOUTCASTER = 9,
    VOICE_SEND_WINDOW_MSEC = 1000,
    // Degrading starts above this number, so 32 talkers still get full voice and the 33rd switches
    // it on.
    VOICE_DEGRADE_TALKERS = 32,
};

// Picks the network call in SendRaw. Voice frames go out as VOICE_SEND_VOICE, connectivity tests
// and relayed text as VOICE_SEND_DATA, and the short reports to the host as VOICE_SEND_TEXT.
enum VoiceSendKind { VOICE_SEND_TEXT, VOICE_SEND_DATA, VOICE_SEND_VOICE };

// Shared by the connectivity test, the text packets and the voice packets. Each builder starts
// again at its first byte, so a message must be sent before the next one is built. The relay copy
// in CL_HandleVoicePacket has a buffer of its own.
uint8_t s_voiceMsgBuffer[VOICE_MSG_BUFFER_SIZE];
// Sys_Milliseconds time at which the current one-second packet count began; CL_VoicePacketCounter
// moves it on and CL_VoiceReset restarts it.
int s_sendWindowStart;
// The recording level last handed to the microphone (-1: none yet).
int s_appliedMicLevel = -1;

// Looks the dvar up by name on each call, for dvars without a global pointer here. An unknown name
// reads as false.
bool DvarBoolByName(const char *name)
{
    const dvar_t *dvar = Dvar_FindVar(name);
    return dvar && Dvar_GetBool(dvar);
}

bool VoiceDebug()
{
    return xenon_voiceDebug && Dvar_GetBool(xenon_voiceDebug);
}

bool ServerRunning()
{
    return sv_running && Dvar_GetBool(sv_running);
}

bool ShowSend()
{
    return cl_showSend && Dvar_GetBool(cl_showSend);
}

// Unlike the other switches here, a dvar that is not registered yet counts as on.
bool VoiceOn()
{
    return !cl_voice || Dvar_GetBool(cl_voice);
}

// The slot must lie in 0 to 31, since a shift by a negative count or by 32 and more is undefined.
// Callers check the slot first or loop over valid ones. Slot 5 gives 0x20.
uint32_t SlotBit(int slot)
{
    return 1u << slot;
}

bool IsPeerSlot(int slot)
{
    return slot >= 0 && slot < VOICE_PEER_SLOTS;
}

// The range test comes first and guards the array index, so callers may pass the -1 that a failed
// search returns.
bool IsRegistered(const SessionData *session, int slot)
{
    return IsPeerSlot(slot) && session->users[slot].registered;
}

// Relies on the client network ids following NS_CLIENT1 in order, one for each local client.
netsrc_t LocalSocket(int localClientNum)
{
    return static_cast<netsrc_t>(NS_CLIENT1 + localClientNum);
}

// The network id of this local client's connection once its state passes `above`, else id 0.
netsrc_t ConnectionSocket(int localClientNum, connstate_t above)
{
    return CL_GetLocalClientConnectionState(localClientNum) > above ? LocalSocket(localClientNum) : NS_CLIENT1;
}

bool SendRaw(netsrc_t sock, netadr_t to, const uint8_t *data, int size, VoiceSendKind kind)
{
    switch (kind) {
    case VOICE_SEND_TEXT:
        // The print call takes no length, so text must end in a zero byte; size matters for the
        // other two kinds.
        return NET_OutOfBandPrint(sock, to, reinterpret_cast<const char *>(data));
    case VOICE_SEND_DATA:
        return NET_OutOfBandData(sock, to, data, size);
    default:
        return NET_OutOfBandVoiceData(sock, to, data, size);
    }
}

bool SendText(netsrc_t sock, netadr_t to, const char *text)
{
    return SendRaw(sock, to, reinterpret_cast<const uint8_t *>(text), static_cast<int>(std::strlen(text)) + 1,
                   VOICE_SEND_TEXT);
}

// Works on a copy: the session keeps the address and port it was given, while voice goes to the
// same machine on VOICE_PORT.
netadr_t VoiceAddress(const SessionData *session, int slot)
{
    netadr_t adr = session->users[slot].address;
    adr.type = NA_IP;
    adr.port = VOICE_PORT;
    return adr;
}

const char *AddressDigits(netadr_t adr, char *buffer, int size)
{
    snprintf(buffer, size, "%u.%u.%u.%u", adr.ip[0], adr.ip[1], adr.ip[2], adr.ip[3]);
    return buffer;
}

// The party whose host hears our reports: the party while in one, else the lobby.
PartyData *ReportParty()
{
    return Party_IsInParty(&g_partyData) ? &g_partyData : &g_lobbyData;
}

// The digit that leads a party word: 1 for the party, 0 for the lobby.
int PartyDigit(const PartyData *party)
{
    return party == &g_partyData ? 1 : 0;
}

// For the lobby's or the party's session, the member in the slot has joined with an address;
// for any other session only slot 0 passes.
bool IsPartyMemberSlot(const SessionData *session, int slot)
{
    for (const PartyData *party : {&g_lobbyData, &g_partyData}) {
        if (party->session == session && Party_IsActive(party)) {
            const PartyMember &member = party->members[slot];
            return member.status > PARTY_MEMBER_JOINING && member.address.type != NA_BAD &&
                   !NET_IsNullIP(member.address);
        }
    }
    // Also reached when the session belongs to the lobby or the party but that party is not
    // active.
    return slot == 0;
}

// Our voice goes to the slot when the client game's voice filter lets it: in the lobby a
// registered peer away from the loop address that we do not mute, in the match one the talk
// rules allow.
bool IsVoiceRecipient(const SessionData *session, int localClientNum, int slot)
{
    return CG_ShouldSendVoiceTo(session, localClientNum, slot);
}

// Round robin over the peer slots after `us` (us itself last, never visited).
int RoundRobin(int us, int step)
{
    // Starting next to our own slot makes different senders try different peers first, which
    // spreads the relaying. With us at 5, step 0 gives slot 6. Callers stop at step
    // VOICE_PEER_SLOTS - 2, which is the slot before ours, so we are not offered as our own relay.
    return (us + 1 + step) % VOICE_PEER_SLOTS;
}

// A non-zero mask in routes[slot] is what marks the slot as listed, so bits must not be 0, or a
// later call would list the slot twice. Adding 0x10 and then 0x40 for slot 4 leaves one
// destination with mask 0x50.
void AddDestination(VoiceRoutes *routes, int slot, uint32_t bits)
{
    if (!routes->routes[slot])
        routes->destinations[routes->count++] = slot;
    routes->routes[slot] |= bits;
}

// The last entry fills the gap, so order is not kept: removing index 0 from {3, 7, 9} leaves {9,
// 7}. A caller walking the list must look at the same index again. The mask is cleared first,
// while the index still names the removed slot, and a caller that wants to keep those recipients
// has to copy the mask beforehand.
void RemoveDestinationAt(VoiceRoutes *routes, int index)
{
    routes->routes[routes->destinations[index]] = 0;
    routes->destinations[index] = routes->destinations[--routes->count];
}

// Every slot of mask below the client limit hears the candidate.
bool AllHear(const SessionData *session, uint32_t mask, int candidate)
{
    const int maxClients = Com_GetMaxClients();
    for (int slot = 0; slot < maxClients; ++slot) {
        if ((mask & SlotBit(slot)) && !(session->users[slot].hearMask & SlotBit(candidate)))
            return false;
    }
    return true;
}

// The talker's team as the client game knows it (0 before its client info arrives).
int TalkerTeam(int localClientNum, int talker)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    return cgameGlob && talker >= 0 && talker < CG_MAX_CLIENTS ? cgameGlob->clientinfo[talker].team : 0;
}

} // namespace

VoiceCapture cl_voiceCapture;

// ---- Connectivity ----

int CL_FindOwnVoiceSlot(const SessionData *session, int localClientNum)
{
    const int controllerIndex = Com_LocalClient_GetControllerIndex(localClientNum);
    if (!session || !Live_IsSignedIn(controllerIndex))
        return -1;
    const uint64_t xuid = Live_GetXuid(controllerIndex);
    for (int slot = 0; slot < VOICE_PEER_SLOTS; ++slot) {
        if (session->users[slot].registered && session->users[slot].xuid == xuid)
            return slot;
    }
    return -1;
}


// Registered slots behind one address are taken to be reachable together, so proof for one counts
// for its neighbours. If slots 2 and 6 share the address, the result is 0x44. clientNum affects
// the debug text and nothing else.
uint32_t CL_GetSameAddressMask(const SessionData *session, netadr_t address, int clientNum)
{
    uint32_t mask = 0;
    for (int slot = 0; slot < VOICE_PEER_SLOTS; ++slot) {
        if (!session->users[slot].registered ||
            !NET_CompareBaseAdrIgnoringSource(session->users[slot].address, address))
            continue;
        mask |= SlotBit(slot);
        if (!VoiceDebug())
            continue;
        if (slot == clientNum)
            Com_Printf(CON_CHANNEL_VOIP, "We can hear client %i\n", slot);
        else
            Com_Printf(CON_CHANNEL_VOIP, "Assuming we can hear client %i who has the same address as client %i\n",
                       slot, clientNum);
    }
    return mask;
}

// What a packet from clientNum proves we can hear: the client and whoever shares its address. An
// invalid slot gives 0. An unregistered one gives its own bit alone, because its stored address
// cannot be relied on for a comparison.
uint32_t CL_GetHearableMask(const SessionData *session, int clientNum)
{
    if (!IsPeerSlot(clientNum))
        return 0;
    if (!session->users[clientNum].registered)
        return SlotBit(clientNum);
    const uint32_t connectivityBits = CL_GetSameAddressMask(session, session->users[clientNum].address, clientNum);
    // Holds because the slot was found registered just above and its address equals itself.
    ASSERT_MSG(connectivityBits & SlotBit(clientNum), "%s", "(connectivityBits & ( 1 << clientNum ))");
    return connectivityBits;
}

uint32_t CL_GetLocalAddressMask(const SessionData *session)
{
    uint32_t mask = 0;
    for (int slot = 0; slot < VOICE_PEER_SLOTS; ++slot) {
        if (session->users[slot].registered && NET_IsLocalIP(session->users[slot].address))
            mask |= SlotBit(slot);
    }
    return mask;
}

// Replaces our hear mask and reports it to the host. The host, its address neighbours and slots on
// this machine are put back whatever the caller passed, so they cannot be cleared through here.
// With mask 0x8, host slot 0 alone at its address and no local slots, the result is 0x9.
void CL_SetVoiceConnectivity(uint32_t mask, SessionData *session, int localClientNum)
{
    if (VoiceDebug())
        Com_Printf(CON_CHANNEL_VOIP, "Setting voiceconnectivity for us from %i to %i\n", session->hearMask, mask);
    session->hearMask = mask;
    const int host = Session_HostNum(session);
    if (IsRegistered(session, host))
        session->hearMask |= CL_GetHearableMask(session, host);
    session->hearMask |= CL_GetLocalAddressMask(session);
    PartyData *party = ReportParty();
    char text[64];
    // The format is %i followed by the word ihear, so a mask of 9 goes out as "0ihear 9" to the
    // lobby host or "1ihear 9" to the party host.
    snprintf(text, sizeof(text), "%iihear %i", PartyDigit(party), static_cast<int>(session->hearMask));
    SendText(LocalSocket(localClientNum), party->hostAddress, text);
}

// Clears one bit and reports the new mask. If the lost client is the registered host,
// CL_SetVoiceConnectivity sets that bit again.
void CL_VoiceLostClient(int localClientNum, SessionData *session, int remoteClient)
{
    if (!IsPeerSlot(remoteClient))
        return;
    Com_PrintWarning(CON_CHANNEL_VOIP, "Apparently we can't get packets from client %i anymore\n", remoteClient);
    CL_SetVoiceConnectivity(session->hearMask & ~SlotBit(remoteClient), session, localClientNum);
}

// Takes in a mask reported for a client. For another slot the report wins and is stored in that
// user's hearMask, which CL_CanHear uses for routing. For our own slot our value wins: a differing
// report is answered with a correction to the lobby host, and nothing is changed here.
void CL_CheckClientVoiceConnectivity(int localClientNum, int clientNum, const char *name, uint32_t bits)
{
    if (!Com_SessionMode_IsOnlineGame() || !Live_IsSignedIn(Com_LocalClients_GetPrimaryControllerIndex()))
        return;
    SessionData *session = Party_GetActiveSession();
    if (!session || !IsPeerSlot(clientNum))
        return;
    if (clientNum == CL_FindOwnVoiceSlot(session, localClientNum)) {
        if (bits != session->hearMask) {
            Com_Printf(CON_CHANNEL_VOIP,
                       "Correcting server to tell it that our voiceConnectivityBits are %i instead of %i\n",
                       static_cast<int>(session->hearMask), static_cast<int>(bits));
            char text[64];
            snprintf(text, sizeof(text), "%iihear %i", PartyDigit(&g_lobbyData), static_cast<int>(session->hearMask));
            SendText(LocalSocket(localClientNum), g_lobbyData.hostAddress, text);
        }
        return;
    }
    SessionUser &user = session->users[clientNum];
    if (bits == user.hearMask)
        return;
    // The messages wait until the client game is initialised; the mask below is stored either way.
    if (CL_LocalClient_IsCGameInitialized(localClientNum)) {
        if (bits == 0 || bits == SlotBit(Session_HostNum(session))) {
            Com_Printf(CON_CHANNEL_VOIP, "%s cannot talk to anyone but the server\n", name);
        } else {
            Com_Printf(CON_CHANNEL_VOIP, "%i can get packets from ", clientNum);
            const int maxClients = com_maxclients ? Dvar_GetInt(com_maxclients) : VOICE_PEER_SLOTS;
            // The second limit keeps the shift in SlotBit in range when com_maxclients is larger
            // than 32.
            for (int slot = 0; slot < maxClients && slot < 32; ++slot) {
                if (bits & SlotBit(slot))
                    Com_Printf(CON_CHANNEL_VOIP, "%i, ", slot);
            }
            Com_Printf(CON_CHANNEL_VOIP, "\n");
        }
    }
    if (VoiceDebug())
        Com_Printf(CON_CHANNEL_VOIP, "Setting voiceconnectivity for client %i from %i to %i\n", clientNum,
                   static_cast<int>(user.hearMask), static_cast<int>(bits));
    user.hearMask = bits;
}

void CL_VoiceFail_f()
{
    SessionData *session = Party_GetActiveSession();
    // atoi turns text that is not a number into 0, so such an argument reports slot 0 as lost.
    if (session && Cmd_Argc() >= 2)
        CL_VoiceLostClient(0, session, atoi(Cmd_Argv(1)));
}

// The other end of CL_SendVoiceConnectivityTest: the byte after the "vt" word is the sender's own
// slot. An accepted test adds that slot and its address neighbours to what we hear, and the host
// is told at once.
void CL_HandleVoiceTest(int localClientNum, netadr_t from, msg_t *msg)
{
    SessionData *session = Party_GetActiveSession();
    const int talker = MSG_ReadByte(msg);
    if (!IsPeerSlot(talker)) {
        Com_Printf(CON_CHANNEL_VOIP, "Invalid voice packet - talker was %i\n", talker);
        return;
    }
    // A test widens what we hear only when it comes from that member's own machine.
    if (!session || !IsRegistered(session, talker) ||
        !NET_CompareBaseAdrIgnoringSource(session->users[talker].address, from))
        return;
    if (VoiceDebug())
        Com_Printf(CON_CHANNEL_VOIP, "We can hear client %i\n", talker);
    CL_SetVoiceConnectivity(session->hearMask | CL_GetHearableMask(session, talker), session, localClientNum);
}

// Sends "vt" and our slot number to one client, so that its arrival there proves the path from us
// to it. No reply is awaited here.
void CL_SendVoiceConnectivityTest(int localClientNum, SessionData *session, int clientNum)
{
    if (!IsRegistered(session, clientNum)) {
        Com_Printf(CON_CHANNEL_VOIP, "Tried to send a voice connectivity test packet to unregistered client %i\n",
                   clientNum);
        return;
    }
    const int us = CL_FindOwnVoiceSlot(session, localClientNum);
    if (us < 0) {
        if (VoiceDebug())
            Com_Printf(CON_CHANNEL_VOIP,
                       "Deferring sending connectivity test until we know our own client number\n");
        return;
    }
    // Stamped before the address checks, so a client with a zero address is tried again after the
    // test interval and not on each frame.
    session->users[clientNum].lastVoiceTestTime[0] = Sys_Milliseconds();
    const netadr_t to = VoiceAddress(session, clientNum);
    if (NET_IsLocalIP(to))
        return;
    if (NET_IsNullIP(to)) {
        Com_Printf(CON_CHANNEL_VOIP, "Client %i has a zero addr!  Our clientNum is %i\n", clientNum, us);
        return;
    }
    if (VoiceDebug()) {
        char digits[20];
        Com_Printf(CON_CHANNEL_VOIP, "Sending voice connectivity test packet to %s:%i (client %i)\n",
                   AddressDigits(to, digits, sizeof(digits)), VOICE_PORT, clientNum);
    }
    session->users[us].hearMask &= ~SlotBit(clientNum);
    msg_t msg;
    MSG_Init(&msg, s_voiceMsgBuffer, sizeof(s_voiceMsgBuffer));
    MSG_WriteString(&msg, "vt");
    MSG_WriteByte(&msg, us);
    SendRaw(ConnectionSocket(localClientNum, CA_CHALLENGING), to, msg.data, msg.cursize, VOICE_SEND_DATA);
}

// Called once per voice frame; the time stamp in each user spaces the tests out. Slots on this
// machine need no test, and a peer whose transport address is not established yet is passed over
// without a stamp, so it is tested as soon as the transport is ready.
void CL_SendVoiceConnectivityTests(int localClientNum)
{
    SessionData *session = Party_GetActiveSession();
    if (!session || !session->dyn.sessionHandle)
        return;
    const int us = CL_FindOwnVoiceSlot(session, localClientNum);
    if (us < 0) {
        if (VoiceDebug())
            Com_Printf(CON_CHANNEL_VOIP,
                       "Deferring sending connectivity tests until we know our own client number\n");
        return;
    }
    const int now = Sys_Milliseconds();
    const int maxClients = Com_GetMaxClients();
    for (int slot = 0; slot < maxClients; ++slot) {
        const SessionUser &user = session->users[slot];
        if (!user.registered || slot == us || NET_IsLocalIP(user.address) ||
            nbNetGetAddrStatus(user.address) != NB_ADDR_ESTABLISHED)
            continue;
        if (now - user.lastVoiceTestTime[0] > VOICE_TEST_INTERVAL_MSEC)
            CL_SendVoiceConnectivityTest(localClientNum, session, slot);
    }
}

// Asks whether packets from slot from reach slot to. Two joined members of the session's party are
// assumed to reach each other; otherwise the listener's mask decides. The relation has a
// direction: 3 reaching 5 says nothing about 5 reaching 3.
bool CL_CanHear(const SessionData *session, int from, int to)
{
    if (!IsPeerSlot(from) || !IsPeerSlot(to))
        return false;
    if (IsPartyMemberSlot(session, from) && IsPartyMemberSlot(session, to))
        return true;
    return (session->users[to].hearMask & SlotBit(from)) != 0;
}

// Picks the peer that should pass our voice on to target. A target that hears just the host's
// machine gets the host at once. Next come peers that already receive a packet, as using them
// costs no extra one, then other registered peers, then the host. Returns -1 when the host is not
// registered either.
int CL_FindVoiceRelay(const SessionData *session, const VoiceRoutes *routes, int us, int target)
{
    const int host = Session_HostNum(session);
    // Example: a host in slot 0, alone at its address, gives 0x1, and a target whose mask is also
    // 0x1 can be reached through nobody else.
    if (IsRegistered(session, host) && CL_GetHearableMask(session, host) == session->users[target].hearMask)
        return host;
    for (int step = 0; step < VOICE_PEER_SLOTS - 1; ++step) {
        const int slot = RoundRobin(us, step);
        // A peer with three recipients takes no more in this pass, which limits how much one
        // member has to upload for others.
        if (slot != target && routes->routes[slot] && std::popcount(routes->routes[slot]) < 3 &&
            CL_CanHear(session, slot, target))
            return slot;
    }
    for (int step = 0; step < VOICE_PEER_SLOTS - 1; ++step) {
        const int slot = RoundRobin(us, step);
        if (slot != target && IsRegistered(session, slot) && !routes->routes[slot] && CL_CanHear(session, slot, target))
            return slot;
    }
    return IsRegistered(session, host) ? host : -1;
}

// Like CL_FindVoiceRelay, but the peer must be heard by each slot in mask. The first pass tries
// slots that already get a packet, the second other registered slots, and the host is the fallback
// without any check, so the caller must test the result.
int CL_FindGroupRelay(const SessionData *session, const VoiceRoutes *routes, int us, uint32_t mask)
{
    for (const bool destinations : {true, false}) {
        for (int step = 0; step < VOICE_PEER_SLOTS - 1; ++step) {
            const int slot = RoundRobin(us, step);
            // Skips slots of the wrong kind for this pass, and the slot that is itself the sole
            // recipient, which cannot relay to itself.
            if ((routes->routes[slot] != 0) != destinations || mask == SlotBit(slot))
                continue;
            if ((destinations || IsRegistered(session, slot)) && AllHear(session, mask, slot))
                return slot;
        }
    }
    return Session_HostNum(session);
}

// First step of the plan: recipients that hear us become destinations with their own bit, the rest
// are collected in needRelay. It must finish before relays are chosen, because CL_FindVoiceRelay
// prefers slots that are already destinations.
static void CL_ClassifyVoiceRecipients(const SessionData *session, int localClientNum, int us, VoiceRoutes *routes,
                                       uint32_t *needRelay)
{
    for (int slot = 0; slot < VOICE_PEER_SLOTS; ++slot) {
        if (slot == us || !IsVoiceRecipient(session, localClientNum, slot))
            continue;
        if (VoiceDebug())
            Com_Printf(CON_CHANNEL_VOIP, "Client %i (XUID %llx) can hear us\n", slot,
                       static_cast<unsigned long long>(session->users[slot].xuid));
        if (CL_CanHear(session, us, slot))
            AddDestination(routes, slot, SlotBit(slot));
        else
            *needRelay |= SlotBit(slot);
    }
}

// Gives each remaining recipient to a relay. Example: slot 4 hears us and has mask 0x10, slot 7
// hears just slot 4. Slot 7 is added to slot 4's mask, which becomes 0x90, and one packet serves
// both.
static void CL_RouteThroughRelays(const SessionData *session, int us, VoiceRoutes *routes, uint32_t needRelay)
{
    for (int slot = 0; slot < VOICE_PEER_SLOTS; ++slot) {
        if (!(needRelay & SlotBit(slot)))
            continue;
        const int relay = CL_FindVoiceRelay(session, routes, us, slot);
        if (IsRegistered(session, relay) && relay != us) {
            if (VoiceDebug())
                Com_Printf(CON_CHANNEL_VOIP,
                           "Can't send packets to XUID %llx (client %i) directly, we can ask %llx (client %i) to send it for us\n",
                           static_cast<unsigned long long>(session->users[slot].xuid), slot,
                           static_cast<unsigned long long>(session->users[relay].xuid), relay);
            // If the relay is not a recipient itself, its own bit stays clear, and it passes the
            // voice on without playing it.
            AddDestination(routes, relay, SlotBit(slot));
        } else {
            Com_Printf(CON_CHANNEL_VOIP, "We have no route to client %i.  We'll try to blindly fire off the packet\n",
                       slot);
            // Without a usable relay the slot gets a direct copy after all: its mask may be out of
            // date, and leaving it out would silence it for certain.
            AddDestination(routes, slot, SlotBit(slot));
        }
    }
}

// Folds destinations that carry only their own copy into relays already in the list.
static void CL_MergeSingleDestinations(const SessionData *session, int us, VoiceRoutes *routes)
{
    int index = 0;
    for (int step = 0; step < VOICE_PEER_SLOTS && routes->count > VOICE_MAX_DESTINATIONS && index < routes->count;
         ++step) {
        const int entry = routes->destinations[index];
        // Slot 0 and destinations that already carry voice for someone else are left alone in this
        // pass.
        if (entry == 0 || routes->routes[entry] != SlotBit(entry)) {
            ++index;
            continue;
        }
        const int relay = CL_FindVoiceRelay(session, routes, us, entry);
        if (relay < 0) {
            Com_Printf(CON_CHANNEL_VOIP, "We have no way of talking to clientNum %i\n", entry);
            ++index;
            continue;
        }
        // The relay must already be a destination. Moving the entry to a new one would swap one
        // packet for another and save nothing.
        if (!IsRegistered(session, relay) || relay == us || relay == entry || !routes->routes[relay]) {
            ++index;
            continue;
        }
        if (VoiceDebug())
            Com_Printf(CON_CHANNEL_VOIP, "Asking client %i to relay it to %i\n", relay, entry);
        // Must come before the removal, which clears the entry's mask. The index stays put
        // afterwards because the last destination has moved into this place.
        routes->routes[relay] |= routes->routes[entry];
        RemoveDestinationAt(routes, index);
    }
}

// Folds destinations of one or two recipients into a destination all of them hear.
static void CL_MergeSmallDestinations(const SessionData *session, int us, VoiceRoutes *routes)
{
    int index = 0;
    for (int step = 0; step < VOICE_PEER_SLOTS && routes->count > VOICE_MAX_DESTINATIONS && index < routes->count;
         ++step) {
        const int entry = routes->destinations[index];
        const uint32_t mask = routes->routes[entry];
        // Larger groups stay where they are; it is rarer for one peer to be heard by all of their
        // members.
        if (std::popcount(mask) > 2) {
            ++index;
            continue;
        }
        const int relay = CL_FindGroupRelay(session, routes, us, mask);
        if (!IsPeerSlot(relay) || relay == us || relay == entry || !routes->routes[relay]) {
            ++index;
            continue;
        }
        if (VoiceDebug()) {
            Com_Printf(CON_CHANNEL_VOIP, "Asking client %i to relay a voice packet to ", relay);
            for (int slot = 0; slot < VOICE_PEER_SLOTS; ++slot) {
                if (mask & SlotBit(slot))
                    Com_Printf(CON_CHANNEL_VOIP, "client %i, ", slot);
            }
            Com_Printf(CON_CHANNEL_VOIP, "\n");
        }
        // Adds the one or two recipients to the relay's mask before the entry is removed. The
        // relay then lists them in its packet and passes the frames on.
        routes->routes[relay] |= mask;
        RemoveDestinationAt(routes, index);
    }
}

// What still does not fit goes through the host.
static void CL_MergeIntoHost(const SessionData *session, int us, VoiceRoutes *routes)
{
    const int host = Session_HostNum(session);
    if (!IsPeerSlot(host) || host == us)
        return;
    while (routes->count > VOICE_MAX_DESTINATIONS) {
        const int last = routes->destinations[routes->count - 1];
        // Taking the host out and adding it back would leave the count as it was, and the loop
        // would not end.
        if (last == host)
            break;
        if (VoiceDebug())
            Com_Printf(CON_CHANNEL_VOIP,
                       "We are sending too many packets to too many people (%i peers currently), so asking the server to send the packet to client %i\n",
                       routes->count, last);
        const uint32_t mask = routes->routes[last];
        RemoveDestinationAt(routes, routes->count - 1);
        AddDestination(routes, host, mask);
    }
}

// Fills routes, which must arrive zeroed, with at most one entry per slot; each entry's mask names
// who should hear the packet sent there. The merging steps run from the least to the most costly
// for other peers, and each runs only while there are more than VOICE_MAX_DESTINATIONS entries.
void CL_PlanVoiceRoutes(const SessionData *session, int localClientNum, int us, VoiceRoutes *routes)
{
    ASSERT(IsPeerSlot(us));
    uint32_t needRelay = 0;
    CL_ClassifyVoiceRecipients(session, localClientNum, us, routes, &needRelay);
    CL_RouteThroughRelays(session, us, routes, needRelay);
    if (routes->count > VOICE_MAX_DESTINATIONS)
        CL_MergeSingleDestinations(session, us, routes);
    if (routes->count > VOICE_MAX_DESTINATIONS)
        CL_MergeSmallDestinations(session, us, routes);
    if (routes->count > VOICE_MAX_DESTINATIONS)
        CL_MergeIntoHost(session, us, routes);
}

// ---- Relayed text ----

static bool CL_BuildTextPacket(msg_t *msg, const char *first, const char *second)
{
    MSG_Init(msg, s_voiceMsgBuffer, sizeof(s_voiceMsgBuffer));
    MSG_WriteString(msg, first);
    if (second)
        MSG_WriteString(msg, second);
    return !msg->overflowed;
}

// Past CA_LOADING our own connection's id is used; before that the id the caller was given stands.
static netsrc_t RelaySocket(int localClientNum, int networkId)
{
    return CL_GetLocalClientConnectionState(localClientNum) > CA_LOADING ? LocalSocket(localClientNum)
                                                                        : static_cast<netsrc_t>(networkId);
}

// Wraps the text in a "relay N" message, where N is the final receiver, and sends it to the relay.
// For client 7 the first string is "relay 7" and the second the text itself.
void CL_SendRelayedText(SessionData *session, int localClientNum, int relayClient, int clientNum, int networkId,
                        const char *text)
{
    Com_Printf(CON_CHANNEL_VOIP, "Sending a relayed packet to client %i through relay client %i\n", clientNum,
               relayClient);
    char word[32];
    snprintf(word, sizeof(word), "relay %i", clientNum);
    msg_t msg;
    if (!CL_BuildTextPacket(&msg, word, text))
        return;
    // CL_SendVoiceToClient also returns true for packets it drops on purpose, so a rate limit or a
    // bandwidth block ends the attempts.
    for (int attempt = 0; attempt < VOICE_SEND_ATTEMPTS; ++attempt) {
        if (CL_SendVoiceToClient(session, localClientNum, RelaySocket(localClientNum, networkId), relayClient, &msg,
                                 true))
            break;
    }
}

// The first hop towards the destination: ourselves when it hears us, else a registered peer it
// hears, else ourselves blindly.
static int CL_FindTextRoute(const SessionData *session, int us, int clientNum)
{
    if (CL_CanHear(session, us, clientNum))
        return us;
    for (int step = 0; step < VOICE_PEER_SLOTS - 1; ++step) {
        // The target is not excluded here. If its own mask contains its own bit it can be
        // returned, and CL_ForwardRelayedText then treats the route as a direct send.
        const int slot = RoundRobin(us, step);
        if (IsRegistered(session, slot) && CL_CanHear(session, slot, clientNum))
            return slot;
    }
    Com_Printf(CON_CHANNEL_VOIP,
               "We have no route to get a packet from us to client %i.  We'll try to blindly fire off the packet ourself\n",
               clientNum);
    return us;
}

// Sends a text message to a session member, directly or by way of one relay. Nothing goes out
// during demo playback, for an invalid slot, or before we know our own slot; that last test also
// covers a missing session, for which the slot search returns -1.
void CL_ForwardRelayedText(int localClientNum, int networkId, int sessionClientNum, const char *text)
{
    if (!IsPeerSlot(sessionClientNum) || Demo_IsPlaying())
        return;
    // The member's network id comes from the lobby's table: only the five local ids are sockets.
    if (networkId < NS_CLIENT1 || networkId > NS_SERVER)
        return;
    SessionData *session = Party_GetActiveSession();
    const int us = CL_FindOwnVoiceSlot(session, localClientNum);
    if (us < 0)
        return;
    const int route = CL_FindTextRoute(session, us, sessionClientNum);
    if (route != us && route != sessionClientNum) {
        CL_SendRelayedText(session, localClientNum, route, sessionClientNum, networkId, text);
        return;
    }
    Com_Printf(CON_CHANNEL_VOIP, "Sending an OOB packet directly to client %i\n", sessionClientNum);
    msg_t msg;
    // A message to ourselves ends here without being sent.
    if (!CL_BuildTextPacket(&msg, text, nullptr) || sessionClientNum == us)
        return;
    for (int attempt = 0; attempt < VOICE_SEND_ATTEMPTS; ++attempt) {
        if (CL_SendVoiceToClient(session, localClientNum, RelaySocket(localClientNum, networkId), sessionClientNum,
                                 &msg, true))
            break;
    }
    if (ShowSend())
        Com_Printf(CON_CHANNEL_CLIENT, "oob: %i\n", msg.cursize);
}

// ---- Sending ----

// The sent-packet counter counts per second: a new window starts it again.
static int32_t *CL_VoicePacketCounter(int localClientNum)
{
    LocalClientState *lc = CL_GetLocalClientState(localClientNum);
    const int now = Sys_Milliseconds();
    if (now - s_sendWindowStart >= VOICE_SEND_WINDOW_MSEC || now - s_sendWindowStart < 0) {
        s_sendWindowStart = now;
        lc->voicePacketsSent = 0;
    }
    return &lc->voicePacketsSent;
}

// A running server has a limit of its own. If the dvar is not registered, 100 packets per second
// applies.
static int CL_VoicePacketLimit()
{
    const dvar_t *limit = ServerRunning() ? xenon_maxVoicePacketsPerSecForServer
                                                                  : xenon_maxVoicePacketsPerSec;
    return limit ? Dvar_GetInt(limit) : 100;
}

// The slot's platform address: in the game the one the server listed for the client, before
// that (or when the server listed none) the lobby member's.
static const XNADDR &CL_SlotPlatformAddress(int clientNum)
{
    static const XNADDR kNoAddress = {};
    // An all-zero record means the server listed no address, and the lobby's record is used
    // instead.
    if (CL_GetLocalClientConnectionState(0) > CA_PRIMED && clientNum >= 0 && clientNum < CLIENT_MAX_CLIENTS &&
        std::memcmp(&cls.xnaddrs[clientNum], &kNoAddress, sizeof(XNADDR)))
        return cls.xnaddrs[clientNum];
    return g_lobbyData.members[clientNum].platformAddress;
}

// The slot's platform address made into a new game address through the peer transport; false
// when the transport gives none.
static bool CL_RebuildSecureConnection(SessionData *session, int clientNum)
{
    // Needed for the message alone; the address that failed is what the session still holds at
    // this point.
    const netadr_t to = VoiceAddress(session, clientNum);
    char digits[20];
    Com_Printf(CON_CHANNEL_VOIP, "Got WSAEHOSTUNREACH while trying to talk to client %i (%llx) at %s:%i.\n",
               clientNum, static_cast<unsigned long long>(session->users[clientNum].xuid),
               AddressDigits(to, digits, sizeof(digits)), VOICE_PORT);
    // A slot with no platform address cannot be reached again: the empty record would name this
    // machine and overwrite the slot's address.
    const XNADDR &platform = CL_SlotPlatformAddress(clientNum);
    static const XNADDR kNoAddress = {};
    netadr_t rebuilt{};
    if (!std::memcmp(&platform, &kNoAddress, sizeof(XNADDR)) ||
        !nbXNAddrToNetAdr(&platform, session->dyn.sessionID, &rebuilt)) {
        // Without an address the peer is treated as lost, so its bit leaves our mask. This edits
        // the mask directly and sends no report to the host.
        session->hearMask &= ~SlotBit(clientNum);
        Com_Printf(CON_CHANNEL_VOIP, "XNetXnAddrToInAddr failed\n");
        return false;
    }
    if (session->users[clientNum].registered)
        session->users[clientNum].address = rebuilt;
    else
        Com_PrintWarning(CON_CHANNEL_VOIP,
                         "Rebuilt the secure connection for client %i but they aren't registered in the session, "
                         "so we can't save the new IP!\n",
                         clientNum);
    return true;
}

// Sends one packet to one slot. True means handled, which includes packets dropped for the rate
// limit or because the address could not be rebuilt. False means the client was not reached, and
// CL_SendVoiceToClient then reports that to the host.
static bool CL_SendVoiceDirect(SessionData *session, int localClientNum, netsrc_t sock, int clientNum,
                               const msg_t *msg, bool asData)
{
    int32_t *sent = CL_VoicePacketCounter(localClientNum);
    if (*sent > CL_VoicePacketLimit()) {
        if (VoiceDebug())
            Com_Printf(CON_CHANNEL_VOIP,
                       "Dropping voice packet to client %i because we're trying to send too many this frame\n",
                       clientNum);
        // A drop counts as success: a failure here would make the caller retry and tell the host
        // that the client cannot hear us.
        return true;
    }
    ++*sent;
    if (!session->users[clientNum].registered) {
        Com_Printf(CON_CHANNEL_VOIP, "Tried to send a packet to unregistered client %i\n", clientNum);
        return false;
    }
    const netadr_t to = VoiceAddress(session, clientNum);
    if (NET_IsLocalIP(to))
        return false;
    if (NET_IsNullIP(to)) {
        Com_Printf(CON_CHANNEL_VOIP, "Send voice: Client %i had a zero inaddr!\n", clientNum);
        return false;
    }
    if (VoiceDebug()) {
        char digits[20];
        Com_Printf(CON_CHANNEL_VOIP, "Sending voice packet to %s:%i (client %i)\n",
                   AddressDigits(to, digits, sizeof(digits)), VOICE_PORT, clientNum);
    }
    const VoiceSendKind kind = asData ? VOICE_SEND_DATA : VOICE_SEND_VOICE;
    // A packet the rebuild could not rescue still counts as handled; one that fails again on the
    // rebuilt connection means the peer does not hear us.
    if (!SendRaw(sock, to, msg->data, msg->cursize, kind) && CL_RebuildSecureConnection(session, clientNum) &&
        !SendRaw(sock, VoiceAddress(session, clientNum), msg->data, msg->cursize, kind)) {
        const int us = CL_FindOwnVoiceSlot(session, localClientNum);
        if (IsPeerSlot(us))
            session->users[clientNum].hearMask &= ~SlotBit(us);
        Com_PrintWarning(CON_CHANNEL_VOIP, "Error sending packet even after rebuilding the secure connection.\n");
        return false;
    }
    SV_AddVoiceBytesSent(msg->cursize);
    return true;
}

// The common way out for voice, relays and text. While voice is blocked on a bandwidth-restricted
// server it claims success, so callers do not retry. An invalid slot or our own gives false
// without a report; a failed direct send gives false after telling the host, and that report is
// repeated if the caller tries again.
bool CL_SendVoiceToClient(SessionData *session, int localClientNum, int networkId, int clientNum, const msg_t *msg,
                          bool asData)
{
    const dvar_t *resumeTime = Dvar_FindVar("com_voip_resume_time");
    if (ServerRunning() && com_voip_bandwidth_restricted && Dvar_GetBool(com_voip_bandwidth_restricted) &&
        resumeTime && Sys_Milliseconds() < Dvar_GetInt(resumeTime)) {
        Com_Printf(CON_CHANNEL_VOIP, "VOIP blocked due to high bandwidth\n");
        return true;
    }
    if (!IsPeerSlot(clientNum) || clientNum == CL_FindOwnVoiceSlot(session, localClientNum))
        return false;
    if (CL_SendVoiceDirect(session, localClientNum, static_cast<netsrc_t>(networkId), clientNum, msg, asData))
        return true;
    if (!CL_TellHostCantHear(localClientNum, clientNum))
        Com_PrintWarning(CON_CHANNEL_VOIP,
                         "Tried to tell the server that client %i can't hear us but we couldn't send the packet to the server\n",
                         clientNum);
    return false;
}

// The counterpart of the ihear report. The format is %i followed by canthear, so for client 5 the
// lobby host gets "0canthear 5" and the party host "1canthear 5".
bool CL_TellHostCantHear(int localClientNum, int clientNum)
{
    PartyData *party = ReportParty();
    char text[64];
    snprintf(text, sizeof(text), "%icanthear %i", PartyDigit(party), clientNum);
    return SendText(LocalSocket(localClientNum), party->hostAddress, text);
}

// ---- Capture queue and outgoing packets ----

int CL_VoiceAddPacket(int size, const uint8_t *data)
{
    // Receivers take frames of 1 to 254 bytes, so nothing longer is queued.
    if (size < 1 || size > VOICE_MAX_WIRE_FRAME || !data) {
        Com_PrintWarning(CON_CHANNEL_VOIP, "Compressed voice buffer is invalid size. %d\n.", size);
        return size;
    }
    // A full queue is emptied first, which keeps the index below within frames. CL_VoiceFlush
    // ignores its time limit when the queue is full, so there is room afterwards.
    if (cl_voiceCapture.voicePacketCount >= VOICE_QUEUE_FRAMES)
        CL_VoiceFlush(0);
    VoiceFrameEntry &entry = cl_voiceCapture.frames[cl_voiceCapture.voicePacketCount++];
    std::memcpy(entry.data, data, size);
    entry.size = size;
    CL_VoiceFlush(0);
    return size;
}

// Sends the queued frames together at most once per VOICE_FLUSH_MSEC, or at once when the queue is
// full. The queue is emptied even if CL_WriteVoicePacket could not send: late voice is dropped,
// not saved up.
void CL_VoiceFlush(int localClientNum)
{
    const int now = Sys_Milliseconds();
    if (now - cl_voiceCapture.lastFlushTime < VOICE_FLUSH_MSEC && cl_voiceCapture.voicePacketCount < VOICE_QUEUE_FRAMES)
        return;
    if (cl_voiceCapture.voicePacketCount)
        CL_WriteVoicePacket(localClientNum);
    cl_voiceCapture.voicePacketCount = 0;
    cl_voiceCapture.lastFlushTime = now;
}

// Stays true after the talk key is released until the queued frames have been flushed.
bool CL_IsVoiceCaptureWanted()
{
    return VoiceOn() && (IN_IsTalkKeyHeld(0) || cl_voiceCapture.voicePacketCount > 0);
}

// The callbacks that the capture code uses, bound to local client 0. The last one swaps its
// arguments, as CL_VoiceAddPacket takes the size first. The table is static, so the pointer stays
// valid.
const VoiceRelay *CL_GetVoiceRelay()
{
    static const VoiceRelay s_relay = {
        CL_IsVoiceCaptureWanted,
        [] { return IN_IsTalkKeyHeld(0); },
        [] { CL_VoiceFlush(0); },
        [](const uint8_t *bytes, int count) { CL_VoiceAddPacket(count, bytes); },
    };
    return &s_relay;
}

// The frames that go into the packet: the degradable ones stay out while voice is degraded.
static int CL_SelectVoiceFrames(const SessionData *session, int localClientNum, int us, const VoiceFrameEntry **chosen)
{
    int talking = 0;
    for (int slot = 0; slot < VOICE_PEER_SLOTS; ++slot) {
        if (session->users[slot].registered && session->users[slot].xuid && Voice_IsTalking(slot))
            ++talking;
    }
    (void)localClientNum;
    const bool degrade = (voiceDegrade && Dvar_GetBool(voiceDegrade)) || talking > VOICE_DEGRADE_TALKERS;
    const bool loopback = DvarBoolByName("winvoice_loopback");
    int count = 0;
    for (int i = 0; i < cl_voiceCapture.voicePacketCount; ++i) {
        const VoiceFrameEntry &frame = cl_voiceCapture.frames[i];
        // The low bit of the second byte marks a frame that may be left out: 0x03 is skipped, 0x02
        // kept. A frame of one byte has no such mark and is kept.
        if (degrade && frame.size > 1 && (frame.data[1] & 1))
            continue;
        chosen[count++] = &frame;
        // Echo of our own voice, as a peer would hear it.
        if (loopback)
            Voice_PlayPacket(us, frame.data, frame.size);
    }
    return count;
}

// For slot 3 with the bits of 3 and 5 the line ends in "with voice data for themself and clients
// 5, "; a mask with its own bit alone prints no list.
static void CL_PrintVoiceRoute(int slot, uint32_t mask)
{
    Com_Printf(CON_CHANNEL_VOIP, "Sending a voice packet to client %i", slot);
    if (mask != SlotBit(slot)) {
        Com_Printf(CON_CHANNEL_VOIP, " with voice data for %sclients ", mask & SlotBit(slot) ? "themself and " : "relayed ");
        for (int other = 0; other < VOICE_PEER_SLOTS; ++other) {
            if (other != slot && (mask & SlotBit(other)))
                Com_Printf(CON_CHANNEL_VOIP, "%i, ", other);
        }
    }
    Com_Printf(CON_CHANNEL_VOIP, "\n");
}

// The "v" packet: word, talker, relay list, then as many frames as fit the buffer.
static void CL_BuildVoicePacket(msg_t *msg, int talker, uint32_t relayList, const VoiceFrameEntry *const *frames,
                                int count)
{
    MSG_Init(msg, s_voiceMsgBuffer, sizeof(s_voiceMsgBuffer));
    MSG_WriteString(msg, "v");
    MSG_WriteByte(msg, talker);
    MSG_WriteLong(msg, static_cast<int>(relayList));
    // The count is known only after the loop, so a zero byte holds its place and is overwritten at
    // the end.
    const int countAt = msg->cursize;
    MSG_WriteByte(msg, 0);
    int written = 0;
    // Each frame needs its size byte as well: with 50 bytes left a frame of 49 fits and one of 50
    // does not. The first that does not fit ends the loop, so the frames sent are an unbroken run
    // from the start.
    for (int i = 0; i < count && msg->cursize + 1 + frames[i]->size <= msg->maxsize; ++i, ++written) {
        MSG_WriteByte(msg, frames[i]->size);
        MSG_WriteData(msg, frames[i]->data, frames[i]->size);
    }
    msg->data[countAt] = static_cast<uint8_t>(written);
}

// Turns the queued frames into one packet per destination. It needs a party, a lobby or a
// connection under way, and our own slot; otherwise it returns and CL_VoiceFlush discards the
// frames.
void CL_WriteVoicePacket(int localClientNum)
{
    if (!Party_IsInParty(&g_lobbyData) && !Party_IsInParty(&g_partyData) &&
        CL_GetLocalClientConnectionState(localClientNum) < CA_CONNECTING)
        return;
    SessionData *session = Party_GetActiveSession();
    const int us = CL_FindOwnVoiceSlot(session, localClientNum);
    if (us < 0) {
        Com_PrintWarning(CON_CHANNEL_VOIP, "We can't find our own clientNum, so not sending voice packet\n");
        return;
    }
    const int host = Session_HostNum(session);
    if (!(session->users[us].hearMask & SlotBit(host))) {
        const uint32_t widened = session->users[us].hearMask | CL_GetHearableMask(session, host);
        if (VoiceDebug())
            Com_Printf(CON_CHANNEL_VOIP, "Setting voiceconnectivity for us from %i to %i\n",
                       session->users[us].hearMask, widened);
        session->users[us].hearMask = widened;
    }
    // The host is taken to hear everyone, so CL_CanHear lets any slot reach it directly and it can
    // serve as the last relay. This is set before planning, which reads the mask.
    session->users[host].hearMask = VOICE_ALL_PEERS_MASK;
    VoiceRoutes routes{};
    CL_PlanVoiceRoutes(session, localClientNum, us, &routes);
    const VoiceFrameEntry *frames[VOICE_QUEUE_FRAMES];
    const int count = CL_SelectVoiceFrames(session, localClientNum, us, frames);
    if (!count)
        return;
    const netsrc_t sock = ConnectionSocket(localClientNum, CA_LOADING);
    // A non-zero mask marks a destination, so walking the slots visits the same ones as the list.
    // The packet is built anew each time because its relay list differs per receiver.
    for (int slot = 0; slot < VOICE_PEER_SLOTS; ++slot) {
        if (!routes.routes[slot] || slot == us)
            continue;
        if (VoiceDebug())
            CL_PrintVoiceRoute(slot, routes.routes[slot]);
        msg_t msg;
        CL_BuildVoicePacket(&msg, us, routes.routes[slot], frames, count);
        CL_SendVoiceToClient(session, localClientNum, sock, slot, &msg, false);
        if (ShowSend())
            Com_Printf(CON_CHANNEL_CLIENT, "voice: %i\n", msg.cursize);
    }
}

// ---- Receiving ----

bool CL_IsTalkerMuted(const SessionData *session, int localClientNum, int talker)
{
    ASSERT(IsPeerSlot(talker));
    if (CL_IsSessionClientMuted(session, localClientNum, talker))
        return true;
    // A shoutcaster hears the other shoutcasters, and of the players only those it listens in to.
    return CG_IsShoutcaster(localClientNum) && CL_GetLocalClientGlobals(localClientNum) &&
           CL_GetLocalClientState(localClientNum)->flags & LCF_CGAME_INITIALIZED &&
           TalkerTeam(localClientNum, talker) != VOICE_TEAM_SHOUTCASTER &&
           !CG_IsShoutcasterListeningTo(localClientNum, talker);
}

// The lobby's name wins when both parties are active and have a member in the slot.
static const char *MemberName(int slot)
{
    for (const PartyData *party : {&g_lobbyData, &g_partyData}) {
        if (Party_IsActive(party) && party->members[slot].status > PARTY_MEMBER_JOINING)
            return party->members[slot].name;
    }
    return "<unknown>";
}

// Plays a frame or, with voice debugging on, prints why not. The checks below repeat the
// conditions in the same order to name the one that applied.
static void CL_PlayVoiceFrame(const SessionData *session, int localClientNum, int talker, uint32_t relayList, int us,
                              const uint8_t *data, int size)
{
    if (!VoiceOn())
        return;
    // An empty list means the packet was meant for its receiver alone, which is how relayed copies
    // arrive. A list without our bit means we were asked to pass it on and not to play it.
    const bool forUs = relayList == 0 || (relayList & SlotBit(us));
    if (forUs && !CL_IsTalkerMuted(session, localClientNum, talker)) {
        Voice_PlayPacket(talker, data, size);
        return;
    }
    if (!VoiceDebug())
        return;
    if (!forUs)
        Com_Printf(CON_CHANNEL_VOIP, "Not playing voice packet because the relay list is %i and our client num is %i\n",
                   static_cast<int>(relayList), us);
    else if (CL_IsSessionClientMuted(session, localClientNum, talker))
        Com_Printf(CON_CHANNEL_VOIP, "Not playing voice packet because client %i is muted\n", talker);
    else
        Com_Printf(CON_CHANNEL_VOIP,
                   "Not playing voice packet because as a shoutcaster, we're not listening-in to client %i\n", talker);
}

// Sends the rebuilt packet to each slot in relaySet. Unregistered slots and our own are skipped
// with a warning, and the remaining slots are still served.
static void CL_RelayVoicePacket(SessionData *session, int localClientNum, int talker, int us, uint32_t relaySet,
                                const msg_t *relay)
{
    for (int slot = 0; slot < VOICE_PEER_SLOTS; ++slot) {
        if (!(relaySet & SlotBit(slot)))
            continue;
        if (!session->users[slot].registered) {
            Com_PrintWarning(CON_CHANNEL_VOIP,
                             "Invalid relay voice packet - we were asked to relay voice to unregistered client %i in session %s\n",
                             slot, "lobby");
            continue;
        }
        if (slot == us) {
            Com_PrintWarning(CON_CHANNEL_VOIP,
                             "Invalid relay voice packet - we were asked to relay a voice packet to local client %i\n",
                             slot);
            continue;
        }
        if (ShowSend() || VoiceDebug())
            Com_Printf(CON_CHANNEL_VOIP, "relaying voice: %i to client %i (%s) from client %i (%s)\n", relay->cursize,
                       slot, MemberName(slot), talker, MemberName(talker));
        for (int attempt = 0; attempt < VOICE_SEND_ATTEMPTS; ++attempt) {
            if (CL_SendVoiceToClient(session, localClientNum, ConnectionSocket(localClientNum, CA_CHALLENGING), slot,
                                     relay, false))
                break;
        }
    }
}

// Reads a "v" packet, plays its frames and passes it on when asked. Example: slot 3 receives relay
// list 0x28 from the talker. It plays the frames, as bit 3 is set, and sends a copy to slot 5.
void CL_HandleVoicePacket(int localClientNum, netadr_t from, msg_t *msg)
{
    const int talker = MSG_ReadByte(msg);
    if (!IsPeerSlot(talker)) {
        Com_Printf(CON_CHANNEL_VOIP, "Invalid voice packet - talker was %i\n", talker);
        return;
    }
    SessionData *session = Party_GetActiveSession();
    if (!session)
        return;
    // Taken after the talker byte, so the word and that byte stay out of the received byte total
    // below.
    const int readFrom = msg->readcount;
    const uint32_t relayList = static_cast<uint32_t>(MSG_ReadLong(msg));
    const int us = CL_FindOwnVoiceSlot(session, localClientNum);
    if (us < 0) {
        Com_Printf(CON_CHANNEL_VOIP, "Couldn't find our own XUID in the session.\n");
        return;
    }
    if (talker == us) {
        Com_Printf(CON_CHANNEL_VOIP, "Received voice packet from ourself?  (our client num is %i)  relayList is %i\n",
                   us, static_cast<int>(relayList));
        return;
    }
    // Only the talker's own machine may have us relay; any registered member may be heard.
    const bool fromTalker = session->users[talker].registered &&
                            NET_CompareBaseAdrIgnoringSource(session->users[talker].address, from);
    // A relayed packet arrives from the relay's address and not the talker's, so another
    // registered member is accepted as its source.
    bool fromMember = fromTalker;
    for (int slot = 0; slot < VOICE_PEER_SLOTS && !fromMember; ++slot)
        fromMember = session->users[slot].registered && NET_CompareBaseAdrIgnoringSource(session->users[slot].address, from);
    if (!fromMember)
        return;
    uint32_t relaySet = relayList & VOICE_ALL_PEERS_MASK;
    // Our own bit asks us to play the voice, which the frame loop handles; left in, it would bring
    // a warning for relaying to ourselves.
    if (localClientNum == 0)
        relaySet &= ~SlotBit(us);
    if (!fromTalker)
        relaySet = 0;
    const int count = MSG_ReadByte(msg);
    // The upper limit also protects the frames array below.
    if (count < 1 || count > VOICE_MAX_PACKET_FRAMES) {
        Com_Printf(CON_CHANNEL_VOIP, "Received invalid numPackets in a voice packet: numPackets is %i\n", count);
        return;
    }
    uint8_t relayBuffer[VOICE_MSG_BUFFER_SIZE];
    msg_t relay;
    MSG_Init(&relay, relayBuffer, sizeof(relayBuffer));
    MSG_WriteString(&relay, "v");
    MSG_WriteByte(&relay, talker);
    // The copy carries an empty relay list: its receiver plays it and sends it no further, so
    // voice passes through one relay at most.
    MSG_WriteLong(&relay, 0);
    MSG_WriteByte(&relay, count);
    // Every frame is checked before any is played, so a corrupt packet is dropped whole.
    struct Frame {
        int offset;
        int size;
    } frames[VOICE_MAX_PACKET_FRAMES];
    for (int i = 0; i < count; ++i) {
        const int size = MSG_ReadByte(msg);
        const int offset = msg->readcount;
        // The last test makes sure that the frame lies wholly inside the received data before its
        // offset is stored and its bytes are copied.
        if (size < 1 || size > VOICE_MAX_WIRE_FRAME || msg->cursize - offset < size) {
            Com_PrintWarning(CON_CHANNEL_CLIENT, "Corrupt voice packet, packet size was %d\n", size);
            return;
        }
        msg->readcount += size;
        frames[i] = {offset, size};
        MSG_WriteByte(&relay, size);
        MSG_WriteData(&relay, msg->data + offset, size);
    }
    // The received totals count bytes: what this packet's relay list, count and frames took.
    SV_AddVoiceBytesReceived(msg->readcount - readFrom);
    for (int i = 0; i < count; ++i)
        CL_PlayVoiceFrame(session, localClientNum, talker, relayList, us, msg->data + frames[i].offset, frames[i].size);
    // A relay that would not fit our buffer is not sent.
    if (relaySet && !relay.overflowed)
        CL_RelayVoicePacket(session, localClientNum, talker, us, relaySet, &relay);
}

// Acts on the code from CL_GetXuidMuteState: 0 mutes the player, 4 unmutes, 1 opens a popup and
// changes nothing. Other codes are ignored.
void CL_ToggleMute(int localClientNum, uint64_t xuid)
{
    switch (CL_GetXuidMuteState(localClientNum, xuid)) {
    case 0:
        Voice_MuteXuid(localClientNum, xuid);
        break;
    case 4:
        Voice_UnmuteXuid(localClientNum, xuid);
        break;
    case 1:
        UI_OpenMenu(localClientNum, "unmute_error_popup_live");
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Cannot toggle mute for this player. Code: %d.\n", 1);
        break;
    default:
        break;
    }
}

// Our own talking is judged by the talk key with voice started and switched on; for others
// Voice_IsTalking decides. The xuid test covers our player being found in a slot other than the
// one searched for above.
bool CL_IsClientTalking(const SessionData *session, int localClientNum, int clientNum)
{
    if (!IsRegistered(session, clientNum))
        return false;
    const bool localTalking = Voice_IsInitialised() && VoiceOn() && IN_IsTalkKeyHeld(localClientNum);
    if (clientNum == CL_FindOwnVoiceSlot(session, localClientNum))
        return localTalking;
    const int controllerIndex = Com_LocalClient_GetControllerIndex(localClientNum);
    if (!Live_IsSignedIn(controllerIndex))
        return false;
    if (session->users[clientNum].xuid == Live_GetXuid(controllerIndex))
        return localTalking;
    return Voice_IsTalking(clientNum);
}

// Periodic voice work: flush what is due, test connectivity when signed in, then update the sound
// side. Flushing and tests come before the Voice_IsInitialised check, so they run even without
// voice sound.
void CL_VoiceFrame(int localClientNum)
{
    ASSERT_MSG(cl_voiceCapture.voicePacketCount < VOICE_QUEUE_FRAMES, "%s", "(vc->voicePacketCount < 10)");
    CL_VoiceFlush(localClientNum);
    if (Live_IsSignedIn(Com_LocalClient_GetControllerIndex(localClientNum)))
        CL_SendVoiceConnectivityTests(localClientNum);
    if (!Voice_IsInitialised())
        return;
    if (const dvar_t *level = Dvar_FindVar("winvoice_mic_reclevel")) {
        const int wanted = Dvar_GetInt(level);
        // The level is handed over when it changes and not on each frame; the starting -1 makes
        // the first other value count as a change.
        if (wanted != s_appliedMicLevel) {
            Voice_SetMicLevel(wanted);
            s_appliedMicLevel = wanted;
        }
    }
    Voice_UpdatePlayers();
}

// Returns true when the datagram was voice and has been dealt with; on false the caller passes it
// to the main thread. Just packets with the leading -1 that marks a connectionless message are
// looked at, and something must follow those four bytes.
bool CL_VoiceOfferPacket(netadr_t from, msg_t *msg)
{
    if (CL_AnyLocalClientActive() && !CL_LocalClient_IsActive(0))
        return false;
    if (msg->cursize <= 4)
        return false;
    MSG_BeginReading(msg);
    if (MSG_ReadLong(msg) != -1)
        return false;
    char line[VOICE_PACKET_LINE_SIZE];
    MSG_ReadStringLine(msg, line, sizeof(line));
    CmdArgs *args = Cmd_GetThreadArgs();
    // Checked before the push, as the command arguments are a stack with a limited number of
    // levels. The push and the pop must stay paired, so the result is kept in a variable and
    // returned after the pop.
    if (!Cmd_HasFreeLevel(args))
        return false;
    Cmd_PushArgs(line);
    const bool taken = CL_DispatchVoiceMessage(0, from, msg);
    Cmd_PopArgs();
    return taken;
}

// Must run on the render thread. It empties the socket before CL_VoiceFrame, so connectivity news
// that has just arrived already counts in this frame's flush. The buffer is used again for each
// datagram, which is why msg is set up afresh inside the loop.
void CL_VoiceRenderThreadFrame()
{
    ASSERT_MSG(Sys_IsRenderThread(), "%s", "(Sys_IsRenderThread())");
    uint8_t buffer[VOICE_PACKET_READ_SIZE];
    for (;;) {
        msg_t msg;
        MSG_Init(&msg, buffer, sizeof(buffer));
        netadr_t from{};
        if (!NET_ReceiveDatagram(&from, &msg))
            break;
        // Whatever is not voice goes on to the main thread's packet reading.
        if (!CL_VoiceOfferPacket(from, &msg))
            NET_DeferNonVoicePacket(&from, &msg);
    }
    CL_VoiceFrame(0);
}

bool CL_Netchan_Transmit(netchan_t *chan, const uint8_t *data, int length)
{
    // Netchan_Transmit takes the length before the data, the reverse of this wrapper.
    return Netchan_Transmit(chan, length, data, false);
}

bool CL_Netchan_TransmitNextFragment(netchan_t *chan)
{
    return Netchan_TransmitNextFragment(chan);
}

// Empties the capture queue and starts the flush and rate clocks at the same moment, so the first
// frames wait for a full flush interval unless the queue fills. The applied microphone level is
// kept.
void CL_VoiceReset()
{
    cl_voiceCapture = {};
    cl_voiceCapture.lastFlushTime = Sys_Milliseconds();
    s_sendWindowStart = cl_voiceCapture.lastFlushTime;
}
