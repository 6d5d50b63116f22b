/*
 * Gives the library tests control of time, a record of log messages, a check for leaked blocks,
 * and helpers for hex text and loopback ports. The clock is one process-wide tick count that
 * bdTestClock sets and a hooked counter function reads back. bdLibraryTest takes the live-block
 * count in SetUp and compares it in TearDown, so what a test allocates must be released in
 * between. bdLogCapture guards its list with a mutex because messages may come from another
 * thread.
 */
#include "support/bd_test_support.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdPlatform/bdPlatformRandom.h"
#include "Nimbrel/bdSocket/bdNATTravClient.h"
#include "win32/win_critsect.h"

// A tick is a nanosecond here: the default start of 1000 milliseconds is stored as 1,000,000,000
// ticks.
static constexpr uint64_t TICKS_PER_MILLISECOND = 1000000;
// The count is shared by all clock objects, so a test should keep one alive at a time: destroying
// any of them removes the hook. It is atomic so that other threads can read the counter while the
// test moves it.
static std::atomic<uint64_t> s_testTicks;

static int64_t bdTestClock_Counter()
{
    return static_cast<int64_t>(s_testTicks.load());
}

bdTestClock::bdTestClock(uint64_t startMilliseconds)
{
    // The start time is stored before the hook goes in, so the first reading through it already
    // sees this value and not one left by an earlier test.
    setMilliseconds(startMilliseconds);
    Sys_SetTestPerformanceCounter(bdTestClock_Counter);
}

bdTestClock::~bdTestClock()
{
    Sys_SetTestPerformanceCounter(nullptr);
}

void bdTestClock::setMilliseconds(uint64_t milliseconds)
{
    s_testTicks.store(milliseconds * TICKS_PER_MILLISECOND);
}

void bdTestClock::advanceMilliseconds(uint64_t milliseconds)
{
    s_testTicks.fetch_add(milliseconds * TICKS_PER_MILLISECOND);
}

void bdTestClock::setTicks(uint64_t ticks)
{
    // Raw ticks reach times between milliseconds: 1500000 is one and a half.
    s_testTicks.store(ticks);
}

static const char MATCH_EVERY_CHANNEL[] = "";

bdLogCapture::bdLogCapture()
{
    addChannel(MATCH_EVERY_CHANNEL);
}

void bdLogCapture::logMessage(bdLogMessageType type, const char *channel, const char *, const char *, uint32_t,
                              const char *message)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Channel and text are copied into strings, so the record does not depend on the caller's
    // buffers. File, function and line are not kept.
    m_messages.push_back({type, channel, message});
}

void bdLogCapture::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.clear();
}

int bdLogCapture::count(const std::string &text) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    int found = 0;
    for (const bdLoggedMessage &logged : m_messages)
        found += logged.message == text ? 1 : 0;
    return found;
}

bool bdLogCapture::contains(const std::string &text) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const bdLoggedMessage &logged : m_messages) {
        if (logged.message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void bdTest_InstallDefaultAllocator()
{
    // The library's start-up entry when it has not run yet; after it only the hooks matter.
    if (!bdMemory::getAllocateFunc())
        bdCore::init(true);
    bdMallocMemory::installHooks();
}

void bdLibraryTest::SetUp()
{
    bdTest_InstallDefaultAllocator();
    // The process-wide random-source object lives until exit: create it before counting.
    ASSERT_NE(nullptr, bdPlatformRandom::getInstance());
    // A fixture that extends SetUp and allocates after this point must free those blocks before
    // the base TearDown runs.
    m_liveBlocks = bdMallocMemory::getLiveBlocks();
}

void bdLibraryTest::TearDown()
{
    // The fixture's own members are destroyed after TearDown, so library objects held in them have
    // to be released earlier or they count as left behind.
    EXPECT_EQ(m_liveBlocks, bdMallocMemory::getLiveBlocks()) << "a test left library blocks behind";
}

std::string bdTest_Hex(const uint8_t *bytes, uint32_t count)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        // High digit first: 0xAF becomes "af".
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 0x0F];
    }
    return text;
}

std::vector<uint8_t> bdTest_Bytes(const char *hex)
{
    std::vector<uint8_t> bytes;
    // Both characters are tested, so an odd last digit is ignored and the terminator is never
    // passed: "abc" gives the one byte 0xAB. Pairs must follow each other without separators, and
    // stoul throws on a pair such as "zz".
    for (const char *p = hex; p[0] && p[1]; p += 2) {
        const std::string pair(p, 2);
        bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

// Binds to port 0, which makes the system choose a free port, and reads the choice back with
// getsockname. The probe socket is closed before returning, so the port is merely likely to be
// free afterwards. Any failure gives 0.
static uint16_t FreePort(int type)
{
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(sa);
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &length) == 0)
        port = ntohs(sa.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

uint16_t bdTest_FreeUdpPort()
{
    return FreePort(SOCK_DGRAM);
}

uint16_t bdTest_FreeTcpPort()
{
    return FreePort(SOCK_STREAM);
}

uint16_t bdTest_BindLoopback(bdSocket &socket)
{
    // Another process may take the free port first: try a few.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const uint16_t port = bdTest_FreeUdpPort();
        // A socket that cannot be created ends the search at once; a failed bind tries again with
        // a newly chosen port.
        if (!socket.create(false, true, true))
            return 0;
        if (socket.bind(bdAddr(bdInAddr("127.0.0.1"), port)) == BD_NET_SUCCESS)
            return port;
    }
    return 0;
}

void bdTest_ClearNATTravSuccessCache()
{
    bdNATTravSuccessCache &cache = bdNATTrav_Cache();
    std::lock_guard<bdMutex> guard(cache.lock);
    // The position and the wrap flag go back to their starting values together under the cache's
    // lock; the stored entries are not overwritten.
    cache.next = 0;
    cache.wrapped = false;
}
