// A tracer file as its loader reads it: the identifier, then the key/value text, with the size
// and character checks, the key table, the type handler and the validation; then the use: the
// shot counter, the flight of the tracer's local entity and its beam. The live update writes the
// same record without the loader's checks, so the use also runs on a record that failed them
// (given a material when it has none, so that the other values reach the flight).
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "EffectsCore/fx_beam.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_localents.h"
#include "gfx_d3d/r_material.h"
#include "ragdoll/tracer.h"
#include "support/engine_env.h"

namespace {

void Fuzz_FlyTracer(const TracerDef *tracer)
{
    centity_t shooter = {};
    for (int shot = 0; shot < 3; ++shot)
        Tracer_CountShot(&shooter, tracer);
    const float start[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {1500.0f, 20.0f, -10.0f};
    localEntity_t *le = Tracer_Launch(0, start, end, nullptr, BG_MakeWeapon(0), tracer);
    if (!le)
        return;
    const float head[3] = {900.0f, 12.0f, -6.0f};
    for (const float fade : {1.0f, 0.5f, 0.0f}) {
        FxBeam beam;
        Tracer_BuildBeam(start, head, &le->tracer, 1, fade, tracer->type == TRACER_TYPE_SMOKE, &beam);
    }
}

} // namespace

void Fuzz_Init()
{
    EngineEnv_InitHunk();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzHunk hunk;
    TracerDef tracer;
    memset(&tracer, 0, sizeof(tracer));
    Tracer_ParseFileBuffer("tracer/fuzz", reinterpret_cast<const char *>(input), static_cast<int>(size), &tracer);
    Fuzz_FlyTracer(&tracer);
    static Material s_material = {};
    if (!tracer.material) {
        tracer.material = &s_material;
        Fuzz_FlyTracer(&tracer);
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes("TRACER\\type\\Laser\\material\\tracer_default\\drawInterval\\3\\speed\\7500\\beamLength\\160"
                   "\\beamWidth\\2\\screwRadius\\0.5\\screwDist\\10\\colorR0\\1\\colorA4\\0.5\\colorR5\\1"),
        Fuzz_Bytes("TRACER\\type\\smoke\\fadeTime\\2\\fadeScale\\3\\texRepeatRate\\0.1"),
        Fuzz_Bytes("TRACER"),
        Fuzz_Bytes("TRACER\\type\\sparkle"),
    };
}
