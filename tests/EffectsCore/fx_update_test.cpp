/*
 * Drives the effect update code over a floor world and checks which elements are born, moved,
 * culled, drawn or freed. Most tests spawn an effect at time 0, step it with UpdateEffectTo or
 * whole frames, then read its element lists, flags and reference counts straight from the effect
 * system. Time and camera are shared system state, so a test sets them before the spawn or update
 * that depends on them. Positions and HashPositions reduce an effect to a comparable value, and
 * the same golden hash has to come out of the plain frames and of the frames run on worker
 * threads.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_load.h"
#include "EffectsCore/fx_placement.h"
#include "EffectsCore/fx_system_test_support.h"
#include "EffectsCore/fx_update.h"
#include "universal/com_workercmds.h"
#include "EffectsCore/fx_update_elem.h"
#include "gfx_d3d/r_dpvs.h"
#include "support/cl_debug_capture.h"
#include "support/fx_fixture_set.h"
#include "support/fx_update_doubles.h"
#include "universal/com_random.h"
#include "universal/com_workercmds.h"

namespace {

// Loops that step by this value start at one frame, not at 0, so a limit of 160 means 10 updates
// and 480 means 30.
constexpr int kFrameMsec = 16;
// The fixture effect spawned at 0 with seed 11 after 30 frames of 16 ms over the floor.
constexpr uint32_t kGoldenHash = 1854930753u;

// Every element position and trail element of the effect, in a stable order.
std::vector<std::tuple<int, int, int, float, float, float>> Positions(FxSystem *system, const FxEffect *effect)
{
    // Each tuple holds the element definition, birth time, sequence and origin. The floats are
    // later compared exactly, so two runs match only when their arithmetic was identical.
    std::vector<std::tuple<int, int, int, float, float, float>> out;
    for (int c = 0; c < FX_ELEM_CLASS_COUNT; ++c) {
        for (uint16_t h = effect->firstElemHandle[c]; h != FX_HANDLE_NONE;) {
            const FxElem *elem = FX_ElemFromHandle(system, h);
            out.emplace_back(elem->defIndex, elem->msecBegin, elem->sequence, elem->origin[0], elem->origin[1],
                             elem->origin[2]);
            h = elem->nextElemHandleInEffect;
        }
    }
    for (uint16_t t = effect->firstTrailHandle; t != FX_HANDLE_NONE;) {
        const FxTrail *trail = FX_TrailFromHandle(system, t);
        for (uint16_t h = trail->firstElemHandle; h != FX_HANDLE_NONE;) {
            const FxTrailElem *elem = FX_TrailElemFromHandle(system, h);
            // The offset of 100 keeps trail entries apart from plain elements that share a
            // definition index: a trail of definition 2 is stored as 102. It holds as long as an
            // effect has no more than 100 element definitions.
            out.emplace_back(100 + trail->defIndex, elem->msecBegin, elem->sequence, elem->origin[0], elem->origin[1],
                             elem->origin[2]);
            h = elem->nextTrailElemHandle;
        }
        t = trail->nextTrailHandle;
    }
    // List order depends on the order in which elements were linked in. Sorting by definition,
    // birth and sequence removes that, so runs that link the same elements differently still
    // compare equal.
    std::sort(out.begin(), out.end());
    return out;
}

// FNV-1a over the raw bytes of every entry: xor a byte in, then multiply, with the unsigned
// product wrapping at 32 bits. Because float bytes are hashed, the smallest change in a position
// changes the input of the hash, and so does the order of the entries, which is why Positions
// sorts them.
uint32_t HashPositions(const std::vector<std::tuple<int, int, int, float, float, float>> &positions)
{
    uint32_t hash = 2166136261u;
    auto mix = [&hash](const void *data, size_t size) {
        const auto *bytes = static_cast<const uint8_t *>(data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 16777619u;
    };
    for (const auto &p : positions) {
        // The fields are copied into plain arrays because the layout of std::tuple is not
        // specified. Hashing the tuple's own memory could take in padding or a different field
        // order.
        const int ints[3] = {std::get<0>(p), std::get<1>(p), std::get<2>(p)};
        const float floats[3] = {std::get<3>(p), std::get<4>(p), std::get<5>(p)};
        mix(ints, sizeof(ints));
        mix(floats, sizeof(floats));
    }
    return hash;
}

// Fixture for updates that run on the calling thread. It adds the floor world to the base fixture,
// along with helpers to spawn reproducibly, step a single effect and aim the camera.
class FxEffectUpdate : public FxSystemTest {
protected:
    void SetUp() override
    {
        FxSystemTest::SetUp();
        // Starts each test without frustum planes. A test about culling has to build a real view
        // with LookAlongXFrom first.
        m_system->cameraPrev.frustumPlaneCount = 0;
        m_floor.emplace();
    }
    void TearDown() override
    {
        m_floor.reset();
        FxSystemTest::TearDown();
    }
    // Seeds the shared random generator right before the spawn, so nothing can draw from it in
    // between. Two spawns with the same seed then get the same randomSeed, which the golden test
    // asserts.
    FxUniqueHandle SpawnSeeded(FxEffectDef *def, int time, uint32_t seed)
    {
        I_srand(seed);
        return Spawn(def, time);
    }
    // Spawned at 0 with seed 3 and updated frame by frame to lastMsec.
    FxUniqueHandle SpawnAndUpdateTo(FxEffectDef *def, int lastMsec)
    {
        m_system->msecNow = 0;
        const FxUniqueHandle handle = SpawnSeeded(def, 0, 3);
        // Steps in whole frames and stops at the last multiple of 16 not above lastMsec: 160 is
        // reached exactly, while 100 would end at 96.
        for (int msec = kFrameMsec; msec <= lastMsec; msec += kFrameMsec)
            UpdateEffectTo(handle, msec);
        return handle;
    }
    // Updates one effect by hand, without the worker commands: the target time is set first, the
    // effect is locked around the update, and FX_EndUpdate closes the frame. Other effects are not
    // updated, and msec may jump ahead by any amount to make one long window.
    void UpdateEffectTo(FxUniqueHandle handle, int msec)
    {
        FxEffect *effect = Effect(handle);
        FX_SetNextUpdateTime(0, msec, msec);
        FX_LockEffect(effect);
        FX_UpdateEffect(m_system, effect);
        FX_UnlockEffect(effect);
        FX_EndUpdate(0);
    }
    // Takes no handle, since it advances the whole system. The rewind test needs this to run its
    // two effects side by side through the same frames.
    void RunFrame(int msec) { FxTest_RunFrame(msec); }
    // The last frame's camera at (x, 0, 0) looking along +x with 90 degrees of view.
    void LookAlongXFrom(float x)
    {
        FxCameraParams params{};
        params.origin[0] = x;
        // An identity axis looks along +x, and a half-angle tangent of 1 is 45 degrees to each
        // side. From x = -500 an effect at the origin is straight ahead; from x = 500 it is behind
        // the camera.
        params.axis[0][0] = params.axis[1][1] = params.axis[2][2] = 1.0f;
        params.tanHalfFovX = params.tanHalfFovY = 1.0f;
        // Built straight into cameraPrev, the view the updates cull against, so the new view
        // counts from the very next update or spawn without a frame in between.
        FX_BuildCamera(&m_system->cameraPrev, &params);
        m_system->cameraPrev.isValid = 1;
    }
    // New elements are linked in at the head of the list, so walking from the head to oldHead
    // visits just those added since oldHead was read. That element must still be in the list,
    // because it is where the walk stops.
    std::vector<std::pair<int, int>> NewElems(const FxEffect *effect, uint16_t oldHead)
    {
        std::vector<std::pair<int, int>> out;
        for (uint16_t h = effect->firstElemHandle[FX_ELEM_CLASS_SPRITE]; h != oldHead;) {
            const FxElem *elem = FX_ElemFromHandle(m_system, h);
            out.emplace_back(elem->sequence, elem->msecBegin);
            h = elem->nextElemHandleInEffect;
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // An optional so that the floor can be built after the base SetUp and destroyed before the
    // base TearDown. A plain member would exist before the one and outlive the other.
    std::optional<FxFloorWorld> m_floor;
};

TEST_F(FxEffectUpdate, LoopingSpawnsFollowTheIntervalAndSkipWhatWouldBeDead)
{
    struct Case {
        int count;
        int life;
        int begin;
        int end;
        std::vector<std::pair<int, int>> spawned; // sequence, birth
    };
    // With an interval of 100, sequence n is born at n * 100. In the first case the window 250 to
    // 1000 would hold births 300 to 1000, but a count of 5 ends the emission at sequence 4, which
    // leaves 300 and 400. In the second the window ends at 10000 and life is 500, so births before
    // 9500 are skipped, and sequences 95 to 100 remain.
    const Case cases[] = {
        {5, 1000, 250, 1000, {{3, 300}, {4, 400}}},
        // Life plus delay 500: only the last 501 ms of a 10 s window spawn.
        {1000, 500, 0, 10000, {{95, 9500}, {96, 9600}, {97, 9700}, {98, 9800}, {99, 9900}, {100, 10000}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        FxTestDef def;
        FxElemDef &elem = def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, true, c.count, c.life);
        elem.spawn.looping = {100, c.count};
        m_system->msecNow = 0;
        const FxUniqueHandle handle = Spawn(def.Def(), 0);
        FxEffect *effect = Effect(handle);
        // Read after Spawn, which may already have made elements of its own, so that NewElems
        // reports just what the direct call below adds.
        const uint16_t head = effect->firstElemHandle[FX_ELEM_CLASS_SPRITE];
        // FX_SpawnLoopingElems is called here without FX_UpdateEffect around it, so the test takes
        // the effect lock itself, as UpdateEffectTo does.
        FX_LockEffect(effect);
        FX_SpawnLoopingElems(m_system, effect, &def.Def()->elemDefs[0], 0, &effect->frameNow, &effect->frameNow, 0,
                             c.begin, c.end);
        FX_UnlockEffect(effect);
        EXPECT_EQ(NewElems(effect, head), c.spawned);
        // Ends the effect within the iteration, before the definition it was spawned from goes out
        // of scope.
        FX_ThroughWithEffectHandle(0, handle, true);
    }
}

TEST_F(FxEffectUpdate, RewindNotBeforeNowChangesNothingAndEarlierRestartsTheEffect)
{
    FxFixtureSet set;
    const FxUniqueHandle handle = SpawnAndUpdateTo(set.def.Def(), 160);
    const auto before = Positions(m_system, Effect(handle));
    // The current time itself, one past it and far past it: a rewind acts only on a time before
    // msecNow, so equality counts as nothing to do.
    for (int msec : {160, 161, 5000}) {
        FX_RewindTo(0, msec);
        EXPECT_EQ(m_system->msecNow, 160);
        EXPECT_EQ(Effect(handle)->msecLastUpdate, 160);
        EXPECT_EQ(Positions(m_system, Effect(handle)), before);
    }
    // The client frame hands its time and its length: the length is what the occlusion fades step by.
    FX_SetFrameTime(0, 176, kFrameMsec);
    EXPECT_EQ(m_system->msecNow, 176);
    EXPECT_EQ(m_system->msecDraw, kFrameMsec);
    FX_RewindTo(0, 48);
    EXPECT_EQ(m_system->msecNow, 48);
    EXPECT_EQ(m_system->msecDraw, 0);
    ASSERT_NE(Effect(handle), nullptr);
    // The effect goes back to its begin time 0, not to the rewind target 48. The next update
    // therefore replays it from the start, and the pending-loop flag is set again so that its
    // looping elements are emitted anew.
    EXPECT_EQ(Effect(handle)->msecLastUpdate, 0);
    EXPECT_TRUE(Effect(handle)->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS);
}

TEST_F(FxEffectUpdate, RestoringArchivedAssetsRestartsTheMarkedEffectsOnceAndArchivingForgetsTheMarks)
{
    FxFixtureSet set;
    const FxUniqueHandle handle = SpawnAndUpdateTo(set.def.Def(), 160);
    FxEffect *effect = Effect(handle);
    // Each element holds one reference: what is left is the creator's, the looping one and marks.
    auto ownRefs = [&] { return RefCount(effect) - static_cast<uint32_t>(Positions(m_system, effect).size()); };
    const uint32_t refs = ownRefs();
    const int slot = FX_EffectToHandle(m_system, effect) / FX_EFFECT_HANDLE_STRIDE;
    // Looks at every word of the set rather than this effect's bit, so a mark left on any other
    // slot is noticed too.
    auto noMarks = [this] {
        for (uint32_t word : m_system->deferredUpdateBits)
            if (word)
                return false;
        return true;
    };
    // A mark holds the reference its restart gives back, as the rewind's marks do.
    auto mark = [&] {
        FX_AddRefToEffect(effect);
        // One bit per effect slot, 32 to a word: slot 35 would be bit 3 of word 1.
        m_system->deferredUpdateBits[slot / 32] |= 1u << (slot % 32);
    };

    // The rewind restarts through the set and takes each mark off as it goes: restoring after it
    // starts nothing a second time.
    FX_RewindTo(0, 48);
    EXPECT_EQ(effect->msecLastUpdate, 0);
    EXPECT_EQ(ownRefs(), refs);
    EXPECT_TRUE(noMarks());
    // Moves the effect away from its begin time. An unwanted second restart would put
    // msecLastUpdate back to 0, so the 96 checked below proves that none took place.
    UpdateEffectTo(handle, 96);
    FX_ArchiveAssets();
    FX_UnarchiveAssets();
    EXPECT_EQ(effect->msecLastUpdate, 96);
    EXPECT_EQ(ownRefs(), refs);

    // A mark left at restore time restarts its effect once and gives its reference back.
    mark();
    FX_UnarchiveAssets();
    EXPECT_EQ(effect->msecLastUpdate, effect->msecBegin);
    EXPECT_EQ(ownRefs(), refs);
    EXPECT_TRUE(noMarks());

    // Archiving clears the set: a mark made before it is forgotten (its reference is the
    // marker's to give back).
    UpdateEffectTo(handle, 128);
    mark();
    FX_ArchiveAssets();
    EXPECT_TRUE(noMarks());
    FX_UnarchiveAssets();
    EXPECT_EQ(effect->msecLastUpdate, 128);
    // The test made the mark, so it drops the reference that came with it. Archiving cleared the
    // bit without releasing anything, and without this call the count would stay one above refs.
    FX_DelRefToEffect(m_system, effect);
    EXPECT_EQ(ownRefs(), refs);
}

TEST_F(FxEffectUpdate, SameSeedAndWindowsGiveTheSameGoldenPositionsAndARewoundEffectMatchesAFreshSpawn)
{
    FxFixtureSet set;
    m_system->msecNow = 0;
    const FxUniqueHandle first = SpawnSeeded(set.def.Def(), 0, 11);
    for (int msec = kFrameMsec; msec <= 480; msec += kFrameMsec)
        RunFrame(msec);
    const auto golden = Positions(m_system, Effect(first));
    // A hash alone cannot tell an empty effect from a changed one. This check shows that a
    // reasonable number of elements went into it.
    EXPECT_GE(golden.size(), 10u);
    EXPECT_EQ(HashPositions(golden), kGoldenHash);

    // Back to 16: the first effect starts again; a fresh spawn with the same seed runs beside it.
    FX_RewindTo(0, kFrameMsec);
    // Spawned with begin time 0 although the system is already at 16. Both effects then start at
    // 0, and the first frame of the loop below covers 0 to 16 for each of them.
    const FxUniqueHandle fresh = SpawnSeeded(set.def.Def(), 0, 11);
    // Without equal seeds the two effects would differ for reasons unrelated to the rewind, so the
    // comparison stops here if they do.
    ASSERT_EQ(Effect(fresh)->randomSeed, Effect(first)->randomSeed);
    for (int msec = kFrameMsec; msec <= 480; msec += kFrameMsec)
        RunFrame(msec);
    const auto rewound = Positions(m_system, Effect(first));
    EXPECT_EQ(rewound, Positions(m_system, Effect(fresh)));
}

TEST_F(FxEffectUpdate, RetriggerRunsTheOldElementsToNowAndStartsTheEmissionAgain)
{
    FxTestDef def;
    // A count of INT_MAX cannot run out during the test, so the effect still has looping elements
    // to emit whenever the pending flag is checked.
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, true, INT_MAX, 300);
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 2, 5000);
    m_system->msecNow = 0;
    const FxUniqueHandle handle = Spawn(def.Def(), 0);
    for (int msec = kFrameMsec; msec <= 160; msec += kFrameMsec)
        UpdateEffectTo(handle, msec);
    // Jumps 240 ms past the last update at 160. Looping births at 200 and 300 would still be alive
    // at 400 with a life of 300, yet the expected list has none: the retrigger ages the old
    // elements across the gap but does not fill in the spawns it skipped.
    m_system->msecNow = 400;
    FX_RetriggerEffectHandle(0, handle, 400);
    const FxEffect *effect = Effect(handle);
    EXPECT_EQ(effect->msecBegin, 400);
    // The old elements already ran to 400: the next update starts there.
    EXPECT_EQ(effect->msecLastUpdate, 400);
    EXPECT_TRUE(effect->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS);
    // The new sprites are merged into draw order at once.
    EXPECT_EQ(effect->firstSortedElemHandle, effect->firstElemHandle[FX_ELEM_CLASS_SPRITE]);
    std::vector<int> births;
    for (uint16_t h = effect->firstElemHandle[FX_ELEM_CLASS_SPRITE]; h != FX_HANDLE_NONE;) {
        const FxElem *elem = FX_ElemFromHandle(m_system, h);
        births.push_back(elem->msecBegin);
        h = elem->nextElemHandleInEffect;
    }
    std::sort(births.begin(), births.end());
    // The looping elements of 0 and 100 died by 400; both one-shots live on beside the new ones.
    EXPECT_EQ(births, (std::vector<int>{0, 0, 400, 400, 400}));
}

TEST_F(FxEffectUpdate, ACulledEffectOnlyAgesAndCatchesUpItsSpawnsOnceSeen)
{
    FxTestDef def;
    // A life of 10 s outlasts the test, so a changed element count can only come from spawning.
    // The looping element gives the birth at 0 and the later ones; the falling one shows whether
    // motion is being run.
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, true, INT_MAX, 10000);
    FxElemDef &falling = def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 10000);
    falling.flags |= FX_ELEM_HAS_GRAVITY;
    falling.gravity = {1.0f, 0.0f};
    falling.spawnOrigin[2] = {100.0f, 0.0f};
    FxEffectDef *fx = def.Def();
    fx->flags |= FX_DEF_USE_BOUNDING_BOX | FX_DEF_CULLABLE;
    fx->boundingBoxDim[0] = fx->boundingBoxDim[1] = fx->boundingBoxDim[2] = 10.0f;
    m_system->msecNow = 0;
    const FxUniqueHandle handle = Spawn(fx, 0);
    auto lookFrom = [this](float x) { LookAlongXFrom(x); };
    auto elemCount = [this, handle]() { return Effect(handle)->elemCount[FX_ELEM_CLASS_SPRITE]; };
    // Finds the falling element by its definition index, 1 because it was added second. Returns -1
    // when no such element is in the list.
    auto fallingHeight = [this, handle]() {
        for (uint16_t h = Effect(handle)->firstElemHandle[FX_ELEM_CLASS_SPRITE]; h != FX_HANDLE_NONE;) {
            const FxElem *elem = FX_ElemFromHandle(m_system, h);
            if (elem->defIndex == 1)
                return elem->origin[2];
            h = elem->nextElemHandleInEffect;
        }
        return -1.0f;
    };
    lookFrom(500.0f); // looking away
    UpdateEffectTo(handle, 200);
    const FxEffect *effect = Effect(handle);
    EXPECT_EQ(effect->cullBits, 3);
    // The update time stays at 0 while the effect is culled, which keeps the whole window open.
    // The next seen update covers 0 to 216, and that is how the births at 100 and 200 are made up
    // for.
    EXPECT_EQ(effect->msecLastUpdate, 0);
    EXPECT_EQ(elemCount(), 2);
    EXPECT_EQ(fallingHeight(), 100.0f);

    lookFrom(-500.0f);
    UpdateEffectTo(handle, 216);
    EXPECT_EQ(effect->cullBits, 2); // seen by the main view, no extra camera
    EXPECT_EQ(effect->msecLastUpdate, 216);
    EXPECT_EQ(elemCount(), 4); // the looping spawns of 100 and 200 were kept for this window
    EXPECT_LT(fallingHeight(), 100.0f);
}

TEST_F(FxEffectUpdate, APortalledEffectSpawnsItsFirstElementsOnceItsBoxIsSeen)
{
    FxTestDef def;
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 3, 10000);
    FxEffectDef *fx = def.Def();
    fx->flags |= FX_DEF_USE_BOUNDING_BOX | FX_DEF_PORTALLED_BOUNDING_BOX | FX_DEF_CULLABLE;
    fx->boundingBoxDim[0] = fx->boundingBoxDim[1] = fx->boundingBoxDim[2] = 10.0f;
    m_system->msecNow = 0;
    const FxUniqueHandle handle = Spawn(fx, 0);
    const FxEffect *effect = Effect(handle);
    // Deferred although no view has been built yet. The culled effect in the test above has the
    // same box without the portalled flag, and it spawned its elements at once.
    ASSERT_TRUE(effect->effectFlags & FX_EFFECT_SPAWN_DEFERRED);
    EXPECT_EQ(effect->elemCount[FX_ELEM_CLASS_SPRITE], 0);
    // Taken while the spawn is still deferred, so it includes the reference held for it. Once
    // seen, that one is released and three elements add theirs, a net gain of two.
    const uint32_t refs = RefCount(effect);
    LookAlongXFrom(500.0f);
    UpdateEffectTo(handle, 100);
    EXPECT_TRUE(effect->effectFlags & FX_EFFECT_SPAWN_DEFERRED);
    EXPECT_EQ(effect->elemCount[FX_ELEM_CLASS_SPRITE], 0);
    LookAlongXFrom(-500.0f);
    UpdateEffectTo(handle, 116);
    EXPECT_FALSE(effect->effectFlags & FX_EFFECT_SPAWN_DEFERRED);
    EXPECT_FALSE(effect->atomicFlags.load() & FX_ATOMIC_HOLDS_DEFERRED_REF);
    EXPECT_EQ(effect->elemCount[FX_ELEM_CLASS_SPRITE], 3);
    // The deferred spawn's reference went; each element holds one.
    EXPECT_EQ(RefCount(effect), refs - 1 + 3);
}

TEST_F(FxEffectUpdate, APortalledEffectWaitsWhileNoPortalShowsItsBox)
{
    FxTestDef def;
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 3, 10000);
    FxEffectDef *fx = def.Def();
    fx->flags |= FX_DEF_USE_BOUNDING_BOX | FX_DEF_PORTALLED_BOUNDING_BOX | FX_DEF_CULLABLE;
    fx->boundingBoxDim[0] = fx->boundingBoxDim[1] = fx->boundingBoxDim[2] = 10.0f;
    m_system->msecNow = 0;
    const FxUniqueHandle handle = Spawn(fx, 0);
    const FxEffect *effect = Effect(handle);
    // The camera walked the portals this frame and reached no cell.
    const uint8_t savedCached = dpvsGlob.cellsCached;
    const int savedCount = dpvsGlob.cachedCellCount[SCENE_VIEW_CAMERA];
    // Describes a portal walk that took place and found no cells. The camera set below looks
    // straight at the box, so only the portal result can hold the effect back.
    dpvsGlob.cellsCached = 1;
    dpvsGlob.cachedCellCount[SCENE_VIEW_CAMERA] = 0;
    LookAlongXFrom(-500.0f);
    UpdateEffectTo(handle, 100);
    // The results are copied out and the renderer's globals put back before anything is checked,
    // because that state is shared with code outside this test.
    const uint8_t cullBits = effect->cullBits;
    const bool deferred = effect->effectFlags & FX_EFFECT_SPAWN_DEFERRED;
    dpvsGlob.cellsCached = savedCached;
    dpvsGlob.cachedCellCount[SCENE_VIEW_CAMERA] = savedCount;
    EXPECT_EQ(cullBits, 3);
    EXPECT_TRUE(deferred);
    EXPECT_EQ(effect->elemCount[FX_ELEM_CLASS_SPRITE], 0);
    // Same camera as before, with the portal state restored: now the box counts as seen, and the
    // deferred elements appear in this update.
    UpdateEffectTo(handle, 116);
    EXPECT_EQ(effect->cullBits, 2);
    EXPECT_EQ(effect->elemCount[FX_ELEM_CLASS_SPRITE], 3);
}

TEST_F(FxEffectUpdate, TheSpotLightEffectIsUpdatedByItsOwnCommandOnly)
{
    FxTestDef def;
    def.AddElem(FX_ELEM_TYPE_SPOT_LIGHT, false, 1, 300);
    m_system->msecNow = 0;
    const FxUniqueHandle handle = Spawn(def.Def(), 0);
    ASSERT_EQ(m_system->shared->activeSpotLightElemCount.load(), 1);
    FX_SetNextUpdateTime(0, 100, 100);
    const FxUpdateCmd whole = {0, 0, 0};
    // Runs each ordinary batch over the effects. None of them may take the spot-light effect,
    // which is why its update time is still 0 afterwards.
    for (int batch = 0; batch < FX_UPDATE_BATCH_COUNT; ++batch)
        FX_RunUpdateCmd(&whole, batch);
    EXPECT_EQ(Effect(handle)->msecLastUpdate, 0);
    FX_RunSpotLightUpdateCmd(0);
    EXPECT_EQ(Effect(handle)->msecLastUpdate, 100);
    EXPECT_EQ(m_system->shared->activeSpotLightElemCount.load(), 1);
    // The light lives 300 ms, so it is still counted after the update to 100 and gone after the
    // one to 400.
    FX_SetNextUpdateTime(0, 400, 400);
    FX_RunSpotLightUpdateCmd(0);
    EXPECT_EQ(m_system->shared->activeSpotLightElemCount.load(), 0);
}

// The effect bodies run inside the renderer's worker commands, whose dependency tests hold: the
// remaining update queued first is put back while the spot-light update is pending, and runs
// once it is done.
TEST_F(FxEffectUpdate, TheRemainingUpdateWaitsWhileTheSpotLightUpdateIsPending)
{
    FX_SetNextUpdateTime(0, 100, 100);
    const FxUpdateCmd whole = {0, 0, 0};
    // FX_UPDATE_BATCH_COUNT is one past the ordinary batches, and as an index here it selects the
    // spot-light command.
    WorkerCmdType *remaining = FX_UpdateWorkerCmd(FX_UPDATE_BATCH_REMAINING);
    WorkerCmdType *spot = FX_UpdateWorkerCmd(FX_UPDATE_BATCH_COUNT);
    Com_AddWorkerCmd(remaining, &whole, nullptr);
    Com_AddWorkerCmd(spot, &whole, nullptr);
    // Each step runs batches until one is done; the remaining update stays queued until then.
    int runs = 0;
    // The limit of 8 keeps a command that is put back forever from hanging the test. In that case
    // the loop ends and the queue checks after it fail.
    while ((Com_QueuedWorkerCmdsOfType(spot) || Com_QueuedWorkerCmdsOfType(remaining)) && runs < 8) {
        // Read before the step, since the step may finish the spot-light command. Even in that
        // step the remaining update must not have run yet, so it still has to be queued
        // afterwards.
        const bool spotPending = Com_QueuedWorkerCmdsOfType(spot) > 0;
        Com_RunOneWorkerCmd();
        ++runs;
        if (spotPending) {
            EXPECT_EQ(Com_QueuedWorkerCmdsOfType(remaining), 1) << "run " << runs;
        }
    }
    EXPECT_EQ(Com_QueuedWorkerCmdsOfType(remaining), 0);
    EXPECT_EQ(Com_QueuedWorkerCmdsOfType(spot), 0);
    FX_EndUpdate(0);
}

TEST_F(FxEffectUpdate, ABoxTheCameraCannotSeeAtSpawnWaitsOrIsNotSpawned)
{
    FxTestDef def;
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 3, 10000);
    FxEffectDef *fx = def.Def();
    fx->flags |= FX_DEF_USE_BOUNDING_BOX | FX_DEF_CULLABLE;
    fx->boundingBoxDim[0] = fx->boundingBoxDim[1] = fx->boundingBoxDim[2] = 10.0f;
    m_system->msecNow = 0;
    LookAlongXFrom(500.0f); // looking away from the spawn point
    const FxUniqueHandle handle = Spawn(fx, 0);
    const FxEffect *effect = Effect(handle);
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->effectFlags & FX_EFFECT_SPAWN_DEFERRED);
    EXPECT_EQ(effect->elemCount[FX_ELEM_CLASS_SPRITE], 0);
    LookAlongXFrom(-500.0f);
    UpdateEffectTo(handle, 16);
    EXPECT_EQ(effect->elemCount[FX_ELEM_CLASS_SPRITE], 3);

    // With this flag an unseen box is refused outright instead of deferred: the spawn returns
    // handle 0 and uses up no unique handle. The same definition spawns again once the camera
    // faces it.
    fx->flags |= FX_DEF_SPAWN_CULL_BOUNDING_BOX;
    LookAlongXFrom(500.0f);
    const int used = m_system->uniqueHandleDb->usedCount.load();
    EXPECT_EQ(Spawn(fx, 16), 0u);
    EXPECT_EQ(m_system->uniqueHandleDb->usedCount.load(), used);
    LookAlongXFrom(-500.0f);
    EXPECT_NE(Spawn(fx, 16), 0u);
}

TEST_F(FxEffectUpdate, AnEffectBoltedToAnEntityKeepsItsBoltUntilTheEntityTeleports)
{
    FxFakeEntities entities;
    entities.Place(5, 0.0f, 0.0f, 0.0f);
    FxTestDef def;
    FxTrailDef trailDef{};
    trailDef.splitDist = 5;
    FxElemDef &trail = def.AddElem(FX_ELEM_TYPE_TRAIL, true, 1, 200);
    trail.extended.trailDef = &trailDef;
    m_system->msecNow = 0;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // A change of the entity's teleport bit breaks the bolt, not its value. Starting from 0 the
    // bit becomes set, starting from 0x2 it becomes clear, and both must unbolt the effect.
    for (const bool teleportBitAtSpawn : {false, true}) {
        SCOPED_TRACE(teleportBitAtSpawn);
        int32_t &eFlags = cg_entitiesArray[5].nextState.lerp.eFlags;
        eFlags = teleportBitAtSpawn ? 0x2 : 0;
        const FxUniqueHandle handle = FX_SpawnBoltedEffect(0, def.Def(), 0, 5, FX_BONE_INDEX_NONE, origin, kAxis, -1);
        ASSERT_NE(handle, 0u);
        // A first update with the bit unchanged, to show that the bolt survives an ordinary frame.
        UpdateEffectTo(handle, kFrameMsec);
        EXPECT_EQ((Effect(handle)->boltAndSortOrder >> FX_BOLT_TYPE_SHIFT) & 3u, static_cast<uint32_t>(FX_BOLT_TYPE_DOBJ));
        eFlags ^= 0x2; // the entity teleported
        UpdateEffectTo(handle, 2 * kFrameMsec);
        EXPECT_EQ((Effect(handle)->boltAndSortOrder >> FX_BOLT_TYPE_SHIFT) & 3u, static_cast<uint32_t>(FX_BOLT_TYPE_NONE));
        eFlags = 0;
        // Clears the effect out so that the second round starts without the first one's trail.
        FX_KillAllEffects(0);
    }
}

TEST_F(FxEffectUpdate, FrameStartDrawsEffectBoxesByCullResultBoltAxesAndNames)
{
    FxFakeEntities entities;
    entities.Place(5, 100.0f, 0.0f, 0.0f);
    FxTestDef boxed("test/boxed");
    boxed.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 10000);
    FxEffectDef *fx = boxed.Def();
    fx->flags |= FX_DEF_USE_BOUNDING_BOX | FX_DEF_CULLABLE;
    fx->boundingBoxDim[0] = fx->boundingBoxDim[1] = fx->boundingBoxDim[2] = 10.0f;
    FxTestDef bolted("test/bolted");
    FxTrailDef trailDef{};
    trailDef.splitDist = 5;
    bolted.AddElem(FX_ELEM_TYPE_TRAIL, true, 1, 200).extended.trailDef = &trailDef;
    m_system->msecNow = 0;
    LookAlongXFrom(-500.0f);
    const FxUniqueHandle boxedHandle = Spawn(fx, 0);
    const float origin[3] = {100.0f, 0.0f, 0.0f};
    const FxUniqueHandle boltedHandle =
        FX_SpawnBoltedEffect(0, bolted.Def(), 0, 5, FX_BONE_INDEX_NONE, origin, kAxis, -1);
    ASSERT_NE(boltedHandle, 0u);
    UpdateEffectTo(boxedHandle, kFrameMsec);
    UpdateEffectTo(boltedHandle, kFrameMsec);

    // A box is drawn as 12 lines, one per edge, and a bolt as 3, one per axis. The boxed effect is
    // about 500 units from the camera and the bolted one about 600, so a name range of 1000 takes
    // in both and 50 neither.
    struct Case {
        int boxes, bolts;
        float range;
        int lines, strings;
    } const cases[] = {
        {0, 0, 0.0f, 0, 0},
        {1, 0, 0.0f, 12, 0},  // the seen box, green
        {0, 1, 0.0f, 3, 0},   // the bolt's axis
        {0, 2, 0.0f, 0, 0},   // dynamic-entity bolts only
        {0, 0, 1000.0f, 0, 2}, // both names
        {0, 0, 50.0f, 0, 0},  // both beyond the range
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.boxes << " " << c.bolts << " " << c.range);
        Dvar_SetInt(fx_show_bounding_boxes, c.boxes);
        Dvar_SetInt(fx_debugBolt, c.bolts);
        Dvar_SetFloat(fx_show_names_range, c.range);
        // The captured lines and strings pile up across frames, so they are emptied to make the
        // counts belong to this case alone.
        TestDebug_ClearLines();
        TestDebug_ClearStrings();
        FX_BeginFrame(0);
        // Has to be an ASSERT: the checks below read the first line, which exists only if the
        // count is right.
        ASSERT_EQ(TestDebug_LineCount(), c.lines);
        EXPECT_EQ(TestDebug_StringCount(), c.strings);
        if (c.boxes) {
            EXPECT_EQ(TestDebug_Lines()[0].color[1], 1.0f);
            EXPECT_EQ(TestDebug_Lines()[0].color[0], 0.0f);
        }
        if (c.bolts == 1) {
            // The effect sits at x = 100 and its first axis line ends at 150, so the axis is drawn
            // 50 units long.
            EXPECT_NEAR(TestDebug_Lines()[0].end[0], 150.0f, 1e-3f);
        }
    }
    // Looking away: the box is fully culled and drawn yellow (cullable) only while all boxes are shown.
    LookAlongXFrom(500.0f);
    // FX_BeginFrame draws with the cull result left by the last update, so the effect is updated
    // under the new view before the boxes are drawn again.
    UpdateEffectTo(boxedHandle, 2 * kFrameMsec);
    for (const int boxes : {1, 2}) {
        Dvar_SetInt(fx_show_bounding_boxes, boxes);
        TestDebug_ClearLines();
        FX_BeginFrame(0);
        ASSERT_EQ(TestDebug_LineCount(), boxes == 1 ? 12 : 0);
        if (boxes == 1) {
            EXPECT_EQ(TestDebug_Lines()[0].color[0], 1.0f);
        }
    }
    // The dvars outlive the test, so they go back to drawing nothing.
    Dvar_SetInt(fx_show_bounding_boxes, 0);
    Dvar_SetInt(fx_debugBolt, 0);
    Dvar_SetFloat(fx_show_names_range, 0.0f);
}

TEST_F(FxEffectUpdate, AnEffectOnAnEntityThatLeavesTheSnapshotStopsAndItsTrailAgesOut)
{
    FxFakeEntities entities;
    entities.Place(5, 0.0f, 0.0f, 0.0f);
    FxTestDef def;
    FxTrailDef trailDef{};
    trailDef.splitDist = 5;
    FxElemDef &trail = def.AddElem(FX_ELEM_TYPE_TRAIL, true, 1, 200);
    trail.extended.trailDef = &trailDef;
    m_system->msecNow = 0;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const FxUniqueHandle handle = FX_SpawnBoltedEffect(0, def.Def(), 0, 5, FX_BONE_INDEX_NONE, origin, kAxis, -1);
    ASSERT_NE(handle, 0u);
    int msec = 0;
    for (int frame = 1; frame <= 6; ++frame) {
        // The entity moves before each update, so the effect follows it in the same frame and
        // stands at x = 60 after the sixth.
        entities.Place(5, 10.0f * static_cast<float>(frame), 0.0f, 0.0f);
        UpdateEffectTo(handle, msec += kFrameMsec);
    }
    EXPECT_NEAR(Effect(handle)->frameNow.origin[0], 60.0f, 1e-4f);
    // At 96 ms no trail element has reached its life of 200 ms, so the count can only have grown.
    // The 8 below is a lower bound, not the exact number.
    const int trailElems = m_system->shared->activeTrailElemCount.load();
    EXPECT_GE(trailElems, 8);

    // The next update, at 112 ms, finds no entity. The effect stops emitting and loses its bolt,
    // but it stays allocated while its trail elements are alive.
    entities.Remove(5);
    UpdateEffectTo(handle, msec += kFrameMsec);
    const FxEffect *effect = Effect(handle);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS);
    EXPECT_TRUE(effect->atomicFlags.load() & FX_ATOMIC_STOPPED_WHILE_LOOPING);
    EXPECT_EQ((effect->boltAndSortOrder >> FX_BOLT_TYPE_SHIFT) & 3, FX_BOLT_TYPE_NONE);
    EXPECT_GT(m_system->shared->activeTrailElemCount.load(), 0);
    // One long step to 512 ms. Trail elements born by 112 are over at 312 at the latest, so all of
    // them expire in it.
    UpdateEffectTo(handle, msec += 400);
    EXPECT_EQ(m_system->shared->activeTrailElemCount.load(), 0);
}

TEST_F(FxEffectUpdate, OverlappingBatchRangesUpdateEachEffectOncePerIteration)
{
    FxTestDef def;
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 100000);
    m_system->msecNow = 0;
    std::vector<FxUniqueHandle> handles;
    for (int i = 0; i < 4; ++i)
        handles.push_back(Spawn(def.Def(), 0, static_cast<float>(i)));
    const int first = m_system->shared->firstActiveEffect.load();
    FX_SetNextUpdateTime(0, 100, 100);
    // The end of the range is exclusive: this call covers the first three effects, and the fourth
    // is left for the overlapping call below.
    FX_UpdateBatch(m_system, first, first + 3, FX_UPDATE_BATCH_NON_DEPENDENT);
    for (FxUniqueHandle handle : handles)
        Effect(handle)->msecLastUpdate = 0;
    FX_UpdateBatch(m_system, first + 1, first + 4, FX_UPDATE_BATCH_NON_DEPENDENT);
    const int expected[4] = {0, 0, 0, 100};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Effect(handles[i])->msecLastUpdate, expected[i]) << i;
    // Another batch never takes these effects; the next iteration updates them again.
    FX_UpdateBatch(m_system, first, first + 4, FX_UPDATE_BATCH_REMAINING);
    EXPECT_EQ(Effect(handles[0])->msecLastUpdate, 0);
    // Setting a new update time opens the next iteration, which makes every effect available to
    // its batch again.
    FX_SetNextUpdateTime(0, 116, 116);
    FX_UpdateBatch(m_system, first, first + 4, FX_UPDATE_BATCH_NON_DEPENDENT);
    for (FxUniqueHandle handle : handles)
        EXPECT_EQ(Effect(handle)->msecLastUpdate, 116);
}

// The frame on the real job queue: the batch and spot-light commands on two workers.
class FxEffectUpdateOnWorkers : public FxEffectUpdate {
protected:
    bool GameWorkers() const override { return true; }
    // Plays one frame as the game would: time and camera are set before any command is queued,
    // since the workers read them, and FX_EndUpdate runs only after all commands are done.
    // soundsBeforeEnd receives the number of sounds played up to that point.
    void RunFrameOnWorkers(int msec, size_t *soundsBeforeEnd)
    {
        FX_BeginFrame(0);
        FX_SetNextUpdateTime(0, msec, msec);
        FxCameraParams camera{};
        camera.origin[0] = -500.0f;
        camera.axis[0][0] = camera.axis[1][1] = camera.axis[2][2] = 1.0f;
        camera.tanHalfFovX = camera.tanHalfFovY = 1.0f;
        FX_SetCamera(0, &camera);
        const FxUpdateCmd whole = {0, 0, 0};
        // The bound is inclusive on purpose: the last index is the spot-light command, queued
        // after the batches although the remaining update has to wait for it.
        for (int batch = 0; batch <= FX_UPDATE_BATCH_COUNT; ++batch)
            Com_AddWorkerCmd(FX_UpdateWorkerCmd(batch), &whole, nullptr);
        // As the frame waits: the spot-light update first, which the remaining update waits for.
        Com_WaitWorkerCmdsOfType(FX_UpdateWorkerCmd(FX_UPDATE_BATCH_COUNT));
        for (int batch = 0; batch < FX_UPDATE_BATCH_COUNT; ++batch)
            Com_WaitWorkerCmdsOfType(FX_UpdateWorkerCmd(batch));
        *soundsBeforeEnd = FxTest_PlayedSounds().size();
        FX_EndUpdate(0);
    }
};

// Same seed, steps and expected hash as the single-threaded golden test, so neither the order of
// the workers nor the way elements get linked may affect a position.
TEST_F(FxEffectUpdateOnWorkers, TheFixtureGivesTheGoldenPositionsOnWorkersToo)
{
    FxFixtureSet set;
    m_system->msecNow = 0;
    const FxUniqueHandle handle = SpawnSeeded(set.def.Def(), 0, 11);
    size_t sounds = 0;
    for (int msec = kFrameMsec; msec <= 480; msec += kFrameMsec)
        RunFrameOnWorkers(msec, &sounds);
    EXPECT_EQ(HashPositions(Positions(m_system, Effect(handle))), kGoldenHash);
}

TEST_F(FxEffectUpdateOnWorkers, SixHundredFramesWithARewindEndWithEmptyPools)
{
    FxFixtureSet set;
    FxTestDef oneShot("test/one_shot");
    oneShot.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 4, 300);
    std::vector<FxUniqueHandle> handles;
    m_system->msecNow = 0;
    for (int i = 0; i < 4; ++i)
        handles.push_back(SpawnSeeded(set.def.Def(), 0, 20 + i));
    handles.push_back(Spawn(oneShot.Def(), 0));

    size_t played = 0;
    // A failed ASSERT in here leaves only the lambda, and the test goes on with its next step. The
    // sound count is carried out through played for the comparisons around the rewind.
    auto runFrames = [&](int from, int to) {
        for (int frame = from; frame <= to; ++frame) {
            const size_t before = FxTest_PlayedSounds().size();
            size_t beforeEnd = 0;
            RunFrameOnWorkers(frame * kFrameMsec, &beforeEnd);
            // Sounds queued by the workers play only once the frame's update is over.
            ASSERT_EQ(beforeEnd, before) << frame;
            played = FxTest_PlayedSounds().size();
        }
    };
    runFrames(1, 300);
    const size_t soundsBeforeRewind = played;
    EXPECT_GT(soundsBeforeRewind, 4u);
    // Goes back from 4800 ms to 1600. The effects restart from 0, so frame 101 is one long window
    // of 1616 ms.
    FX_RewindTo(0, 100 * kFrameMsec);
    // Checks the four fixture effects only. The one-shot's elements lived 300 ms and were over
    // long before the rewind.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(Effect(handles[i]), nullptr);
        EXPECT_EQ(Effect(handles[i])->msecLastUpdate, 0);
    }
    runFrames(101, 600);
    // The count of played sounds is not taken back by a rewind, so a higher number shows that the
    // restarted effects made sounds again.
    EXPECT_GT(played, soundsBeforeRewind);
    for (FxUniqueHandle handle : handles)
        FX_ThroughWithEffectHandle(0, handle, false);
    // Emission has been ended, and these 200 frames give the elements still alive 3200 ms to age
    // out before the pools are checked.
    runFrames(601, 800);
    FX_RunGarbageCollection(m_system);
    ExpectEmpty();
}

} // namespace
