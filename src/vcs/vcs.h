#pragma once
// The emulated console: one machine record, its 6507 interpreter, the bus with the RIOT timer
// and the cartridge schemes, and the TIA's picture and sound.
#include <cstdint>

#include "sound/snd_dsp.h"

enum vcsCartKind_t : int32_t {
    VCS_CART_2K = 0,
    VCS_CART_4K = 1,
    VCS_CART_F8 = 2,
    VCS_CART_DPC = 3,
};

struct vcs_rom_t {
    const char *name;
    vcsCartKind_t kind;
    const uint8_t *data;
    int32_t size;
};

struct vcs_pia_t {
    int32_t interval;
    int32_t intervalRemaining;
    uint8_t underflow;
    uint8_t timer;
    uint8_t SWCHA;
    uint8_t SWCHB;
};

struct vcs_dpc_fetcher_t {
    uint16_t counter;
    uint8_t top;
    uint8_t bottom;
    uint8_t flag;
    uint8_t musicMode;
    uint8_t oscClock;
};

struct vcs_audio_channel_t {
    uint8_t AUDC;
    uint8_t AUDV;
    uint8_t AUDF;
    uint8_t output;
    int32_t divCounter;
    int32_t divPeriod;
    int32_t poly4;
    int32_t poly5;
    int32_t poly9;
};

constexpr int VCS_AUDIO_RING_SIZE = 4096;

enum vcsObject_t { VCS_OBJ_P0, VCS_OBJ_P1, VCS_OBJ_M0, VCS_OBJ_M1, VCS_OBJ_BL, VCS_OBJ_COUNT };

struct vcs_tia_t {
    uint32_t *outputPixels;
    int32_t rowPitch;
    int32_t lineLimit;
    int32_t linePosition;
    int32_t visibleLine;
    int32_t frameState;
    uint8_t frameComplete;
    int32_t position[VCS_OBJ_COUNT];
    int32_t motion[VCS_OBJ_COUNT];
    uint8_t GRP0, GRP0old, GRP1, GRP1old, ENABL, ENABLold;
    uint8_t cacheKey[4];
    uint8_t cacheBytes[4][9];
    uint8_t CTRLPF, PF0, PF1, PF2;
    uint8_t playfieldLine[40];
    uint8_t playfieldDirty;
    uint8_t NUSIZ0, REFP0, NUSIZ1, REFP1;
    uint8_t playerPattern[2][160];
    uint8_t patternDirty[2];
    vcs_audio_channel_t channel[2];
    int32_t audioClock;
    int32_t resampleAccum;
    // Shared between the frame job (writer) and the sound thread (reader) without a lock:
    // reached only through atomic references.
    int32_t readIndex;
    int32_t writeIndex;
    uint8_t ring[VCS_AUDIO_RING_SIZE];
    uint8_t reg[64];
};

struct vcs_machine_t {
    uint16_t PC;
    uint8_t S, X, Y, A;
    uint8_t P;
    vcs_pia_t PIA;
    uint8_t RAM[128];
    vcs_tia_t TIA;
    const vcs_rom_t *cartridge;
    vcs_dpc_fetcher_t dpc[8];
    uint8_t dpcRandom;
    int32_t bank;
    int32_t paddleCharge[4];
    int32_t paddleDeadline[4];
    uint32_t MOSCycles;
    uint32_t PIACycles;
    uint32_t TIACycles;
    uint32_t DPCCycles;
    SndBiquadState shelfState;
    float dcPrevIn;
    float dcPrevOut;
};

// Status bits.
constexpr uint8_t VCS_FLAG_N = 0x80, VCS_FLAG_V = 0x40, VCS_FLAG_B = 0x10, VCS_FLAG_D = 0x08,
                  VCS_FLAG_I = 0x04, VCS_FLAG_Z = 0x02, VCS_FLAG_C = 0x01;

// TIA register numbers used outside the chip.
enum : int {
    VCS_TIA_VSYNC = 0x00, VCS_TIA_VBLANK = 0x01, VCS_TIA_WSYNC = 0x02,
    VCS_TIA_CXM0P = 0x30, VCS_TIA_CXP0FB = 0x32, VCS_TIA_CXPPMM = 0x37, VCS_TIA_INPT0 = 0x38,
};

// A frame ends at this many CPU cycles even when the program never signals VSYNC (four
// nominal frames of 262 lines of 76 cycles), so no cartridge holds the machine for ever.
constexpr uint32_t VCS_FRAME_CYCLE_CAP = 4 * 262 * 76;

// Paddles are emulated only for the cartridge the host names (set by the host at start).
extern bool g_vcsPaddleSwitch;

// Machine and CPU.
vcs_machine_t *VCS_AllocMachine();
bool VCS_InitMachine(vcs_machine_t *machine, const vcs_rom_t *cartridge);
void VCS_Reset(vcs_machine_t *machine);
void VCS_CPU_Execute(vcs_machine_t *machine);
bool VCS_RunFrame(vcs_machine_t *machine);

// Bus, RIOT and cartridge.
uint8_t VCS_Read(vcs_machine_t *machine, uint16_t address);
uint16_t VCS_Read16(vcs_machine_t *machine, uint16_t address);
void VCS_Write(vcs_machine_t *machine, uint16_t address, uint8_t value);
void VCS_RIOT_Update(vcs_machine_t *machine);
uint8_t VCS_Cart_Read(vcs_machine_t *machine, uint16_t offset);
void VCS_DPC_UpdateMusic(vcs_machine_t *machine);

// TIA video.
void VCS_TIA_WriteRegister(vcs_machine_t *machine, int reg, uint8_t value);
void VCS_TIA_RenderLine(int extra, vcs_machine_t *machine);
uint32_t VCS_TIA_PaletteColour(uint8_t colourRegister);

// TIA audio.
void VCS_Audio_Reset(vcs_machine_t *machine);
void VCS_Audio_WriteRegister(vcs_tia_t *tia, int reg, uint8_t value);
void VCS_Audio_Run(int colourClocks, vcs_tia_t *tia);
bool VCS_MixAudio(vcs_machine_t *machine, float *output, int count, int outputRate);
