#include "win32/win_main.h"

#include <cstdio>

int WinMain(void *instance, void *previousInstance, const char *commandLine, int showCommand)
{
    std::printf("VrnMPServer\n");
    return 0;
}
