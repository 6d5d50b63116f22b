#pragma once
// An object over a model as the server uses one, for the targets that load models and
// animations: built over the model (and a tree of an animation list whose leaf 1 is weighted in),
// its whole skeleton evaluated and computed, its root motion taken, its radius read and lines
// traced through its hit boxes, its geometry and the model's hit-trace surfaces; for the fast-file
// targets, so are the models and animations a zone brought.
#include <cstring>
#include <vector>

#include "clientscript/scr_memorytree.h"
#include "database/db_registry.h"
#include "fuzz_harness.h"
#include "support/engine_env.h"
#include "universal/com_hunk.h"
#include "universal/hunk_user.h"
#include "qcommon/cm_trace.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj_utils.h"
#include "xanim/xanim.h"
#include "xanim/xmodel_utils.h"

// A list whose root blends the one leaf 1, the animation of that name, on the hunk.
inline XAnim_s *Fuzz_AnimList(const char *name)
{
    XAnim_s *anims = XAnimCreateAnimList("fuzz", 2, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 1, 0);
    XAnimCreate(anims, 1, name);
    XAnimProcessListFlags(anims);
    return anims;
}

class FuzzObject {
public:
    FuzzObject(XModel *model, XAnim_s *anims) : m_model(model)
    {
        std::memset(&m_obj, 0, sizeof(m_obj));
        DObjModel entry = {};
        entry.model = model;
        if (anims)
            m_tree = XAnimCreateTree(anims, TreeAlloc);
        DObjCreate(&entry, 1, m_tree, &m_obj, 0, true, false, -1);
    }
    ~FuzzObject()
    {
        DObjFree(&m_obj);
        if (m_tree)
            XAnimFreeTree(m_tree, TreeFree);
    }
    FuzzObject(const FuzzObject &) = delete;
    FuzzObject &operator=(const FuzzObject &) = delete;

    void Use()
    {
        if (m_tree)
            XAnimSetGoalWeightNoParents(&m_obj, 1, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
        std::vector<DObjAnimMat> skeleton(m_obj.numBones ? m_obj.numBones : 1);
        DObjCreateSkel(&m_obj, skeleton.data(), 1);
        uint32_t bits[DOBJ_PART_BITS_WORDS] = {};
        for (int bone = 0; bone < m_obj.numBones; ++bone)
            DObjPartBitsSet(bits, bone);
        if (m_tree)
            XAnimEvalSkeleton(&m_obj, bits);
        DObjCalcSkel(&m_obj, bits);
        if (m_tree) {
            float rot[2];
            float pos[3];
            XAnimCalcDelta(&m_obj, 1, rot, pos, true);
        }
        DObjGetRadius(&m_obj);
        Trace();
        DObjSkelClearAll(&m_obj);
    }

private:
    static void *TreeAlloc(int size) { return MT_Alloc(size, 5); }
    static void TreeFree(void *p, int size) { MT_Free(p, size); }

    void Trace()
    {
        uint8_t priorities[256];
        std::memset(priorities, DOBJ_PRIORITY_BLOCK, sizeof(priorities));
        const float starts[2][3] = {{-200.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 300.0f}};
        const float ends[2][3] = {{200.0f, 0.0f, 20.0f}, {0.0f, 0.0f, -300.0f}};
        for (int i = 0; i < 2; ++i) {
            DObjTrace trace = {};
            trace.fraction = 1.0f;
            DObjTraceline(&m_obj, starts[i], ends[i], priorities, &trace);
            trace.fraction = 1.0f;
            DObjGeomTraceline(&m_obj, starts[i], ends[i], -1, &trace);
            TraceResults results = {};
            results.fraction = 1.0f;
            XModelTraceLine(m_model, &results, starts[i], ends[i], -1);
        }
    }

    XModel *m_model;
    DObj m_obj;
    XAnimTree *m_tree = nullptr;
};

// What objects and lists take: the hunk, the debug hunk and the animation system's strings.
inline void Fuzz_InitObjects()
{
    EngineEnv_InitHunk();
    if (!g_ScriptDebugHunk)
        Hunk_InitDebugMemory();
    XAnim_Init();
    XAnim_InitStrings();
}

inline void Fuzz_CollectRecord(const XAssetEntry *entry, void *records)
{
    auto *list = static_cast<std::vector<void *> *>(records);
    // A few of each keep an input's objects (models times animations) few.
    if (list->size() < 4)
        list->push_back(entry->asset.header.data);
}

// Every model of the loaded zone used alone and with each of its animations played on it.
inline void Fuzz_UseZoneModelsAndAnimations()
{
    std::vector<void *> models;
    std::vector<void *> animations;
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_ForEachXAssetEntry(ASSET_TYPE_XMODEL, false, Fuzz_CollectRecord, &models);
    DB_ForEachXAssetEntry(ASSET_TYPE_XANIMPARTS, false, Fuzz_CollectRecord, &animations);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    FuzzHunk hunk;
    for (void *record : models) {
        XModel *model = static_cast<XModel *>(record);
        FuzzObject(model, nullptr).Use();
        for (void *parts : animations) {
            FuzzObject object(model, Fuzz_AnimList(static_cast<XAnimParts *>(parts)->name));
            object.Use();
        }
    }
}
