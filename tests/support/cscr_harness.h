#pragma once
// The client-script harness: the client game of the local-client harness with the test's client
// scripts in place of the fixture's, the struct script whose createstruct counts its structs
// (level.structcount) and keeps the last (level.laststruct), the level editor's key list of the
// client instance, one local client in game with a test snapshot, and what the scripts leave:
// prints and script errors, debug lines and texts, level fields and dvars. Tests of single
// builtins call them as the VM does, with their arguments on the client instance's stack.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cgame/cg_local.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"
#include "support/gsc_function_writer.h"
#include "support/scr_gscobj_writer.h"

using CScrScriptFile = std::pair<std::string, std::vector<uint8_t>>;

// One file with one function written by body, exported under name.
CScrScriptFile CScrHarness_Script(const std::string &file, const std::string &function,
                                  const std::function<void(GscObjWriter &, GscFunction &)> &body);
// A call of a builtin function inside a developer block /# ... #/; its result is dropped.
void CScrHarness_DevCall(GscObjWriter &w, const std::string &function, const std::vector<GscFunction::Expr> &args);
// The struct script of the harness.
CScrScriptFile CScrHarness_StructScript();

class CScrHarness {
public:
    struct Options {
        std::vector<CScrScriptFile> scripts = {};
        // The key list: "<type> <name>" lines.
        std::string keys = "vector origin\nint spawnflags\nfloat radius\nstring targetname\nstring script_label\n"
                           "string script_noteworthy\nstring pl\nstring classname\n";
        // Entities the sample map places after its own.
        std::string mapEntities = "";
        // The client game runs beside a server of this process.
        bool localServer = true;
    };
    CScrHarness() : CScrHarness(Options{}) {}
    explicit CScrHarness(Options options);
    ~CScrHarness();
    CScrHarness(const CScrHarness &) = delete;
    CScrHarness &operator=(const CScrHarness &) = delete;

    // The client game's start-up: the client scripts load, the structs are made and the level
    // starts; prints and debug draws are taken from here on.
    void Init(int clientNum = 0);
    // The local client in game with a snapshot: its predicted player is clientNum.
    void GiveSnapshot();
    // Everything printed since Init.
    std::string Prints() const;
    int LevelInt(const char *field) const;
    // A level field's value with its reference (the caller releases it); undefined when absent.
    VariableValue LevelValue(const char *field) const;
    // A builtin function called as the VM calls it, inside a running thread, with its arguments
    // (the first given first; their references move in): the script error ("" when none) and the
    // returned values with their references (the caller releases them).
    struct CallResult {
        std::string error;
        std::vector<VariableValue> returned;
        // The call ended in a drop (a terminal script error): the program would shut the client
        // game down here.
        bool dropped = false;
    };
    CallResult Call(const char *name, const std::vector<VariableValue> &args);
    // A builtin method called on self in the same way.
    CallResult CallMethod(const char *name, scr_entref_t self, const std::vector<VariableValue> &args);
    // A string value with one reference.
    static VariableValue Str(const char *text);
    // A field of a script object, as LevelValue.
    static VariableValue ObjectField(unsigned int objectId, const char *field);
    CgameGlobals &Globals();
    CgHarness &Game() { return *m_game; }

private:
    static CgHarness::Options GameOptions(const Options &options);
    template <class Run> CallResult RunBuiltin(const std::vector<VariableValue> &args, Run &&run);

    std::optional<CgHarness> m_game;
    std::string m_keys;
    std::unique_ptr<EnginePrintCapture> m_prints;
};
