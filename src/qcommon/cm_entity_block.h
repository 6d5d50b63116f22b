#pragma once
// One block of the map's entity text: the key/value pairs between braces.
#include <cstring>

#include "universal/q_parse.h"
#include "universal/q_shared.h"

enum : int {
    CM_ENTITY_PAIR_SIZE = 64,
};

// Reads the next block of key/value pairs, each cut to 63 characters, handing every pair to
// onPair; false at the end of the text or at a top-level token that is not "{".
template <class OnPair> bool CM_ParseEntityBlock(const char **text, OnPair onPair)
{
    const char *token = Com_Parse(text);
    if (!*text || strcmp(token, "{"))
        return false;
    for (;;) {
        token = Com_Parse(text);
        if (!*text || !strcmp(token, "}"))
            return true;
        char key[CM_ENTITY_PAIR_SIZE];
        char value[CM_ENTITY_PAIR_SIZE];
        I_strlcpy(key, token, sizeof(key));
        I_strlcpy(value, Com_Parse(text), sizeof(value));
        onPair(key, value);
    }
}
