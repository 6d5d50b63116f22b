// During theater playback the demo hides HUD elements by their flags: 0x200 always, the free
// camera all but 0x10000, a hidden game HUD all but 0x8000.
#include <gtest/gtest.h>

#include <memory>

#include "demo/demo.h"
#include "demo/demo_controls.h"
#include "demo/demo_playback.h"
#include "game/g_hudelem.h"

namespace {

// Sets up a playback by hand and asks Demo_ShouldHideHudItem about one flag set per row. Rules add
// up: with the free camera and a hidden game HUD together an element needs both 0x10000 and 0x8000
// to stay, and 0x200 hides it even when it has both.
TEST(HudDemoHooks, PlaybackHidesElementsByTheirFlags)
{
    auto playback = std::make_unique<DemoPlayback>();
    // The global only borrows this pointer; it is cleared at the end, before the unique_ptr frees
    // the object.
    demo.playback = playback.get();
    demo.playbackInited = 1;
    struct Case {
        bool playing;
        int cameraMode;
        uint8_t hideGameHud;
        int flags;
        bool hidden;
    } cases[] = {
        {false, DEMO_CAMERA_MODE_FREECAM, 1, 0x200, false},
        {true, DEMO_CAMERA_MODE_FIRSTPERSON, 0, 0, false},
        {true, DEMO_CAMERA_MODE_FIRSTPERSON, 0, 0x200 | 0x8000 | 0x10000, true},
        {true, DEMO_CAMERA_MODE_FREECAM, 0, 0, true},
        {true, DEMO_CAMERA_MODE_FREECAM, 0, 0x10000, false},
        {true, DEMO_CAMERA_MODE_FIRSTPERSON, 1, 0, true},
        {true, DEMO_CAMERA_MODE_FIRSTPERSON, 1, 0x8000, false},
        {true, DEMO_CAMERA_MODE_FREECAM, 1, 0x10000, true},
        {true, DEMO_CAMERA_MODE_FREECAM, 1, 0x10000 | 0x8000, false},
    };
    for (const Case &c : cases) {
        // When no demo plays nothing is hidden: the first row has 0x200, the free camera and a
        // hidden HUD, yet expects false.
        Demo_SetState(c.playing ? DEMO_STATE_PLAYING : DEMO_STATE_IDLE);
        playback->cameraMode = c.cameraMode;
        playback->hideGameHud = c.hideGameHud;
        hudelem_t elem{};
        elem.flags = c.flags;
        EXPECT_EQ(Demo_ShouldHideHudItem(static_cast<uint32_t>(elem.flags)), c.hidden) << c.playing << " " << c.cameraMode << " "
                                                          << int(c.hideGameHud) << " " << std::hex << c.flags;
    }
    Demo_SetState(DEMO_STATE_IDLE);
    demo.playbackInited = 0;
    demo.playback = nullptr;
}

} // namespace
