/*
 * Checks the hash, cipher, HMAC, IV and key agreement classes against known vectors and against
 * each other. The fixture captures the log, so a test can demand both the failed result and the
 * message that goes with it. Many output calls share one convention: the length goes in as the
 * room available and comes back as the bytes produced. What a short buffer does differs, though:
 * the hashes refuse it, while the HMAC truncates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Nimbrel/bdCore/bdCypher.h"
#include "Nimbrel/bdCore/bdECCKey.h"
#include "Nimbrel/bdCore/bdHMac.h"
#include "Nimbrel/bdCore/bdHash.h"
#include "Nimbrel/bdPlatform/bdPlatformRandom.h"
#include "support/bd_test_support.h"

namespace {
class bdCryptoTest : public bdLibraryTest {
protected:
    bdLogCapture m_log;
};

// Returns the digest as hex, or "failed" when the hash refuses. The size is the room claimed to
// the hash, not the size of the local buffer, so it must not exceed 32. The hash overwrites length
// with what it produced: Tiger with 32 claimed still yields 24 bytes, or 48 digits.
std::string HashHex(bdHash &hash, const std::string &data, uint32_t size)
{
    uint8_t out[32] = {};
    uint32_t length = size;
    if (!hash.hash(data.data(), static_cast<uint32_t>(data.size()), out, &length))
        return "failed";
    return bdTest_Hex(out, length);
}
} // namespace

TEST_F(bdCryptoTest, PublishedHashVectors)
{
    bdHashTiger192 tiger;
    bdHashMD5 md5;
    EXPECT_EQ("2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93", HashHex(tiger, "abc", 24));
    EXPECT_EQ("3293ac630c13f0245f92bbb1766e16167a4e58492dde73f3", HashHex(tiger, "", 24));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", HashHex(md5, "abc", 16));
    // Exact sizes must log nothing. This has to come before the calls below, which fill the same
    // capture with warnings.
    EXPECT_TRUE(m_log.messages().empty());

    // A larger buffer warns and reports the digest's size; a smaller one fails.
    EXPECT_EQ("2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93", HashHex(tiger, "abc", 32));
    EXPECT_EQ(1, m_log.count("Tiger hash only requires result buffer of 24 bytes. Remainder of buffer will not be used"));
    EXPECT_EQ("failed", HashHex(tiger, "abc", 20));
    EXPECT_EQ(1, m_log.count("Unable to create tiger hash of less than 24 bytes in length!."));
    EXPECT_EQ("failed", HashHex(md5, "abc", 15));
    EXPECT_EQ(1, m_log.count("Unable to create md5 hash of less than 16 bytes in length!."));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", HashHex(md5, "abc", 20));
    EXPECT_EQ(1, m_log.count("MD5 hash only requires result buffer of 16 bytes. Remainder of buffer will not be used"));
}

TEST_F(bdCryptoTest, TripleDesCbc)
{
    const std::vector<uint8_t> key = bdTest_Bytes("0123456789abcdef23456789abcdef01456789abcdef0123");
    // Exactly 24 characters, which makes three 8-byte blocks without padding.
    const std::string plain = "The qufck brown fox jump";
    const uint8_t zeroIV[8] = {};
    uint8_t cipher[24];
    ASSERT_TRUE(bdCryptoUtils::encrypt3DES(key.data(), zeroIV, plain.data(), cipher, 24));
    // With a zero IV the first block is the published single-block result.
    EXPECT_EQ("a826fd8ce53b855f", bdTest_Hex(cipher, 8));
    uint8_t second[8];
    // The second block enciphered alone under a zero IV shows the bare block result, since XOR
    // with zero changes nothing. In the run above it was mixed with the first cipher block
    // instead.
    ASSERT_TRUE(bdCryptoUtils::encrypt3DES(key.data(), zeroIV, plain.data() + 8, second, 8));
    EXPECT_EQ("cce21c8112256fe6", bdTest_Hex(second, 8));
    // Each call is one CBC run chained from its IV.
    uint8_t chained[8];
    // Passing the earlier output as the IV supplies its first 8 bytes, the block that CBC chains
    // into the second one, so the result must equal bytes 8 to 15 of the full run.
    ASSERT_TRUE(bdCryptoUtils::encrypt3DES(key.data(), cipher, plain.data() + 8, chained, 8));
    EXPECT_EQ(0, std::memcmp(chained, cipher + 8, 8));

    uint8_t inPlace[24];
    std::memcpy(inPlace, cipher, sizeof(inPlace));
    // Source and destination are the same buffer here, so decryption must keep each cipher block
    // long enough to chain it into the next after overwriting it.
    ASSERT_TRUE(bdCryptoUtils::decrypt3DES(key.data(), zeroIV, inPlace, inPlace, 24));
    EXPECT_EQ(plain, std::string(reinterpret_cast<char *>(inPlace), 24));

    // 20 bytes are two and a half blocks, and the cipher refuses them instead of padding.
    EXPECT_FALSE(bdCryptoUtils::encrypt3DES(key.data(), zeroIV, plain.data(), cipher, 20));
    EXPECT_EQ(1, m_log.count("Error encrypting "));
    EXPECT_TRUE(m_log.contains("> "));
    // An unkeyed cipher is refused by libtomcrypt.
    bdCypher3Des unkeyed;
    EXPECT_FALSE(unkeyed.encrypt(zeroIV, plain.data(), cipher, 8));
    EXPECT_EQ(1, m_log.count("Failed to set IV seed"));
}

TEST_F(bdCryptoTest, AesDecryptsWholeBlocksOnly)
{
    // The CBC-AES192 example of NIST SP 800-38A.
    const std::vector<uint8_t> key = bdTest_Bytes("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b");
    const std::vector<uint8_t> iv = bdTest_Bytes("000102030405060708090a0b0c0d0e0f");
    const std::vector<uint8_t> cipher = bdTest_Bytes(
        "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
        "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd");
    uint8_t plain[64];
    ASSERT_TRUE(bdCryptoUtils::decryptAES(key.data(), iv.data(), cipher.data(), plain, 64));
    EXPECT_EQ("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
              bdTest_Hex(plain, 64));

    // The contents are arbitrary, as only the length is under test: 1008 is 63 blocks of 16, while
    // 1000 leaves 8 bytes over.
    std::vector<uint8_t> big(1008, 0x5A);
    std::vector<uint8_t> out(1008, 0xEE);
    EXPECT_TRUE(bdCryptoUtils::decryptAES(key.data(), iv.data(), big.data(), out.data(), 1008));
    std::vector<uint8_t> untouched(1000, 0xEE);
    EXPECT_FALSE(bdCryptoUtils::decryptAES(key.data(), iv.data(), big.data(), untouched.data(), 1000));
    // The 0xEE fill shows that the length is checked before any output is written; a late check
    // would have left 62 deciphered blocks here.
    EXPECT_EQ(std::vector<uint8_t>(1000, 0xEE), untouched);
    EXPECT_EQ(1, m_log.count("Source data length must be a multiple of 16 for AES"));

    bdCypherAES aes;
    ASSERT_TRUE(aes.init(key.data(), 24));
    uint8_t again[16];
    // Enciphering the first recovered block under the same IV must give back the first 16 cipher
    // bytes, which ties the two directions together.
    ASSERT_TRUE(aes.encrypt(iv.data(), plain, again, 16));
    EXPECT_EQ("4f021db243bc633d7178183a9fa071e8", bdTest_Hex(again, 16));
    // AES takes keys of 16, 24 or 32 bytes, so 7 is refused even on an object that already holds a
    // key.
    EXPECT_FALSE(aes.init(key.data(), 7));
    EXPECT_TRUE(m_log.contains("Error starting cipher "));
}

TEST_F(bdCryptoTest, HmacSha1PublishedVectors)
{
    struct Case {
        std::string key;
        std::string data;
        const char *mac;
    };
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    };
    for (const Case &c : cases) {
        bdHMacSHA1 hmac(c.key.data(), static_cast<uint32_t>(c.key.size()));
        // Two pieces give the same authenticator as one.
        ASSERT_TRUE(hmac.process(c.data.data(), 3));
        // The rest starts at offset 3, so every case needs at least 3 bytes of data.
        ASSERT_TRUE(hmac.process(c.data.data() + 3, static_cast<uint32_t>(c.data.size() - 3)));
        uint8_t mac[32];
        uint32_t length = sizeof(mac);
        // The 32 bytes of room come back as 20, the size of a SHA-1 authenticator, which is why
        // the expected strings have 40 digits.
        ASSERT_TRUE(hmac.getData(mac, &length));
        EXPECT_EQ(c.mac, bdTest_Hex(mac, length));
        // Finished: nothing more is taken.
        EXPECT_FALSE(hmac.process("x", 1));
    }
    // With room for 4 bytes the call succeeds and gives the leading 4 bytes of the second case's
    // authenticator.
    bdHMacSHA1 truncated("Jefe", 4);
    ASSERT_TRUE(truncated.process("what do ya want for nothing?", 28));
    uint8_t four[4];
    uint32_t length = sizeof(four);
    ASSERT_TRUE(truncated.getData(four, &length));
    EXPECT_EQ("effcdf6a", bdTest_Hex(four, length));
}

TEST_F(bdCryptoTest, DerivedIVs)
{
    uint8_t zero[24];
    uint8_t one[24];
    uint8_t again[24];
    ASSERT_TRUE(bdDeriveIV(0, zero));
    ASSERT_TRUE(bdDeriveIV(1, one));
    ASSERT_TRUE(bdDeriveIV(1, again));
    EXPECT_NE(bdTest_Hex(zero, 24), bdTest_Hex(one, 24));
    EXPECT_EQ(bdTest_Hex(one, 24), bdTest_Hex(again, 24));
    // The digest of the value's little-endian bytes.
    bdHashTiger192 tiger;
    // The explicit length 4 is needed because the value 1 has three zero bytes, and a plain C
    // string would end at the first of them.
    EXPECT_EQ(bdTest_Hex(one, 24), HashHex(tiger, std::string("\x01\x00\x00\x00", 4), 24));
}

TEST_F(bdCryptoTest, EccKeysAgreeOnASecret)
{
    bdECCKey alice;
    bdECCKey bob;
    ASSERT_TRUE(alice.init());
    ASSERT_TRUE(bob.init());
    // A second init() is refused, so a key pair whose public half was already handed out cannot be
    // replaced by accident.
    EXPECT_FALSE(alice.init());
    EXPECT_EQ(1, m_log.count("Cannot reinitialize key."));
    uint8_t alicePublic[bdECCKey::EXPORTED_KEY_SIZE];
    uint8_t bobPublic[bdECCKey::EXPORTED_KEY_SIZE];
    uint32_t aliceLength = sizeof(alicePublic);
    uint32_t bobLength = sizeof(bobPublic);
    ASSERT_TRUE(alice.exportKey(alicePublic, &aliceLength));
    ASSERT_TRUE(bob.exportKey(bobPublic, &bobLength));
    EXPECT_EQ(100u, aliceLength);
    // The export reports the full 100 bytes although the encoded key is shorter; the tail is zero.
    EXPECT_EQ(0, alicePublic[99]);

    uint8_t aliceSecret[32];
    uint8_t bobSecret[32];
    ASSERT_TRUE(alice.generateSharedSecret(bobPublic, bobLength, aliceSecret, sizeof(aliceSecret)));
    ASSERT_TRUE(bob.generateSharedSecret(alicePublic, aliceLength, bobSecret, sizeof(bobSecret)));
    EXPECT_EQ(bdTest_Hex(aliceSecret, 32), bdTest_Hex(bobSecret, 32));
    // Of the 32 bytes asked for, the last four come out zero, so what the two sides share lies in
    // the first 28.
    EXPECT_EQ("00000000", bdTest_Hex(aliceSecret + 28, 4));

    // A point moved off the curve is refused.
    uint8_t forged[bdECCKey::EXPORTED_KEY_SIZE];
    std::memcpy(forged, bobPublic, sizeof(forged));
    // The export is DER: a tag byte, a length byte, then the content. If forged[1] were 70, the
    // encoding would take 72 bytes and end at index 71. The flipped bit must fall inside it, as a
    // change in the zero tail would not alter the point.
    const uint32_t derLength = 2u + forged[1];
    forged[derLength - 1] ^= 1;
    EXPECT_FALSE(alice.generateSharedSecret(forged, sizeof(forged), aliceSecret, sizeof(aliceSecret)));
    EXPECT_TRUE(m_log.contains("Unable to import public key: "));

    bdECCKey unset;
    uint32_t length = sizeof(forged);
    EXPECT_FALSE(unset.exportKey(forged, &length));
    EXPECT_EQ(1, m_log.count("Cannot only export initialized private key."));
    EXPECT_FALSE(unset.generateSharedSecret(bobPublic, bobLength, aliceSecret, sizeof(aliceSecret)));
    EXPECT_EQ(1, m_log.count("Cannot generate secret with uninitialized key."));
    // No log line carries key material.
    for (const bdLoggedMessage &logged : m_log.messages())
        EXPECT_EQ(std::string::npos, logged.message.find(bdTest_Hex(aliceSecret, 4))) << logged.message;
}

TEST_F(bdCryptoTest, EccKeyNeedsTheRandomSource)
{
    bdPlatformRandom::shutDown();
    bdECCKey key;
    const bool made = key.init();
    // The source is started again before anything is checked, because the last init() here and
    // later tests need it.
    bdPlatformRandom::startUp();
    EXPECT_FALSE(made);
    EXPECT_TRUE(m_log.contains("Unable to draw random bytes"));
    uint8_t out[bdECCKey::EXPORTED_KEY_SIZE];
    uint32_t length = sizeof(out);
    EXPECT_FALSE(key.exportKey(out, &length));
    // A failed init() leaves the key unset, so export is refused but a new init() is accepted
    // instead of counting as a second one.
    EXPECT_TRUE(key.init());
}
