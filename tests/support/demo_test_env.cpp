/*
 * Prepares and clears the process-wide demo state that tests share. Each reset first makes sure
 * the one-time setup has run, then clears the demo record, stream, download buffer and changed
 * dvars, so that tests can follow one another in one process. Loading a film replaces the download
 * buffer and opens it; console lines run with their output captured.
 */
#include "support/demo_test_env.h"

#include <cstring>
#include <mutex>

#include "ddl/ddl_runtime.h"
#include "demo/demo.h"
#include "demo/demo_commands.h"
#include "demo/demo_download.h"
#include "demo/demo_dvars.h"
#include "demo/demo_file.h"
#include "demo/demo_stream.h"
#include "qcommon/common.h"
#include "live/live_comerror.h"
#include "qcommon/cmd.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/gametype_settings_ddl.h"
#include "win32/win_identity.h"

namespace {
void ResetDvar(const dvar_t *dvar, void *)
{
    const char *name = Dvar_GetName(dvar);
    // Touches only dvars whose name begins with "demo" and whose displayed value differs from the
    // displayed default.
    if (!std::strncmp(name, "demo", 4) && std::strcmp(Dvar_DisplayableValue(dvar), Dvar_DisplayableResetValue(dvar)))
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
}

template <class Fn> void InConfigBlock(Fn &&fn)
{
    // The block is open just for the call, so that config-only dvars accept the write.
    Dvar_SetConfigBlockOpen(true);
    fn();
    Dvar_SetConfigBlockOpen(false);
}
} // namespace

void DemoTestEnv_SetBool(const dvar_t *dvar, bool value)
{
    InConfigBlock([&] { Dvar_SetBool(dvar, value); });
}

void DemoTestEnv_SetInt(const dvar_t *dvar, int value)
{
    InConfigBlock([&] { Dvar_SetInt(dvar, value); });
}

void DemoTestEnv_SetFloat(const dvar_t *dvar, float value)
{
    InConfigBlock([&] { Dvar_SetFloat(dvar, value); });
}

void DemoTestEnv_Init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        EngineEnv_InitHunk();
        GametypeSettingsTest_Install();
        Demo_RegisterDvars();
        Demo_RegisterCommands();
        Demo_InitFileHandler();
        // The start-up of the stats layer makes the events the recording and its upload meet at.
        DDL_Init();
    });
}

void DemoTestEnv_Reset()
{
    DemoTestEnv_Init();
    Demo_Reset();
    Demo_ResetStream();
    Demo_ResetDownload();
    Com_SetTimeScale(1.0f);
    Live_ClearQueuedComError();
    if (Demo_GetDownloadBuffer())
        Demo_FreeDownloadBuffer();
    InConfigBlock([] { Dvar_ForEach(ResetDvar, nullptr); });
    sys_clientPlatform = CLIENT_PLATFORM_PC;
    sSessionModeState = 0;
    sGameModeState = 0;
}

void DemoTestEnv_LoadMemoryFile(const std::vector<uint8_t> &bytes)
{
    Dvar_SetBool(demo_usefilesystem, false);
    if (Demo_GetDownloadBuffer())
        Demo_FreeDownloadBuffer();
    // An empty film still gets a one-byte buffer, so there is an allocation to open; the copy is
    // skipped, as an empty vector's data() may be null.
    Demo_AllocDownloadBuffer(bytes.empty() ? 1 : static_cast<int>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(Demo_GetDownloadBuffer(), bytes.data(), bytes.size());
    demo.file = Demo_OpenForRead("t.demo", true);
}

std::string DemoTestEnv_RunCommand(const std::string &line)
{
    EnginePrintCapture prints;
    Cmd_PushArgs(line.c_str());
    // An unknown command runs nothing. A raised drop error is caught here, so the pushed arguments
    // are still popped.
    if (cmd_function_t *cmd = Cmd_FindCommand(Cmd_Argv(0)))
        EngineEnv_Raises([cmd] { cmd->function(); });
    Cmd_PopArgs();
    return prints.Text();
}
