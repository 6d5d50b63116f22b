// The lobby's reply to a bandwidth test request, as the client reads it from its finished task.
#include "fuzz_harness.h"

#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdLobby/bdBandwidthTestClient/bdBandwidthTestClient.h"

// The library's start-up, as the game's online layer runs it: its allocator hooks.
void Fuzz_Init()
{
    bdCore::init(true);
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    bdReference<bdRemoteTask> task(new bdRemoteTask());
    task->setReply(bdReference<bdByteBuffer>(new bdByteBuffer(data, static_cast<uint32_t>(size), false)), 1);
    bdBandwidthTestClient client;
    client.startTest(task, 0);
    client.pump();
    client.stop();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    FuzzBytes accepted = {0};
    const uint32_t values[] = {100, 100, 0, 1000, 0, 1000, 0};
    for (uint32_t value : values) {
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&value);
        accepted.insert(accepted.end(), bytes, bytes + 4);
    }
    const uint8_t tail[] = {0x02, 0x0C, 127, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8};
    accepted.insert(accepted.end(), tail, tail + sizeof(tail));
    return {accepted, FuzzBytes{1, 7, 0}};
}
