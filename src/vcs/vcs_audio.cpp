/*
 * Makes the TIA's sound in two halves joined by a ring of level bytes. VCS_Audio_Run turns colour
 * clocks into samples and moves the write index, while VCS_MixAudio reads behind it, converts to
 * the output rate and filters the result. Neither side waits: a reader that catches up is set back
 * by a fixed distance, and a writer that laps the reader overwrites old samples. VCS_Audio_Reset
 * gives both indexes their starting distance.
 */
#include "vcs/vcs.h"

#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>

// Colour clocks per ring sample (two per scan line) and the ring's nominal rate.
constexpr int VCS_CLOCKS_PER_SAMPLE = 114;
constexpr int VCS_RING_RATE = 31440;
// The distance the reader is set behind the writer, half the ring, which leaves equal room for
// either side to drift.
constexpr int VCS_RING_LATENCY = 2048;

// The acquire here pairs with the release in StoreIndex: a reader that sees a new write index also
// sees the samples stored before it.
static int32_t LoadIndex(int32_t &index)
{
    return std::atomic_ref<int32_t>(index).load(std::memory_order_acquire);
}

static void StoreIndex(int32_t &index, int32_t value)
{
    std::atomic_ref<int32_t>(index).store(value, std::memory_order_release);
}

// Ring bytes may be read while the writer laps the reader (an overrun): relaxed atomics keep
// that a stale sample instead of a data race.
static uint8_t LoadSample(uint8_t &sample)
{
    return std::atomic_ref<uint8_t>(sample).load(std::memory_order_relaxed);
}

static void StoreSample(uint8_t &sample, uint8_t value)
{
    std::atomic_ref<uint8_t>(sample).store(value, std::memory_order_relaxed);
}

void VCS_Audio_Reset(vcs_machine_t *machine)
{
    vcs_tia_t *tia = &machine->TIA;
    memset(tia->ring, 0, sizeof(tia->ring));
    for (vcs_audio_channel_t &ch : tia->channel) {
        // The shift registers must not start at zero, because their feedback is an exclusive or
        // and zero would then repeat for ever.
        ch.poly4 = 15;
        ch.poly5 = 31;
        ch.poly9 = 511;
    }
    // With the writer at 0 this puts the reader 2048 behind it around the ring, so the cleared
    // half plays first.
    StoreIndex(tia->readIndex, VCS_RING_LATENCY);
    StoreIndex(tia->writeIndex, 0);
    tia->resampleAccum = 0;
}

static void UpdatePeriod(vcs_audio_channel_t *ch)
{
    const int f = ch->AUDF & 0x1F;
    // From AUDC 12 up the period is three times as long: AUDF 4 gives 15 instead of 5.
    ch->divPeriod = (ch->AUDC & 0x0F) >= 12 ? 3 * f + 3 : f + 1;
}

void VCS_Audio_WriteRegister(vcs_tia_t *tia, int reg, uint8_t value)
{
    // Registers come in pairs, odd for channel 0 and even for channel 1. Callers must pass 0x15 to
    // 0x1A only, since any other number would be taken as a volume.
    vcs_audio_channel_t *ch = &tia->channel[(reg - 0x15) & 1];
    switch (reg) {
    case 0x15: case 0x16: ch->AUDC = value; break;
    case 0x17: case 0x18: ch->AUDF = value; break;
    default: ch->AUDV = value; break;
    }
    UpdatePeriod(ch);
}

static void ClockOutput(vcs_audio_channel_t *ch)
{
    if (ch->AUDC == 0) {
        // A constant 1 lets AUDV alone set the level.
        ch->output = 1;
        return;
    }
    // The next states are worked out first, but only poly5 advances on every clock. The other two
    // move only when they supply the output.
    const int p5 = (ch->poly5 >> 1) | ((((ch->poly5 >> 0) ^ (ch->poly5 >> 2)) & 1) << 4);
    const int p4 = (ch->poly4 >> 1) | ((((ch->poly4 >> 0) ^ (ch->poly4 >> 1)) & 1) << 3);
    const int p9 = (ch->poly9 >> 1) | ((((ch->poly9 >> 0) ^ (ch->poly9 >> 4)) & 1) << 8);
    const int c = ch->AUDC;
    // Bit 1 of AUDC gates the output by poly5. With the low bits at 3 its lowest bit decides, and
    // with 2 only the states 31 and 16 pass, two of the 31 it runs through.
    const bool clocked = !(c & 2) || ((c & 3) == 3 && (p5 & 1)) || ((c & 3) == 2 && (p5 == 31 || p5 == 16));
    if (clocked) {
        if (c & 4) {
            // Flipping the bit on each clock that passes gives a pulse tone instead of noise.
            ch->output ^= 1;
        } else if (c & 8) {
            if (c == 8) {
                ch->poly9 = p9;
                ch->output = p9 & 1;
            } else {
                ch->output = p5 & 1;
            }
        } else {
            ch->poly4 = p4;
            ch->output = p4 & 1;
        }
    }
    ch->poly5 = p5;
}

static int StepChannel(vcs_audio_channel_t *ch)
{
    if (++ch->divCounter > ch->divPeriod) {
        ch->divCounter = 0;
        ClockOutput(ch);
    }
    // The output is 0 or 1, so a channel gives 0 to 15 and both together at most 30, which fits a
    // ring byte.
    return (ch->AUDV & 0x0F) * ch->output;
}

void VCS_Audio_Run(int colourClocks, vcs_tia_t *tia)
{
    // Clocks short of a full sample carry over to the next call: 100 and then 128 clocks make two
    // samples in the second call and none in the first.
    tia->audioClock += colourClocks;
    int32_t write = LoadIndex(tia->writeIndex);
    while (tia->audioClock >= VCS_CLOCKS_PER_SAMPLE) {
        tia->audioClock -= VCS_CLOCKS_PER_SAMPLE;
        const int level = StepChannel(&tia->channel[0]) + StepChannel(&tia->channel[1]);
        StoreSample(tia->ring[write], static_cast<uint8_t>(level));
        write = (write + 1) % VCS_AUDIO_RING_SIZE;
        // Published only after the sample is stored, so the reader never meets an index whose byte
        // is still to come.
        StoreIndex(tia->writeIndex, write);
    }
}

bool VCS_MixAudio(vcs_machine_t *machine, float *output, int count, int outputRate)
{
    vcs_tia_t *tia = &machine->TIA;
    int32_t read = LoadIndex(tia->readIndex);
    bool underrun = false;
    for (int i = 0; i < count; ++i) {
        // Maps the range 0 to 30 onto -1 to 1, with 15 at zero.
        output[i] = (static_cast<float>(LoadSample(tia->ring[read])) - 15.0f) * (1.0f / 15.0f);
        // Converts the rate by repeating or skipping samples. At 48000 the first output leaves
        // 31440 and stays put, and the second reaches 62880, steps once and keeps 14880. The
        // output rate must be positive, or the inner loop would not end.
        tia->resampleAccum += VCS_RING_RATE;
        while (tia->resampleAccum >= outputRate) {
            read = (read + 1) % VCS_AUDIO_RING_SIZE;
            tia->resampleAccum -= outputRate;
            if (read == LoadIndex(tia->writeIndex))
                underrun = true;
        }
    }
    // Done after the block, so the jump falls between blocks. Adding the ring size keeps the value
    // positive: a write index of 100 gives 2148.
    if (underrun)
        read = (LoadIndex(tia->writeIndex) - VCS_RING_LATENCY + VCS_AUDIO_RING_SIZE) % VCS_AUDIO_RING_SIZE;
    StoreIndex(tia->readIndex, read);
    for (int i = 0; i < count; ++i) {
        const float x = output[i];
        // Removes the constant part of the signal: a steady input fades by a factor of 0.995 per
        // sample. Both previous values stay in the machine so that blocks join without a step.
        const float y = x - machine->dcPrevIn + 0.995f * machine->dcPrevOut;
        machine->dcPrevIn = x;
        machine->dcPrevOut = y;
        output[i] = y;
    }
    // Designed in double precision, so the cartridge sounds exactly as it was tuned.
    static const SndBiquadCoef shelf = [] {
        SndBiquadCoef coef;
        SND_DspHighShelf(48000.0f, -20.0f, 10000.0f, 1.1f, &coef, SND_DSP_DOUBLE);
        return coef;
    }();
    // The mixer hands blocks of its pass (aligned, four samples at a time): those run through the
    // shelf with the offset that keeps its recursion out of denormals. Any other block is
    // filtered as it is.
    if (count % 4 == 0 && (reinterpret_cast<uintptr_t>(output) & 15) == 0)
        SND_DspBiquad(&shelf, &machine->shelfState, count, output);
    else
        SND_DspBiquadPlain(&shelf, &machine->shelfState, count, output);
    return true;
}
