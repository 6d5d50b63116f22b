#pragma once
// Print channels and the console log.
#include <cstdint>

typedef int32_t conChannel_t;

enum : conChannel_t {
    CON_CHANNEL_DONT_FILTER = 0,
    CON_CHANNEL_ERROR = 1,
    CON_CHANNEL_GAMENOTIFY = 2,
    CON_CHANNEL_BOLDGAME = 3,
    CON_CHANNEL_OBJNOTIFY = 4,
    CON_CHANNEL_SUBTITLE = 5,
    CON_CHANNEL_OBITUARY = 6,
    CON_CHANNEL_COOP = 7,
    CON_CHANNEL_LOGFILEONLY = 8,
    CON_CHANNEL_CONSOLEONLY = 9,
    CON_CHANNEL_SYSTEM = 10,
    CON_CHANNEL_NETWORK = 11,
    CON_CHANNEL_TASK = 12,
    CON_CHANNEL_GFX = 13,
    CON_CHANNEL_SOUND = 14,
    CON_CHANNEL_FILES = 15,
    CON_CHANNEL_UI = 16,
    CON_CHANNEL_AI = 17,
    CON_CHANNEL_ANIM = 18,
    CON_CHANNEL_PHYS = 19,
    CON_CHANNEL_FX = 20,
    CON_CHANNEL_SCRIPT = 21,
    CON_CHANNEL_ZK = 22,
    CON_CHANNEL_PERFORMANCE = 23,
    CON_CHANNEL_DEVGUI = 24,
    CON_CHANNEL_CLIENT = 25,
    CON_CHANNEL_SERVER = 26,
    CON_CHANNEL_PLAYERWEAP = 27,
    CON_CHANNEL_LIVE = 28,
    CON_CHANNEL_FROMSCRIPT = 29,
    CON_CHANNEL_SPAWN = 30,
    CON_CHANNEL_LEADERBOARDS = 31,
    CON_CHANNEL_DDL = 32,
    CON_CHANNEL_SPU = 33,
    CON_CHANNEL_USERPROFILE = 34,
    CON_CHANNEL_PRESENCE = 35,
    CON_CHANNEL_RUMBLE = 36,
    CON_CHANNEL_UNLOCKABLES = 37,
    CON_CHANNEL_VOIP = 38,
    CON_CHANNEL_HTTP = 39,
    CON_CHANNEL_GFWL = 40,
    CON_CHANNEL_IPAK = 41,
    CON_CHANNEL_WEBM = 42,
    CON_CHANNEL_PROBER = 43,
    CON_CHANNEL_MIPSTER = 44,
    CON_CHANNEL_STEAM = 45,
    CON_CHANNEL_SOCIAL = 46,
    CON_CHANNEL_DCACHE = 47,
    CON_CHANNEL_STREAMER = 48,
    CON_CHANNEL_SCHEDULER = 49,
    CON_CHANNEL_MATCHRECORD = 50,
    CON_CHANNEL_MIGRATE = 51,
    CON_BUILTIN_CHANNEL_COUNT = 52,
    CON_MAX_CHANNELS = 256,
};

void Com_Printf(conChannel_t channel, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Com_DPrintf(conChannel_t channel, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Com_PrintError(conChannel_t channel, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Com_PrintWarning(conChannel_t channel, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Com_PrintMessage(conChannel_t channel, const char *text, int printType);
void Com_BeginRedirect(char *buffer, int size, void (*flush)(char *));
void Com_EndRedirect();
// While one lives, this thread's prints pass an open redirect by and reach the console and the
// log: the redirect's flush and the network's send failures report there, never into the buffer
// being sent (a failed send would otherwise send its own report, and fail again).
struct Com_RedirectBypassScope {
    Com_RedirectBypassScope();
    ~Com_RedirectBypassScope();
    Com_RedirectBypassScope(const Com_RedirectBypassScope &) = delete;
    Com_RedirectBypassScope &operator=(const Com_RedirectBypassScope &) = delete;
};
void Sys_Print(const char *text);
void Com_OpenLogFile();
void Com_LogPrint(const char *text);
bool Com_IsLogOpen();
void Info_Print(const char *infoString);
void Con_InitChannels();
bool Con_IsChannelShown(int window, conChannel_t channel, int printType);
void Con_FilterChannels(int window, const char *pattern, bool show);
void Con_SetFiltersFromList(const char *names, int window);
void Con_InitGameMsgChannels();
void Con_ShutdownChannels();

// Closes the console log (the quit path).
void Com_CloseLogFile();
// Around a file-system restart, which closes every handle: the hold closes an open log and keeps
// what is printed meanwhile; the release opens the log again for appending and writes it there.
void Com_HoldLogFile();
void Com_ReleaseLogFile();
// True when the last attempt to open the console log failed.
bool Com_LogOpenFailed();
// Errors printed through Com_PrintError since start.
int Com_GetErrorPrintCount();
// A message of the print history: 0 the newest, up to 99; "" when none.
const char *Com_GetPrintHistoryEntry(int age);
