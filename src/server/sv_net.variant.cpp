// What the packet intake and the start-up do differently in the build with the Steam game
// server: the "steamAuth" word and the Steam application id file.
#include <cstdio>
#include <cstring>

#include "server/sv_variant.h"
#include "universal/q_shared.h"

bool SV_IsSteamAuthWord(const char *word)
{
#if VRN_BUILD_PC
    return !I_stricmp(word, "steamAuth");
#else
    return false;
#endif
}

#if VRN_BUILD_PC
const char STEAM_APP_ID_TEXT[] = "123450";

// True when the file begins with the id's digits, whatever follows them.
static bool SV_AppIdFileMatches(const char *name, const char *id, size_t length)
{
    FILE *f = std::fopen(name, "r");
    if (!f)
        return false;
    char read[16] = {};
    const size_t got = std::fread(read, 1, length, f);
    std::fclose(f);
    return got == length && !I_strnicmp(read, id, static_cast<int>(length));
}

void LiveSteam_WriteAppIdFile()
{
    const char *name = "steam_appid.txt";
    const size_t length = std::strlen(STEAM_APP_ID_TEXT);
    if (SV_AppIdFileMatches(name, STEAM_APP_ID_TEXT, length))
        return;
    FILE *f = std::fopen(name, "w");
    if (!f)
        return;
    std::fwrite(STEAM_APP_ID_TEXT, 1, length, f);
    std::fclose(f);
}
#endif
