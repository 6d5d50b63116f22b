/*
 * Tests the two maps that a socket's peers are looked up in: one gives out a shared handle per
 * pair of common address and security ID, the other holds the key for a security ID. Handles carry
 * a status that moves from not resolved to resolved to unregistered, and the tests follow it
 * through the map calls. Refused calls are checked by their result and by the captured warning,
 * whose counts add up over a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Nimbrel/bdSocket/bdAddressMap.h"
#include "Nimbrel/bdSocket/bdSecurityKeyMap.h"
#include "support/bd_peer_support.h"
#include "support/bd_test_support.h"

namespace {
class bdAddressMapsTest : public bdLibraryTest {
protected:
    // Makes a new object on each call, so two calls with one port give equal addresses in
    // different objects. That lets a test tell lookup by value from lookup by pointer.
    static bdReference<bdCommonAddr> Peer(uint16_t port)
    {
        return bdReference<bdCommonAddr>(new bdCommonAddr(bdAddr(bdInAddr("10.0.0.1"), port)));
    }

    bdLogCapture m_log;
};

// Records what the map holds while it hears of a removal.
class RecordingListener : public bdSecurityKeyMapListener {
public:
    explicit RecordingListener(bdSecurityKeyMap &map) : m_map(map) {}
    void onSecurityKeyRemove(const bdSecurityID &id) override
    {
        ++calls;
        // Asking the map from inside the callback shows the order of events: the entry must still
        // be there while the listener is told, so a listener can still look the key up.
        stillPresent = m_map.contains(id);
    }
    int calls = 0;
    bool stillPresent = false;

private:
    bdSecurityKeyMap &m_map;
};

// The size given to toString is separate from the real array, so a test can act out a smaller
// buffer. It must not exceed 64.
std::string HandleText(const bdReference<bdAddrHandle> &handle, uint32_t size, uint32_t *length = nullptr)
{
    char text[64];
    const uint32_t written = bdAddrHandle::toString(handle, text, size);
    if (length)
        *length = written;
    return text;
}
} // namespace

TEST_F(bdAddressMapsTest, OneHandlePerEndpoint)
{
    bdAddressMap map;
    const bdReference<bdCommonAddr> peer = Peer(1000);
    bdReference<bdAddrHandle> first;
    bdReference<bdAddrHandle> again;
    bdReference<bdAddrHandle> otherSession;
    ASSERT_TRUE(map.registerAddr(peer, bdTest_SecurityID(1), first));
    EXPECT_EQ(BD_ADDR_NOT_RESOLVED, first->getStatus());
    // Another object with the same address names the same endpoint.
    ASSERT_TRUE(map.registerAddr(Peer(1000), bdTest_SecurityID(1), again));
    EXPECT_TRUE(first == again);
    // The security ID is part of the lookup, so the same address under another ID gets a handle of
    // its own.
    ASSERT_TRUE(map.registerAddr(peer, bdTest_SecurityID(2), otherSession));
    EXPECT_FALSE(first == otherSession);
    EXPECT_EQ(2u, map.getSize());

    bdReference<bdAddrHandle> found;
    EXPECT_FALSE(map.findAddrHandle(Peer(1001), bdTest_SecurityID(1), found));
    EXPECT_FALSE(map.findAddrHandle(bdReference<bdCommonAddr>(), bdTest_SecurityID(1), found));
    EXPECT_FALSE(map.registerAddr(bdReference<bdCommonAddr>(), bdTest_SecurityID(1), found));
    // The two null references account for both warnings; the unknown port 1001 before them is a
    // plain miss and adds none.
    EXPECT_EQ(2, m_log.count("Invalid common addr reference."));
    EXPECT_EQ(2u, map.getSize());

    bdReference<bdCommonAddr> commonAddr;
    bdSecurityID secID;
    ASSERT_TRUE(map.addrToCommonAddr(otherSession, commonAddr, secID));
    EXPECT_TRUE(commonAddr == peer);
    EXPECT_TRUE(secID == bdTest_SecurityID(2));
    EXPECT_FALSE(map.addrToCommonAddr(bdReference<bdAddrHandle>(), commonAddr, secID));
    EXPECT_EQ(1, m_log.count("A invalid addr handle ref cannot be used."));
    bdReference<bdAddrHandle> bare(new bdAddrHandle(bdReference<bdCommonAddr>(), secID));
    // A handle that exists but has no common address is reported with a warning, yet the call
    // still returns true. Only a null handle makes it fail.
    EXPECT_TRUE(map.addrToCommonAddr(bare, commonAddr, secID));
    EXPECT_EQ(1, m_log.count("Addr handle ref has invalid common addr."));
}

TEST_F(bdAddressMapsTest, UnregisteringMarksHandles)
{
    bdAddressMap map;
    bdReference<bdAddrHandle> a;
    bdReference<bdAddrHandle> b;
    map.registerAddr(Peer(1), bdTest_SecurityID(1), a);
    map.registerAddr(Peer(2), bdTest_SecurityID(1), b);
    const bdAddr real(bdInAddr("10.0.0.9"), 5000);
    // Setting a real address is what turns a handle from not resolved to resolved.
    a->setRealAddr(real);
    EXPECT_EQ(BD_ADDR_RESOLVED, a->getStatus());

    // A reset from the real address marks its handles; they stay findable.
    EXPECT_TRUE(map.unregisterRealAddr(real));
    EXPECT_EQ(BD_ADDR_UNREGISTERED, a->getStatus());
    EXPECT_EQ(BD_ADDR_NOT_RESOLVED, b->getStatus());
    bdReference<bdAddrHandle> found;
    ASSERT_TRUE(map.findAddrHandle(Peer(1), bdTest_SecurityID(1), found));
    EXPECT_TRUE(found == a);
    // The port counts in the match: 5001 finds nothing although a handle with the same IP address
    // and port 5000 exists.
    EXPECT_FALSE(map.unregisterRealAddr(bdAddr(bdInAddr("10.0.0.9"), 5001)));
    EXPECT_EQ(1, m_log.count("No address handles found matching the real address 10.0.0.9:5001."));

    // Unlike the reset by real address, this takes the handle out of the map as well as marking
    // it, so the size drops from 2 to 1.
    EXPECT_TRUE(map.unregisterAddr(b));
    EXPECT_EQ(BD_ADDR_UNREGISTERED, b->getStatus());
    EXPECT_EQ(1u, map.getSize());
    // A handle the map does not hold is still marked.
    bdReference<bdAddrHandle> stray(new bdAddrHandle(Peer(3), bdTest_SecurityID(1)));
    EXPECT_FALSE(map.unregisterAddr(stray));
    EXPECT_EQ(BD_ADDR_UNREGISTERED, stray->getStatus());
    EXPECT_EQ(1, m_log.count("Failed to remove addr handle from address map."));
    EXPECT_FALSE(map.unregisterAddr(bdReference<bdAddrHandle>()));
    EXPECT_EQ(1, m_log.count("A invalid addr handle ref cannot be unregistered."));
    EXPECT_EQ(1u, map.getSize());
}

TEST_F(bdAddressMapsTest, HandleTexts)
{
    uint32_t length = 0;
    EXPECT_EQ("Null addr handle ref", HandleText(bdReference<bdAddrHandle>(), 64, &length));
    EXPECT_EQ(20u, length);
    // Five bytes hold four characters and the terminator. The returned length is still the 20 of
    // the full text, so a caller can detect the cut by comparing it with the buffer size.
    EXPECT_EQ("Null", HandleText(bdReference<bdAddrHandle>(), 5, &length));
    EXPECT_EQ(20u, length);

    bdReference<bdAddrHandle> handle(new bdAddrHandle(Peer(7), bdTest_SecurityID(1)));
    EXPECT_EQ("not resolved", HandleText(handle, 64, &length));
    EXPECT_EQ(12u, length);
    handle->setRealAddr(bdAddr(bdInAddr("10.1.2.3"), 3074));
    EXPECT_EQ("10.1.2.3:3074", HandleText(handle, 64));

    bdArray<bdAddr> own;
    own.pushBack(bdAddr(bdInAddr("127.0.0.1"), 3074));
    // A common address built from the host's own address list is the local one, so its handle
    // reads loopback without a real address being set.
    bdReference<bdCommonAddr> local(new bdCommonAddr(own, bdAddr(), BD_NAT_OPEN));
    bdReference<bdAddrHandle> loopback(new bdAddrHandle(local, bdTest_SecurityID(1)));
    EXPECT_EQ("loopback", HandleText(loopback, 64, &length));
    EXPECT_EQ(8u, length);
}

TEST_F(bdAddressMapsTest, KeyMapKeepsFirstKeysAndTellsItsListenerBeforeRemoving)
{
    bdSecurityKeyMap map;
    RecordingListener listener(map);
    map.setListener(&listener);
    const bdSecurityID id = bdTest_SecurityID(0x10);
    ASSERT_TRUE(map.registerKey(id, bdTest_SecurityKey(1)));
    EXPECT_FALSE(map.registerKey(id, bdTest_SecurityKey(2)));
    EXPECT_EQ(1, m_log.count("bdSecurityID already present."));
    bdSecurityKey key;
    ASSERT_TRUE(map.get(id, key));
    // The refused second registration must leave the first key in place.
    EXPECT_TRUE(key == bdTest_SecurityKey(1));
    // The test ID made from 0x10 counts up from that byte, and the log prints it as two groups of
    // four bytes in hex.
    EXPECT_TRUE(m_log.contains("Putting bdSecurityID: 10111213 14151617"));

    EXPECT_FALSE(map.unregisterKey(bdTest_SecurityID(0x20)));
    EXPECT_EQ(0, listener.calls);
    EXPECT_EQ(1, m_log.count("bdSecurityID not present."));
    EXPECT_TRUE(map.unregisterKey(id));
    EXPECT_EQ(1, listener.calls);
    EXPECT_TRUE(listener.stillPresent);
    EXPECT_FALSE(map.contains(id));

    map.registerKey(bdTest_SecurityID(1), bdTest_SecurityKey(1));
    map.registerKey(bdTest_SecurityID(2), bdTest_SecurityKey(2));
    map.clear();
    // One call came from unregisterKey above and two come from clear, which tells the listener
    // about both remaining entries.
    EXPECT_EQ(3, listener.calls);
    EXPECT_EQ(0u, map.getSize());

    bdSecurityID fresh;
    bdSecurityKey freshKey;
    ASSERT_TRUE(map.initKey(fresh, freshKey));
    bdSecurityID other;
    bdSecurityKey otherKey;
    ASSERT_TRUE(map.initKey(other, otherKey));
    EXPECT_FALSE(fresh == other);
    EXPECT_FALSE(freshKey == otherKey);
    EXPECT_EQ(2, static_cast<int>(std::count_if(m_log.messages().begin(), m_log.messages().end(),
                                                [](const bdLoggedMessage &m) {
                                                    // A match at position 0 makes this a prefix test;
                                                    // the ID that follows differs from call to call.
                                                    return m.message.rfind("Created bdSecurityID: ", 0) == 0;
                                                })));
    // Ids are logged, keys never.
    for (const bdSecurityKey &k : {bdTest_SecurityKey(1), bdTest_SecurityKey(2), freshKey}) {
        // Four bytes are enough, because a full hex dump of the key in this form would begin with
        // them.
        const std::string hex = bdTest_Hex(k.ab, 4);
        for (const bdLoggedMessage &message : m_log.messages())
            EXPECT_EQ(std::string::npos, message.message.find(hex)) << message.message;
    }
}
