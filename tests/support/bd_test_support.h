#pragma once
// Fixtures of the online library's tests: a clock behind bdPlatformClock, a log subscriber that
// records every message, and a test base that starts the library as the game does and checks
// that each test gives back every block it took.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Nimbrel/bdCore/bdSocket.h"
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

// Drives the performance counter (and so the millisecond tick) while it lives.
class bdTestClock {
public:
    explicit bdTestClock(uint64_t startMilliseconds = 1000);
    ~bdTestClock();
    bdTestClock(const bdTestClock &) = delete;
    bdTestClock &operator=(const bdTestClock &) = delete;

    void setMilliseconds(uint64_t milliseconds);
    void advanceMilliseconds(uint64_t milliseconds);
    void setTicks(uint64_t ticks);
};

struct bdLoggedMessage {
    bdLogMessageType type;
    std::string channel;
    std::string message;
};

// Receives every message of the library while it lives (its filter matches all channels).
class bdLogCapture : public bdLogSubscriber {
public:
    bdLogCapture();
    void logMessage(bdLogMessageType type, const char *channel, const char *file, const char *function,
                    uint32_t line, const char *message) override;

    const std::vector<bdLoggedMessage> &messages() const { return m_messages; }
    // Messages equal to the text.
    int count(const std::string &text) const;
    // Whether any message contains the text.
    bool contains(const std::string &text) const;
    void clear();

private:
    // The HTTP thread logs while the test reads.
    mutable std::mutex m_lock;
    std::vector<bdLoggedMessage> m_messages;
};

// The library started with its default allocator (as the game's start-up does), the
// random-source object created, and at the end of each test the live-block count back where it
// started.
class bdLibraryTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    uint32_t liveBlocksAtStart() const { return m_liveBlocks; }

private:
    uint32_t m_liveBlocks = 0;
};

// Installs the default allocation hooks whatever state an earlier test left.
void bdTest_InstallDefaultAllocator();

// Empties the process-wide NAT traversal success cache, as a fresh process starts.
void bdTest_ClearNATTravSuccessCache();

// A loopback UDP or TCP port nobody is bound to at the time of the call.
uint16_t bdTest_FreeUdpPort();
uint16_t bdTest_FreeTcpPort();
// Creates the socket (non-blocking) and binds it to a free loopback port; the port, or 0.
uint16_t bdTest_BindLoopback(bdSocket &socket);

// Hex text of bytes, for comparisons with published vectors.
std::string bdTest_Hex(const uint8_t *bytes, uint32_t count);
std::vector<uint8_t> bdTest_Bytes(const char *hex);
