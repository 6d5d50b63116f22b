// The skeleton of a 160-bone model instance blending four animations (every bone keyed in
// rotation, constant in translation), and a hit-box trace through the posed bones, beside copying
// as many base-pose matrices.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "clientscript/scr_stringlist.h"
#include "support/engine_env.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_hunk.h"
#include "universal/hunk_user.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj_utils.h"
#include "xanim/xanim.h"

namespace {

// Builds one shared 160-bone instance on first use, then times posing it, tracing a ray through it
// and, for scale, a plain memcpy of its base-pose matrices. The animations own the arrays that the
// engine's structs point into, so they must stay alive and unmoved until the instance and its tree
// are freed. Posing refills the skeleton buffer attached to the instance, so a trace needs a pose
// made beforehand. The three benchmarks count 160 items per iteration, which lets their rates be
// compared directly.
constexpr int kBones = DOBJ_MAX_PARTS;
constexpr int kLeaves = 4;
constexpr int kPartClass = 2;

// The memory comes zeroed from calloc, so the tree built with it has to be released with free, as
// ~BenchInstance does.
void *BenchTreeAlloc(int size)
{
    return calloc(1, size);
}

// One animation of 10 frames: every bone turns about z between two keys and sits at a constant
// offset along its parent's z.
struct BenchAnimation {
    // Holds raw pointers into the vectors below, so a BenchAnimation must not be copied: the
    // copy's parts would still point at the first object's arrays.
    XAnimParts parts = {};
    std::vector<uint16_t> names;
    std::vector<uint8_t> dataByte;
    std::vector<int16_t> dataShort;
    std::vector<int32_t> dataInt;
    std::vector<int16_t> randomDataShort;

    explicit BenchAnimation(int16_t turn)
    {
        for (int bone = 0; bone < kBones; ++bone) {
            names.push_back(static_cast<uint16_t>(SL_GetString(("bone" + std::to_string(bone)).c_str(), 0)));
            dataShort.push_back(1); // two keys
            dataByte.push_back(0);
            dataByte.push_back(10);
            // Two x y z w quaternions scaled by 32767: no turn at frame 0, then a turn about z at
            // frame 10. For turn 3000 the length is sqrt(3000 * 3000 + 32629 * 32629), about
            // 32767, which is one unit.
            const int16_t keys[8] = {0, 0, 0, 32767, 0, 0, turn, 32629};
            randomDataShort.insert(randomDataShort.end(), keys, keys + 8);
        }
        // A separate loop, because dataByte holds the frame pairs of all bones first (320 bytes)
        // and only then the 160 bone indices of the constant offsets.
        for (int bone = 0; bone < kBones; ++bone) {
            dataByte.push_back(static_cast<uint8_t>(bone));
            const float offset[3] = {0.0f, 0.5f, 4.0f};
            for (float v : offset) {
                int32_t bits;
                // The float's bit pattern is stored; a plain conversion to int would turn 0.5 into
                // 0.
                memcpy(&bits, &v, sizeof(bits));
                dataInt.push_back(bits);
            }
        }
        parts.name = "bench";
        parts.numframes = 10;
        parts.framerate = 30.0f;
        // framerate / numframes: 30 / 10 = 3 passes a second.
        parts.frequency = 3.0f;
        parts.boneCount[PART_TYPE_ROT_3D_KEYS] = kBones;
        parts.boneCount[PART_TYPE_POS_CONST] = kBones;
        parts.boneCount[PART_TYPE_ALL] = kBones;
        parts.dataByteCount = static_cast<uint16_t>(dataByte.size());
        parts.dataShortCount = static_cast<uint16_t>(dataShort.size());
        parts.dataIntCount = static_cast<uint16_t>(dataInt.size());
        parts.randomDataShortCount = static_cast<uint32_t>(randomDataShort.size());
        // The pointers are taken after the last push_back, since a growing vector moves its array.
        parts.partNames = names.data();
        parts.dataByte = dataByte.data();
        parts.dataShort = dataShort.data();
        parts.dataInt = dataInt.data();
        parts.randomDataShort = randomDataShort.data();
    }
    ~BenchAnimation()
    {
        // Gives back the one reference per bone that SL_GetString took in the constructor.
        for (uint16_t name : names)
            SL_RemoveRefToString(name);
    }
};

// Two models of 100 and 60 bones, the second hung on the last bone of the first (a model holds
// at most 159), their four animations under one blend root, and an instance playing them at a
// quarter each.
struct BenchInstance {
    static constexpr int kFirstBones = 100;
    InMemoryModel body{kFirstBones, "bench_body"};
    InMemoryModel tail{kBones - kFirstBones, "bench_tail"};
    uint16_t attachBone = 0;
    std::vector<BenchAnimation *> animations;
    XAnim_s *anims = nullptr;
    DObj obj = {};
    std::vector<DObjAnimMat> skel;
    std::vector<DObjAnimMat> basePose;
    std::array<uint32_t, DOBJ_PART_BITS_WORDS> allBits = {};
    uint8_t priorityMap[256] = {};

    static void Pose(InMemoryModel *model, int numBones)
    {
        for (int bone = 0; bone < numBones; ++bone) {
            // Bone 0 has no parent to be placed against. Each other bone turns 2 * asin(1000 /
            // 32767), about 3.5 degrees, about z and sits 4 units up, which is also the height of
            // a box.
            if (bone >= 1)
                model->Local(bone, {0, 0, 1000, 32752}, {0.0f, 0.0f, 4.0f});
            model->Box(bone, {-2.0f, -2.0f, 0.0f}, {2.0f, 2.0f, 4.0f}, kPartClass);
        }
    }

    BenchInstance()
    {
        std::vector<std::string> names;
        for (int bone = 0; bone < kBones; ++bone)
            names.push_back("bone" + std::to_string(bone));
        body.NameBones({names.begin(), names.begin() + kFirstBones});
        tail.NameBones({names.begin() + kFirstBones, names.end()});
        Pose(&body, kFirstBones);
        Pose(&tail, kBones - kFirstBones);
        for (int bone = 0; bone < kBones; ++bone)
            DObjPartBitsSet(allBits.data(), bone);
        // Body's 100 matrices, then tail's 60, giving the 160 that the copy benchmark reads.
        basePose.assign(body.Pose(), body.Pose() + kFirstBones);
        basePose.insert(basePose.end(), tail.Pose(), tail.Pose() + kBones - kFirstBones);
        // Indexed by the part class that Pose gives the boxes; the other classes keep priority 0.
        priorityMap[kPartClass] = 5;
        // One entry more than there are leaves: the root is entry 0 and its children are entries 1
        // to 4.
        anims = XAnimCreateAnimList("bench", kLeaves + 1, Hunk_AllocXAnimPrecache);
        XAnimBlend(anims, 0, "root", 1, kLeaves, 0);
        for (int leaf = 1; leaf <= kLeaves; ++leaf) {
            // Each animation has its own allocation, so the parts address stored in the entry
            // stays valid when the pointer vector grows.
            animations.push_back(new BenchAnimation(static_cast<int16_t>(1000 * leaf)));
            XAnimEntry *entry = &anims->entries[leaf];
            entry->isLeafAnim = 1;
            entry->numAnims = 0;
            entry->u.parts = &animations.back()->parts;
        }
        XAnimProcessListFlags(anims);
        DObjModel models[2] = {};
        models[0].model = body.Get();
        models[1].model = tail.Get();
        // names[99], "bone99", is the last bone of body. The reference taken here is held until
        // the destructor.
        attachBone = static_cast<uint16_t>(SL_GetString(names[kFirstBones - 1].c_str(), 0));
        models[1].boneName = attachBone;
        DObjCreate(models, 2, XAnimCreateTree(anims, BenchTreeAlloc), &obj, 1, true, false, -1);
        for (int leaf = 1; leaf <= kLeaves; ++leaf) {
            // Four weights of 0.25 add up to 1, and the times 0.15, 0.30, 0.45 and 0.60 put each
            // leaf at a different point of its turn.
            XAnimSetGoalWeightNoParents(&obj, leaf, 0.25f, 0.0f, 1.0f, 0, 0, false, -1);
            g_xAnimInfo[XAnimFindInfo(obj.tree, leaf)].state.currentAnimTime = 0.15f * leaf;
        }
        // The engine gives the size in bytes, the vector counts matrices.
        skel.resize(DObjGetAllocSkelSize(&obj) / sizeof(DObjAnimMat));
    }
    ~BenchInstance()
    {
        // The tree pointer is read before DObjFree ends the use of obj, and the tree goes before
        // the animations its leaves refer to.
        XAnimTree *tree = obj.tree;
        DObjFree(&obj);
        XAnimFreeTree(tree, [](void *p, int) { free(p); });
        for (BenchAnimation *animation : animations)
            delete animation;
        SL_RemoveRefToString(attachBone);
        body.ReleaseNames();
        tail.ReleaseNames();
    }
    // A new time stamp and every bone computed for it.
    void CalcSkel(int timeStamp)
    {
        DObjSkelClearAll(&obj);
        DObjCreateSkel(&obj, skel.data(), timeStamp);
        DObjCalcSkel(&obj, allBits.data());
    }
};

BenchInstance *Instance()
{
    // Runs once, on the first call. The hunk and the XAnim set-up must come before the
    // BenchInstance constructor, which allocates from the hunk and takes string references.
    static BenchInstance *instance = [] {
        EngineEnv_InitHunk();
        // The animations are built in memory, not found in fast files.
        EngineEnv_SetBool("useFastFile", false);
        if (!g_ScriptDebugHunk)
            Hunk_InitDebugMemory();
        XAnim_Init();
        XAnim_InitStrings();
        return new BenchInstance();
    }();
    return instance;
}

void BM_DObjCalcSkel_160Bones4Leaves(benchmark::State &state)
{
    // Fetched before the loop, so the one-time building is not timed.
    BenchInstance *instance = Instance();
    int timeStamp = 0;
    for (auto _ : state) {
        instance->CalcSkel(++timeStamp);
        benchmark::DoNotOptimize(instance->skel.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_DObjCalcSkel_160Bones4Leaves);

void BM_DObjTraceline_160Bones(benchmark::State &state)
{
    BenchInstance *instance = Instance();
    // Posed here, outside the timing, because this benchmark may run without the skeleton one
    // before it.
    instance->CalcSkel(1);
    // Along the chain, crossing the boxes of its lower bones.
    const float start[3] = {-200.0f, 1.0f, 30.0f};
    const float end[3] = {200.0f, 1.0f, 30.0f};
    int hits = 0;
    for (auto _ : state) {
        // Reset on each pass, so that a hit found by the last trace cannot shorten this one.
        DObjTrace trace = {};
        trace.fraction = 1.0f;
        DObjTraceline(&instance->obj, start, end, instance->priorityMap, &trace);
        // A partIndex of 254 counts as a miss.
        hits += trace.partIndex != 254;
        benchmark::DoNotOptimize(trace);
    }
    // Reported as 1 or 0, so the value does not depend on the number of iterations.
    state.counters["hit"] = hits ? 1 : 0;
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_DObjTraceline_160Bones);

// The reference: as many bone matrices copied from the base pose.
void BM_CopyBasePose_160Bones(benchmark::State &state)
{
    BenchInstance *instance = Instance();
    std::vector<DObjAnimMat> out(kBones);
    for (auto _ : state) {
        memcpy(out.data(), instance->basePose.data(), kBones * sizeof(DObjAnimMat));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_CopyBasePose_160Bones);

} // namespace
