// End to end on the server thread: a loopback server on the zombies test map in the zombies mode
// with a joined player and two zombies. A hit through the game's damage routine reaches the game
// type's CodeCallback_ActorDamage; the damage that callback finishes with finishactordamage is
// recorded on the zombie and pushes its pain script; a killing hit runs CodeCallback_ActorKilled with its eight
// arguments, the death script plays and the zombie becomes an ET_ACTOR_CORPSE whose actor and
// sentient slots are free. A gunshot reaches the second zombie from 1,000 units, not from 3,000.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/actor.h"
#include "game/actor_animscript.h"
#include "game/actor_events.h"
#include "game/g_combat.h"
#include "game/g_hitloc.h"
#include "game/g_local.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_callbacks.h"
#include "game/sentient.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_peer_game_support.h"
#include "server/sv_thread_test_support.h"
#include "support/actor_game_scripts.h"
#include "support/combat_game_scripts.h"
#include "support/files_test_support.h"
#include "support/test_client.h"
#include "support/test_client_peer.h"
#include "support/zombie_test_map.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

using testclient::TestClient;

constexpr float kSecond[3] = {-128.0f, 400.0f, 8.0f};

void Hit(game_entity_t *zombie, game_entity_t *player, int damage)
{
    const vec3_t dir = {1.0f, 0.0f, 0.0f};
    G_DamageEntity(zombie, player, player, dir, zombie->r.currentOrigin, damage, 0, MOD_RIFLE_BULLET, Weapon{0},
                   HITLOC_TORSO_UPR, 0, 0, 0, 0);
    ASSERT_EQ(damage, CombatGameScripts_LevelField("actordamage_damage").u.intValue) << "the game type heard the hit";
}

std::string Name(uint16_t s)
{
    return s ? SL_ConvertToString(s) : "";
}

int KnownTime(actor_t *actor, const game_entity_t *player)
{
    return Actor_GetSentientInfo(actor, player->sentient)->lastKnownPosTime;
}

TEST(ActorEndToEnd, AHurtZombieEntersPainAKilledOneRunsItsCallbackAndBecomesACorpse)
{
    InChild([] {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        GameScriptTree_Override(ActorGameScripts_CallbackSetup());
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        StartServerWithMapAndFiles(fs, ZombieTestMap_Build(ZombieTestMap_ActorEntity(kZombieTestClass, kSecond)),
                                   {ZombieTestType::AnimStateDefFile()},
                                   [&] {
                                       XAnim_Init();
                                       XAnim_InitStrings();
                                       DObj_InitStrings();
                                       type.emplace();
                                   },
                                   true);
        ASSERT_EQ(2, Actor_CountActors());
        actor_t *zombie = &g_actors[0];
        actor_t *second = &g_actors[1];
        for (actor_t *actor : {zombie, second}) {
            type->SetModel(actor->ent, kZombieEyedModel);
            Sentient_SetTeam(actor->sentient, 1);
        }
        const std::unique_ptr<TestClient> client = testclient::NewPeerClient(0x2361);
        testclient::GameState state;
        JoinGame(*client, &state);
        const vec3_t spot = {-200.0f, -200.0f, 0.0f};
        SpawnPlayer(0, spot);
        game_entity_t *player = &g_entities[0];
        ASSERT_NE(nullptr, player->sentient);
        Sentient_SetTeam(player->sentient, 2);
        RunServerFrame();

        // A gunshot 1,000 units from the second zombie reaches it, one 3,000 units away does not
        // (what it saw of the player forgotten first).
        const float *o = second->ent->r.currentOrigin;
        const vec3_t far = {o[0] + 3000.0f, o[1], o[2]};
        Actor_ClearSentientInfo(second, player->sentient);
        Actor_BroadcastPointEvent(player, AI_EV_GUNSHOT, 0, far, 0.0f);
        EXPECT_EQ(0, KnownTime(second, player));
        const vec3_t near = {o[0] + 1000.0f, o[1], o[2]};
        Actor_BroadcastPointEvent(player, AI_EV_GUNSHOT, 0, near, 0.0f);
        EXPECT_EQ(level.time, KnownTime(second, player));

        game_entity_t *ent = zombie->ent;
        const int entnum = ent->s.number;
        sentient_t *sentient = zombie->sentient;
        Hit(ent, player, 30);
        EXPECT_EQ(70, ent->health);
        EXPECT_EQ(30, zombie->damage.damagetaken);
        EXPECT_EQ("MOD_RIFLE_BULLET", Name(zombie->damage.damagemod));
        RunServerFrame();
        EXPECT_EQ(Actor_GetAnimSlot(zombie, &scr_animscript_t::pain), zombie->anim.pAnimScriptFunc)
            << "the pain state started the pain script";

        Hit(ent, player, 100);
        for (const std::string &name : kActorKilledParams)
            EXPECT_NE(VAR_UNDEFINED, CombatGameScripts_LevelField(("actorkilled_" + name).c_str()).type) << name;
        EXPECT_TRUE(CombatGameScripts_LevelFieldIsPlayer("actorkilled_attacker", 0));
        EXPECT_EQ(100, CombatGameScripts_LevelField("actorkilled_damage").u.intValue);
        EXPECT_EQ("MOD_RIFLE_BULLET", CombatGameScripts_LevelString("actorkilled_mod"));
        EXPECT_EQ("torso_upper", CombatGameScripts_LevelString("actorkilled_hitloc"));
        RunServerFrame();
        EXPECT_EQ(Actor_GetAnimSlot(zombie, &scr_animscript_t::death), zombie->anim.pAnimScriptFunc)
            << "the death script plays";
        for (int frame = 0; frame < 4 && (zombie->flags & ACTOR_FLAG_INUSE); ++frame)
            RunServerFrame();
        EXPECT_FALSE(zombie->flags & ACTOR_FLAG_INUSE) << "the actor slot is free";
        EXPECT_FALSE(sentient->inuse) << "the sentient slot is free";
        EXPECT_FALSE(g_entities[entnum].r.inuse) << "the actor entity is gone";
        const int corpse = g_scr_data.actorCorpseInfo[0].entnum;
        ASSERT_GE(corpse, 0);
        EXPECT_EQ(ET_ACTOR_CORPSE, g_entities[corpse].s.eType);
        EXPECT_EQ(1, Actor_CountActors());
    });
}

} // namespace
