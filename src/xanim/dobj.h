#pragma once
// Model instances: the bone matrix, the skeleton record and the DObj record that joins up to 32
// models into one bone list of at most 160 bones, attaching later models to bones of earlier
// ones or melding them onto bones of the same names; creation, freeing, the object's lock, its
// flags and bone lookup by name.
#include <cstdint>

struct PhysPreset;
struct XModel;
struct XAnimTree_s;

enum : int {
    DOBJ_MAX_SUBMODELS = 32,
    DOBJ_MAX_PARTS = 160,
    DOBJ_PART_BITS_WORDS = 5,
    DOBJ_PART_BITS_BYTES = 20,
    DOBJ_NO_BONE = 255,          // not found, no parent
    DOBJ_BONE_NOT_LOOKED_UP = 254, // the cache byte before a first lookup
    DOBJ_MAX_ROOT_ADJUST_MATS = 32,
};

// Flag bits of DObj::flags.
enum : uint8_t {
    DOBJ_FLAG_SERVER = 0x01,
    DOBJ_FLAG_LOCAL_PLAYER = 0x02,
    DOBJ_FLAG_RENDERER = 0x04,
    DOBJ_FLAG_IK_ACTIVE = 0x08,
    DOBJ_FLAG_MARKED = 0x10,
    DOBJ_FLAG_CLIENT_GAME = 0x20,
    DOBJ_FLAG_NOT_IK_ENTITY = 0x40,
    DOBJ_FLAG_HIDDEN = 0x80, // the renderer's camera pass may skip the instance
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

// The placement of an attached model's root bones.
struct DObjRootAdjustMat {
    int32_t modelIndex;
    float quat[4];
    float trans[3];
};
static_assert(sizeof(DObjRootAdjustMat) == 32);

struct DObj {
    XAnimTree_s *tree;
    uint16_t duplicateParts; // script string; g_empty without duplicates
    uint16_t entnum;         // entity number + 1; 0: none
    uint8_t duplicatePartsSize;
    uint8_t numModels;
    uint8_t numBones;
    uint32_t ignoreCollision; // bit i: model i takes no hit traces
    int32_t locked;
    DSkel skel;
    float radius;
    uint32_t hidePartBits[DOBJ_PART_BITS_WORDS];
    int8_t localClientIndex;
    uint8_t flags;
    uint8_t numRootAdjustMats;
    void *ikState; // owned by IK
    // The model block: numModels model pointers, then numModels parent bones (255: not
    // attached), then from the next multiple of 16 bytes the root adjustments.
    XModel **models;
};

// One model of the list a creator passes.
struct DObjModel {
    XModel *model;
    uint16_t boneName; // script string: the bone of an earlier model to attach to; 0 or "": meld
    uint16_t parentModelIndex; // not 0: look for boneName only in this model
    uint8_t ignoreCollision;
    float trans[3];
    float angles[3];
};

inline bool DObjPartBitsTest(const uint32_t *partBits, int bone)
{
    return (partBits[bone >> 5] & (0x80000000u >> (bone & 31))) != 0;
}

inline void DObjPartBitsSet(uint32_t *partBits, int bone)
{
    partBits[bone >> 5] |= 0x80000000u >> (bone & 31);
}

// Calls f(bone) for every bone in [first, end) whose bit is set, in increasing order; a word at a
// time with a leading-zero count, so sparse sets cost little.
template <class F> void DObjPartBitsForEach(const uint32_t *partBits, int first, int end, F f)
{
    for (int w = first >> 5; (w << 5) < end; ++w) {
        const int base = w << 5;
        uint32_t word = partBits[w];
        if (first > base)
            word &= 0xFFFFFFFFu >> (first - base);
        if (end < base + 32)
            word &= ~(0xFFFFFFFFu >> (end - base));
        while (word) {
            const int lz = __builtin_clz(word);
            f(base + lz);
            word &= ~(0x80000000u >> lz);
        }
    }
}

// The rotation of a bone matrix built with scale transWeight; rows applied to column vectors.
void DObjAnimMatRotation(const DObjAnimMat *mat, float rotation[3][3]);
// Whether any of the matrix's eight floats is NaN.
bool DObjAnimMatHasNaN(const DObjAnimMat *mat);
// A matrix with a NaN becomes the identity rotation with the given weight, keeping its translation
// when that is a number; false, and the matrix untouched, when it had none.
bool DObjAnimMatRepairNaN(DObjAnimMat *mat, float transWeight);

// The process-wide empty duplicate-parts string: 20 zero bytes and the terminator.
extern unsigned int g_empty;
void DObj_InitStrings();
void DObj_ShutdownStrings();

// Creation and lifetime. The caller owns the record; DObjFree leaves it filled with 0x77 but for
// entnum.
void DObjCreate(const DObjModel *dobjModels, int numModels, XAnimTree_s *tree, DObj *obj, int entnum,
                bool serverObject, bool localPlayer, int localClientIndex);
void DObjCreateInternal(const DObjModel *dobjModels, int numModels, XAnimTree_s *tree, DObj *obj, int entnum);
void DObjSetTree(DObj *obj, XAnimTree_s *tree);
void DObjFree(DObj *obj);
void DObjLock(DObj *obj);
void DObjUnlock(DObj *obj);

// The model block's parts.
const uint8_t *DObjGetModelParents(const DObj *obj);
const DObjRootAdjustMat *DObjGetRootAdjustMats(const DObj *obj);

// Getters.
XAnimTree_s *DObjGetTree(const DObj *obj);
int DObjGetNumModels(const DObj *obj);
int DObjGetNumBones(const DObj *obj);
int DObjGetEntNum(const DObj *obj);
int DObjGetLocalClientIndex(const DObj *obj);
// The model at that index of the instance, null when out of range.
XModel *DObjGetModel(const DObj *obj, int modelIndex);
const char *DObjGetRootModelName(const DObj *obj);
PhysPreset *DObjGetRootModelPhysPreset(const DObj *obj);
void DObjGetRootModelBounds(const DObj *obj, float *mins, float *maxs);
float DObjGetRadius(const DObj *obj);
void DObjGetRadiusBox(const DObj *obj, float *mins, float *maxs);
void DObjGetBounds(const DObj *obj, float *mins, float *maxs);
// The model holding object bone `bone`, with its index (when asked) and its first object bone.
const XModel *DObjModelOfBone(const DObj *obj, int bone, int *modelIndex, int *offset);
// The name of object bone `bone`; null past the last model.
const char *DObjGetBoneName(const DObj *obj, int bone);
const char *DObjGetModelParentBoneName(const DObj *obj, int modelIndex);
bool DObjBad(const DObj *obj);
void DObjSetHidePartBits(DObj *obj, const uint32_t *partBits);
void DObjGetHidePartBits(const DObj *obj, uint32_t *partBits);
bool DObjTestFlags(const DObj *obj, uint8_t mask);
void DObjSetFlags(DObj *obj, uint8_t mask, bool on);
bool DObjIsIKActive(const DObj *obj);
void DObjSetIKActive(DObj *obj, bool on);
void DObjSetNotIKEntity(DObj *obj, bool on);
bool DObjIsLocalPlayer(const DObj *obj);
bool DObjIsRendererFlagged(const DObj *obj);
bool DObjIsMarked(const DObj *obj);
bool DObjIsClientGameFlagged(const DObj *obj);
bool DObjIsHidden(const DObj *obj);
bool DObjIsServerOrNoClient(const DObj *obj);
void DObjSetIKState(DObj *obj, void *state);

// Bone lookup by script-string name. index is the caller's cache byte: 255 means known absent,
// 254 not looked up yet; a stale value is corrected by the search.
bool DObjGetBoneIndex(const DObj *obj, unsigned int name, uint8_t *index, int modelIndex = -1);
bool DObjGetModelBoneIndex(const DObj *obj, int modelIndex, unsigned int name, uint8_t *index);
bool DObjGetBoneIndexInNamedModel(const DObj *obj, const char *modelName, unsigned int name, uint8_t *index);

// Prints the models, bones and duplicate pairs on the "anim" channel.
void DObjDisplay(const DObj *obj);
