// Process entry of both executables: rebuilds the single command-line text that the
// engine's entry point expects and hands over to it.
#include <strings.h>

#include <cstring>
#include <string>

#include "win32/win_main.h"

// The dedicated-server key leaves the argument strings once it is copied: they lie at the top
// of the main thread's stack, which a crash record copies, and the process list shows them.
static void HideServerKey(char *argument)
{
    static const char KEY_WORD[] = "license:";
    const size_t wordLength = sizeof(KEY_WORD) - 1;
    if (strncasecmp(argument, KEY_WORD, wordLength) == 0)
        std::memset(argument + wordLength, '*', std::strlen(argument + wordLength));
}

int main(int argc, char **argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
        HideServerKey(argv[i]);
    }
    return WinMain(nullptr, nullptr, commandLine.c_str(), 0);
}
