#pragma once
// Shared by the network protocol tests: one-time start-up of what the protocol needs
// (main thread, commands, dvars, queues), captured prints, observed assertions, a driven clock
// and the client platform.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_services_netproto.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "qcommon/net_chan.h"
#include "qcommon/net_oob.h"
#include "server/sv_services_netproto.h"
#include "universal/assertive.h"
#include "universal/com_services_netproto.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

// Brings the protocol up once per process, as the engine start-up would.
void NetProtoTest_Init();
// Runs one console line at once on the main thread.
void NetProtoTest_Command(const char *text);
// Empties every packet queue of the protocol.
void NetProtoTest_DrainQueues();
// Sets an integer or boolean dvar by name.
void NetProtoTest_SetDvar(const dvar_t *dvar, int value);

// Collects everything printed while it lives.
class NetPrintCapture {
public:
    NetPrintCapture();
    ~NetPrintCapture();
    const std::string &Text();
    bool Saw(const std::string &part) { return Text().find(part) != std::string::npos; }
    int Count(const std::string &part);

private:
    static void Flush(char *text);
    static inline std::string s_text;
    char m_buffer[8192];
};

// Observes assertion failures and lets the site continue.
class NetAssertCapture {
public:
    NetAssertCapture();
    ~NetAssertCapture();
    int Count() const { return static_cast<int>(s_reports.size()); }
    bool Saw(const std::string &part) const;

private:
    static bool Handler(const char *, int, int, const char *expression, const char *message);
    static inline std::vector<std::string> s_reports;
};

// Drives Sys_Milliseconds while it lives.
class NetTestClock {
public:
    explicit NetTestClock(int start);
    ~NetTestClock();
    void Set(int now) { s_now = now; }
    void Advance(int ms) { s_now += ms; }

private:
    static int Now() { return s_now; }
    static inline int s_now;
};

// Serves a client platform while it lives (byte order follows).
class NetClientPlatform {
public:
    explicit NetClientPlatform(int platform);
    ~NetClientPlatform();
};
