#include <gtest/gtest.h>

#include <string>

#include "clientscript/scr_stringlist.h"
#include "game/g_destructible.h"
#include "game/g_dobj.h"
#include "game/g_csindex.h"
#include "game/g_spawn.h"
#include "game/g_destructible_test_support.h"
#include "game/g_scr_physics_events.h"
#include "game/g_utils.h"
#include "physics/xdoll.h"
#include "sound/snd_banks.h"
#include "support/engine_env.h"
#include "support/game_test_model.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "xanim/dobj.h"


TEST_F(DestructibleEntityTest, ModelUpdateMakesTheRecordAndFreeingReleasesIt)
{
    game_entity_t *ent = SpawnCrate();
    Destructible *record = ent->destructible;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->entNum, ent->s.number);
    EXPECT_EQ(record->ddef, &m_def);
    EXPECT_EQ(ent->health, 100);
    EXPECT_TRUE(ent->takedamage);
    // Both pieces are whole: every stage bone is shown.
    EXPECT_EQ(static_cast<uint32_t>(ent->s.partBits[0]), 0u);
    // The upper piece destroyed: its bone is hidden on the next model update.
    record->pieceArray[1].health = -1;
    G_UpdateEntityDObj(ent);
    EXPECT_EQ(ent->destructible, record);
    EXPECT_EQ(static_cast<uint32_t>(ent->s.partBits[0]), 0x40000000u);
    G_FreeEntity(ent);
    EXPECT_EQ(record->entNum, ENTITYNUM_NONE);
    EXPECT_EQ(record->pieceArray, nullptr);
}

TEST_F(DestructibleEntityTest, BaseLoopSoundPlaysAndAnotherPiecesIsReported)
{
    m_pieces[0].stages[0].loopSound = "crate_hum";
    m_pieces[1].stages[0].loopSound = "crate_buzz";
    EnginePrintCapture prints;
    game_entity_t *ent = SpawnCrate();
    ASSERT_NE(ent->destructible, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(ent->s.loopSoundId), SND_GetAliasId("crate_hum"));
    EXPECT_EQ(ent->s.loopSoundFade, 1000);
    EXPECT_EQ(prints.Count("Destructible 'crate' Piece 1 has loop sound 'crate_buzz'. Loop sounds can only be "
                           "played on the Base Piece\n"),
              1);
    // Only the first update sets the sound: one the scripts stopped stays stopped.
    ent->s.loopSoundId = 0;
    G_UpdateEntityDObj(ent);
    EXPECT_EQ(ent->s.loopSoundId, 0);
    G_FreeEntity(ent);
}

TEST_F(DestructibleEntityTest, DisabledLabelDropsItsPiecesUntilEnabledAgain)
{
    const unsigned int lid = SL_GetString("lid", 0);
    m_pieces[1].pieceLabel = static_cast<uint16_t>(lid);
    game_entity_t *ent = SpawnCrate();
    Destructible *record = ent->destructible;
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(Destructible_IsLabelDisabled(0));
    EXPECT_EQ(AsNative({Str("lid")}, [] { GScr_DisableDestructiblePieces(); }), "");
    EXPECT_TRUE(Destructible_IsLabelDisabled(lid));
    // The model was rebuilt: the labelled piece is gone and its bone hidden.
    EXPECT_EQ(record->pieceArray[1].health, -1);
    EXPECT_EQ(record->pieceArray[0].health, 100);
    EXPECT_EQ(static_cast<uint32_t>(ent->s.partBits[0]), 0x40000000u);
    Destructible_DisablePieceLabel(lid);
    EXPECT_EQ(static_cast<uint32_t>(ent->s.partBits[0]), 0x40000000u);
    // Enabling empties the list; the piece stays destroyed.
    EXPECT_EQ(AsNative({}, [] { GScr_EnableAllDestructiblePieces(); }), "");
    EXPECT_FALSE(Destructible_IsLabelDisabled(lid));
    G_UpdateEntityDObj(ent);
    EXPECT_EQ(record->pieceArray[1].health, -1);
    // Ten labels are remembered, an eleventh is not.
    std::vector<unsigned int> labels;
    for (int i = 0; i < 11; ++i) {
        labels.push_back(SL_GetString(("label" + std::to_string(i)).c_str(), 0));
        Destructible_DisablePieceLabel(labels.back());
    }
    EXPECT_TRUE(Destructible_IsLabelDisabled(labels[9]));
    EXPECT_FALSE(Destructible_IsLabelDisabled(labels[10]));
    Destructible_EnableAllPieces();
    for (unsigned int label : labels)
        SL_RemoveRefToString(label);
    SL_RemoveRefToString(lid);
    G_FreeEntity(ent);
}

TEST_F(DestructibleEntityTest, HitBoneFindsItsPiece)
{
    game_entity_t *ent = SpawnCrate();
    const Destructible *record = ent->destructible;
    ASSERT_NE(record, nullptr);
    int piece = -1;
    EXPECT_TRUE(Destructible_FindPieceByBone(record, 0, m_upper, &piece));
    EXPECT_EQ(piece, 1);
    EXPECT_TRUE(Destructible_FindPieceByBone(record, 0, m_root, &piece));
    EXPECT_EQ(piece, 0);
    piece = -1;
    EXPECT_TRUE(Destructible_FindPieceByBone(record, 0, 0, &piece));
    EXPECT_EQ(piece, 0);
    // A hit on an attached model is no piece's.
    EXPECT_FALSE(Destructible_FindPieceByBone(record, 1, m_upper, &piece));
    // The upper piece's transform is that of its bone's parent, the root at the entity's origin.
    const vec3_t origin = {16.0f, 8.0f, 4.0f};
    G_SetEntityOrigin(ent, origin);
    mat4x3_t transform;
    Destructible_GetPieceTransform(1, &m_def, ent, transform);
    EXPECT_EQ(transform[3][0], 16.0f);
    EXPECT_EQ(transform[3][1], 8.0f);
    EXPECT_EQ(transform[3][2], 4.0f);
    G_FreeEntity(ent);
}

TEST_F(DestructibleEntityTest, RestoredPiecesKeepTheirHealthUnlessTheDefinitionChangedShape)
{
    game_entity_t *ent = SpawnCrate();
    Destructible *record = ent->destructible;
    ASSERT_NE(record, nullptr);
    // As a history state leaves a record: pieces restored, the definition found again.
    record->pieceArray[1].health = 40;
    record->ddef = nullptr;
    G_UpdateEntityDObj(ent);
    EXPECT_EQ(record->ddef, &m_def);
    EXPECT_EQ(record->pieceArray[1].health, 40);
    // Saved with another piece count: the pieces start again at full health.
    record->ddef = nullptr;
    record->pieceCount = 1;
    G_UpdateEntityDObj(ent);
    EXPECT_EQ(record->pieceCount, 2);
    EXPECT_EQ(record->pieceArray[1].health, 100);
    G_FreeEntity(ent);
}

// A local client game makes dolls of the pieces of records it shares with this game: freeing the
// entity frees them, but not a doll whose slot went to another entity since.
TEST_F(DestructibleEntityTest, FreeingTheEntityFreesThePieceDollsItsRecordStillOwns)
{
    game_entity_t *ent = SpawnCrate();
    Destructible *record = ent->destructible;
    ASSERT_NE(record, nullptr);
    const int entnum = ent->s.number;
    const xdollHandle own = XDoll_Alloc();
    const xdollHandle reused = XDoll_Alloc();
    ASSERT_NE(own, 0u);
    ASSERT_NE(reused, 0u);
    XDoll_Get(own)->entnum = entnum;
    XDoll_Get(own)->key = 1;
    XDoll_Get(reused)->entnum = entnum + 1;
    XDoll_Get(reused)->key = 0;
    record->pieceArray[1].xdollHandle = own;
    record->pieceArray[0].xdollHandle = reused;
    record->flags |= DESTRUCTIBLE_FLAG_HAS_PHYSICS;
    G_FreeEntity(ent);
    EXPECT_FALSE(XDoll_BelongsTo(own, entnum, 1));
    EXPECT_EQ(XDoll_Get(own)->refCount, 0);
    EXPECT_TRUE(XDoll_BelongsTo(reused, entnum + 1, 0)) << "another entity's doll stays";
    XDoll_FreeByHandle(reused);
}

// A saved state that gives an entity another entity's record: the other keeps it untouched, and
// the entity gets one of its own at its model update.
TEST_F(DestructibleEntityTest, AnEntityHandedAnotherEntitysRecordTakesOneOfItsOwn)
{
    game_entity_t *first = SpawnCrate();
    game_entity_t *second = SpawnCrate();
    Destructible *firstRecord = first->destructible;
    ASSERT_NE(firstRecord, nullptr);
    ASSERT_NE(second->destructible, nullptr);
    firstRecord->pieceArray[1].health = 30;
    // As the saved entity fields would restore it: the second entity names the first's record.
    Destructible_Free(second->destructible);
    second->destructible = firstRecord;
    EnginePrintCapture prints;
    G_UpdateEntityDObj(second);
    EXPECT_EQ(prints.Count("Destructible record of entity " + std::to_string(second->s.number) +
                           " belongs to entity " + std::to_string(first->s.number) + "\n"),
              1)
        << prints.Text();
    ASSERT_NE(second->destructible, nullptr);
    EXPECT_NE(second->destructible, firstRecord);
    EXPECT_EQ(second->destructible->entNum, second->s.number);
    EXPECT_EQ(firstRecord->entNum, first->s.number);
    EXPECT_EQ(firstRecord->pieceArray[1].health, 30);
    G_FreeEntity(second);
    G_FreeEntity(first);
}
