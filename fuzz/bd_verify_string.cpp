// A direct reply to the verify-string task as the task reads it: transaction id, error code,
// the result section and the service's value into the text check's record.
#include "fuzz_harness.h"

#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdLobby/bdRemoteTaskManager/bdRemoteTask.h"
#include "Nimbrel/bdLobby/bdTitleUtilities/bdVerifyString.h"
#include "support/bd_lobby_server.h"

void Fuzz_Init()
{
    bdCore::init(true);
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    bdReference<bdRemoteTask> task(new bdRemoteTask());
    bdVerifyString result;
    task->setTaskResult(&result, 1);
    task->start(0.0f);
    task->handleTaskReply(
        bdReference<bdByteBuffer>(new bdByteBuffer(data, static_cast<uint32_t>(size), true)));
    const bdRemoteTask::bdStatus status = task->getStatus();
    // Only a done task with a readable zero accepts the text.
    if (result.m_valid && status != bdRemoteTask::BD_DONE)
        __builtin_trap();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (uint32_t value : {0u, 1u}) {
        bdTestTypedWriter answer;
        answer.u32(value);
        const bdTestBytes section = bdTest_ResultSection(1, 1, answer.bytes());
        bdTestTypedWriter reply;
        reply.u64(7).u32(0).u8(0).raw(section.data(), section.size());
        seeds.push_back(reply.bytes());
    }
    seeds.push_back(bdTestTypedWriter().u64(7).u32(2).bytes());
    return seeds;
}
