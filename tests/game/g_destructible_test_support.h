#pragma once
// The destructible entity fixture: a game on the sample map and a definition on the test model,
// filed in the loose-definition cache as "crate".
#include <optional>

#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_destructible.h"
#include "game/g_dobj.h"
#include "game/g_spawn.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "support/game_test_model.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "xanim/dobj.h"

namespace destructible_fixture {

inline void *EntityTestAlloc(int size)
{
    return Hunk_Alloc(size, "DestructibleEntityTest", 0);
}

// A two-piece definition on the test model, filed in the loose-definition cache: the base piece
// shows "tag_origin", the second "tag_upper" until it is destroyed.
class DestructibleEntityTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_savedEmpty = g_empty;
        g_empty = 0;
        DObj_InitStrings();
        m_model.emplace();
        m_root = SL_GetString("tag_origin", 0);
        m_upper = SL_GetString("tag_upper", 0);
        for (int p = 0; p < 2; ++p) {
            m_pieces[p].health = 100;
            m_pieces[p].parentPiece = -1;
            m_pieces[p].stages[0].showBone = static_cast<uint16_t>(p ? m_upper : m_root);
            m_pieces[p].stages[0].breakHealth = 0.5f;
        }
        m_pieces[0].hideBones[0] = 0x80000000u;
        m_pieces[1].hideBones[0] = 0x40000000u;
        m_def.model = m_model->Get();
        m_def.numPieces = 2;
        m_def.pieces = m_pieces;
        m_def.name = Hunk_SetDataForFile(FILE_DATA_KIND_DESTRUCTIBLE, "crate", &m_def, EntityTestAlloc);
    }
    void TearDown() override
    {
        SL_RemoveRefToString(m_root);
        SL_RemoveRefToString(m_upper);
        GameTest::TearDown();
    }
    // Three pieces of full health 100: the base piece on "tag_origin", pieces 1 and 2 on
    // "tag_upper", each with stages ending at 1.0, 0.5 and 0, every damage scale 1.
    void UseThreeStagedPieces()
    {
        const float thresholds[] = {1.0f, 0.5f, 0.0f};
        for (int p = 0; p < 3; ++p) {
            DestructiblePiece &piece = m_pieces[p];
            piece = {};
            piece.health = 100;
            piece.parentPiece = -1;
            piece.bulletDamageScale = 1.0f;
            piece.explosiveDamageScale = 1.0f;
            piece.meleeDamageScale = 1.0f;
            piece.impactDamageScale = 1.0f;
            for (int s = 0; s < 3; ++s) {
                piece.stages[s].showBone = static_cast<uint16_t>(p ? m_upper : m_root);
                piece.stages[s].breakHealth = thresholds[s];
            }
        }
        m_def.numPieces = 3;
    }
    void ReleaseTestData() override
    {
        m_model.reset();
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
    }

    std::optional<GameTestModel> m_model;
    DestructiblePiece m_pieces[4] = {};
    DestructibleDef m_def = {};
    unsigned int m_savedEmpty = 0;
    unsigned int m_root = 0;
    unsigned int m_upper = 0;
};

inline game_entity_t *SpawnCrate()
{
    game_entity_t *ent = G_Spawn();
    level.initializing = 1;
    G_EntitySetModelIndex(ent, GameTestModel::kName);
    level.initializing = 0;
    G_SetDestructibleIndex(ent, "crate");
    G_UpdateEntityDObj(ent);
    return ent;
}

// The newest temporary event of that number about the entity; null when none.
inline const game_entity_t *LastDestructibleEvent(const game_entity_t *ent, int event)
{
    const game_entity_t *found = nullptr;
    for (int i = 0; i < level.num_entities; ++i) {
        const game_entity_t *e = &g_entities[i];
        if (e->r.inuse && e->s.eType == ET_EVENTS + event && e->s.otherEntityNum == ent->s.number)
            found = e;
    }
    return found;
}

} // namespace destructible_fixture

using destructible_fixture::DestructibleEntityTest;
using destructible_fixture::LastDestructibleEvent;
using destructible_fixture::SpawnCrate;
