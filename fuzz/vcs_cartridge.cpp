// A cartridge image run for a few frames with a picture and sound attached: the first input byte
// sets the paddle switch and the host's paddle charge times, the rest is the image (its size
// picks the scheme as the host picks it).
#include "fuzz_harness.h"

#include <vector>

#include "support/vcs_asm.h"
#include "vcs/vcs.h"
#include "vcs/vcs_hooks.h"

void Fuzz_Init()
{
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 2 || size > 0x4000)
        return;
    // An exact copy, so a read past the image's end is a finding.
    const std::vector<uint8_t> image(input + 1, input + size);
    bool recognised;
    vcs_rom_t rom{"fuzz", VCS_CartKindForSize(static_cast<int32_t>(image.size()), &recognised), image.data(),
                  static_cast<int32_t>(image.size())};
    g_vcsPaddleSwitch = input[0] & 1;
    vcs_machine_t *machine = VCS_AllocMachine();
    VCS_InitMachine(machine, &rom);
    for (int i = 0; i < 4; ++i)
        machine->paddleCharge[i] = input[0] * 37 * (i + 1);
    static uint32_t pixels[160 * 192];
    machine->TIA.outputPixels = pixels;
    machine->TIA.rowPitch = 160 * 4;
    machine->TIA.lineLimit = 192;
    static float samples[2 * 800];
    for (int frame = 0; frame < 3; ++frame) {
        VCS_RunFrame(machine);
        VCS_MixAudio(machine, samples, 800, 48000);
    }
    g_vcsPaddleSwitch = false;
}

static FuzzBytes Seed(uint8_t control, const std::vector<uint8_t> &image)
{
    FuzzBytes seed{control};
    seed.insert(seed.end(), image.begin(), image.end());
    return seed;
}

// Frames with VSYNC, sound and objects in each scheme's size.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const char *frame = R"(
start: LDA #$02
       STA $00
       STA $02
       LDA #$00
       STA $00
       STA $2A
       LDA #$0C
       STA $15
       STA $19
       LDA #$FF
       STA $1B
       STA $0D
       STA $296
       LDX #$C0
line:  STA $02
       LDA $284
       STA $06
       DEX
       BNE line
       LDA $1FF9
       JMP start
)";
    return {Seed(0, VcsTest_Assemble(frame, 2048)), Seed(1, VcsTest_Assemble(frame, 4096)),
            Seed(0, VcsTest_Assemble(frame, 8192)), Seed(1, VcsTest_Assemble(frame, 10496)),
            Seed(0, VcsTest_Assemble(frame, 100))};
}
