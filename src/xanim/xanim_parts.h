#pragma once
// The animation record (xanim) in the 32-bit layout fast files store it in: timing, note tracks,
// root motion and the packed keyframe streams of every animated part.
#include <cstddef>
#include <cstdint>

enum : int {
    PART_TYPE_ALL = 9,
    PART_TYPE_COUNT = 10,
    // Frame-index tables are bytes below this many frame intervals, else 16-bit.
    XANIM_BYTE_INDEX_FRAMES = 256,
};

// Index tables hold lastKey + 1 entries right behind their record (8-bit or 16-bit by the
// animation's frame count).
union XAnimIndices {
    uint8_t _1[1];
    uint16_t _2[1];
};

typedef XAnimIndices XAnimDynamicIndicesTrans;
typedef XAnimIndices XAnimDynamicIndicesDeltaQuat2;
typedef XAnimIndices XAnimDynamicIndicesDeltaQuat;

struct XAnimPartTransFrames {
    float base[3];
    float range[3];
    void *keys; // lastKey + 1 keys of three bytes (bytePacked) or three 16-bit values
    XAnimDynamicIndicesTrans indices;
};
static_assert(offsetof(XAnimPartTransFrames, keys) == 24 && offsetof(XAnimPartTransFrames, indices) == 28);

struct XAnimPartTrans {
    uint16_t lastKey; // keys - 1; 0 for one constant value
    uint8_t bytePacked;
    uint8_t pad;
    union {
        float single[3];
        XAnimPartTransFrames frames;
    } u;
};
static_assert(offsetof(XAnimPartTrans, u) == 4);

struct XAnimDeltaPartQuatDataFrames2 {
    int16_t (*keys)[2];
    XAnimDynamicIndicesDeltaQuat2 indices;
};
static_assert(offsetof(XAnimDeltaPartQuatDataFrames2, indices) == 4);

struct XAnimDeltaPartQuat2 {
    uint16_t lastKey;
    uint16_t pad;
    union {
        int16_t single[2];
        XAnimDeltaPartQuatDataFrames2 frames;
    } u;
};
static_assert(offsetof(XAnimDeltaPartQuat2, u) == 4);

struct XAnimDeltaPartQuatDataFrames {
    int16_t (*keys)[4];
    XAnimDynamicIndicesDeltaQuat indices;
};
static_assert(offsetof(XAnimDeltaPartQuatDataFrames, indices) == 4);

struct XAnimDeltaPartQuat {
    uint16_t lastKey;
    uint16_t pad;
    union {
        int16_t single[4];
        XAnimDeltaPartQuatDataFrames frames;
    } u;
};
static_assert(offsetof(XAnimDeltaPartQuat, u) == 4);

struct XAnimRootDelta {
    XAnimPartTrans *pos;
    XAnimDeltaPartQuat2 *rot2D;
    XAnimDeltaPartQuat *rot3D;
};
static_assert(sizeof(XAnimRootDelta) == 12);

struct XAnimNotify {
    uint16_t name; // script string
    float time;    // 0..1
};
static_assert(sizeof(XAnimNotify) == 8);

union XAnimFrameIndices {
    uint8_t *_1;
    uint16_t *_2;
    void *data;
};

struct XAnimParts {
    const char *name;
    uint16_t dataByteCount;
    uint16_t dataShortCount;
    uint16_t dataIntCount;
    uint16_t randomDataByteCount;
    uint16_t randomDataIntCount;
    uint16_t numframes;
    uint8_t bLoop;
    uint8_t hasRootDelta2D;
    uint8_t hasRootDelta3D;
    uint8_t bMarksDObj;
    uint8_t reserved20[4];
    uint8_t boneCount[PART_TYPE_COUNT];
    uint8_t notifyCount;
    uint8_t kindByte;
    uint8_t usesDefault;
    uint8_t reserved37[3];
    uint32_t randomDataShortCount;
    uint32_t indexCount;
    float framerate;
    float frequency;
    float loopStartTime;
    uint8_t reserved60[4];
    uint16_t *partNames; // script strings
    uint8_t *dataByte;
    int16_t *dataShort;
    int32_t *dataInt;
    int16_t *randomDataShort;
    uint8_t *randomDataByte;
    int32_t *randomDataInt;
    XAnimFrameIndices indices;
    XAnimNotify *notify;
    XAnimRootDelta *rootDelta;
};
static_assert(sizeof(XAnimParts) == 104);
static_assert(offsetof(XAnimParts, numframes) == 14);
static_assert(offsetof(XAnimParts, boneCount) + PART_TYPE_ALL == 33 && offsetof(XAnimParts, notifyCount) == 34);
static_assert(offsetof(XAnimParts, randomDataShortCount) == 40 && offsetof(XAnimParts, indexCount) == 44);
static_assert(offsetof(XAnimParts, partNames) == 64 && offsetof(XAnimParts, indices) == 92);
static_assert(offsetof(XAnimParts, notify) == 96 && offsetof(XAnimParts, rootDelta) == 100);
