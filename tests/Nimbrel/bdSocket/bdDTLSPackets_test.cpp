/*
 * Compares the bytes the packet classes write with tables built separately by the test support,
 * then reads those bytes back. Handshake packets, the protected data packet and the QoS request
 * and reply are covered, each with the lengths at which reading or writing must be refused.
 * Offsets matter throughout: a successful call leaves its end just past the packet, while a
 * refused one leaves it at the start.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "Nimbrel/bdSocket/bdDTLSPackets.h"
#include "Nimbrel/bdSocket/bdQoSPackets.h"
#include "support/bd_peer_packets.h"
#include "support/bd_test_support.h"

namespace {
class bdDTLSPacketsTest : public bdLibraryTest {
protected:
    static bdTestBytes Serialized(const bdDTLSHeader &packet)
    {
        uint8_t buffer[bdDTLSHeader::MAX_DATAGRAM_SIZE];
        uint32_t end = 0;
        // EXPECT is used because ASSERT cannot return from a function with a result. As writing
        // starts at offset 0, the end offset is also the packet's size.
        EXPECT_TRUE(packet.serialize(buffer, sizeof(buffer), 0, &end));
        return bdTestBytes(buffer, buffer + end);
    }

    bdLogCapture m_log;
    const bdSecurityID m_secID = bdTest_SecurityID(0x40);
    const uint8_t m_keyCheck[8] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7};
    const uint8_t m_xorKey[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
};
} // namespace

TEST_F(bdDTLSPacketsTest, AssociationPacketsMatchTheWireTables)
{
    const bdAddr peer(bdInAddr("10.2.3.4"), 28960);
    bdDTLSInitAck ack(0x1111, 0xA1B2C3D4, 0x2222, 0x1111, 0x3333, 0x4444, peer, m_secID);
    const uint8_t signature[4] = {9, 8, 7, 6};
    // A fixed signature stands in for a computed one, which makes the bytes predictable enough to
    // compare.
    ack.setSignature(signature);
    bdTestInitAck fields;
    fields.vtag = 0x1111;
    fields.timestamp = 0xA1B2C3D4;
    std::memcpy(fields.signature, signature, 4);
    // The packet carries the local tag twice, and both places must hold the same value.
    fields.localTag = fields.localTagCopy = 0x2222;
    fields.peerTag = 0x1111;
    fields.localTieTag = 0x3333;
    fields.peerTieTag = 0x4444;
    fields.peerAddr = peer;
    fields.secID = m_secID;
    const bdTestBytes ackBytes = bdTestPacket::InitAck(fields);

    bdECCKey key;
    ASSERT_TRUE(key.init());
    uint8_t publicKey[100];
    uint32_t keyLength = sizeof(publicKey);
    ASSERT_TRUE(key.exportKey(publicKey, &keyLength));
    bdArray<bdAddr> own;
    own.pushBack(bdAddr(bdInAddr("192.168.1.2"), 3074));
    bdReference<bdCommonAddr> local(new bdCommonAddr(own, bdAddr(bdInAddr("1.2.3.4"), 3075), BD_NAT_MODERATE));
    uint8_t commonAddr[37];
    ASSERT_TRUE(local->serialize(commonAddr));

    struct Case {
        const char *name;
        bdTestBytes library;
        bdTestBytes table;
        uint32_t size;
        // Makes an empty packet of the matching class. The caller owns the result and puts it into
        // a unique_ptr.
        std::function<bdDTLSHeader *()> receiver;
    };
    // The sizes add up from a six-byte header. An Init is 6 + 2 for the tag + 8 for the ID = 16. A
    // cookie echo is 6 + 38 for the whole InitAck + 37 for the common address + 8 for the ID + 100
    // for the public key = 189. The order matters, since the checks after the loop pick entries 2
    // and 4 by index.
    const Case cases[] = {
        {"init", Serialized(bdDTLSInit(0x5150, m_secID)), bdTestPacket::Init(0x5150, m_secID), 16,
         [] { return new bdDTLSInit(); }},
        {"init ack", Serialized(ack), ackBytes, 38, [] { return new bdDTLSInitAck(); }},
        {"cookie echo", Serialized(bdDTLSCookieEcho(0x2222, ack, local, key)),
         bdTestPacket::CookieEcho(0x2222, ackBytes, commonAddr, m_secID, publicKey), 189,
         [] { return new bdDTLSCookieEcho(); }},
        {"cookie ack", Serialized(bdDTLSCookieAck(0x7777, publicKey, m_secID)),
         bdTestPacket::CookieAck(0x7777, publicKey, m_secID), 114, [] { return new bdDTLSCookieAck(); }},
        {"error", Serialized(bdDTLSError(0x7777, 0, m_secID)), bdTestPacket::Error(0x7777, 0, m_secID), 15,
         [] { return new bdDTLSError(); }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.size, c.library.size()) << c.name;
        EXPECT_EQ(c.table, c.library) << c.name;
        // The whole packet reads back; every shorter prefix is refused at its start offset.
        std::unique_ptr<bdDTLSHeader> receiver(c.receiver());
        // A start value that no packet here ends at shows that the call really sets it.
        uint32_t end = 99;
        EXPECT_TRUE(receiver->deserialize(c.table.data(), c.size, 0, &end)) << c.name;
        EXPECT_EQ(c.size, end) << c.name;
        EXPECT_EQ(c.table[0], receiver->getType()) << c.name;
        // Cutting at each length puts the end of input inside each field in turn, so a missing
        // bounds check on any one of them would show.
        for (uint32_t length = 0; length < c.size; ++length) {
            std::unique_ptr<bdDTLSHeader> cut(c.receiver());
            EXPECT_FALSE(cut->deserialize(c.table.data(), length, 0, &end)) << c.name << " " << length;
            EXPECT_EQ(0u, end) << c.name << " " << length;
        }
    }
    bdDTLSCookieEcho echo;
    uint32_t end = 0;
    ASSERT_TRUE(echo.deserialize(cases[2].table.data(), 189, 0, &end));
    EXPECT_EQ(0x3333, echo.getCookie().getLocalTieTag());
    EXPECT_TRUE(echo.getCookie().getPeerAddr() == peer);
    EXPECT_EQ(0, std::memcmp(commonAddr, echo.getLocalCommonAddr(), 37));
    bdDTLSError shortError;
    // Six bytes are the header alone. The type then reads 255, which keeps a cut packet from
    // passing for the real type 0; a default-made error has type 1.
    EXPECT_FALSE(shortError.deserialize(cases[4].table.data(), 6, 0, &end));
    EXPECT_EQ(255, shortError.getErrorType());
    EXPECT_EQ(1, bdDTLSError().getErrorType());
}

TEST_F(bdDTLSPacketsTest, CookieEchoOfAKeyThatCannotBeExportedCarriesZeroes)
{
    bdECCKey unmade;
    bdArray<bdAddr> own;
    own.pushBack(bdAddr(bdInAddr("192.168.1.2"), 3074));
    bdReference<bdCommonAddr> local(new bdCommonAddr(own, bdAddr(), BD_NAT_OPEN));
    // The key was not initialized, so exporting it fails. The constructor still finishes, logs the
    // problem and leaves the 100 key bytes zero, so the caller gets no other sign of it.
    const bdDTLSCookieEcho echo(1, bdDTLSInitAck(), local, unmade);
    EXPECT_EQ(1, m_log.count("problem with key"));
    const uint8_t zeroes[100] = {};
    EXPECT_EQ(0, std::memcmp(zeroes, echo.getPublicKey(), sizeof(zeroes)));
}

TEST_F(bdDTLSPacketsTest, DataProtectsTheFirstLBytes)
{
    struct Case {
        uint16_t protectedLength;
        uint32_t clearLength;
    };
    // The lengths cover no protected part, one below a block, an exact block of 8, one that spills
    // into a second block, and a packet with 1263 bytes of plaintext.
    const Case cases[] = {{0, 0}, {0, 9}, {5, 0}, {5, 3}, {8, 1}, {13, 20}, {1000, 261}};
    for (const Case &c : cases) {
        bdTestBytes bytes(c.protectedLength + c.clearLength);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        const bdTestBytes plaintext = bdTestPacket::Plaintext(c.protectedLength, bytes);
        bdDTLSData packet(0xABCD, 42);
        uint8_t datagram[bdDTLSHeader::MAX_DATAGRAM_SIZE];
        uint32_t end = 0;
        ASSERT_TRUE(packet.serialize(datagram, sizeof(datagram), 0, &end, m_keyCheck, plaintext.data(),
                                     static_cast<uint32_t>(plaintext.size()), m_xorKey))
            << c.protectedLength;
        // Rounds the protected length up to a multiple of 8: 0 stays 0, 5 becomes 8, 8 stays 8 and
        // 13 becomes 16.
        const uint32_t padded = (c.protectedLength + 7u) & ~7u;
        // The fixed 16 bytes are the header of 6, the key check of 8 and the length of 2. For {13,
        // 20} the packet is 16 + 16 + 20 = 52 bytes, while its plaintext is 2 + 33 = 35.
        EXPECT_EQ(16 + padded + c.clearLength, end);
        EXPECT_EQ(bdTestPacket::Data(0xABCD, 42, m_keyCheck, plaintext, m_xorKey), bdTestBytes(datagram, datagram + end))
            << c.protectedLength;

        // Read back in place: the plaintext lands at the start of the datagram's own buffer.
        bdDTLSData received;
        uint32_t plaintextLength = 0;
        // The length is passed by value before the call writes the same variable through its
        // address, so using end for both is fine. Input and output are one buffer, so decoding
        // must not overwrite bytes it has yet to read.
        ASSERT_TRUE(received.deserialize(datagram, end, 0, &end, m_keyCheck, datagram, sizeof(datagram),
                                         &plaintextLength, m_xorKey))
            << c.protectedLength;
        EXPECT_EQ(0xABCD, received.getVtag());
        EXPECT_EQ(42, received.getCounter());
        EXPECT_EQ(plaintext, bdTestBytes(datagram, datagram + plaintextLength)) << c.protectedLength;
    }

    // L = 5: eight protected bytes on the wire, the last three 0x01 before the XOR.
    const bdTestBytes plaintext = bdTestPacket::Plaintext(5, {1, 2, 3, 4, 5, 0xEE});
    uint8_t datagram[64];
    uint32_t end = 0;
    bdDTLSData packet(1, 1);
    // The plaintext is 8 bytes, two of length and six of data. Five of the data bytes are
    // protected and 0xEE stays clear.
    ASSERT_TRUE(packet.serialize(datagram, sizeof(datagram), 0, &end, m_keyCheck, plaintext.data(), 8, m_xorKey));
    ASSERT_EQ(16u + 8u + 1u, end);
    EXPECT_EQ(0, std::memcmp(m_keyCheck, datagram + 6, 8));
    EXPECT_EQ(5, datagram[14]);
    uint8_t block[8];
    for (int i = 0; i < 8; ++i)
        block[i] = static_cast<uint8_t>(datagram[16 + i] ^ m_xorKey[i]);
    EXPECT_EQ((bdTestBytes{1, 2, 3, 4, 5, 1, 1, 1}), bdTestBytes(block, block + 8));
    EXPECT_EQ(0xEE, datagram[24]);
}

TEST_F(bdDTLSPacketsTest, DataRefusals)
{
    const bdTestBytes plaintext = bdTestPacket::Plaintext(5, {1, 2, 3, 4, 5, 6, 7});
    uint8_t datagram[64];
    uint32_t end = 0;
    bdDTLSData packet(1, 1);
    // Sending: a plaintext shorter than its L, an output too small.
    EXPECT_FALSE(packet.serialize(datagram, sizeof(datagram), 0, &end, m_keyCheck, plaintext.data(), 6, m_xorKey));
    EXPECT_EQ(1, m_log.count("Packet format is invalid."));
    EXPECT_FALSE(packet.serialize(datagram, sizeof(datagram), 0, &end, m_keyCheck, plaintext.data(), 1, m_xorKey));
    EXPECT_EQ(2, m_log.count("Packet format is invalid."));
    // The packet needs 16 + 8 + 2 = 26 bytes, so 25 is one too few and 26 below is just enough.
    EXPECT_FALSE(packet.serialize(datagram, 25, 0, &end, m_keyCheck, plaintext.data(), 9, m_xorKey));
    EXPECT_EQ(1, m_log.count("Insufficient space in the destination buffer."));
    EXPECT_EQ(0u, end);
    ASSERT_TRUE(packet.serialize(datagram, 26, 0, &end, m_keyCheck, plaintext.data(), 9, m_xorKey));
    ASSERT_EQ(26u, end);

    struct Case {
        const char *name;
        uint32_t length;
        uint32_t outSize;
        const uint8_t *keyCheck;
        const char *warning;
    };
    // Differs from the right key check in the last byte only, so a comparison that stops early
    // would accept it.
    const uint8_t otherKeyCheck[8] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC8};
    // Each cut falls one byte short of a boundary: the key check ends at 14, the length at 16 and
    // the protected block at 24. The mismatched key check is refused without a log message, unlike
    // the damaged packets.
    const Case cases[] = {
        {"no key check", 13, 64, m_keyCheck, "Failed to deserialize header."},
        {"no L", 15, 64, m_keyCheck, "Truncated packet."},
        {"protected block cut", 23, 64, m_keyCheck, "Truncated packet."},
        {"output too small", 26, 16, m_keyCheck, "Insufficient space in the destination buffer."},
        {"another key", 26, 64, otherKeyCheck, nullptr},
    };
    for (const Case &c : cases) {
        m_log.clear();
        uint8_t out[64];
        // Starts at a wrong value so that the check for 0 shows that a refusal resets it.
        uint32_t plaintextLength = 99;
        bdDTLSData received;
        EXPECT_FALSE(received.deserialize(datagram, c.length, 0, &end, c.keyCheck, out, c.outSize, &plaintextLength,
                                          m_xorKey))
            << c.name;
        EXPECT_EQ(0u, plaintextLength) << c.name;
        if (c.warning) {
            EXPECT_EQ(1, m_log.count(c.warning)) << c.name;
        } else {
            EXPECT_TRUE(m_log.messages().empty()) << c.name;
        }
    }
    // Exactly L + rest + 10 bytes of output are enough.
    uint8_t out[64];
    uint32_t plaintextLength = 0;
    bdDTLSData received;
    // Seventeen bytes are asked for although the plaintext is only 9 long; the 16 in the table
    // above are refused.
    EXPECT_TRUE(received.deserialize(datagram, 26, 0, &end, m_keyCheck, out, 5 + 2 + 10, &plaintextLength, m_xorKey));
    EXPECT_EQ(9u, plaintextLength);
}

TEST_F(bdDTLSPacketsTest, QoSPacketsMatchTheWireTablesAndRepliesMustBeExact)
{
    const bdQoSRequestPacket request(0x0102030405060708ull, 77, 0xA1A2A3A4);
    uint8_t buffer[bdQoSReplyPacket::MAX_SIZE];
    uint32_t end = 0;
    ASSERT_TRUE(request.serialize(buffer, sizeof(buffer), 0, &end));
    EXPECT_EQ(bdTestPacket::QoSRequest(0x0102030405060708ull, 77, 0xA1A2A3A4), bdTestBytes(buffer, buffer + end));

    bdQoSReplyPacket reply;
    EXPECT_EQ(18u, bdQoSReplyPacket::getEmptySize());
    EXPECT_EQ(18u, reply.getSerializedSize());
    ASSERT_TRUE(reply.setData("lobby", 5));
    reply.setProbeID(77);
    reply.setTimestamp(0x0102030405060708ull);
    // The flag is on the wire as 0 in the table below, so a disabled reply still carries its data.
    reply.setEnabled(false);
    // The 18 bytes of an empty reply plus the five of the data.
    EXPECT_EQ(23u, reply.getSerializedSize());
    ASSERT_TRUE(reply.serialize(buffer, sizeof(buffer), 0, &end));
    const bdTestBytes data = {'l', 'o', 'b', 'b', 'y'};
    EXPECT_EQ(bdTestPacket::QoSReply(77, 0x0102030405060708ull, 0, data, 5), bdTestBytes(buffer, buffer + end));

    bdQoSReplyPacket received;
    const bdTestBytes exact = bdTestPacket::QoSReply(9, 5, 1, data, 5);
    ASSERT_TRUE(received.deserialize(exact.data(), static_cast<uint32_t>(exact.size()), 0, &end));
    EXPECT_EQ(exact.size(), end);
    EXPECT_EQ(9u, received.getProbeID());
    EXPECT_EQ(data, bdTestBytes(received.getData(), received.getData() + received.getDataSize()));
    // The declared size must equal the bytes that are present, so one less is refused as well as
    // one more. The largest value guards the arithmetic: added to 18 in 32 bits it would wrap to
    // 17 and look small.
    for (uint32_t declared : {4u, 6u, 0xFFFFFFFFu}) {
        m_log.clear();
        const bdTestBytes wrong = bdTestPacket::QoSReply(9, 5, 1, data, declared);
        EXPECT_FALSE(received.deserialize(wrong.data(), static_cast<uint32_t>(wrong.size()), 0, &end)) << declared;
        EXPECT_EQ(1, m_log.count("Received a packet with invalid dataSize!")) << declared;
    }

    const bdTestBytes most(1270, 0x33);
    EXPECT_TRUE(reply.setData(most.data(), 1270));
    // 18 + 1270 = 1288 is the largest reply; one more data byte is refused.
    EXPECT_EQ(1288u, reply.getSerializedSize());
    EXPECT_FALSE(reply.setData(most.data(), 1271));
    EXPECT_EQ(1, m_log.count("Attempted to set more data then available."));
    // A null pointer is accepted together with size 0 and clears the data set before.
    EXPECT_TRUE(reply.setData(nullptr, 0));
    EXPECT_EQ(0u, reply.getDataSize());
}
