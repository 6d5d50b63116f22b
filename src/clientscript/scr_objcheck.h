#pragma once
// Checks of compiled script object files, which come from fast files: the layout of the tables
// before anything is patched, and the code of every function after linking, before anything
// runs. The interpreter's own guards stay behind them as the last line.
#include <cstdint>
#include <vector>

#include "clientscript/scr_variable.h"

// What the loader and the linker wrote into a file's code: buffer offsets of the places the
// interpreter reads each value from.
struct ObjPatchSites {
    std::vector<uint32_t> strings;       // u16 script string handles
    std::vector<uint32_t> names;         // u16 canonical names
    std::vector<uint32_t> animations;    // u32 animation values
    std::vector<uint32_t> profilePoints; // u32 profile records of OP_ProfileStart
    std::vector<uint32_t> builtinCalls;  // opcodes of linked builtin function calls
    std::vector<uint32_t> builtinMethodCalls;
    std::vector<uint32_t> builtinRefs; // opcodes whose operand is a builtin's handler
};

// Null when every table entry of the buffer lies inside it, every patched place inside the
// code, no two patched places overlap and no table or text lies in the code; else why not.
const char *Scr_CheckObjLayout(const char *buffer, int size);
// Null when the code of every export is sound, else why not: every reachable instruction known
// and inside its function, jumps and switch cases inside the function, calls on a function start
// of the instance, and every string, animation, profile and builtin operand one that was patched.
const char *Scr_VerifyObjCode(scriptInstance_t inst, const char *buffer, ObjPatchSites &sites);

// The buffer offset at which the code reads a value of alignment bytes placed after offset.
uint32_t Scr_AlignedObjOffset(const char *buffer, uint32_t offset, uint32_t alignment);
// The places a linked import writes at location: [begin, end) for its kind.
void Scr_ImportPatchRange(const char *buffer, uint32_t location, int kind, uint32_t *begin, uint32_t *end);
// The resume positions of the waits of every export, walked instruction by instruction: their
// count, or -1 when there are more than max.
int Scr_CollectObjWaitPositions(const char *buffer, const char **positions, int max);
// One byte per byte of the function code [start, end): 1 where an instruction begins, walking the
// instructions one after the other from start by their operand layouts (a breakpoint byte read as
// the opcode it stands on). The walk stops at the first byte that begins no instruction whose
// operands fit.
std::vector<uint8_t> Scr_MarkInstructionStarts(scriptInstance_t inst, const char *start, const char *end);
