/*
 * Collects who this server process is (account, host, build, platform, command line) and records
 * it as two events for one controller. The command line is read from procfs as raw bytes, turned
 * into one line of text and stripped of the licence key before it reaches the recorder. The
 * buffers on that path have fixed sizes and truncate, so the removal also handles a key cut off at
 * a buffer's end.
 */
#include "universal/blackbox_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "live/live_base.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/com_sessionmode.h"
#include "universal/blackbox.h"
#include "universal/q_shared.h"
#include "win32/win_identity.h"

enum : int {
    COMMAND_LINE_SIZE = 4096,
    USERNAME_SIZE = 128,
    HOSTNAME_SIZE = 64,
};

#define CONNECTIONS_FORMAT \
    "controller %d xuid %llu username %s guest %d bbid %llu macaddress %llu platform %s clientplatform %s dedicated " \
    "%d configuration %s mode %s game %s version %u build %u builder %s hostname %s cmdline %s buildname %s " \
    "buildversion %d buildtimestamp %s"

// Removes every occurrence of key from text in place (a removal can join a new one).
static void CutOccurrences(char *text, const char *key, int keyLength)
{
    // The search restarts at the front after each cut: cutting "abc" from "aabcbc" leaves "abc",
    // which goes next. The key must not be empty, because strstr would then match without end.
    for (char *found = std::strstr(text, key); found; found = std::strstr(text, key))
        std::memmove(found, found + keyLength, std::strlen(found + keyLength) + 1);
}

// A text cut off inside the key ends with a start of it: that start goes too.
static void CutKeyStartAtEnd(char *text, const char *key, int keyLength)
{
    const int length = static_cast<int>(std::strlen(text));
    // Longest start first: with key "abab" the text "xaba" becomes "x", while trying one character
    // first would leave "xab".
    for (int n = keyLength - 1; n > 0; --n) {
        if (n <= length && !std::strncmp(text + length - n, key, n)) {
            text[length - n] = 0;
            return;
        }
    }
}

void Blackbox_CutKeyFromCommandLine(const char *commandLine, const char *key, char *out, int size)
{
    char text[COMMAND_LINE_SIZE];
    I_strlcpy(text, commandLine, sizeof(text));
    // A null key counts as an empty one, and both skip the cuts.
    const int keyLength = key ? static_cast<int>(std::strlen(key)) : 0;
    if (keyLength > 0) {
        CutOccurrences(text, key, keyLength);
        CutKeyStartAtEnd(text, key, keyLength);
    }
    // A small out can truncate anew, so its own end is tested again.
    I_strlcpy(out, text, size);
    if (keyLength > 0)
        CutKeyStartAtEnd(out, key, keyLength);
}

// The whole command line of the process, its words joined by blanks.
static void ReadProcessCommandLine(char *out, int size)
{
    out[0] = 0;
    const int fd = open("/proc/self/cmdline", O_RDONLY);
    if (fd < 0)
        return;
    // One byte is kept back for the terminator; a longer command line ends here, possibly inside
    // the key.
    const ssize_t length = read(fd, out, size - 1);
    close(fd);
    if (length <= 0)
        return;
    // The kernel ends each argument with a zero byte, so the arguments a and b read as "a b " and
    // lose the last blank below.
    for (ssize_t i = 0; i < length; ++i) {
        if (!out[i])
            out[i] = ' ';
    }
    out[length] = 0;
    if (length > 0 && out[length - 1] == ' ')
        out[length - 1] = 0;
}

static const char *ClientPlatformName()
{
    switch (Com_GetClientPlatform()) {
    case CLIENT_PLATFORM_PS3:
        return "ps3";
    case CLIENT_PLATFORM_XENON:
        return "xenon";
    default:
        return "win32";
    }
}

void Blackbox_RecordConnection(int controller)
{
    if (!Blackbox_IsInitialized() || !Live_IsSignedIn(controller))
        return;
    uint64_t xuid = 0;
    Live_GetXuidForController(controller, &xuid);
    char username[USERNAME_SIZE];
    Live_GetGamertag(controller, username, sizeof(username));
    char hostname[HOSTNAME_SIZE];
    if (gethostname(hostname, sizeof(hostname)) != 0)
        hostname[0] = 0;
    // gethostname may leave a truncated name without a terminator.
    hostname[sizeof(hostname) - 1] = 0;
    char processCommandLine[COMMAND_LINE_SIZE];
    ReadProcessCommandLine(processCommandLine, sizeof(processCommandLine));
    char commandLine[COMMAND_LINE_SIZE];
    Blackbox_CutKeyFromCommandLine(processCommandLine, Sys_GetIdentityParam(IDENTITY_PARAM_LICENSE), commandLine,
                                   sizeof(commandLine));
    const char *mode = Com_SessionMode_IsZombiesGame() ? "Zombies" : Com_GetModeName();

    // The arguments follow CONNECTIONS_FORMAT pair by pair, and the casts give the variadic values
    // the types their conversions read. A new key needs its argument at the same position.
    Blackbox_Print(controller, "connections", CONNECTIONS_FORMAT, controller, static_cast<unsigned long long>(xuid),
                   username, 0, static_cast<unsigned long long>(Blackbox_GetSessionId()),
                   static_cast<unsigned long long>(Blackbox_GetMacAddress()), "win32", ClientPlatformName(), 1,
                   Com_GetConfigurationName(), mode, Com_GetGameName(), static_cast<unsigned>(Com_GetChangelist()),
                   static_cast<unsigned>(Com_GetBuildNumber()), Com_GetBuildMachine(), hostname, commandLine,
                   Com_GetBuildInfoName(), Com_GetBuildInfoVersion(), Com_GetBuildTime());
    Blackbox_Print(controller, "sessions", "");
}
