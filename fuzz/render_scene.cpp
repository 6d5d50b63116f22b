// A renderer scene built from hostile light and model records: the room map's render world
// with its static models, loaded once, takes the input's primary-light records as a map's
// lights reach the renderer (the renderer's copies of them made again), then camera frames from
// its first cell with the omni, spot and flash lights the input adds to the scene: the view's
// dynamic lights chosen from the added ones (a limit of one to four from the input), the spot
// shadows chosen among the map's lights, the static models culled and drawn at their levels of
// detail in the light of both.
// Parts by their first byte: 'L' a map light record (over a plain spot light), 'O' an omni light
// (origin, radius, colour, intensity), 'S' a spot light (origin, axis, radius, inner fraction,
// start and end radius, colour, intensity), 'F' the flashlight (range, start and end radius,
// inner fraction, origin), 'V' the light limit and a step of the eye; the bytes after the
// letter lie over the record.
#include "gfx_world_frame.h"

#include <algorithm>
#include <string>

#include "gfx_d3d/r_dlight_shadow.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_light.h"
#include "gfx_d3d/r_primarylights.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_bsp.h"
#include "qcommon/dvar_table.h"

namespace {

constexpr int kMapLights = 4;
constexpr int kMaxAdds = 24;

struct OmniRecord {
    float origin[3];
    float radius;
    float color[3];
    float intensity;
};

struct SpotRecord {
    float origin[3];
    float axis[3][3];
    float radius;
    float fovInnerFraction;
    float startRadius;
    float endRadius;
    float color[3];
    float intensity;
};

struct FlashRecord {
    float range;
    float startRadius;
    float endRadius;
    float fovInnerFraction;
    float origin[3];
};

struct ViewRecord {
    uint8_t lightLimit;
    float eyeStep[3];
};

// A plain shadowing spot light over the room's floor, in the map file's record or the loaded one.
template <class Light> Light SpotLightRecord()
{
    Light light = {};
    light.type = GFX_LIGHT_TYPE_SPOT;
    light.flags1 = 1;
    light.vecA[2] = -1.0f;
    light.vecB[2] = 64.0f;
    light.vecC[0] = light.vecC[1] = light.vecC[2] = 1.0f;
    light.radius = 300.0f;
    light.coneCosOuter = 0.7f;
    light.coneCosInner = 0.9f;
    light.rotationLimit = 1.0f;
    return light;
}

void AddLights(const std::vector<FuzzBytes> &parts)
{
    int adds = 0;
    for (const FuzzBytes &part : parts) {
        if (part.empty() || adds >= kMaxAdds)
            continue;
        switch (part[0]) {
        case 'O': {
            OmniRecord o = {{0, 0, 32}, 200, {1, 1, 1}, 1};
            Fuzz_Overlay(&o, part);
            R_AddOmniLightToScene(o.origin, o.radius, o.color[0], o.color[1], o.color[2], o.intensity);
            ++adds;
            break;
        }
        case 'S': {
            SpotRecord s = {{0, 0, 32}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, 300, 0.5f, 10, 110, {1, 1, 1}, 1};
            Fuzz_Overlay(&s, part);
            R_AddSpotLightToScene(s.origin, s.axis, s.radius, s.fovInnerFraction, s.startRadius, s.endRadius,
                                  s.color[0], s.color[1], s.color[2], s.intensity, nullptr);
            ++adds;
            break;
        }
        case 'F': {
            FlashRecord f = {700, 5, 200, 0.5f, {0, 0, 40}};
            Fuzz_Overlay(&f, part);
            Dvar_SetFloat(r_flashLightRange, f.range);
            Dvar_SetFloat(r_flashLightStartRadius, f.startRadius);
            Dvar_SetFloat(r_flashLightEndRadius, f.endRadius);
            Dvar_SetFloat(r_flashLightFovInnerFraction, f.fovInnerFraction);
            const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            R_AddFlashLightToScene(f.origin, axis, 1.0f);
            ++adds;
            break;
        }
        default:
            break;
        }
    }
}

// Two frames, the second a step of the eye on, so that the shadow choice runs with a history.
void RenderScene(const GfxWorld *world, const std::vector<FuzzBytes> &parts)
{
    ViewRecord view = {4, {16, 0, 0}};
    for (const FuzzBytes &part : parts) {
        if (!part.empty() && part[0] == 'V')
            Fuzz_Overlay(&view, part);
    }
    Dvar_SetInt(r_dlightLimit, 1 + view.lightLimit % 4);
    float step[3];
    for (int k = 0; k < 3; ++k)
        step[k] = std::isfinite(view.eyeStep[k]) ? std::clamp(view.eyeStep[k], -64.0f, 64.0f) : 0.0f;
    for (int frame = 0; frame < 2; ++frame) {
        GfxWorldFuzz_BeginFrame();
        AddLights(parts);
        refdef_t refdef = GfxWorldFuzz_CellView(world->cells[0], frame ? step : nullptr, 50 * frame);
        GfxViewParms *vp = R_SetupViewParms(&refdef);
        R_SetSunShadowsAllowed(true);
        R_SetupVisibilityEarly(vp, 65, true);
        R_RenderScene(&refdef, vp, vp);
        R_SetSunShadowsAllowed(false);
        GfxWorldFuzz_EndFrame();
    }
    Dvar_Reset(r_dlightLimit, DVAR_SOURCE_INTERNAL);
    for (const dvar_t *dvar : {r_flashLightRange, r_flashLightStartRadius, r_flashLightEndRadius,
                               r_flashLightFovInnerFraction})
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
}

// The room with a floor, two plain spot lights after the two every map has, and static models.
std::vector<uint8_t> RoomImage()
{
    BspMapBuilder map = BspMapBuilder::Room();
    for (int i = 0; i < kMapLights; ++i)
        map.AddPrimaryLight(SpotLightRecord<DiskPrimaryLight>());
    const int floor = map.AddMaterial("floor", 0, 0x2001);
    GfxWorldWriter world;
    world.AddQuad(floor, 0, 0, 64, 64, 0, 3.5f, 1.0f);
    world.AddQuad(floor, 64, 0, 128, 64);
    world.layers.assign(64, 0);
    GfxWorldFuzz_AddTwoCells(map, &world);
    for (size_t i = 0; i < map.leafs.size(); ++i)
        map.leafs[i].rendererData[0] = uint8_t(i);
    for (int i = 0; i < 4; ++i)
        map.entities += "{\n\"classname\" \"misc_model\"\n\"model\" \"xmodel/twobone\"\n\"origin\" \"10 " +
                        std::to_string(8 * i) + " 1\"\n\"smid\" \"" + std::to_string(i + 1) + "\"\n}\n";
    return GfxWorldImage(map, world);
}

// The room's world, loaded once: its outdoor image alone takes a trace for each of its texels.
struct RoomWorld {
    BspLoadScope scope;
    WorldGuard guard;
    GfxWorld *world = nullptr;
};
RoomWorld *s_room;

// The input's map-light records over the map's own (past the first two), made the renderer's as
// a loaded map's lights are; the map's own come back when the input is done.
struct InputMapLights {
    explicit InputMapLights(const std::vector<FuzzBytes> &parts)
        : m_saved(comWorld.primaryLights), m_lights(comWorld.primaryLights, comWorld.primaryLights + comWorld.primaryLightCount)
    {
        size_t next = 2;
        for (const FuzzBytes &part : parts) {
            if (part.empty() || part[0] != 'L' || next >= m_lights.size())
                continue;
            // The definition's name is the loader's string, not a value of the record.
            const char *defName = m_lights[next].defName;
            Fuzz_Overlay(&m_lights[next], part);
            m_lights[next++].defName = defName;
        }
        comWorld.primaryLights = m_lights.data();
        R_PrimaryLightsWorldLoaded();
    }
    ~InputMapLights()
    {
        comWorld.primaryLights = m_saved;
        R_PrimaryLightsWorldLoaded();
    }
    InputMapLights(const InputMapLights &) = delete;
    InputMapLights &operator=(const InputMapLights &) = delete;

    ComPrimaryLight *m_saved;
    std::vector<ComPrimaryLight> m_lights;
};

template <class T> FuzzBytes Record(char letter, const T &record)
{
    FuzzBytes part = {static_cast<uint8_t>(letter)};
    const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
    part.insert(part.end(), bytes, bytes + sizeof(T));
    return part;
}

} // namespace

void Fuzz_Init()
{
    GfxWorldFuzz_InitFrames();
    s_room = new RoomWorld;
    s_room->scope.LoadMap(RoomImage());
    s_room->world = R_LoadWorldInternal(BspLoadScope::kName);
    rgp.world = s_room->world;
    // The definitions the scene's own lights take, as the renderer's start registers them.
    R_InitDefaultLightDefs();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (!GfxWorldFuzz_HasCellView(s_room->world))
        return;
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    const InputMapLights lights(parts);
    RenderScene(s_room->world, parts);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const ComPrimaryLight spot = SpotLightRecord<ComPrimaryLight>();
    ComPrimaryLight omni = spot;
    omni.type = GFX_LIGHT_TYPE_OMNI;
    omni.vecB[0] = 40.0f;
    const OmniRecord near = {{10, 0, 32}, 150, {1, 0.5f, 0.2f}, 1};
    const OmniRecord far = {{200, 40, 32}, 300, {0.2f, 0.5f, 1}, 2};
    const SpotRecord cone = {{0, 0, 48}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, 300, 0.5f, 10, 110, {1, 1, 1}, 1};
    const FlashRecord flash = {700, 5, 200, 0.5f, {0, 0, 40}};
    const ViewRecord view = {0, {16, 0, 0}};
    return {
        Fuzz_Join({Record('L', spot), Record('L', omni), Record('O', near), Record('O', far), Record('O', near),
                   Record('S', cone), Record('F', flash), Record('V', view)}),
        Fuzz_Join({Record('L', spot), Record('S', cone), Record('S', cone), Record('O', far)}),
    };
}
