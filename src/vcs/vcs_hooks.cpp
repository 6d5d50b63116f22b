/*
 * Starts, paces and stops the emulated console for the host. A start finds the rom in a rawfile
 * asset, readies the picture, initialises a machine, and only then publishes it in s_machine and
 * installs the sound callback. VCS_RunFrames, also reached through the worker command, runs and
 * uploads frames until vcsHost.machineClock catches up with real time. Start, stop and frames hold
 * CRITSECT_VCS, while the sound callback and VCS_GetMachine read s_machine without it.
 */
#include "vcs/vcs_hooks.h"


#include <atomic>
#include <vector>

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_xsurface.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "sound/sd_driver.h"
#include "universal/com_filters.h"
#include "universal/com_workercmds.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

// The cartridge whose name this is gets paddle controllers.
static const char vcsPaddleRomPath[] = "vcs/paddles.bin";

constexpr int VCS_FRAMEBUFFER_SEMANTIC = 13;
// Whole thirds keep the pace exact: sixty frames add 3000 units, which is 1000 ms.
constexpr int VCS_CLOCK_UNITS_PER_FRAME = 50; // thirds of a millisecond: 1/60 s
constexpr int VCS_SLOW_FRAME_MSEC = 16;
constexpr int VCS_OUTPUT_RATE = 48000;

// Read without the lock by VCS_AudioCallback and VCS_GetMachine, hence atomic. The release store
// pairs with the acquire loads, so a reader that sees the pointer also sees the initialised
// machine behind it.
static std::atomic<vcs_machine_t *> s_machine{nullptr};
vcs_host_t vcsHost;
static const dvar_t *vcs_WindowState;
static cmd_function_t VCS_Start_f_VAR;
static cmd_function_t VCS_Stop_f_VAR;

namespace {
// Held across calls that can raise (a failed device call is fatal): released on the way out.
struct VcsLock {
    VcsLock() { Sys_EnterCriticalSection(CRITSECT_VCS); }
    ~VcsLock() { Sys_LeaveCriticalSection(CRITSECT_VCS); }
    // A copy would leave the critical section a second time when destroyed.
    VcsLock(const VcsLock &) = delete;
    VcsLock &operator=(const VcsLock &) = delete;
};
} // namespace

static jqModule s_vcsRunFrameModule = {"VCS_RunFrameFunc", 0, VCS_RunFrameFunc, 0, {}};
WorkerCmdType g_vcsRunFrameCmdType = {&s_vcsRunFrameModule, 0, {0}, 0, nullptr, nullptr};

vcsCartKind_t VCS_CartKindForSize(int32_t size, bool *recognised)
{
    *recognised = true;
    switch (size) {
    case 0x800: return VCS_CART_2K;
    case 0x1000: return VCS_CART_4K;
    case 0x2000: return VCS_CART_F8;
    case 0x28FF:
    case 0x2900: return VCS_CART_DPC;
    default:
        *recognised = false;
        return VCS_CART_4K;
    }
}

// The sound system's external source: the mixer pulls VCS_AudioCallback. Both calls return once
// the mixer has seen the change, so a stopped machine is never rendered again.
static void VCS_SoundSetCallback(bool (*callback)(float *, int, int, bool *))
{
    SD_SetExternalSourceCallback(callback);
}

static void VCS_SoundStopExternalSource()
{
    SD_SetExternalSourceState(0);
}

// A failed device call is fatal, as every device call the renderer checks.
static void VCS_CheckDeviceCall(int error, int line, const char *call)
{
    if (error == 0)
        return;
    ++vcsHost.deviceErrorCount;
    const vcs_device_t *device = vcsHost.device;
    const char *description = device->errorDescription ? device->errorDescription(error) : "unknown error";
    Com_Error(ERR_FATAL, "%s (%i) %s failed: %s\n", "vcs/vcs_hooks", line, call, description);
}

static void VCS_StopLocked()
{
    // The sound source goes first: the callback takes no lock, so clearing the pointer alone would
    // not wait for a mix already under way on the old machine.
    VCS_SoundStopExternalSource();
    s_machine.store(nullptr, std::memory_order_release);
}

void VCS_Stop_f()
{
    VcsLock lock;
    VCS_StopLocked();
}

static void VCS_Start_f()
{
    const int screen = Cmd_Argc() > 2 ? atoi(Cmd_Argv(2)) : 0;
    // The stop takes and releases the lock itself before VCS_Start takes it again. A start refused
    // after this point, for an empty rom for instance, leaves no machine running.
    VCS_Stop_f();
    VCS_Start(0, Cmd_Argv(1), screen);
}

void VCS_Init()
{
    s_machine.store(nullptr);
    Cmd_AddCommand("vcs_start", VCS_Start_f, &VCS_Start_f_VAR);
    Cmd_AddCommand("vcs_stop", VCS_Stop_f, &VCS_Stop_f_VAR);
    vcs_WindowState = Dvar_RegisterInt("vcs_WindowState", 0, 0, 2, DVAR_EXTERNAL,
                                       "indicates the display state of the vcs system 0=not displayed, 1=windowed, "
                                       "2=fullscreen");
}

// The image the picture goes to: semantic 13 of the 3-D screen's material, else the first
// texture of the 2-D window's. Null when the material or the texture is missing.
static GfxImage *VCS_FindFramebuffer(int screen)
{
    const Material *material = Material_Register(screen ? "mc/vcs_3d" : "vcs_1", 0, false, -1);
    if (!material || !material->textureTable || material->textureCount == 0)
        return nullptr;
    if (!screen)
        return material->textureTable[0].image;
    for (int i = 0; i < material->textureCount; ++i) {
        if (material->textureTable[i].semantic == VCS_FRAMEBUFFER_SEMANTIC)
            return material->textureTable[i].image;
    }
    return nullptr;
}

static void VCS_MakeCpuWritable(GfxImage *image)
{
    if (vcsHost.device->isCpuWritable(image))
        return;
    // The order is fixed: creating the texture drops the image's old view and leaves the new
    // texture pending, and creating the view takes that pending texture.
    VCS_CheckDeviceCall(vcsHost.device->createTexture2D(image), __LINE__,
                        "dx.device->CreateTexture2D(&desc, 0, &map)");
    VCS_CheckDeviceCall(vcsHost.device->createShaderResourceView(image), __LINE__,
                        "dx.device->CreateShaderResourceView(map, &viewDesc, &s_framebuffer->texture.basemap)");
}

static void VCS_PrepareStaging(const GfxImage *image)
{
    // With an unchanged size the buffer keeps its address and its old pixels. Otherwise assign
    // zeroes it and may move it, so this has to run before VCS_AttachOutput takes the address.
    if (vcsHost.stagingWidth == image->width && vcsHost.stagingHeight == image->height && !vcsHost.staging.empty())
        return;
    vcsHost.stagingWidth = image->width;
    vcsHost.stagingHeight = image->height;
    vcsHost.staging.assign(static_cast<size_t>(vcsHost.stagingWidth) * vcsHost.stagingHeight, 0);
}

// The TIA draws into the staging buffer, at most the image's size (it draws 160 pixels a line).
static void VCS_AttachOutput(vcs_machine_t *machine)
{
    // DrawSpan can write columns 0 to 159 whatever the image's width, so a narrower image would be
    // overrun at the end of its rows, and on the last row so would the buffer.
    if (!vcsHost.framebuffer || vcsHost.stagingWidth < 160 || vcsHost.stagingHeight <= 0)
        return;
    machine->TIA.outputPixels = vcsHost.staging.data();
    // In bytes, four to a pixel: a width of 160 gives 640.
    machine->TIA.rowPitch = vcsHost.stagingWidth * 4;
    machine->TIA.lineLimit = vcsHost.stagingHeight;
}

// Steps that need the picture; false refuses the start.
static bool VCS_SetUpPicture(const char *romName, int screen)
{
    // Cleared first, so a start without a device or with an unusable image does not keep the
    // previous framebuffer.
    vcsHost.framebuffer = nullptr;
    vcsHost.device = VCS_RendererDevice();
    if (!vcsHost.device)
        return true;
    GfxImage *image = VCS_FindFramebuffer(screen);
    // An image of no pixels (asset data) would fail the texture creation, which is fatal.
    if (!image || image->width == 0 || image->height == 0) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "VCS: no framebuffer texture for rom %s\n", romName);
        return false;
    }
    vcsHost.framebuffer = image;
    VCS_MakeCpuWritable(image);
    VCS_PrepareStaging(image);
    return true;
}

static void VCS_StartLocked(const char *romName, int screen)
{
    const RawFile *rawfile = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, romName, false, -1).rawfile;
    if (!rawfile)
        return;
    if (rawfile->len <= 0 || !rawfile->buffer) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "VCS: rom %s is empty\n", rawfile->name);
        return;
    }
    // These fields point into the asset and nothing is copied here, so the rawfile must stay
    // loaded while they are in use.
    vcsHost.rom.name = rawfile->name;
    vcsHost.rom.data = reinterpret_cast<const uint8_t *>(rawfile->buffer);
    vcsHost.rom.size = rawfile->len;
    g_vcsPaddleSwitch = I_stricmp(romName, vcsPaddleRomPath) == 0;
    bool recognised;
    vcsHost.rom.kind = VCS_CartKindForSize(vcsHost.rom.size, &recognised);
    if (!recognised) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Unrecognised rom size 0x%04x for rom %s, forcing 4k\n", vcsHost.rom.size,
                         vcsHost.rom.name);
    }
    if (!VCS_SetUpPicture(romName, screen))
        return;
    vcs_machine_t *machine = VCS_AllocMachine();
    VCS_InitMachine(machine, &vcsHost.rom);
    VCS_AttachOutput(machine);
    // Published once the machine is initialised and its output attached, and before the callback
    // is installed, which would otherwise find no machine and return false.
    s_machine.store(machine, std::memory_order_release);
    VCS_SoundSetCallback(VCS_AudioCallback);
    // The clock begins at the present, so time before the start is not made up with frames.
    vcsHost.machineClock = 3 * static_cast<int64_t>(Sys_Milliseconds());
}

void VCS_Start(int unused, const char *romName, int screen)
{
    (void)unused;
    VcsLock lock;
    VCS_StartLocked(romName ? romName : "", screen);
}

static void VCS_UploadFrame(vcs_machine_t *machine)
{
    if (vcsHost.framebuffer && vcsHost.device && vcsHost.device->uploadPixels && machine->TIA.outputPixels)
        vcsHost.device->uploadPixels(vcsHost.framebuffer, vcsHost.staging.data(), vcsHost.stagingWidth * 4);
}

int VCS_RunFrames()
{
    VcsLock lock;
    vcs_machine_t *machine = s_machine.load(std::memory_order_acquire);
    // One frame runs for each 50 units begun: a clock of 3000 at 1034 ms (3102 units) runs frames
    // at 3000, 3050 and 3100 and ends on 3150. A clock level with or ahead of real time runs none.
    while (machine && vcsHost.machineClock < 3 * static_cast<int64_t>(Sys_Milliseconds())) {
        const int start = Sys_Milliseconds();
        PIXBeginNamedEvent(0xFFFFFFFF, "VCS_Frame");
        VCS_RunFrame(machine);
        VCS_UploadFrame(machine);
        vcsHost.machineClock += VCS_CLOCK_UNITS_PER_FRAME;
        if (Sys_IsRenderThread())
            PIXEndNamedEvent();
        // If frames take longer than the time they emulate, the clock never catches up and the
        // loop would keep the lock. A frame of 17 ms or more ends the call, and the frames still
        // owed wait for the next one.
        if (Sys_Milliseconds() - start > VCS_SLOW_FRAME_MSEC)
            break;
    }
    return 0;
}

int VCS_RunFrameFunc(jqBatch *batch)
{
    void *data = Com_WorkerCmdBegin(batch, "VCS_RunFrameFunc");
    const int result = VCS_RunFrames();
    Com_WorkerCmdEnd(batch, data, result == 0);
    return JQ_BATCH_DONE;
}

// Takes no lock and relies on the order of steps in start and stop. A false return leaves samples
// and *windowed untouched.
bool VCS_AudioCallback(float *samples, int count, int unused, bool *windowed)
{
    (void)unused;
    vcs_machine_t *machine = s_machine.load(std::memory_order_acquire);
    if (!machine)
        return false;
    VCS_MixAudio(machine, samples, count, VCS_OUTPUT_RATE);
    // The mix is mono and its copy, placed behind it, forms the second channel, so the buffer must
    // hold 2 * count floats. With a count of 256, samples 0 to 255 are repeated at 256 to 511.
    for (int i = 0; i < count; ++i)
        samples[count + i] = samples[i];
    *windowed = vcs_WindowState && Dvar_GetInt(vcs_WindowState) == 1;
    return true;
}

vcs_machine_t *VCS_GetMachine()
{
    // Shows only that a machine was running at the moment of the load; a stop may follow at once.
    return s_machine.load(std::memory_order_acquire);
}
