/*
 * Checks the wire format of packets and chunks in both directions. Chunks and whole packets are
 * serialized and compared byte for byte with wire images built separately by bdTestPacket, and
 * such images, whole, malformed or randomly damaged, are fed to bdPacket::deserialize. A datagram
 * here is a 2-byte data section length, a 4-byte verification tag counted in that length, the
 * chunks, and a tail holding the byte payloads of the DATA chunks. Cookies depend on the time, so
 * the fixture's test clock sets their timestamps and their age.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Nimbrel/bdConnection/bdDataChunk.h"
#include "Nimbrel/bdConnection/bdHandshakeChunks.h"
#include "Nimbrel/bdConnection/bdPacket.h"
#include "Nimbrel/bdConnection/bdSAckChunk.h"
#include "support/bd_peer_packets.h"
#include "support/bd_test_support.h"

namespace {
class bdPacketTest : public bdLibraryTest {
protected:
    // Copies out just the bytes that serialize reports as written, so a wrong length fails a
    // comparison just as wrong content does.
    static bdTestBytes Serialize(const bdChunk &chunk)
    {
        uint8_t buffer[2048];
        const uint32_t length = chunk.serialize(buffer, sizeof(buffer));
        return bdTestBytes(buffer, buffer + length);
    }
    // The capacity is what the packet is told it may fill, while the real buffer is 2,048 bytes; a
    // test that passes its own capacity must stay within that.
    static bdTestBytes Serialize(const bdPacket &packet, uint32_t capacity = 1264)
    {
        uint8_t buffer[2048];
        const uint32_t length = packet.serialize(buffer, capacity);
        return bdTestBytes(buffer, buffer + length);
    }
    // The types of the chunks read, in order.
    static std::vector<int> Types(bdPacket &packet)
    {
        // Reading the types empties the packet, since removeChunk takes each chunk out until none
        // is left. A test that also needs the chunks themselves must fetch them itself.
        std::vector<int> types;
        bdReference<bdChunk> chunk;
        while (packet.removeChunk(chunk))
            types.push_back(chunk->getType());
        return types;
    }
    static bdReference<bdMessage> BytesMessage(uint8_t type, uint32_t size)
    {
        bdTestBytes bytes(size);
        // The pattern runs 3, 10, 17 and so on, modulo 256. As 7 is odd, no value repeats within
        // 256 bytes, so a payload that is shifted or read from the wrong offset doesn't compare
        // equal.
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        return bdReference<bdMessage>(new bdMessage(type, nullptr, 0, false, bytes.data(), size));
    }
    static bdTestBytes CookieBytes(const bdCookie &cookie)
    {
        uint8_t bytes[bdCookie::SIZE];
        // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function that
        // returns void.
        EXPECT_TRUE(cookie.serialize(bytes));
        return bdTestBytes(bytes, bytes + sizeof(bytes));
    }

    // Starts at a known value, so that a cookie made before the clock is advanced carries the
    // timestamp 5000.
    bdTestClock m_clock{5000};
    bdLogCapture m_log;
};
} // namespace

// Each chunk's wire form matches its table, and the sizes the connection relies on hold.
TEST_F(bdPacketTest, ChunksHaveTheirWireSizes)
{
    // Without gaps a SACK takes 15 bytes, and each gap block adds 4: two blocks give 15 + 2 * 4 =
    // 23.
    bdSAckChunk plain(5, 15000);
    EXPECT_EQ(15u, plain.getSerializedSize());
    EXPECT_EQ(bdTestPacket::SAckChunk(5, 15000, {}), Serialize(plain));
    bdSAckChunk gaps(5, 14000);
    gaps.addGapBlock(2, 2);
    gaps.addGapBlock(4, 6);
    EXPECT_EQ(23u, gaps.getSerializedSize());
    EXPECT_EQ(bdTestPacket::SAckChunk(5, 14000, {{2, 2}, {4, 6}}), Serialize(gaps));

    EXPECT_EQ(bdTestPacket::InitChunk(0x01020304), Serialize(bdInitChunk(0x01020304)));
    // These types carry nothing beyond the common chunk header, so one class and one expected
    // layout serve them all.
    for (uint8_t type : {6, 7, 9, 10, 11, 14}) {
        const bdControlChunk chunk(static_cast<bdChunkType>(type));
        EXPECT_EQ(bdTestPacket::ControlChunk(type), Serialize(chunk)) << int(type);
    }

    // The 40-byte cookie follows 8 bytes in an INIT-ACK (48) and 4 bytes in a COOKIE-ECHO (44),
    // which has no tag of its own. The expected images take the cookie from the chunk itself, so
    // this checks the layout around it and not its MAC.
    const bdInitAckChunk initAck(77, bdCookie(77, 12, 0, 0), 12);
    EXPECT_EQ(48u, initAck.getSerializedSize());
    const bdTestBytes cookie(initAck.getCookieData()->getData(), initAck.getCookieData()->getData() + 40);
    EXPECT_EQ(bdTestPacket::CookieChunk(4, 77, cookie), Serialize(initAck));
    const bdCookieEchoChunk echo(initAck.getCookieData());
    EXPECT_EQ(44u, echo.getSerializedSize());
    EXPECT_EQ(bdTestPacket::CookieChunk(13, 0, cookie), Serialize(echo));
}

// A byte payload follows the data section; the chunk keeps only its length. The largest message
// (1,244 bytes) is a 1,251-byte chunk that fits a 1,264-byte datagram alone.
TEST_F(bdPacketTest, DataChunksCarryTheirBytePayloadInTheTail)
{
    const bdReference<bdMessage> message = BytesMessage(9, 5);
    bdReference<bdDataChunk> reliable(new bdDataChunk(message, false));
    // Wider than the 16 bits that go on the wire: 0x10203 is sent as 0x0203, which is what the
    // expected chunk and the read chunk must show.
    reliable->setSequenceNumber(bdSequenceNumber(0x10203));
    bdReference<bdDataChunk> unreliable(new bdDataChunk(message, true));
    unreliable->setSequenceNumber(bdSequenceNumber(4));
    bdPacket packet(0xAABBCCDD, 1264);
    ASSERT_TRUE(packet.addChunk(reliable));
    ASSERT_TRUE(packet.addChunk(unreliable));
    const bdTestBytes payload(message->getBytePayload(), message->getBytePayload() + 5);
    // Both chunks share one message, yet its payload goes out twice: the tail holds 5 bytes for
    // the first chunk and then 5 for the second, in chunk order. The reader depends on that order,
    // as a chunk gives a length but no offset.
    bdTestBytes tail = payload;
    tail.insert(tail.end(), payload.begin(), payload.end());
    // Flag 0x04 marks a byte payload and 0x01 an unreliable chunk, so the second chunk below has
    // 0x05.
    bdTestBytes chunks = bdTestPacket::DataChunk(0x04, 9, 0x0203, 0, 5);
    const bdTestBytes second = bdTestPacket::DataChunk(0x05, 9, 4, 0, 5);
    chunks.insert(chunks.end(), second.begin(), second.end());
    const bdTestBytes wire = bdTestPacket::Connection(0xAABBCCDD, chunks, tail);
    ASSERT_EQ(wire, Serialize(packet));

    bdPacket read;
    ASSERT_TRUE(read.deserialize(wire.data(), static_cast<uint32_t>(wire.size())));
    EXPECT_EQ(0xAABBCCDDu, read.getVerificationTag());
    // Chunks come out in the order they were added: the reliable one at i = 0, the unreliable one
    // at i = 1.
    for (int i = 0; i < 2; ++i) {
        bdReference<bdChunk> chunk;
        ASSERT_TRUE(read.removeChunk(chunk));
        ASSERT_EQ(BD_CT_DATA, chunk->getType());
        const bdDataChunk &data = static_cast<const bdDataChunk &>(*chunk);
        EXPECT_EQ(i == 1, data.isUnreliable());
        EXPECT_EQ(i == 0 ? 0x0203 : 4, data.getWireSequenceNumber());
        ASSERT_EQ(5u, data.getMessage()->getBytePayloadSize());
        EXPECT_EQ(payload, bdTestBytes(data.getMessage()->getBytePayload(), data.getMessage()->getBytePayload() + 5));
        EXPECT_FALSE(data.getMessage()->hasBitBuffer());
    }

    // Bits stay in the chunk, with their length before them.
    const uint8_t bits[3] = {0x11, 0x22, 0x33};
    // Only bits and no byte payload, so the flags are 0x02, the byte length is 0 and the chunk is
    // complete without a tail.
    const bdReference<bdMessage> withBits(new bdMessage(1, bits, 3, true, nullptr, 0));
    bdDataChunk bitChunk(withBits, false);
    bitChunk.setSequenceNumber(bdSequenceNumber(0));
    EXPECT_EQ(bdTestPacket::DataChunk(0x02, 1, 0, 3, 0, bdTestBytes(bits, bits + 3)), Serialize(bitChunk));

    // 7 bytes of DATA header and 1,244 of payload make 1,251, and the 6-byte packet header brings
    // the datagram to 1,257. The packet then refuses even a SHUTDOWN, although 7 of the 1,264
    // bytes are unused.
    const bdReference<bdDataChunk> largest(new bdDataChunk(BytesMessage(1, 1244), false));
    EXPECT_EQ(1251u, largest->getSerializedSize());
    bdPacket full(1, 1264);
    ASSERT_TRUE(full.addChunk(largest));
    EXPECT_FALSE(full.addChunk(bdReference<bdChunk>(new bdShutdownChunk())));
    EXPECT_EQ(1257u, Serialize(full).size());
}

// A datagram needs more than its 6-byte header; a data section of only the tag is valid.
TEST_F(bdPacketTest, APacketOfOnlyTheTagHasNoChunks)
{
    // The single tail byte makes the datagram 7 bytes long. The same packet without it is exactly
    // the 6-byte header, which deserialize refuses.
    const bdTestBytes wire = bdTestPacket::Connection(42, {}, {0});
    bdPacket packet;
    ASSERT_TRUE(packet.deserialize(wire.data(), static_cast<uint32_t>(wire.size())));
    EXPECT_TRUE(packet.isEmpty());
    EXPECT_EQ(42u, packet.getVerificationTag());
}

// The cookie's MAC covers every byte after it, its time included; a cookie of 60 seconds is
// refused like a forged one.
TEST_F(bdPacketTest, CookiesAreCheckedByTheirMacAndTheirAge)
{
    // The 40 bytes are a 20-byte MAC followed by the 20 bytes it covers: four tags and the
    // timestamp, 4 bytes each. One byte less is refused.
    const bdTestBytes cookie = CookieBytes(bdCookie(1, 2, 3, 4));
    bdCookie read;
    ASSERT_TRUE(read.deserialize(cookie.data(), 40));
    EXPECT_EQ(1u, read.getLocalTag());
    EXPECT_EQ(2u, read.getPeerTag());
    EXPECT_EQ(3u, read.getLocalTieTag());
    EXPECT_EQ(4u, read.getPeerTieTag());
    EXPECT_EQ(5000u, read.getTimestamp());
    EXPECT_FALSE(read.deserialize(cookie.data(), 39));

    // Flips one bit in each covered byte in turn, from the first tag to the last byte of the
    // timestamp. The count of 20 below shows that the MAC refused every one of them, and that the
    // short cookie above was turned away without reaching that test.
    for (uint32_t i = 20; i < 40; ++i) {
        bdTestBytes changed = cookie;
        changed[i] ^= 0x01;
        EXPECT_FALSE(bdCookie().deserialize(changed.data(), 40)) << i;
    }
    EXPECT_EQ(20, m_log.count("cookie failed HMac test."));

    // A COOKIE-ECHO whose cookie fails fails its packet.
    bdTestBytes forged = cookie;
    forged[30] ^= 0x80;
    const bdTestBytes wire = bdTestPacket::Connection(1, bdTestPacket::CookieChunk(13, 0, forged));
    bdPacket packet;
    EXPECT_FALSE(packet.deserialize(wire.data(), static_cast<uint32_t>(wire.size())));
    EXPECT_TRUE(m_log.contains("Chunk deserialization failed."));

    // Ages the cookie to 59,999 ms, where it is still accepted, and then by one more to exactly
    // 60,000 ms, where it is not. The limit itself is therefore already too old.
    m_clock.advanceMilliseconds(59999);
    EXPECT_TRUE(bdCookie().deserialize(cookie.data(), 40));
    m_clock.advanceMilliseconds(1);
    m_log.clear();
    EXPECT_FALSE(bdCookie().deserialize(cookie.data(), 40));
    EXPECT_TRUE(m_log.contains("Cookie expired."));
}

// Abort and error chunks have no format: reading stops at them, keeping what came before.
TEST_F(bdPacketTest, AnAbortChunkEndsTheRead)
{
    // SHUTDOWN, ABORT, then a third chunk that is well formed. The packet still counts as read,
    // but only the SHUTDOWN is in it, since nothing after the ABORT is looked at.
    bdTestBytes chunks = bdTestPacket::ControlChunk(9);
    for (uint8_t byte : {8, 0, 0, 0})
        chunks.push_back(byte);
    const bdTestBytes more = bdTestPacket::ControlChunk(10);
    chunks.insert(chunks.end(), more.begin(), more.end());
    const bdTestBytes wire = bdTestPacket::Connection(3, chunks);
    bdPacket packet;
    ASSERT_TRUE(packet.deserialize(wire.data(), static_cast<uint32_t>(wire.size())));
    EXPECT_EQ(std::vector<int>{BD_CT_SHUTDOWN}, Types(packet));
    EXPECT_EQ(1, m_log.count("Not implemented! (BD_CT_ABORT)"));
}

// At most 100 chunks are read; single filler bytes count.
TEST_F(bdPacketTest, AtMostAHundredChunksAreRead)
{
    // Each of the 99 filler bytes uses up one of the 100 reads without yielding a chunk. The first
    // SHUTDOWN is the hundredth read and the second is left unread, which doesn't make deserialize
    // fail.
    bdTestBytes chunks(99, 1);
    for (int i = 0; i < 2; ++i) {
        const bdTestBytes shutdown = bdTestPacket::ControlChunk(9);
        chunks.insert(chunks.end(), shutdown.begin(), shutdown.end());
    }
    const bdTestBytes wire = bdTestPacket::Connection(3, chunks);
    bdPacket packet;
    ASSERT_TRUE(packet.deserialize(wire.data(), static_cast<uint32_t>(wire.size())));
    EXPECT_EQ(std::vector<int>{BD_CT_SHUTDOWN}, Types(packet));
}

// Every length and count from the sender is checked against what is left; a bad packet is
// refused whole.
TEST_F(bdPacketTest, MalformedPacketsAreRefused)
{
    const bdTestBytes cookie = CookieBytes(bdCookie(1, 2, 0, 0));
    // 80 bytes with a matching length field, so nothing runs past the data section. The echo is
    // refused only because its cookie isn't 40 bytes long.
    bdTestBytes twoCookies = cookie;
    twoCookies.insert(twoCookies.end(), cookie.begin(), cookie.end());
    const bdTestBytes init = bdTestPacket::InitChunk(5);
    // A null logged means that only the refusal is checked, not a log line.
    struct Case {
        const char *name;
        bdTestBytes wire;
        const char *logged;
    };
    // Most cases claim just a little more than is there, to catch a limit that is off by one. An
    // INIT section really holds 4 + 8 = 12 bytes, so 4 + 9 runs one past the datagram, while a
    // section length of 3 can't even hold the tag. The numbers given last to CookieChunk and
    // SAckChunk likewise replace the true cookie length or gap count.
    const Case cases[] = {
        {"only the header", bdTestPacket::Connection(1, {}), nullptr},
        {"data section past the datagram", bdTestPacket::Connection(1, init, {}, 4 + 9), nullptr},
        {"data section without a tag", bdTestPacket::Connection(1, init, {}, 3), nullptr},
        {"unknown chunk type", bdTestPacket::Connection(1, {15, 0, 0, 0}), "unknown chunk type."},
        {"INIT cut after its flags", bdTestPacket::Connection(1, {3, 0}), "Chunk deserialization failed."},
        {"INIT cut in its tag", bdTestPacket::Connection(1, bdTestBytes(init.begin(), init.end() - 1)),
         "Chunk deserialization failed."},
        {"INIT-ACK cookie past the data section", bdTestPacket::Connection(1, bdTestPacket::CookieChunk(4, 9, cookie, 41)),
         "Chunk deserialization failed."},
        {"COOKIE-ECHO cookie past the data section",
         bdTestPacket::Connection(1, bdTestPacket::CookieChunk(13, 0, cookie, 200)), "Chunk deserialization failed."},
        {"COOKIE-ECHO of another length", bdTestPacket::Connection(1, bdTestPacket::CookieChunk(13, 0, twoCookies)),
         "Invalid cookie echo."},
        {"DATA bits past the data section", bdTestPacket::Connection(1, bdTestPacket::DataChunk(0x02, 1, 0, 4, 0, {1, 2})),
         "Chunk deserialization failed."},
        {"DATA bytes past the tail", bdTestPacket::Connection(1, bdTestPacket::DataChunk(0x04, 1, 0, 0, 3), {1, 2}),
         "Chunk deserialization failed."},
        {"DATA bytes of a second chunk past the tail",
         bdTestPacket::Connection(1,
                                  [] {
                                      // Each chunk alone would fit the 3-byte tail, but the first
                                      // takes 2 and leaves 1 for the second, which wants 2. This
                                      // fails only if the reader checks against what earlier
                                      // chunks have left over.
                                      bdTestBytes two = bdTestPacket::DataChunk(0x04, 1, 0, 0, 2);
                                      const bdTestBytes next = bdTestPacket::DataChunk(0x04, 1, 1, 0, 2);
                                      two.insert(two.end(), next.begin(), next.end());
                                      return two;
                                  }(),
                                  {1, 2, 3}),
         "Chunk deserialization failed."},
        {"SACK gap count past the data section",
         bdTestPacket::Connection(1, bdTestPacket::SAckChunk(1, 100, {{1, 1}}, 2)), "Chunk deserialization failed."},
        {"SACK cut in its window", bdTestPacket::Connection(1, {5, 0, 0, 0, 0, 1, 0, 9}),
         "Chunk deserialization failed."},
    };
    for (const Case &c : cases) {
        // Several cases expect the same text, so a line left from an earlier case would let a
        // later one pass.
        m_log.clear();
        bdPacket packet;
        EXPECT_FALSE(packet.deserialize(c.wire.data(), static_cast<uint32_t>(c.wire.size()))) << c.name;
        // Chunks read before the bad one must not stay behind either, as in the case whose first
        // DATA chunk is valid.
        EXPECT_TRUE(packet.isEmpty()) << c.name;
        if (c.logged) {
            EXPECT_TRUE(m_log.contains(c.logged)) << c.name;
        }
    }
    bdPacket packet;
    EXPECT_FALSE(packet.deserialize(nullptr, 20));
}

// Random changes to valid packets are read or refused, never read past their bytes.
TEST_F(bdPacketTest, DamagedPacketsNeverReadPastTheirBytes)
{
    // One packet with bits, a byte payload, gap blocks and a cookie with a valid MAC, so that
    // damage can hit each kind of length and count.
    bdTestBytes chunks = bdTestPacket::DataChunk(0x06, 1, 7, 2, 3, {0x55, 0x66});
    for (const bdTestBytes &next : {bdTestPacket::SAckChunk(3, 900, {{2, 2}, {4, 5}}), bdTestPacket::InitChunk(9),
                                    bdTestPacket::CookieChunk(13, 0, CookieBytes(bdCookie(4, 5, 0, 0))),
                                    bdTestPacket::ControlChunk(6)})
        chunks.insert(chunks.end(), next.begin(), next.end());
    const bdTestBytes valid = bdTestPacket::Connection(11, chunks, {7, 8, 9});
    // A fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    std::mt19937 random(1234);
    for (int round = 0; round < 2000; ++round) {
        bdTestBytes damaged = valid;
        for (uint32_t changes = 1 + random() % 4; changes > 0; --changes)
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        // Cuts the packet to between 1 byte and its full length, so lengths that were left intact
        // may also point past the end. The result of deserialize is ignored below, as both reading
        // and refusing are acceptable.
        damaged.resize(1 + random() % damaged.size());
        // The datagram lives in a buffer of exactly its size, so a read past it is caught.
        std::vector<uint8_t> exact(damaged.begin(), damaged.end());
        bdPacket packet;
        packet.deserialize(exact.data(), static_cast<uint32_t>(exact.size()));
    }
}
