// The level-hunk usage file as the client reads it at a map's start and rewrites it with
// "updatehunkusage": the expected usage of a map, then the update (a corrupt file is a drop)
// and the file it leaves read back.
#include "fuzz_harness.h"

#include <string>

#include "client/cl_cgame_mp.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "universal/q_shared.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"

static FilesTestFileSystem *s_files;
static volatile int s_sink;

void Fuzz_Init()
{
    s_files = new FilesTestFileSystem;
    FilesTestFsOptions options;
    options.looseFiles = true;
    s_files->Prepare(options);
    s_files->Write("main/keep.txt", "");
    s_files->Start();
    // A development layout serves the loose file from the game folder.
    if (const dvar_t *devDir = Dvar_FindByName("fs_usedevdir")) {
        EngineEnv_SetDvar(devDir, 1);
        FS_Restart(0);
    }
    I_strlcpy(cl_clientMapFileName, "maps/mp/mp_a.d3dbsp", sizeof(cl_clientMapFileName));
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FS_WriteFile("hunkusage.dat", input, static_cast<int>(size));
    CL_SetExpectedHunkUsage("maps/mp/mp_a.d3dbsp");
    s_sink = CL_GetExpectedHunkUsage();
    EngineEnv_Raises([] { CL_UpdateLevelHunkUsage(); });
    EngineEnv_ClearPendingError();
    void *buffer = nullptr;
    const int length = FS_ReadFile("hunkusage.dat", &buffer);
    if (buffer) {
        s_sink = length;
        FS_FreeFile(buffer);
    }
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {Fuzz_Bytes("maps/mp/mp_b.d3dbsp 500\nmaps/mp/mp_a.d3dbsp 1234\n"), Fuzz_Bytes("maps/mp/mp_b.d3dbsp"),
            Fuzz_Bytes("\"maps/mp/mp_a.d3dbsp\" 7 // note\n")};
}
