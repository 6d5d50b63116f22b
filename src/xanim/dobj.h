#pragma once
// Model instances: the bone matrix, the skeleton record and the DObj record that joins up to 32
// models into one bone list.
#include <cstdint>

struct XModel;
struct XAnimTree_s;

enum : int {
    DOBJ_MAX_SUBMODELS = 32,
    DOBJ_MAX_PARTS = 160,
    DOBJ_PART_BITS_WORDS = 5,
};

// A bone matrix. quat need not be of unit length; in base poses and finished skeletons
// transWeight is 2 / |quat|^2, the scale of the rotation built from quat.
struct DObjAnimMat {
    float quat[4];
    float trans[3];
    float transWeight;
};
static_assert(sizeof(DObjAnimMat) == 32);

// Part bit sets: bone b is bit 0x80000000 >> (b & 31) of word b >> 5.
struct DSkelPartBits {
    uint32_t anim[DOBJ_PART_BITS_WORDS];
    uint32_t control[DOBJ_PART_BITS_WORDS];
    uint32_t skel[DOBJ_PART_BITS_WORDS];
};

struct DSkel {
    DSkelPartBits partBits;
    int32_t timeStamp;
    DObjAnimMat *mat;
};

struct DObj {
    XAnimTree_s *tree;
    uint16_t duplicateParts;
    uint16_t entnum;
    uint8_t duplicatePartsSize;
    uint8_t numModels;
    uint8_t numBones;
    uint32_t ignoreCollision;
    int32_t locked;
    DSkel skel;
    float radius;
    uint32_t hidePartBits[DOBJ_PART_BITS_WORDS];
    int8_t localClientIndex;
    uint8_t flags;
    uint8_t numRootAdjustMats;
    void *ikState; // owned by IK
    XModel **models; // the model block: numModels model pointers first
};

inline bool DObjPartBitsTest(const uint32_t *partBits, int bone)
{
    return (partBits[bone >> 5] & (0x80000000u >> (bone & 31))) != 0;
}

inline void DObjPartBitsSet(uint32_t *partBits, int bone)
{
    partBits[bone >> 5] |= 0x80000000u >> (bone & 31);
}

// The rotation of a bone matrix built with scale transWeight; rows applied to column vectors.
void DObjAnimMatRotation(const DObjAnimMat *mat, float rotation[3][3]);

// The model at that index of the instance, null when out of range.
XModel *DObjGetModel(const DObj *obj, int modelIndex);
void DObjGetHidePartBits(const DObj *obj, uint32_t *partBits);
