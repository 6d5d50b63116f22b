#pragma once
// A started game with zombie barriers of a six-board type whose opening and closing animations
// last 1,000 ms, spawned and given their type as at game start.
#include <cstdint>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "game/g_zbarrier.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "xanim/xanim.h"

// An animation list whose entries 1 (opening) and 2 (closing) last lengthMsec.
class BoardAnims {
public:
    explicit BoardAnims(int frames, float framerate)
        : m_block(sizeof(XAnim_s) + 2 * sizeof(XAnimEntry))
    {
        m_parts.numframes = static_cast<uint16_t>(frames);
        m_parts.framerate = framerate;
        XAnim_s *anims = Get();
        anims->size = 3;
        for (unsigned int i = ZBARRIER_ANIM_OPEN; i <= ZBARRIER_ANIM_CLOSE; ++i) {
            anims->entries[i].isLeafAnim = 1;
            anims->entries[i].u.parts = &m_parts;
        }
    }
    XAnim_s *Get() { return reinterpret_cast<XAnim_s *>(m_block.data()); }
    // A piece's tree over the list, on the level's hunk.
    XAnimTree_s *Tree() { return XAnimCreateTree(Get(), Hunk_AllocXAnimServer); }

private:
    std::vector<uint8_t> m_block;
    XAnimParts m_parts = {};
};

inline void *ZBarrierFileDataAlloc(int size)
{
    return Hunk_AllocAlign(size, 4, "file data", 12);
}

class ZBarrierTest : public GameTest {
protected:
    // A barrier of the six-board type, spawned and given its type as at game start.
    game_entity_t *SpawnBarrier(const char *classname = "zbarrier_sixboard")
    {
        for (XAnimTree_s *&tree : m_type.pieceTrees)
            tree = m_anims.Tree();
        m_type.serverIndex = 3;
        m_type.zbarrierDef = &m_def;
        Hunk_SetDataForFile(FILEDATA_ZBARRIER_TYPE, "sixboard", &m_type, ZBarrierFileDataAlloc);
        game_entity_t *ent = G_Spawn();
        const unsigned int name = SL_GetString(classname, 0);
        Scr_SetString(&ent->classname, name);
        SL_RemoveRefToString(name);
        G_ZBarrier_Spawn(ent);
        m_spawned.push_back(ent);
        return ent;
    }
    void TearDown() override
    {
        for (game_entity_t *ent : m_spawned) {
            if (ent->r.inuse)
                G_FreeEntity(ent);
        }
        GameTest::TearDown();
    }
    // Thinks every 50 ms until the level time reaches the given time.
    void ThinkUntil(game_entity_t *ent, int time)
    {
        while (level.time < time) {
            level.time += 50;
            ZBarrierThink(ent);
        }
    }

    ZBarrier m_def = MakeDef();
    static ZBarrier MakeDef()
    {
        ZBarrier def = {};
        def.numBoardsInBarrier = ZBARRIER_MAX_PIECES;
        return def;
    }
    ZBarrierType m_type = {};
    BoardAnims m_anims{30, 30.0f}; // 1,000 ms
    std::vector<game_entity_t *> m_spawned;
};
