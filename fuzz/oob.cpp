// A received datagram's payload on the PC road: its checksum is checked as the socket layer
// checks it; an out-of-band payload (-1, then the body) is then read as a connectionless
// command: its first line, tokenized as server text (without evaluation).
#include "fuzz_harness.h"

#include <cstring>

#include "qcommon/cmd.h"
#include "qcommon/msg.h"
#include "qcommon/net_oob.h"
#include "support/engine_env.h"
#include "universal/com_endian.h"

void Fuzz_Init()
{
    EngineEnv_InitNetProto();
}

// Leaves the tokenized arguments however the read ends.
struct FuzzTokenized {
    ~FuzzTokenized() { SV_Cmd_EndTokenizedString(); }
};

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzBytes datagram(input, input + size);
    const int length = NET_VerifyChecksum(datagram.data(), static_cast<int>(datagram.size()));
    if (length < 4)
        return;
    msg_t msg;
    MSG_InitReadOnly(&msg, datagram.data(), length);
    MSG_BeginReading(&msg);
    if (MSG_ReadLong(&msg) != -1)
        return;
    char line[1024];
    MSG_ReadStringLine(&msg, line, sizeof(line));
    FuzzTokenized tokenized;
    SV_Cmd_TokenizeString(line);
    char arg[1024];
    for (int i = 0; i < SV_CmdArgCount(); ++i)
        SV_Cmd_ArgvBuffer(i, arg, sizeof(arg));
}

// Connectionless commands with the payload checksum the sending side appends.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const char *const bodies[] = {
        "getstatus",
        "getinfo xxx",
        "connect \"\\protocol\\2078\\challenge\\-12345\\qport\\4660\\name\\fuzz\"",
        "rcon secret status\nsecond line",
    };
    std::vector<FuzzBytes> seeds;
    for (const char *body : bodies) {
        FuzzBytes payload = {0xFF, 0xFF, 0xFF, 0xFF};
        payload.insert(payload.end(), body, body + std::strlen(body));
        FuzzBytes datagram(payload.size() + 2);
        const int sum = NET_CopyPayloadWithChecksum(datagram.data(), payload.data(), static_cast<int>(payload.size()));
        const int16_t stored = Endian_ClientShort(static_cast<int16_t>(sum));
        std::memcpy(datagram.data() + payload.size(), &stored, sizeof(stored));
        seeds.push_back(datagram);
    }
    return seeds;
}
