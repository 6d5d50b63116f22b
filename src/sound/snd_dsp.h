#pragma once
// Single-precision block routines and the high-shelf biquad shared by the sound core, the driver's
// mixer and the console emulator. Blocks hold a multiple of 4 floats and start 16-byte aligned;
// arrays passed as distinct arguments must be distinct. The result array comes last.

struct SndBiquadCoef {
    float s[5]; // b0/a0, b1/a0, b2/a0, a1/a0, a2/a0 (the feedback terms are subtracted)
};

struct SndBiquadState {
    float s[4]; // x[n-1], x[n-2], y[n-1], y[n-2]; all zero for a new filter
};

void SND_DspSquare(int count, const float *a, float *c);        // c = a * a
void SND_DspMul(int count, const float *a, float *b);           // b = a * b
void SND_DspCube(int count, const float *a, float *c);          // c = a * a * a
void SND_DspMin(int count, const float *a, const float *b, float *c); // c = min(a, b); b on NaN
void SND_DspMax(int count, const float *a, const float *b, float *c); // c = max(a, b); b on NaN
void SND_DspAdd(int count, const float *a, const float *b, float *c); // c = a + b
void SND_DspSub(int count, const float *a, const float *b, float *c); // c = a - b
void SND_DspSubFrom(int count, const float *a, float *c);       // c = a - c
void SND_DspScale(int count, float s, float *c);                // c = c * s
void SND_DspFill(int count, float v, float *c);                 // c = v, bit for bit

// The arithmetic a design runs in; either way each coefficient is rounded to float once.
enum SndDspPrecision { SND_DSP_SINGLE, SND_DSP_DOUBLE };

// Designs a high shelf of gain dB above f0 for the sample rate fs.
void SND_DspHighShelf(float fs, float gain, float f0, float q, SndBiquadCoef *coef,
                      SndDspPrecision precision = SND_DSP_SINGLE);
// coef = {b0, b1, b2, a1, a2} / a0.
void SND_DspBiquadNormalize(const float *a, const float *b, SndBiquadCoef *coef);
// Filters count samples in place (direct form I) and carries the state on: a block as above,
// with a tiny offset on the inputs that keeps the recursion out of denormals.
void SND_DspBiquad(const SndBiquadCoef *coef, SndBiquadState *state, int count, float *samples);
// The same recursion on the inputs as they are, for any count and alignment.
void SND_DspBiquadPlain(const SndBiquadCoef *coef, SndBiquadState *state, int count, float *samples);
