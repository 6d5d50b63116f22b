#pragma once
// Hit locations: where a trace struck a body, by number; the names are also the script strings.

enum hitLocation_t : int {
    HITLOC_NONE = 0,
    HITLOC_HELMET = 1,
    HITLOC_HEAD = 2,
    HITLOC_NECK = 3,
    HITLOC_TORSO_UPR = 4,
    HITLOC_TORSO_MID = 5,
    HITLOC_TORSO_LWR = 6,
    HITLOC_R_ARM_UPR = 7,
    HITLOC_L_ARM_UPR = 8,
    HITLOC_R_ARM_LWR = 9,
    HITLOC_L_ARM_LWR = 10,
    HITLOC_R_HAND = 11,
    HITLOC_L_HAND = 12,
    HITLOC_R_LEG_UPR = 13,
    HITLOC_L_LEG_UPR = 14,
    HITLOC_R_LEG_LWR = 15,
    HITLOC_L_LEG_LWR = 16,
    HITLOC_R_FOOT = 17,
    HITLOC_L_FOOT = 18,
    HITLOC_GUN = 19,
    HITLOC_RIOTSHIELD = 20,
    HITLOC_NUM = 21,
};

// The priorities a hit-box trace ranks the bones by, indexed by their part class (the hit
// location): unclassed bones take their parent's, every body part ranks alike, the gun is never
// tested and the riot shield blocks where its triangles are hit.
inline constexpr unsigned char g_hitLocPriorityMap[HITLOC_NUM] = {1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
                                                                  3, 3, 3, 3, 3, 3, 3, 3, 0, 101};
