// A map's ".sun" file as the world load reads it into the sun dvars and the world's sun record,
// then one frame of the sun drawn from that record over the null device: its occlusion query,
// flare, blind and glare.
#include "fuzz_backend.h"
#include "fuzz_harness.h"

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_occlusion.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_sun.h"
#include "gfx_d3d/rb_tess.h"
#include "qcommon/dvar.h"

namespace {

GfxWorld *s_world;
GfxBackEndData s_data;
GfxViewParms s_view;

} // namespace

void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
    Fuzz_StartNullBackEnd(&s_data);
    // The materials a sun file names most often, and the blind quad's.
    for (const char *name : {"sun", "sun_flare", "$glare_blind", "$default"})
        Fuzz_AddUnlitMaterial(name);
    s_world = new GfxWorld{};
    rgp.world = s_world;
    R_CreateOcclusionQueries();
    for (int i = 0; i < 4; ++i)
        s_view.viewProjectionMatrix[i][i] = 1.0f;
    s_view.viewProjectionMatrix[0][3] = 1.0f;
    s_view.axis[0][0] = 1.0f;
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    Fuzz_WriteFile("main_shared/sun/fuzz.sun", data, size);
    *s_world = GfxWorld{};
    R_LoadSunFile("fuzz", &s_world->sun);
    R_InitSunFlareState();
    s_data.dynamicVb.used = 0;
    s_data.dynamicIb.used = 0;
    RB_InitBackendCmdBufState(dx.context, &s_data);
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &gfxCmdBufInput, 0);
    gfxCmdBufSourceState.viewParms3D = &s_view;
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetRenderTarget({&gfxCmdBufSourceState, &gfxCmdBufState}, R_RENDERTARGET_FRAME_BUFFER);
    GfxViewInfo view = {};
    for (int frame = 0; frame < 3; ++frame) {
        view.sceneTime = 1000 + 16 * frame;
        RB_DrawSun(0);
        RB_DrawSunPostEffects(&view, 0, 1.0f);
    }
    R_ShutdownCmdBufState(&gfxCmdBufState);
    tess.indexCount = tess.vertexCount = 0;
    R_ReleaseStateObjectCaches();
    R_ReleaseSamplerStates();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {Fuzz_Bytes("r_sunflare_max_angle 4\n"),
            Fuzz_Bytes("r_sunsprite_shader sun\nr_sunflare_shader \"sun_flare\"\nr_sunflare_min_size 10\n"
                       "r_sunblind_fadein 0\nr_sunglare_max_lighten 1\nr_sun_fx_position 10 20 0\nr_unknown 1\n")};
}
