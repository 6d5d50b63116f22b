// Process entry of both executables: rebuilds the single command-line text that the
// engine's entry point expects and hands over to it.
#include <string>

#include "win32/win_main.h"

int main(int argc, char **argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(nullptr, nullptr, commandLine.c_str(), 0);
}
