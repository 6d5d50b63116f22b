// A saved script state restored into a fresh server instance: the stream is checked and then
// read into objects, fields, array entries, saved stacks and the instance's roots.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_savegame.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_threads.h"
#include "support/scr_savegame_writer.h"
#include "universal/memfile.h"

void Fuzz_Init()
{
    for (const char *name : {"x", "arr", "pos"})
        Scr_GetCanonicalStringIndex(name, false);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 4)
        return;
    // Every input starts from an empty string list and store.
    SL_Shutdown();
    SL_Init();
    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    Scr_InitInstanceState(SCRIPTINSTANCE_SERVER);
    // The class map named objects of the store just emptied.
    std::memset(gScrClassMap[SCRIPTINSTANCE_SERVER], 0, sizeof(gScrClassMap[SCRIPTINSTANCE_SERVER]));
    FuzzBytes bytes(input, input + size);
    auto file = std::make_unique<MemoryFile>();
    MemFile_InitForReading(file.get(), static_cast<int>(bytes.size()), bytes.data(), false);
    // Entity numbers as far as an entity object holds them.
    static const unsigned int tableSizes[CLASS_NUM_COUNT] = {ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1,
                                                             ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1};
    if (!Scr_LoadGameState(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME, file.get(), tableSizes))
        return;
    Scr_ReleaseRestoredObjects(SCRIPTINSTANCE_SERVER);
    // The game's shutdown walks the restored state.
    Scr_ShutdownSystem(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME, false);
}

// The level (1) with a field and an array (2) of integer and string keys; the animation object,
// the time array with an entry leading to an empty list, the pause array and the game variable's
// array (3 to 7); a thread of the level (8), an entity in the entity class's array (9, 10) and a
// removed entity (11).
std::vector<FuzzBytes> Fuzz_Seeds()
{
    ScrSaveWriter w;
    w.U32(0).U32(100).U16(11);
    w.Struct().U16(2).Int(7).FieldName(Scr_GetCanonicalStringIndex("x", false));
    w.Ref(2).FieldName(Scr_GetCanonicalStringIndex("arr", false));
    w.Array().U16(3).Int(1).IntKey(5).Int(2).IntKey(300).String("s").StringKey("k");
    w.Struct().U16(0);
    w.Struct().U16(1).Ref(5).FieldName(Scr_GetCanonicalStringIndex("x", false)).Array().U16(0);
    w.Array().U16(0);
    w.Array().U16(1).Ref(2).IntKey(0);
    w.U8(1).U16(1).U16(0);
    w.Array().U16(1).Ref(10).IntKey(3).Entity(3, CLASS_NUM_ENTITY).U16(0);
    w.DeadEntity(0).U16(0);
    w.Ref(7).Ref(1).Ref(3).Ref(4).Ref(6).Ref(11);
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
        w.NoRef();
        if (classnum == CLASS_NUM_ENTITY)
            w.Ref(9);
        else
            w.NoRef();
    }
    return {w.Bytes()};
}
