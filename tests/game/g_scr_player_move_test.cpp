// The player movement, view and control methods: teleports, the movement restriction bits, the
// sprint times, frozen controls, movement modes and the script camera commands.
#include "game/g_scr_player_test_support.h"

#include <cstdio>
#include <string>

#include "bgame/bg_pmove.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_client_view.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "server/sv_world.h"

namespace {

using PlayerMoveTest = PlayerBuiltinTest;

// Calls movement and view methods by name on player 0 and then reads the fields they write: the
// player state, the client and the entity. Results come back as text, so an integer reads "1", a
// float "60f", a vector "(1, -1, 0)" and no value "undefined". Much of the state is single bits in
// shared flag words, so the tests either clear the word first and compare it whole or mask out the
// bit they mean. The setters usually run in pairs, on and then off, to show that a call undoes
// exactly what it did.
TEST_F(PlayerMoveTest, SetOriginLiftsThePlayerAndFlipsTheTeleportBitEachCall)
{
    const int before = Ps(0).eFlags & 0x2;
    EXPECT_EQ(Method(0, "setorigin", {V(0, 0, 0)}).error, "");
    EXPECT_EQ(Ps(0).origin[0], 0.0f);
    // The lift is one unit, so z 0 becomes 1. The origin is kept in three places, the player
    // state, the entity's current origin and its trajectory base, and they have to agree.
    EXPECT_EQ(Ps(0).origin[2], 1.0f);
    EXPECT_EQ(g_entities[0].r.currentOrigin[2], 1.0f);
    EXPECT_EQ(g_entities[0].s.lerp.pos.trBase[2], 1.0f);
    EXPECT_TRUE(g_entities[0].r.linked);
    EXPECT_EQ(Ps(0).eFlags & 0x2, before ^ 0x2);
    Method(0, "setorigin", {V(100, 50, 10)});
    EXPECT_EQ(Ps(0).origin[1], 50.0f);
    EXPECT_EQ(Ps(0).origin[2], 11.0f);
    // The second teleport turns the bit back to its first value. What marks a teleport is the
    // change and not the value.
    EXPECT_EQ(Ps(0).eFlags & 0x2, before);
}

TEST_F(PlayerMoveTest, TeleportsLiftThePlayerKeepItsLinkAndLevelAnUnlinkedOne)
{
    game_entity_t *player = &g_entities[0];
    for (bool tagLinked : {false, true}) {
        for (bool linked : {true, false}) {
            if (linked)
                SV_LinkEntity(player);
            else
                SV_UnlinkEntity(player);
            // Neither 15 nor 0, so both outcomes below differ from a pitch that was left
            // untouched.
            player->r.currentAngles[0] = 30.0f;
            // Read again in each round, because the round before has flipped it.
            const int bit = Ps(0).eFlags & 0x2;
            const vec3_t origin = {10.0f, 20.0f, 30.0f};
            const vec3_t angles = {15.0f, 90.0f, 0.0f};
            // Only whether a tag link exists matters to the levelling.
            tagInfo_s tag = {};
            player->tagInfo = tagLinked ? &tag : nullptr;
            G_TeleportPlayer(player, origin, angles);
            // tag lives on this loop's stack, so the pointer must not outlast the round.
            player->tagInfo = nullptr;
            EXPECT_EQ(31.0f, Ps(0).origin[2]);
            EXPECT_EQ(31.0f, player->r.currentOrigin[2]);
            EXPECT_EQ(31.0f, player->s.lerp.pos.trBase[2]);
            EXPECT_EQ(90.0f, Ps(0).viewangles[1]);
            EXPECT_EQ(bit ^ 0x2, Ps(0).eFlags & 0x2) << "flipped once";
            // The body takes the view's angles; only a player without a tag link is levelled.
            EXPECT_EQ(tagLinked ? 15.0f : 0.0f, player->r.currentAngles[0]);
            // A player that was out of the world before the teleport must not be linked into it by
            // the move.
            EXPECT_EQ(linked, player->r.linked != 0);
        }
    }
    // The last round leaves the player unlinked, so the link is put back.
    SV_LinkEntity(player);
}

TEST_F(PlayerMoveTest, AllowMethodsReturnWhetherTheActionWasAllowed)
{
    struct Row {
        const char *method;
        int bit;
    };
    const Row rows[] = {
        {"allowsprint", 0x40000},   {"allowjump", 0x80000},     {"allowstand", 0x800000}, {"allowcrouch", 0x1000000},
        {"allowprone", 0x2000000}, {"allowlean", 0x10000000}, {"allowmelee", 0x20000000},
    };
    for (const Row &row : rows) {
        Ps(0).pm_flags = 0;
        // The return value is the state before the call. Disallowing first gives 1, since the
        // action was allowed; disallowing again and then allowing both give 0, since it was not.
        EXPECT_EQ(Method(0, row.method, {I(0)}).value, "1") << row.method;
        // The bits mean "forbidden", so passing 0 sets the bit and passing 1 clears it.
        EXPECT_EQ(Ps(0).pm_flags, row.bit) << row.method;
        EXPECT_EQ(Method(0, row.method, {I(0)}).value, "0") << row.method;
        EXPECT_EQ(Method(0, row.method, {I(1)}).value, "0") << row.method;
        EXPECT_EQ(Ps(0).pm_flags, 0) << row.method;
    }
    // Here the sense is direct: 1 sets the bit, and the return value again tells what held before.
    EXPECT_EQ(Method(0, "forceslick", {I(1)}).value, "0");
    EXPECT_EQ(Ps(0).pm_flags, 0x40000000);
    EXPECT_EQ(Method(0, "forceslick", {I(0)}).value, "1");
    EXPECT_EQ(Ps(0).pm_flags, 0);
}

TEST_F(PlayerMoveTest, DisallowingSightsLeavesThemAndResetsTheAim)
{
    Ps(0).pm_flags = PMF_SIGHT_AIMING;
    // Kept so that the number of events added can be checked as well as the entry they were
    // written to.
    const int events = Ps(0).predictableEventSequence;
    EXPECT_EQ(Method(0, "allowads", {I(0)}).value, "1");
    EXPECT_EQ(Ps(0).weapFlags & 0x20, 0x20u);
    EXPECT_EQ(Ps(0).pm_flags & PMF_SIGHT_AIMING, 0);
    EXPECT_EQ(Ps(0).predictableEventSequence, events + 1);
    // The events form a ring of four. The entry is indexed by the sequence before it was advanced,
    // masked with 3, so a sequence of 5 would use entry 1.
    EXPECT_EQ(Ps(0).predictableEvents[events & 3], 17);
    // Allowing reports 0 because sights were forbidden until this call.
    EXPECT_EQ(Method(0, "allowads", {I(1)}).value, "0");
    EXPECT_EQ(Ps(0).weapFlags & 0x20, 0u);
}

TEST_F(PlayerMoveTest, SprintTimesAreStoredInMillisecondsThatFitTheirNetworkField)
{
    Method(0, "setsprintduration", {F(0)});
    EXPECT_EQ(Ps(0).sprintState.sprintDuration, 0);
    Method(0, "setsprintduration", {F(2.5f)});
    EXPECT_EQ(Ps(0).sprintState.sprintDuration, 2500);
    EXPECT_EQ(Method(0, "setsprintduration", {F(-0.1f)}).error, "setsprintduration: duration must be >= 0");
    // A refused value must leave the stored 2500 alone.
    EXPECT_EQ(Ps(0).sprintState.sprintDuration, 2500);
    // 16.384 seconds no longer fit 14 bits of milliseconds.
    EXPECT_EQ(Method(0, "setsprintduration", {F(16.384f)}).error, "setsprintduration: duration must be < 16383");
    EXPECT_EQ(Ps(0).sprintState.sprintDuration, 2500);
    // 16.375 has an exact binary form, so it gives 16375 ms without rounding and lies below the
    // limit.
    Method(0, "setsprintduration", {F(16.375f)});
    EXPECT_EQ(Ps(0).sprintState.sprintDuration, 16375);
    Method(0, "setsprintcooldown", {F(1)});
    EXPECT_EQ(Ps(0).sprintState.sprintCooldown, 1000);
    EXPECT_EQ(Method(0, "setsprintcooldown", {F(-1)}).error, "setsprintcooldown: duration must be >= 0");
    // The cooldown shares the limits of the duration, but the message names the method that was
    // called.
    EXPECT_EQ(Method(0, "setsprintcooldown", {F(100)}).error, "setsprintcooldown: duration must be < 16383");
    EXPECT_EQ(Ps(0).sprintState.sprintCooldown, 1000);
    Method(0, "sprintuprequired", {});
    EXPECT_EQ(Ps(0).sprintState.sprintButtonUpRequired, 1);
}

TEST_F(PlayerMoveTest, OnlyFullFreezingCountsAsFrozenControls)
{
    Method(0, "freezecontrolsallowlook", {I(1)});
    // Bit 0x10 freezes movement with the view left free and bit 0x4 freezes both. The query looks
    // at 0x4 alone.
    EXPECT_EQ(Client(0)->clientFlags & 0x10, 0x10);
    EXPECT_EQ(Method(0, "arecontrolsfrozen", {}).value, "0");
    Method(0, "freezecontrols", {I(1)});
    EXPECT_EQ(Method(0, "arecontrolsfrozen", {}).value, "1");
    Method(0, "freezecontrols", {I(0)});
    Method(0, "freezecontrolsallowlook", {I(0)});
    // 0x14 is both freeze bits together: each method has to clear its own.
    EXPECT_EQ(Client(0)->clientFlags & 0x14, 0);
    Method(0, "disableusability", {});
    EXPECT_EQ(Client(0)->clientFlags & 0x8, 0x8);
    Method(0, "enableusability", {});
    EXPECT_EQ(Client(0)->clientFlags & 0x8, 0);
}

TEST_F(PlayerMoveTest, MovementModesAndLinks)
{
    Ps(0).pm_type = PM_NOCLIP;
    EXPECT_EQ(Method(0, "isinmovemode", {S("ufo")}).value, "0");
    EXPECT_EQ(Method(0, "isinmovemode", {S("NoClip")}).value, "1");
    // With several names given, one that matches is enough.
    EXPECT_EQ(Method(0, "isinmovemode", {S("ufo"), S("noclip")}).value, "1");
    EXPECT_EQ(Method(0, "isinvehicle", {}).value, "0");
    EXPECT_EQ(Method(0, "getvehicleoccupied", {}).value, "undefined");
    // Sets the flag without an owner. The flag alone satisfies isinvehicle, while
    // getvehicleoccupied needs the owner and raises an error.
    Ps(0).eFlags |= EF_VEHICLE;
    EXPECT_EQ(Method(0, "isinvehicle", {}).value, "1");
    EXPECT_EQ(Method(0, "getvehicleoccupied", {}).error, "Player p0 is attached to a vehicle but has no owner");
    Ps(0).eFlags &= ~EF_VEHICLE;
    Ps(0).eFlags2 |= 0x2;
    EXPECT_EQ(Method(0, "isremotecontrolling", {}).value, "1");
    Ps(0).linkFlags = 0x4;
    EXPECT_EQ(Method(0, "isweaponviewonlylinked", {}).value, "1");
    Method(0, "setclientthirdperson", {I(7)});
    // Any nonzero argument is stored as 1, so the 7 does not reach the field.
    EXPECT_EQ(Ps(0).bThirdPerson, 1);
}

TEST_F(PlayerMoveTest, StickInputIsNormalized)
{
    Client(0)->sess.cmd.forwardmove = 127;
    Client(0)->sess.cmd.rightmove = -127;
    Client(0)->sess.cmd.pitchmove = 127;
    Client(0)->sess.cmd.yawmove = 0;
    // The range of a signed byte is divided by 127, so 127 gives 1 and -127 gives -1.
    EXPECT_EQ(Method(0, "getnormalizedmovement", {}).value, "(1, -1, 0)");
    // Pitch comes back with its sign turned: a pitchmove of 127 reads as -1.
    EXPECT_EQ(Method(0, "getnormalizedcameramovement", {}).value, "(-1, 0, 0)");
}

TEST_F(PlayerMoveTest, ViewAndAimReadBack)
{
    Method(0, "setvelocity", {V(1, 2, 3)});
    EXPECT_EQ(Ps(0).velocity[2], 3.0f);
    // A leftover pitch on the body, which setplayerangles has to level to 0 while the view takes
    // the full angles.
    g_entities[0].r.currentAngles[0] = 20.0f;
    Method(0, "setplayerangles", {V(10, 45, 0)});
    EXPECT_EQ(Ps(0).viewangles[1], 45.0f);
    EXPECT_EQ(g_entities[0].r.currentAngles[0], 0.0f);
    float angles[3];
    const std::string view = Method(0, "getplayerangles", {}).value;
    // The angles are parsed and compared within a tolerance, because they need not come back as
    // exactly the numbers that were set.
    ASSERT_EQ(std::sscanf(view.c_str(), "(%f, %f, %f)", &angles[0], &angles[1], &angles[2]), 3) << view;
    EXPECT_NEAR(angles[0], 10.0f, 1e-3f);
    EXPECT_NEAR(angles[1], 45.0f, 1e-3f);
    EXPECT_EQ(angles[2], 0.0f);
    Client(0)->aimAngles[0] = 5.0f;
    Client(0)->aimAngles[1] = 30.0f;
    Client(0)->aimAngles[2] = 9.0f;
    // Roll is dropped: the 9 set above reads back as 0.
    EXPECT_EQ(Method(0, "getgunangles", {}).value, "(5, 30, 0)");
    Ps(0).viewHeightCurrent = 60.0f;
    EXPECT_EQ(Method(0, "getplayerviewheight", {}).value, "60f");
    vec3_t eye;
    G_GetPlayerEyeOrigin(&Ps(0), eye);
    const std::string camera = Method(0, "getplayercamerapos", {}).value;
    ASSERT_EQ(std::sscanf(camera.c_str(), "(%f, %f, %f)", &angles[0], &angles[1], &angles[2]), 3) << camera;
    // The camera position is compared with the eye origin from the game's own helper, so the
    // expected height follows the view height of 60 set above.
    EXPECT_NEAR(angles[2], eye[2], 1e-3f);
}

TEST_F(PlayerMoveTest, ScriptCameraCommands)
{
    Method(0, "cameraactivate", {I(5)});
    // The first number is a separate bit for each form of the command: 1 activate, 2 position, 4
    // position on an entity, 8 look at a point, 16 look at an entity, 32 stop looking. The
    // argument 5 counts as true and is not sent.
    EXPECT_TRUE(SentToClient(0, "X 1"));
    Method(0, "camerasetposition", {V(1, 2, 3)});
    // Without angles the command still carries three zeros, so its length is the same in both
    // vector forms.
    EXPECT_TRUE(SentToClient(0, "X 2 1.000000 2.000000 3.000000 0.000000 0.000000 0.000000"));
    Method(0, "camerasetposition", {V(1, 2, 3), V(10, 20, 0)});
    EXPECT_TRUE(SentToClient(0, "X 2 1.000000 2.000000 3.000000 10.000000 20.000000 0.000000"));
    Method(0, "camerasetposition", {E(1)});
    EXPECT_TRUE(SentToClient(0, "X 4 1"));
    Method(0, "camerasetlookat", {});
    EXPECT_TRUE(SentToClient(0, "X 32"));
    Method(0, "camerasetlookat", {V(4, 5, 6)});
    EXPECT_TRUE(SentToClient(0, "X 8 4.000000 5.000000 6.000000"));
    Method(0, "camerasetlookat", {E(1)});
    EXPECT_TRUE(SentToClient(0, "X 16 1"));
    // The camera belongs to one player, so client 1 must not receive it.
    EXPECT_FALSE(SentToClient(1, "X 16 1"));
}

TEST_F(PlayerMoveTest, RemoteControlWantsATurret)
{
    game_entity_t *ent = G_Spawn();
    const unsigned int name = SL_GetString("script_model", 0);
    Scr_SetString(&ent->classname, name);
    // SL_GetString took a reference and Scr_SetString holds one for the classname, so the local
    // one is given back.
    SL_RemoveRefToString(name);
    EXPECT_EQ(Method(0, "remotecontrolturret", {E(ent->s.number)}).error, "entity type 'script_model' is not a turret");
    EXPECT_EQ(Method(0, "remotecontrolturretoff", {E(ent->s.number)}).error,
              "entity type 'script_model' is not a turret");
    // The same script method called on an entity without a client is refused by name and number
    // before it touches any player state.
    EXPECT_EQ(Method(ent->s.number, "setorigin", {V(0, 0, 0)}).error, va("entity %i is not a player", ent->s.number));
}

} // namespace
