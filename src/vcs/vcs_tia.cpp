/*
 * Draws the emulated picture pixel by pixel and takes the writes to its registers.
 * VCS_TIA_RenderLine brings picture and sound up to the processor's clock, cutting the elapsed
 * pixels into spans at line ends; LineEnd then steps the frame state, and DrawSpan colours pixels
 * and latches collisions. VCS_TIA_WriteRegister renders before it changes a register, so pixels
 * already due keep the old values. The player and playfield tables are rebuilt only after a write
 * has marked them dirty.
 */
#include "vcs/vcs.h"

#include <algorithm>

#include "universal/assertive.h"

// Entries read 0xRRGGBB. The index is a register byte shifted right by one, so it cannot pass 127.
static const uint32_t s_paletteRgb[128] = {
    0x000000, 0x404040, 0x6C6C6C, 0x909090, 0xB0B0B0, 0xC8C8C8, 0xDCDCDC, 0xECECEC,
    0x404000, 0x646410, 0x848424, 0xA0A034, 0xB8B840, 0xD0D050, 0xE8E85C, 0xFCFC68,
    0x702800, 0x844414, 0x985C28, 0xAC783C, 0xBC8C4C, 0xCCA05C, 0xDCB468, 0xECC878,
    0x841800, 0x983418, 0xAC5030, 0xC06848, 0xD0805C, 0xE09470, 0xECA880, 0xFCBC94,
    0x880000, 0x9C2020, 0xB03C3C, 0xC05858, 0xD07070, 0xE08888, 0xECA0A0, 0xFCB4B4,
    0x78005C, 0x8C2074, 0xA03C88, 0xB0589C, 0xC070B0, 0xD084C0, 0xDC9CD0, 0xECB0E0,
    0x480078, 0x602090, 0x783CA4, 0x8C58B8, 0xA070CC, 0xB484DC, 0xC49CEC, 0xD4B0FC,
    0x140084, 0x302098, 0x4C3CAC, 0x6858C0, 0x7C70D0, 0x9488E0, 0xA8A0EC, 0xBCB4FC,
    0x000088, 0x1C209C, 0x3840B0, 0x505CC0, 0x6874D0, 0x7C8CE0, 0x90A4EC, 0xA4B8FC,
    0x00187C, 0x1C3890, 0x3854A8, 0x5070BC, 0x6888CC, 0x7C9CDC, 0x90B4EC, 0xA4C8FC,
    0x002C5C, 0x1C4C78, 0x386890, 0x5084AC, 0x689CC0, 0x7CB4D4, 0x90CCE8, 0xA4E0FC,
    0x003C2C, 0x1C5C48, 0x387C64, 0x509C80, 0x68B494, 0x7CD0AC, 0x90E4C0, 0xA4FCD4,
    0x003C00, 0x205C20, 0x407C40, 0x5C9C5C, 0x74B474, 0x8CD08C, 0xA4E4A4, 0xB8FCB8,
    0x143800, 0x345C1C, 0x507C38, 0x6C9850, 0x84B468, 0x9CCC7C, 0xB4E490, 0xC8FCA4,
    0x2C3000, 0x4C501C, 0x687034, 0x848C4C, 0x9CA864, 0xB4C078, 0xCCD488, 0xE0EC9C,
    0x442800, 0x644818, 0x846830, 0xA08444, 0xB89C58, 0xD0B46C, 0xE8CC7C, 0xFCE08C,
};

// Colour register per priority index: 0 background, 1 playfield, 2 player 0, 3 player 1.
static const uint8_t s_priority[16] = {0, 1, 3, 3, 2, 2, 2, 2, 0, 1, 3, 1, 2, 1, 2, 1};

// These registers have no field of their own: the default case of VCS_TIA_WriteRegister stores
// them in tia->reg, where DrawSpan and HorizontalMove read them.
enum { COLUP0 = 0x06, COLUP1 = 0x07, COLUPF = 0x08, COLUBK = 0x09, ENAM0 = 0x1D, ENAM1 = 0x1E,
       VDELP0 = 0x25, VDELP1 = 0x26, VDELBL = 0x27, RESMP0 = 0x28, RESMP1 = 0x29 };

uint32_t VCS_TIA_PaletteColour(uint8_t colourRegister)
{
    // Bytes red, green, blue, 0xFF in memory order.
    const uint32_t rgb = s_paletteRgb[colourRegister >> 1];
    // Red and blue change places: register 0x1E picks entry 15, 0xFCFC68, and gives 0xFF68FCFC,
    // stored on a little-endian machine as FC FC 68 FF.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16) | 0xFF000000u;
}

static int Mod160(int v)
{
    // The C++ remainder keeps the sign: -5 stays -5 and is then raised to 155.
    const int r = v % 160;
    return r < 0 ? r + 160 : r;
}

// Maps column i, counted from a player's start, to a column within one copy: 0 to 7 lie on a copy,
// larger results in a gap. With m 3, column 35 becomes 3 in the third copy, while 50 becomes 18
// and is empty. Modes 5 and 7 divide instead, widening the single copy to 16 or 32 pixels.
static int CopyOffset(int m, int i)
{
    switch (m) {
    case 1: return i >= 16 ? i - 16 : i;
    case 2: return i >= 32 ? i - 32 : i;
    case 3:
        for (int k = 0; k < 2 && i >= 16; ++k)
            i -= 16;
        return i;
    case 4: return i >= 64 ? i - 64 : i;
    case 5: return i / 2;
    case 6:
        for (int k = 0; k < 2 && i >= 32; ++k)
            i -= 32;
        return i;
    case 7: return i / 4;
    default: return i;
    }
}

// Packs two answers into each column's byte: the low seven bits give the graphics bit to test, or
// 8 outside a copy, and 0x80 marks the missile. Index 8 reads a cache byte that ExpandGraphics
// does not set and that has to stay zero.
static void BuildPlayerPattern(vcs_tia_t *tia, int player)
{
    const uint8_t nusiz = player ? tia->NUSIZ1 : tia->NUSIZ0;
    const uint8_t refp = player ? tia->REFP1 : tia->REFP0;
    const int m = nusiz & 7;
    const int s = (nusiz >> 4) & 3;
    for (int i = 0; i < 160; ++i) {
        const int o = CopyOffset(m, i);
        const int bit = o > 7 ? 8 : ((refp & 8) ? o : 7 - o);
        // A missile does not stretch with its player. In mode 5 columns 0 and 1 both have offset
        // 0, so testing the offset would make a one-pixel missile two wide.
        const int n = (m == 0 || m == 5 || m == 7) ? i : o;
        tia->playerPattern[player][i] = static_cast<uint8_t>(bit | (n < (1 << s) ? 0x80 : 0));
    }
    tia->patternDirty[player] = 0;
}

static void BuildPlayfield(vcs_tia_t *tia)
{
    for (int k = 0; k < 40; ++k) {
        // CTRLPF bit 0 mirrors the right half instead of repeating the left. Cell 25 takes column
        // 5 (PF1 bit 6) when repeated and column 14 (PF2 bit 2) when mirrored.
        const int c = k < 20 ? k : ((tia->CTRLPF & 1) ? 39 - k : k - 20);
        bool on;
        // The registers run in different directions: PF0 uses bits 4 to 7 going up, PF1 bits 7 to
        // 0 going down, PF2 bits 0 to 7 going up.
        if (c <= 3)
            on = (tia->PF0 >> (c + 4)) & 1;
        else if (c <= 11)
            on = (tia->PF1 >> (11 - c)) & 1;
        else
            on = (tia->PF2 >> (c - 12)) & 1;
        tia->playfieldLine[k] = on ? 0xFF : 0;
    }
    tia->playfieldDirty = 0;
}

static const uint8_t *ExpandGraphics(vcs_tia_t *tia, int slot, uint8_t byte)
{
    // Live and delayed graphics have slots of their own, and the two players never share one, so
    // the second call in DrawSpan leaves the first pointer's bytes alone.
    if (tia->cacheKey[slot] != byte) {
        tia->cacheKey[slot] = byte;
        for (int i = 0; i < 8; ++i)
            tia->cacheBytes[slot][i] = ((byte >> i) & 1) ? 0xFF : 0;
    }
    return tia->cacheBytes[slot];
}

static void LatchCollisions(vcs_tia_t *tia, bool p0, bool p1, bool m0, bool m1, bool bl, bool pf)
{
    // Bits are only ORed in here, so a collision stays recorded until a write to 0x2C clears the
    // eight registers.
    uint8_t *cx = &tia->reg[VCS_TIA_CXM0P];
    cx[0] |= static_cast<uint8_t>((m0 && p1) << 7 | (m0 && p0) << 6);
    cx[1] |= static_cast<uint8_t>((m1 && p0) << 7 | (m1 && p1) << 6);
    cx[2] |= static_cast<uint8_t>((p0 && pf) << 7 | (p0 && bl) << 6);
    cx[3] |= static_cast<uint8_t>((p1 && pf) << 7 | (p1 && bl) << 6);
    cx[4] |= static_cast<uint8_t>((m0 && pf) << 7 | (m0 && bl) << 6);
    cx[5] |= static_cast<uint8_t>((m1 && pf) << 7 | (m1 && bl) << 6);
    cx[6] |= static_cast<uint8_t>((bl && pf) << 7);
    cx[7] |= static_cast<uint8_t>((p0 && p1) << 7 | (m0 && m1) << 6);
}

static bool MissileAt(const vcs_tia_t *tia, int player, int x, int position)
{
    // The range check guards the 160-entry pattern: an object placed during blanking has a
    // negative position, and -60 gives d 215 at x 159.
    const int d = x - position - 4;
    return d >= 0 && d <= 159 && (tia->playerPattern[player][d] & 0x80);
}

static void DrawSpan(vcs_tia_t *tia, int x, int xEnd)
{
    ASSERT(xEnd <= 160);
    // Loaded once for the span, because a register write renders up to its own time before it
    // changes a value.
    const uint32_t colours[4] = {VCS_TIA_PaletteColour(tia->reg[COLUBK]), VCS_TIA_PaletteColour(tia->reg[COLUPF]),
                                 VCS_TIA_PaletteColour(tia->reg[COLUP0]), VCS_TIA_PaletteColour(tia->reg[COLUP1])};
    const uint8_t grp0 = (tia->reg[VDELP0] & 1) ? tia->GRP0old : tia->GRP0;
    const uint8_t grp1 = (tia->reg[VDELP1] & 1) ? tia->GRP1old : tia->GRP1;
    const bool ball = (((tia->reg[VDELBL] & 1) ? tia->ENABLold : tia->ENABL) & 2) != 0;
    const bool missile0 = (tia->reg[ENAM0] & 2) && !(tia->reg[RESMP0] & 2);
    const bool missile1 = (tia->reg[ENAM1] & 2) && !(tia->reg[RESMP1] & 2);
    if (tia->playfieldDirty)
        BuildPlayfield(tia);
    for (int p = 0; p < 2; ++p) {
        if (tia->patternDirty[p])
            BuildPlayerPattern(tia, p);
    }
    const uint8_t *g0 = ExpandGraphics(tia, (tia->reg[VDELP0] & 1) ? 2 : 0, grp0);
    const uint8_t *g1 = ExpandGraphics(tia, (tia->reg[VDELP1] & 1) ? 3 : 1, grp1);
    const int ballSize = 1 << ((tia->CTRLPF >> 4) & 3);
    const int priority = (tia->CTRLPF & 4) ? 8 : 0;
    // rowPitch counts bytes, hence the byte arithmetic. The caller has already checked visibleLine
    // against lineLimit.
    auto *row = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(tia->outputPixels) +
                                             static_cast<intptr_t>(tia->visibleLine) * tia->rowPitch);
    for (; x < xEnd; ++x) {
        const bool pf = tia->playfieldLine[x >> 2] != 0;
        // A player at position 10 shows its first column at x 15. The wrap keeps the index inside
        // the pattern and carries a player cut by the right edge on at the left.
        const bool p0 = grp0 && g0[tia->playerPattern[0][Mod160(x - tia->position[VCS_OBJ_P0] - 5)] & 0x7F];
        const bool p1 = grp1 && g1[tia->playerPattern[1][Mod160(x - tia->position[VCS_OBJ_P1] - 5)] & 0x7F];
        const bool m0 = missile0 && MissileAt(tia, 0, x, tia->position[VCS_OBJ_M0]);
        const bool m1 = missile1 && MissileAt(tia, 1, x, tia->position[VCS_OBJ_M1]);
        const int db = x - tia->position[VCS_OBJ_BL] - 4;
        const bool bl = ball && db >= 0 && db < ballSize;
        LatchCollisions(tia, p0, p1, m0, m1, bl, pf);
        // Playfield and player 0 together give index 5, which selects player 0; with CTRLPF bit 2
        // set they give 13, which selects the playfield.
        const int index = (pf || bl) + 2 * (p1 || m1) + 4 * (p0 || m0) + priority;
        row[x] = colours[s_priority[index]];
    }
}

static void LineEnd(vcs_machine_t *m)
{
    vcs_tia_t *tia = &m->TIA;
    if (tia->reg[VCS_TIA_VSYNC] & 2) {
        // Only the first line with VSYNC set completes a frame; the following ones find state 0
        // already.
        if (tia->frameState != 0)
            tia->frameComplete = 1;
        tia->frameState = 0;
    } else if (tia->reg[VCS_TIA_VBLANK] & 2) {
        tia->frameState = 1;
    } else if (tia->frameState == 2) {
        ++tia->visibleLine;
    } else {
        // The first line after blanking becomes row 0, and the paddles' charging times count from
        // this moment.
        tia->visibleLine = 0;
        tia->frameState = 2;
        if (g_vcsPaddleSwitch) {
            for (int i = 0; i < 4; ++i) {
                m->paddleDeadline[i] = m->paddleCharge[i] + static_cast<int32_t>(m->MOSCycles);
                tia->reg[VCS_TIA_INPT0 + i] &= 0x7F;
            }
        }
    }
}

void VCS_TIA_RenderLine(int extra, vcs_machine_t *machine)
{
    // Unsigned arithmetic survives a wrap of the counters: MOSCycles 5 and TIACycles 0xFFFFFFFE
    // give 7. The result is negative when an earlier extra cycle has put the TIA ahead.
    const int n = static_cast<int>(static_cast<uint32_t>(extra) + machine->MOSCycles - machine->TIACycles);
    if (n <= 0)
        return;
    vcs_tia_t *tia = &machine->TIA;
    VCS_Audio_Run(3 * n, tia);
    int p = tia->linePosition;
    for (int pixels = 3 * n; pixels > 0;) {
        ASSERT(p <= 160);
        // The line end waits until another pixel is due, so linePosition may rest at 160 between
        // calls. A line runs from -68 to 160: 228 pixels, or 76 processor cycles.
        if (p == 160) {
            LineEnd(machine);
            p = -68;
        }
        // From p 150, 30 pixels split into 10 up to the line's end and 20 from -68 to -48.
        const int step = std::min(pixels, 160 - p);
        if (tia->frameState == 2 && tia->visibleLine < tia->lineLimit && tia->outputPixels) {
            const int x = std::max(p, 0);
            if (p + step > x)
                DrawSpan(tia, x, p + step);
        }
        p += step;
        pixels -= step;
    }
    // n includes the extra cycle, so the next call does not draw those pixels again.
    machine->TIACycles += static_cast<uint32_t>(n);
    tia->linePosition = p;
}

// For these registers one more processor cycle, three pixels, is drawn with the old value before
// the write takes effect.
static bool DelayedRegister(int reg)
{
    return reg == 0x01 || (reg >= 0x0B && reg <= 0x0F) || (reg >= 0x1B && reg <= 0x1F);
}

static void HorizontalMove(vcs_tia_t *tia)
{
    // A positive motion moves left: position 2 with motion 7 becomes -5, which the players' lookup
    // wraps to the right edge.
    for (int i = 0; i < VCS_OBJ_COUNT; ++i)
        tia->position[i] = (tia->position[i] - tia->motion[i]) % 160;
    // After the loop, so that the missile takes the player's moved position.
    if (tia->reg[RESMP0] & 2)
        tia->position[VCS_OBJ_M0] = tia->position[VCS_OBJ_P0] + 3;
    if (tia->reg[RESMP1] & 2)
        tia->position[VCS_OBJ_M1] = tia->position[VCS_OBJ_P1] + 3;
}

void VCS_TIA_WriteRegister(vcs_machine_t *machine, int reg, uint8_t value)
{
    ASSERT(reg >= 0 && reg < 64);
    VCS_TIA_RenderLine(DelayedRegister(reg) ? 1 : 0, machine);
    vcs_tia_t *tia = &machine->TIA;
    switch (reg) {
    case VCS_TIA_WSYNC:
        // Moves the processor's clock to the line's end: at position 100 it skips 20 cycles. The
        // skipped pixels are drawn by the next render.
        machine->MOSCycles += static_cast<uint32_t>((160 - tia->linePosition) / 3);
        break;
    case 0x04: tia->NUSIZ0 = value; tia->patternDirty[0] = 1; break;
    case 0x0B: tia->REFP0 = value; tia->patternDirty[0] = 1; break;
    case 0x05: tia->NUSIZ1 = value; tia->patternDirty[1] = 1; break;
    case 0x0C: tia->REFP1 = value; tia->patternDirty[1] = 1; break;
    case 0x0A: tia->CTRLPF = value; tia->playfieldDirty = 1; break;
    case 0x0D: tia->PF0 = value; tia->playfieldDirty = 1; break;
    case 0x0E: tia->PF1 = value; tia->playfieldDirty = 1; break;
    case 0x0F: tia->PF2 = value; tia->playfieldDirty = 1; break;
    case 0x10: case 0x11: case 0x12: case 0x13: case 0x14:
        tia->position[reg - 0x10] = tia->linePosition;
        break;
    case 0x15: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A:
        VCS_Audio_WriteRegister(tia, reg, value);
        break;
    // Writing one player's graphics latches the other's into its old copy, and a GRP1 write
    // latches the ball as well. DrawSpan shows the old copies while the matching delay bit is set.
    case 0x1B: tia->GRP0 = value; tia->GRP1old = tia->GRP1; break;
    case 0x1C: tia->GRP1 = value; tia->GRP0old = tia->GRP0; tia->ENABLold = tia->ENABL; break;
    case 0x1F: tia->ENABL = value; break;
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24:
        // The high nibble is a signed step from -8 to 7: 0x70 gives 7 and 0xF0 gives -1.
        tia->motion[reg - 0x20] = static_cast<int8_t>(value) >> 4;
        break;
    case 0x2A: HorizontalMove(tia); break;
    case 0x2B:
        for (int32_t &motion : tia->motion)
            motion = 0;
        break;
    case 0x2C:
        for (int i = 0; i < 8; ++i)
            tia->reg[VCS_TIA_CXM0P + i] = 0;
        break;
    default:
        tia->reg[reg] = value;
        break;
    }
}
