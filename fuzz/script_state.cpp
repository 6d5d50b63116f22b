// A saved script state restored into a fresh server instance: the stream is checked and then
// read into objects, fields, array entries, saved stacks and the instance's roots.
#include "fuzz_harness.h"

#include <memory>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_savegame.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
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
    FuzzBytes bytes(input, input + size);
    auto file = std::make_unique<MemoryFile>();
    MemFile_InitForReading(file.get(), static_cast<int>(bytes.size()), bytes.data(), false);
    // Entity numbers as far as an entity object holds them.
    static const unsigned int tableSizes[CLASS_NUM_COUNT] = {ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1,
                                                             ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1};
    if (Scr_LoadGameState(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME, file.get(), tableSizes))
        Scr_ReleaseRestoredObjects(SCRIPTINSTANCE_SERVER);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    ScrSaveWriter w;
    w.U32(0).U32(100).U16(2);
    w.Struct().U16(2).Int(7).FieldName(Scr_GetCanonicalStringIndex("x", false));
    w.Ref(2).FieldName(Scr_GetCanonicalStringIndex("arr", false));
    w.Array().U16(3).Int(1).IntKey(5).Int(2).IntKey(300).String("s").StringKey("k");
    w.Undefined().Ref(1);
    for (int i = 0; i < 4 + 12; ++i)
        w.NoRef();
    return {w.Bytes()};
}
