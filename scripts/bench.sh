#!/usr/bin/env bash
# Builds the benchmark configuration (build-bench/, or $BENCH_BUILD) and runs every benchmark of
# bench/ three times in one process, then prints one table: figure, ours, reference, ratio, goal,
# and the peer dedicated server's figure measured in the same run (Debian's openarena-server with
# the same slots and bots, when it is installed: see the README; else the column says so).
# Each figure is the median of the three runs; the machine's load is printed beside it, since the
# figures of a shared machine move with it.
#   scripts/bench.sh [benchmark filter regex]
#   scripts/bench.sh --table      (the table of the last run again)
# The raw results stay in build-bench/bench.json.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD:-build-bench}
filter=${1:-.}

load_before="not measured"
load_after="not measured"
if [ "$filter" != --table ]; then
  ./scripts/setup.sh bench
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake -DCMAKE_BUILD_TYPE=Release \
      -DVRN_BUILD_BENCH=ON >/dev/null
  fi
  cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target vrn_bench >/dev/null
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  "$build/vrn_bench" --benchmark_filter="$filter" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_format=console --benchmark_out_format=json --benchmark_out="$build/bench.json" >&2
  load_after=$(cut -d' ' -f1 /proc/loadavg)
fi

python3 - "$build/bench.json" "$load_before" "$load_after" <<'EOF'
import json
import sys

results = {}
errors = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("error_occurred"):
        errors[b.get("run_name", b["name"])] = b.get("error_message", "skipped")
    elif b.get("aggregate_name") == "median":
        results[b["run_name"]] = b


def find(name):
    """The median run whose name starts with the given one (arguments and options follow it)."""
    for run, b in results.items():
        if run == name or run.startswith(name + "/"):
            return b
    return None


def time_ns(name):
    b = find(name)
    if not b:
        return None
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
    # The time the benchmark measures by: the wall clock where it asks for it (work spread over
    # threads), else the thread's own time, which a loaded machine's preemption does not stretch.
    return b["real_time" if "/real_time" in b["run_name"] else "cpu_time"] * scale


def counter(name, key):
    b = find(name)
    return b.get(key) if b else None


def error(name):
    for run, message in errors.items():
        if run == name or run.startswith(name + "/"):
            return message
    return None


peer_missing = any(m.startswith("peer not found") for m in errors.values())


def peer_figure(name, key, unit):
    """The peer's figure of this run, or why there is none."""
    if not name:
        return "-", None
    value = counter(name, key)
    if value is not None:
        return fmt(value, unit), value
    if peer_missing:
        return "not found", None
    return ("failed: " + error(name)) if error(name) else "not run", None


def fmt_time(ns):
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def fmt(value, unit):
    if value is None:
        return "-"
    return "%.3g%s" % (value, unit)


rows = []


def row(figure, ours, reference, ratio, goal, met=None, peer="-"):
    mark = "" if met is None else (" ok" if met else " SHORT")
    rows.append((figure, ours, reference, ratio, goal + mark, peer))


def time_ratio(figure, name, ref, goal_max):
    """Our time beside the reference's, as a multiple of it."""
    a, b = time_ns(name), time_ns(ref)
    if a is None or b is None:
        return
    r = a / b
    row(figure, fmt_time(a), fmt_time(b), "%.2fx" % r, "<= %gx" % goal_max if goal_max else "-",
        r <= goal_max if goal_max else None)


def speedup(figure, name, ref, goal_min):
    """The reference's time as a multiple of ours."""
    a, b = time_ns(name), time_ns(ref)
    if a is None or b is None:
        return
    r = b / a
    row(figure, fmt_time(a), fmt_time(b), "%.2fx faster" % r, ">= %gx faster" % goal_min if goal_min else "-",
        r >= goal_min if goal_min else None)


def core(figure, name, ref, goal_max, peer=None, key="core_percent", at_most_peer=False):
    a = counter(name, key)
    b = counter(ref, key) if ref else None
    if a is None:
        if error(name):
            row(figure, "failed: " + error(name), "-", "-", "-")
        return
    wakes = counter(name, "wakes_per_s")
    ours = fmt(a, "%") + (" (%.0f wakes/s)" % wakes if wakes is not None else "")
    refs = "-" if b is None else fmt(b, "%")
    ratio = "-" if not b else "%.2fx" % (a / b)
    peer_text, peer_value = peer_figure(peer, key, "%")
    goals, met = [], []
    if goal_max:
        goals.append("< %g%%" % goal_max)
        met.append(a < goal_max)
    if at_most_peer:
        goals.append("<= peer")
        if peer_value is not None:
            met.append(a <= peer_value)
    row(figure, ours, refs, ratio, ", ".join(goals) or "-", all(met) if met else None, peer_text)


def memory(figure, name, goal_mb, peer=None, key="resident_mb"):
    a = counter(name, key)
    if a is None:
        if error(name):
            row(figure, "failed: " + error(name), "-", "-", "-")
        return
    peer_text, peer_value = peer_figure(peer, key, " MiB")
    ratio = "%.2fx of the peer" % (a / peer_value) if peer_value else "-"
    row(figure, fmt(a, " MiB"), "-", ratio, "<= %g MiB" % goal_mb if goal_mb is not None else "-",
        a <= goal_mb if goal_mb is not None else None, peer_text)


# The server as an operator runs it, beside the peer with the same slots and bots.
core("idle server, no bots (core)", "BM_IdleServer10s/bots:0", "BM_SleepPerFrame10s", 0.25, "BM_PeerIdleServer10s/bots:0")
core("idle server, 4 bots (core)", "BM_IdleServer10s/bots:4", "BM_SleepPerFrame10s", None, "BM_PeerIdleServer10s/bots:4")
core("server with no map (core)", "BM_NoMapServer10s", "BM_IdleServer10s/bots:0", None)
core("query flood 1000/s (core)", "BM_QueryFlood1000PerSecond", "BM_IdleServer10s/bots:4", None)
core("one moving client (core)", "BM_OneMovingClient10s", "BM_ShimServerIdle10s", 1.0)
core("18 moving clients (core)", "BM_EighteenMovingClients10s", "BM_ShimServerIdle10s", 5.0)
core("17 bots, 60 s (core)", "BM_FullServerOfBots60s", None, 8.0, "BM_PeerFullServerOfBots60s", at_most_peer=True)
memory("17 bots, 60 s (resident)", "BM_FullServerOfBots60s", None, "BM_PeerFullServerOfBots60s")
memory("resident, 4 bots, after 2 map changes", "BM_IdleServerResidentMemory/bots:4", 23.0, "BM_PeerResidentMemory/bots:4")
memory("growth over 2 map changes, 4 bots", "BM_IdleServerResidentMemory/bots:4", 1.0, "BM_PeerResidentMemory/bots:4",
       key="growth_mb")
memory("resident, no bots, after 2 map changes", "BM_IdleServerResidentMemory/bots:0", None, "BM_PeerResidentMemory/bots:0")
# The engine's parts, each beside its reference.
time_ratio("A* search / breadth-first walk", "BM_PathFindPath", "BM_BreadthFirstWalk", 5)
time_ratio("Huffman decode / memcpy", "BM_HuffmanDecode", "BM_Memcpy", 60)
time_ratio("Huffman encode / memcpy", "BM_HuffmanEncode", "BM_Memcpy", None)
time_ratio("entity delta write / copy", "BM_WriteDeltaEntities", "BM_EntityStateMemcpy", 30)
time_ratio("entity delta read / copy", "BM_ReadDeltaEntities", "BM_EntityStateMemcpy", 15)
time_ratio("player delta write / copy", "BM_WriteDeltaPlayerStates", "BM_PlayerStateMemcpy", None)
time_ratio("player delta read / copy", "BM_ReadDeltaPlayerStates", "BM_PlayerStateMemcpy", None)
speedup("fast file 4 MiB / one-thread zlib", "BM_DB_LoadXFile/MiB:4", "BM_PlainRawInflate/MiB:4", 3)
speedup("fast file 64 MiB / one-thread zlib", "BM_DB_LoadXFile/MiB:64", "BM_PlainRawInflate/MiB:64", None)
time_ratio("script arithmetic / Lua", "BM_ScriptArithmeticLoop", "BM_LuaArithmeticLoop", None)
time_ratio("script calls / Lua", "BM_ScriptCallLoop", "BM_LuaCallLoop", None)
time_ratio("trace point / brute force", "BM_TracePoint", "BM_TracePointBruteForce", None)
time_ratio("trace box / brute force", "BM_TraceBox", "BM_TraceBoxBruteForce", None)
time_ratio("trace capsule / brute force", "BM_TraceCapsule", "BM_TraceCapsuleBruteForce", None)
time_ratio("status reply / dvar walk", "BM_StatusReplyServerInfo", "BM_StatusReplyServerInfoWalk", None)
time_ratio("broad phase / all pairs", "BM_BroadPhaseUpdate", "BM_AllPairsSweptBoxes", None)
time_ratio("skeleton with IK / plain", "BM_SkeletonWithIKPass_24Bones", "BM_SkeletonPlain_24Bones", None)
rt = time_ns("BM_EmptyBatchRoundTrip")
if rt is not None:
    row("job queue round trip", fmt_time(rt), "-", "-", "-")

header = ("figure", "ours", "reference", "ratio", "goal", "peer (this run)")
rows = [r if len(r) == 6 else r + ("-",) for r in rows]
widths = [max(len(r[i]) for r in rows + [header]) for i in range(6)]
line = "  ".join("%%-%ds" % w for w in widths)
print("medians of 3 runs; load average %s at the start, %s at the end" % (sys.argv[2], sys.argv[3]))
if peer_missing:
    print("peer: openarena-server was not found, so the peer's column is empty (see the README to install it)")
else:
    print("peer: Debian's openarena-server, 18 slots, the same bots, measured in this run")
print(line % header)
print(line % tuple("-" * w for w in widths))
for r in rows:
    print(line % r)
EOF
