// A saved script state restored into the server instance of a migrated level: a script file
// is loaded and the script system shut down, then the stream is checked and read into objects,
// fields, array entries, saved stacks, code positions in the loaded functions and the
// instance's roots, and the game's shutdown walks what was restored.
#include "fuzz_harness.h"

#include <memory>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_savegame.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_threads.h"
#include "script_load.h"
#include "support/scr_savegame_writer.h"
#include "universal/memfile.h"

namespace {

// "maps/mp/fuzz.gsc": main() runs instructions of each operand width; other() does nothing.
void LoadFunctions(FuzzScriptLoad &load)
{
    GscObjWriter w("maps/mp/fuzz.gsc");
    ScrAssembler &code = w.Code();
    w.Export("main");
    code.Op(OP_CheckParams);
    code.Op(OP_PushByte);
    code.U8(0);
    const auto after = code.NewLabel();
    code.Op(OP_JumpIfFalse);
    code.Jump16(after);
    code.PushInt(70000);
    code.Op(OP_Pop);
    code.Bind(after);
    code.Op(OP_PushVector);
    code.Vec3(1, 2, 3);
    code.Op(OP_Pop);
    code.Op(OP_End);
    w.Export("other");
    code.Op(OP_CheckParams);
    code.Op(OP_End);
    load.AddScript(w, "maps/mp/fuzz.gsc");
    load.LoadAll({"maps/mp/fuzz"});
    // The field names the seeds use, after the load session's fresh canonical table.
    for (const char *name : {"x", "arr", "pos", "fn"})
        Scr_GetCanonicalStringIndex(name, false);
    // A migrated level restores into a script system shut down after the load, with no class map.
    Scr_ShutdownSystem(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME, false);
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum)
        Scr_RemoveClassMap(SCRIPTINSTANCE_SERVER, classnum);
}

} // namespace

void Fuzz_Init() {}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 4)
        return;
    FuzzScriptLoad load;
    LoadFunctions(load);
    FuzzBytes bytes(input, input + size);
    auto file = std::make_unique<MemoryFile>();
    MemFile_InitForReading(file.get(), static_cast<int>(bytes.size()), bytes.data(), false);
    // Entity numbers as far as an entity object holds them.
    static const unsigned int tableSizes[CLASS_NUM_COUNT] = {ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1,
                                                             ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1, ENTITY_NUM_MASK + 1};
    if (Scr_LoadGameState(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME, file.get(), tableSizes)) {
        Scr_ReleaseRestoredObjects(SCRIPTINSTANCE_SERVER);
        // The game's shutdown frees its entities and walks the restored state.
        for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum) {
            const unsigned int entities = gScrClassMap[SCRIPTINSTANCE_SERVER][classnum].entArrayId;
            while (const unsigned int child = entities ? Scr_GetFirstChildId(SCRIPTINSTANCE_SERVER, entities) : 0) {
                const unsigned int entity = FindObject(SCRIPTINSTANCE_SERVER, child);
                Scr_FreeEntityNum(SCRIPTINSTANCE_SERVER, Scr_GetEntityNum(SCRIPTINSTANCE_SERVER, entity), classnum);
            }
        }
        Scr_ShutdownSystem(SCRIPTINSTANCE_SERVER, SCR_SYS_GAME, false);
        // The level's shutdown keeps the game variable; the store's end frees it.
        Scr_FreeGameVariable(SCRIPTINSTANCE_SERVER, true);
    }
    // The game's shutdown drops the class map it restored.
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum)
        Scr_RemoveClassMap(SCRIPTINSTANCE_SERVER, classnum);
}

// The level (1) with a field, an array (2) of integer and string keys, a code position in main
// and the function value other; the animation object, the time array with an entry leading to
// an empty list, the pause array and the game variable's array (3 to 7); a thread of the level
// (8), an entity in the entity class's array (9, 10) and a removed entity (11).
std::vector<FuzzBytes> Fuzz_Seeds()
{
    FuzzScriptLoad load;
    LoadFunctions(load);
    const auto canon = [](const char *name) { return Scr_GetCanonicalStringIndex(name, false); };
    ScrSaveWriter w;
    w.U32(0).U32(100).U16(11);
    w.Struct().U16(4).Int(7).FieldName(canon("x"));
    w.Ref(2).FieldName(canon("arr"));
    // main's third instruction, the jump (after a 1-byte and a 2-byte instruction at most)
    w.CodePos("maps/mp/fuzz.gsc", "main", 3).FieldName(canon("pos"));
    w.U8(VAR_FUNCTION << SCR_SAVE_TAG_SHIFT).Text("maps/mp/fuzz.gsc").Text("other").U32(0).U32(0);
    w.FieldName(canon("fn"));
    w.Array().U16(3).Int(1).IntKey(5).Int(2).IntKey(300).String("s").StringKey("k");
    w.Struct().U16(0);
    w.Struct().U16(1).Ref(5).FieldName(canon("x")).Array().U16(0);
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
    // A thread of the level (2) waiting until time 100 in its time list (3) with a stack that
    // resumes at main's third instruction; the time array (4) holds the list; then the animation
    // object, the pause array and the game variable's array (5 to 7).
    ScrSaveWriter waits;
    waits.U32(0).U32(100).U16(7);
    waits.Struct().U16(0);
    waits.TimeThread(1, 100).U16(0);
    waits.Array().U16(1).Stack(0, "maps/mp/fuzz.gsc", "main", 3, 2).ObjectKey(2);
    waits.Struct().U16(1).Ref(3).FieldName(100);
    waits.Struct().U16(0);
    waits.Array().U16(0);
    waits.Array().U16(0);
    waits.Ref(7).Ref(1).Ref(5).Ref(4).Ref(6).NoRef();
    for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum)
        waits.NoRef().NoRef();
    return {w.Bytes(), waits.Bytes()};
}
