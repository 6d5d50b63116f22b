// Vision-set files through the client game's loader on the local-client harness, then the modes
// fading between them frame by frame and the view copying the result into the scene.
#include "fuzz_harness.h"

#include <string>

#include "cgame/cg_configstrings.h"
#include "cgame/cg_main.h"
#include "cgame/cg_visionsets.h"
#include "support/cg_harness.h"

void Fuzz_Init()
{
}

// Parts: the text of "vision/a.vision", of "vision/b.vision", then of config string 1060.
void Fuzz_One(const uint8_t *input, size_t size)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    const char *const files[] = {"main_shared/vision/a.vision", "main_shared/vision/b.vision"};
    int i = 0;
    std::string configString = "b 1000";
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        const std::string text(part.begin(), part.end());
        if (i < 2)
            harness.WriteFile(files[i], text);
        else
            configString = text;
        if (++i > 2)
            break;
    }
    cgameGlob->time = 100;
    CG_VisionSetInit(0);
    CG_SetVisionSetImmediate(0, VISIONSETMODE_NAKED, "a");
    harness.SetConfigString(CS_VISION_NAKED, configString);
    CG_VisionSetConfigStringModified(0, CS_VISION_NAKED);
    CG_SetVisionSet(0, VISIONSETMODE_NIGHT, VISIONSETLERP_BACKFORTH_SMOOTH, "b", 500);
    CG_SetVisionSetCustom(0, VISIONSETMODE_LASTSTAND, VISIONSETLERP_CUSTOM_VALUE, "a", "b", 0.3f);
    cgameGlob->predictedPlayerState.visionSetLerpRatio = 0.7f;
    for (int frame = 0; frame < 8; ++frame) {
        cgameGlob->time += 200;
        CG_UpdateVisionSets(0);
        CG_ApplyVisionSet(0, frame & 1);
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Join({Fuzz_Bytes("r_filmEnable 1\nvc_LIB \"0.1 0.2 0.3 0.4\"\nr_filmLut 2\n"),
                   Fuzz_Bytes("vc_LIB \"1 1 1 1\"\nr_filmLut 5\n"), Fuzz_Bytes("b 1000")}),
        Fuzz_Join({Fuzz_Bytes("vc_LIB \"1 2 3\"\nno_such 4\nr_filmLut 3\n"), Fuzz_Bytes("r_filmLut nan\n"),
                   Fuzz_Bytes("a -5")}),
    };
}
