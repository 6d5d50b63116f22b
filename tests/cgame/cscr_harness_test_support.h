#pragma once
// Client builtins called through the client-script harness: a local client in game with a
// snapshot, arguments made as the VM makes them, and the entity and value helpers the tests share.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_state.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "client/client.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_opcodes.h"
#include "support/cscr_harness.h"
#include "support/gsc_function_writer.h"
#include "support/scr_gscobj_writer.h"

namespace cscr_harness_test {

inline constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;

// The game state of a server whose scripts lay out the fields registerFields registers (between
// the registry's start and its layout, in a registry of the server's own): it carries their hash.
inline void ServerLaysOutClientFields(void (*registerFields)())
{
    static bgs_t server;
    bgs_t *const previous = bgs;
    bgs = &server;
    BG_InitClientFields();
    registerFields();
    BG_FinalizeClientFields();
    cls.gameState.headerWords[CL_GAMESTATE_CLIENT_FIELD_HASH] = static_cast<int32_t>(BG_GetClientFieldHash());
    BG_ShutdownClientFields();
    bgs = previous;
}

inline VariableValue Int(int value)
{
    VariableValue v{};
    v.type = VAR_INTEGER;
    v.u.intValue = value;
    return v;
}

inline VariableValue Float(float value)
{
    VariableValue v{};
    v.type = VAR_FLOAT;
    v.u.floatValue = value;
    return v;
}

inline VariableValue Vec(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    VariableValue value{};
    value.type = VAR_VECTOR;
    value.u.vectorValue = Scr_AllocVectorFromVec3(kInst, v);
    return value;
}

class CScrHarnessTest : public ::testing::Test {
protected:
    // The scripts a fixture adds to the harness.
    virtual CScrHarness::Options HarnessOptions() { return {}; }
    void SetUp() override
    {
        m_owned.emplace(HarnessOptions());
        BeforeInit();
        m_owned->Init();
        m_owned->GiveSnapshot();
    }
    void TearDown() override { m_owned.reset(); }
    // Runs with the harness made, before the client game starts.
    virtual void BeforeInit() {}

    // An entity argument: the script object of the client entity.
    static VariableValue Ent(int entnum)
    {
        VariableValue value{};
        value.type = VAR_POINTER;
        value.u.pointerValue = GetEntityId(kInst, entnum, CLASS_NUM_ENTITY, 0);
        Scr_AddRefToObject(kInst, value.u.pointerValue);
        return value;
    }
    static scr_entref_t Self(int entnum) { return scr_entref_t{static_cast<uint16_t>(entnum), CLASS_NUM_ENTITY, 0}; }

    // The error of a call whose results are dropped.
    std::string ErrorOf(const char *name, const std::vector<VariableValue> &args)
    {
        CScrHarness::CallResult result = H().Call(name, args);
        Release(result);
        return result.error;
    }
    std::string MethodErrorOf(const char *name, int self, const std::vector<VariableValue> &args)
    {
        CScrHarness::CallResult result = H().CallMethod(name, Self(self), args);
        Release(result);
        return result.error;
    }
    // The one int a call returned (-12345 for none); its error must be empty.
    static int IntOfResult(CScrHarness::CallResult result, const char *name)
    {
        EXPECT_EQ(result.error, "") << name;
        const int value = result.returned.size() == 1 && result.returned[0].type == VAR_INTEGER
                              ? result.returned[0].u.intValue
                              : -12345;
        Release(result);
        return value;
    }
    int IntOf(const char *name, const std::vector<VariableValue> &args)
    {
        return IntOfResult(H().Call(name, args), name);
    }
    int IntOfMethod(const char *name, int self, const std::vector<VariableValue> &args)
    {
        return IntOfResult(H().CallMethod(name, Self(self), args), name);
    }
    // The entity number a call returned, -1 for undefined.
    static int EntityOf(CScrHarness::CallResult &result)
    {
        if (result.returned.size() != 1 || result.returned[0].type != VAR_POINTER)
            return -1;
        return Scr_GetEntityIdRef(kInst, result.returned[0].u.pointerValue).entnum;
    }
    static void Release(CScrHarness::CallResult &result)
    {
        for (VariableValue &value : result.returned)
            Scr_RemoveRefToValue(kInst, &value);
        result.returned.clear();
    }
    static centity_t &Fake(int index) { return *CG_GetEntity(0, CG_MAX_SNAPSHOT_ENTITIES + index); }
    // An array element by string key, as a copy with its reference (the caller releases it);
    // undefined when absent.
    static VariableValue Element(unsigned int array, const char *key)
    {
        const unsigned int name = SL_FindString(key);
        const unsigned int id = name ? FindVariable(kInst, array, name) : 0;
        return id ? Scr_EvalVariable(kInst, id) : VariableValue{};
    }

    std::optional<CScrHarness> m_owned;
    CScrHarness &H() { return *m_owned; }
};

// A level script file: an empty "main" that sets level.a_runs to 0, and a function of the given
// parameters that keeps what the body writes and counts its runs in level.a_runs.
inline CScrScriptFile CScr_RecorderScript(const std::string &file, const std::string &function,
                                          const std::vector<std::string> &params,
                                          const std::function<void(GscFunction &)> &body)
{
    GscObjWriter w(file + ".csc");
    {
        GscFunction f(w, "main");
        f.SetLevel("a_runs", f.Int(0));
        f.End();
    }
    GscFunction f(w, function, params);
    body(f);
    f.SetLevel("a_runs", f.Binary(OP_Add, f.LevelField("a_runs"), f.Int(1)));
    f.End();
    return {file + ".csc", w.Build()};
}

// A harness whose client scripts are the one file the fixture gives.
class CScrOneScriptTest : public CScrHarnessTest {
protected:
    virtual CScrScriptFile Script() = 0;
    CScrHarness::Options HarnessOptions() override
    {
        CScrHarness::Options options;
        options.scripts.push_back(Script());
        return options;
    }
};

// Points a client game callback at a function of a loaded script file (none for a null name) for
// the scope's life.
class CScrCallbackOverride {
public:
    CScrCallbackOverride(int callback, const char *file, const char *function)
        : m_callback(callback), m_saved(cg_scriptHandles.callbacks[callback])
    {
        cg_scriptHandles.callbacks[callback] =
            function ? Scr_GetFunctionHandle(kInst, file, function, nullptr, true) : nullptr;
    }
    ~CScrCallbackOverride() { cg_scriptHandles.callbacks[m_callback] = m_saved; }
    CScrCallbackOverride(const CScrCallbackOverride &) = delete;
    CScrCallbackOverride &operator=(const CScrCallbackOverride &) = delete;

private:
    int m_callback;
    const char *m_saved;
};

} // namespace cscr_harness_test
