// A compiled script object file as a level start loads it: the file is the scriptparsetree
// asset "maps/mp/fuzz.gsc", loaded by name in a load session of the server game (checked,
// its strings, includes, imports and fixups resolved and linked) and freed again.
#include "fuzz_harness.h"

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "script_load.h"

void Fuzz_Init() {}

void Fuzz_One(const uint8_t *input, size_t size)
{
    FuzzScriptLoad load;
    load.AddScript("maps/mp/fuzz.gsc", FuzzBytes(input, input + size));
    load.LoadAll({"maps/mp/fuzz"});
}

// A file with every table (an include, a string, an import, a fixup and a profile point), and
// one with a switch over a jump table, level fields and a developer block.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    GscObjWriter full("maps/mp/fuzz.gsc");
    full.Include("maps/mp/common");
    ScrAssembler &a = full.Code();
    const auto main = full.Export("main");
    a.Op(OP_CheckParams);
    full.PushString("text");
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    full.Import(GSC_IMPORT_FUNCTION_CALL, "main", "", 0);
    a.Op(OP_Pop);
    a.Op(OP_PushFunction);
    full.Fixup(main);
    a.Op(OP_Pop);
    full.ProfileStart("block");
    a.Op(OP_Pop);
    a.Op(OP_ProfileStop);
    a.Op(OP_Pop);
    a.Op(OP_End);

    // The case values are internal keys of the running machine.
    FuzzScriptLoad load;
    GscObjWriter branches("maps/mp/fuzz.gsc", 0x1234);
    ScrAssembler &b = branches.Code();
    branches.Export("main");
    b.Op(OP_CheckParams);
    b.Op(OP_PushCallMarker);
    branches.Import(GSC_IMPORT_FUNCTION_CALL, "pick", "", 0);
    b.Op(OP_Pop);
    b.Op(OP_End);
    const auto table = b.NewLabel(), one = b.NewLabel(), two = b.NewLabel(), done = b.NewLabel(),
               afterDev = b.NewLabel();
    branches.Export("pick", 0, 0, 0x99);
    b.Op(OP_CheckParams);
    b.PushInt(2);
    b.Switch(table);
    b.Bind(one);
    FuzzScriptLoad::SetLevelField(branches, "y", 1);
    b.Op(OP_Jump);
    b.Jump16(done);
    b.Bind(two);
    b.Op(OP_DevBlock);
    b.Jump16(afterDev);
    FuzzScriptLoad::SetLevelField(branches, "dev", 1);
    b.Bind(afterDev);
    b.Op(OP_Jump);
    b.Jump16(done);
    b.Op(OP_EndSwitch);
    b.SwitchTable(table, {{GetInternalVariableIndex(SCRIPTINSTANCE_SERVER, 1), one},
                          {GetInternalVariableIndex(SCRIPTINSTANCE_SERVER, 2), two}});
    b.Bind(done);
    b.Op(OP_End);
    return {full.Build(), branches.Build()};
}
