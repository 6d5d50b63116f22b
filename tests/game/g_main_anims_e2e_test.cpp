// The animation data a map start builds on the server thread's game: the anim-state definitions
// the zombie types precached, loaded from the game folder's ".asd" files (a missing file stops the
// map with its drop error), the dog anim list of the multiplayer modes, and the climb list, made
// before anyone climbs.
#include <gtest/gtest.h>

#include <optional>

#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_mantle.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/zombie_test_map.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

// Starts the zombies map with the type registered and the given extra files.
void StartZombieMap(FilesTestFileSystem &fs, std::optional<ZombieTestType> &type,
                    const std::vector<std::pair<std::string, std::string>> &files)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    StartServerWithMapAndFiles(fs, ZombieTestMap_Build(), files, [&] {
        DObj_InitStrings();
        type.emplace();
    });
}

TEST(GameStartAnims, TheZombieTypesDefinitionIsLoadedFromItsFileAtMapStart)
{
    InChild([] {
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        StartZombieMap(fs, type, {ZombieTestType::AnimStateDefFile()});
        ASSERT_EQ(SS_GAME, sv.state);
        entity_state_t es = {};
        es.lerp.u.actor.aiType = 1;
        const AnimStateDef *def = BG_AnimStateDef_Get(&es);
        ASSERT_NE(nullptr, def);
        ASSERT_EQ(2, def->size);
        EXPECT_STREQ("walk", SL_ConvertToString(def->states[1].name));
        es.un2.animState.state = 1;
        EXPECT_STREQ("zombie_test_walk", XAnimGetAnimName(BG_AnimStateDef_GetAnimsForEntity(&es),
                                                          static_cast<unsigned>(BG_AnimStateDef_GetAnimIndex(&es))));
    });
}

TEST(GameStartAnims, AZombieTypeWithoutItsDefinitionFileStopsTheMapStart)
{
    InChild([] {
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        ASSERT_TRUE(EngineEnv_Raises([&] { StartZombieMap(fs, type, {}); }));
        EXPECT_NE(SS_GAME, sv.state);
        EXPECT_STREQ("\x15" "Couldn't load AnimStateDef animstatedefs/zombie_test.asd\n", com_errorMessage);
    });
}

TEST(GameStartAnims, AMultiplayerMapStartBuildsTheDogAndClimbAnimLists)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithSampleMap(fs);
        ASSERT_EQ(SS_GAME, sv.state);
        const XAnim_s *dogs = BG_GetDogAnims();
        ASSERT_NE(nullptr, dogs);
        EXPECT_EQ(60u, dogs->size);
        EXPECT_STREQ("german_shepherd_idle", XAnimGetAnimName(dogs, 1));
        const XAnim_s *climbs = Mantle_GetAnims();
        ASSERT_NE(nullptr, climbs);
        EXPECT_EQ(11u, climbs->size);
    });
}

} // namespace
