#include "demo/demo_commands.h"

#include "demo/demo.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "universal/q_shared.h"

namespace {
cmd_function_t Demo_Stop_f_VAR;
cmd_function_t Demo_SetLagFlag_f_VAR;
cmd_function_t Demo_ClearRenderFlag_f_VAR;

const char *const LAG_FLAG_USAGE = "demo_setlagflag usage: demo_setlagflag <low/med/high>\n";

void Demo_Stop_f()
{
    if (Demo_IsIdle()) {
        Com_PrintError(CON_CHANNEL_CLIENT, "We are not recording/playing a demo.\n");
        return;
    }
    Demo_Stop(0);
}

// 0 for a word that names no flag.
int Demo_LagFlagForWord(const char *word)
{
    const struct {
        const char *word;
        int flag;
    } words[] = {{"low", DEMO_LAG_FLAG_LOW}, {"med", DEMO_LAG_FLAG_MED}, {"high", DEMO_LAG_FLAG_HIGH}};
    for (const auto &entry : words) {
        if (!I_stricmp(word, entry.word))
            return entry.flag;
    }
    return 0;
}

void Demo_SetLagFlag_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_SYSTEM, "%s", LAG_FLAG_USAGE);
        return;
    }
    if (!Demo_IsRecording()) {
        Com_PrintError(CON_CHANNEL_SYSTEM,
                       "DEMO: Could not set the lag flag since a demo is not being recorded currently.\n");
        return;
    }
    const char *word = Cmd_Argv(1);
    const int flag = Demo_LagFlagForWord(word);
    if (!flag) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Could not set lag flag. Invalid input parameter %s. %s", word,
                       LAG_FLAG_USAGE);
        return;
    }
    Demo_SetLagFlag(flag);
}

void Demo_ClearRenderFlag_f()
{
    demo.playMode &= static_cast<uint8_t>(~DEMO_PLAY_MODE_RENDER_MOVIE);
}
} // namespace

void Demo_RegisterCommands()
{
    // The client start-up runs again after a restart; its commands stay registered.
    if (Cmd_FindCommand("demo_stop"))
        return;
    Cmd_AddCommand("demo_stop", Demo_Stop_f, &Demo_Stop_f_VAR);
    Cmd_AddCommand("demo_setlagflag", Demo_SetLagFlag_f, &Demo_SetLagFlag_f_VAR);
    Cmd_AddCommand("demo_clearrenderflag", Demo_ClearRenderFlag_f, &Demo_ClearRenderFlag_f_VAR);
}
