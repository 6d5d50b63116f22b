// Interpreter throughput in instructions per second: a loop of arithmetic and a loop of script
// function calls in bytecode, each beside the same loop compiled natively and in Lua 5.4; the cost of one
// notify that resumes 10,000 waiting threads, beside calling 10,000 native callbacks; and one
// notify that N waittillmatch threads do not match and N waiting threads wake on, for 1,000 and
// 4,000 (linear in the waiters: the second within 5x of the first).
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "support/engine_env.h"
#include "support/scr_bytecode_assembler.h"

namespace {

// Assembles five small script functions once and times them in the VM beside native and Lua
// counterparts. GetPrograms() starts the script system, emits the bytecode and keeps it for the
// process; the script benchmarks pass a label's position to RunScript(), which runs a thread until
// it ends or waits. The loop benchmarks use the growth of g_vmOpcodeCount as their rate. The
// notify benchmarks park threads with the timer paused, then notify the level and run what woke.
// Each of their iterations must wake every thread it parked, or later ones would start with
// leftovers.
constexpr int kLoopCount = 10000;
constexpr int kWaiters = 10000;
constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

void InitScripts()
{
    static bool done;
    if (done)
        return;
    done = true;
    EngineEnv_InitCore();
    Scr_Init(kInst);
    Scr_Settings(kInst, false, false, false);
    Scr_InitSystem(kInst, SCR_SYS_GAME);
}

struct Programs {
    ScrAssembler a;
    ScrAssembler::Label arithmetic, calls, add, waiter, matcher;
    unsigned int go;
};

const Programs &GetPrograms()
{
    // The object is never deleted, so positions taken from its assembler stay usable by every
    // benchmark. InitScripts() has to run before the first SL_GetString().
    static Programs *p = [] {
        InitScripts();
        auto *p = new Programs;
        ScrAssembler &a = p->a;
        const unsigned int i = SL_GetString("i", 0), s = SL_GetString("s", 0);
        const unsigned int x = SL_GetString("x", 0), y = SL_GetString("y", 0);
        p->go = SL_GetString("go", 0);

        // s = 0; for (i = 0; i < kLoopCount; i++) s = (s + i * 3) ^ 5; return s;
        p->arithmetic = a.NewLabel();
        a.Function(p->arithmetic);
        a.Op(OP_CheckParams);
        a.Op(OP_CreateLocal);
        a.U16(i);
        a.Op(OP_CreateLocal);
        a.U16(s);
        // The most recently created local has index 0, so s is 0 and i is 1, although i was
        // created first. Both are set to zero here.
        for (int local : {0, 1}) {
            a.Op(OP_PushZero);
            a.Op(OP_LocalRef);
            a.U8(local);
            a.Op(OP_Assign);
        }
        auto loop = a.NewLabel(), end = a.NewLabel();
        a.Bind(loop);
        // Each pass runs 16 instructions: four for the test, nine for the body and three for the
        // increment and jump back. With s and i at 0 the first pass leaves s = 5, the next (5 + 3)
        // ^ 5 = 13, then (13 + 6) ^ 5 = 22.
        a.Op(OP_PushLocal);
        a.U8(1);
        a.PushInt(kLoopCount);
        a.Op(OP_Less);
        a.Op(OP_JumpIfFalse);
        a.Jump16(end);
        a.Op(OP_PushLocal);
        a.U8(0);
        a.Op(OP_PushLocal);
        a.U8(1);
        a.Op(OP_PushByte);
        a.U8(3);
        a.Op(OP_Multiply);
        a.Op(OP_Add);
        a.Op(OP_PushByte);
        a.U8(5);
        a.Op(OP_BitXor);
        a.Op(OP_LocalRef);
        a.U8(0);
        a.Op(OP_Assign);
        a.Op(OP_LocalRef);
        a.U8(1);
        a.Op(OP_Inc);
        a.Op(OP_Jump);
        a.Jump16(loop);
        a.Bind(end);
        a.Op(OP_PushLocal);
        a.U8(0);
        a.Op(OP_Return);

        // add(x, y) { return x + y; }
        p->add = a.NewLabel();
        a.Function(p->add);
        a.Op(OP_BindParams);
        a.U8(2);
        a.U16(x);
        a.U16(y);
        // Binding x and then y puts x at index 1 and y at index 0, so this pushes x first.
        a.Op(OP_PushLocal);
        a.U8(1);
        a.Op(OP_PushLocal);
        a.U8(0);
        a.Op(OP_Add);
        a.Op(OP_Return);

        // s = 0; for (i = 0; i < kLoopCount; i++) s = add(s, i); return s;
        p->calls = a.NewLabel();
        a.Function(p->calls);
        a.Op(OP_CheckParams);
        a.Op(OP_CreateLocal);
        a.U16(i);
        a.Op(OP_CreateLocal);
        a.U16(s);
        for (int local : {0, 1}) {
            a.Op(OP_PushZero);
            a.Op(OP_LocalRef);
            a.U8(local);
            a.Op(OP_Assign);
        }
        loop = a.NewLabel();
        end = a.NewLabel();
        a.Bind(loop);
        a.Op(OP_PushLocal);
        a.U8(1);
        a.PushInt(kLoopCount);
        a.Op(OP_Less);
        a.Op(OP_JumpIfFalse);
        a.Jump16(end);
        // Arguments go on the stack last first: i, then s, so that s is on top and becomes x. The
        // marker has to come before both.
        a.Op(OP_PushCallMarker);
        a.Op(OP_PushLocal);
        a.U8(1);
        a.Op(OP_PushLocal);
        a.U8(0);
        a.Call(p->add, 2);
        a.Op(OP_LocalRef);
        a.U8(0);
        a.Op(OP_Assign);
        a.Op(OP_LocalRef);
        a.U8(1);
        a.Op(OP_Inc);
        a.Op(OP_Jump);
        a.Jump16(loop);
        a.Bind(end);
        a.Op(OP_PushLocal);
        a.U8(0);
        a.Op(OP_Return);

        // waittill(level, "go");
        p->waiter = a.NewLabel();
        a.Function(p->waiter);
        a.Op(OP_CheckParams);
        a.Op(OP_PushString);
        a.U16(p->go);
        a.Op(OP_PushLevel);
        // The thread stops here until "go" is notified on the level; then it clears the parameters
        // and ends, so one notify uses it up.
        a.Op(OP_WaitTill);
        a.Op(OP_ClearParams);
        a.Op(OP_End);

        // waittillmatch(level, "go", 1);
        p->matcher = a.NewLabel();
        a.Function(p->matcher);
        a.Op(OP_CheckParams);
        // The value to match goes on the stack below the string and the level. A notify with 2
        // leaves this thread waiting; one with 1 wakes it.
        a.Op(OP_PushByte);
        a.U8(1);
        a.Op(OP_PushString);
        a.U16(p->go);
        a.Op(OP_PushLevel);
        a.Op(OP_WaitTillMatch);
        a.U8(1);
        a.Op(OP_ClearParams);
        a.Op(OP_End);
        a.Finish();
        return p;
    }();
    return *p;
}

void RunScript(const char *pos)
{
    // Releases the thread handle whether the script has finished or is waiting. The notify
    // benchmarks rely on a waiting thread outliving this release.
    Scr_FreeThread(kInst, Scr_ExecThread(kInst, pos, 0));
}

void CountInstructions(benchmark::State &state, int before)
{
    // The instructions run since before was read, divided by the measured time. Callers read
    // before after GetPrograms() and ahead of their loop, so setup does not count.
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(g_vmOpcodeCount[kInst] - before), benchmark::Counter::kIsRate);
}

void BM_ScriptArithmeticLoop(benchmark::State &state)
{
    const Programs &p = GetPrograms();
    const int before = g_vmOpcodeCount[kInst];
    for (auto _ : state)
        RunScript(p.a.Pos(p.arithmetic));
    CountInstructions(state, before);
}
BENCHMARK(BM_ScriptArithmeticLoop);

// The same loop natively, with the script's instruction count per iteration (16) as the rate.
void BM_NativeArithmeticLoop(benchmark::State &state)
{
    for (auto _ : state) {
        int s = 0;
        for (int i = 0; i < kLoopCount; ++i) {
            s = (s + i * 3) ^ 5;
            // Forces every intermediate s to be produced, so the compiler cannot fold the loop
            // into fewer steps.
            benchmark::DoNotOptimize(s);
        }
    }
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kLoopCount * 16, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NativeArithmeticLoop);

void BM_ScriptCallLoop(benchmark::State &state)
{
    const Programs &p = GetPrograms();
    const int before = g_vmOpcodeCount[kInst];
    for (auto _ : state)
        RunScript(p.a.Pos(p.calls));
    CountInstructions(state, before);
}
BENCHMARK(BM_ScriptCallLoop);

// Kept out of line, with x made opaque to the optimiser, so that each pass makes a real call
// instead of an inlined addition.
[[gnu::noinline]] int NativeAdd(int x, int y)
{
    benchmark::DoNotOptimize(x);
    return x + y;
}

// The same calls natively, with the script's instruction count per iteration (16) as the rate.
void BM_NativeCallLoop(benchmark::State &state)
{
    for (auto _ : state) {
        int s = 0;
        for (int i = 0; i < kLoopCount; ++i)
            s = NativeAdd(s, i);
        benchmark::DoNotOptimize(s);
    }
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kLoopCount * 16, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NativeCallLoop);

// The same two loops in Lua 5.4, compiled once, run in the same process.
void RunLua(benchmark::State &state, const char *source)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    // The first call runs the chunk, which returns the function to time. On failure the message is
    // on top of the stack and must be read before lua_close() frees it.
    if (luaL_loadstring(L, source) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    // luaL_ref() pops the function and keeps it in the registry. Each iteration pushes it again,
    // since lua_call() consumes it, and pops the result so the stack does not grow.
    const int run = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, run);
        lua_pushinteger(L, kLoopCount);
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}

void BM_LuaArithmeticLoop(benchmark::State &state)
{
    // Lua's for includes its upper bound, so n - 1 gives the passes 0 to 9,999 like the other
    // loops; ~ between two operands is exclusive or.
    RunLua(state, "return function(n) local s = 0 for i = 0, n - 1 do s = (s + i * 3) ~ 5 end return s end");
}
BENCHMARK(BM_LuaArithmeticLoop);

void BM_LuaCallLoop(benchmark::State &state)
{
    RunLua(state, "local function add(x, y) return x + y end "
                  "return function(n) local s = 0 for i = 0, n - 1 do s = add(s, i) end return s end");
}
BENCHMARK(BM_LuaCallLoop);

void BM_NotifyResumes10000Waiters(benchmark::State &state)
{
    const Programs &p = GetPrograms();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kWaiters; ++i)
            RunScript(p.a.Pos(p.waiter));
        state.ResumeTiming();
        Scr_NotifyInternal(kInst, 0, gScrVarPub[kInst].levelId, p.go, 0);
        Scr_RunCurrentThreads(kInst);
    }
    state.counters["threads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWaiters, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NotifyResumes10000Waiters)->Unit(benchmark::kMillisecond);

// notify(level, "go", value) from native code, and the threads it woke run.
void NotifyGo(const Programs &p, int value)
{
    Scr_AddInt(kInst, value);
    Scr_NotifyInternal(kInst, 0, gScrVarPub[kInst].levelId, p.go, 1);
    Scr_RunCurrentThreads(kInst);
}

void BM_NotifyPastNonMatchingWaiters(benchmark::State &state)
{
    const Programs &p = GetPrograms();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // The waiters that do not match are the oldest, so every wake-up comes after them.
        for (int i = 0; i < n; ++i)
            RunScript(p.a.Pos(p.matcher));
        for (int i = 0; i < n; ++i)
            RunScript(p.a.Pos(p.waiter));
        state.ResumeTiming();
        // The timed notify: value 2 passes the n matchers, which stay parked, and wakes the n
        // plain waiters.
        NotifyGo(p, 2);
        state.PauseTiming();
        // Value 1 wakes the matchers outside the timing, so the next iteration starts with none
        // left over.
        NotifyGo(p, 1);
        state.ResumeTiming();
    }
    state.counters["waiters/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2 * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NotifyPastNonMatchingWaiters)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_Native10000Callbacks(benchmark::State &state)
{
    std::vector<std::function<void()>> callbacks;
    int woken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Building the callbacks is untimed, but clear() below is timed, so the measure covers
        // both calling and destroying them.
        callbacks.assign(kWaiters, [&woken] { ++woken; });
        state.ResumeTiming();
        for (auto &cb : callbacks)
            cb();
        callbacks.clear();
        benchmark::DoNotOptimize(woken);
    }
    state.counters["threads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWaiters, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Native10000Callbacks)->Unit(benchmark::kMillisecond);

} // namespace
