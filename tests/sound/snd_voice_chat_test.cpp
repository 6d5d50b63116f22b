// The voice decoder's shut-down: it releases the codec once and may be called again.
#include <gtest/gtest.h>

#include "sound/snd_voice_chat.h"

namespace {

TEST(VoiceDecoder, ShuttingDownTwiceReleasesOnceAndLeavesNoDecoder)
{
    ASSERT_TRUE(VoiceDecoderInit(VOICE_BANDWIDTH_NARROW));
    EXPECT_GT(VoiceDecoderFrameSize(), 0);
    VoiceDecoderShutdown();
    EXPECT_EQ(0, VoiceDecoderFrameSize());
    VoiceDecoderShutdown();
    EXPECT_EQ(0, VoiceDecoderFrameSize());
    // Made again after the shut-downs.
    ASSERT_TRUE(VoiceDecoderInit(VOICE_BANDWIDTH_NARROW));
    VoiceDecoderShutdown();
}

} // namespace
