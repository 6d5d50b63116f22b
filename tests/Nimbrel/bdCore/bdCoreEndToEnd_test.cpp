/*
 * Runs one message through key agreement, typed serialization, 3DES and UDP, then checks that it
 * comes out unchanged. Two keys swap public halves and derive the same secret; a worker thread
 * enciphers the padded buffer under the host's copy and sends it, and the test thread receives it
 * and deciphers it with the peer's copy. The IV is not sent: each side derives it from the counter
 * 9. The whole exchange sits in an inner block, so its objects are gone before the live block
 * count is compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Nimbrel/bdCore/bdByteBuffer.h"
#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdCore/bdCypher.h"
#include "Nimbrel/bdCore/bdECCKey.h"
#include "Nimbrel/bdCore/bdSocket.h"
#include "Nimbrel/bdCore/bdThread.h"
#include "support/bd_test_support.h"

namespace {
constexpr uint32_t SECRET_SIZE = 32;
constexpr uint32_t MAX_DATAGRAM = 256;

// What the worker is handed: a plain copy, as bdThread copies its argument.
struct SendOrder {
    // The byte copy made at start covers the pointers, not what they point to, so the socket and
    // the plain bytes must outlive the run.
    bdSocket *socket;
    bdAddr to;
    uint8_t key[bdCypher3Des::KEY_SIZE];
    uint32_t counter;
    const uint8_t *plain;
    uint32_t length;
};

// Enciphers the order's bytes under its key with the IV of its counter and sends them.
class EncipheredSend : public bdRunnable {
public:
    uint32_t run(void *argument) override
    {
        const SendOrder *order = static_cast<const SendOrder *>(argument);
        uint8_t iv[24];
        uint8_t *cipher = static_cast<uint8_t *>(bdMemory::allocate(order->length));
        // The chain stops at the first failure, so a null allocation is never written to and a
        // failed encryption is never sent.
        bool ok = cipher && bdDeriveIV(order->counter, iv) &&
                  bdCryptoUtils::encrypt3DES(order->key, iv, order->plain, cipher, order->length);
        ok = ok && order->socket->sendTo(order->to, cipher, order->length) == static_cast<int32_t>(order->length);
        bdMemory::deallocate(cipher);
        m_sent = ok;
        return ok ? 0 : 1;
    }
    // A plain bool is enough because the test reads it after join(), when the worker can no longer
    // write it.
    bool m_sent = false;
};

class bdCoreEndToEndTest : public bdLibraryTest {};

} // namespace

TEST_F(bdCoreEndToEndTest, EnciphersATypedBufferBetweenTwoSockets)
{
    bdCore::init(true);
    // The leak check at the end counts bdMallocMemory's blocks, so it means something only while
    // that allocator is the one installed.
    ASSERT_EQ(bdMallocMemory::allocate, bdMemory::getAllocateFunc());
    const uint32_t liveBlocks = bdMallocMemory::getLiveBlocks();
    {
        bdLogCapture log;
        // Both sides agree on a secret from each other's public key.
        bdECCKey host;
        bdECCKey peer;
        ASSERT_TRUE(host.init() && peer.init());
        uint8_t hostPublic[bdECCKey::EXPORTED_KEY_SIZE];
        uint8_t peerPublic[bdECCKey::EXPORTED_KEY_SIZE];
        uint32_t hostLength = sizeof(hostPublic);
        uint32_t peerLength = sizeof(peerPublic);
        ASSERT_TRUE(host.exportKey(hostPublic, &hostLength) && peer.exportKey(peerPublic, &peerLength));
        uint8_t hostSecret[SECRET_SIZE];
        uint8_t peerSecret[SECRET_SIZE];
        ASSERT_TRUE(host.generateSharedSecret(peerPublic, peerLength, hostSecret, SECRET_SIZE));
        ASSERT_TRUE(peer.generateSharedSecret(hostPublic, hostLength, peerSecret, SECRET_SIZE));

        // A typed message, padded to whole cipher blocks.
        bdReference<bdByteBuffer> message(new bdByteBuffer(MAX_DATAGRAM, true));
        ASSERT_TRUE(message->writeUInt32(77));
        ASSERT_TRUE(message->writeString("hello peer", 64));
        ASSERT_TRUE(message->writeBlob("\x01\x02\x03", 3));
        // Rounds up to a multiple of the 8-byte cipher block: 21 bytes would give 28 & ~7 = 24,
        // and 24 would stay 24. The gap is at most 7, which the zero literal below covers.
        const uint32_t padded = (message->getDataSize() + 7) & ~7u;
        ASSERT_TRUE(message->write("\0\0\0\0\0\0\0", padded - message->getDataSize()));

        bdSocket sender;
        bdSocket receiver;
        ASSERT_NE(0, bdTest_BindLoopback(sender));
        const uint16_t receiverPort = bdTest_BindLoopback(receiver);
        ASSERT_NE(0, receiverPort);

        SendOrder order = {&sender, bdAddr(bdInAddr("127.0.0.1"), receiverPort), {}, 9, message->getData(), padded};
        std::memcpy(order.key, hostSecret, sizeof(order.key));
        EncipheredSend work;
        bdThread *worker = new bdThread(&work, 0, 0);
        ASSERT_NE(nullptr, worker);
        ASSERT_TRUE(worker->start(&order, sizeof(order)));
        // Once join() returns, sendTo has finished, so the receive below does not race the send,
        // and deleting the thread leaves nothing running.
        worker->join();
        delete worker;
        ASSERT_TRUE(work.m_sent);

        uint8_t datagram[MAX_DATAGRAM];
        bdAddr from;
        ASSERT_EQ(static_cast<int32_t>(padded), receiver.receiveFrom(from, datagram, sizeof(datagram)));
        uint8_t iv[24];
        ASSERT_TRUE(bdDeriveIV(9, iv));
        ASSERT_TRUE(bdCryptoUtils::decrypt3DES(peerSecret, iv, datagram, datagram, padded));

        bdReference<bdByteBuffer> received(new bdByteBuffer(datagram, padded, true));
        uint32_t number = 0;
        char text[16];
        uint8_t blob[3];
        uint32_t blobLength = sizeof(blob);
        // Reads follow the order of the writes, since the fields lie one after another; the zero
        // padding after the blob is left unread.
        ASSERT_TRUE(received->readUInt32(number));
        ASSERT_TRUE(received->readString(text, sizeof(text)));
        ASSERT_TRUE(received->readBlob(blob, &blobLength));
        EXPECT_EQ(77u, number);
        EXPECT_STREQ("hello peer", text);
        EXPECT_EQ(0, std::memcmp("\x01\x02\x03", blob, 3));

        // Nothing of the secret reached the log.
        const std::string secretText = bdTest_Hex(hostSecret, 8);
        for (const bdLoggedMessage &logged : log.messages())
            EXPECT_EQ(std::string::npos, logged.message.find(secretText));
    }
    EXPECT_EQ(liveBlocks, bdMallocMemory::getLiveBlocks());
}
