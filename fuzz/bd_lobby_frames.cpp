// What the lobby server sends on the TCP stream, as the lobby service reads it: frames (length,
// flag, plain or enciphered body) taken apart by the lobby connection and dispatched as task
// replies, errors, connection ids and push messages. Each input runs on a fresh connection to
// the stand-in lobby server, greeted and given its connection id, with a stats task waiting
// for its reply; the first input byte chooses encryption, the rest is sent as it is and the
// stand-in then closes the stream.
#include "fuzz_harness.h"

#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdLobby/bdStats/bdStats.h"
#include "support/bd_lobby_client_support.h"

static bdLobbyEventHandler s_handler;

void Fuzz_Init()
{
    if (!bdMemory::getAllocateFunc())
        bdCore::init(true);
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    if (size < 1)
        return;
    bdTestConnectedLobby lobby((data[0] & 1) != 0);
    if (!lobby.ready())
        return;
    lobby.service.setEventHandler(&s_handler);
    bdStatsInfo rows[4];
    bdReference<bdRemoteTask> task;
    if (bdStats *stats = lobby.service.getStats())
        stats->readStatsByRank(task, 1, 1, rows, 4);
    lobby.server.send(bdTestBytes(data + 1, data + size));
    lobby.server.closeClient();
    lobby.pumpUntil([&] { return lobby.service.getStatus() == bdLobbyConnection::BD_DISCONNECTED; }, 200);
    lobby.service.disconnect();
}

static FuzzBytes Fuzz_Stream(bool encipher, const std::vector<bdTestBytes> &frames)
{
    FuzzBytes seed = {static_cast<uint8_t>(encipher ? 1 : 0)};
    for (const bdTestBytes &frame : frames)
        seed.insert(seed.end(), frame.begin(), frame.end());
    return seed;
}

// A task reply with two rows, a push message, an error and a keep-alive, plain and enciphered
// under the stand-in's session key.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    bdTestTypedWriter row;
    row.u64(42).i64(1000).u64(1).string("entity").u32(3);
    bdTestTypedWriter rows;
    rows.raw(row.bytes().data(), row.bytes().size()).raw(row.bytes().data(), row.bytes().size());
    bdTestTypedWriter reply;
    reply.rawByte(1).u64(9).u32(0).u8(0);
    const bdTestBytes section = bdTest_ResultSection(2, 2, rows.bytes());
    reply.raw(section.data(), section.size());
    bdTestTypedWriter push;
    push.rawByte(2).u32(21).u64(31).string("sender").blob(bdTestBytes(40, 'm'));
    bdTestTypedWriter error;
    error.rawByte(3).u32(1001);
    const bdTestBytes keepAlive(4, 0);
    const bdTestBytes key = bdTestKeys::SessionKey();
    return {
        Fuzz_Stream(false, {bdTest_PlainFrame(reply.bytes()), keepAlive, bdTest_PlainFrame(push.bytes()),
                            bdTest_PlainFrame(error.bytes())}),
        Fuzz_Stream(true, {bdTest_ServerEncipheredFrame(reply.bytes(), key, 1, bdTestKeys::FRAME_MARKER),
                           bdTest_ServerEncipheredFrame(push.bytes(), key, 2, bdTestKeys::FRAME_MARKER)}),
    };
}
