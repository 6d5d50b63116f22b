#pragma once
// The media's two bite effects (with and without blood) both set to one named test effect for
// the scope, so a test sees the bite whichever the mature setting gives; put back at the end.
// The bites played are read from the effect system (it must be running), and a bitten entity
// gets a client model whose bones the effect bolts to.
#include <vector>

#include "EffectsCore/fx_effectdef.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "qcommon/com_dobj.h"
#include "support/fx_live_effects.h"
#include "support/xmodel_in_memory.h"
#include "xanim/dobj.h"

class CgBiteEffectsScope {
public:
    explicit CgBiteEffectsScope(const char *name)
    {
        m_effect.name = name;
        for (int i = 0; i < 2; ++i) {
            m_saved[i] = cgMedia.effects[kFirst + i];
            cgMedia.effects[kFirst + i] = &m_effect;
        }
    }
    ~CgBiteEffectsScope()
    {
        for (int i = 0; i < 2; ++i)
            cgMedia.effects[kFirst + i] = m_saved[i];
    }
    CgBiteEffectsScope(const CgBiteEffectsScope &) = delete;
    CgBiteEffectsScope &operator=(const CgBiteEffectsScope &) = delete;

    // The bites alive in local client 0's effect system, oldest first; a bite follows no bone, it
    // spawns where the bone stands.
    std::vector<FxLiveEffect> Played() const { return FxTest_LiveEffects(&m_effect); }

private:
    static constexpr int kFirst = 3; // the bite, then the bite without blood
    FxEffectDef m_effect{};
    FxEffectDef *m_saved[2] = {};
};

// An entity of local client 0 in the current snapshot at an origin, with a client model of
// numBones bones in a column: bone i stands kBoneRise * i above the origin. The model and the
// entity's record are cleared at the end. The model instances' shared strings are set up for its
// life when nothing did.
class CgBittenEntity {
public:
    static constexpr float kBoneRise = 10.0f;
    CgBittenEntity(int entnum, int numBones, const vec3_t origin)
        : m_entnum(entnum), m_model(numBones, "cg_bitten_entity")
    {
        m_ownsStrings = !g_empty;
        if (m_ownsStrings)
            DObj_InitStrings();
        for (int bone = 1; bone < numBones; ++bone)
            m_model.Local(bone, {0, 0, 0, 32767}, {0.0f, 0.0f, kBoneRise});
        centity_t *cent = CG_GetEntity(0, entnum);
        *cent = centity_t{};
        cent->nextState.number = entnum;
        cent->flags |= CENT_FLAG_NEXT_VALID;
        for (int i = 0; i < 3; ++i)
            cent->pose.origin[i] = origin[i];
        DObjModel model{};
        model.model = m_model.Get();
        m_created = Com_ClientDObjCreate(&model, 1, nullptr, entnum, 0) != nullptr;
    }
    ~CgBittenEntity()
    {
        if (m_created)
            Com_SafeClientDObjFree(m_entnum, 0);
        *CG_GetEntity(0, m_entnum) = centity_t{};
        if (m_ownsStrings)
            DObj_ShutdownStrings();
    }
    CgBittenEntity(const CgBittenEntity &) = delete;
    CgBittenEntity &operator=(const CgBittenEntity &) = delete;

    bool Created() const { return m_created; }
    // The height of a bone above the entity's origin.
    static float BoneHeight(int bone) { return kBoneRise * static_cast<float>(bone); }

private:
    int m_entnum;
    InMemoryModel m_model;
    bool m_created = false;
    bool m_ownsStrings = false;
};
