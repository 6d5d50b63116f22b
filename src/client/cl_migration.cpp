/*
 * Moves a running client from its old host to a new one. The dispatcher hands a connectionless
 * word to its handler: a start word saves local client 0's input and answers with a hosting
 * rating, a header word arms the receive buffer, and data words fill it block by block. Ping words
 * run beside this between session members and feed the averages the rating uses. The migration
 * state and the buffer size decide which words are accepted, so data that comes before its header
 * is refused. The reconnect finally wipes the connection record and points it at the new host.
 */
#include "client/cl_migration.h"

#include <cstring>

#include "cgame_mp/cg_local_mp.h"
#include "client/cl_local_memory.h"
#include "client_mp/party_client.h"
#include "client_mp/party_migrate.h"
#include "client/cl_server_load.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "game/g_save_image.h"
#include "live/live_base.h"
#include "live/live_session.h"
#include "qcommon/cmd.h"
#include "qcommon/com_levelzones.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/crc.h"
#include "qcommon/dvar.h"
#include "qcommon/net_chan.h"
#include "sound/snd_queue.h"
#include "ui/ui_active.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_net_addr.h"

namespace {

// The state goes from none to started on 'mstart' and to connecting in CL_MigrateToHost. The
// header and data handlers demand the started state, so late transfer words have no effect once
// the reconnect has begun.
enum : int {
    MIGRATION_STATE_NONE = 0,
    MIGRATION_STATE_STARTED = 1,
    MIGRATION_STATE_CONNECTING = 3,
    MIGRATION_MSG_SIZE = 2048,
    UIMENU_MIGRATION = 21,
    RATING_ONLINE_BIT = 0x40000,
};

// Smoothed round trip per session slot in milliseconds; 0 means not measured.
int s_migrationPingMs[MIGRATION_PING_SLOTS];
// Holds the saved game as it arrives. HandleHeader registers it and HandleData gets it back
// through Migration_GetBuffer.
uint8_t s_migrationRecvBuffer[MIGRATION_RECV_BUFFER_SIZE];

// Local client 0's input state across the switch.
ClientInputWords s_savedInput;

// The old host's words count only from the server this client is connected to.
ClientConnection *FromServer(int localClientNum, netadr_t from)
{
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    return clc && NET_CompareAdr(from, clc->serverAddress) ? clc : nullptr;
}

// A session without a handle counts as none, so callers need one null test for both cases.
SessionData *ActiveSession()
{
    SessionData *session = Party_GetActiveSession();
    return session && session->dyn.sessionHandle ? session : nullptr;
}

// The session slot of this local client's own user, or -1.
int FindLocalUser(const SessionData *session, int localClientNum)
{
    const int controllerIndex = Com_LocalClient_GetControllerIndex(localClientNum);
    // Without a signed-in user this client has no slot.
    if (!Live_IsSignedIn(controllerIndex))
        return -1;
    const uint64_t xuid = Live_GetXuid(controllerIndex);
    for (int i = 0; i < MIGRATION_PING_SLOTS; ++i) {
        if (session->users[i].registered && session->users[i].xuid == xuid)
            return i;
    }
    return -1;
}

// The range test comes first because HandlePingAck passes a slot number straight from the message.
bool IsMemberAt(const SessionData *session, int slot, netadr_t from)
{
    return slot >= 0 && slot < MIGRATION_PING_SLOTS && session->users[slot].registered &&
           NET_CompareAdr(session->users[slot].address, from);
}

bool IsMember(const SessionData *session, netadr_t from)
{
    for (int i = 0; i < MIGRATION_PING_SLOTS; ++i) {
        if (IsMemberAt(session, i, from))
            return true;
    }
    return false;
}

// A repeated 'mstart' in the started state is answered again with a fresh rating. In a later state
// the switch is already under way, and the word is logged and dropped.
void HandleStart(int localClientNum, netadr_t from, msg_t *)
{
    if (CL_GetLocalClientConnectionState(localClientNum) != CA_ACTIVE || !FromServer(localClientNum, from))
        return;
    const int state = CL_GetLocalClientMigrationState(localClientNum);
    if (state != MIGRATION_STATE_NONE && state != MIGRATION_STATE_STARTED) {
        Com_Printf(CON_CHANNEL_CLIENT, "Got stray/dupe 'mstart' message, migration in progress (state %i)\n", state);
        return;
    }
    UI_SetActiveMenu(localClientNum, UIMENU_MIGRATION);
    SND_FadeOut();
    // The input is saved on the first start only, so a repeat can't replace the values from before
    // the migration with later ones.
    if (state != MIGRATION_STATE_STARTED) {
        CL_SetLocalClientMigrationState(localClientNum, MIGRATION_STATE_STARTED);
        CL_SaveMigrationInputState(localClientNum);
    }
    uint8_t payload[8];
    msg_t body;
    MSG_Init(&body, payload, sizeof(payload));
    MSG_WriteLong(&body, CL_GetMigrationRating(localClientNum));
    MSG_WriteLong(&body, PartyMigrate_GetReachabilityMask(&g_lobbyData, Com_LocalClient_GetControllerIndex(localClientNum)));
    CL_SendMigrationMsg(localClientNum, "mrate", body.data, body.cursize);
}

// Starts the transfer: clears the save record, installs the receive buffer, reads the header and
// answers 'mhack'.
void HandleHeader(int localClientNum, netadr_t from, msg_t *msg)
{
    if (!FromServer(localClientNum, from))
        return;
    if (CL_GetLocalClientMigrationState(localClientNum) != MIGRATION_STATE_STARTED) {
        Com_Printf(CON_CHANNEL_CLIENT, "Got stray 'header' message.\n");
        return;
    }
    // A buffer size above zero shows that a header was already taken; a second one would wipe the
    // record while blocks are coming in.
    if (Migration_GetBufferSize()) {
        Com_Printf(CON_CHANNEL_CLIENT, "Got dupe 'header' message.\n");
        return;
    }
    SaveGame *save = SaveMemory_GetSave(0);
    if (!save)
        return;
    static_assert(sizeof(SaveGame) <= MIGRATION_SAVE_RECORD_CLEAR_SIZE);
    // The record is cleared before the header is read into it, or the clear would erase what just
    // arrived.
    std::memset(static_cast<void *>(save), 0, sizeof(SaveGame));
    Migration_SetBuffer(s_migrationRecvBuffer, sizeof(s_migrationRecvBuffer));
    MSG_ReadData(msg, &save->header, SAVE_HEADER_SIZE);
    CL_SendMigrationMsg(localClientNum, "mhack", nullptr, 0);
}

// Takes one block: its number, its length, the bytes and their CRC-32. Blocks may come in any
// order or twice, since the number alone gives the place, and the 'mack' reply repeats that
// number.
void HandleData(int localClientNum, netadr_t from, msg_t *msg)
{
    if (!FromServer(localClientNum, from))
        return;
    uint8_t *buffer = static_cast<uint8_t *>(Migration_GetBuffer());
    const int size = Migration_GetBufferSize();
    if (CL_GetLocalClientMigrationState(localClientNum) != MIGRATION_STATE_STARTED || !buffer || !size) {
        Com_Printf(CON_CHANNEL_CLIENT, "Got stray 'mdata' message.\n");
        return;
    }
    const int block = MSG_ReadShort(msg);
    const int length = MSG_ReadShort(msg);
    // Checked before anything is written. Block 1310 starts at 1310 * 1200 = 1572000, which leaves
    // 864 of the buffer's 1572864 bytes: a length of 864 passes and 865 is refused.
    if (msg->overflowed || block < 0 || length < 1 || length > MIGRATION_BLOCK_SIZE ||
        block * MIGRATION_BLOCK_SIZE + length > size)
        return;
    uint8_t *at = buffer + block * MIGRATION_BLOCK_SIZE;
    MSG_ReadData(msg, at, length);
    // The checksum follows the data, so it can be read only after the block was copied. The second
    // overflow test catches a message that ended too early.
    const uint32_t checksum = static_cast<uint32_t>(MSG_ReadLong(msg));
    if (msg->overflowed)
        return;
    // The bytes are already in the buffer here; a mismatch sends no 'mack', so the block stays
    // unacknowledged.
    if (checksum != CRC32_Update(at, length, 0)) {
        Com_Printf(CON_CHANNEL_CLIENT, "Checksum mismatch in 'mdata' message, block %i, ignoring\n.", block);
        return;
    }
    uint8_t payload[16];
    msg_t body;
    MSG_Init(&body, payload, sizeof(payload));
    MSG_WriteShort(&body, block);
    CL_SendMigrationMsg(localClientNum, "mack", body.data, body.cursize);
}

// Echoes a member's value together with this client's own slot, which are the two numbers
// HandlePingAck reads. Senders outside the session get no answer, and neither does anyone while
// this client has no slot.
void HandlePing(int localClientNum, netadr_t from, msg_t *msg)
{
    const int value = MSG_ReadLong(msg);
    const SessionData *session = ActiveSession();
    if (msg->overflowed || value < 0 || !session || !IsMember(session, from))
        return;
    const int self = FindLocalUser(session, localClientNum);
    if (self < 0)
        return;
    uint8_t data[32];
    msg_t reply;
    MSG_Init(&reply, data, sizeof(data));
    MSG_WriteString(&reply, "pinga");
    MSG_WriteLong(&reply, self);
    MSG_WriteLong(&reply, value);
    NET_OutOfBandData(static_cast<netsrc_t>(NS_CLIENT1 + localClientNum), from, reply.data, reply.cursize);
}

void HandlePingAck(int, netadr_t from, msg_t *msg)
{
    const int slot = MSG_ReadLong(msg);
    const int echoed = MSG_ReadLong(msg);
    const SessionData *session = ActiveSession();
    // The answer counts for a slot only when it comes from that slot's own address.
    if (msg->overflowed || !session || !IsMemberAt(session, slot, from))
        return;
    // The echoed value is read as this machine's own clock, so the two machines' clocks need not
    // agree.
    const int sample = Sys_Milliseconds() - echoed;
    int &ping = s_migrationPingMs[slot];
    // A new sample weighs half: an old value of 80 and a sample of 40 give 60, and another 40
    // gives 50. The first sample is taken whole.
    ping = ping ? (ping + sample) / 2 : sample;
}

// 'mstate' changes nothing, but its row in the table makes the dispatcher report the word as
// handled.
void HandleState(int, netadr_t, msg_t *)
{
}

struct MigrationHandler {
    const char *word;
    void (*func)(int localClientNum, netadr_t from, msg_t *msg);
};

const MigrationHandler s_messageHandlers[] = {
    {"mstart", HandleStart}, {"mdata", HandleData},   {"ping", HandlePing},
    {"pinga", HandlePingAck}, {"mhead", HandleHeader}, {"mstate", HandleState},
};

} // namespace

void CL_MigrationInit()
{
    std::memset(s_migrationPingMs, 0, sizeof(s_migrationPingMs));
    Dvar_RegisterInt("cl_migrationPingTime", 10, 1, 1000, DVAR_CONFIG,
                     "how many seconds between client pings.  used to determine hosting suitability.");
}

// A handler that refuses its message still yields true: the result tells whether the word belongs
// to migration, not whether it had an effect.
bool CL_DispatchMigrationMessage(int localClientNum, netadr_t from, msg_t *msg)
{
    const char *word = Cmd_Argv(0);
    for (const MigrationHandler &handler : s_messageHandlers) {
        if (!I_stricmp(word, handler.word)) {
            handler.func(localClientNum, from, msg);
            return true;
        }
    }
    return false;
}

// A message that outgrows the 2048 bytes is dropped whole rather than sent cut off.
void CL_SendMigrationMsg(int localClientNum, const char *word, const void *payload, int length)
{
    ASSERT(!payload || length > 0);
    const ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        return;
    uint8_t data[MIGRATION_MSG_SIZE];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    MSG_WriteString(&msg, word);
    MSG_WriteShort(&msg, clc->qport);
    if (payload && length > 0)
        MSG_WriteData(&msg, payload, length);
    if (msg.overflowed)
        return;
    NET_OutOfBandData(static_cast<netsrc_t>(NS_CLIENT1 + localClientNum), clc->serverAddress, msg.data, msg.cursize);
}

void CL_SendMigrateToAck(int localClientNum)
{
    if (CL_GetLocalClientConnectionState(localClientNum) == CA_ACTIVE)
        CL_SendMigrationMsg(localClientNum, "mtoack", nullptr, 0);
}

// The fields lie one above the other, so a plain comparison ranks online first, then NAT type,
// then ping. Online, NAT type 1 and an average of 50 give 0x40000 | 0x20000 | 0xFFCD = 0x6FFCD.
int CL_GetMigrationRating(int localClientNum)
{
    const int controllerIndex = Com_LocalClient_GetControllerIndex(localClientNum);
    if (!PartyMigrate_IsEligibleHost(&g_lobbyData, controllerIndex) || !Com_LocalClient_IsPrimary(localClientNum))
        return 0;
    int64_t sum = 0;
    int count = 0;
    if (const SessionData *session = ActiveSession()) {
        const int self = FindLocalUser(session, localClientNum);
        for (int i = 0; i < MIGRATION_PING_SLOTS; ++i) {
            // The client's own slot is left out of the average; when it has none, self is -1 and
            // matches no slot.
            if (i == self || !session->users[i].registered)
                continue;
            sum += s_migrationPingMs[i];
            ++count;
        }
    }
    int average = MIGRATION_NO_PING_AVERAGE;
    if (count) {
        // The clamp to 16 bits keeps a huge average from spilling into the NAT bits.
        const int64_t mean = sum / count;
        average = mean > 0xFFFF ? 0xFFFF : mean < 0 ? 0 : static_cast<int>(mean);
    }
    int natType = Live_UpdateLocalNATType();
    // Held to 0..3 so that 3 - natType fits in two bits, below the online bit.
    natType = natType < 0 ? 0 : natType > 3 ? 3 : natType;
    return ((3 - natType) << 16) | (0xFFFF - average) | (Live_IsOnline(controllerIndex) ? RATING_ONLINE_BIT : 0);
}

// The values must stand in the field order of ClientInputWords. A field added there has to be
// added here and in CL_SetInputWords.
ClientInputWords CL_GetInputWords(const ClientActive *cl)
{
    return {cl->stanceChangePending, cl->stance,    cl->stanceBeforeHold, cl->stanceHoldStartTime,
            cl->cmdWeapon,           cl->cmdOffHandWeapon};
}

void CL_SetInputWords(ClientActive *cl, const ClientInputWords &words)
{
    cl->stanceChangePending = words.stanceChangePending;
    cl->stance = words.stance;
    cl->stanceBeforeHold = words.stanceBeforeHold;
    cl->stanceHoldStartTime = words.stanceHoldStartTime;
    cl->cmdWeapon = words.cmdWeapon;
    cl->cmdOffHandWeapon = words.cmdOffHandWeapon;
}

// There is a single saved copy, so local clients other than 0 are ignored.
void CL_SaveMigrationInputState(int localClientNum)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl || localClientNum != 0)
        return;
    s_savedInput = CL_GetInputWords(cl);
    CG_SaveMigrationState(localClientNum);
}

void CL_RestoreMigrationInputState(int localClientNum)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    // Outside a migration the saved words may be empty or left from an earlier switch, and must
    // not replace live input.
    if (!cl || localClientNum != 0 || CL_GetLocalClientMigrationState(localClientNum) == MIGRATION_STATE_NONE)
        return;
    CL_SetInputWords(cl, s_savedInput);
    CG_RestoreMigrationState(localClientNum);
}

void CL_MigrateToHost(int localClientNum, const SessionInfo *hostInfo, netadr_t newHostAddress)
{
    static const XNKID s_defaultSessionId = {{1, 1, 1, 1, 1, 1, 1, 1}};
    ASSERT(hostInfo);
    if (!hostInfo)
        return;
    ASSERT_MSG(std::memcmp(&s_defaultSessionId, &hostInfo->sessionID, sizeof(XNKID)) != 0, "%s",
               "(memcmp( &zeroedSessionId, &hostInfo->sessionID, sizeof( XNKID ) ) != 0)");
    ASSERT_MSG(!CL_IsServerRunning(localClientNum), "%s", "(!Dvar_GetBool( com_sv_running ))");
    SND_StopSounds(0);
    // The resize unloads the level and with it the UI texture windows: they are made again.
    if (CL_ResizeLocalClientMemory("", CLIENT_ALLOC_FLAG_SERVER_ARRAYS | CLIENT_ALLOC_FLAG_BOTH_SIZES))
        Com_InitUiTextures();
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    ASSERT(clc);
    if (!clc)
        return;
    cl_waitingForMapLoad = 0;
    cl_serverChangingMaps = 0;
    const XNADDR *own = NET_GetLocalXNAddr(false);
    // When the own address is not known, the host counts as another machine.
    const bool self = own && !std::memcmp(own, &hostInfo->hostAddress, sizeof(XNADDR));
    I_strlcpy(cls.servername, self ? "localhost" : "Remote PC", sizeof(cls.servername));
    // Everything of the old connection goes here, so the port, address and timers below must be
    // written afterwards.
    std::memset(static_cast<void *>(clc), 0, sizeof(*clc));
    CL_SetLocalClientConnectionState(localClientNum, CA_CONNECTING);
    CL_SetLocalClientMigrationState(localClientNum, MIGRATION_STATE_CONNECTING);
    // Adding the client number gives local clients at one address different port values.
    clc->qport = net_qport + localClientNum;
    clc->serverAddress = newHostAddress;
    if (newHostAddress.type == NA_LOOPBACK) {
        clc->serverAddress.port = 4;
        clc->serverAddress.localNetID = NS_SERVER;
    }
    // The mask keeps the active flag and drops the other flags of the old game.
    CL_GetLocalClientState(localClientNum)->flags &= LCF_ACTIVE;
    // A time far in the past lets the resend interval count as over, so the first connect packet
    // need not wait.
    clc->connectTime = -99999;
    clc->connectPacketCount = 0;
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum))
        cl->serverId = 0;
    // Undoes the SND_FadeOut of HandleStart.
    SND_FadeIn();
}

int CL_GetMigrationPing(int slot)
{
    return slot >= 0 && slot < MIGRATION_PING_SLOTS ? s_migrationPingMs[slot] : 0;
}
