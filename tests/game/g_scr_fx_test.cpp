// Effects, fog, vision sets and view effects through the builtin tables: the effect-id range, the
// effect orientation, the fog string and its sight limit, shell shock and depth of field.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "bgame/bg_event_numbers.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_bot_test_support.h"
#include "game/g_builtin_test_support.h"
#include "game/g_csindex.h"
#include "game/g_scr_fx.h"
#include "game/g_utils.h"
#include "server/sv_init.h"

namespace {

// Calls the effect, fog, vision and view builtins by their script names, then reads what each call
// left in the game state. An empty Error text means that the call ran. Effects are found as
// entities in g_entities, fog and vision as configstrings, and shock and depth of field as fields
// of the player's ps. The tests that play effects load one first through LoadedEffect, because the
// other builtins take the id it returns.
class ScrFxTest : public BuiltinCalls<BotGameTest> {
protected:
    static constexpr int kHuman = 1;
    // Raises level.initializing for this one call, since a name that is not loaded yet is refused
    // outside it, and lowers it again so that the test goes on as in a running game. The id comes
    // back as decimal text.
    int LoadedEffect(const char *name)
    {
        level.initializing = 1;
        const Result loaded = Function("loadfx", {S(name)});
        level.initializing = 0;
        EXPECT_EQ("", loaded.error);
        return std::stoi(loaded.value);
    }
    // Keeps overwriting its find, so the result is the match in the highest slot, which need not
    // be the newest. Null when no entity in use has the type.
    static const game_entity_t *LastOfType(int eType)
    {
        const game_entity_t *found = nullptr;
        for (const game_entity_t &ent : g_entities)
            if (ent.r.inuse && ent.s.eType == eType)
                found = &ent;
        return found;
    }
    // An event entity carries its event number in eType on top of ET_EVENTS, so the search by type
    // serves events too.
    static const game_entity_t *LastEvent(int event) { return LastOfType(ET_EVENTS + event); }
    static std::string Configstring(int index)
    {
        // String id 0 stands for no string and is not converted.
        const unsigned int value = SV_GetConfigstringConst(index);
        return value ? SL_ConvertToString(value) : "";
    }
    static bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
};

TEST_F(ScrFxTest, LoadFxRefusesTheFolderAndReturnsAnIdOnceLoaded)
{
    // Initialisation is on here so that the folder rule gives the refusal and not the rule about
    // names that are not precached.
    level.initializing = 1;
    EXPECT_EQ("effect name should start after the 'fx' folder.", Error("loadfx", {S("fx/explosions/big")}));
    level.initializing = 0;
    const int id = LoadedEffect("explosions/big");
    EXPECT_GT(id, 0);
    EXPECT_EQ(std::to_string(id), Value("loadfx", {S("explosions/big")})) << "a loaded name outside initialisation";
    EXPECT_TRUE(Has(Error("loadfx", {S("explosions/unknown")}), "not precached"));
}

TEST_F(ScrFxTest, EffectIdsOutsideTheByteRangeAreRefusedByEveryBuiltin)
{
    game_entity_t *prop = G_Spawn();
    EXPECT_EQ("effect id 196 is invalid\n", Error("playfxontag", {I(196), E(prop->s.number), S("tag_origin")}));
    // 0 and 196 lie at the edges of the range. 300 does not fit a byte: cut down first it would be
    // 44 and look like a valid id, so the check has to see the full number.
    for (int id : {0, 196, 300}) {
        const std::string expected = "effect id " + std::to_string(id) + " is invalid\n";
        EXPECT_EQ(expected, Error("playfx", {I(id), V(0, 0, 0)}));
        EXPECT_EQ(expected, Error("playloopedfx", {I(id), F(1.0f), V(0, 0, 0)}));
        EXPECT_EQ(expected, Error("spawnfx", {I(id), V(0, 0, 0)}));
    }
}

TEST_F(ScrFxTest, PlayFxOrientsTheEventFromItsDirections)
{
    const int id = LoadedEffect("smoke/plume");
    EXPECT_EQ("", Error("playfx", {I(id), V(10, 20, 30)}));
    const game_entity_t *event = LastEvent(EV_PLAY_FX);
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(id, event->s.eventParm);
    // Without a direction the effect points straight up: pitch 270 is the same as -90, and a
    // negative pitch looks up.
    EXPECT_FLOAT_EQ(270.0f, event->r.currentAngles[0]);
    EXPECT_FLOAT_EQ(0.0f, event->r.currentAngles[1]);

    // The forward vector need not have unit length: (0, 5, 0) gives yaw 90 just as (0, 1, 0)
    // would. The comparison leaves room for rounding in the trigonometry.
    EXPECT_EQ("", Error("playfx", {I(id), V(0, 0, 0), V(0, 5, 0)}));
    EXPECT_NEAR(90.0f, LastEvent(EV_PLAY_FX)->r.currentAngles[1], 1e-3f) << "facing +y";
    // Parallel forward and up vectors leave the roll undefined, so no orientation can be built
    // from them.
    EXPECT_EQ("forward and up vectors are the same direction or exact opposite directions",
              Error("playfx", {I(id), V(0, 0, 0), V(0, 0, 1), V(0, 0, 1)}));
    EXPECT_EQ("playFx called with (0 0 0) forward direction (effect = smoke/plume)\n",
              Error("playfx", {I(id), V(0, 0, 0), V(0, 0, 0)}));
}

TEST_F(ScrFxTest, LoopedAndSpawnedEffectsAreEntities)
{
    const int id = LoadedEffect("fire/torch");
    // The period is kept in whole milliseconds: 0.25 s becomes 250, while 0.0004 s is less than
    // one and is refused.
    EXPECT_EQ("playLoopedFx called with repeat < 0.001 seconds (effect = fire/torch)\n",
              Error("playloopedfx", {I(id), F(0.0004f), V(0, 0, 0)}));
    EXPECT_EQ("", Error("playloopedfx", {I(id), F(0.25f), V(1, 2, 3), F(900.0f)}));
    const game_entity_t *loop = LastOfType(ET_LOOP_FX);
    ASSERT_NE(nullptr, loop);
    EXPECT_EQ(id, loop->s.un1);
    EXPECT_EQ(250, loop->s.lerp.u.loopFx.period);
    EXPECT_FLOAT_EQ(900.0f, loop->s.lerp.u.loopFx.cullDist);
    EXPECT_TRUE(loop->r.linked);

    EXPECT_EQ("", Error("spawnfx", {I(id), V(1.75f, -2.5f, 3.0f)}));
    const game_entity_t *fx = LastOfType(ET_FX);
    ASSERT_NE(nullptr, fx);
    // The fraction is cut toward zero: 1.75 becomes 1 and -2.5 becomes -2, where rounding down
    // would give -3.
    EXPECT_FLOAT_EQ(1.0f, fx->r.currentOrigin[0]) << "whole units outside createfx";
    EXPECT_FLOAT_EQ(-2.0f, fx->r.currentOrigin[1]);
    EXPECT_EQ(0, fx->s.time2);
    // The trigger time is given in seconds and stored in milliseconds, 2.5 as 2500. The looped
    // effect below is refused because it is another entity type.
    EXPECT_EQ("", Error("triggerfx", {E(fx->s.number), F(2.5f)}));
    EXPECT_EQ(2500, fx->s.time2);
    EXPECT_EQ("entity wasn't created with 'newFx'", Error("triggerfx", {E(loop->s.number)}));
}

TEST_F(ScrFxTest, FogStringsAndTheSightLimit)
{
    EXPECT_EQ("", Error("setexpfog", {F(100), F(500), F(0.5f), F(0.25f), F(1), F(2)}));
    // The second value is the reciprocal of the halfway distance, 1 / 500 = 0.002, which is why a
    // distance of 0 is refused below. The last argument, 2 seconds, is written as 2000
    // milliseconds.
    EXPECT_EQ("100 0.002 0 0 0.5 0.25 1 2000 1 0.5 0.5 0.5 1 0 0 0 0 1", Configstring(10));
    EXPECT_EQ(std::numeric_limits<float>::max(), level.fogOpaqueDistSqrd) << "no height density";
    EXPECT_EQ("setExpFog: halfwayDist must be greater than 0", Error("setexpfog", {F(0), F(0), F(1), F(1), F(1), F(0)}));

    EXPECT_EQ("", Error("setvolfog", {F(10), F(2), F(0.5f), F(7), F(0.5f), F(1), F(0.25f), F(3)}));
    // The second value is 1 / 2 = 0.5 and the time of 3 seconds is 3000. The third value, the
    // height density, stays 0 here.
    EXPECT_EQ("10 0.5 0 7 0.5 1 0.25 3000 1 0.5 0.5 0.5 1 0 0 0 0 1", Configstring(10)) << "old syntax";
    EXPECT_TRUE(Has(Error("setvolfog", {F(1), F(1), F(1), F(1), F(1), F(1), F(1), F(1), F(1)}),
                    "Incorrect number of parameters\nUSAGE: setVolFog("));
    // A height density of at least 1 and 16 values read: the second value limits sight.
    G_SetFogString("0 40 2 0 1 1 1 0 1 0.5 0.5 0.5 1 0 0 0 0 1");
    // The limit is kept squared: 40 * 40 = 1600.
    EXPECT_FLOAT_EQ(1600.0f, level.fogOpaqueDistSqrd);
    // The script's fog sets the limit the senses read: its second value is the density.
    EXPECT_EQ("", Error("setvolfog", {F(0), F(0.05f), F(1), F(0), F(0.5f), F(1), F(0.25f), F(3)}));
    // The argument 0.05 is written as 1 / 0.05 = 20, and 20 squared is 400.
    EXPECT_FLOAT_EQ(400.0f, level.fogOpaqueDistSqrd);
    // Exponential fog writes a height density of 0, so it must also lift the limit that the fog
    // before it set.
    EXPECT_EQ("", Error("setexpfog", {F(100), F(500), F(0.5f), F(0.25f), F(1), F(2)}));
    EXPECT_EQ(std::numeric_limits<float>::max(), level.fogOpaqueDistSqrd);
    G_SetFogString("");
}

TEST_F(ScrFxTest, VisionSetsCullDistanceAndEarthquakes)
{
    EXPECT_EQ("", Error("visionsetnaked", {S("mp_dusk")}));
    // Without a time argument the transition takes 1000 milliseconds; the 0.25 s given below
    // becomes 250.
    EXPECT_EQ("\"mp_dusk\" 1000", Configstring(CS_VISION_NAKED));
    EXPECT_EQ("", Error("visionsetlaststand", {S("laststand"), F(0.25f)}));
    EXPECT_EQ("\"laststand\" 250", Configstring(2802));
    EXPECT_EQ("", Error("setculldist", {F(2500.5f)}));
    EXPECT_EQ("2500.5", Configstring(7));

    EXPECT_EQ("Scale must be greater than 0", Error("earthquake", {F(0), F(1), V(0, 0, 0), F(100)}));
    // 0.0001 s is above 0 but only a tenth of a millisecond, and the event stores whole ones, 2 s
    // as 2000.
    EXPECT_EQ("duration must be greater than 0", Error("earthquake", {F(1), F(0.0001f), V(0, 0, 0), F(100)}));
    EXPECT_EQ("", Error("earthquake", {F(0.5f), F(2), V(0, 0, 0), F(300), E(kHuman)}));
    const game_entity_t *quake = LastEvent(EV_EARTHQUAKE);
    ASSERT_NE(nullptr, quake);
    // A set bit hides the entity from that client, so the mask has every bit set but bit 1.
    EXPECT_EQ(~(1u << kHuman), quake->s.clientMask[0]) << "only that player sees it";
    EXPECT_EQ(2000, quake->s.lerp.u.anonymous.data[2]);
    EXPECT_EQ("entity 1022 is not a player",
              Error("earthquake", {F(0.5f), F(2), V(0, 0, 0), F(300), E(ENTITYNUM_WORLD)}));
    EXPECT_EQ("unknown rumble name 'nothing'", Error("playrumbleonposition", {S("nothing"), V(0, 0, 0)}));
    EXPECT_EQ("streamer hint factor is negative", Error("createstreamerhint", {V(0, 0, 0), F(-1)}));
}

TEST_F(ScrFxTest, ShellShockDurationsAndThePerkReduction)
{
    SV_SetConfigstring(2043, "frag_grenade_mp");
    EXPECT_EQ("duration 61 should be >= 0 and <= 60", Method(kHuman, "shellshock", {S("frag_grenade_mp"), F(61)}).error);
    // The name is matched without regard to case, and 0 is a valid duration.
    EXPECT_EQ("", Method(kHuman, "shellshock", {S("FRAG_GRENADE_MP"), F(0)}).error);
    EXPECT_EQ("", Method(kHuman, "shellshock", {S("frag_grenade_mp"), F(4)}).error);
    player_state_t &ps = g_clients[kHuman].ps;
    // The name at configstring 2043 resolves to index 1. Index 0 means no shock, as the stop below
    // shows.
    EXPECT_EQ(1, ps.shellshockIndex);
    EXPECT_EQ(4000, ps.shellshockDuration);
    EXPECT_EQ("shellshock 'concussion' was not precached\n", Method(kHuman, "shellshock", {S("concussion"), F(1)}).error);
    EXPECT_EQ("", Method(kHuman, "stopshellshock", {}).error);
    EXPECT_EQ(0, ps.shellshockIndex);
    EXPECT_EQ(0, ps.pm_flags & 0x10000);
}

TEST_F(ScrFxTest, DepthOfFieldZeroesAnEmptyRangeAndChecksBlur)
{
    player_state_t &ps = g_clients[kHuman].ps;
    EXPECT_EQ("", Method(kHuman, "setdepthoffield", {F(10), F(5), F(100), F(200), F(6), F(2)}).error);
    // A near range that starts at 10 and ends at 5 is empty: both ends become 0 instead of raising
    // an error, and the far range is kept.
    EXPECT_EQ(0.0f, ps.dofNearStart);
    EXPECT_EQ(0.0f, ps.dofNearEnd);
    EXPECT_EQ(100.0f, ps.dofFarStart);
    EXPECT_EQ("near blur should be between 4 and 10",
              Method(kHuman, "setdepthoffield", {F(0), F(5), F(100), F(200), F(11), F(2)}).error);
    // The upper bound of the far blur is the near blur of the same call: 7 fails against 6
    // although it is below 10.
    EXPECT_EQ("far blur should be >= 0 and <= near blur",
              Method(kHuman, "setdepthoffield", {F(0), F(5), F(100), F(200), F(6), F(7)}).error);
    EXPECT_TRUE(Has(Method(kHuman, "setdepthoffield", {F(0), F(50), F(10), F(200), F(6), F(2)}).error,
                    "far start must be >= near end"));
    EXPECT_EQ("", Method(kHuman, "setviewmodeldepthoffield", {F(8), F(2)}).error);
    // The view model's range from 8 to 2 is empty as well and is zeroed in the same way.
    EXPECT_EQ(0.0f, ps.dofViewmodelEnd);
    EXPECT_EQ("Time must be positive", Method(kHuman, "setblur", {F(1), F(-1)}).error);
}

} // namespace
