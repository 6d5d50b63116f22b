/*
 * Routes each CPU access by address bits to the cartridge, the TIA, the RIOT or RAM, and counts
 * one cycle for it. The timer and the DPC music voices do not run alongside the CPU. They are
 * brought up to MOSCycles just before something reads or changes them, so a new access path has to
 * do the same. Cartridge accesses have effects of their own, such as bank switches, even when they
 * are reads.
 */
#include "vcs/vcs.h"

#include "universal/assertive.h"

// Images shorter than their scheme's size (a size outside the table forced to 4K) wrap within
// themselves rather than read past their end.
static uint8_t ImageByte(const vcs_rom_t *rom, uint32_t index)
{
    if (!rom || !rom->data || rom->size <= 0)
        return 0;
    // A 2048-byte image asked for index 0x900 returns the byte at 0x100.
    return rom->data[index % static_cast<uint32_t>(rom->size)];
}

static void ClockRandom(vcs_machine_t *m)
{
    const uint8_t r = m->dpcRandom;
    const int feedback = ((r >> 7) ^ (r >> 5) ^ (r >> 4) ^ (r >> 3)) & 1;
    // The feedback bit is inverted so that the register leaves the zero it starts with: 0 becomes
    // 1, then 3.
    m->dpcRandom = static_cast<uint8_t>((r << 1) | (feedback ^ 1));
}

// Runs on every cartridge read and write, opcode fetches included. It comes before the byte is
// looked up, so a read of 0xFF8 already returns data from bank 0.
static void CartAccess(vcs_machine_t *m, uint16_t offset)
{
    const vcsCartKind_t kind = m->cartridge->kind;
    if (kind == VCS_CART_DPC)
        ClockRandom(m);
    if (kind == VCS_CART_F8 || kind == VCS_CART_DPC) {
        if (offset == 0xFF8)
            m->bank = 0;
        else if (offset == 0xFF9)
            m->bank = 1;
    }
}

// Top is tested first and bottom after it, so a window whose top equals its bottom stays closed.
static void UpdateFetcherFlag(vcs_dpc_fetcher_t *f)
{
    const uint8_t low = static_cast<uint8_t>(f->counter);
    if (low == f->top)
        f->flag = 1;
    if (low == f->bottom)
        f->flag = 0;
}

// Steps a voice down and reloads the low byte from top after zero. With top at 3 the low byte runs
// 3, 2, 1, 0, 3, a period of top plus one.
static void StepFetcherCounter(vcs_dpc_fetcher_t *f)
{
    const uint8_t oldLow = static_cast<uint8_t>(f->counter);
    --f->counter;
    if (oldLow == 0)
        f->counter = static_cast<uint16_t>((f->counter & 0xFF00) | f->top);
}

// Advances the voices in steps of 64 CPU cycles. The last step may overshoot, leaving DPCCycles up
// to 63 ahead, and the signed difference reads that as nothing to do. From 0, a CPU at 100 takes
// two steps and ends at 128.
void VCS_DPC_UpdateMusic(vcs_machine_t *machine)
{
    while (static_cast<int32_t>(machine->DPCCycles - machine->MOSCycles) < 0) {
        // Counted even when all voices are off, so that a voice switched on later does not replay
        // the time before it.
        machine->DPCCycles += 64;
        for (int i = 5; i < 8; ++i) {
            vcs_dpc_fetcher_t *f = &machine->dpc[i];
            if (!f->oscClock || !f->musicMode)
                continue;
            UpdateFetcherFlag(f);
            StepFetcherCounter(f);
        }
    }
}

static uint8_t DpcReadRegister(vcs_machine_t *m, uint16_t offset)
{
    VCS_DPC_UpdateMusic(m);
    const int r = offset & 0x3F;
    if (r < 0x04)
        return m->dpcRandom;
    if (r < 0x08) {
        // Weights of the three voices, added while their flags are set: the first and third
        // together give 10, all three 15.
        static const uint8_t voice[3] = {4, 5, 6};
        uint8_t amplitude = 0;
        for (int i = 0; i < 3; ++i) {
            if (m->dpc[5 + i].flag && m->dpc[5 + i].musicMode)
                amplitude = static_cast<uint8_t>(amplitude + voice[i]);
        }
        return amplitude;
    }
    vcs_dpc_fetcher_t *f = &m->dpc[offset & 7];
    UpdateFetcherFlag(f);
    // The display data follows the 8K of program. The counter is inverted, so as it counts down
    // the address walks upward through the image.
    const uint8_t display = ImageByte(m->cartridge, 0x2000u + (~f->counter & 0x7FFu));
    // A fetcher driven by the oscillator moves only with time, so reading it must not step it.
    if (!f->oscClock)
        --f->counter;
    if (r < 0x10)
        return display;
    // From 0x10 up the same byte shows only while the fetcher's window is open, and otherwise
    // reads as 0.
    return f->flag ? display : 0;
}

static void DpcWriteRegister(vcs_machine_t *m, uint16_t offset, uint8_t value)
{
    // Time already passed must be played with the old settings before any of them changes.
    VCS_DPC_UpdateMusic(m);
    const int r = offset & 0x7F;
    const int i = offset & 7;
    vcs_dpc_fetcher_t *f = &m->dpc[i];
    const bool musicVoice = i >= 5;
    if (r >= 0x40 && r < 0x48) {
        f->top = value;
        f->flag = 0;
    } else if (r >= 0x48 && r < 0x50) {
        f->bottom = value;
    } else if (r >= 0x50 && r < 0x58) {
        // In music mode the low byte restarts from top and the written value is ignored.
        const uint8_t low = musicVoice && f->musicMode ? f->top : value;
        f->counter = static_cast<uint16_t>((f->counter & 0xFF00) | low);
    } else if (r >= 0x58 && r < 0x60) {
        f->counter = static_cast<uint16_t>((f->counter & 0x00FF) | (value << 8));
        if (musicVoice) {
            // For the three voices, bits 4 and 5 of the high byte also choose the mode: 0x30 turns
            // on music and the oscillator together.
            f->musicMode = (value >> 4) & 1;
            f->oscClock = (value >> 5) & 1;
        }
    }
}

// Counts no cycle itself, which is left to VCS_Read and VCS_Reset. The machine must have a
// cartridge.
uint8_t VCS_Cart_Read(vcs_machine_t *machine, uint16_t offset)
{
    offset &= 0xFFF;
    CartAccess(machine, offset);
    const vcs_rom_t *rom = machine->cartridge;
    switch (rom->kind) {
    case VCS_CART_2K:
        return ImageByte(rom, offset & 0x7FF);
    case VCS_CART_4K:
        return ImageByte(rom, offset);
    case VCS_CART_DPC:
        // The registers hide the first 64 bytes of either bank; everything above them is banked
        // like F8.
        if (offset < 0x40)
            return DpcReadRegister(machine, offset);
        [[fallthrough]];
    case VCS_CART_F8:
        // Offset 0x10 in bank 1 is image byte 4112.
        return ImageByte(rom, static_cast<uint32_t>(machine->bank) * 4096u + offset);
    }
    ASSERT(0);
    return 0;
}

// The image is never changed. A write can only switch banks, clock the random register or reach a
// DPC register.
static void CartWrite(vcs_machine_t *m, uint16_t offset, uint8_t value)
{
    CartAccess(m, offset);
    if (m->cartridge->kind == VCS_CART_DPC && offset < 0x80)
        DpcWriteRegister(m, offset, value);
}

static void TimerDecrement(vcs_pia_t *pia)
{
    --pia->timer;
    // Passing from 0 to 0xFF marks the underflow, which changes the timer's pace in
    // VCS_RIOT_Update.
    if (pia->timer == 0xFF)
        pia->underflow = 0xFF;
}

void VCS_RIOT_Update(vcs_machine_t *machine)
{
    ASSERT(machine->MOSCycles >= machine->PIACycles);
    vcs_pia_t *pia = &machine->PIA;
    uint32_t cycles = machine->MOSCycles - machine->PIACycles;
    // Whole interval steps at once: the result equals stepping one cycle at a time.
    while (cycles > 0 && !pia->underflow) {
        ASSERT(pia->intervalRemaining >= 0);
        if (cycles < static_cast<uint32_t>(pia->intervalRemaining)) {
            pia->intervalRemaining -= static_cast<int32_t>(cycles);
            cycles = 0;
            break;
        }
        cycles -= static_cast<uint32_t>(pia->intervalRemaining);
        pia->intervalRemaining = pia->interval;
        TimerDecrement(pia);
    }
    // After an underflow the timer drops by one each cycle. With timer 2, interval 64 and 200
    // cycles, three steps use 192 and reach 0xFF, and the last 8 bring it to 0xF7.
    if (cycles > 0) {
        pia->intervalRemaining = pia->interval;
        pia->timer = static_cast<uint8_t>(pia->timer - cycles);
    }
    machine->PIACycles = machine->MOSCycles;
}

static uint8_t RiotRead(vcs_machine_t *m, int reg)
{
    VCS_RIOT_Update(m);
    switch (reg) {
    case 0x00:
        return m->PIA.SWCHA;
    case 0x02:
        return m->PIA.SWCHB;
    case 0x04:
        // Clearing the flag also puts the timer back to one step per interval.
        m->PIA.underflow = 0;
        return m->PIA.timer;
    default:
        return 0;
    }
}

static void RiotWrite(vcs_machine_t *m, int reg, uint8_t value)
{
    // Charges the elapsed cycles to the old timer; done later, they would be taken from the new
    // one.
    VCS_RIOT_Update(m);
    static const int32_t intervals[4] = {1, 8, 64, 1024};
    if (reg < 0x14 || reg > 0x17)
        return;
    vcs_pia_t *pia = &m->PIA;
    pia->interval = pia->intervalRemaining = intervals[reg - 0x14];
    // The first step is taken at once: writing 10 starts at 9, and writing 0 starts at 0xFF,
    // already underflowed.
    pia->timer = static_cast<uint8_t>(value - 1);
    pia->underflow = pia->timer == 0xFF ? 0xFF : 0;
}

uint8_t VCS_Read(vcs_machine_t *machine, uint16_t address)
{
    // Counted first, so the timer and the voices are brought up to a time that includes this read.
    ++machine->MOSCycles;
    if (address & 0x1000)
        return VCS_Cart_Read(machine, address & 0xFFF);
    // Only the low four bits count, so address 0x08 reads register 0x38, the first paddle input.
    if (!(address & 0x80))
        return machine->TIA.reg[0x30 + (address & 0x0F)];
    if (address & 0x200)
        return RiotRead(machine, address & 0x1F);
    // Bit 0x100 is ignored, which makes 0x80 and 0x180 the same byte and lets the stack live in
    // this RAM.
    return machine->RAM[address & 0x7F];
}

uint16_t VCS_Read16(vcs_machine_t *machine, uint16_t address)
{
    // A separate statement fixes the order, low byte first, since either read may have side
    // effects.
    const uint8_t lo = VCS_Read(machine, address);
    return static_cast<uint16_t>(lo | (VCS_Read(machine, static_cast<uint16_t>(address + 1)) << 8));
}

void VCS_Write(vcs_machine_t *machine, uint16_t address, uint8_t value)
{
    if (!(address & 0x1000) && !(address & 0x80)) {
        // The TIA sees the write at the cycle before the write cycle.
        VCS_TIA_WriteRegister(machine, address & 0x3F, value);
        ++machine->MOSCycles;
        return;
    }
    // For the other targets the cycle is counted before the write, so the timer starts from the
    // write cycle itself.
    ++machine->MOSCycles;
    if (address & 0x1000)
        CartWrite(machine, address & 0xFFF, value);
    else if (address & 0x200)
        RiotWrite(machine, address & 0x1F, value);
    else
        machine->RAM[address & 0x7F] = value;
}
