#pragma once
// Shared by the network protocol tests: the protocol brought up over the engine test
// environment, console lines, emptied queues and the client platform.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob.h"
#include "support/engine_test_env.h"
#include "universal/assertive.h"
#include "universal/com_endian.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

// Brings the protocol up once per process, as the engine start-up would.
inline void NetProtoTest_Init()
{
    EngineEnv_InitNetProto();
}
// Runs one console line at once on the main thread.
void NetProtoTest_Command(const char *text);
// Empties every packet queue of the protocol.
void NetProtoTest_DrainQueues();
// The loopback address of the first local client's end: what the server sends there comes out of
// NET_GetLoopPacket (NS_CLIENT1).
inline netadr_t NetProtoTest_ClientLoopAddress()
{
    netadr_t adr{};
    NET_SetLoopbackAddress(&adr);
    adr.port = NS_CLIENT1;
    adr.localNetID = NS_CLIENT1;
    return adr;
}
// A remote IPv4 peer 10.0.0.last:28960 as the server's socket sees it.
inline netadr_t NetProtoTest_IpAddress(uint8_t last)
{
    netadr_t adr{};
    adr.ip[0] = 10;
    adr.ip[3] = last;
    adr.port = 28960;
    adr.type = NA_IP;
    adr.localNetID = NS_SERVER;
    return adr;
}
// Sets an integer or boolean dvar.
inline void NetProtoTest_SetDvar(const dvar_t *dvar, int value)
{
    EngineEnv_SetDvar(dvar, value);
}

using NetPrintCapture = EnginePrintCapture;
using NetAssertCapture = EngineAssertCapture;
using NetTestClock = EngineTestClock;

// Serves a client platform while it lives (byte order follows).
class NetClientPlatform {
public:
    explicit NetClientPlatform(int platform);
    ~NetClientPlatform();
};
