#pragma once
// The ordered start-up of the engine: the command line split into console lines, the "set"
// lines applied while subsystems start, the start-up configuration files and the commands
// queued after start-up.

enum : int {
    SYS_CMDLINE_SIZE = 1024,
    MAX_CONSOLE_LINES = 32,
    STARTUP_COMMAND_SIZE = 1025,
    PROTECTED_SET_VALUE_SIZE = 256,
    PROTECTED_SET_VALUE_LIMIT = 253,
};

// Console lines: pointers into the text given to Com_ParseCommandLine, which is cut in place.
// A line whose first character is 0 was emptied and is skipped by every consumer.
extern int com_numConsoleLines;
extern char *com_consoleLines[MAX_CONSOLE_LINES];

// Com_Init under the main thread's recovery point (any error is fatal), then the queued
// start-up commands under a recovery point of their own.
void Com_InitWithRecovery(char *commandLine);
void Com_Init(char *commandLine);

// Splits the text at '+' and '\n' into at most 32 console lines; the surplus stays in the last.
void Com_ParseCommandLine(char *commandLine);
// Blanks the dedicated-server identity words (license:, env:, clientPlatform:, serverid:, id:,
// titleid:, authAddr:, lsgAddr:) of every console line so that none is ever run as a command;
// a line left blank is emptied.
void Com_RemoveIdentityArguments();
// True when a console line's first word is "safe" or "dvar_restart"; that line is emptied.
bool Com_SafeMode();
// Applies the "set" and "seta" lines; with a match, only those whose second word equals it.
void Com_StartupVariable(const char *match);
// Applies console line lineIndex at once when it is a "set" of an existing write-protected dvar.
bool Com_SetProtectedFromCommandLine(const char *match, int lineIndex);
// Runs the remaining console lines as commands of the primary local client.
void Com_AddStartupCommands();
// default_dedicated.cfg, configName (may be null), autoexec_dev_mp.cfg and in safe mode
// safemode_mp.cfg.
void Com_ExecStartupConfigs(int localClientNum, const char *configName);
// "exec autoexec_dev_mp.cfg" at once for a local client (none: nothing), the values it sets
// becoming their dvars' defaults; the gamer profile's log-in runs it.
void Com_ExecDevConfig(int localClientNum, int controllerIndex);

bool Com_IsFullyInitialized();

// "checkforinvites": an invite accepted through the online layer moves into gamer-profile
// setting 48; a stored one raises the pending flag again.
void Com_CheckForInvites_f();

// The systems only one of the two executables carries, started at the end of Com_Init.
void Com_InitBuildVariantSystems();
// The telemetry records only one executable carries; before the recorder can start.
void Com_InitBuildVariantTelemetry();
