// Effect files registered by name from loose files: the input's first part is "fx/fuzz/a.efx",
// its second "fx/fuzz/b.efx", which the first may name; every fixture file lies beside them.
// "fuzz/a" is registered (read, parsed, converted or replaced by the default effect's copy),
// then its definition is walked as the effect system reads it: every element with its samples,
// visuals, trail and spot light, the random draws of its ranges, and the effects it names. Then
// both definitions are spawned into a fresh effect system (their first elements, trails, sounds
// and runner children through the spawn workers), updated and drawn over frames with a rewind
// (element set-up, quads, clouds, trails, models and lights into the renderer's code mesh),
// ended, killed and collected, and every pool must be empty again.
#include "fuzz_harness.h"
#include "scene_jobs.h"

#include <cstring>
#include <string>

#include "EffectsCore/fx_draw.h"
#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_placement.h"
#include "EffectsCore/fx_update.h"
#include "EffectsCore/fx_load.h"
#include "EffectsCore/fx_random.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_warn.h"
#include "qcommon/dvar.h"
#include "support/efx_fixtures.h"
#include "support/fx_update_doubles.h"
#include "support/files_test_support.h"
#include "universal/assertive.h"

namespace {

// Keeps the reads of a walk.
volatile float s_sink;

// The table goes with the hunk the definitions live on.
struct FuzzEffectTable {
    FuzzEffectTable() { FX_ClearLooseFileTable(); }
    ~FuzzEffectTable() { FX_ClearLooseFileTable(); }
};

bool Fuzz_InBlock(const FxEffectDef *def, const void *pointer, size_t size)
{
    const uint8_t *begin = reinterpret_cast<const uint8_t *>(def);
    const uint8_t *at = static_cast<const uint8_t *>(pointer);
    return at >= begin && at + size <= begin + def->totalSize;
}

float Fuzz_UseSamples(const FxElemDef &elem)
{
    float sum = 0.0f;
    for (int k = 0; k <= elem.velIntervalCount; ++k) {
        const FxElemVelStateSample &sample = elem.velSamples[k];
        for (int axis = 0; axis < 3; ++axis)
            sum += sample.local.totalDelta[axis] + sample.world.velocityAmplitude[axis];
    }
    if (elem.visStateIntervalCount) {
        ASSERT(elem.visSamples);
        for (int k = 0; k <= elem.visStateIntervalCount; ++k) {
            const FxElemVisStateSample &sample = elem.visSamples[k];
            sum += sample.base.size[0] + sample.amplitude.rotationTotal + sample.base.scale + sample.base.color[3];
        }
    }
    return sum;
}

float Fuzz_UseVisuals(const FxElemDef &elem)
{
    float sum = 0.0f;
    for (int v = 0; v < elem.visualCount; ++v) {
        if (elem.elemType == FX_ELEM_TYPE_DECAL) {
            for (const Material *material : elem.visuals.markArray[v].materials)
                sum += material->info.atlasRows;
            continue;
        }
        const FxElemVisuals visual = elem.visualCount > 1 ? elem.visuals.array[v] : elem.visuals.instance;
        if (elem.elemType <= FX_ELEM_TYPE_CLOUD)
            sum += visual.material->info.atlasColumns;
        else if (elem.elemType == FX_ELEM_TYPE_RUNNER)
            sum += static_cast<float>(strlen(visual.effectDef.handle->name));
        else if (elem.elemType == FX_ELEM_TYPE_SOUND)
            sum += static_cast<float>(strlen(visual.soundName));
    }
    return sum;
}

float Fuzz_UseExtended(const FxElemDef &elem)
{
    float sum = 0.0f;
    if (elem.elemType == FX_ELEM_TYPE_TRAIL) {
        const FxTrailDef *trail = elem.extended.trailDef;
        ASSERT(trail && trail->indCount % 2 == 0);
        for (int i = 0; i < trail->indCount; ++i) {
            ASSERT(trail->inds[i] < trail->vertCount);
            const FxTrailVertex &vertex = trail->verts[trail->inds[i]];
            sum += vertex.pos[0] + vertex.normal[1] + vertex.texCoord;
        }
    } else if (elem.elemType == FX_ELEM_TYPE_SPOT_LIGHT) {
        sum += elem.extended.spotLightDef->endRadius;
    }
    if (elem.spawnSound)
        sum += static_cast<float>(strlen(elem.spawnSound));
    return sum;
}

// Reads the definition as spawning and drawing will.
void Fuzz_UseEffect(const FxEffectDef *def)
{
    const int count = def->elemDefCountLooping + def->elemDefCountOneShot + def->elemDefCountEmission;
    ASSERT(Fuzz_InBlock(def, def->elemDefs, count * sizeof(FxElemDef)));
    ASSERT(Fuzz_InBlock(def, def->name, strlen(def->name) + 1));
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        const FxElemDef &elem = def->elemDefs[i];
        ASSERT(elem.elemType < FX_ELEM_TYPE_COUNT);
        ASSERT(elem.velIntervalCount >= 1);
        const int row = (i * 37) % FX_RANDOM_TABLE_SIZE;
        sum += FX_RandomInRange(row, FXRAND_ORIGIN_X, &elem.spawnOrigin[0]);
        sum += static_cast<float>(FX_RandomIntInRange(row, FXRAND_LIFE_SPAN, &elem.lifeSpanMsec));
        if (i >= def->elemDefCountLooping)
            sum += static_cast<float>(FX_RandomIntInRange(row, FXRAND_SPAWN_COUNT, &elem.spawn.countRange));
        sum += Fuzz_UseSamples(elem) + Fuzz_UseVisuals(elem) + Fuzz_UseExtended(elem);
        for (const FxEffectDefRef *link : {&elem.effectOnImpact, &elem.effectOnDeath, &elem.effectEmitted, &elem.effectAttached}) {
            if (link->handle)
                sum += static_cast<float>(link->handle->totalSize);
        }
    }
    s_sink = sum;
}

// Spawns, ends and collects the definitions' effects; the system is started and shut down around.
struct FuzzEffectSystem {
    FuzzEffectSystem() { FX_InitSystem(0); }
    ~FuzzEffectSystem()
    {
        FX_WaitForFxSpawnWorkers(0);
        FX_ShutdownSystem(0);
    }
    // Colliding elements meet a floor.
    FxFloorWorld floor;
};

// One view of the frame drawn from the origin into the renderer's code mesh.
void Fuzz_DrawFrame()
{
    static const FxCameraParams params = {{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1.0f, 0.75f, 0.0f};
    static const FxGenerateView view = {{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1.0f, 0.75f};
    FX_SetCamera(0, &params);
    // The renderer's frame takes the effects' models into its scene.
    R_ShutdownScene();
    rg.registered = rg.inFrame = true;
    R_BeginCodeMeshFrame();
    FX_AddNonSpriteDrawSurfs(FX_GetSystem(0), 0, false);
    FX_QueueDrawEffects(0, 0, &view);
    FX_WaitForFXDrawWorkers();
    rg.registered = rg.inFrame = false;
}

void Fuzz_SpawnEffects(FxEffectDef *a, FxEffectDef *b)
{
    static const float axis[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    const float origin[3] = {10.0f, 20.0f, 30.0f};
    FxSystem *system = FX_GetSystem(0);
    const FxUniqueHandle kept[2] = {
        FX_SpawnEffectWithMarkEntity(0, a, 0, origin, axis, ENTITYNUM_NONE, false, -1),
        FX_SpawnEffectWithMarkEntity(0, b, 50, origin, axis, 5, true, -1),
    };
    FX_SpawnOrientedEffect(0, a, 100, origin, axis);
    FxSpawnRequest request;
    FX_InitSpawnParams(&request, 0, b, 200);
    request.quat[3] = 1.0f;
    request.owner = kept[0];
    if (FX_GetClientEffectByUniqueHandle(0, kept[0]))
        FX_QueueSpawnRequest(system, &request);
    FX_WaitForFxSpawnWorkers(0);
    // The definitions drive motion, collision, emission and looping: a few frames, a rewind, more.
    for (int frame = 1; frame <= 12; ++frame) {
        const int msec = (frame == 7 ? 3 : frame) * 40 + (frame > 7 ? 2000 : 0);
        if (frame == 7)
            FX_RewindTo(0, msec);
        FxTest_RunFrame(msec);
        Fuzz_DrawFrame();
    }
    FX_ProcessActionsPPU(system);
    FX_ThroughWithEffectHandle(0, kept[0], false);
    FX_ThroughWithEffectHandle(0, kept[1], true);
    FX_KillAllEffects(0);
    FX_RunGarbageCollection(system);
    FX_ProcessActionsPPU(system);
    const FxSystemShared *shared = system->shared;
    ASSERT(shared->firstActiveEffect.load() == shared->firstFreeEffect.load());
    ASSERT(shared->activeElemCount.load() == 0 && shared->activeTrailElemCount.load() == 0);
    ASSERT(shared->activeTrailCount.load() == 0 && shared->activeSpotLightElemCount.load() == 0);
    ASSERT(system->uniqueHandleDb->usedCount.load() == 0);
}

} // namespace

void Fuzz_Init()
{
    EfxFixtures_WriteAll(Fuzz_StartFileSystem(true));
    EfxFixtures_LinkAssets();
    R_RegisterDvars();
    if (!r_warningRepeatDelay)
        R_RegisterWarnDvars();
    Fuzz_StartSceneJobs();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.empty())
        return;
    Fuzz_WriteFile("main_shared/fx/fuzz/a.efx", parts[0].data(), parts[0].size());
    const FuzzBytes none;
    const FuzzBytes &second = parts.size() > 1 ? parts[1] : none;
    Fuzz_WriteFile("main_shared/fx/fuzz/b.efx", second.data(), second.size());

    FuzzHunk hunk;
    FuzzEffectTable table;
    FxEffectDef *a = FX_Register("fuzz/a");
    FxEffectDef *b = FX_Register("fuzz/b");
    Fuzz_UseEffect(a);
    Fuzz_UseEffect(b);
    FuzzEffectSystem effects;
    Fuzz_SpawnEffects(a, b);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (const EfxFixture &fixture : EfxFixtures())
        seeds.push_back(Fuzz_Join({Fuzz_Bytes(fixture.text), Fuzz_Bytes("")}));
    const std::string runner =
        EfxOneSegment(EfxDrawnSegment("run", "runner", EfxNames({"fuzz/b"})).Field("emission", "\"fuzz/b\""));
    const std::string burst = EfxFile()
                                  .Segment(EfxDrawnSegment("spark", "billboardSprite", EfxNames({kEfxPlainMaterial})))
                                  .Segment(EfxDrawnSegment("mark", "decal", EfxNames({kEfxMark})))
                                  .Text();
    seeds.push_back(Fuzz_Join({Fuzz_Bytes(runner), Fuzz_Bytes(burst)}));
    return seeds;
}
