// Tracer definitions from "tracer/" files (sizes, text checks, validation, the type handler and
// the dropped sixth colour), the per-shooter draw interval, the local entity's lifetime, and the
// beam's width and segment count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "EffectsCore/fx_beam.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_media.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_entity_record.h"
#include "database/db_assettypes.h"
#include "qcommon/com_error.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "ragdoll/tracer.h"
#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "support/material_writer.h"
#include "win32/win_critsect.h"

namespace {

constexpr char kMaterial[] = "tracer_fixture_material";

// The text of a tracer file that sets the given pairs, padded with an unused key to length bytes.
std::string TracerText(const std::string &pairs, size_t length = 0)
{
    std::string text = pairs;
    while (text.size() + 8 < length) {
        const size_t room = length - text.size() - 7;
        text += "\\pad" + std::to_string(text.size() % 10) + "\\" + std::string(room < 200 ? room : 200, 'y');
    }
    text.resize(length ? length : text.size(), 'y');
    return text;
}

const std::string kGoodPairs = std::string("\\type\\laser\\material\\") + kMaterial +
                               "\\drawInterval\\3\\speed\\7500\\beamLength\\160\\beamWidth\\8\\screwDist\\10"
                               "\\colorR0\\1\\colorA0\\0.5\\colorR5\\1\\colorA5\\1";

class TracerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fs.Begin({.looseFiles = true});
        LocTest_ForgetAssets();
        // Without fast files the renderer builds the material from its file.
        m_fs.Write(std::string("main_shared/materials/") + kMaterial, MaterialFileWriter().Name(kMaterial).Bytes());
    }
    void TearDown() override
    {
        // The tracers' material was registered from its file; its record goes with the test.
        Material_ResetRegistry();
        LocTest_ForgetAssets();
        m_fs.Stop();
    }
    void WriteTracer(const std::string &name, const std::string &bytes)
    {
        m_fs.Write("main_shared/tracer/" + name, bytes);
    }

    FilesTestFileSystem m_fs;
};

TEST_F(TracerTest, FilesLoadOnlyWithTheirIdentifierAndOneToTwentyThousandFourHundredSeventyNineBytesOfText)
{
    WriteTracer("empty", "TRACER");
    WriteTracer("longest", "TRACER" + TracerText(kGoodPairs, 20479));
    WriteTracer("too_long", "TRACER" + TracerText(kGoodPairs, 20480));
    WriteTracer("foreign", "WEAPON" + kGoodPairs);
    WriteTracer("quoted", "TRACER" + kGoodPairs + "\\fx\\\"a\"");
    EnginePrintCapture prints;
    EXPECT_EQ(nullptr, Tracer_LoadFile("empty"));
    EXPECT_TRUE(prints.Saw("WARNING: \"tracer/empty\" has an invalid size (fileLength = 6 identifierLength = 6 "
                           "bufferSize = 20480).\n"));
    TracerDef *longest = Tracer_LoadFile("longest");
    ASSERT_NE(nullptr, longest);
    EXPECT_STREQ("longest", longest->name);
    EXPECT_EQ(nullptr, Tracer_LoadFile("too_long"));
    EXPECT_TRUE(prints.Saw("\"tracer/too_long\" has an invalid size (fileLength = 20486"));
    EXPECT_EQ(nullptr, Tracer_LoadFile("foreign"));
    EXPECT_TRUE(prints.Saw("WARNING: \"tracer/foreign\" does not appear to be a tracer file.\n"));
    EXPECT_EQ(nullptr, Tracer_LoadFile("quoted"));
    EXPECT_TRUE(prints.Saw("WARNING: \"tracer/quoted\" is not a valid tracer file.\n"));
    EXPECT_EQ(nullptr, Tracer_LoadFile("missing"));
    EXPECT_TRUE(prints.Saw("WARNING: Could not open tracer info file \"tracer/missing\"\n."));
    EXPECT_EQ(nullptr, Tracer_LoadFile(""));
}

TEST_F(TracerTest, AParsedTracerHoldsFiveColoursAndIsValidatedInOrder)
{
    WriteTracer("good", "TRACER" + kGoodPairs);
    TracerDef *tracer = Tracer_Register("good");
    ASSERT_NE(nullptr, tracer);
    EXPECT_EQ(TRACER_TYPE_LASER, tracer->type);
    EXPECT_EQ(3, tracer->drawInterval);
    EXPECT_EQ(7500.0f, tracer->speed);
    EXPECT_EQ(1.0f, tracer->colors[0][0]);
    EXPECT_EQ(0.5f, tracer->colors[0][3]);
    // The sixth colour's keys wrote nothing past the fifth.
    EXPECT_EQ(0.0f, tracer->colors[4][0]);
    EXPECT_EQ(0.0f, tracer->colors[4][3]);

    struct Case {
        const char *pairs;
        const char *warning;
    } cases[] = {
        {"\\speed\\1\\screwDist\\1\\material\\tracer_fixture_material", "has an invalid drawInterval set"},
        {"\\drawInterval\\1\\screwDist\\1\\material\\tracer_fixture_material", "has an invalid speed set"},
        {"\\type\\smoke\\drawInterval\\1\\speed\\1\\material\\tracer_fixture_material", "has an invalid screwDist set"},
        {"\\drawInterval\\1\\speed\\1\\screwDist\\1\\material\\nothing", "has no material set or it could not be found"},
    };
    for (const Case &c : cases) {
        WriteTracer("bad", std::string("TRACER") + c.pairs);
        EnginePrintCapture prints;
        EXPECT_EQ(nullptr, Tracer_LoadFile("bad")) << c.warning;
        EXPECT_TRUE(prints.Saw(c.warning)) << prints.Text();
    }
}

TEST_F(TracerTest, AnUnknownTypeIsADropErrorOfTheTypeHandlerAndNotAnAssertion)
{
    TracerDef tracer = {};
    const std::string file = "TRACER\\type\\sparkle\\drawInterval\\1";
    EngineAssertCapture asserts;
    EXPECT_FALSE(Com_RunWithRecovery(
        [&] { Tracer_ParseFileBuffer("tracer/sparkle", file.data(), static_cast<int>(file.size()), &tracer); }));
    EXPECT_EQ(0, asserts.Count());
    EngineEnv_ClearPendingError();
}

TEST(TracerShots, ADrawIntervalOfThreeShowsEachShootersThirdAndSixthShot)
{
    TracerDef def = {};
    def.drawInterval = 3;
    centity_t a = {};
    centity_t b = {};
    std::string shots;
    for (int i = 0; i < 6; ++i) {
        shots += Tracer_CountShot(&a, &def) ? 'a' : '-';
        shots += Tracer_CountShot(&b, &def) ? 'b' : '-';
    }
    EXPECT_EQ("----ab----ab", shots);
    def.drawInterval = 1;
    EXPECT_TRUE(Tracer_CountShot(&a, &def));
    EXPECT_TRUE(Tracer_CountShot(&a, &def));
    // A file's interval outside what the counter holds shows no tracer.
    EngineAssertCapture asserts;
    for (int interval : {-1, 256}) {
        def.drawInterval = interval;
        EXPECT_FALSE(Tracer_CountShot(&a, &def));
    }
    EXPECT_EQ(0, asserts.Count());
}

class TracerFlight : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CmdTest_Init(); }
    void SetUp() override
    {
        static Material material = {};
        m_def.material = &material;
        m_def.drawInterval = 1;
        m_def.beamWidth = 8.0f;
        m_def.screwDist = 10.0f;
        m_def.speed = 7500.0f;
    }
    TracerDef m_def = {};
};

TEST_F(TracerFlight, ALaserAtSevenThousandFiveHundredOverFifteenHundredUnitsLivesTwoHundredMilliseconds)
{
    const float start[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {1500.0f, 0.0f, 0.0f};
    localEntity_t *le = Tracer_Launch(0, start, end, nullptr, BG_MakeWeapon(0), &m_def);
    ASSERT_NE(nullptr, le);
    EXPECT_EQ(LE_MOVING_TRACER, le->leType);
    EXPECT_EQ(200, le->endTime - le->pos.trTime);
    EXPECT_EQ(7500.0f, le->pos.trDelta[0]);
    EXPECT_EQ(1500.0f, le->tracer.flightLength);
    // A smoke tracer lives its fade time and creeps.
    m_def.type = TRACER_TYPE_SMOKE;
    m_def.fadeTime = 2.0f;
    le = Tracer_Launch(0, start, end, nullptr, BG_MakeWeapon(0), &m_def);
    EXPECT_EQ(2000, le->endTime - le->pos.trTime);
    EXPECT_FLOAT_EQ(0.1f, le->pos.trDelta[0]);
    // A smoke definition without a fade time spawns nothing.
    m_def.fadeTime = 0.0f;
    EXPECT_EQ(nullptr, Tracer_Launch(0, start, end, nullptr, BG_MakeWeapon(0), &m_def));
    // Five units or less spawn nothing.
    const float near[3] = {5.0f, 0.0f, 0.0f};
    EXPECT_EQ(nullptr, Tracer_Launch(0, start, near, nullptr, BG_MakeWeapon(0), &m_def));
}

TEST_F(TracerFlight, BeamsGetEightSegmentsAUnitPerScrewDistanceAsLasersAndOneAsSmoke)
{
    localTracer_t tracer = {};
    tracer.material = m_def.material;
    tracer.beamWidth = 8.0f;
    tracer.screwDist = 10.0f;
    tracer.fadeScale = 3.0f;
    tracer.colors[0][3] = 200;
    const float start[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {100.0f, 0.0f, 0.0f};
    FxBeam beam;
    Tracer_BuildBeam(start, end, &tracer, 0, 1.0f, false, &beam);
    EXPECT_EQ(80, beam.segmentCount);
    EXPECT_EQ(8.0f, beam.radius);
    EXPECT_EQ(0u, beam.flags);
    Tracer_BuildBeam(start, end, &tracer, 0, 0.5f, true, &beam);
    EXPECT_EQ(10, beam.segmentCount);
    EXPECT_EQ(FX_BEAM_FLAG_SMOKE, static_cast<int>(beam.flags));
    EXPECT_EQ(16.0f, beam.radius); // half faded towards three times the width
    EXPECT_EQ(100, beam.colors[0][3]);
    tracer.screwDist = 1.0f;
    const float far[3] = {4000.0f, 0.0f, 0.0f};
    Tracer_BuildBeam(start, far, &tracer, 0, 1.0f, false, &beam);
    EXPECT_EQ(255, beam.segmentCount);
    // An own shot is drawn no wider than the first-person limit (4 by default).
    tracer.ownShot = 1;
    EXPECT_TRUE(Tracer_BuildBeam(start, end, &tracer, 0, 1.0f, false, &beam));
    EXPECT_EQ(Dvar_GetFloat(tracer_firstPersonMaxWidth), beam.radius);
    // A definition's width of nothing draws no beam rather than failing the draw.
    tracer.beamWidth = 0.0f;
    EngineAssertCapture asserts;
    EXPECT_FALSE(Tracer_BuildBeam(start, end, &tracer, 0, 1.0f, false, &beam));
    EXPECT_EQ(0, asserts.Count());
}

// A definition from a fast file or the live update has had none of the file loader's checks:
// values no flight can take spawn nothing, and lives beyond the clock's range are cut.
TEST_F(TracerFlight, FlightValuesADefinitionCannotGiveSpawnNothingAndFailNoAssertion)
{
    const float start[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {1500.0f, 0.0f, 0.0f};
    const float nowhere[3] = {std::nanf(""), 0.0f, 0.0f};
    struct Case {
        const char *what;
        void (*change)(TracerDef &);
        const float *from;
    } cases[] = {
        {"no material", [](TracerDef &d) { d.material = nullptr; }, start},
        {"laser speed 0", [](TracerDef &d) { d.speed = 0.0f; }, start},
        {"laser speed NaN", [](TracerDef &d) { d.speed = std::nanf(""); }, start},
        {"laser speed inf", [](TracerDef &d) { d.speed = INFINITY; }, start},
        {"smoke fade inf",
         [](TracerDef &d) {
             d.type = TRACER_TYPE_SMOKE;
             d.fadeTime = INFINITY;
         },
         start},
        {"start NaN", [](TracerDef &) {}, nowhere},
    };
    EngineAssertCapture asserts;
    for (const Case &c : cases) {
        TracerDef def = m_def;
        c.change(def);
        EXPECT_EQ(nullptr, Tracer_Launch(0, c.from, end, nullptr, BG_MakeWeapon(0), &def)) << c.what;
    }
    m_def.speed = 1.0e-30f;
    localEntity_t *le = Tracer_Launch(0, start, end, nullptr, BG_MakeWeapon(0), &m_def);
    ASSERT_NE(nullptr, le);
    EXPECT_EQ(1000000000, le->endTime - le->pos.trTime);

    localTracer_t tracer = le->tracer;
    FxBeam beam;
    tracer.screwDist = 1.0e-30f;
    EXPECT_TRUE(Tracer_BuildBeam(start, end, &tracer, 0, 1.0f, false, &beam));
    EXPECT_EQ(255, beam.segmentCount);
    tracer.screwDist = 0.0f;
    EXPECT_FALSE(Tracer_BuildBeam(start, end, &tracer, 0, 1.0f, false, &beam));
    tracer.screwDist = 10.0f;
    tracer.fadeScale = INFINITY;
    EXPECT_FALSE(Tracer_BuildBeam(start, end, &tracer, 0, 0.5f, true, &beam));
    EXPECT_EQ(0, asserts.Count());
}

// With the explosive override on, a bullet weapon that fires exploding rounds gives its tracer the
// explosive width and colours; a weapon of another kind (a script's tracer may name one) keeps
// the definition's look.
TEST_F(TracerFlight, ExplodingRoundsOfABulletWeaponTakeTheExplosiveLook)
{
    const float start[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {1500.0f, 0.0f, 0.0f};
    WeaponDef *weapon = BG_GetWeaponDef(BG_MakeWeapon(0));
    const WeaponDef saved = *weapon;
    weapon->weaponType = WEAPTYPE_BULLET;
    weapon->bulletImpactExplode = 1;
    m_def.colors[1][0] = 0.5f;
    Dvar_SetBool(tracer_explosiveOverride, true);
    localEntity_t *le = Tracer_Launch(0, start, end, nullptr, BG_MakeWeapon(0), &m_def);
    ASSERT_NE(nullptr, le);
    EXPECT_EQ(Dvar_GetFloat(tracer_explosiveWidth), le->tracer.beamWidth);
    float color[4];
    Dvar_GetVec4(tracer_explosiveColor2, color);
    EXPECT_EQ(static_cast<uint8_t>(color[0] * 255.0f + 0.5f), le->tracer.colors[1][0]);
    weapon->weaponType = 1;
    EngineAssertCapture asserts;
    le = Tracer_Launch(0, start, end, nullptr, BG_MakeWeapon(0), &m_def);
    EXPECT_EQ(8.0f, le->tracer.beamWidth);
    EXPECT_EQ(128, le->tracer.colors[1][0]);
    EXPECT_EQ(0, asserts.Count());
    Dvar_SetBool(tracer_explosiveOverride, false);
    *weapon = saved;
}

// A weapon without a tracer of its own falls back to the client game's "defaulttracer" with the
// warning; while the client game has none loaded, nothing is spawned.
TEST_F(TracerFlight, AWeaponWithoutATracerUsesTheClientGamesDefaultTracer)
{
    const float start[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {1500.0f, 0.0f, 0.0f};
    ASSERT_EQ(nullptr, BG_GetWeaponTracer(BG_MakeWeapon(0), false));
    TracerDef *const saved = cgMedia.defaultTracer;
    m_def.beamWidth = 3.0f;
    cgMedia.defaultTracer = &m_def;
    EnginePrintCapture prints;
    localEntity_t *le = Tracer_Spawn(0, start, end, nullptr, BG_MakeWeapon(0));
    ASSERT_NE(nullptr, le);
    EXPECT_EQ(3.0f, le->tracer.beamWidth);
    EXPECT_TRUE(prints.Saw("WARNING: Tracer_Spawn using default Tracer for weapon \""));
    cgMedia.defaultTracer = nullptr;
    EXPECT_EQ(nullptr, Tracer_Spawn(0, start, end, nullptr, BG_MakeWeapon(0)));
    cgMedia.defaultTracer = saved;
}

} // namespace
