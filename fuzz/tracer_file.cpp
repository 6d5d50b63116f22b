// A tracer file as its loader reads it: the identifier, then the key/value text, with the size
// and character checks, the key table, the type handler and the validation.
#include "fuzz_harness.h"

#include <cstring>
#include <string>

#include "ragdoll/tracer.h"
#include "support/engine_env.h"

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
