#pragma once
// Which languages count as available (bit n for language n), as a file system holding those
// languages' assets leaves them after SEH_UpdateLanguageInfo.
#include <cstdint>

#include "stringed/stringed_hooks.h"

inline void LanguagesTest_SetAvailable(uint32_t mask)
{
    for (int lang = 0; lang < MAX_LANGUAGES; ++lang)
        g_languages[lang].available = (mask >> lang) & 1u;
}
