// A request to the query socket as it came from outside: the header checks (size, -1, type,
// challenge), the reply limits, then the handler of its type, which reads what follows and
// answers on the query socket (bound to loopback; the answers go to a loopback sender).
#include "fuzz_harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "server/sv_init.h"
#include "server/sv_query.h"
#include "support/engine_env.h"

static const char kChallenge[] = "FUZZQRY";

// A loopback port nobody holds now.
static int Fuzz_FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

void Fuzz_Init()
{
    EngineEnv_InitCore();
    // Each look at the clock is a second after the last: the reply limits let every request through
    // to its handler.
    EngineEnv_InstallClock(1, 1000);
    Com_InitDvars();
    SV_RegisterServerDvars();
    Dvar_SetCommand("query_challenge", kChallenge);
    Dvar_SetString(Dvar_FindVar("query_address"), "127.0.0.1");
    Dvar_SetFromString(Dvar_FindVar("query_port"), std::to_string(Fuzz_FreeLoopbackPort()).c_str());
    SV_Query_Init();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    from.sin_port = htons(9);
    FuzzBytes request(input, input + size);
    SV_Query_HandlePacket(from, request.data(), static_cast<int>(request.size()));
}

// A request of each type with the challenge, the echo with and without its value.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (int type = 0; type <= 6; ++type) {
        FuzzBytes request = {0xFF, 0xFF, 0xFF, 0xFF, static_cast<uint8_t>(type)};
        request.insert(request.end(), kChallenge, kChallenge + std::strlen(kChallenge));
        request.push_back(0);
        seeds.push_back(request);
        if (type == 3 || type == 4) {
            for (uint8_t byte : {0x81, 0x00, 0x00, 0x00})
                request.push_back(byte);
            seeds.push_back(request);
        }
    }
    return seeds;
}
