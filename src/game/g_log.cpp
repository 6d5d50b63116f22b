/*
 * Writes the match log through the handle in level.logFile, where zero means that no log is open
 * and lines are dropped. Opening stores the handle and writes the header lines; closing writes the
 * footer, closes the file and zeroes the handle. In between, each message is formatted, given its
 * time prefix and written in one call.
 */
#include "game/g_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/g_dvars.h"
#include "game/g_local.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "server/sv_init.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"

static const char s_separator[] = "------------------------------------------------------------\n";

static void G_WriteLog(const char *text)
{
    FS_Write(text, static_cast<int>(std::strlen(text)), level.logFile);
}

// With the seconds dvar off or not yet registered, level time 754321 gives 754 seconds, minutes 12
// and rest 34, so the prefix is " 12:34". Splitting rest into tens and units keeps the leading
// zero: 5 prints as "05".
void G_FormatLogLine(char *out, int outSize, int levelTime, const char *message)
{
    if (g_logTimeStampInSeconds && Dvar_GetBool(g_logTimeStampInSeconds)) {
        I_snprintf(out, outSize, "%d %s", static_cast<int>(Com_RealTime(nullptr, false)), message);
        return;
    }
    const int seconds = levelTime / 1000;
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    I_snprintf(out, outSize, "%3i:%i%i %s", minutes, rest / 10, rest % 10, message);
}

void G_LogPrintf(const char *format, ...)
{
    if (!level.logFile)
        return;
    char message[GAME_LOG_LINE_SIZE];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(message, sizeof(message), format, ap);
    va_end(ap);
    char line[GAME_LOG_LINE_SIZE];
    G_FormatLogLine(line, sizeof(line), level.time, message);
    G_WriteLog(line);
}

void G_OpenGameLog()
{
    const char *name = g_log ? Dvar_GetString(g_log) : "";
    if (!*name) {
        Com_Printf(CON_CHANNEL_SERVER, "Not logging to disk.\n");
        return;
    }
    const bool sync = g_logSync && Dvar_GetBool(g_logSync);
    FSH_FOpenFile(name, &level.logFile, sync ? FS_APPEND_SYNC : FS_APPEND);
    if (!level.logFile) {
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: Couldn't open logfile: %s\n", name);
        return;
    }
    char serverinfo[GAME_LOG_LINE_SIZE];
    SV_GetServerinfo(serverinfo, sizeof(serverinfo));
    G_LogPrintf("%s", s_separator);
    // The server info goes in as an argument, so a percent sign in it is not read as a format.
    G_LogPrintf("InitGame: %s\n", serverinfo);
    G_LogPrintf("InitGame: %s\\g_logTimeStampInSeconds\\%d\n", serverinfo,
                g_logTimeStampInSeconds && Dvar_GetBool(g_logTimeStampInSeconds) ? 1 : 0);
}

void G_CloseGameLog()
{
    if (!level.logFile)
        return;
    // The footer needs the handle, so it comes before the close.
    G_LogPrintf("ShutdownGame:\n");
    G_LogPrintf("%s", s_separator);
    FS_FCloseFile(level.logFile);
    level.logFile = 0;
}
