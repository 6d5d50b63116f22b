#pragma once
// A client entity with an animation tree of the client script instance: script anim tree 1 holds
// a root blending two looping leaves, the entity has its own tree over it, and on request an
// animated model over that tree. Everything is put back when it goes. Header only: the tests and
// the builtins fuzz target share it.
#include <cstdint>
#include <vector>

#include "cgame/cscr_anim.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_variable.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_utils.h"
#include "support/xmodel_in_memory.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

class CScrAnimatedEntity {
public:
    explicit CScrAnimatedEntity(int entnum) : m_ent(entnum)
    {
        m_block.assign(sizeof(XAnim_s) + 2 * sizeof(XAnimEntry), 0);
        m_anims = reinterpret_cast<XAnim_s *>(m_block.data());
        m_anims->size = 3;
        m_anims->entries[0].numAnims = 2;
        m_anims->entries[0].u.animParent.children = 1;
        m_parts.numframes = 10;
        m_parts.framerate = 30.0f;
        m_parts.frequency = 3.0f;
        m_parts.bLoop = 1;
        for (int leaf : {1, 2}) {
            m_anims->entries[leaf].isLeafAnim = 1;
            m_anims->entries[leaf].u.parts = &m_parts;
        }
        scrAnimPub_t &pub = gScrAnimPub[kInst];
        m_savedNum = pub.xanim_num[SCR_XANIM_CLIENT];
        m_savedList = pub.xanim_lookup[SCR_XANIM_CLIENT][1];
        pub.xanim_num[SCR_XANIM_CLIENT] = 1;
        pub.xanim_lookup[SCR_XANIM_CLIENT][1] = m_anims;
        // The blend records' pool, when nothing in this process set it up yet.
        if (!g_xAnimInfo[0].next && !g_xAnimInfo[0].prev)
            XAnim_Init();
        GiveTree();
    }
    ~CScrAnimatedEntity()
    {
        if (m_obj) {
            Com_SafeClientDObjFree(m_ent, 0);
            Com_ShutdownDObj();
        }
        if (m_ownsStrings)
            DObj_ShutdownStrings();
        CScr_FreeEntityAnimTrees();
        scrAnimPub_t &pub = gScrAnimPub[kInst];
        pub.xanim_num[SCR_XANIM_CLIENT] = m_savedNum;
        pub.xanim_lookup[SCR_XANIM_CLIENT][1] = m_savedList;
    }
    CScrAnimatedEntity(const CScrAnimatedEntity &) = delete;
    CScrAnimatedEntity &operator=(const CScrAnimatedEntity &) = delete;

    // An animated model over the entity's tree; false when none could be made.
    bool GiveModel()
    {
        // The model instances' shared empty parts string lives in the harness's string list.
        m_ownsStrings = !g_empty;
        if (m_ownsStrings)
            DObj_InitStrings();
        Com_InitDObj();
        m_models.assign(1, {});
        m_models[0].model = m_model.Get();
        m_obj = Com_ClientDObjCreate(m_models.data(), 1, CScr_GetEntityAnimTree(0, m_ent), m_ent, 0);
        return m_obj != nullptr;
    }
    // A new own tree (and the model's) once the entity lost its own with its freeing.
    void GiveTree()
    {
        if (CScr_GetEntityAnimTree(0, m_ent))
            return;
        XAnimTree_s *tree = Com_XAnimCreateTree(m_anims);
        CScr_SetEntityOwnAnimTree(0, m_ent, tree);
        if (m_obj)
            DObjSetTree(m_obj, tree);
    }
    // An anim of tree 1: 0 the root, 1 and 2 the leaves.
    static VariableValue Anim(unsigned int index)
    {
        VariableValue value{};
        value.type = VAR_ANIMATION;
        value.u.animValue = (1u << 16) | index;
        return value;
    }
    // The blend record of an anim of the entity's tree, null when it has none.
    const XAnimInfo *Info(unsigned int anim) const
    {
        const unsigned int info = XAnimFindInfo(CScr_GetEntityAnimTree(0, m_ent), anim);
        return info ? XAnimGetInfo(info) : nullptr;
    }
    int Entity() const { return m_ent; }

private:
    static constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
    int m_ent;
    std::vector<uint8_t> m_block;
    XAnim_s *m_anims = nullptr;
    XAnimParts m_parts = {};
    unsigned int m_savedNum = 0;
    XAnim_s *m_savedList = nullptr;
    InMemoryModel m_model{2, "cscr_animated_entity"};
    std::vector<DObjModel> m_models;
    DObj *m_obj = nullptr;
    bool m_ownsStrings = false;
};
