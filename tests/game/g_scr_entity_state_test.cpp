// The entity state and player effect methods: single networked bits, the kind-specific words of
// script movers and actors, launches, and the small view commands sent to one player.
#include "game/g_scr_player_test_support.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_mover.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "qcommon/com_devhost.h"
#include "server/sv_world.h"
#include "support/devhost_client.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/game_test_weapons.h"

namespace {

// Shared helpers for tests that need entities of a chosen kind. Entities are passed round by
// number, since that is what the script calls take, and Ent turns a number back into the entity.
class EntityStateMethodsTest : public PlayerBuiltinTest {
protected:
    // A fresh entity of the type, in use.
    static int Entity(int eType)
    {
        // G_Spawn picks the slot, so tests must use the returned number and not assume one.
        game_entity_t *ent = G_Spawn();
        ent->s.eType = static_cast<int16_t>(eType);
        return ent->s.number;
    }
    static game_entity_t &Ent(int entnum) { return g_entities[entnum]; }
    static void SetClassname(int entnum, const char *classname)
    {
        // The reference from SL_GetString serves this call only. The classname field gets its
        // string through Scr_SetString, so the local reference is dropped at the end.
        const unsigned int name = SL_GetString(classname, 0);
        Scr_SetString(&Ent(entnum).classname, name);
        SL_RemoveRefToString(name);
    }
};

TEST_F(EntityStateMethodsTest, FlagMethodsSetAndClearTheirBitOfTheSecondFlagWord)
{
    // A method and the single bit of eFlags2 that it owns.
    struct Row {
        const char *method;
        uint32_t bit;
    };
    const Row rows[] = {
        {"setmovingplatformenabled", 0x80000000u},
        {"setviewmodelrenderflag", 0x40000000u},
        {"setdrawinfrared", 0x20000000u},
    };
    const int ent = Entity(ET_GENERAL);
    for (const Row &row : rows) {
        Method(ent, row.method, {I(1)});
        // The whole word is compared, not just the bit, so a method that also touched a neighbour
        // would fail. The cast keeps the comparison unsigned, as the first row uses the top bit.
        EXPECT_EQ(static_cast<uint32_t>(Ent(ent).s.lerp.eFlags2), row.bit) << row.method;
        Method(ent, row.method, {I(0)});
        // Clearing must bring the word back to 0, which is also what lets the next row compare the
        // whole word again.
        EXPECT_EQ(Ent(ent).s.lerp.eFlags2, 0) << row.method;
    }
    EXPECT_EQ(Method(ent, "ismovingplatform", {}).value, "0");
    Method(ent, "setmovingplatformenabled", {I(1)});
    EXPECT_EQ(Method(ent, "ismovingplatform", {}).value, "1");
}

// The platform flag is what makes a moving script mover carry what stands on it.
TEST_F(EntityStateMethodsTest, AMovingPlatformCarriesAnItemStandingOnIt)
{
    // The same scene runs with the flag off and then on, so the flag is the only cause of the
    // difference.
    for (const bool enabled : {false, true}) {
        const int platform = Entity(ET_SCRIPTMOVER);
        game_entity_t &mover = Ent(platform);
        // The mover's top face is at height 0. The item's box starts at height 0 as well, so with
        // both at their spawned origin the item rests on the face.
        const vec3_t mins = {-128, -128, -8}, maxs = {128, 128, 0};
        Vec3Copy(mins, mover.r.mins);
        Vec3Copy(maxs, mover.r.maxs);
        mover.r.contents = 1;
        // A linear move of 100 units a second from the current time gives 5 units in each 50 ms
        // frame.
        mover.s.lerp.pos.trType = TR_LINEAR;
        mover.s.lerp.pos.trTime = level.time;
        mover.s.lerp.pos.trDelta[0] = 100.0f;
        SV_LinkEntity(&mover);
        // The flag is set before the first frame runs, so that both frames see it.
        Method(platform, "setmovingplatformenabled", {I(enabled ? 1 : 0)});

        game_entity_t &item = Ent(Entity(ET_ITEM));
        const vec3_t itemMins = {-4, -4, 0}, itemMaxs = {4, 4, 8};
        Vec3Copy(itemMins, item.r.mins);
        Vec3Copy(itemMaxs, item.r.maxs);
        item.r.contents = 0x80;
        // The ground entity is what names this mover as the one the item stands on.
        item.s.groundEntityNum = static_cast<int16_t>(platform);
        SV_LinkEntity(&item);

        for (int frame = 0; frame < 2; ++frame) {
            // The old time is saved before the clock moves, so the frame spans exactly 50 ms.
            level.previousTime = level.time;
            level.time += 50;
            G_MoverRunFrame(&mover);
        }
        // The mover travels 10 units in two frames with or without the flag.
        EXPECT_NEAR(mover.r.currentOrigin[0], 10.0f, 1e-3f);
        // The history starts at the first frame, so only the second frame's move carries it.
        EXPECT_NEAR(item.r.currentOrigin[0], enabled ? 5.0f : 0.0f, 1e-3f) << "enabled " << enabled;
        // Both entities go before the next pass, so the second scene does not meet leftovers of
        // the first.
        G_FreeEntity(&item);
        G_FreeEntity(&mover);
    }
}

TEST_F(EntityStateMethodsTest, DontInterpolateTogglesTheTeleportBitOfThePlayerStateForPlayers)
{
    // On a plain entity the bit is in its own eFlags. Each call flips it, so two calls bring it
    // back to 0.
    const int ent = Entity(ET_GENERAL);
    Method(ent, "dontinterpolate", {});
    EXPECT_EQ(Ent(ent).s.lerp.eFlags & 0x2, 0x2);
    Method(ent, "dontinterpolate", {});
    EXPECT_EQ(Ent(ent).s.lerp.eFlags & 0x2, 0);
    // A player may already have bits set, so the old word is kept and compared with only 0x2
    // flipped.
    const int before = Ps(0).eFlags;
    Method(0, "dontinterpolate", {});
    EXPECT_EQ(Ps(0).eFlags, before ^ 0x2);
}

TEST_F(EntityStateMethodsTest, ScriptMoverFlagTakesOnlyIndexZeroAndOnlyOnScriptMovers)
{
    const int mover = Entity(ET_SCRIPTMOVER);
    // Index 1 is refused with an error and the flags stay 0, while index 0 sets the lowest bit,
    // giving 1.
    EXPECT_EQ(Method(mover, "setscriptmoverflag", {I(1)}).error, "SetScriptMoverFlag: Index 1 out of range (0 - 15)\n");
    EXPECT_EQ(Ent(mover).s.lerp.u.scriptMover.flags, 0);
    EXPECT_EQ(Method(mover, "setscriptmoverflag", {I(0)}).error, "");
    EXPECT_EQ(Ent(mover).s.lerp.u.scriptMover.flags, 1);
    // The same word of a missile is another member of the kind union: it is refused, not written.
    const int missile = Entity(ET_MISSILE);
    const LerpEntityStateTypeUnion before = Ent(missile).s.lerp.u;
    EXPECT_EQ(Method(missile, "setscriptmoverflag", {I(0)}).error,
              "SetScriptMoverFlag called on incompatible entity type Missile\n");
    // The whole union is compared byte by byte, so a write through any of its members would be
    // seen.
    EXPECT_EQ(std::memcmp(&before, &Ent(missile).s.lerp.u, sizeof(before)), 0);
}

TEST_F(EntityStateMethodsTest, CharacterIndexAndFootstepTableByEntityType)
{
    const int mover = Entity(ET_SCRIPTMOVER);
    const int actor = Entity(ET_ACTOR);
    const int item = Entity(ET_ITEM);
    // The index is stored from bit 8 up: 3 << 8 is 0x300, and for the actor 5 << 8 is 0x500.
    Method(mover, "setcharacterindex", {I(3)});
    EXPECT_EQ(Ent(mover).s.lerp.u.scriptMover.aiType, 0x300);
    // The footstep flag is 0x800 in the same word. It must be added beside the index: 0x300 |
    // 0x800 = 0xb00.
    Method(mover, "useplayerfootsteptable", {});
    EXPECT_EQ(Ent(mover).s.lerp.u.scriptMover.aiType, 0xb00);
    Method(actor, "setcharacterindex", {I(5)});
    EXPECT_EQ(Ent(actor).s.lerp.u.actor.aiType, 0x500);
    // An item has neither of the two words, so it is refused. An actor takes an index but not the
    // footstep table, which only the script mover accepts here.
    EXPECT_EQ(Method(item, "setcharacterindex", {I(1)}).error,
              "SetCharacterIndex called on incompatible entity type Item\n");
    EXPECT_EQ(Method(actor, "useplayerfootsteptable", {}).error,
              "UsePlayerFootstepTable called on incompatible entity type Actor\n");
}

TEST_F(EntityStateMethodsTest, LaunchThrowsOnGravityAndOnlyAMissileKeepsItsContents)
{
    const int crate = Entity(ET_GENERAL);
    Ent(crate).r.contents = 1;
    // A clock other than zero makes it visible that the launch time is stamped into the
    // trajectory.
    level.time = 500;
    // The first vector is the velocity and the second the spin, 90 degrees a second of yaw.
    EXPECT_EQ(Method(crate, "launch", {V(10, 0, 200), V(0, 90, 0)}).error, "");
    EXPECT_EQ(Ent(crate).s.lerp.pos.trType, TR_GRAVITY);
    EXPECT_EQ(Ent(crate).s.lerp.pos.trTime, 500);
    EXPECT_EQ(Ent(crate).s.lerp.pos.trDelta[2], 200.0f);
    EXPECT_EQ(Ent(crate).s.lerp.apos.trType, TR_LINEAR);
    EXPECT_EQ(Ent(crate).s.lerp.apos.trDelta[1], 90.0f);
    // The launch also marks the crate as a physics object and drops its contents from 1 to 0.
    EXPECT_EQ(Ent(crate).isPhysicsObject, 1);
    EXPECT_EQ(Ent(crate).r.contents, 0);
    const int missile = Entity(ET_MISSILE);
    Ent(missile).r.contents = 1;
    // Without a second vector there is no spin, so the angles stay stationary. The missile's
    // contents stay at 1.
    Method(missile, "launch", {V(0, 0, 1)});
    EXPECT_EQ(Ent(missile).r.contents, 1);
    EXPECT_EQ(Ent(missile).s.lerp.apos.trType, TR_STATIONARY);
    // An infinite component is refused with the vector in the message, just as for the damage
    // source.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Method(crate, "launch", {V(inf, 0, 0)}).error,
              "invalid velocity parameter in launch command: inf 0.000000 0.000000");
}

TEST_F(EntityStateMethodsTest, WorldToLocalCoordsUndoesTheEntityTransform)
{
    const int ent = Entity(ET_GENERAL);
    // The entity is at (10, 0, 0), so the world point (10, 5, 0) is (0, 5, 0) away from it. Turned
    // back by 90 degrees of yaw, that is (5, 0, 0).
    Ent(ent).r.currentOrigin[0] = 10.0f;
    Ent(ent).r.currentAngles[1] = 90.0f;
    // Five units along world y are five units ahead of an entity facing y.
    const Result result = Method(ent, "worldtolocalcoords", {V(10, 5, 0)});
    vec3_t local;
    // The result is text, so it is parsed and compared with a tolerance: the sine and cosine of 90
    // degrees are not exact in floats.
    ASSERT_EQ(std::sscanf(result.value.c_str(), "(%f, %f, %f)", &local[0], &local[1], &local[2]), 3) << result.value;
    EXPECT_NEAR(local[0], 5.0f, 1e-4f);
    EXPECT_NEAR(local[1], 0.0f, 1e-4f);
    EXPECT_NEAR(local[2], 0.0f, 1e-4f);
}

TEST_F(EntityStateMethodsTest, TurretSpinningAndSpawnerTeamCheckTheirKind)
{
    const int ent = Entity(ET_GENERAL);
    // The refusal quotes the classname, so the entity needs one.
    SetClassname(ent, "script_model");
    EXPECT_EQ(Method(ent, "setturretspinning", {I(1)}).error, "entity type 'script_model' is not a turret or vehicle");
    // The refused call must not have written the spinning bit.
    EXPECT_EQ(Ent(ent).s.lerp.eFlags2, 0);
    EXPECT_EQ(Method(ent, "setspawnerteam", {S("axis")}).error, "setspawnerteam can only be applied to AI spawners");
    // The team is taken by this entity type only; the general entity above got an error for the
    // same call.
    const int spawner = Entity(ET_ACTOR_SPAWNER);
    Method(spawner, "setspawnerteam", {S("axis")});
    EXPECT_EQ(Ent(spawner).spawnerTeam, TEAM_AXIS);
}

TEST_F(EntityStateMethodsTest, VisionFlagsAndTheEmpJamOfThePlayerState)
{
    // The two switches share one word: 0x800 for the server vision set and 0x1000 for infrared.
    // Turning the first off must leave 0x1000.
    Method(0, "useservervisionset", {I(1)});
    Method(0, "setinfraredvision", {I(1)});
    EXPECT_EQ(Ps(0).otherFlags & 0x1800, 0x1800);
    Method(0, "useservervisionset", {I(0)});
    EXPECT_EQ(Ps(0).otherFlags & 0x1800, 0x1000);
    // The jam is kept in two words of the player state, and both have to change together.
    Method(0, "setempjammed", {I(1)});
    EXPECT_EQ(Ps(0).otherFlags & 0x40, 0x40);
    EXPECT_EQ(Ps(0).eFlags2 & 0x80000, 0x80000);
    EXPECT_EQ(Method(0, "isempjammed", {}).value, "1");
    // The immune perk un-jams whatever the flag says.
    Ps(0).perks[1] |= 1u << (32 - 32);
    // Perk 32 is bit 0 of the second 32-bit perk word. The player is still jammed from the call
    // above, so asking for a jam again must clear both bits and not merely leave them.
    Method(0, "setempjammed", {I(1)});
    EXPECT_EQ(Ps(0).otherFlags & 0x40, 0);
    EXPECT_EQ(Ps(0).eFlags2 & 0x80000, 0);
    const int ent = Entity(ET_GENERAL);
    EXPECT_EQ(Method(ent, "setempjammed", {I(1)}).error, "SetEMPJammed: Entity must be a player entity");
    EXPECT_EQ(Method(ent, "isempjammed", {}).error, "IsEMPJammed: Entity must be a player entity");
    EXPECT_EQ(Method(ent, "setinfraredvision", {I(1)}).error, va("entity %i is not a player", ent));
}

TEST_F(EntityStateMethodsTest, ViewCommandsReachTheirPlayer)
{
    // The command puts the time first and in milliseconds: 0.25 seconds becomes 250, followed by
    // the blur.
    Method(1, "startfadingblur", {F(2.5f), F(0.25f)});
    EXPECT_TRUE(SentToClient(1, "d 250 2.500000"));
    // Time and blur have separate checks, so each call has one bad value and one good one.
    EXPECT_EQ(Method(1, "startfadingblur", {F(1), F(-1)}).error, "Time must be positive");
    EXPECT_EQ(Method(1, "startfadingblur", {F(-1), F(1)}).error, "Blur value must be greater than 0");
    // Without a time the change takes 1000 ms. The 0.5 seconds given below become 500.
    Method(1, "setvisionsetforplayer", {S("mp_dusk")});
    EXPECT_TRUE(SentToClient(1, "o mp_dusk 1000"));
    Method(1, "setvisionsetforplayer", {S("mp_dawn"), F(0.5f)});
    EXPECT_TRUE(SentToClient(1, "o mp_dawn 500"));
    Method(1, "resetfov", {});
    EXPECT_TRUE(SentToClient(1, "s"));
    // The command goes to one client only, so player 0 must not have received it.
    EXPECT_FALSE(SentToClient(0, "s"));
    const int ent = Entity(ET_GENERAL);
    EXPECT_EQ(Method(ent, "startfadingblur", {F(1), F(1)}).error, "setblur() called on an invalid client entity.\n");
}

// The developer host tool listens on channels 10 and 12: a named channel gets the entity number
// and the text, an unknown name is printed and sends nothing.
TEST_F(EntityStateMethodsTest, AIScriptValsGoToTheNamedDeveloperHostChannel)
{
    Com_DevHost_Init();
    EngineEnv_SetBool("com_devhost", true);
    // Port 0 lets the system choose a free port, which the client then reads with
    // Com_DevHost_GetListenPort.
    EngineEnv_SetInt("com_devhostPort", 0);
    // The settings take effect in a frame, so one has to run before the state can be LISTEN.
    Com_DevHost_Frame();
    ASSERT_EQ(COM_DEVHOST_STATE_LISTEN, Com_DevHost_GetState());
    {
        // The block ends the client's life before the host is shut down below.
        DevhostTestClient tool(Com_DevHost_GetListenPort());
        ASSERT_TRUE(tool.Connected());
        // Each request is a single byte naming a channel: 0x0a is 10 and 0x0c is 12.
        ASSERT_TRUE(tool.SendMessage(0, COM_DEVHOST_CONTROL_ENABLE, std::string(1, '\x0a')));
        ASSERT_TRUE(tool.SendMessage(0, COM_DEVHOST_CONTROL_ENABLE, std::string(1, '\x0c')));
        // The requests arrive over a socket and are handled in frames, so the test waits for
        // channel 12. The limit of 200 frames turns a lost message into a failure instead of a
        // hang.
        for (int frame = 0; frame < 200 && !Com_DevHost_IsSystemEnabled(12); ++frame)
            Com_DevHost_Frame();
        ASSERT_TRUE(Com_DevHost_IsSystemEnabled(12));
        EnginePrintCapture prints;
        EXPECT_EQ(Method(1, "sendaiscriptvals", {S("foo"), S("lost")}).error, "");
        EXPECT_TRUE(prints.Saw("Invalid channel foo given to SendAIScriptVals\n"));
        EXPECT_EQ(Method(1, "sendaiscriptvals", {S("CodeState"), S("hi")}).error, "");
        EXPECT_FALSE(prints.Saw("Invalid channel CodeState"));
        // The entity number 1 as four bytes, lowest first. The length is given because the text
        // would otherwise end at the first zero byte.
        const std::string entnum("\x01\x00\x00\x00", 4);
        // Two messages are expected on channel 12: the number as type 1, then the text as type 3.
        const std::string expected = DevhostMessage(12, 1, entnum) + DevhostMessage(12, 3, "hi");
        std::string received;
        // The bytes may come in pieces, so each read asks for just what is still missing until the
        // full length is there.
        for (int frame = 0; frame < 200 && received.size() < expected.size(); ++frame) {
            Com_DevHost_Frame();
            if (tool.Readable(5))
                received += tool.Receive(static_cast<int>(expected.size() - received.size()));
        }
        // This also shows that the unknown channel sent nothing, as its "lost" text would have
        // come before these bytes.
        EXPECT_EQ(received, expected);
    }
    // The host is stopped first, then its settings go back for the tests that follow.
    Com_DevHost_Shutdown();
    EngineEnv_SetBool("com_devhost", false);
    EngineEnv_SetInt("com_devhostPort", COM_DEVHOST_PORT);
}

TEST_F(EntityStateMethodsTest, MagicGrenadeTypeTakesOnlyGrenadeWeapons)
{
    GameTestWeapons weapons(false);
    weapons.Register("fixture_rifle_mp", {{"weaponType", "bullet"}});
    // A registered weapon of the wrong type and a name that no weapon has get the same message.
    EXPECT_EQ(Method(0, "magicgrenadetype", {S("fixture_rifle_mp"), V(0, 0, 0), V(0, 0, 0)}).error,
              "MagicGrenadeManual invalid weapon type specified.\n");
    EXPECT_EQ(Method(0, "magicgrenadetype", {S("no_such_weapon"), V(0, 0, 0), V(0, 0, 0)}).error,
              "MagicGrenadeManual invalid weapon type specified.\n");
}

TEST_F(EntityStateMethodsTest, SoundToPlayerIsHiddenFromEveryoneElse)
{
    const int ent = Entity(ET_GENERAL);
    // The player to hear the sound is the argument and the entity it plays on is the caller. With
    // the two swapped, the argument is the one refused.
    EXPECT_EQ(Method(0, "playsoundtoplayer", {S("alias"), E(ent)}).error, va("entity %i is not a player", ent));
    EXPECT_EQ(Method(ent, "playsoundtoplayer", {S("fixture_beep"), E(1)}).error, "");
    const game_entity_t *event = TempEvent(EV_SOUND_ALIAS);
    ASSERT_NE(nullptr, event);
    // All bits but bit 1 are set, and a set bit hides the event, so only client 1 gets it.
    EXPECT_EQ(event->s.clientMask[0], ~(1u << 1));
}

} // namespace
