/*
 * Checks voice chat from an encoded packet to the talker's playback buffer, and the allocation
 * functions given to Speex. Tests build packets with a real Speex encoder, pass them to
 * Voice_PlayPacket and read the result from g_voicePlayers. The flag g_directSoundPlaybackPresent
 * decides whether Voice_Init finds a playback device, so it has to be set before that call.
 */
#include <cstring>
#include <vector>

#include <speex/speex.h>

#include <gtest/gtest.h>

#include "platform/dsound/dsound.h"
#include "sound/snd_voice_chat.h"
#include "support/engine_test_env.h"
#include "win32/win_voice.h"

namespace {

// Narrow-band frames of a tone, each padded with zeros to the decoder's frame length (the
// decoder ignores the bits after a frame).
std::vector<uint8_t> EncodedFrames(int frames, int frameLength)
{
    void *encoder = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
    int frameSize = 0;
    // The size is in samples, not bytes, and sets how much input each speex_encode_int call reads.
    speex_encoder_ctl(encoder, SPEEX_GET_FRAME_SIZE, &frameSize);
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<uint8_t> out;
    std::vector<int16_t> samples(static_cast<size_t>(frameSize));
    for (int f = 0; f < frames; ++f) {
        // A ramp that repeats every 16 samples, from -8000 at i = 0 to 7000 at i = 15, which stays
        // within 16 bits.
        for (int i = 0; i < frameSize; ++i)
            samples[static_cast<size_t>(i)] = static_cast<int16_t>((i % 16) * 1000 - 8000);
        // Without the reset, the bits of earlier frames would be written again ahead of the new
        // one. The encoder itself keeps its state from frame to frame.
        speex_bits_reset(&bits);
        speex_encode_int(encoder, samples.data(), &bits);
        std::vector<uint8_t> frame(static_cast<size_t>(frameLength), 0);
        // Writes at most frameLength bytes; a shorter encoded frame leaves the rest of the vector
        // at zero.
        speex_bits_write(&bits, reinterpret_cast<char *>(frame.data()), frameLength);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    return out;
}

// Shuts voice down while the base environment is still up, then clears the device flag so that the
// next test starts without playback unless it asks for it.
class VoiceTest : public EngineTest {
protected:
    void TearDown() override
    {
        Voice_Shutdown();
        g_directSoundPlaybackPresent = false;
        EngineTest::TearDown();
    }
};

} // namespace

TEST_F(VoiceTest, WithoutADeviceVoiceStaysDownAndShutsDownClean)
{
    EnginePrintCapture prints;
    Voice_Init();
    EXPECT_FALSE(Voice_IsInitialised());
    EXPECT_TRUE(prints.Saw("Error initializing direct sound instance!"));
    EXPECT_TRUE(prints.Saw("ERROR: [play] failed to initialize DirectSound\n"));
    EXPECT_NE(Dvar_FindByName("winvoice_voice_level"), nullptr);
    // A failed start leaves the codec running until Voice_Shutdown, so the frame size is positive
    // here and 0 only after the shutdown below.
    EXPECT_GT(VoiceDecoderFrameSize(), 0) << "the codec started before playback failed";

    const uint8_t packet[200] = {};
    // The return value is the number of bytes played, so 0 means that the packet was dropped.
    EXPECT_EQ(Voice_PlayPacket(0, packet, sizeof(packet)), 0);
    EXPECT_FALSE(Voice_IsSending());
    EXPECT_FALSE(Voice_IsUserTalking(0, 1234));

    Voice_Shutdown();
    EXPECT_EQ(VoiceDecoderFrameSize(), 0) << "a failed start leaves no codec behind";
    EXPECT_EQ(VoiceEncoderFrameSize(), 0);
}

TEST_F(VoiceTest, PacketsDecodeEveryPieceIntoTheTalkersBuffer)
{
    g_directSoundPlaybackPresent = true;
    Voice_Init();
    ASSERT_TRUE(Voice_IsInitialised()) << "no recording line is needed for the players";
    const int frameLength = VoiceDecoderFrameSize();
    ASSERT_EQ(frameLength, 160);

    // Two pieces of the frame length, then a last one of 50 bytes that holds a frame too.
    std::vector<uint8_t> packet = EncodedFrames(2, frameLength);
    const std::vector<uint8_t> tail = EncodedFrames(1, 50);
    // The packet is now 160 + 160 + 50 = 370 bytes, which is cut into three pieces.
    packet.insert(packet.end(), tail.begin(), tail.end());
    EXPECT_EQ(Voice_PlayPacket(3, packet.data(), static_cast<int>(packet.size())), static_cast<int>(packet.size()));
    const VoiceSample *player = g_voicePlayers[3];
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->writes, 3) << "the short last piece is played as well";
    // Three frames of 160 samples at 2 bytes each give 960 bytes.
    EXPECT_EQ(player->bytesBuffered, 3 * 2 * frameLength) << "each frame decodes to 160 16-bit samples";
    EXPECT_EQ(player->volume, 255);
    EXPECT_EQ(Voice_PlayPacket(4, tail.data(), static_cast<int>(tail.size())), static_cast<int>(tail.size()));
    EXPECT_EQ(g_voicePlayers[4]->writes, 1) << "a packet shorter than a frame is one piece";

    // The talker index comes from the network.
    for (int talker : {-1, static_cast<int>(VOICE_MAX_TALKERS), 1000})
        EXPECT_EQ(Voice_PlayPacket(talker, packet.data(), frameLength), 0) << talker;
}

TEST_F(VoiceTest, TalkingLastsUnder300MillisecondsAfterAPacket)
{
    g_directSoundPlaybackPresent = true;
    // Three talker buffers taken elsewhere leave the last talker without one.
    ASSERT_TRUE(VoicePlaybackInit(nullptr));
    // These have to be taken before Voice_Init hands buffers to the talkers, or no talker would go
    // short.
    VoiceSample *taken[3] = {VoicePlayCreate(), VoicePlayCreate(), VoicePlayCreate()};
    Voice_Init();
    ASSERT_TRUE(Voice_IsInitialised());

    EngineTestClock clock(100000);
    const std::vector<uint8_t> packet = EncodedFrames(1, VoiceDecoderFrameSize());
    EXPECT_EQ(Voice_PlayPacket(2, packet.data(), static_cast<int>(packet.size())), static_cast<int>(packet.size()));
    // The packet arrived at 100000: 299 ms later the talker still counts as talking, and at
    // exactly 300 ms no longer.
    clock.Set(100299);
    EXPECT_TRUE(Voice_IsTalking(2));
    clock.Set(100300);
    EXPECT_FALSE(Voice_IsTalking(2));

    EXPECT_EQ(Voice_PlayPacket(17, packet.data(), static_cast<int>(packet.size())), 0);
    EXPECT_FALSE(Voice_IsTalking(17)) << "a talker without a buffer keeps its talk time";
    // No talker owns these three, so the test releases them itself, before the teardown shuts
    // voice down.
    for (VoiceSample *sample : taken)
        VoicePlayRelease(sample);
}

TEST_F(VoiceTest, SpeexAllocationsComeFromTheZoneHeapAndReallocIsRefused)
{
    void *block = Sys_SpeexAlloc(64);
    ASSERT_NE(block, nullptr);
    // The block has to come back zeroed, so all 64 bytes are compared.
    const std::vector<uint8_t> zeros(64, 0);
    EXPECT_EQ(memcmp(block, zeros.data(), 64), 0);
    Sys_SpeexFree(block);

    EngineAssertCapture asserts;
    // Even a null block is refused, where the standard realloc would allocate a new one.
    EXPECT_EQ(Sys_SpeexRealloc(nullptr, 16), nullptr);
    EXPECT_TRUE(asserts.Saw("Speex: realloc!"));
}
