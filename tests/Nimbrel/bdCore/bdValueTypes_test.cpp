#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Nimbrel/bdCore/bdAddr.h"
#include "Nimbrel/bdCore/bdCommonAddr.h"
#include "Nimbrel/bdCore/bdEndpoint.h"
#include "Nimbrel/bdCore/bdHash.h"
#include "Nimbrel/bdCore/bdSecurityID.h"
#include "Nimbrel/bdCore/bdString.h"
#include "Nimbrel/bdCore/bdUtilities.h"
#include "Nimbrel/bdPlatform/bdPlatformRandom.h"
#include "support/bd_test_support.h"

namespace {
class bdValueTypesTest : public bdLibraryTest {
protected:
    static std::string Text(const bdAddr &addr)
    {
        char text[32];
        addr.toString(text, sizeof(text));
        return text;
    }
    static bdArray<bdAddr> Locals(std::initializer_list<const char *> texts)
    {
        bdArray<bdAddr> locals;
        for (const char *text : texts)
            locals.pushBack(bdAddr(text));
        return locals;
    }
};
} // namespace

TEST_F(bdValueTypesTest, AddressText)
{
    char text[32] = "untouched";
    const bdInAddr unset;
    EXPECT_FALSE(unset.isValid());
    EXPECT_EQ(0u, unset.toString(text, sizeof(text)));
    EXPECT_EQ(":3074", Text(bdAddr(unset, 3074)));
    EXPECT_TRUE(bdInAddr("0.0.0.0").isValid());
    EXPECT_TRUE(bdInAddr("255.255.255.255").isValid());

    EXPECT_EQ("10.0.0.1:3074", Text(bdAddr("10.0.0.1:3074")));
    const bdAddr noPort("10.0.0.1");
    EXPECT_EQ(0, noPort.getPort());
    EXPECT_EQ(bdInAddr("10.0.0.1"), noPort.getAddress());
    // Cut to the buffer: the address alone fits in 9 bytes.
    EXPECT_EQ(8u, bdAddr("10.0.0.1:3074").toString(text, 9));
    EXPECT_STREQ("10.0.0.1", text);
}

TEST_F(bdValueTypesTest, EndpointWireForm)
{
    const bdAddr addr("1.2.3.4:258");
    uint8_t wire[8] = {};
    uint32_t end = 0;
    ASSERT_TRUE(addr.serialize(wire, sizeof(wire), 2, &end));
    EXPECT_EQ(8u, end);
    EXPECT_EQ("0000010203040201", bdTest_Hex(wire, sizeof(wire)));
    bdAddr back;
    ASSERT_TRUE(back.deserialize(wire, sizeof(wire), 2, &end));
    EXPECT_EQ(addr, back);
    // Not enough room: the offset goes back to where it was.
    EXPECT_FALSE(addr.serialize(wire, sizeof(wire), 4, &end));
    EXPECT_EQ(4u, end);
    EXPECT_FALSE(back.deserialize(wire, sizeof(wire), 5, &end));
    EXPECT_EQ(5u, end);
}

TEST_F(bdValueTypesTest, CommonAddrWireFormKeepsFiveValidSlots)
{
    bdReference<bdCommonAddr> seven(new bdCommonAddr(
        Locals({"10.0.0.1:1", "10.0.0.2:2", "10.0.0.3:3", "10.0.0.4:4", "10.0.0.5:5", "10.0.0.6:6", "10.0.0.7:7"}),
        bdAddr(), BD_NAT_MODERATE));
    uint8_t wire[bdCommonAddr::SERIALIZED_SIZE];
    ASSERT_TRUE(seven->serialize(wire));
    EXPECT_EQ("0a0000050500", bdTest_Hex(wire + 24, 6));
    EXPECT_EQ("00ff00ff0000", bdTest_Hex(wire + 30, 6));
    EXPECT_EQ(BD_NAT_MODERATE, wire[36]);

    // Slots 1 and 3 unset: three endpoints in their stored order.
    uint32_t end;
    bdAddr().serialize(wire, sizeof(wire), 6, &end);
    bdAddr().serialize(wire, sizeof(wire), 18, &end);
    wire[36] = 0xFF;
    bdReference<bdCommonAddr> back(new bdCommonAddr());
    ASSERT_TRUE(back->deserialize(bdReference<bdCommonAddr>(), wire));
    ASSERT_EQ(3u, back->getLocalAddrs().getSize());
    EXPECT_EQ("10.0.0.1:1", Text(back->getLocalAddrs()[0]));
    EXPECT_EQ("10.0.0.3:3", Text(back->getLocalAddrs()[1]));
    EXPECT_EQ("10.0.0.5:5", Text(back->getLocalAddrs()[2]));
    EXPECT_EQ(-1, back->getNATType());
    EXPECT_FALSE(back->isLoopback());
}

TEST_F(bdValueTypesTest, CommonAddrHashEqualityAndLoopback)
{
    const bdAddr publicAddr("80.1.2.3:3074");
    bdReference<bdCommonAddr> mine(new bdCommonAddr(Locals({"10.0.0.1:3074"}), publicAddr, BD_NAT_OPEN));
    EXPECT_TRUE(mine->isLoopback());
    // The hash: the first 4 bytes of the Tiger-192 digest of the primary endpoint's wire form.
    uint8_t wire[6];
    uint32_t end;
    publicAddr.serialize(wire, sizeof(wire), 0, &end);
    uint8_t digest[24];
    uint32_t digestLength = sizeof(digest);
    bdHashTiger192 tiger;
    ASSERT_TRUE(tiger.hash(wire, sizeof(wire), digest, &digestLength));
    EXPECT_EQ(static_cast<uint32_t>(digest[0] | digest[1] << 8 | digest[2] << 16 | digest[3] << 24), mine->getHash());

    bdReference<bdCommonAddr> samePublic(new bdCommonAddr(Locals({"192.168.1.9:1"}), publicAddr, BD_NAT_STRICT));
    EXPECT_TRUE(*mine == *samePublic);
    bdReference<bdCommonAddr> firstLocal(new bdCommonAddr(Locals({"10.0.0.1:5", "10.0.0.2:5"}), bdAddr(), BD_NAT_OPEN));
    bdReference<bdCommonAddr> otherSecond(new bdCommonAddr(Locals({"10.0.0.1:5", "10.0.0.9:5"}), bdAddr(), BD_NAT_OPEN));
    bdReference<bdCommonAddr> otherFirst(new bdCommonAddr(Locals({"10.0.0.3:5"}), bdAddr(), BD_NAT_OPEN));
    EXPECT_TRUE(*firstLocal == *otherSecond);
    EXPECT_FALSE(*firstLocal == *otherFirst);

    uint8_t record[bdCommonAddr::SERIALIZED_SIZE];
    ASSERT_TRUE(mine->serialize(record));
    bdReference<bdCommonAddr> received(new bdCommonAddr());
    ASSERT_TRUE(received->deserialize(mine, record));
    EXPECT_TRUE(received->isLoopback());
    EXPECT_EQ(mine->getHash(), received->getHash());
    ASSERT_TRUE(received->deserialize(bdReference<bdCommonAddr>(), record));
    EXPECT_FALSE(received->isLoopback());
    // The reference handed in was given back.
    EXPECT_EQ(1, mine->getRefCount());
}

TEST_F(bdValueTypesTest, CommonAddrLogTexts)
{
    char text[256];
    bdReference<bdCommonAddr> empty(new bdCommonAddr());
    empty->toString(text, sizeof(text));
    EXPECT_STREQ("Empty Common Addr\n", text);
    bdReference<bdCommonAddr> locals(new bdCommonAddr(Locals({"10.0.0.1:1", "10.0.0.2:2"}), bdAddr(), BD_NAT_OPEN));
    locals->toString(text, sizeof(text));
    EXPECT_STREQ("Local Addr: 10.0.0.1:1, 10.0.0.2:2\n", text);
    bdReference<bdCommonAddr> peer(new bdCommonAddr(bdAddr("80.1.2.3:9")));
    peer->toString(text, sizeof(text));
    EXPECT_STREQ("Public Addr: 80.1.2.3:9\n", text);

    const uint32_t length = peer->toDetailedString(text, sizeof(text));
    const std::string expected = "NAT Type: BD_NAT_OPEN\n1 Local Addrs Found: \nLocal Addr 0 :  80.1.2.3:9 \n"
                                 "Public Addr :  80.1.2.3:9 \nAddr is loopback : FALSE  -- Addr Hash : " +
                                 std::to_string(peer->getHash()) + " \n";
    EXPECT_EQ(expected, text);
    EXPECT_EQ(expected.size(), length);
    // A piece that does not fit ends the text at the buffer's last byte.
    char small[30];
    std::memset(small, 'x', sizeof(small));
    EXPECT_EQ(29u, peer->toDetailedString(small, sizeof(small)));
    EXPECT_EQ(0, small[29]);
    EXPECT_EQ(std::string("NAT Type: BD_NAT_OPEN\n1 Local"), small);
}

TEST_F(bdValueTypesTest, SecurityIdsAndEndpoints)
{
    char text[40];
    const bdSecurityID id;
    EXPECT_EQ(17u, id.toString(text, sizeof(text)));
    EXPECT_STREQ("01010101 01010101", text);
    EXPECT_EQ(0u, id.toString(text, 10));
    const bdSecurityKey key;
    EXPECT_EQ(35u, key.toString(text, sizeof(text)));
    bdSecurityID other;
    other.ab[7] = 2;
    EXPECT_FALSE(id == other);

    bdReference<bdCommonAddr> addr(new bdCommonAddr(bdAddr("10.0.0.1:1")));
    bdReference<bdCommonAddr> sameAddr(new bdCommonAddr(bdAddr("10.0.0.1:1")));
    EXPECT_TRUE(bdEndpoint(addr, id) == bdEndpoint(sameAddr, id));
    EXPECT_FALSE(bdEndpoint(addr, id) == bdEndpoint(addr, other));
    EXPECT_FALSE(bdEndpoint(addr, id) == bdEndpoint());
    EXPECT_TRUE(bdEndpoint() == bdEndpoint());
    uint32_t idHash = 0;
    for (int i = 0; i < 8; ++i)
        idHash = idHash * 31 + 1;
    EXPECT_EQ(addr->getHash() + idHash, bdEndpointHashingClass::getHash(bdEndpoint(addr, id)));
    EXPECT_EQ(0u, bdEndpointHashingClass::getHash(bdEndpoint()));
}

TEST_F(bdValueTypesTest, SharedStrings)
{
    const std::string sixtyThree(63, 'a');
    bdString short_(sixtyThree.c_str());
    EXPECT_EQ(63u, short_.getLength());
    EXPECT_EQ(64u, short_.getCapacity());
    bdString longer(std::string(64, 'b').c_str());
    EXPECT_EQ(128u, longer.getCapacity());
    const uint32_t blocks = bdMallocMemory::getLiveBlocks();
    bdString copy(short_);
    EXPECT_EQ(short_.getBuffer(), copy.getBuffer());
    copy = longer;
    EXPECT_EQ(longer.getBuffer(), copy.getBuffer());
    EXPECT_EQ(blocks, bdMallocMemory::getLiveBlocks());
    bdString empty;
    EXPECT_STREQ("", empty.getBuffer());
    EXPECT_EQ(empty.getBuffer(), bdString("").getBuffer());
}

TEST_F(bdValueTypesTest, TextAndByteHelpers)
{
    struct Case {
        const char *input;
        const char *encoded;
    };
    const Case cases[] = {{"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"\xff\xfe\xfd\xfc", "//79/A=="}};
    for (const Case &c : cases) {
        char out[16];
        const uint32_t count = static_cast<uint32_t>(std::strlen(c.input));
        ASSERT_LE(bdBase64::encodedSize(count), sizeof(out));
        bdBase64::encode(reinterpret_cast<const uint8_t *>(c.input), count, out);
        EXPECT_STREQ(c.encoded, out);
    }
    char buffer[4];
    EXPECT_EQ(11, bdSnprintf(buffer, sizeof(buffer), "%s", "hello world"));
    EXPECT_STREQ("hel", buffer);
    const uint8_t a[3] = {1, 0x80, 3};
    const uint8_t b[3] = {1, 0x7F, 4};
    EXPECT_EQ(1, bdMemCompare(a, b, 3));
    EXPECT_EQ(-1, bdMemCompare(b, a, 3));
    EXPECT_EQ(0, bdMemCompare(a, b, 1));
    EXPECT_EQ(bdPlatformRandom::getInstance(), bdPlatformRandom::getInstance());
    EXPECT_NE(bdRandomUInt32(), bdRandomUInt32());
}

// A reference assigned to itself (through another name for it) keeps its object and its count.
TEST_F(bdValueTypesTest, AReferenceAssignedToItselfKeepsItsObject)
{
    bdReference<bdCommonAddr> held(new bdCommonAddr());
    const bdReference<bdCommonAddr> &alias = held;
    bdCommonAddr *object = held.get();
    held = alias;
    ASSERT_EQ(object, held.get());
    EXPECT_EQ(1, held->getRefCount());
}
