// Voice chat: captured blocks cut into codec frames for the relay, the codec both ways, and the
// talker buffers over a test playback device (start threshold, rate nudges, volume).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/dsound/dsound.h"
#include "qcommon/dvar.h"
#include "sound/snd_voice_chat.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"

namespace {

// Runs voice chat with a generated tone and a test playback device. Capture tests send blocks
// through VoiceProcessCapture to a relay that records the frames, codec tests hand VoiceEncode's
// bytes straight to VoiceDecode, and playback tests write bytes to a talker and move its play
// cursor by hand. The relay callbacks share one global record, which SetUp clears. The tone
// repeats every 20 samples, and the offset lets a block carry on where an earlier one ended.
std::vector<int16_t> Tone(int count, int offset = 0)
{
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(12000.0 * std::sin((i + offset) * 2.0 * 3.14159265 / 20.0));
    return samples;
}

// The first two fields are what the relay answers, the other two what it was told. The defaults
// let everything through, so a test switches off only what it is about.
struct RelayRecord {
    bool maySend = true;
    bool transmitting = true;
    int flushes = 0;
    std::vector<std::vector<uint8_t>> frames;
};
RelayRecord s_relayRecord;

// The callbacks capture nothing and reach the record through the global. The last one copies the
// bytes, so a recorded frame does not depend on how long the encoder's buffer lives.
const VoiceRelay kRelay = {
    [] { return s_relayRecord.maySend; },
    [] { return s_relayRecord.transmitting; },
    [] { ++s_relayRecord.flushes; },
    [](const uint8_t *bytes, int count) { s_relayRecord.frames.emplace_back(bytes, bytes + count); },
};

// Sets up the encoder, the decoder and the recording relay for each test. Playback is left to
// Talker(), so a test can also run without a device.
class VoiceChatTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        s_relayRecord = RelayRecord{};
        VoiceCapture_SetRelay(&kRelay);
        m_quality = Dvar_FindByName("sv_voiceQuality");
        // Registered here only if nothing else has done so. Its value outlives the test, which is
        // why it is saved now and put back in TearDown.
        if (!m_quality)
            m_quality = Dvar_RegisterInt("sv_voiceQuality", 3, 0, 9, 0x100, "Voice quality");
        m_savedQuality = Dvar_GetInt(m_quality);
        ASSERT_TRUE(VoiceEncoderInit(VOICE_BANDWIDTH_NARROW));
        ASSERT_TRUE(VoiceDecoderInit(VOICE_BANDWIDTH_NARROW));
    }
    void TearDown() override
    {
        VoiceEncoderShutdown();
        VoiceDecoderShutdown();
        VoiceCapture_SetRelay(nullptr);
        Dvar_SetInt(m_quality, m_savedQuality);
        // Each talker holds a play buffer of the playback device, so the talkers are released
        // before playback is shut down.
        for (VoiceSample *sample : m_samples)
            VoicePlayRelease(sample);
        VoicePlaybackShutdown();
        // Off again for the next test, as the one without a device relies on finding it off.
        g_directSoundPlaybackPresent = false;
        EngineTest::TearDown();
    }
    // Returns what VoiceProcessCapture reports, which is encoded bytes and not samples. The block
    // only points at the samples, so they are kept in a local until the call is over.
    int Capture(int count, int offset = 0)
    {
        const std::vector<int16_t> samples = Tone(count, offset);
        const VoiceCaptureBlock block{samples.data(), count, 2};
        return VoiceProcessCapture(&block);
    }
    // The device must be marked present before VoicePlaybackInit looks for it. A failure here is
    // not fatal, because ASSERT macros need a void function, so callers check the result for null.
    // The sample is remembered for TearDown to release.
    VoiceSample *Talker()
    {
        g_directSoundPlaybackPresent = true;
        EXPECT_TRUE(VoicePlaybackInit(nullptr));
        VoiceSample *sample = VoicePlayCreate();
        EXPECT_NE(nullptr, sample);
        if (sample)
            m_samples.push_back(sample);
        return sample;
    }
    // Returns the number of bytes taken, which is less than asked when the buffer has too little
    // room.
    static int Write(VoiceSample *sample, int bytes)
    {
        const std::vector<uint8_t> data(static_cast<size_t>(bytes), 0x11);
        return VoicePlayWrite(sample, data.data(), bytes);
    }

    const dvar_t *m_quality = nullptr;
    int m_savedQuality = 0;
    std::vector<VoiceSample *> m_samples;
};

TEST_F(VoiceChatTest, CapturedBlocksBecomeWholeFramesWithTheRestCarried)
{
    ASSERT_EQ(160, VoiceEncoderFrameSize());
    struct Step {
        int samples;
        size_t framesAfter;
    };
    // The steps build on each other, as the carried samples stay between calls: 100 + 100 + 400 +
    // 40 = 640 samples, which is four frames of 160 with nothing left.
    const Step steps[] = {
        {100, 0}, // a 100-sample block encodes nothing and is carried
        {100, 1}, // 100 carried + 60 of these; 40 carried
        {400, 3}, // 40 + 120, then 160, 120 carried
        {40, 4},  // exactly a frame
    };
    int sent = 0;
    for (const Step &step : steps) {
        sent += Capture(step.samples);
        EXPECT_EQ(step.framesAfter, s_relayRecord.frames.size()) << step.samples;
    }
    int queued = 0;
    for (const std::vector<uint8_t> &frame : s_relayRecord.frames)
        queued += static_cast<int>(frame.size());
    // The return values add up to the size of the frames the relay received.
    EXPECT_EQ(queued, sent);
    EXPECT_GT(VoiceCaptureLevel(), 0);

    // Not sending: nothing is encoded; the transmit flag off flushes the relay.
    s_relayRecord.transmitting = false;
    EXPECT_EQ(0, Capture(400));
    EXPECT_EQ(1, s_relayRecord.flushes);
    s_relayRecord.maySend = false;
    EXPECT_EQ(0, Capture(400));
    // Still the four frames from the steps above: neither refused capture reached the relay.
    EXPECT_EQ(4u, s_relayRecord.frames.size());

    // Both answers are turned back on, so the 0 below comes from the empty block and not from a
    // closed relay.
    s_relayRecord.maySend = s_relayRecord.transmitting = true;
    EnginePrintCapture prints;
    const VoiceCaptureBlock empty{nullptr, 0, 2};
    EXPECT_EQ(0, VoiceProcessCapture(&empty));
    EXPECT_TRUE(prints.Saw("Invalid sample length of 0 samples\n"));
}

TEST_F(VoiceChatTest, AQualityChangeTakesEffectAtTheNextFrame)
{
    const std::vector<int16_t> frame = Tone(160);
    uint8_t out[VOICE_ENCODE_BUFFER_BYTES];
    // The encoder is not made again between the two calls. The same samples give a larger frame at
    // 9 than at 1, so the dvar is followed while the encoder is in use.
    Dvar_SetInt(m_quality, 1);
    const int low = VoiceEncode(frame.data(), out, sizeof(out));
    Dvar_SetInt(m_quality, 9);
    const int high = VoiceEncode(frame.data(), out, sizeof(out));
    EXPECT_GT(high, low);
}

TEST_F(VoiceChatTest, TenFramesOfAToneDecodeBackToTenFramesOf320Bytes)
{
    int decodedFrames = 0;
    uint8_t out[VOICE_ENCODE_BUFFER_BYTES];
    int16_t samples[160];
    for (int f = 0; f < 10; ++f) {
        const std::vector<int16_t> frame = Tone(160, f * 160);
        const int bytes = VoiceEncode(frame.data(), out, sizeof(out));
        ASSERT_GT(bytes, 0);
        ASSERT_LE(bytes, VoiceDecoderFrameSize());
        // 160 samples of two bytes each.
        EXPECT_EQ(320, VoiceDecode(out, bytes, samples, VoiceDecoderFrameSize())) << f;
        ++decodedFrames;
    }
    EXPECT_EQ(10, decodedFrames);
    // Pieces from the network that do not fit decode to nothing.
    std::vector<uint8_t> big(5000, 0x55);
    EXPECT_EQ(0, VoiceDecode(big.data(), 5000, samples, 160));
    // One byte over the frame size of 160. In the next call the piece is short enough, but a frame
    // size of 4096 is refused.
    EXPECT_EQ(0, VoiceDecode(big.data(), 161, samples, 160));
    EXPECT_EQ(0, VoiceDecode(big.data(), 100, samples, 4096));
}

TEST_F(VoiceChatTest, ATalkerStartsAt6000BytesAndIsNudgedTowardTheTarget)
{
    VoiceSample *sample = Talker();
    ASSERT_NE(nullptr, sample);
    IDirectSoundBuffer *buffer = sample->playBuffer;
    // One byte short of the start threshold. The update, not the write, is what starts the buffer.
    EXPECT_EQ(5999, Write(sample, 5999));
    VoicePlayUpdate(sample);
    EXPECT_FALSE(buffer->playing);
    EXPECT_EQ(1, Write(sample, 1));
    VoicePlayUpdate(sample);
    EXPECT_TRUE(buffer->playing);
    EXPECT_TRUE(buffer->looping);
    EXPECT_EQ(16000u, buffer->frequency);

    // 12 000 bytes: 1 % fast until the buffer falls to 6000.
    EXPECT_EQ(6000, Write(sample, 6000));
    VoicePlayUpdate(sample);
    // 16000 * 1.01 = 16160.
    EXPECT_EQ(16160u, buffer->frequency);
    // Moving the cursor stands in for the device playing: 12000 - 5000 leaves 7000 bytes. The
    // faster rate holds on the way down instead of ending as soon as the level drops.
    buffer->playCursor = 5000;
    VoicePlayUpdate(sample); // 7000 left: still fast
    EXPECT_EQ(16160u, buffer->frequency);
    buffer->playCursor = 6000;
    VoicePlayUpdate(sample); // 6000 left
    VoicePlayUpdate(sample);
    EXPECT_EQ(16000u, buffer->frequency);
    // 300 bytes: 1 % slow.
    buffer->playCursor = 11700;
    VoicePlayUpdate(sample);
    VoicePlayUpdate(sample);
    EXPECT_EQ(300, sample->bytesBuffered);
    EXPECT_EQ(15840u, buffer->frequency);

    // More than the free room is cut; the rest is dropped.
    EXPECT_EQ(VOICE_PLAY_BUFFER_BYTES - 300, Write(sample, VOICE_PLAY_BUFFER_BYTES));
    // A full buffer takes nothing and returns 0, not an error.
    EXPECT_EQ(0, Write(sample, 10));
    EXPECT_TRUE(VoicePlayStop(sample));
    EXPECT_FALSE(buffer->playing);
}

TEST_F(VoiceChatTest, TheVoiceLevelSetsTheBufferVolume)
{
    VoiceSample *sample = Talker();
    ASSERT_NE(nullptr, sample);
    // DirectSound volumes are hundredths of a decibel, from -10000 for silence to 0 for full. The
    // level maps at 40 per step up to 250: level 100 gives (100 - 250) * 40 = -6000. Level 255
    // would come out above 0 and is held there.
    const struct {
        int level;
        int32_t volume;
    } cases[] = {{255, 0}, {250, 0}, {0, -10000}, {100, -6000}};
    for (const auto &c : cases) {
        EXPECT_TRUE(VoicePlaySetVolume(sample, c.level));
        EXPECT_EQ(c.volume, sample->playBuffer->volume) << c.level;
    }
}

TEST_F(VoiceChatTest, WithoutADevicePlaybackStaysOff)
{
    EnginePrintCapture prints;
    EXPECT_FALSE(VoicePlaybackInit(nullptr));
    EXPECT_TRUE(prints.Saw("ERROR: [play] failed to initialize DirectSound\n"));
    EXPECT_EQ(nullptr, VoicePlayCreate());
    // Without playback a write gives -1, which differs from the 0 of a full buffer.
    EXPECT_EQ(-1, VoicePlayWrite(nullptr, "x", 1));
}

} // namespace
