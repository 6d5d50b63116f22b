// Destructible definition and piece texts as their loaders parse them after the header word.
// The input's parts are one byte choosing the kind and the text.
#include "fuzz_harness.h"

#include <string>

#include "clientscript/scr_stringlist.h"
#include "game/g_destructible_def.h"
#include "support/engine_env.h"
#include "universal/com_hunk.h"

// Records and their texts go onto the hunk; the piece files a definition names are looked up in
// an empty game folder.
void Fuzz_Init()
{
    EngineEnv_InitHunk();
    Fuzz_StartFileSystem(true);
}

static void *Fuzz_DestructibleAlloc(int size)
{
    return Hunk_Alloc(size, "FuzzDestructible", 0);
}

// Script strings a piece parse made are released.
static void Fuzz_ReleasePieceStrings(const DestructiblePiece &piece)
{
    for (const DestructibleStage &stage : piece.stages) {
        if (stage.showBone)
            SL_RemoveRefToString(stage.showBone);
    }
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2 || parts[0].empty())
        return;
    std::string text(parts[1].begin(), parts[1].end());
    FuzzHunk hunk;
    if (parts[0][0] % 2 == 0) {
        if (text.size() > DESTRUCTIBLE_DEF_MAX_TEXT)
            text.resize(DESTRUCTIBLE_DEF_MAX_TEXT);
        DestructibleDef_ParseText("destructibledef/fuzz", text.c_str(), Fuzz_DestructibleAlloc);
        return;
    }
    if (text.size() > DESTRUCTIBLE_PIECE_MAX_TEXT)
        text.resize(DESTRUCTIBLE_PIECE_MAX_TEXT);
    DestructiblePiece piece = {};
    DestructiblePiece_ParseText("destructiblepiece/fuzz", text.c_str(), &piece);
    Fuzz_ReleasePieceStrings(piece);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Join({FuzzBytes{0}, Fuzz_Bytes("\\model\\twobone\\piece0\\crate\\piece0Health\\100\\piece2\\crate"
                                            "\\parentPiece2\\0\\parentDamage2\\50\\pieceLabel2\\left_tread")}),
        Fuzz_Join({FuzzBytes{1}, Fuzz_Bytes("\\showBone\\tag_origin\\breakHealth\\100\\showBoneD1\\tag_upper"
                                            "\\breakHealthD1\\50\\explosiveDamageOnlyD1\\1\\breakNotifyD1\\snapped")}),
    };
}
