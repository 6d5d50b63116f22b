#pragma once
// Animations: the keyframe record of one animation (XAnimParts), the animation lists built from
// animtree files, the anim trees of objects with their playing infos from one shared pool, the
// bone mapping of each playing leaf, goal weights and restarts, note tracks and notifies, and
// the per-frame update. The keyframe records keep the 32-bit layout the zone stream stores.
#include <cstddef>
#include <cstdint>

#include "xanim/dobj.h"

enum : int {
    XANIM_INFO_COUNT = 4096,    // record 0 heads the free list, so 4095 can be in use
    XANIM_INFO_SEARCH_DEPTH = 16, // levels the info search keeps, the root being level 0
    XANIM_LOOSE_VERSION = 19,
    XANIM_PARAM_NAME_CHARS = 16,
    XANIM_SERVER_NOTIFY_COUNT = 64, // items of the server's notify list
    XANIM_NO_BONE = 159,         // the object bone of an animation bone the object lacks
    FILE_DATA_KIND_XANIM_LIST = 2,
    FILE_DATA_KIND_XANIM = 7,
};

// Part categories, the slots of XAnimParts::boneCount.
enum XAnimPartType : int {
    PART_TYPE_ROT_NONE = 0,
    PART_TYPE_ROT_2D_KEYS = 1,
    PART_TYPE_ROT_3D_KEYS = 2,
    PART_TYPE_ROT_2D_CONST = 3,
    PART_TYPE_ROT_3D_CONST = 4,
    PART_TYPE_POS_8BIT_KEYS = 5,
    PART_TYPE_POS_16BIT_KEYS = 6,
    PART_TYPE_POS_CONST = 7,
    PART_TYPE_POS_NONE = 8,
    PART_TYPE_ALL = 9,
    PART_TYPE_COUNT = 10,
};

// Blend-node flags.
enum : uint16_t {
    XANIM_LOOP_SYNC_TIME = 0x1,
    XANIM_NONLOOP_SYNC_TIME = 0x2,
    XANIM_SYNC_ROOT = 0x4,
    XANIM_COMPLETE = 0x8,
    XANIM_ADDITIVE = 0x10,
    XANIM_CLIENT = 0x20,
    XANIM_SEPARATE = 0x40,
    XANIM_FORCELOAD = 0x80,
};

// Results of the goal setters.
enum : int {
    XANIM_ERROR_NONE = 0,
    XANIM_ERROR_BAD_ROOT = 1,
    XANIM_ERROR_BAD_NOTIFY = 2,
};

// notifyFlags of the time pass.
enum : int {
    XANIM_NOTIFY_SERVER = 1,
    XANIM_NOTIFY_CLIENT = 2,
};

// ---- the keyframe record -------------------------------------------------------------------

struct XAnimNotify {
    uint16_t name; // script string
    float time;    // 0..1
};
static_assert(sizeof(XAnimNotify) == 8);

// Full frame-index tables of long key lists.
union XAnimIndices {
    uint8_t *_1;
    uint16_t *_2;
    void *data;
};

// Frame numbers of a root-motion key list, lastKey + 1 of them, stored right after the record.
union XAnimDynamicIndices {
    uint8_t _1[1];
    uint16_t _2[1];
};
using XAnimDynamicIndicesTrans = XAnimDynamicIndices;
using XAnimDynamicIndicesDeltaQuat2 = XAnimDynamicIndices;
using XAnimDynamicIndicesDeltaQuat = XAnimDynamicIndices;

union XAnimDynamicFrames {
    uint8_t (*_1)[3];
    uint16_t (*_2)[3];
};

struct XAnimPartTransFrames {
    float base[3];
    float range[3];
    XAnimDynamicFrames keys;
    XAnimDynamicIndicesTrans indices;
};
static_assert(offsetof(XAnimPartTransFrames, indices) == 28);

union XAnimPartTransData {
    XAnimPartTransFrames frames;
    float single[3];
};

struct XAnimPartTrans {
    uint16_t lastKey;
    uint8_t bytePacked; // 1: 8-bit keys; 0: 16-bit keys
    XAnimPartTransData u;
};
static_assert(offsetof(XAnimPartTrans, u) == 4);

struct XAnimDeltaPartQuatDataFrames2 {
    int16_t (*keys)[2];
    XAnimDynamicIndicesDeltaQuat2 indices;
};

union XAnimDeltaPartQuatData2 {
    XAnimDeltaPartQuatDataFrames2 frames;
    int16_t single[2];
};

// Root motion rotating about z: (z, w) keys.
struct XAnimDeltaPartQuat2 {
    uint16_t lastKey;
    XAnimDeltaPartQuatData2 u;
};
static_assert(offsetof(XAnimDeltaPartQuat2, u) == 4);

struct XAnimDeltaPartQuatDataFrames {
    int16_t (*keys)[4];
    XAnimDynamicIndicesDeltaQuat indices;
};

union XAnimDeltaPartQuatData {
    XAnimDeltaPartQuatDataFrames frames;
    int16_t single[4];
};

// Root motion with full (x, y, z, w) keys.
struct XAnimDeltaPartQuat {
    uint16_t lastKey;
    XAnimDeltaPartQuatData u;
};
static_assert(offsetof(XAnimDeltaPartQuat, u) == 4);

struct XAnimRootDelta {
    XAnimPartTrans *pos;
    XAnimDeltaPartQuat2 *rot2D;
    XAnimDeltaPartQuat *rot3D;
};
static_assert(sizeof(XAnimRootDelta) == 12);

struct XAnimParts {
    const char *name;
    uint16_t dataByteCount;
    uint16_t dataShortCount;
    uint16_t dataIntCount;
    uint16_t randomDataByteCount;
    uint16_t randomDataIntCount;
    uint16_t numframes; // frame intervals
    uint8_t bLoop;
    uint8_t hasRootDelta2D;
    uint8_t hasRootDelta3D;
    uint8_t bMarksDObj;
    uint8_t unusedBytes[4]; // carried by the zone stream, read by nothing here
    uint8_t boneCount[PART_TYPE_COUNT];
    uint8_t notifyCount; // including the closing "end"
    uint8_t kindByte;
    uint8_t usesDefault;
    uint32_t randomDataShortCount;
    uint32_t indexCount;
    float framerate;
    float frequency; // cycles per second of normalised time
    float loopStartTime;
    float unusedFloat; // carried by the zone stream, read by nothing here
    uint16_t *partNames;
    uint8_t *dataByte;
    int16_t *dataShort;
    int32_t *dataInt; // floats stored as their bits
    int16_t *randomDataShort;
    uint8_t *randomDataByte;
    int32_t *randomDataInt;
    XAnimIndices indices;
    XAnimNotify *notify;
    XAnimRootDelta *rootDelta;
};
static_assert(offsetof(XAnimParts, numframes) == 14);
static_assert(offsetof(XAnimParts, boneCount) == 24);
static_assert(offsetof(XAnimParts, notifyCount) == 34);
static_assert(offsetof(XAnimParts, randomDataShortCount) == 40);
static_assert(offsetof(XAnimParts, partNames) == 64);
static_assert(offsetof(XAnimParts, notify) == 96);
static_assert(sizeof(XAnimParts) == 104);

// ---- lists, trees and infos ----------------------------------------------------------------

struct XAnimParam {
    char name[XANIM_PARAM_NAME_CHARS]; // not necessarily terminated
    float value;
};
static_assert(sizeof(XAnimParam) == 20);

struct XAnimParent {
    uint16_t flags;
    uint16_t children; // anim index of the first child
};

union XAnimEntryData {
    XAnimParts *parts; // leaf
    XAnimParent animParent; // blend node
};
static_assert(sizeof(XAnimEntryData) == 4);

struct XAnimEntry {
    uint16_t isLeafAnim;
    uint16_t numAnims; // children; 0 for a leaf
    uint16_t firstParam; // index of the first parameter + 1; 0: none
    uint16_t paramCount;
    uint16_t parent;
    XAnimEntryData u;
};
static_assert(sizeof(XAnimEntry) == 16);

// An animation list: entry 0 is the root node. One block: this header, the entries, then the
// parameters.
struct XAnim_s {
    const char *debugName;
    uint32_t size;
    uint32_t paramSize;
    XAnimParam *params;
    const char **debugAnimNames;
    uint8_t *missingLogged;
    XAnimEntry entries[1];
};
using XAnimList = XAnim_s;

struct XAnimTree_s {
    XAnim_s *anims;
    uint16_t children;    // the root info; 0: nothing plays
    uint16_t clientOwned; // kept by the DObj that holds the tree
};
using XAnimTree = XAnimTree_s;
static_assert(sizeof(XAnimTree) == 8);

struct XAnimState {
    float currentAnimTime;
    float oldTime;
    int16_t cycleCount;
    int16_t oldCycleCount;
    float goalTime;
    float goalWeight;
    float weight;
    float rate;
    uint8_t instantWeightChange;
};

struct XAnimInfo {
    uint16_t notifyChild;
    int16_t notifyIndex;
    uint16_t notifyName;
    uint16_t notifyType;
    uint16_t prev;
    uint16_t next;
    uint16_t children;
    uint16_t parent;
    uint16_t animIndex;
    uint16_t animToModel; // non-zero exactly for leaves
    XAnimEntryData u;
    XAnimState state;
};

extern XAnimInfo g_xAnimInfo[XANIM_INFO_COUNT];

typedef void *(*XAnimAllocFn)(int size);
typedef void (*XAnimFreeFn)(void *p, int size);

// ---- start and shutdown --------------------------------------------------------------------

// Links the info pool's free list and keeps debug names from now on.
void XAnim_Init();
// Interns "end" and the DObj's empty duplicate-parts string.
void XAnim_InitStrings();
// Releases "end".
void XAnim_Shutdown();

// ---- trees and infos -----------------------------------------------------------------------

XAnimTree *XAnimCreateTree(XAnim_s *anims, XAnimAllocFn alloc);
void XAnimClearTree(XAnimTree *tree);
void XAnimFreeTree(XAnimTree *tree, XAnimFreeFn free);
XAnim_s *XAnimGetAnims(const XAnimTree *tree);
bool XAnimTreeHasRoot(const XAnimTree *tree);

unsigned int XAnimAllocInfo(XAnimTree *tree, unsigned int animToModel, unsigned int animIndex,
                            unsigned int parentInfo, bool afterEqual);
void XAnimFreeInfo(XAnimTree *tree, unsigned int infoIndex);
void XAnimCheckFreeInfo(XAnimTree *tree, unsigned int infoIndex, bool hasWeight);
unsigned int XAnimEnsureInfoPath(DObj *obj, unsigned int animIndex, int hookArg);
unsigned int XAnimCreateInfo(DObj *obj, unsigned int animIndex, bool afterEqual, int hookArg);
XAnimInfo *XAnimCreateInfoRecord(DObj *obj, unsigned int animIndex, bool afterEqual, int hookArg);
unsigned int XAnimFindInfoFrom(unsigned int rootInfo, unsigned int animIndex);
unsigned int XAnimFindInfo(const XAnimTree *tree, unsigned int animIndex);
XAnimInfo *XAnimGetInfo(unsigned int infoIndex);

// ---- queries -------------------------------------------------------------------------------

unsigned int XAnimGetAnimTreeSize(const XAnim_s *anims);
unsigned int XAnimGetNumChildren(const XAnim_s *anims, unsigned int animIndex);
unsigned int XAnimGetChildAt(const XAnim_s *anims, unsigned int animIndex, unsigned int childIndex);
bool XAnimIsLeaf(const XAnim_s *anims, unsigned int animIndex);
bool XAnimHasTime(const XAnim_s *anims, unsigned int animIndex);
bool XAnimIsLooped(const XAnim_s *anims, unsigned int animIndex);
bool XAnimIsClientAnim(const XAnim_s *anims, unsigned int animIndex);
bool XAnimTreeIsClientAnim(const XAnimTree *tree, unsigned int animIndex);
float XAnimGetLength(const XAnim_s *anims, unsigned int animIndex);
int XAnimGetLengthMsec(const XAnim_s *anims, unsigned int animIndex);
int XAnimGetNumFrames(const XAnim_s *anims, unsigned int animIndex);
int XAnimGetBoneCount(const XAnim_s *anims, unsigned int animIndex);
bool XAnimHasBone(const XAnim_s *anims, unsigned int animIndex, unsigned int boneName);
const char *XAnimGetAnimName(const XAnim_s *anims, unsigned int animIndex);
const char *XAnimGetAnimDebugName(const XAnim_s *anims, unsigned int animIndex);
int XAnimFindLeafByName(const XAnim_s *anims, const char *name);
bool XAnimGetParamValue(const XAnim_s *anims, unsigned int animIndex, const char *name, float *value);
bool XAnimGetParamValueInherited(const XAnim_s *anims, unsigned int animIndex, const char *name, float *value);
bool XAnimTreeGetParamValue(const XAnimTree *tree, unsigned int animIndex, const char *name, float *value);
float XAnimGetTime(const XAnimTree *tree, unsigned int animIndex);
float XAnimGetWeight(const XAnimTree *tree, unsigned int animIndex);
bool XAnimHasFinished(const XAnimTree *tree, unsigned int animIndex);

// ---- bone mapping --------------------------------------------------------------------------

enum : int {
    XANIM_BONE_NAME_MAP_SIZE = 512,
};

struct XAnimBoneNameMapEntry {
    uint16_t name; // 0: empty
    uint16_t index;
};
using XAnimBoneNameMap = XAnimBoneNameMapEntry[XANIM_BONE_NAME_MAP_SIZE];

void XAnimBuildBoneNameMap(XModel *const *models, int numModels, XAnimBoneNameMap map);
unsigned int XAnimCreateAnimToModel(const XAnimParts *parts, const XAnimBoneNameMap map);
void XAnimUpdateInfoAnimToModel(XAnimInfo *info, const XAnimBoneNameMap map);
void XAnimUpdateSubtreeAnimToModel(const XAnimBoneNameMap map, unsigned int infoIndex);
void XAnimRemapAnimToModel(const DObj *obj, unsigned int infoIndex);
// Byte length of a mapping string: its bone count + 21.
int XAnimAnimToModelSize(unsigned int animToModel);

// ---- goal weights, rates, times and restarts ------------------------------------------------

int XAnimSetGoalWeightNoParents(DObj *obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                                unsigned int notifyName, unsigned int notifyType, bool restart, int hookArg);
int XAnimSetGoalWeight(DObj *obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                       unsigned int notifyName, unsigned int notifyType, bool restart, int hookArg);
int XAnimSetGoalWeightFull(DObj *obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                           unsigned int notifyName, unsigned int notifyType, bool restart, int hookArg);
int XAnimSetGoalWeightKnobFull(DObj *obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                               unsigned int notifyName, unsigned int notifyType, bool restart, int hookArg);
int XAnimSetGoalWeightToRoot(DObj *obj, unsigned int animIndex, unsigned int rootIndex, float goalWeight,
                             float goalTime, float rate, unsigned int notifyName, unsigned int notifyType,
                             bool restart, int hookArg);
int XAnimSetGoalWeightFullToRoot(DObj *obj, unsigned int animIndex, unsigned int rootIndex, float goalWeight,
                                 float goalTime, float rate, unsigned int notifyName, unsigned int notifyType,
                                 bool restart, int hookArg);

void XAnimClearGoalWeight(XAnimTree *tree, unsigned int animIndex, float blendTime, int hookArg);
void XAnimClearTreeGoalWeights(XAnimTree *tree, unsigned int animIndex, float blendTime, int hookArg);
void XAnimClearChildrenGoalWeights(XAnimTree *tree, unsigned int animIndex, float blendTime, int hookArg);

void XAnimSetTime(XAnimTree *tree, unsigned int animIndex, float time, int hookArg);
void XAnimSetAnimRate(XAnimTree *tree, unsigned int animIndex, float rate);
unsigned int XAnimRestart(XAnimTree *tree, unsigned int infoIndex, float blendTime, int hookArg);

int XAnimSetGoalWeightInternal(XAnimTree *tree, unsigned int infoIndex, float goalWeight, float goalTime, float rate,
                               unsigned int notifyName, unsigned int notifyType, int hookArg);
void XAnimClearGoalWeightInternal(XAnimTree *tree, unsigned int infoIndex, float blendTime, bool force, int hookArg);
void XAnimClearGoalWeightRecursive(XAnimTree *tree, unsigned int infoIndex, float blendTime, bool force,
                                   int hookArg);
void XAnimClearSiblingGoalWeights(XAnimTree *tree, unsigned int infoIndex, float goalWeight, float blendTime,
                                  int hookArg);
int XAnimSetGoalWeightRaiseParents(XAnimTree *tree, unsigned int infoIndex, float goalWeight, float goalTime,
                                   float rate, unsigned int notifyName, unsigned int notifyType, int hookArg);
unsigned int XAnimRestartInfo(XAnimTree *tree, unsigned int infoIndex, float blendTime, int hookArg);
unsigned int XAnimCloneInfoForRestart(XAnimTree *tree, unsigned int infoIndex, unsigned int parentInfo,
                                      int hookArg);
void XAnimResetTime(unsigned int infoIndex);
void XAnimCopyInfoState(XAnimInfo *to, const XAnimInfo *from);
unsigned int XAnimGetNotifyChild(const XAnimTree *tree, unsigned int infoIndex);

// ---- note tracks and script notifies -------------------------------------------------------

struct XAnimServerNotify {
    uint16_t entnum; // the entity number (the DObj's entnum - 1)
    uint16_t notifyName;
    uint16_t noteName;
    float value;
};
static_assert(sizeof(XAnimServerNotify) == 12);

struct XAnimServerNotifyList {
    XAnimServerNotify *items;
    int maxCount;
    int count;
};

void XAnimSetServerNotifyList(XAnimServerNotifyList *list);
void XAnimClearServerNotifyList();
void XAnimAddServerNotify(const DObj *obj, unsigned int noteName, unsigned int notifyName, float value);
void XAnimProcessServerNotify(const DObj *obj, const XAnimInfo *info, float newTime);
void XAnimProcessClientNotify(const XAnimInfo *info, float dt, bool includeEqual);
const XAnimParts *XAnimGetNotifyParts(const XAnimInfo *info, const XAnimTree *tree);
int XAnimGetNextNotifyIndex(const XAnimParts *parts, float time);
float XAnimGetNotifyFracTime(const XAnimState *state, float noteTime, float dt);

bool XAnimNotetrackExists(const XAnim_s *anims, unsigned int animIndex, unsigned int noteName);
bool XAnimNotetrackInRange(const XAnim_s *anims, unsigned int animIndex, unsigned int noteName, float time1,
                           float time2);
void XAnimAddNotetrackTimesToScript(const XAnim_s *anims, unsigned int animIndex, unsigned int noteName);

// The note name "end", interned while the animation system is up.
unsigned int XAnimGetEndNoteName();

// ---- per-frame update ----------------------------------------------------------------------

void XAnimUpdateWeightsObj(DObj *obj, float dtime);
void XAnimUpdateTimeObj(DObj *obj, float dtime, bool notify);
void XAnimUpdateObj(DObj *obj, float dtime, int notifyFlags);
void XAnimUpdateWeights(DObj *obj, unsigned int infoIndex, const XAnimState *syncRef, float dtime, bool active,
                        bool *hasTime);
void XAnimUpdateTimeAndNotetrack(DObj *obj, unsigned int infoIndex, float dtime, int notifyFlags);
float XAnimGetAverageRateFrequency(const XAnimTree *tree, unsigned int infoIndex);

// ---- list building and animation lookup ----------------------------------------------------

XAnim_s *XAnimCreateAnims(const char *debugName, unsigned int size, unsigned int paramSize, XAnimAllocFn alloc);
XAnim_s *XAnimCreateAnimList(const char *debugName, unsigned int size, XAnimAllocFn alloc);
void XAnimCreate(XAnim_s *anims, unsigned int animIndex, const char *name);
void XAnimBlend(XAnim_s *anims, unsigned int animIndex, const char *debugName, unsigned int children,
                unsigned int numAnims, unsigned int flags);
void XAnimSetParam(XAnim_s *anims, unsigned int paramIndex, const char *name, float value);
void XAnimSetParamRange(XAnim_s *anims, unsigned int animIndex, unsigned int firstParamIndex, unsigned int count);
void XAnimProcessListFlags(XAnim_s *anims);
// Releases the entries' debug names so that a rebuilt list can name them again.
void XAnimReleaseDebugAnimNames(XAnim_s *anims);
void XAnimFreeList(XAnim_s *anims);

XAnimParts *XAnimFindFastFileParts(const char *name);
XAnimParts *XAnimFindLooseParts(const char *name, XAnimAllocFn alloc);
XAnimParts *XAnimFindOrLoadParts(const char *name, XAnimAllocFn alloc);
bool XAnimIsDefault(const XAnimParts *parts);
// The hunk clear's release of a loose animation: its part names and note names.
void XAnimFreePartsStrings(XAnimParts *parts);
// The allocator of animations found for animtrees: hunk memory, alignment 4, "XAnimPrecache".
void *Hunk_AllocXAnimPrecache(int size);

// ---- evaluation into bone matrices ---------------------------------------------------------

enum : int {
    XANIM_CALC_BUFFER_MATS = 6 * DOBJ_MAX_PARTS,
};

// The temporaries of one evaluation: the node areas carved from the buffer by a running index,
// the bones that need no base pose afterwards (calcPartBits), the bones no step may touch
// (ignorePartBits, and evalPartBits its complement), and whether an animation marks the object.
struct XAnimCalcContext {
    alignas(16) DObjAnimMat buffer[XANIM_CALC_BUFFER_MATS];
    uint32_t calcPartBits[DOBJ_PART_BITS_WORDS];
    uint32_t ignorePartBits[DOBJ_PART_BITS_WORDS];
    uint32_t evalPartBits[DOBJ_PART_BITS_WORDS];
    bool markDObj;
};

// Writes the local matrices of the requested bones not animated before into the skeleton: the
// tree's weighted animations where they drive a bone, the base pose elsewhere.
void XAnimEvalSkeleton(DObj *obj, const uint32_t *partBits);
// One info of the tree into mat: bClear replaces mat; bNormQuat blends the normalised result
// with the weight (only the top of the tree, with bClear, leaves it unnormalised).
void XAnimCalc(DObj *obj, unsigned int infoIndex, float weight, bool bClear, bool bNormQuat, XAnimCalcContext *context,
               int calcBufferIndex, DObjAnimMat *mat);
// Root motion at a time in [0, 1]: the rotation in raw key units, (z, w) or (x, y, z, w), and the
// translation followed by a 0.
void XAnimSampleDelta2D(const XAnimParts *parts, float time, float *rot, float *trans);
void XAnimSampleDelta3D(const XAnimParts *parts, float time, float *rot, float *trans);
// Whether an animation record from outside can be evaluated: its streams hold every part's data,
// its key tables rise strictly, its coordinates are finite and in range and its
// timing is a number (a looping one has frames and starts its loop before its end).
bool XAnimPartsHoldTogether(const XAnimParts *parts);

// ---- root motion and delta queries ---------------------------------------------------------

// A weighted sum of deltas: yaw-only deltas fill rot[2] and rot[3] alone.
struct XAnimRotPos {
    float rot[4];
    float weight; // of the contributions that gave a translation
    float pos[3];
};
static_assert(sizeof(XAnimRotPos) == 32);

struct XAnimDeltaOptions {
    bool bClear;         // start the accumulator from zero
    bool bNormQuat;      // nested below a blend: normalise into the caller's accumulator
    bool bAbs;           // the delta at the current time instead of the motion of the last update
    bool bUseGoalWeight; // blend by goal weights
};

void XAnimCalcRelDeltaParts(XAnimRotPos *acc, const XAnimParts *parts, float weight, float time1, float time2,
                            bool frameOfTime2);
void XAnimCalcAbsDeltaParts(XAnimRotPos *acc, const XAnimParts *parts, float weight, float time);
void XAnimCalcDeltaTree(const DObj *obj, unsigned int infoIndex, float weight, XAnimDeltaOptions options,
                        XAnimRotPos *acc);
// The yaw (z, w) and translation the anim's subtree moved by in the last update; (0, 1) and 0
// when it is not playing.
void XAnimCalcDelta(const DObj *obj, unsigned int animIndex, float *rot, float *pos, bool bUseGoalWeight);
// Where the anim's subtree puts the origin now; identity and 0 when it is not playing.
void XAnimCalcAbsDelta(const DObj *obj, unsigned int animIndex, float *quat, float *pos);
// The same for one animation of a list between two times, or at one time.
void XAnimGetRelDelta(const XAnim_s *anims, unsigned int animIndex, float *rot, float *pos, float time1, float time2);
void XAnimGetDeltaAtTime(const XAnim_s *anims, unsigned int animIndex, float *quat, float *pos, float time);
// The last key of a delta translation list, then a 0; (0, 0, 0, 0) without a list.
void XAnimGetLastDeltaTrans(const XAnimPartTrans *trans, float *out);

// ---- display, copy and restore --------------------------------------------------------------

struct MemoryFile;

enum : int {
    XANIM_DISPLAY_BUFFER_SIZE = 2048,
    XANIM_DEVHOST_INFO_RECORD_SIZE = 20,
};

// The playing infos, one line each, on the "anim" channel.
void XAnimDisplay(const DObj *obj, const char *header);
void XAnimDisplayTree(const DObj *obj, const char *header, char *buffer, int bufferSize);
void XAnimDisplayInfo(const XAnimTree *tree, unsigned int infoIndex, int depth, char *buffer, int bufferSize,
                      int *position);
// The same to the developer host tool.
void XAnimDevHostSendFrame(int system, int time);
void XAnimDevHostSendTree(const DObj *obj, int system, int entity);
void XAnimDevHostSendInfo(const DObj *obj, unsigned int infoIndex, int depth, int system);
// Copies what plays in from onto to, which uses the same list.
void XAnimCloneAnimTree(const XAnimTree *from, XAnimTree *to);
void XAnimCloneInfoTree(const XAnimTree *from, XAnimTree *to, unsigned int infoIndex, unsigned int toParent);
// Reads a saved tree into the object's empty tree. A stream it cannot take leaves the tree
// empty with an error printed.
void XAnimLoadAnimTree(DObj *obj, MemoryFile *memFile);
