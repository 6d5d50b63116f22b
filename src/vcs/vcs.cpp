/*
 * Runs the 6507 one whole instruction at a time until the TIA reports a finished frame or the
 * cycle cap is reached. Opcodes split into bit fields that pick an operation and an operand, and
 * memory is reached through VCS_Read and VCS_Write, which advance MOSCycles by one per access. The
 * timer and the DPC voices keep their own cycle counters and catch up later, so the cycles added
 * here are what moves them. VCS_InitMachine has to run before VCS_RunFrame, because it loads PC
 * from the cartridge.
 */
#include "vcs/vcs.h"

#include <algorithm>
#include <cstring>

bool g_vcsPaddleSwitch;

// The single machine record: a second VCS_AllocMachine wipes it and returns the same pointer.
static vcs_machine_t s_machine;

namespace {

// After decoding, only the first three modes are treated specially. The memory modes all act
// through the address alone and merely record how it was formed.
enum vcsMode_t {
    MODE_NONE = 0,
    MODE_ACCUMULATOR = 2,
    MODE_IMMEDIATE = 3,
    MODE_ZEROPAGE = 5,
    MODE_ZEROPAGE_X = 6,
    MODE_ZEROPAGE_Y = 7,
    MODE_ABSOLUTE = 8,
    MODE_ABSOLUTE_X = 9,
    MODE_ABSOLUTE_Y = 10,
    MODE_INDIRECT_X = 11,
    MODE_INDIRECT_Y = 12,
};

// A decoded operand: value counts only for an immediate, address only for the memory modes.
// Keeping the address lets a read-modify-write instruction store where it loaded without fetching
// its operand bytes twice.
struct vcs_operand_t {
    int mode;
    uint8_t value;
    uint16_t address;
};

} // namespace

static uint8_t Fetch(vcs_machine_t *m)
{
    return VCS_Read(m, m->PC++);
}

static uint16_t Fetch16(vcs_machine_t *m)
{
    const uint16_t v = VCS_Read16(m, m->PC);
    m->PC += 2;
    return v;
}

static void Push(vcs_machine_t *m, uint8_t v)
{
    // The bus folds this page onto the same 128 bytes as zero page: with S at 0xFF the write to
    // 0x1FF lands in RAM[0x7F], the byte that address 0xFF also reaches.
    VCS_Write(m, 0x100 + m->S, v);
    --m->S;
}

static uint8_t Pull(vcs_machine_t *m)
{
    // S names the next free slot, so it moves up before the read, undoing the decrement that
    // follows the write in Push.
    ++m->S;
    return VCS_Read(m, 0x100 + m->S);
}

static void Push16(vcs_machine_t *m, uint16_t v)
{
    // High byte first, so that Pull16 gets the low byte back first.
    Push(m, static_cast<uint8_t>(v >> 8));
    Push(m, static_cast<uint8_t>(v));
}

static uint16_t Pull16(vcs_machine_t *m)
{
    // Pulled in its own statement because the operands of | have no fixed evaluation order, and
    // swapped pulls would swap the bytes.
    const uint8_t lo = Pull(m);
    return static_cast<uint16_t>(lo | (Pull(m) << 8));
}

static void SetNZ(vcs_machine_t *m, uint8_t v)
{
    m->P = static_cast<uint8_t>(m->P & ~(VCS_FLAG_N | VCS_FLAG_Z));
    if (v == 0)
        m->P |= VCS_FLAG_Z;
    // The N flag is bit 7, so masking v copies its sign bit straight into place.
    m->P |= v & VCS_FLAG_N;
}

static void SetFlag(vcs_machine_t *m, uint8_t flag, bool on)
{
    m->P = static_cast<uint8_t>(on ? (m->P | flag) : (m->P & ~flag));
}

// The operand's value: registers and immediates directly, everything else through the bus.
static uint8_t LoadOperand(vcs_machine_t *m, const vcs_operand_t &op)
{
    switch (op.mode) {
    case MODE_ACCUMULATOR:
        return m->A;
    case MODE_IMMEDIATE:
        return op.value;
    case MODE_NONE:
        return 0;
    default:
        // This read costs a cycle and can act on the hardware, such as switching a cartridge bank,
        // so an instruction must load its operand just once.
        return VCS_Read(m, op.address);
    }
}

static void StoreOperand(vcs_machine_t *m, const vcs_operand_t &op, uint8_t v)
{
    // Anything but the accumulator goes to the address, so callers have to turn immediates away
    // first.
    if (op.mode == MODE_ACCUMULATOR)
        m->A = v;
    else
        VCS_Write(m, op.address, v);
}

static vcs_operand_t ZeroPage(vcs_machine_t *m)
{
    return {MODE_ZEROPAGE, 0, Fetch(m)};
}

// Zero page indexed wraps within page zero and costs one cycle for the add.
static vcs_operand_t ZeroPageIndexed(vcs_machine_t *m, uint8_t index, int mode)
{
    const uint8_t zp = Fetch(m);
    ++m->MOSCycles;
    // A base of 0xF0 with an index of 0x20 gives 0x10, not 0x110.
    return {mode, 0, static_cast<uint16_t>((zp + index) & 0xFF)};
}

static vcs_operand_t Absolute(vcs_machine_t *m)
{
    return {MODE_ABSOLUTE, 0, Fetch16(m)};
}

static vcs_operand_t AbsoluteIndexed(vcs_machine_t *m, uint8_t index, int mode)
{
    return {mode, 0, static_cast<uint16_t>(Fetch16(m) + index)};
}

static vcs_operand_t Immediate(vcs_machine_t *m)
{
    return {MODE_IMMEDIATE, Fetch(m), 0};
}

// Turns the middle opcode bits into an operand. It fetches the operand bytes and so moves PC,
// which means it must run exactly once per instruction.
static vcs_operand_t DecodeGroup1(vcs_machine_t *m, int bbb)
{
    switch (bbb) {
    case 0: {
        // X is added to the pointer's location before the pointer is read, and the cast wraps the
        // sum: 0xFE with X at 4 reads the pointer at 0x02.
        const uint8_t ptr = static_cast<uint8_t>(Fetch(m) + m->X);
        return {MODE_INDIRECT_X, 0, VCS_Read16(m, ptr)};
    }
    case 1:
        return ZeroPage(m);
    case 2:
        return Immediate(m);
    case 3:
        return Absolute(m);
    case 4: {
        const uint8_t zp = Fetch(m);
        // Here Y is added after the pointer is read: a pointer of 0xF100 with Y at 5 gives 0xF105.
        return {MODE_INDIRECT_Y, 0, static_cast<uint16_t>(VCS_Read16(m, zp) + m->Y)};
    }
    case 5:
        return ZeroPageIndexed(m, m->X, MODE_ZEROPAGE_X);
    case 6:
        return AbsoluteIndexed(m, m->Y, MODE_ABSOLUTE_Y);
    default:
        return AbsoluteIndexed(m, m->X, MODE_ABSOLUTE_X);
    }
}

// Adds with carry and also serves binary subtraction, which passes the operand's complement. The
// sum is taken twice, unsigned for C and signed for V: 0x7F plus 1 gives 0x80, sets N and V, and
// leaves C clear.
static void AddBinary(vcs_machine_t *m, uint8_t operand)
{
    const int carry = m->P & VCS_FLAG_C;
    const int sum = m->A + operand + carry;
    const int signedSum = static_cast<int8_t>(m->A) + static_cast<int8_t>(operand) + carry;
    const uint8_t result = static_cast<uint8_t>(sum);
    // Clears N, V, Z and C but keeps the other bits. The carry was read above, before this line
    // drops it.
    m->P &= 0x3C;
    if (result == 0)
        m->P |= VCS_FLAG_Z;
    else if (result & 0x80)
        m->P |= VCS_FLAG_N;
    if (sum > 0xFF)
        m->P |= VCS_FLAG_C;
    if (signedSum < -128 || signedSum > 127)
        m->P |= VCS_FLAG_V;
    m->A = result;
}

static uint8_t PackBcd(int r)
{
    // Takes 0 to 99 and puts one decimal digit in each nibble: 57 becomes 0x57.
    return static_cast<uint8_t>(((r / 10) << 4) | (r % 10));
}

static void AddDecimal(vcs_machine_t *m, uint8_t operand)
{
    // Each nibble is reduced to a decimal digit, and the sum is formed as a plain number. With
    // carry set, 0x58 plus 0x46 makes 105, so A becomes 0x05 and C is set.
    const int r = (m->P & VCS_FLAG_C) + 10 * (((m->A >> 4) % 10) + ((operand >> 4) % 10)) +
                  (m->A & 15) % 10 + (operand & 15) % 10;
    m->A = PackBcd(r % 100);
    SetNZ(m, m->A);
    SetFlag(m, VCS_FLAG_C, r >= 100);
}

static void SubtractDecimal(vcs_machine_t *m, uint8_t operand)
{
    int r = 10 * (((m->A >> 4) % 10) - ((operand >> 4) % 10)) + (m->A & 15) % 10 - (operand & 15) % 10;
    // A clear carry means an earlier borrow, which takes one more off.
    if (!(m->P & VCS_FLAG_C))
        --r;
    // A negative result wraps by one hundred: 0x12 minus 0x21 with carry set is -9, so A becomes
    // 0x91 and C is cleared to pass the borrow on.
    m->A = PackBcd((r < 0 ? r + 100 : r) % 100);
    SetNZ(m, m->A);
    SetFlag(m, VCS_FLAG_C, r >= 0);
}

// Sets the flags of a subtraction without changing the register or V. C means no borrow: 5 against
// 7 gives 0xFE, so N is set and C is clear.
static void Compare(vcs_machine_t *m, uint8_t reg, uint8_t operand)
{
    SetNZ(m, static_cast<uint8_t>(reg - operand));
    SetFlag(m, VCS_FLAG_C, reg >= operand);
}

static void ExecuteGroup1(vcs_machine_t *m, int aaa, int bbb)
{
    const vcs_operand_t op = DecodeGroup1(m, bbb);
    // Stores leave before LoadOperand, since a read of the target would cost a cycle and could
    // trigger the hardware behind it.
    if (aaa == 4) {
        // A store to an immediate operand is not an instruction.
        if (op.mode != MODE_IMMEDIATE)
            StoreOperand(m, op, m->A);
        return;
    }
    const uint8_t v = LoadOperand(m, op);
    switch (aaa) {
    case 0: m->A |= v; SetNZ(m, m->A); break;
    case 1: m->A &= v; SetNZ(m, m->A); break;
    case 2: m->A ^= v; SetNZ(m, m->A); break;
    case 3:
        if (m->P & VCS_FLAG_D)
            AddDecimal(m, v);
        else
            AddBinary(m, v);
        break;
    case 5: m->A = v; SetNZ(m, m->A); break;
    case 6: Compare(m, m->A, v); break;
    default:
        if (m->P & VCS_FLAG_D)
            SubtractDecimal(m, v);
        else
            AddBinary(m, static_cast<uint8_t>(~v));
        break;
    }
}

// The single-byte column (low nibble 8); each costs one cycle beyond the fetch.
static void ExecuteImplied(vcs_machine_t *m, uint8_t opcode)
{
    ++m->MOSCycles;
    switch (opcode) {
    case 0x08: Push(m, m->P); break;
    case 0x18: SetFlag(m, VCS_FLAG_C, false); break;
    case 0x28: m->P = Pull(m); break;
    case 0x38: SetFlag(m, VCS_FLAG_C, true); break;
    case 0x48: Push(m, m->A); break;
    case 0x58: SetFlag(m, VCS_FLAG_I, false); break;
    case 0x68: m->A = Pull(m); SetNZ(m, m->A); break;
    case 0x78: SetFlag(m, VCS_FLAG_I, true); break;
    case 0x88: --m->Y; SetNZ(m, m->Y); break;
    case 0x98: m->A = m->Y; SetNZ(m, m->A); break;
    case 0xA8: m->Y = m->A; SetNZ(m, m->Y); break;
    case 0xB8: SetFlag(m, VCS_FLAG_V, false); break;
    case 0xC8: ++m->Y; SetNZ(m, m->Y); break;
    case 0xD8: SetFlag(m, VCS_FLAG_D, false); break;
    case 0xE8: ++m->X; SetNZ(m, m->X); break;
    // Only 0xF8 gets here: the caller passes opcodes with low nibble 8, and the other fifteen have
    // their own cases.
    default: SetFlag(m, VCS_FLAG_D, true); break;
    }
}

// Picks out the register moves and steps that share bit fields with the shifts, and returns false
// for the rest. It has to run before the operand is decoded, or 0xCA would decrement A instead of
// X.
static bool ExecuteGroup2Implied(vcs_machine_t *m, uint8_t opcode)
{
    switch (opcode) {
    case 0x8A: m->A = m->X; SetNZ(m, m->A); break;
    // The one transfer here that leaves the flags alone.
    case 0x9A: m->S = m->X; break;
    case 0xAA: m->X = m->A; SetNZ(m, m->X); break;
    case 0xBA: m->X = m->S; SetNZ(m, m->X); break;
    case 0xCA: --m->X; SetNZ(m, m->X); break;
    case 0xEA: break;
    default: return false;
    }
    ++m->MOSCycles;
    return true;
}

// Computes the new value and leaves storing it and setting N and Z to the caller. The shifts and
// rotates put the bit that falls out into C, while the two steps by one leave C as it was.
static uint8_t ShiftOrStep(vcs_machine_t *m, int aaa, uint8_t v)
{
    // Saved before SetFlag overwrites C, because the rotates feed the old carry into the freed
    // bit: rotating 0x81 left with carry set gives 0x03 and a new carry.
    const uint8_t carry = m->P & VCS_FLAG_C;
    switch (aaa) {
    case 0: SetFlag(m, VCS_FLAG_C, v & 0x80); return static_cast<uint8_t>(v << 1);
    case 1: SetFlag(m, VCS_FLAG_C, v & 0x80); return static_cast<uint8_t>((v << 1) | carry);
    case 2: SetFlag(m, VCS_FLAG_C, v & 1); return static_cast<uint8_t>(v >> 1);
    case 3: SetFlag(m, VCS_FLAG_C, v & 1); return static_cast<uint8_t>((carry << 7) | (v >> 1));
    case 6: ++m->MOSCycles; return static_cast<uint8_t>(v - 1);
    default: ++m->MOSCycles; return static_cast<uint8_t>(v + 1);
    }
}

static void ExecuteGroup2(vcs_machine_t *m, uint8_t opcode, int aaa, int bbb)
{
    if (ExecuteGroup2Implied(m, opcode))
        return;
    // Loads and stores of X cannot use X as their own index, so their zero page form takes Y.
    const bool indexByY = aaa == 4 || aaa == 5;
    vcs_operand_t op;
    switch (bbb) {
    case 0:
        // Only LDX takes an immediate; the others would store into it.
        if (aaa != 5)
            return;
        op = Immediate(m);
        break;
    case 1: op = ZeroPage(m); break;
    case 2: ++m->MOSCycles; op = {MODE_ACCUMULATOR, 0, 0}; break;
    case 3: op = Absolute(m); break;
    case 5:
        op = indexByY ? ZeroPageIndexed(m, m->Y, MODE_ZEROPAGE_Y) : ZeroPageIndexed(m, m->X, MODE_ZEROPAGE_X);
        break;
    case 7:
        op = aaa == 5 ? AbsoluteIndexed(m, m->Y, MODE_ABSOLUTE_Y) : AbsoluteIndexed(m, m->X, MODE_ABSOLUTE_X);
        break;
    // Fields 4 and 6 select no operand here, so such an opcode costs its fetch and does nothing
    // more.
    default:
        return;
    }
    if (aaa == 4) {
        StoreOperand(m, op, m->X);
        return;
    }
    if (aaa == 5) {
        m->X = LoadOperand(m, op);
        SetNZ(m, m->X);
        return;
    }
    const uint8_t result = ShiftOrStep(m, aaa, LoadOperand(m, op));
    StoreOperand(m, op, result);
    SetNZ(m, result);
}

// The top two opcode bits choose the flag and bit 5 the state it must have. For 0xD0 the index is
// 3, the Z flag, and bit 5 is clear, so it branches while Z is clear; 0xF0 branches while Z is
// set.
static void ExecuteBranch(vcs_machine_t *m, uint8_t opcode)
{
    // Fetched before the test so that PC moves past the offset even when the branch is not taken.
    const int8_t offset = static_cast<int8_t>(Fetch(m));
    static const uint8_t flags[4] = {VCS_FLAG_N, VCS_FLAG_V, VCS_FLAG_C, VCS_FLAG_Z};
    const bool set = (m->P & flags[opcode >> 6]) != 0;
    if (set != ((opcode & 0x20) != 0))
        return;
    const uint16_t target = static_cast<uint16_t>(m->PC + offset);
    ++m->MOSCycles;
    // PC already points at the next instruction, and the page is compared with that. From 0xF0FE
    // an offset of 4 reaches 0xF102 and costs two extra cycles.
    if ((target & 0xFF00) != (m->PC & 0xFF00))
        ++m->MOSCycles;
    m->PC = target;
}

// Handles opcodes whose bit fields do not describe an ordinary operand. True means the opcode is
// finished, even if nothing but time passed, so the caller must not decode it again.
static bool ExecuteSpecial(vcs_machine_t *m, uint8_t opcode)
{
    switch (opcode) {
    case 0x00:
        ++m->MOSCycles;
        return true;
    case 0x20: {
        const uint16_t target = Fetch16(m);
        ++m->MOSCycles;
        // The saved address is that of the call's last byte, and the return adds the missing one.
        // A call at 0xF000 saves 0xF002 and resumes at 0xF003.
        Push16(m, static_cast<uint16_t>(m->PC - 1));
        m->PC = target;
        return true;
    }
    case 0x40:
        // Without interrupts a return from one has nothing to return to: skipped.
        return true;
    case 0x4C:
        m->PC = Fetch16(m);
        return true;
    case 0x60:
        m->MOSCycles += 2;
        m->PC = Pull16(m);
        ++m->MOSCycles;
        ++m->PC;
        return true;
    case 0x6C:
        m->PC = VCS_Read16(m, Fetch16(m));
        return true;
    default:
        return false;
    }
}

static void ExecuteGroup0(vcs_machine_t *m, uint8_t opcode, int aaa, int bbb)
{
    if (ExecuteSpecial(m, opcode))
        return;
    // These rows have no further instructions in this group once the special opcodes are taken
    // out.
    if (aaa == 0 || aaa == 2 || aaa == 3)
        return;
    vcs_operand_t op;
    switch (bbb) {
    case 0:
        if (aaa == 4)
            return;
        op = Immediate(m);
        break;
    case 1: op = ZeroPage(m); break;
    case 3: op = Absolute(m); break;
    case 5: op = ZeroPageIndexed(m, m->X, MODE_ZEROPAGE_X); break;
    case 7: op = AbsoluteIndexed(m, m->X, MODE_ABSOLUTE_X); break;
    default: return;
    }
    if (aaa == 4) {
        StoreOperand(m, op, m->Y);
        return;
    }
    const uint8_t v = LoadOperand(m, op);
    switch (aaa) {
    case 1:
        // N and V come from the operand itself and only Z involves A, which stays unchanged. An
        // operand of 0xC0 with A at 0x01 sets all three.
        SetFlag(m, VCS_FLAG_N, v & 0x80);
        SetFlag(m, VCS_FLAG_V, v & 0x40);
        SetFlag(m, VCS_FLAG_Z, (m->A & v) == 0);
        break;
    case 5: m->Y = v; SetNZ(m, m->Y); break;
    case 6: Compare(m, m->Y, v); break;
    default: Compare(m, m->X, v); break;
    }
}

static void CheckPaddles(vcs_machine_t *m)
{
    for (int i = 0; i < 4; ++i) {
        // The signed comparison matters: RebaseCycles marks a passed deadline with -1, which as an
        // unsigned number would lie in the far future.
        if (m->paddleDeadline[i] < static_cast<int32_t>(m->MOSCycles))
            m->TIA.reg[VCS_TIA_INPT0 + i] |= 0x80;
    }
}

// Returns static storage, which must not be freed. The record has no cartridge yet and cannot run
// until VCS_InitMachine has been called.
vcs_machine_t *VCS_AllocMachine()
{
    memset(&s_machine, 0, sizeof(s_machine));
    return &s_machine;
}

bool VCS_InitMachine(vcs_machine_t *machine, const vcs_rom_t *cartridge)
{
    memset(machine, 0, sizeof(*machine));
    machine->bank = 0;
    // The pointer is kept, not copied, so the cartridge must outlive the machine. It has to be in
    // place before VCS_Reset reads the start address through it.
    machine->cartridge = cartridge;
    VCS_Reset(machine);
    return true;
}

void VCS_Reset(vcs_machine_t *machine)
{
    const uint8_t lo = VCS_Cart_Read(machine, 0xFFC);
    ++machine->MOSCycles;
    const uint8_t hi = VCS_Cart_Read(machine, 0xFFD);
    ++machine->MOSCycles;
    machine->PC = static_cast<uint16_t>(lo | (hi << 8));
    machine->PIA.SWCHB = 0x0B;
    // The counters restart together, which also drops the two cycles counted above.
    // VCS_RIOT_Update asserts that the timer's counter is never ahead of the CPU's.
    machine->MOSCycles = machine->PIACycles = machine->TIACycles = machine->DPCCycles = 0;
    machine->PIA.interval = 64;
    machine->PIA.intervalRemaining = 64;
    machine->PIA.timer = 0xFE;
    machine->PIA.underflow = 0;
    VCS_Audio_Reset(machine);
    machine->TIA.frameState = 0;
    machine->TIA.linePosition = -68;
    // The zeroed patterns would show every player pixel from GRP bit 0: build them at first use.
    machine->TIA.patternDirty[0] = machine->TIA.patternDirty[1] = 1;
    machine->TIA.playfieldDirty = 1;
}

void VCS_CPU_Execute(vcs_machine_t *machine)
{
    const uint8_t opcode = Fetch(machine);
    // For example, 0xB1 splits into aaa 5, bbb 4 and cc 1: load A through an indirect pointer plus
    // Y.
    const int aaa = opcode >> 5;
    const int bbb = (opcode >> 2) & 7;
    const int cc = opcode & 3;
    // These two columns also have cc equal to 0, so they must be tested before group 0 claims
    // them. Opcodes with cc equal to 3 match no branch and cost only the fetch.
    if ((opcode & 0x0F) == 0x08)
        ExecuteImplied(machine, opcode);
    else if ((opcode & 0x1F) == 0x10)
        ExecuteBranch(machine, opcode);
    else if (cc == 1)
        ExecuteGroup1(machine, aaa, bbb);
    else if (cc == 2)
        ExecuteGroup2(machine, opcode, aaa, bbb);
    else if (cc == 0)
        ExecuteGroup0(machine, opcode, aaa, bbb);
    if (g_vcsPaddleSwitch)
        CheckPaddles(machine);
}

// Keeps the counters small: every chip is brought up to the CPU, then all lose the same amount.
static void RebaseCycles(vcs_machine_t *m)
{
    VCS_RIOT_Update(m);
    // Other cartridges never advance DPCCycles, so including it would hold the minimum down and
    // keep the counters growing.
    const bool dpc = m->cartridge && m->cartridge->kind == VCS_CART_DPC;
    if (dpc)
        VCS_DPC_UpdateMusic(m);
    // Taking off the minimum keeps the distances between the counters and lets none drop below
    // zero: 20000, 20000 and 19990 become 10, 10 and 0.
    uint32_t low = std::min({m->MOSCycles, m->PIACycles, m->TIACycles});
    if (dpc)
        low = std::min(low, m->DPCCycles);
    m->MOSCycles -= low;
    m->PIACycles -= low;
    m->TIACycles -= low;
    if (dpc)
        m->DPCCycles -= low;
    // A deadline already passed stays passed (and never wraps round to the future).
    for (int32_t &deadline : m->paddleDeadline)
        deadline = deadline > static_cast<int32_t>(low) ? deadline - static_cast<int32_t>(low) : -1;
}

bool VCS_RunFrame(vcs_machine_t *machine)
{
    const uint32_t start = machine->MOSCycles;
    while (!machine->TIA.frameComplete) {
        VCS_CPU_Execute(machine);
        // Measured from the start of this call, which is why the counters may be rebased only
        // after the loop.
        if (machine->MOSCycles - start >= VCS_FRAME_CYCLE_CAP) {
            VCS_TIA_RenderLine(0, machine);
            // The next frame's picture starts at its top, as a VSYNC would have started it.
            machine->TIA.visibleLine = 0;
            break;
        }
    }
    // The two low switch bits return to 1 after every frame, so clearing one affects a single
    // frame unless it is cleared again before the next.
    machine->PIA.SWCHB |= 0x03;
    // Left set, it would end the next call before a single instruction ran.
    machine->TIA.frameComplete = 0;
    RebaseCycles(machine);
    return true;
}
