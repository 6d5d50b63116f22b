// The render world's lights: the sun's light record and the light tweaks, light definitions,
// the primary lights' records and the per-light shadow lists.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_dlight_shadow.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_light_def.h"
#include "gfx_d3d/r_material_files_support.h"
#include "gfx_d3d/r_primary_lights.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_shadow_geom.h"
#include "gfx_d3d/r_staticmodel.h"
#include "gfx_d3d/r_sun.h"
#include "gfx_d3d/r_world_test_support.h"
#include "qcommon/com_bsp.h"
#include "support/bsp_writer.h"
#include "support/engine_env.h"
#include "universal/com_vector.h"

namespace {

// The collision world's primary lights, put back when the test ends.
class ComWorldLights {
public:
    // comWorld is saved by value first and then pointed at m_lights, so this object has to live as
    // long as anything reads the lights.
    explicit ComWorldLights(std::vector<ComPrimaryLight> lights) : m_saved(comWorld), m_lights(std::move(lights))
    {
        comWorld.isInUse = 1;
        comWorld.primaryLightCount = uint32_t(m_lights.size());
        comWorld.primaryLights = m_lights.data();
    }
    ~ComWorldLights() { comWorld = m_saved; }
    // A copy would put the saved world back a second time, and its lights would not be the ones
    // comWorld points to.
    ComWorldLights(const ComWorldLights &) = delete;
    ComWorldLights &operator=(const ComWorldLights &) = delete;

private:
    ComWorld m_saved;
    std::vector<ComPrimaryLight> m_lights;
};

// A light at height 0 with the given position in vecB. Both cone cosines are -1, a half angle of
// 180 degrees, so the cone excludes nothing until a test narrows it.
ComPrimaryLight Light(uint8_t type, float x, float y, float radius)
{
    ComPrimaryLight light{};
    light.type = type;
    light.vecB[0] = x;
    light.vecB[1] = y;
    light.radius = radius;
    light.coneCosOuter = light.coneCosExpanded = -1.0f;
    light.rotationLimit = 1.0f;
    return light;
}

class WorldLightsTest : public MaterialFilesTest {
protected:
    void SetUp() override
    {
        MaterialFilesTest::SetUp();
        // The guard is made after the base SetUp and dropped before the base TearDown, so it lives
        // inside the environment the base class provides.
        m_tweaks.emplace();
    }
    void TearDown() override
    {
        m_tweaks.reset();
        WorldTest_Release();
        MaterialFilesTest::TearDown();
    }
    // Optional, so that SetUp and TearDown decide its lifetime and not the fixture's constructor.
    std::optional<LightTweakDvarsGuard> m_tweaks;
};

TEST_F(WorldLightsTest, SunLightFollowsTheSettingsAndTheTweaks)
{
    // A yaw of 90 degrees points along +y, and each colour channel is multiplied by the light: 0.5
    // x 2 = 1 and 1 x 2 = 2.
    GfxSunSettings settings{};
    settings.angles[1] = 90.0f;
    settings.sunColor[0] = 0.5f;
    settings.sunColor[1] = 1.0f;
    settings.sunLight = 2.0f;
    GfxLight sun;
    // Filled with garbage, so a field that the call neither sets nor clears shows up; def is the
    // one checked for it.
    std::memset(&sun, 0xAB, sizeof(sun));
    R_SetSunLightFromSettings(&settings, &sun);
    EXPECT_EQ(sun.type, GFX_LIGHT_TYPE_DIR);
    EXPECT_NEAR(sun.dir[0], 0.0f, 1e-6f);
    EXPECT_NEAR(sun.dir[1], 1.0f, 1e-6f);
    EXPECT_EQ(sun.color[0], 1.0f);
    EXPECT_EQ(sun.color[1], 2.0f);
    EXPECT_EQ(sun.shadingColor[1], 2.0f);
    EXPECT_EQ(sun.shadingColor[3], 2.0f) << "the intensity";
    EXPECT_EQ(sun.def, nullptr) << "the record is cleared first";

    s_world.sunSettings = settings;
    // R_ApplySunTweaks has no light argument: it reaches this record through the world.
    s_world.sunLight = &sun;
    rgp.world = &s_world;
    // Both passes make the map's value the reset value. With restore the user's current direction
    // stays at 20, without it the map's 90 replaces it.
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore);
        // A direction the user tweaked before this map.
        Dvar_SetVec3(r_lightTweakSunDirection, 10.0f, 20.0f, 0.0f);
        Dvar_SetFloat(r_lightTweakAmbient, 3.0f);
        R_SetLightTweakDvarsFromSettings(&settings, restore);
        EXPECT_EQ(Dvar_GetFloat(r_lightTweakSunLight), 2.0f);
        EXPECT_EQ(r_lightTweakSunLight->reset.value, 2.0f);
        // The settings have no ambient light, so the reset value is 0 although the dvar was just
        // set to 3.
        EXPECT_EQ(r_lightTweakAmbient->reset.value, 0.0f);
        EXPECT_EQ(r_lightTweakSunDirection->reset.vector[1], 90.0f);
        EXPECT_EQ(r_lightTweakSunDirection->current.vector[1], restore ? 20.0f : 90.0f);
        EXPECT_EQ(r_lightTweakSunDiffuseColor->current.color[3], 255);
        EXPECT_EQ(r_lightTweakSunDiffuseColor->reset.color[0], 0);

        // Shadows off and the direction tweaked: the near sample size goes to 1.
        Dvar_SetBool(sm_enable, false);
        // A start value other than 1, so that the change can be seen. It is set again on each
        // pass, because the second one does change it.
        Dvar_SetFloat(sm_sunSampleSizeNear, 0.25f);
        Dvar_SetFloat(r_lightTweakSunLight, 4.0f);
        R_ApplySunTweaks();
        // A direction counts as tweaked when the current value differs from the reset value: 20
        // against 90 with restore. Without restore both are 90, and the 0.25 stays.
        EXPECT_EQ(Dvar_GetFloat(sm_sunSampleSizeNear), restore ? 1.0f : 0.25f);
        float tweakColor[4];
        Dvar_GetColor(r_lightTweakSunColor, tweakColor);
        // The colour dvar holds bytes, and 0.5 lies between 127 / 255 and 128 / 255, hence the
        // tolerance of one step.
        EXPECT_NEAR(tweakColor[0], 0.5f, 1.0f / 255.0f);
        // The expected value is built from the colour read back, not from 0.5, so the rounding to
        // a byte is on both sides. The intensity is the tweaked 4, not the map's 2.
        EXPECT_FLOAT_EQ(sun.color[0], 4.0f * tweakColor[0]) << "colour from the colour dvar";
        vec3_t forward;
        // The direction is worked out from the current angles, so the one check serves both the
        // user's direction and the map's.
        AnglesToVectors(r_lightTweakSunDirection->current.vector, forward, nullptr, nullptr);
        EXPECT_NEAR(sun.dir[0], forward[0], 1e-6f);
        EXPECT_NEAR(sun.dir[1], forward[1], 1e-6f);
    }
}

TEST_F(WorldLightsTest, LightDefinitionsAreReadOnceAndFallBack)
{
    BspLoadScope scope; // the definitions live on this hunk
    // The file is a single byte, the sampler state, with no image name after it.
    Write("lights/light_dynamic", std::string(1, '\x61'));
    Write("lights/empty", "");
    EXPECT_EQ(R_RegisterLightDef("missing"), nullptr);
    // An empty file gives null just like a missing one: there is no sampler byte to read.
    EXPECT_EQ(R_RegisterLightDef("empty"), nullptr);
    // The name is given in mixed case and stored in lower case, so the lookup below finds the same
    // record.
    GfxLightDef *dynamic = R_RegisterLightDefCached("LIGHT_Dynamic");
    ASSERT_NE(dynamic, nullptr);
    EXPECT_STREQ(dynamic->name, "light_dynamic");
    EXPECT_EQ(dynamic->attenuation.samplerState, 0x61);
    EXPECT_EQ(dynamic->attenuation.image, nullptr) << "only the sampler byte: no image";
    EXPECT_EQ(dynamic->lmapLookupStart, 0);
    EXPECT_EQ(R_RegisterLightDefCached("light_dynamic"), dynamic) << "loaded once";
    // The fallback takes no slot in the table; the loop below relies on that when it fills the
    // rest.
    EXPECT_EQ(R_RegisterLightDefCached("missing"), dynamic) << "a missing definition is the default one";

    // 64 definitions fill the table; a new name then drops.
    for (int i = 1; i < GFX_MAX_LIGHT_DEFS; ++i) {
        const std::string name = "def" + std::to_string(i);
        Write("lights/" + name, std::string(1, char(i)));
        // With light_dynamic in the table the loop adds the other 63. None of them may be the
        // default record, which would mean that a file was not found.
        ASSERT_NE(R_RegisterLightDefCached(name.c_str()), dynamic) << name;
    }
    // The file exists, so the drop can come only from the full table and not from a missing
    // definition.
    Write("lights/one_more", std::string(1, '\x01'));
    EXPECT_TRUE(EngineEnv_Raises([] { R_RegisterLightDefCached("one_more"); }));
    EXPECT_NE(std::string(com_errorMessage).find("Can't load light def one_more; 64 unique light defs already loaded"),
              std::string::npos)
        << com_errorMessage;
}

TEST_F(WorldLightsTest, WithoutTheDefaultDefinitionAMissingOneDrops)
{
    BspLoadScope scope;
    // No light_dynamic was written here, so the fallback itself fails. The error names the default
    // definition, not the one asked for.
    EXPECT_TRUE(EngineEnv_Raises([] { R_RegisterLightDefCached("missing"); }));
    EXPECT_STREQ(com_errorMessage, "Can't load the default light def 'light_dynamic'");
}

TEST_F(WorldLightsTest, PrimaryLightsAreCopiedSpotsReclassifiedAndTheSunTaken)
{
    BspLoadScope scope;
    Write("lights/light_dynamic", std::string(1, '\x61'));
    Write("lights/spot_a", std::string(1, '\x05'));
    // One spot light to load and the type it should end up with; kind goes to valueE and
    // secondFlag to flags6.
    struct Spot {
        float kind;
        float fadeStart;
        uint8_t secondFlag;
        uint8_t type;
    };
    // After the squared range: 0 a fixed spot; 1 with even attenuation pairs and the flag clear
    // one without fades; anything else stays a spot.
    const Spot spots[] = {
        {0.0f, 10.0f, 0, GFX_LIGHT_TYPE_SPOT_FIXED}, {1.0f, 10.0f, 0, GFX_LIGHT_TYPE_SPOT_NO_FADE},
        {1.0f, 10.0f, 1, GFX_LIGHT_TYPE_SPOT},       {1.0f, 20.0f, 0, GFX_LIGHT_TYPE_SPOT},
        {0.5f, 10.0f, 0, GFX_LIGHT_TYPE_SPOT},
    };
    // Entry 0 is the "no light" record and entry 1 the sun, so the spots begin at index 2.
    std::vector<ComPrimaryLight> records = {Light(0, 0, 0, 0), Light(GFX_LIGHT_TYPE_DIR, 0, 0, 0)};
    for (const Spot &s : spots) {
        ComPrimaryLight light = Light(GFX_LIGHT_TYPE_SPOT, 5, 6, 300);
        light.vecA[2] = -1.0f;
        light.valueE = s.kind;
        light.nearDistance = 10.0f;
        // The near and far distances are 10 and 300. The fade pair equals them when fadeStart is
        // 10; a fadeStart of 20 makes the pairs uneven, and that light stays a plain spot.
        light.farDistance = light.fadeEnd = 300.0f;
        light.fadeStart = s.fadeStart;
        light.flags6 = s.secondFlag;
        light.defName = "spot_a";
        light.coneCosOuter = 0.8f;
        records.push_back(light);
    }
    // This light gets no definition name, for the check of a null def further down.
    records.push_back(Light(GFX_LIGHT_TYPE_OMNI, 7, 8, 50));
    ComWorldLights com(records);
    R_LoadPrimaryLights(BSP_VERSION);
    ASSERT_EQ(s_world.primaryLightCount, records.size());
    ASSERT_EQ(s_world.sunPrimaryLightIndex, 1u);

    GfxLight sun{};
    sun.type = GFX_LIGHT_TYPE_DIR;
    // A colour that none of the loaded lights has, so the sun's record can be recognized after the
    // copy.
    sun.color[0] = 9.0f;
    s_world.sunLight = &sun;
    rgp.world = &s_world;
    // One record for each primary light, as R_InitPrimaryLights writes into the array by light
    // index.
    std::vector<GfxLight> lights(records.size());
    const GfxPrimaryLightKinds kinds = R_InitPrimaryLights(lights.data());
    // Three of the five spots stay plain: the one with the flag, the one with uneven pairs and the
    // one of kind 0.5.
    EXPECT_EQ(kinds.counts[0], 3) << "shaped spots";
    EXPECT_EQ(kinds.counts[1], 1) << "fixed spots";
    EXPECT_EQ(kinds.counts[2], 1) << "spots without fades";
    for (size_t i = 0; i < std::size(spots); ++i) {
        const GfxLight &light = lights[2 + i];
        EXPECT_EQ(light.type, spots[i].type) << i;
        EXPECT_EQ(light.origin[1], 6.0f);
        EXPECT_EQ(light.radius, 300.0f);
        EXPECT_EQ(light.spotShadowIndex, -1);
        ASSERT_NE(light.def, nullptr);
        EXPECT_STREQ(light.def->name, "spot_a");
        // The cone controls: the shadow view's depth range and the ramp of the outer cone.
        EXPECT_FLOAT_EQ(light.coneControls[0], 1.0f) << i;
        EXPECT_FLOAT_EQ(light.coneControls[1], 300.0f) << i;
        // The ramp is scale x cosine + offset. For an outer cosine of 0.8 the scale is 1 / 0.2 = 5
        // and the offset -4, so it gives 5 x 0.8 - 4 = 0 at the cone's edge and 5 - 4 = 1 on its
        // axis.
        EXPECT_FLOAT_EQ(light.coneControls[2], 1.0f / (1.0f - 0.8f)) << i;
        EXPECT_FLOAT_EQ(light.coneControls[2] * 0.8f + light.coneControls[3], 0.0f) << i;
        EXPECT_FLOAT_EQ(light.coneControls[2] + light.coneControls[3], 1.0f) << i;
    }
    // The records are compared byte by byte, so the sun is taken whole and nothing of the loaded
    // light 1 is left.
    EXPECT_EQ(std::memcmp(&lights[1], &sun, sizeof(sun)), 0) << "the sun's record replaces light 1";
    const GfxLight &omni = lights.back();
    EXPECT_EQ(omni.type, GFX_LIGHT_TYPE_OMNI);
    EXPECT_EQ(omni.origin[0], 7.0f);
    EXPECT_EQ(omni.def, nullptr) << "no definition without a name";
    EXPECT_EQ(omni.coneControls[1], 0.0f) << "an omni light has no cone";

    // Old maps have the "no light" entry and the sun whatever the collision world holds.
    R_LoadPrimaryLights(14);
    // The collision world still holds eight lights here, so the 2 comes from the map version.
    EXPECT_EQ(s_world.primaryLightCount, 2u);
    EXPECT_EQ(s_world.sunPrimaryLightIndex, 1u);
}

// Map lights the renderer cannot place light nothing, and a cone that gives no spot shadow view
// (a spot of cosine 1, an omni light with the shadow flag and cosine 0) casts no shadow; a light
// just inside keeps both.
TEST_F(WorldLightsTest, PrimaryLightsOutOfRangeLightNothingAndConelessOnesCastNoShadow)
{
    BspLoadScope scope;
    // A light that asks for a shadow through flags1, so the outer cosine alone decides whether it
    // gets one.
    const auto shadowed = [](uint8_t type, float cosOuter) {
        ComPrimaryLight light = Light(type, 5, 6, 300);
        light.vecA[2] = -1.0f;
        light.flags1 = 1;
        light.coneCosOuter = cosOuter;
        return light;
    };
    // One light has an origin that is not a number, the other an infinite negative radius; they
    // are entries 5 and 6 of the list.
    ComPrimaryLight nowhere = Light(GFX_LIGHT_TYPE_OMNI, __builtin_nanf(""), 0, 50);
    ComPrimaryLight noRadius = Light(GFX_LIGHT_TYPE_OMNI, 0, 0, -__builtin_inff());
    std::vector<ComPrimaryLight> records = {Light(0, 0, 0, 0), Light(GFX_LIGHT_TYPE_DIR, 0, 0, 0),
                                            shadowed(GFX_LIGHT_TYPE_SPOT, 1.0f), shadowed(GFX_LIGHT_TYPE_OMNI, 0.0f),
                                            shadowed(GFX_LIGHT_TYPE_SPOT, 0.9999f), nowhere, noRadius};
    ComWorldLights com(records);
    R_LoadPrimaryLights(BSP_VERSION);
    rgp.world = &s_world;
    s_world.sunLight = nullptr;
    std::vector<GfxLight> lights(records.size());
    // The notices are looked for with the developer setting on; it goes back to 0 right after the
    // call.
    EngineEnv_SetInt("developer", 1);
    EnginePrintCapture prints;
    R_InitPrimaryLights(lights.data());
    EngineEnv_SetInt("developer", 0);
    // A cosine of 1 is a cone of no width, and a cosine of 0 a half angle of 90 degrees, whose
    // tangent has no finite value. Light 4 at 0.9999, about 0.8 degrees, still gives a view.
    EXPECT_EQ(lights[2].canUseShadowMap, 0);
    EXPECT_EQ(lights[3].canUseShadowMap, 0);
    EXPECT_EQ(lights[4].canUseShadowMap, 1);
    EXPECT_EQ(lights[4].radius, 300.0f);
    EXPECT_TRUE(prints.Saw("Primary light 2 casts no shadow: its cone gives no shadow view\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("Primary light 3 casts no shadow")) << prints.Text();
    for (const size_t i : {size_t(5), size_t(6)}) {
        // The bad values are replaced with zeros and not passed on, so no NaN reaches code that
        // reads the record later. The light keeps its index in the list.
        EXPECT_EQ(lights[i].radius, 0.0f) << i;
        EXPECT_EQ(lights[i].origin[0], 0.0f) << i;
        EXPECT_TRUE(prints.Saw("Primary light " + std::to_string(i) + " lights nothing")) << prints.Text();
    }
}

// Four primary lights: none, the sun, an omni light of radius 100 at the origin, a spot light at
// x = 500 shining down -x within 25 degrees and 300 units.
class WorldShadowGeometryTest : public WorldLightsTest {
protected:
    void SetUp() override
    {
        WorldLightsTest::SetUp();
        // Opened after the base SetUp and closed before the base TearDown; the shadow lists are
        // allocated while it is open.
        scope.emplace();
        caster.info.gameFlags = MTL_GAMEFLAG_CASTS_SHADOW;
        ownLight.info.gameFlags = MTL_GAMEFLAG_CASTS_SHADOW | MTL_GAMEFLAG_PRIMARY_LIGHT_ONLY;
        ComPrimaryLight spot = Light(GFX_LIGHT_TYPE_SPOT, 500, 0, 300);
        // vecA points against the beam: +x for a light that shines down -x.
        spot.vecA[0] = 1.0f;
        // The cosine 0.9 is a half angle of about 25.8 degrees.
        spot.coneCosExpanded = 0.9f;
        lights = {Light(0, 0, 0, 0), Light(GFX_LIGHT_TYPE_DIR, 0, 0, 0), Light(GFX_LIGHT_TYPE_OMNI, 0, 0, 100), spot};
    }
    // Adds a box 8 units wide in x and y and flat in z. Its place in the vector is the index the
    // lists hold, so the order of the calls matters.
    void AddSurface(const Material *material, float x, float y, uint8_t ownLightIndex = 0)
    {
        GfxSurface s{};
        s.material = const_cast<Material *>(material);
        s.primaryLightIndex = ownLightIndex;
        s.mins[0] = x - 4;
        s.maxs[0] = x + 4;
        s.mins[1] = y - 4;
        s.maxs[1] = y + 4;
        surfaces.push_back(s);
    }
    void AddModel(uint8_t light, uint32_t flags)
    {
        GfxStaticModelDrawInst inst{};
        inst.primaryLightIndex = light;
        inst.flags = flags;
        models.push_back(inst);
    }
    // The lists as they are built for the world; false with the error on a drop.
    bool Build()
    {
        // The collision world's lights are needed during the build alone; the results stay in
        // s_world after this scope ends, also when the build drops.
        ComWorldLights com(lights);
        s_world.primaryLightCount = uint32_t(lights.size());
        s_world.sunPrimaryLightIndex = 1;
        // geoms and regions have four entries, one for each light, so the lights vector must not
        // grow past that.
        s_world.shadowGeom = geoms;
        s_world.lightRegion = regions;
        brush.surfaceCount = uint32_t(surfaces.size());
        s_world.modelCount = 1;
        s_world.models = &brush;
        // The world only points into the vectors, and adding to them can move their storage.
        // Build() sets the pointers anew, so a test may add more and build again.
        s_world.dpvs.surfaces = surfaces.data();
        s_world.dpvs.smodelCount = uint32_t(models.size());
        s_world.dpvs.smodelDrawInsts = models.data();
        return !EngineEnv_Raises([] { R_AllocShadowGeometryArrayMemory(); });
    }
    // Copies a light's surface list so that it can be compared as a vector; a null list with a
    // count of 0 gives an empty one.
    static std::vector<uint16_t> Surfaces(uint32_t light)
    {
        const GfxShadowGeometry &g = s_world.shadowGeom[light];
        return std::vector<uint16_t>(g.sortedSurfIndex, g.sortedSurfIndex + g.surfaceCount);
    }
    static std::vector<uint16_t> Models(uint32_t light)
    {
        const GfxShadowGeometry &g = s_world.shadowGeom[light];
        return std::vector<uint16_t>(g.smodelIndex, g.smodelIndex + g.smodelCount);
    }

    void TearDown() override
    {
        // The world still points at the fixture's arrays here. The base TearDown releases it while
        // they are alive, since members are destroyed later.
        scope.reset();
        WorldLightsTest::TearDown();
    }

    std::optional<BspLoadScope> scope;
    // plain has no flags set, which makes it the material that casts no shadow.
    Material caster{}, ownLight{}, plain{};
    std::vector<ComPrimaryLight> lights;
    std::vector<GfxSurface> surfaces;
    std::vector<GfxStaticModelDrawInst> models;
    GfxShadowGeometry geoms[4] = {};
    GfxLightRegion regions[4] = {};
    GfxBrushModel brush{};
};

TEST_F(WorldShadowGeometryTest, EachLightListsTheCastersItReaches)
{
    // 10 units from the omni light of radius 100, but 490 from the spot, which reaches 300.
    AddSurface(&caster, 10, 0);        // 0: the omni light
    // On the spot's axis and 100 units from it, while 400 units from the omni light.
    AddSurface(&caster, 400, 0);       // 1: the spot light
    AddSurface(&plain, 10, 0);         // 2: casts no shadow
    AddSurface(&ownLight, 5000, 0, 3); // 3: its own light wherever it is
    // About 269 units from the spot and so within its 300, but some 68 degrees off the axis.
    AddSurface(&caster, 400, 250);     // 4: in the spot's reach, outside its cone
    AddModel(2, 0);
    AddModel(2, GFX_STATIC_MODEL_NO_SHADOW);
    AddModel(1, 0); // the sun's models have no list
    AddModel(3, 0);
    EnginePrintCapture prints;
    ASSERT_TRUE(Build()) << com_errorMessage;
    // Of the two surfaces at x = 10 only the one whose material casts shadows is listed.
    EXPECT_EQ(Surfaces(2), (std::vector<uint16_t>{0}));
    EXPECT_EQ(Surfaces(3), (std::vector<uint16_t>{1, 3}));
    EXPECT_EQ(Models(2), (std::vector<uint16_t>{0})) << "a model that casts no shadow is counted, not listed";
    // Model lists hold the index in the order of adding, so the last of the four models is 3.
    EXPECT_EQ(Models(3), (std::vector<uint16_t>{3}));
    for (uint32_t light : {0u, 1u}) {
        EXPECT_EQ(s_world.shadowGeom[light].surfaceCount, 0);
        EXPECT_EQ(s_world.shadowGeom[light].sortedSurfIndex, nullptr);
        EXPECT_EQ(s_world.shadowGeom[light].smodelIndex, nullptr);
    }
    // The sun's one model is counted for this message even though the sun gets no list of models.
    EXPECT_TRUE(prints.Saw("GFX: s_world.dpvs.smodelCount 4, s_world.shadowGeom[s_world.sunPrimaryLightIndex].smodelCount 1\n"));
    EXPECT_TRUE(prints.Saw("GFX: s_world.models[0].surfaceCount 5, s_world.shadowGeom[s_world.sunPrimaryLightIndex].surfaceCount 0\n"));
}

TEST_F(WorldShadowGeometryTest, LightRegionsAndBadModelLightsLimitTheLists)
{
    // Both boxes lie within the omni light's radius of 100, so without a hull both would be
    // listed.
    AddSurface(&caster, 10, 0);
    AddSurface(&caster, -50, 0);
    // The omni light's one hull reaches x from -20 to 20 about it.
    GfxLightRegionHull hull{};
    // The half sizes of 1000 keep the other directions from cutting anything; only the first, set
    // to 20 below, limits the region. The box from 6 to 14 is inside it and the one from -54 to
    // -46 outside.
    for (int k = 0; k < 9; ++k)
        hull.kdopHalfSize[k] = 1000.0f;
    hull.kdopHalfSize[0] = 20.0f;
    // The region only points to the hull, so the local has to outlive both builds of this test.
    regions[2] = {1, &hull};
    ASSERT_TRUE(Build()) << com_errorMessage;
    EXPECT_EQ(Surfaces(2), (std::vector<uint16_t>{0}));

    // With four lights the valid indices are 0 to 3, so 4 is the first bad one. The build drops
    // instead of reading past the lists.
    AddModel(4, 0);
    EXPECT_FALSE(Build());
    EXPECT_NE(std::string(com_errorMessage).find("static model 0 has primary light 4 of 4"), std::string::npos)
        << com_errorMessage;
}

} // namespace

namespace {

// A world and a registered renderer for the scene's light adds, put back with the definitions.
class SceneLightsScope {
public:
    // Saves the world pointer and the registered flag, then puts an empty world in place and
    // starts the scene with no added lights.
    SceneLightsScope() : m_savedWorld(rgp.world), m_savedRegistered(rg.registered)
    {
        rgp.world = &m_world;
        rg.registered = true;
        scene.addedLightCount = 0;
    }
    ~SceneLightsScope()
    {
        scene.addedLightCount = 0;
        // The definitions live on the load scope's hunk. The tests declare this object after that
        // scope, so it is destroyed first and the pointers are gone before the memory is.
        R_SetSceneLightDefs(nullptr, nullptr);
        rg.registered = m_savedRegistered;
        rgp.world = m_savedWorld;
    }
    SceneLightsScope(const SceneLightsScope &) = delete;
    SceneLightsScope &operator=(const SceneLightsScope &) = delete;

private:
    GfxWorld m_world{};
    GfxWorld *m_savedWorld;
    bool m_savedRegistered;
};

// The renderer's default light definition is "mrt": the scene's omni lights and flash light
// take it.
TEST_F(WorldLightsTest, TheDefaultLightDefinitionGoesToTheScenesOwnLights)
{
    BspLoadScope scope;
    // The two files differ in their sampler byte, so the check can tell by content as well as by
    // name which definition was taken.
    Write("lights/light_dynamic", std::string(1, '\x61'));
    Write("lights/mrt", std::string(1, '\x62'));
    R_InitDefaultLightDefs();
    SceneLightsScope lights;
    const float origin[3] = {0, 0, 0};
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    R_AddOmniLightToScene(origin, 10.0f, 1, 1, 1, 1);
    R_AddFlashLightToScene(origin, axis, 1.0f);
    // Stops the test before the loop reads entries that were not added.
    ASSERT_EQ(scene.addedLightCount.load(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(scene.addedLight[i].def, nullptr) << i;
        EXPECT_STREQ(scene.addedLight[i].def->name, "mrt") << i;
        EXPECT_EQ(scene.addedLight[i].def->attenuation.samplerState, 0x62) << i;
    }
}

} // namespace

namespace {

// The renderer's registration takes the default definition; without one (nothing registered yet)
// a flash light is not added instead of failing the definition's check.
TEST_F(WorldLightsTest, RegistrationGivesTheFlashLightItsDefinitionWithoutWhichItIsNotAdded)
{
    BspLoadScope scope;
    SceneLightsScope lights;
    // Starts without definitions, whatever an earlier registration left in the renderer.
    R_SetSceneLightDefs(nullptr, nullptr);
    const float origin[3] = {0, 0, 0};
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    R_AddFlashLightToScene(origin, axis, 1.0f);
    EXPECT_EQ(scene.addedLightCount.load(), 0);

    // The files must be there before the registration below, which loads the definitions.
    Write("lights/light_dynamic", std::string(1, '\x61'));
    Write("lights/mrt", std::string(1, '\x62'));
    GfxVidConfig config{};
    R_BeginRegistration(&config);
    R_AddFlashLightToScene(origin, axis, 1.0f);
    ASSERT_EQ(scene.addedLightCount.load(), 1);
    ASSERT_NE(scene.addedLight[0].def, nullptr);
    EXPECT_STREQ(scene.addedLight[0].def->name, "mrt");
    // SceneLightsScope does not cover r_glob, so the flag is cleared by hand for the tests that
    // follow.
    r_glob.startedRenderThread = false;
}

// A spot light's cookie view comes from its three axes (columns: right, up, forward) and its cone
// controls from its outer cone and the shadow view's depth range past the start radius.
TEST_F(WorldLightsTest, SceneSpotLightsGetTheirCookieViewAndConeControls)
{
    BspLoadScope scope;
    Write("lights/light_dynamic", std::string(1, '\x61'));
    Write("lights/mrt", std::string(1, '\x62'));
    R_InitDefaultLightDefs();
    SceneLightsScope lights;
    const float origin[3] = {10, 20, 30};
    // Looking along +y, left is -x, up is +z.
    const float axis[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    R_AddSpotLightToScene(origin, axis, 100.0f, 0.5f, 0.0f, 100.0f, 1, 1, 1, 1, nullptr);
    ASSERT_EQ(scene.addedLightCount.load(), 1);
    const GfxLight &light = scene.addedLight[0];
    // Each row here is one column of the matrix: right is the negated left axis (1, 0, 0), up is
    // (0, 0, 1) and forward is (0, 1, 0). Hence the swapped indices in the comparison.
    const float expectedColumns[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_FLOAT_EQ(light.cookieMatrix[row][column], expectedColumns[column][row]) << row << column;
    EXPECT_FLOAT_EQ(light.cookieMatrix[3][3], 1.0f);
    // The expected outer half angle has a tangent of 1, that is 45 degrees, with a cosine of about
    // 0.7071.
    const float cosOuter = std::cos(std::atan(1.0f));
    EXPECT_FLOAT_EQ(light.cosHalfFovOuter, cosOuter);
    EXPECT_FLOAT_EQ(light.coneControls[0], 1.0f);
    EXPECT_FLOAT_EQ(light.coneControls[1], 100.0f);
    // The scale is 1 / (1 - 0.7071), about 3.414, and the offset about -2.414: the ramp is 0 at
    // the outer cone and 1 on the axis.
    EXPECT_NEAR(light.coneControls[2] * cosOuter + light.coneControls[3], 0.0f, 1e-5f);
    EXPECT_NEAR(light.coneControls[2] + light.coneControls[3], 1.0f, 1e-5f);
}

} // namespace
