// The main module's services: cached tags, the shoutcaster's listen-in set, the client trigger
// queue, the grenade-effect list, the HUD menu files and the 15-bit random draws.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cgame/cg_main.h"
#include "universal/com_vector.h"
#include "cgame/cg_media.h"
#include "client/cl_migration.h"
#include "client/client.h"
#include "cgame/cg_shoutcaster.h"
#include "cgame/cg_tag_cache.h"
#include "cgame/cg_trigger_notifies.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/engine_test_env.h"
#include "universal/com_random.h"

namespace {

// Exercises the client game's services through a harness that is initialised anew for each test.
// The tests prepare entities or the records of local client 0, call a service, and check the
// resulting state, the returned value or the captured console text. Errors are caught and their
// message compared, and debug dvars are switched off again where a test turned them on. The random
// draws need no client state and therefore run outside the fixture.
class CgMainTest : public testing::Test {
protected:
    void SetUp() override { m_harness.Init(); }

    // Takes the client's own entity slot and marks its next state as valid, so the services treat
    // it as present. The slot is not cleared: a test that needs an origin or another field sets it
    // afterwards.
    centity_t *Entity(int number, int type)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = static_cast<int16_t>(type);
        cent->flags |= CENT_FLAG_NEXT_VALID;
        return cent;
    }

    CgHarness m_harness;
};

} // namespace

TEST_F(CgMainTest, OnlyTheThreeCachedTagsAreAsked)
{
    centity_t *player = Entity(2, 1);
    ASSERT_NE(player->clientTagCache, nullptr);
    vec3_t out;
    for (const char *tag : {"j_head", "j_helmet", "tag_flash"}) {
        // No model instance on the entity: no position, no error.
        EXPECT_FALSE(EngineEnv_Raises([&] { CachedTag_GetTagPos(player, SL_GetString(tag, 0), out, 0, false); }))
            << tag;
    }
    // An ASSERT, because the text in com_errorMessage only belongs to this call if the call really
    // raised.
    ASSERT_TRUE(EngineEnv_Raises([&] { CachedTag_GetTagPos(player, SL_GetString("j_spine4", 0), out, 0, false); }));
    EXPECT_STREQ(com_errorMessage, "CachedTag_GetTagPos: Called for a tag that it is not set up for\n");
}

TEST_F(CgMainTest, TheShoutcasterListensToAllEighteenClients)
{
    CG_ShoutcasterSetListenIn(0);
    // Eighteen clients take bits 0 to 17, which gives 0x3FFFF. Removing client 17 clears 0x20000
    // and leaves 0x1FFFF.
    EXPECT_EQ(CG_GetLocalClientGlobals(0)->shoutcasterListenMask, 0x3FFFFu);
    CG_ShoutcasterRemoveListenIn(0, 17);
    EXPECT_EQ(CG_GetLocalClientGlobals(0)->shoutcasterListenMask, 0x1FFFFu);
    CG_ShoutcasterResetListenIn(0);
    EXPECT_EQ(CG_GetLocalClientGlobals(0)->shoutcasterListenMask, 0u);
}

TEST_F(CgMainTest, ATriggerTouchedTwiceInAFrameNotifiesOnce)
{
    centity_t *trigger = Entity(1024, 0);
    centity_t *other = Entity(1, 1);
    CG_TouchTrigger(trigger, other);
    CG_TouchTrigger(trigger, other);
    // The returned value goes together with what is left in the queue: true with one entry
    // remaining, then false once the second pass has emptied it.
    EXPECT_TRUE(CG_ProcessTriggerNotifies());
    EXPECT_EQ(CG_GetQueuedTriggerNotifyCount(), 1);
    EXPECT_FALSE(CG_ProcessTriggerNotifies());
    EXPECT_EQ(CG_GetQueuedTriggerNotifyCount(), 0);
}

// With trigger debugging on every processed trigger is described once, also one that notifies.
TEST_F(CgMainTest, EveryProcessedTriggerIsDescribedOnce)
{
    EngineEnv_SetBool("cg_debug_triggers", true);
    centity_t *trigger = Entity(1030, 0);
    centity_t *other = Entity(1, 1);
    Vec3Set(trigger->pose.origin, 8.0f, 16.0f, 2.0f);
    CmdPrintCapture prints;
    CG_TouchTrigger(trigger, other);
    EXPECT_FALSE(CG_ProcessTriggerNotifies());
    CG_TouchTrigger(trigger, other);
    CG_ProcessTriggerNotifies();
    const std::string text = prints.Text();
    const std::string line = "CTrigger: 1030 (8 16 2) Idx 0/1\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The second search starts one character after the first hit, so a repeat of the same line
    // from either pass fails the test. If the first search finds nothing, npos + 1 wraps to 0, the
    // second search misses too, and only the check above reports.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "described once";
    EngineEnv_SetBool("cg_debug_triggers", false);
}

TEST_F(CgMainTest, The257thTouchOfAFrameNotifiesAtOnce)
{
    EngineEnv_SetBool("cg_debug_triggers", true);
    centity_t *other = Entity(1, 1);
    // Entities 1024 to 1279 are all different, so each touch takes an entry of its own and the
    // queue holds exactly 256. Entity 1400 lies outside that range and is new to the queue as
    // well.
    for (int i = 0; i < 256; ++i)
        CG_TouchTrigger(Entity(1024 + i, 0), other);
    EXPECT_EQ(CG_GetQueuedTriggerNotifyCount(), 256);
    // Capturing starts only after the queue is filled, so the text examined comes from the one
    // touch that no longer fits.
    CmdPrintCapture prints;
    CG_TouchTrigger(Entity(1400, 0), other);
    EXPECT_EQ(CG_GetQueuedTriggerNotifyCount(), 256);
    EXPECT_TRUE(prints.Saw("CTrigger: 1400 (0 0 0) Immediate Notify Maxed!! Idx 0/0\n")) << prints.Text();
    EngineEnv_SetBool("cg_debug_triggers", false);
}

// A host migration keeps the client game's clock and its HUD and shell-shock timers: the client
// saves them when the migration starts and puts them back with the new host's game state.
TEST_F(CgMainTest, AHostMigrationKeepsTheClockAndTheTimers)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // Every field gets a different value, so a restore that mixed up two timers would show. The
    // shell shock runs from 88000 to 92000 and is thus still active at 90000.
    cgameGlob->time = 90000;
    cgameGlob->shellshock.startTime = 88000;
    cgameGlob->shellshock.duration = 4000;
    cgameGlob->damageTime = 89000;
    cgameGlob->lastDamageTime = 89500;
    cgameGlob->invalidCmdHintTime = 87000;
    cgameGlob->lastAttackerTime = 86000;
    cgameGlob->landTime = 89900;
    CL_SaveMigrationInputState(0);
    // A copy by value, so zeroing the live record below leaves the expected numbers intact.
    const CgameGlobals saved = *cgameGlob;
    cgameGlob->time = 0;
    cgameGlob->shellshock = cg_shellshock_t{};
    cgameGlob->damageTime = cgameGlob->lastDamageTime = cgameGlob->invalidCmdHintTime = 0;
    cgameGlob->lastAttackerTime = cgameGlob->landTime = 0;
    // The restore runs between the two state changes, so it sees client 0 as migrating.
    CL_SetLocalClientMigrationState(0, 1);
    CL_RestoreMigrationInputState(0);
    CL_SetLocalClientMigrationState(0, 0);
    EXPECT_EQ(cgameGlob->time, 90000);
    EXPECT_EQ(cgameGlob->shellshock.startTime, saved.shellshock.startTime);
    EXPECT_EQ(cgameGlob->shellshock.duration, saved.shellshock.duration);
    EXPECT_EQ(cgameGlob->damageTime, saved.damageTime);
    EXPECT_EQ(cgameGlob->lastDamageTime, saved.lastDamageTime);
    EXPECT_EQ(cgameGlob->invalidCmdHintTime, saved.invalidCmdHintTime);
    EXPECT_EQ(cgameGlob->lastAttackerTime, saved.lastAttackerTime);
    EXPECT_EQ(cgameGlob->landTime, saved.landTime);
}

TEST_F(CgMainTest, TheGrenadeListFindsDuplicatesFirstAndRefusesAFortyFirst)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    // Entries already in the list are kept, and filling goes on from there. Since new effects are
    // appended, each returned index equals i.
    const int used = cgs->grenadeFxCount;
    // One byte per effect is enough to obtain distinct addresses. This works only while the list
    // compares the pointers without reading through them.
    static uint8_t fakeEffects[CG_GRENADE_FX + 1];
    for (int i = used; i < CG_GRENADE_FX; ++i)
        EXPECT_EQ(CG_AddGrenadeFx(0, reinterpret_cast<FxEffectDef *>(&fakeEffects[i])), i);
    EXPECT_EQ(cgs->grenadeFxCount, CG_GRENADE_FX);
    // A listed effect is found even with the list full.
    EXPECT_EQ(CG_AddGrenadeFx(0, reinterpret_cast<FxEffectDef *>(&fakeEffects[CG_GRENADE_FX - 1])), CG_GRENADE_FX - 1);
    CmdPrintCapture prints;
    EXPECT_EQ(CG_AddGrenadeFx(0, reinterpret_cast<FxEffectDef *>(&fakeEffects[CG_GRENADE_FX])), -1);
    EXPECT_EQ(cgs->grenadeFxCount, CG_GRENADE_FX);
    EXPECT_TRUE(prints.Saw("no room for another grenade effect")) << prints.Text();
}

TEST_F(CgMainTest, AServerGameTypeThatLeavesTheMenuFolderHasNoMenu)
{
    struct Case {
        const char *gametype;
        bool ownMenu;
    };
    for (const Case &c : {Case{"dm", true}, Case{"../../evil", false}, Case{"/abs", false}, Case{"c:drive", false}}) {
        Dvar_SetFromStringByNameFromSource("g_gametype", c.gametype, DVAR_SOURCE_INTERNAL, 0);
        char names[CG_HUD_MENU_FILES][CG_HUD_MENU_NAME_SIZE];
        const int count = CG_HudMenuFiles(0, names, CG_HUD_MENU_FILES);
        bool found = false;
        // The name is built from the raw game type: "dm" gives ui_mp/hud_dm.txt, which must be
        // listed, while "../../evil" gives a path that climbs out of the folder and must not be.
        for (int i = 0; i < count; ++i)
            found |= std::string(names[i]) == std::string("ui_mp/hud_") + c.gametype + ".txt";
        EXPECT_EQ(found, c.ownMenu) << c.gametype;
        EXPECT_STREQ(names[count - 1], "ui_mp/hud_demo.txt");
    }
}

TEST(CgRandomTest, DrawsComeFromTheFifteenBitGenerator)
{
    I_srand(1234);
    const int first = I_rand();
    const int second = I_rand();
    // Seeding again replays the two draws noted above. The integer call uses up the first and the
    // float call the second, so their order matters.
    I_srand(1234);
    // A draw of 0 gives 10 and only the top draw of 32767 gives 20. A draw of 16384 gives 10 +
    // 163840 / 32767, which is 15.
    EXPECT_EQ(CG_RandomInt(10, 20), 10 + first * 10 / 32767);
    EXPECT_FLOAT_EQ(CG_RandomFloatRange(0.0f, 2.0f), 0.00003051851f * second * 2.0f);
    for (int i = 0; i < 200; ++i) {
        const int value = CG_RandomInt(-5, 5);
        EXPECT_GE(value, -5);
        EXPECT_LE(value, 5);
    }
    EXPECT_LE(CG_RandomInt(INT_MIN, INT_MAX), INT_MAX);
}
