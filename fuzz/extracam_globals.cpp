// A zone stream holding the level's global settings, wrapped in a fast file and loaded as a zone;
// the extra camera then starts from its settings (heap, targets) as a level load does, and shuts
// down again.
#include <cstring>

#include "fastfile_load.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_extracam.h"
#include "gfx_d3d/r_rendertarget.h"
#include "qcommon/dvar.h"
#include "support/zone_asset_writer.h"

void Fuzz_Init()
{
    Fuzz_InitFastFiles();
    R_RegisterDvars();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FastFileWriter writer;
    writer.level = 0;
    writer.blockRawSize = 32000;
    const FuzzBytes file = writer.Write(FuzzBytes(input, input + size));
    Fuzz_LoadFastFileThen(file.data(), file.size(), [] {
        // The settings are looked up while assets come from fast files.
        const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
        const bool wasFastFile = !useFastFile || Dvar_GetBool(useFastFile);
        if (useFastFile)
            Dvar_SetBool(useFastFile, true);
        // The zone's own memory is open at the low end; the camera's heap takes the high end.
        R_ExtraCamInit(PHYS_ALLOC_HIGH);
        if (R_ExtraCamIsAvailable() && gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].width != R_ExtraCamGetWidth(false))
            __builtin_trap();
        R_ExtraCamShutdown();
        if (useFastFile)
            Dvar_SetBool(useFastFile, wasFastFile);
    });
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (const int32_t config : {0, 1, 2, 7}) {
        ZoneAsset globals = ZoneAsset_Minimal(ASSET_TYPE_XGLOBALS, "xGlobalsSingleton");
        std::memcpy(globals.record.data() + offsetof(XGlobals, body), &config, sizeof(config));
        seeds.push_back(ZoneStream_Build({}, {}, {globals}));
    }
    return seeds;
}
