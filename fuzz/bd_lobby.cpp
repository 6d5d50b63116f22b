// Messages of the lobby server as the lobby service hands them on, read from the position after
// their message type: push messages (type and payload, decoded into event-handler calls) and
// task replies (transaction id, error code and the result section, read into four records of
// one of the library's result classes). The first input byte picks push or reply and the
// record class; the rest is the typed message.
#include "fuzz_harness.h"

#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdLobby/bdEventLog/bdEventLog.h"
#include "Nimbrel/bdLobby/bdLobbyEventHandler.h"
#include "Nimbrel/bdLobby/bdLobbyResults.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "Nimbrel/bdLobby/bdMatchMaking/bdMatchMakingInfo.h"
#include "Nimbrel/bdLobby/bdNotification.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTask.h"
#include "Nimbrel/bdLobby/bdSessionID.h"
#include "support/bd_lobby_server.h"

static bdLobbyService *s_service;
static bdLobbyEventHandler s_handler;

void Fuzz_Init()
{
    if (!bdMemory::getAllocateFunc())
        bdCore::init(true);
    s_service = new bdLobbyService;
    s_service->setEventHandler(&s_handler);
}

template <class Record> static void Fuzz_TaskReply(bdReference<bdByteBuffer> reply)
{
    Record records[4];
    bdReference<bdRemoteTask> task(new bdRemoteTask);
    task->start(0.0f);
    task->setTaskResult(records, 4);
    task->handleTaskReply(reply);
}

using FuzzReplyReader = void (*)(bdReference<bdByteBuffer>);

// Every record class a reply is read into.
static const FuzzReplyReader s_replyReaders[] = {
    Fuzz_TaskReply<bdEventInfo>,     Fuzz_TaskReply<bdMatchMakingInfo>,   Fuzz_TaskReply<bdPerformanceValue>,
    Fuzz_TaskReply<bdNotification>,  Fuzz_TaskReply<bdSessionID>,         Fuzz_TaskReply<bdChannelInfo>,
    Fuzz_TaskReply<bdChannelMember>, Fuzz_TaskReply<bdSessionInvite>,     Fuzz_TaskReply<bdFeatureBanInfo>,
    Fuzz_TaskReply<bdTencentAASRecord>, Fuzz_TaskReply<bdYouTubeRegistrationResult>, Fuzz_TaskReply<bdEventLogID>,
    Fuzz_TaskReply<bdTimeStamp>,     Fuzz_TaskReply<bdKeyValuePair>,      Fuzz_TaskReply<bdTeamInfo>,
    Fuzz_TaskReply<bdStatsInfo>,     Fuzz_TaskReply<bdStatsInfoEx>,
};
static constexpr uint8_t FUZZ_PUSH = 0xFF;

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    bdReference<bdByteBuffer> message(new bdByteBuffer(input + 1, static_cast<uint32_t>(size - 1), true));
    if (input[0] == FUZZ_PUSH)
        s_service->handlePushMessage(message);
    else
        s_replyReaders[input[0] % (sizeof(s_replyReaders) / sizeof(s_replyReaders[0]))](message);
}

static FuzzBytes Fuzz_Message(uint8_t kind, const bdTestTypedWriter &writer)
{
    FuzzBytes seed = {kind};
    seed.insert(seed.end(), writer.bytes().begin(), writer.bytes().end());
    return seed;
}

static FuzzBytes Fuzz_Push(uint32_t type, const bdTestTypedWriter &payload)
{
    bdTestTypedWriter writer;
    writer.u32(type).raw(payload.bytes().data(), payload.bytes().size());
    return Fuzz_Message(FUZZ_PUSH, writer);
}

// A reply of two records read as the record class of kind.
static FuzzBytes Fuzz_Reply(uint8_t kind, const bdTestTypedWriter &records)
{
    bdTestTypedWriter writer;
    writer.u64(9).u32(0).u8(0);
    const bdTestBytes section = bdTest_ResultSection(2, 2, records.bytes());
    writer.raw(section.data(), section.size());
    return Fuzz_Message(kind, writer);
}

// The pushes the service tests send (an instant message, a user notice, a channel membership, a
// kick, feature bans, a second logon), and replies with records of ids, texts and numbers.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    bdTestTypedWriter message, notice, membership, kick, bans, logon, ids, texts, failed;
    message.u64(31).string("sender").blob(FuzzBytes(300, 7));
    notice.u64(4).string("user").boolean(true);
    membership.u64(5).string("member").u64(900).u8(1);
    kick.u8(2).u64(5).u64(6).string("kicked");
    bans.u8(1).u32(3).u64(1).u32(10).u64(2).string("damaged").u64(3).u32(30);
    logon.u64(8);
    ids.u64(1).u64(2);
    texts.string("key").string("value").string("key2").string("value2");
    failed.u64(10).u32(5);
    std::vector<FuzzBytes> seeds = {Fuzz_Push(21, message), Fuzz_Push(4, notice), Fuzz_Push(9, membership),
                                    Fuzz_Push(32, kick),    Fuzz_Push(33, bans),  Fuzz_Push(29, logon),
                                    Fuzz_Message(0, failed)};
    for (uint8_t kind = 0; kind < sizeof(s_replyReaders) / sizeof(s_replyReaders[0]); ++kind)
        seeds.push_back(Fuzz_Reply(kind, kind % 2 ? texts : ids));
    return seeds;
}
