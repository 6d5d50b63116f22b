#pragma once
// The driver's output: the engine, a mastering voice on the chosen device and the one 6-channel
// float source voice the mixer feeds; the device list in dvars; restart on a critical error or a
// sound restart. On a machine without an audio device the output does not open (outputStatus -1)
// and the mixer renders into a null sink.
#include <atomic>
#include <cstdint>

#include "platform/xaudio2/xaudio2.h"
#include "sound/snd_spinlock.h"
#include "win32/win_threads.h"

enum : int {
    SD_OUTPUT_BUFFER_BYTES = 36864,
    SD_XA2_MAX_DEVICES = 16,
    SD_XA2_TEXT_BYTES = 256,
};

struct SdOutput {
    IXAudio2 *xa2;
    IXAudio2MasteringVoice *masteringVoice;
    IXAudio2SourceVoice *sourceVoice;
    ThreadEventHandle bufferReadyEvent;
    std::atomic<int32_t> flyingBuffers;
    alignas(16) uint8_t buffer[SD_OUTPUT_BUFFER_BYTES];
    int32_t deviceIndex;
    XAUDIO2_DEVICE_DETAILS deviceDetails;
    RecursiveSpinLock restartLock;
    int32_t outputStatus; // 0 open, -1 could not be opened
    float outputMatrix[48];
};

// Opens the output; a restart keeps the event and the lock of the first start.
void SD_OutputStart(bool restart);
// Destroys the voices and the engine; the event stays until the driver is shut down.
void SD_OutputShutdown(bool keepLock);
// The engine made on the default processor (flag bit 0 picks the debug engine).
HRESULT XAudio2Create(IXAudio2 **engine, uint32_t flags, uint32_t processor);
// Wakes the mixer (a buffer was played, the driver needs a pass, or the output restarted).
void SD_SignalBufferReady();

// The device slots the enumeration accepted (test view).
int SD_OutputDeviceCount();
const char *SD_OutputDeviceName(int slot);
const char *SD_OutputDeviceGuid(int slot);
int SD_OutputDeviceIndex(int slot);
// Forgets the enumeration, so that the next start lists the devices again (process end, tests).
void SD_OutputForgetDevices();

// Holds the output's restart lock for a scope (the restart holds it for its whole length).
struct SD_RestartLockScope {
    SD_RestartLockScope();
    ~SD_RestartLockScope();
    SD_RestartLockScope(const SD_RestartLockScope &) = delete;
    SD_RestartLockScope &operator=(const SD_RestartLockScope &) = delete;
};
