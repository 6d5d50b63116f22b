#include "vcs/vcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "support/vcs_asm.h"

namespace {

class VcsMachine : public ::testing::Test {
protected:
    void Load(const std::vector<uint8_t> &image, vcsCartKind_t kind)
    {
        m_image = image;
        m_rom = {"test", kind, m_image.data(), static_cast<int32_t>(m_image.size())};
        m = VCS_AllocMachine();
        VCS_InitMachine(m, &m_rom);
    }
    void Assemble(const std::string &source) { Load(VcsTest_Assemble(source), VCS_CART_4K); }

    // Cycles taken by the next instruction.
    uint32_t Step()
    {
        const uint32_t before = m->MOSCycles;
        VCS_CPU_Execute(m);
        return m->MOSCycles - before;
    }

    // Puts the beam at the start of a visible line drawn into m_line, with the TIA caught up.
    void StartLine()
    {
        m_line.assign(160, 0);
        m->TIA.outputPixels = m_line.data();
        m->TIA.rowPitch = 160 * 4;
        m->TIA.lineLimit = 1;
        m->TIA.frameState = 2;
        m->TIA.visibleLine = 0;
        m->TIA.linePosition = -68;
        m->TIACycles = m->MOSCycles;
    }

    // Draws one whole visible line (228 colour clocks from the line's start) into m_line.
    void DrawLine()
    {
        StartLine();
        m->MOSCycles += 76;
        VCS_TIA_RenderLine(0, m);
    }

    // Puts the beam at a position with the TIA caught up.
    void BeamAt(int position)
    {
        m->TIA.linePosition = position;
        m->TIACycles = m->MOSCycles;
    }

    std::vector<int> PixelsOf(uint32_t colour) const
    {
        std::vector<int> xs;
        for (int x = 0; x < 160; ++x) {
            if (m_line[x] == colour)
                xs.push_back(x);
        }
        return xs;
    }

    std::vector<uint8_t> m_image;
    vcs_rom_t m_rom{};
    vcs_machine_t *m = nullptr;
    std::vector<uint32_t> m_line;
};

TEST_F(VcsMachine, ArithmeticResultsAndCarry)
{
    struct Case {
        const char *source;
        uint8_t a;
        bool carry;
    } cases[] = {
        {"SED\nSEC\nLDA #$58\nADC #$46", 0x05, true},
        {"SED\nSEC\nLDA #$00\nSBC #$01", 0x99, false},
        {"SED\nCLC\nLDA #$12\nADC #$34", 0x46, false},
        {"CLC\nLDA #$FF\nADC #$01", 0x00, true},
        {"SEC\nLDA #$10\nSBC #$20", 0xF0, false},
    };
    for (const Case &c : cases) {
        Assemble(c.source);
        for (int i = 0; i < 4; ++i)
            Step();
        EXPECT_EQ(m->A, c.a) << c.source;
        EXPECT_EQ((m->P & VCS_FLAG_C) != 0, c.carry) << c.source;
    }
}

TEST_F(VcsMachine, BinaryOverflowFlag)
{
    Assemble("CLC\nLDA #$7F\nADC #$01");
    Step();
    Step();
    Step();
    EXPECT_EQ(m->A, 0x80);
    EXPECT_TRUE(m->P & VCS_FLAG_V);
    EXPECT_TRUE(m->P & VCS_FLAG_N);
}

TEST_F(VcsMachine, InstructionCycles)
{
    struct Case {
        const char *source;
        int skip;     // instructions run before the measured one
        uint32_t cycles;
        uint16_t pc; // PC after it
    } cases[] = {
        {"LDA #$01", 0, 2, 0xF002},
        {"LDA $F100", 0, 4, 0xF003},
        {"INC $80", 0, 5, 0xF002},
        {"LDX #$FF\nTXS\nJSR sub\n.org $F010\nsub: RTS", 2, 6, 0xF010},
        {"LDX #$FF\nTXS\nJSR sub\n.org $F010\nsub: RTS", 3, 6, 0xF006},
        {"BRK", 0, 2, 0xF001},
        {".byte $FF", 0, 1, 0xF001},
        {"LDA #$01\nBNE next\nnext: NOP", 1, 3, 0xF004},
        {"LDA #$00\nBNE next\nnext: NOP", 1, 2, 0xF004},
        {"JMP far\n.org $F0FD\nfar: BNE over\n.org $F104\nover: NOP", 1, 4, 0xF104},
        {"LDX #$FF\nTXS", 1, 2, 0xF003},
    };
    for (const Case &c : cases) {
        Assemble(c.source);
        for (int i = 0; i < c.skip; ++i)
            Step();
        EXPECT_EQ(Step(), c.cycles) << c.source;
        EXPECT_EQ(m->PC, c.pc) << c.source;
    }
}

TEST_F(VcsMachine, StackAndJumps)
{
    Assemble("LDX #$FF\nTXS\nJSR sub\n.org $F010\nsub: JMP ($F1FF)\n.org $F100\n.byte $56\n"
             ".org $F1FF\n.byte $34,$12");
    Step();
    const uint8_t flags = m->P;
    Step();
    EXPECT_EQ(m->P, flags) << "TXS leaves the flags";
    Step();
    // JSR at 0xF003 pushes 0xF005, the address of its own last byte.
    EXPECT_EQ(m->RAM[0x7F], 0xF0);
    EXPECT_EQ(m->RAM[0x7E], 0x05);
    // The indirect jump takes the pointer's high byte from 0xF200, not from 0xF100.
    Step();
    EXPECT_EQ(m->PC, 0x1234);
}

const char *kFrameLoop = R"(
start: LDA #$02
       STA $00      ; VSYNC on
       STA $02
       STA $02
       LDA #$00
       STA $00      ; VSYNC off
       LDX #$10
line:  STA $02
       DEX
       BNE line
       JMP start
)";

TEST_F(VcsMachine, RunFrameReleasesSwitchesAndRebasesCounters)
{
    Assemble(kFrameLoop);
    for (int frame = 0; frame < 3; ++frame) {
        m->PIA.SWCHB = 0;
        ASSERT_TRUE(VCS_RunFrame(m));
        EXPECT_EQ(m->PIA.SWCHB & 3, 3);
        EXPECT_EQ(std::min({m->MOSCycles, m->PIACycles, m->TIACycles}), 0u);
        EXPECT_LT(m->MOSCycles, 76u * 40);
    }
}

TEST_F(VcsMachine, FrameWithoutVsyncEndsAtTheCap)
{
    Assemble("loop: JMP loop");
    ASSERT_TRUE(VCS_RunFrame(m));
    EXPECT_EQ(std::min({m->MOSCycles, m->PIACycles, m->TIACycles}), 0u);
    // The line counter starts again with each capped frame: it never outgrows one frame's lines
    // (once it grew without end and, wrapped, placed the picture before its buffer).
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(VCS_RunFrame(m));
        EXPECT_LE(m->TIA.visibleLine, static_cast<int>(VCS_FRAME_CYCLE_CAP / 76)) << frame;
    }
}

TEST_F(VcsMachine, RiotTimer)
{
    Assemble("NOP");
    VCS_Write(m, 0x295, 10); // TIM8T
    m->MOSCycles += 6;
    EXPECT_EQ(VCS_Read(m, 0x284), 9) << "7 cycles after the write";
    EXPECT_EQ(VCS_Read(m, 0x284), 8) << "8 cycles after the write";

    VCS_Write(m, 0x296, 0); // TIM64T
    EXPECT_EQ(m->PIA.underflow, 0xFF);
    EXPECT_EQ(VCS_Read(m, 0x284), 0xFE) << "after passing zero it counts once per cycle";
    m->MOSCycles += 10;
    EXPECT_EQ(VCS_Read(m, 0x284), 0xFE) << "the read returned it to interval counting";
}

TEST_F(VcsMachine, F8BankSwitchOnReadAndWrite)
{
    std::vector<uint8_t> image(8192, 0);
    image[0x100] = 0xA0;
    image[0x1100] = 0xB1;
    Load(image, VCS_CART_F8);
    EXPECT_EQ(VCS_Read(m, 0x1100), 0xA0);
    VCS_Write(m, 0x1FF9, 0);
    EXPECT_EQ(m->bank, 1);
    EXPECT_EQ(VCS_Read(m, 0x1100), 0xB1);
    VCS_Read(m, 0x1FF8);
    EXPECT_EQ(VCS_Read(m, 0x1100), 0xA0);
}

TEST_F(VcsMachine, DpcRandomAndFetchers)
{
    std::vector<uint8_t> image(10496, 0);
    image[0x2000 + (~0x0005 & 0x7FF)] = 0x5A; // display byte for counter 5
    Load(image, VCS_CART_DPC);
    m->dpcRandom = 0;
    EXPECT_EQ(VCS_Read(m, 0x1000), 1);
    VCS_Write(m, 0x1FFF, 0);
    EXPECT_EQ(m->dpcRandom, 3);
    EXPECT_EQ(VCS_Read(m, 0x1001), 7);
    EXPECT_EQ(VCS_Read(m, 0x1003), 15);

    VCS_Write(m, 0x1050, 5); // fetcher 0 counter low
    VCS_Write(m, 0x1058, 0); // and high
    VCS_Write(m, 0x1040, 9); // top, flag cleared
    VCS_Write(m, 0x1048, 5); // bottom = the counter: flag stays 0
    EXPECT_EQ(VCS_Read(m, 0x1010), 0) << "flagged read while the flag is clear";
    EXPECT_EQ(m->dpc[0].flag, 0);
    VCS_Write(m, 0x1050, 5);
    EXPECT_EQ(VCS_Read(m, 0x1008), 0x5A) << "plain read always returns the display byte";
    EXPECT_EQ(m->dpc[0].counter, 4);

    // Top equal to bottom at the counter: set by the top, cleared by the bottom after it.
    VCS_Write(m, 0x1051, 5);
    VCS_Write(m, 0x1059, 0);
    VCS_Write(m, 0x1041, 5);
    VCS_Write(m, 0x1049, 5);
    m->dpc[1].flag = 1;
    EXPECT_EQ(VCS_Read(m, 0x1011), 0);
    EXPECT_EQ(m->dpc[1].flag, 0);
    // The music voices' oscillator takes the same order.
    VCS_Write(m, 0x1055, 7);
    VCS_Write(m, 0x105D, 0x30); // music mode and oscillator clock on
    VCS_Write(m, 0x1045, 7);
    VCS_Write(m, 0x104D, 7);
    m->dpc[5].counter = 7;
    m->dpc[5].flag = 1;
    m->MOSCycles = m->DPCCycles + 1;
    VCS_DPC_UpdateMusic(m);
    EXPECT_EQ(m->dpc[5].flag, 0);
    EXPECT_EQ(m->dpc[5].counter, 6);
}

TEST_F(VcsMachine, ShortImagesWrapWithinThemselves)
{
    std::vector<uint8_t> image(100);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i);
    Load(image, VCS_CART_4K);
    EXPECT_EQ(VCS_Read(m, 0x1FFF), 0xFFF % 100);
}

TEST_F(VcsMachine, ObjectPositionsAndCopies)
{
    Assemble("NOP");
    VCS_TIA_WriteRegister(m, 0x06, 0x1E); // COLUP0
    VCS_TIA_WriteRegister(m, 0x1B, 0x80); // GRP0: leftmost pixel only
    VCS_TIA_WriteRegister(m, 0x1D, 0x02); // ENAM0
    BeamAt(20);
    VCS_TIA_WriteRegister(m, 0x10, 0); // RESP0
    VCS_TIA_WriteRegister(m, 0x12, 0); // RESM0
    EXPECT_EQ(m->TIA.position[VCS_OBJ_P0], 20);
    DrawLine();
    EXPECT_EQ(PixelsOf(VCS_TIA_PaletteColour(0x1E)), (std::vector<int>{24, 25}));

    VCS_TIA_WriteRegister(m, 0x1D, 0);
    VCS_TIA_WriteRegister(m, 0x04, 3); // NUSIZ0: three close copies
    DrawLine();
    EXPECT_EQ(PixelsOf(VCS_TIA_PaletteColour(0x1E)), (std::vector<int>{25, 41, 57}));
}

TEST_F(VcsMachine, HmoveAcrossTheLeftEdgeWraps)
{
    Assemble("NOP");
    VCS_TIA_WriteRegister(m, 0x06, 0x1E);
    VCS_TIA_WriteRegister(m, 0x1B, 0xFF);
    BeamAt(0);
    VCS_TIA_WriteRegister(m, 0x10, 0);
    VCS_TIA_WriteRegister(m, 0x20, 0x70); // HMP0 +7: moves left
    VCS_TIA_WriteRegister(m, 0x2A, 0);
    EXPECT_EQ(m->TIA.position[VCS_OBJ_P0], -7);
    DrawLine();
    EXPECT_EQ(PixelsOf(VCS_TIA_PaletteColour(0x1E)), (std::vector<int>{0, 1, 2, 3, 4, 5, 158, 159}));
}

TEST_F(VcsMachine, WsyncAndCollisions)
{
    Assemble("NOP");
    BeamAt(100);
    const uint32_t before = m->MOSCycles;
    VCS_TIA_WriteRegister(m, VCS_TIA_WSYNC, 0);
    EXPECT_EQ(m->MOSCycles - before, 20u);

    VCS_TIA_WriteRegister(m, 0x1B, 0xFF);
    VCS_TIA_WriteRegister(m, 0x0D, 0xF0); // PF0: the leftmost 16 pixels
    BeamAt(0);
    VCS_TIA_WriteRegister(m, 0x10, 0);
    DrawLine();
    EXPECT_TRUE(m->TIA.reg[VCS_TIA_CXP0FB] & 0x80);
    VCS_TIA_WriteRegister(m, 0x2C, 0); // CXCLR
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m->TIA.reg[VCS_TIA_CXM0P + i], 0);
}

// The rules that decide what a pixel shows: priorities, the playfield halves, reflection, the
// vertical delay and the one-cycle delay of the graphics registers.
TEST_F(VcsMachine, WhatAPixelShows)
{
    Assemble("NOP");
    const uint32_t background = VCS_TIA_PaletteColour(0x00);
    const uint32_t playfield = VCS_TIA_PaletteColour(0x44);
    const uint32_t player0 = VCS_TIA_PaletteColour(0x1E);
    const uint32_t player1 = VCS_TIA_PaletteColour(0x86);
    VCS_TIA_WriteRegister(m, 0x06, 0x1E); // COLUP0
    VCS_TIA_WriteRegister(m, 0x07, 0x86); // COLUP1
    VCS_TIA_WriteRegister(m, 0x08, 0x44); // COLUPF

    // Player 0 and player 1 on the same 8 pixels over the playfield's first cell.
    VCS_TIA_WriteRegister(m, 0x0D, 0x10); // PF0 bit 4: pixels 0-3 and, repeated, 80-83
    VCS_TIA_WriteRegister(m, 0x1B, 0xFF);
    VCS_TIA_WriteRegister(m, 0x1C, 0xFF);
    BeamAt(-5);
    VCS_TIA_WriteRegister(m, 0x10, 0); // RESP0: first pixel at 0
    VCS_TIA_WriteRegister(m, 0x11, 0); // RESP1
    DrawLine();
    EXPECT_EQ(m_line[0], player0);
    EXPECT_EQ(m_line[7], player0);
    EXPECT_EQ(m_line[80], playfield);
    EXPECT_EQ(m_line[8], background);
    // Playfield priority: the playfield covers both players, and player 0 still covers player 1.
    VCS_TIA_WriteRegister(m, 0x0A, 0x04);
    DrawLine();
    EXPECT_EQ(m_line[0], playfield);
    EXPECT_EQ(m_line[5], player0);
    // Reflection of the playfield's right half: the first cell is then the last one.
    VCS_TIA_WriteRegister(m, 0x0A, 0x01);
    DrawLine();
    EXPECT_EQ(m_line[80], background);
    EXPECT_EQ(m_line[159], playfield);

    // Vertical delay: with VDELP0 a new GRP0 shows only once GRP1 has been written.
    VCS_TIA_WriteRegister(m, 0x0D, 0);
    VCS_TIA_WriteRegister(m, 0x1C, 0);
    VCS_TIA_WriteRegister(m, 0x1B, 0);
    VCS_TIA_WriteRegister(m, 0x1C, 0); // the delayed GRP0 is now 0
    VCS_TIA_WriteRegister(m, 0x25, 1); // VDELP0
    VCS_TIA_WriteRegister(m, 0x1B, 0x80);
    DrawLine();
    EXPECT_TRUE(PixelsOf(player0).empty());
    VCS_TIA_WriteRegister(m, 0x1C, 0);
    DrawLine();
    EXPECT_EQ(PixelsOf(player0), (std::vector<int>{0}));
    // Reflected, bit 0 of GRP0 is the leftmost pixel.
    VCS_TIA_WriteRegister(m, 0x25, 0);
    VCS_TIA_WriteRegister(m, 0x1B, 0x01);
    VCS_TIA_WriteRegister(m, 0x0B, 0x08); // REFP0
    DrawLine();
    EXPECT_EQ(PixelsOf(player0), (std::vector<int>{0}));

    // A graphics write lands one CPU cycle (3 pixels) after a colour write at the same beam.
    VCS_TIA_WriteRegister(m, 0x0B, 0);
    VCS_TIA_WriteRegister(m, 0x1B, 0xFF);
    VCS_TIA_WriteRegister(m, 0x04, 0x07); // NUSIZ0: one copy four times as wide, 0-31
    StartLine();
    m->MOSCycles += 26; // beam at 10
    VCS_TIA_WriteRegister(m, 0x06, 0x86);
    VCS_TIA_WriteRegister(m, 0x1B, 0x00);
    m->MOSCycles += 50;
    VCS_TIA_RenderLine(0, m);
    EXPECT_EQ(m_line[9], player0);
    EXPECT_EQ(m_line[10], player1);
    EXPECT_EQ(m_line[12], player1);
    EXPECT_EQ(m_line[13], background);
}

TEST_F(VcsMachine, SquareWaveChangesEveryTwoSamples)
{
    Assemble("NOP");
    VCS_TIA_WriteRegister(m, 0x15, 4);
    VCS_TIA_WriteRegister(m, 0x17, 0);
    VCS_TIA_WriteRegister(m, 0x19, 15);
    const int start = m->TIA.writeIndex;
    VCS_Audio_Run(114 * 9, &m->TIA);
    const uint8_t *ring = m->TIA.ring + start;
    for (int i = 1; i < 9; i += 2) {
        EXPECT_TRUE(ring[i] == 0 || ring[i] == 15);
        EXPECT_EQ(ring[i], ring[i + 1]) << i;
        if (i + 2 < 9) {
            EXPECT_NE(ring[i], ring[i + 2]) << i;
        }
    }
}

TEST_F(VcsMachine, DividerPeriods)
{
    Assemble("NOP");
    struct Case {
        uint8_t audc, audf;
        int period;
    } cases[] = {{12, 1, 6}, {11, 1, 2}, {4, 0, 1}, {15, 31, 96}};
    for (const Case &c : cases) {
        VCS_TIA_WriteRegister(m, 0x15, c.audc);
        VCS_TIA_WriteRegister(m, 0x17, c.audf);
        EXPECT_EQ(m->TIA.channel[0].divPeriod, c.period) << int(c.audc);
    }
}

// Which generator a control value selects shows in how long the channel's pattern is: the
// 4-bit, 5-bit and 9-bit shift registers repeat after 15, 31 and 511 steps, the pure tone after
// 2, and control 0 holds the volume. With the fastest divider a step lasts two ring samples.
TEST_F(VcsMachine, ControlSelectsTheGenerator)
{
    struct Case {
        uint8_t audc;
        int period; // ring samples
    } cases[] = {{0, 1}, {4, 4}, {1, 30}, {0x18, 62}, {8, 1022}};
    for (const Case &c : cases) {
        Assemble("NOP");
        VCS_TIA_WriteRegister(m, 0x15, c.audc);
        VCS_TIA_WriteRegister(m, 0x17, 0);
        VCS_TIA_WriteRegister(m, 0x19, 9);
        constexpr int kWarmUp = 4;
        constexpr int kSamples = 3000;
        VCS_Audio_Run(114 * (kWarmUp + kSamples), &m->TIA);
        const uint8_t *levels = m->TIA.ring + kWarmUp;
        int period = 1;
        for (; period < kSamples / 2; ++period) {
            if (std::equal(levels, levels + kSamples - period, levels + period))
                break;
        }
        EXPECT_EQ(period, c.period) << "AUDC " << int(c.audc);
        EXPECT_TRUE(std::all_of(levels, levels + kSamples, [](uint8_t v) { return v == 0 || v == 9; }));
        if (c.audc == 0) {
            EXPECT_EQ(levels[0], 9);
        }
    }
}

TEST_F(VcsMachine, ReaderAskingTooMuchFallsBackBehindTheWriter)
{
    Assemble("NOP");
    VCS_Audio_Run(114 * 100, &m->TIA);
    std::vector<float> out(8192);
    VCS_MixAudio(m, out.data(), static_cast<int>(out.size()), 48000);
    EXPECT_EQ((m->TIA.writeIndex - m->TIA.readIndex + 4096) % 4096, 2048);
}

const char *kNoisyFrame = R"(
start: LDA #$02
       STA $00
       STA $02
       LDA #$00
       STA $00
       LDA #$04
       STA $15
       LDA #$0F
       STA $19
       LDX #$C0
line:  STA $02
       DEX
       BNE line
       JMP start
)";

// Frames on one thread, the sound callback's mix on another: the ring is their only meeting
// point (run under helgrind/drd to check it; here the indices must stay consistent).
TEST_F(VcsMachine, FramesAgainstAConcurrentMixer)
{
    Assemble(kNoisyFrame);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int frame = 0; frame < 200; ++frame)
            VCS_RunFrame(m);
        done = true;
    });
    std::vector<float> out(800);
    int passes = 0;
    while (!done || passes < 10) {
        ASSERT_TRUE(VCS_MixAudio(m, out.data(), static_cast<int>(out.size()), 48000));
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
        ++passes;
    }
    producer.join();
    EXPECT_GE(m->TIA.readIndex, 0);
    EXPECT_LT(m->TIA.readIndex, 4096);
}

} // namespace
