#pragma once
// The client game's copy of the targets the server marks for the vehicle and launcher HUDs: one
// info string per target in config strings 360 to 391 ("ent", "offs", "mat", "offmat", "flags").

enum : int {
    MAX_TARGETS = 32,
    CG_TARGET_CONFIG_STRINGS = 360,
};

struct CgTarget {
    int entityNum;
    float offset[3];
    int materialIndex;
    int offscreenMaterialIndex;
    int flags;
};

// Parses one target's string and gives its flags; an index outside 360..391 is a drop error.
int CG_ParseTargetConfigString(int localClientNum, int configStringIndex);
void CG_ParseAllTargetConfigStrings(int localClientNum);
// The target records of a local client; null for none.
const CgTarget *CG_GetTargets(int localClientNum);
// Every entry empty, as at a client-game start.
void CG_ClearTargets(int localClientNum);
