#pragma once
// The host around the emulated console: the "vcs_start" and "vcs_stop" commands, the cartridge
// from a rawfile asset, the framebuffer texture, the pacing of frames against real time and the
// hand-off of audio to the sound thread, all kept apart by critical section 45.
#include <cstdint>
#include <vector>

#include "vcs/vcs.h"

struct GfxImage;
struct jqBatch;
struct WorkerCmdType;

// The cartridge kind of an image of `size` bytes; sets *recognised false for a size outside
// the table (such images run as 4K).
vcsCartKind_t VCS_CartKindForSize(int32_t size, bool *recognised);

// The renderer's device calls the host makes. Without a device (the dedicated server) none is
// made: the machine starts with no picture.
struct vcs_device_t {
    // True when the image's texture can be written by the CPU.
    bool (*isCpuWritable)(GfxImage *image);
    // Replace the image's texture by a dynamic CPU-writable one of its size; 0 or a device error.
    int (*createTexture2D)(GfxImage *image);
    // Create the image's shader-resource view of that texture; 0 or a device error.
    int (*createShaderResourceView)(GfxImage *image);
    const char *(*errorDescription)(int error);
    // Copy a finished frame (width x height pixels, rowPitch bytes apart) into the texture.
    void (*uploadPixels)(GfxImage *image, const uint32_t *pixels, int rowPitch);
};
// The calls over the renderer's device, or null while the renderer has none.
const vcs_device_t *VCS_RendererDevice();

// Registers "vcs_start" and "vcs_stop" (VrnMPServer_PC only).
void VCS_Init();
void VCS_Start(int unused, const char *romName, int screen);
// The stop step of "vcs_stop", also the client game's shutdown (under the emulator's lock;
// nothing happens while no machine runs).
void VCS_Stop_f();
int VCS_RunFrames();
int VCS_RunFrameFunc(jqBatch *batch);
extern WorkerCmdType g_vcsRunFrameCmdType;
bool VCS_AudioCallback(float *samples, int count, int unused, bool *windowed);

// The running machine, null while stopped.
vcs_machine_t *VCS_GetMachine();

// The host's state around the machine, kept from start to start.
struct vcs_host_t {
    vcs_rom_t rom;
    GfxImage *framebuffer;
    std::vector<uint32_t> staging; // the pixels the TIA draws into
    int stagingWidth;
    int stagingHeight;
    // Thirds of a millisecond, in 64 bits: three units a millisecond outgrow 32 bits within
    // weeks of uptime.
    int64_t machineClock;
    // The device of the running machine's picture (null: no picture).
    const vcs_device_t *device;
    int deviceErrorCount;
};
extern vcs_host_t vcsHost;
