/*
 * Builds a client game around small script files and runs single builtins against it. The free
 * functions assemble the script objects, the constructor hands them to the wrapped game and stores
 * the key list both as a loose file and as a raw-file asset, and Init starts the scripts. After
 * that, tests read level and object fields back, or call builtins through one shared path that
 * places the arguments straight on the client instance's stack. Prints returns nothing until Init
 * has run.
 */
#include "support/cscr_harness.h"

#include "cgame/cg_snapshot.h"

#include "cgame/cg_main.h"
#include "cgame/cscr_builtins.h"
#include "cgame/cscr_methods.h"
#include "support/cl_debug_capture.h"
#include "client/client.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_var_test_stack.h"
#include "clientscript/scr_vm_errors.h"
#include "qcommon/com_error.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
constexpr char kKeysPath[] = "velmoor/keys.txt";

// The snapshot the harness's local client has; its contents are not read.
snapshot_t s_snapshot;

} // namespace

CScrScriptFile CScrHarness_Script(const std::string &file, const std::string &function,
                                  const std::function<void(GscObjWriter &, GscFunction &)> &body)
{
    GscObjWriter w(file);
    GscFunction f(w, function);
    body(w, f);
    f.End();
    return {file, w.Build()};
}

void CScrHarness_DevCall(GscObjWriter &w, const std::string &function, const std::vector<GscFunction::Expr> &args)
{
    ScrAssembler &a = w.Code();
    const ScrAssembler::Label after = a.NewLabel();
    a.Op(OP_DevBlock);
    // The label is bound after the Pop, so a jump over the block passes the marker, the arguments,
    // the call and its result together and leaves the stack as it was.
    a.Jump16(after);
    a.Op(OP_PushCallMarker);
    // Arguments are emitted last to first, which leaves the first on top: for {a, b, c} the order
    // is c, b, a. RunBuiltin lays its arguments out the same way.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        (*it)();
    w.Import(GSC_IMPORT_FUNCTION_CALL, function, "", static_cast<int>(args.size()), true);
    a.Op(OP_Pop);
    a.Bind(after);
}

CScrScriptFile CScrHarness_StructScript()
{
    GscObjWriter w("codescripts/struct.csc");
    {
        GscFunction f(w, "initstructs");
        f.SetLevel("structcount", f.Int(0));
        f.End();
    }
    {
        GscFunction f(w, "createstruct");
        f.SetLevel("laststruct", f.Call("spawnstruct"));
        f.SetLevel("structcount", f.Binary(OP_Add, f.LevelField("structcount"), f.Int(1)));
        f.Return(f.LevelField("laststruct"));
    }
    {
        GscFunction f(w, "findstruct");
        f.End();
    }
    return {"codescripts/struct.csc", w.Build()};
}

// The struct script goes in first and the test's scripts follow in their given order. The keys are
// not read here, because the constructor has already moved them out of options when it calls this.
CgHarness::Options CScrHarness::GameOptions(const Options &options)
{
    CgHarness::Options game;
    game.scripts.push_back(CScrHarness_StructScript());
    game.mapEntities = options.mapEntities;
    game.localServer = options.localServer;
    for (const CScrScriptFile &script : options.scripts)
        game.scripts.push_back(script);
    return game;
}

CScrHarness::CScrHarness(Options options) : m_keys(std::move(options.keys))
{
    m_game.emplace(GameOptions(options));
    // The key list as loose files and as a fast file hold it.
    m_game->WriteFile("main_shared/velmoor/clientkeys.txt", m_keys);
    static RawFile s_keys;
    // The record points into m_keys instead of holding the text, so m_keys must not be changed
    // after this.
    s_keys = {kKeysPath, static_cast<int32_t>(m_keys.size()), m_keys.c_str()};
    XAssetHeader header;
    header.rawfile = &s_keys;
    DB_AddXAsset(ASSET_TYPE_RAWFILE, &header);
    TestDebug_ClearLines();
    TestDebug_ClearStrings();
}

CScrHarness::~CScrHarness()
{
    // Releasing the game comes first, because that is what leaves the scripts' strings with the
    // game user for the call below to drop.
    m_game.reset();
    // The client scripts' own strings stay with the game strings when they are released; no
    // server runs here, so they go with the harness.
    SL_ShutdownUser(SCR_SYS_GAME);
    m_prints.reset();
    TestDebug_ClearLines();
    TestDebug_ClearStrings();
}

void CScrHarness::Init(int clientNum)
{
    // The capture starts before the client game does, so start-up prints are part of what Prints
    // returns.
    m_prints = std::make_unique<EnginePrintCapture>();
    m_game->Init(clientNum);
}

void CScrHarness::GiveSnapshot()
{
    m_game->Client().ActivateLocalClient(0, CA_ACTIVE);
    CgameGlobals &cgameGlob = Globals();
    cgameGlob.nextSnap = &s_snapshot;
    cgameGlob.snap = &s_snapshot;
    cgameGlob.predictedPlayerState.clientNum = cgameGlob.clientNum;
    cgameGlob.predictedPlayerEntity.nextState.number = cgameGlob.clientNum;
    cgameGlob.predictedPlayerEntity.nextState.eType = ET_PLAYER;
}

std::string CScrHarness::Prints() const
{
    return m_prints ? m_prints->Text() : "";
}

VariableValue CScrHarness::ObjectField(unsigned int objectId, const char *field)
{
    // An id of 0 means the object has no such field, and the caller gets a value-initialised
    // result that holds no reference.
    const unsigned int id = FindVariable(kInst, objectId, Scr_GetCanonicalStringIndex(field, true));
    if (!id)
        return VariableValue{};
    return Scr_EvalVariable(kInst, id);
}

VariableValue CScrHarness::LevelValue(const char *field) const
{
    return ObjectField(gScrVarPub[kInst].levelId, field);
}

int CScrHarness::LevelInt(const char *field) const
{
    return m_game->ClientLevelInt(field);
}

CgameGlobals &CScrHarness::Globals()
{
    return *CG_GetLocalClientGlobals(0);
}

VariableValue CScrHarness::Str(const char *text)
{
    VariableValue value = {};
    value.type = VAR_STRING;
    value.u.stringValue = SL_GetString(text, 0);
    return value;
}

// Puts the arguments on the stack, runs the handler under the drop recovery and collects the error
// and the results. A script error and a drop are told apart: the first only fills error, the
// second also sets dropped.
template <class Run> CScrHarness::CallResult CScrHarness::RunBuiltin(const std::vector<VariableValue> &args, Run &&run)
{
    CallResult result;
    // Taken before the arguments go on, so that EndBuiltinCall knows where the stack stood before
    // the call.
    VariableValue *base = ScrVarTest_StackTop(kInst);
    ScrVarTest_BeginBuiltinCall(kInst, static_cast<unsigned int>(args.size()));
    VariableValue *top = gScrVmPub[kInst].top;
    // The first argument sits at the top and later ones below it: with three, args[0] is at top[0]
    // and args[2] at top[-2].
    for (size_t i = 0; i < args.size(); ++i)
        top[-static_cast<int>(i)] = args[i];
    const bool completed = Com_RunWithRecovery([&] {
        gScrVmPub[kInst].function_count = 1;
        ++g_script_error_level[kInst];
        // A script error unwinds only as far as this catch, so the error level and function count
        // below are still put back and the run counts as completed.
        try {
            run();
        } catch (const ScrErrorUnwind &) {
        }
        --g_script_error_level[kInst];
        gScrVmPub[kInst].function_count = 0;
    });
    // The text is copied into a std::string here, before the clearing call below resets the
    // message.
    result.error = gScrVarPub[kInst].error_message ? gScrVarPub[kInst].error_message : "";
    // The error and its argument index go, as the VM clears them after reporting.
    Scr_ClearErrorMessage(kInst);
    if (!completed) {
        EngineEnv_ClearPendingError();
        result.dropped = true;
    }
    VariableValue out[8];
    const int count = ScrVarTest_EndBuiltinCall(kInst, base, out, 8);
    // The count may exceed the array, so at most eight values are taken over.
    result.returned.assign(out, out + (count < 8 ? count : 8));
    return result;
}

// The handler's argument limits are fetched but not enforced, so a test may pass any number. An
// unknown name returns before anything reaches the stack, which leaves the arguments' references
// with the caller.
CScrHarness::CallResult CScrHarness::Call(const char *name, const std::vector<VariableValue> &args)
{
    int developer = 0, minArgs = 0, maxArgs = 0;
    const BuiltinFunction handler = CScr_GetFunction(&name, &developer, &minArgs, &maxArgs);
    if (!handler)
        return {"no such builtin", {}};
    return RunBuiltin(args, [&] { handler(); });
}

CScrHarness::CallResult CScrHarness::CallMethod(const char *name, scr_entref_t self,
                                                const std::vector<VariableValue> &args)
{
    int developer = 0, minArgs = 0, maxArgs = 0;
    const BuiltinMethod handler = CScr_GetMethod(&name, &developer, &minArgs, &maxArgs);
    if (!handler)
        return {"no such builtin", {}};
    return RunBuiltin(args, [&] { handler(self); });
}
