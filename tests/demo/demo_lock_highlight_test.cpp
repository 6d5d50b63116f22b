// The free camera's lock-on highlight as the client game draws it: the candidate, the other
// lockable entities, and the vehicle handler's render flags in film playback.
#include <gtest/gtest.h>

#include "cgame/cg_ents_vehicle.h"
#include "cgame/cg_local.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_dvars.h"
#include "demo/demo_playback.h"
#include "qcommon/dvar.h"
#include "support/demo_playback_fixture.h"

namespace {

// Starts a two-snapshot film with one helicopter in it, reads the first snapshot, and checks which
// flags the lock-on search and the vehicle handler give to hand-built entities. RoamAndSearch has
// to run before a highlight can be expected, because in first person the flags are 0. The built
// entities carry just a number and a type, so one numbered 40 is treated as the film's own
// helicopter.
constexpr int kHelicopter = 12;
constexpr int kVehicle = 14;

class DemoLockHighlightTest : public DemoPlaybackFixture {
protected:
    void SetUp() override
    {
        DemoPlaybackFixture::SetUp();
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        DemoFilmBuilder film;
        ASSERT_TRUE(Start(Film(film, 2, [&](int i) {
            DemoFilmSnapshot s;
            s.serverTime = 1000 + 1000 * i;
            // The first snapshot, at 1000 ms, has none before it to build on and takes 0; the
            // second, at 2000 ms, is delta-coded against the first.
            s.deltaByte = i == 0 ? 0 : 1;
            s.playerStates[0] = player_state_t{};
            s.entities = {{DemoFilm_Entity(40, kHelicopter, 50.0f), 1u}};
            film.Snapshot(s);
        }))) << m_prints;
        ASSERT_TRUE(Read()) << com_errorMessage;
    }
    void TearDown() override
    {
        // One test turns this dvar off, and dvars outlive the fixture; without the reset, later
        // tests would find other lockable entities unmarked.
        Dvar_Reset(demo_freeCameraShowLockableObjectsAlways, DVAR_SOURCE_INTERNAL);
        DemoPlaybackFixture::TearDown();
    }
    static centity_t Entity(int number, int eType)
    {
        centity_t cent{};
        cent.nextState.number = number;
        cent.nextState.eType = static_cast<int16_t>(eType);
        return cent;
    }
    void RoamAndSearch()
    {
        Demo_SetCameraMode(0, DEMO_CAMERA_MODE_FREECAM);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        Demo_SetFreeCameraPose(origin, origin);
        Demo_UpdateLockCandidate(0);
    }
};

TEST_F(DemoLockHighlightTest, TheCandidateIsHighlightedAndOtherLockableEntitiesMarked)
{
    const centity_t candidate = Entity(40, kHelicopter);
    // Number 41 is not in the film, so the search cannot pick it; its type alone makes it
    // lockable.
    const centity_t other = Entity(41, kHelicopter);
    const centity_t car = Entity(62, kVehicle);
    EXPECT_EQ(0u, Demo_GetLockHighlightFlags(&candidate)) << "first person: no search, no highlight";
    RoamAndSearch();
    ASSERT_EQ(40, Demo_GetLockCandidate());
    EXPECT_TRUE(Demo_IsLockCandidateValid());
    EXPECT_EQ(uint32_t{DEMO_HIGHLIGHT_LOCK_CANDIDATE}, Demo_GetLockHighlightFlags(&candidate));
    EXPECT_EQ(uint32_t{DEMO_HIGHLIGHT_LOCKABLE}, Demo_GetLockHighlightFlags(&other));
    EXPECT_EQ(0u, Demo_GetLockHighlightFlags(&car)) << "a ground vehicle cannot be locked on";
    // Just the marking of other entities depends on this dvar: 41 drops to 0 while 40 keeps the
    // candidate flag.
    Dvar_SetBool(demo_freeCameraShowLockableObjectsAlways, false);
    EXPECT_EQ(0u, Demo_GetLockHighlightFlags(&other));
    EXPECT_EQ(uint32_t{DEMO_HIGHLIGHT_LOCK_CANDIDATE}, Demo_GetLockHighlightFlags(&candidate));
    // Locked on: the search stops, and with it every highlight.
    Demo_ToggleFreeCameraLock(0);
    Demo_UpdateLockCandidate(0);
    EXPECT_FALSE(Demo_IsLockCandidateValid());
    EXPECT_EQ(0u, Demo_GetLockHighlightFlags(&candidate));
}

TEST_F(DemoLockHighlightTest, AHelicopterInAFilmDrawsWithTheHighlightOverItsEntityFlag)
{
    centity_t candidate = Entity(40, kHelicopter);
    centity_t car = Entity(62, kVehicle);
    RoamAndSearch();
    // The highlight is ORed over the 4 that the handler returns anyway, which the car gets alone.
    EXPECT_EQ(4u | DEMO_HIGHLIGHT_LOCK_CANDIDATE, CG_VehicleRenderFlags(0, &candidate));
    EXPECT_EQ(4u, CG_VehicleRenderFlags(0, &car));
    Demo_Stop(0);
    EXPECT_EQ(4u, CG_VehicleRenderFlags(0, &candidate)) << "outside playback";
}

} // namespace
