#include "qcommon/netproto_test_support.h"

#include <mutex>

#include "win32/win_identity.h"

void NetProtoTest_Init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Sys_InitCriticalSections();
        Sys_InitMainThread();
        if (!Dvar_IsSystemActive())
            Dvar_Init();
        Cmd_Init();
        Com_RegisterNetProtoDvars();
        Netchan_Init(0x1234);
    });
}

void NetProtoTest_Command(const char *text)
{
    Cbuf_ExecuteBufferForClient(0, 0, text);
}

void NetProtoTest_DrainQueues()
{
    uint8_t buffer[PACKET_QUEUE_BLOCK_DATA];
    int user;
    int source;
    int size;
    netadr_t from;
    PacketQueue *queues[] = {&deferredQueue, &nonVoiceDeferredQueue, &loopbackQueues[0], &loopbackQueues[1],
                             &loopbackQueues[2], &loopbackQueues[3], &loopbackQueues[4]};
    for (PacketQueue *queue : queues) {
        while (NET_DequeuePacket(queue, &user, &source, &from, sizeof(buffer), &size, buffer)) {
        }
    }
}

void NetProtoTest_SetDvar(const dvar_t *dvar, int value)
{
    ASSERT(dvar);
    if (dvar->type == DVAR_TYPE_BOOL)
        Dvar_SetBool(dvar, value != 0);
    else
        Dvar_SetInt(dvar, value);
}

NetPrintCapture::NetPrintCapture()
{
    s_text.clear();
    Com_BeginRedirect(m_buffer, sizeof(m_buffer), &NetPrintCapture::Flush);
}

NetPrintCapture::~NetPrintCapture()
{
    Com_EndRedirect();
}

const std::string &NetPrintCapture::Text()
{
    // Flushes what was printed so far and goes on capturing.
    Com_EndRedirect();
    Com_BeginRedirect(m_buffer, sizeof(m_buffer), &NetPrintCapture::Flush);
    return s_text;
}

int NetPrintCapture::Count(const std::string &part)
{
    const std::string &text = Text();
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

void NetPrintCapture::Flush(char *text)
{
    s_text += text;
}

NetAssertCapture::NetAssertCapture()
{
    s_reports.clear();
    Assert_SetHandler(&NetAssertCapture::Handler);
}

NetAssertCapture::~NetAssertCapture()
{
    Assert_SetHandler(nullptr);
}

bool NetAssertCapture::Saw(const std::string &part) const
{
    for (const std::string &report : s_reports) {
        if (report.find(part) != std::string::npos)
            return true;
    }
    return false;
}

bool NetAssertCapture::Handler(const char *, int, int, const char *expression, const char *message)
{
    s_reports.push_back(std::string(expression ? expression : "") + " " + (message ? message : ""));
    return true;
}

NetTestClock::NetTestClock(int start)
{
    s_now = start;
    Sys_SetTestClock(&NetTestClock::Now);
}

NetTestClock::~NetTestClock()
{
    Sys_SetTestClock(nullptr);
}

NetClientPlatform::NetClientPlatform(int platform)
{
    sys_clientPlatform = platform;
    Endian_Init();
}

NetClientPlatform::~NetClientPlatform()
{
    sys_clientPlatform = CLIENT_PLATFORM_PC;
    Endian_Init();
}
