// The client game's sprites join the frame's sprite queue the effects draw: as given, at most
// FX_SPRITE_LIMIT a frame.
#include <gtest/gtest.h>

#include <cstring>

#include "EffectsCore/fx_sprite.h"

// Fills the queue through the client game's entry point, then checks that the sprite past the
// limit is refused without changing the count and that beginning a frame empties the queue.
TEST(FxQueueSpriteTest, SpritesJoinTheFramesQueueUntilItIsFull)
{
    FX_SpriteBegin();
    const float pos[3] = {1.0f, 2.0f, 3.0f};
    const uint32_t color = 0x80FF4020u;
    ASSERT_TRUE(FX_QueueSprite(nullptr, pos, 4.0f, color, 0.02f, FX_SPRITE_SCREEN_SIZE));
    const FxSprite &first = FX_SpriteGetInfo()->sprites[0];
    EXPECT_EQ(first.pos[2], 3.0f);
    EXPECT_EQ(first.radius, 4.0f);
    EXPECT_EQ(first.minScreenRadius, 0.02f);
    EXPECT_EQ(first.flags, FX_SPRITE_SCREEN_SIZE);
    // Copying the four colour bytes into one word compares them in memory order, whatever the byte
    // order of the machine.
    uint32_t packed = 0;
    std::memcpy(&packed, first.rgbaColor, sizeof(packed));
    EXPECT_EQ(packed, color);
    // Starts at 1 because the sprite checked above already holds a place.
    for (int i = 1; i < FX_SPRITE_LIMIT; ++i)
        ASSERT_TRUE(FX_QueueSprite(nullptr, pos, 1.0f, color, 0.0f, 0)) << i;
    EXPECT_FALSE(FX_QueueSprite(nullptr, pos, 1.0f, color, 0.0f, 0));
    EXPECT_EQ(FX_SpriteGetInfo()->count, FX_SPRITE_LIMIT);
    FX_SpriteBegin();
    EXPECT_EQ(FX_SpriteGetInfo()->count, 0) << "a new frame starts empty";
}
