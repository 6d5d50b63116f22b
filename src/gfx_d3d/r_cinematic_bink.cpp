/*
 * Plays Bink movies as a set of backend callbacks: it carves the caller's memory into hunks for
 * the decoder, opens a current and optionally a next movie, and presents decoded planes as code
 * images. Each update collects the frame decoded in the background, copies it to the shader
 * textures, steps the movie and queues the next decode. Stream requests refill the read buffer on
 * the side. Nearly everything shares cinematicBinkGlob, so the pending draw is finished before an
 * update or the close of the current movie, and a movie is opened before it is started.
 */
#include "gfx_d3d/r_cinematic_bink.h"

#include <cstring>

#include "database/db_registry.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/r_workercmds.h"
#include "gfx_d3d/rb_state.h"
#include "platform/d3d11/d3d11.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_stream.h"
#include "universal/com_workercmds.h"
#include "win32/win_critsect.h"

// No display frame, async thread or read request to begin with.
CinematicBinkGlob cinematicBinkGlob = [] {
    CinematicBinkGlob glob = {};
    glob.frameToDisplay = -1;
    glob.asyncThreadIndex = -1;
    glob.readRequestId = -1;
    return glob;
}();

namespace {

// The flag sets go with the kind of source handed to BinkOpen: a path for the first, a
// BinkMemorySource for the second. They are not interchangeable.
constexpr uint32_t kFileOpenFlags = 0x01104400;
constexpr uint32_t kMemoryOpenFlags = 0x04104400;
constexpr int kSlotConstant = 5243904;
// Names, code images, texture arrays and BufferPlane share one plane order: Y, Cr, Cb, alpha.
// Reordering one of them alone would bind a plane to the wrong shader input.
constexpr const char *kPlaneNames[CINEMATIC_PLANE_COUNT] = {"bink Y", "bink Cr", "bink Cb", "bink A"};
constexpr int kPlaneCodeImages[CINEMATIC_PLANE_COUNT] = {TEXTURE_SRC_CODE_CINEMATIC_Y, TEXTURE_SRC_CODE_CINEMATIC_CR,
                                                          TEXTURE_SRC_CODE_CINEMATIC_CB, TEXTURE_SRC_CODE_CINEMATIC_A};

CinematicHunk *s_allocHunk; // the hunk the decoder's allocations come from

CinematicBinkGlob &G()
{
    return cinematicBinkGlob;
}

// The choice is stored in the movie, so it survives the move from next to current. Take the hunk
// before clearing a movie, since an emptied one no longer remembers it.
CinematicHunk *HunkOf(const CinematicBinkMovie &movie)
{
    return movie.useAltHunk ? &G().altBinkHunk : &G().binkHunk;
}

// Serves requests only while s_allocHunk is set, which OpenFromHunk does just around BinkOpen. The
// size test keeps the cast to int from turning negative.
void *BinkAlloc(uint32_t bytes)
{
    if (!s_allocHunk || bytes > 0x7fffffffu)
        return nullptr;
    return CinematicHunk_Alloc(s_allocHunk, static_cast<int>(bytes));
}

// Finds the hunk by address, because s_allocHunk is already null when BinkClose runs. Only the
// latest block can be given back, by rewinding atFront; freeing an older one just marks the hunk
// fragmented, and its bytes return at the next CinematicHunk_Reset.
void BinkFree(void *block)
{
    for (CinematicHunk *hunk : {&G().binkHunk, &G().altBinkHunk}) {
        if (!hunk->base || static_cast<uint8_t *>(block) < hunk->base || static_cast<uint8_t *>(block) >= hunk->end)
            continue;
        if (block == hunk->lastAlloc) {
            hunk->atFront = static_cast<uint8_t *>(block);
            hunk->lastAlloc = nullptr;
        } else {
            hunk->fragmented = true;
        }
    }
}

// ---- textures and code images ---------------------------------------------------------------

bool PlanePresent(int plane)
{
    // HasAlpha is filled in by BinkGetFrameBuffersInfo, so this is meaningful only after that
    // call.
    return plane != 3 || G().binkTextureSet.bink_buffers.HasAlpha;
}

void PlaneSize(int plane, uint32_t *width, uint32_t *height)
{
    const BinkFrameBuffers &b = G().binkTextureSet.bink_buffers;
    const bool chroma = plane == 1 || plane == 2;
    *width = chroma ? b.cRcBBufferWidth : b.YABufferWidth;
    *height = chroma ? b.cRcBBufferHeight : b.YABufferHeight;
}

// Returns a reference into the buffer description that Bink is given, so assigning to it changes
// where that plane is decoded to.
BinkPlane &BufferPlane(int frame, int plane)
{
    BinkFramePlaneSet &set = G().binkTextureSet.bink_buffers.Frames[frame];
    BinkPlane *planes[CINEMATIC_PLANE_COUNT] = {&set.YPlane, &set.cRPlane, &set.cBPlane, &set.APlane};
    return *planes[plane];
}

void ReleaseTextures()
{
    BinkTextureSet &set = G().binkTextureSet;
    // mapType is checked as well because CreatePlaneImage sets it before the texture and view
    // exist: an image whose view failed still gets released.
    for (GfxImage &image : set.images)
        if (image.texture.basemap || image.mapType)
            Image_Release(&image);
    for (auto &frame : set.staging)
        for (ID3D11Texture2D *&texture : frame) {
            if (texture)
                texture->Release();
            texture = nullptr;
        }
    for (ID3D11Texture2D *&texture : set.planes) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
}

// Staging textures are the ones the CPU maps for Bink to decode into, and Direct3D allows them no
// bind flags. The dynamic ones are sampled by shaders and receive the finished frame by copy. The
// caller owns the returned reference; null means creation failed.
ID3D11Texture2D *CreatePlaneTexture(uint32_t width, uint32_t height, bool staging, const char *name)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = staging ? D3D11_USAGE_STAGING : D3D11_USAGE_DYNAMIC;
    desc.BindFlags = staging ? 0u : static_cast<uint32_t>(D3D11_BIND_SHADER_RESOURCE);
    desc.CPUAccessFlags = staging ? static_cast<uint32_t>(D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE)
                                  : static_cast<uint32_t>(D3D11_CPU_ACCESS_WRITE);
    ID3D11Texture2D *texture = nullptr;
    if (FAILED(dx.device->CreateTexture2D(&desc, nullptr, &texture)))
        return nullptr;
    R_SetDebugObjectName(texture, name);
    return texture;
}

void CreatePlaneImage(int plane, uint32_t width, uint32_t height)
{
    BinkTextureSet &set = G().binkTextureSet;
    set.planes[plane] = CreatePlaneTexture(width, height, false, kPlaneNames[plane]);
    GfxImage &image = set.images[plane];
    image.name = kPlaneNames[plane];
    image.width = static_cast<uint16_t>(width);
    image.height = static_cast<uint16_t>(height);
    image.depth = 1;
    image.mapType = MAPTYPE_2D;
    // On failure basemap stays null, which makes PlaneImageOrDefault use a default image for this
    // plane.
    if (!set.planes[plane])
        return;
    D3D11_SHADER_RESOURCE_VIEW_DESC view = {};
    view.Format = DXGI_FORMAT_R8_UNORM;
    view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    view.MipLevels = 1;
    ID3D11ShaderResourceView *srv = nullptr;
    if (FAILED(dx.device->CreateShaderResourceView(set.planes[plane], &view, &srv)))
        return;
    R_SetDebugObjectName(srv, kPlaneNames[plane]);
    image.texture.basemap = srv;
}

// Maps the staging textures and hands their addresses to Bink. The frame being decoded is mapped
// for writing and the other for reading, since the decoder builds a frame from the one before it.
// UnmapAndCopy is the counterpart, and no decode may run between that call and the next mapping.
void MapPlanes(int decodeFrame)
{
    if (!dx.context)
        return;
    // The immediate context must not be used by two threads at once, and this can run on a worker,
    // so context calls are made under the render command lock.
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    for (int frame = 0; frame < CINEMATIC_IMAGES_REQUIRED; ++frame)
        for (int plane = 0; plane < CINEMATIC_PLANE_COUNT; ++plane) {
            ID3D11Texture2D *texture = G().binkTextureSet.staging[frame][plane];
            if (!texture)
                continue;
            D3D11_MAPPED_SUBRESOURCE mapped = {};
            const D3D11_MAP type = frame == decodeFrame ? D3D11_MAP_WRITE : D3D11_MAP_READ;
            if (FAILED(dx.context->Map(texture, 0, type, 0, &mapped)))
                continue;
            BufferPlane(frame, plane) = {mapped.pData, mapped.RowPitch};
        }
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    // Addresses and row pitch can differ after each Map, so the buffers are registered again every
    // time.
    if (G().current.bink)
        BinkRegisterFrameBuffers(G().current.bink, &G().binkTextureSet.bink_buffers);
}

// Called once a decode has ended: it takes the buffers away from Bink and copies the decoded one
// into the shader textures. Unmapping comes first because Direct3D cannot copy from a mapped
// resource.
void UnmapAndCopy(int decodedFrame)
{
    if (!dx.context)
        return;
    BinkTextureSet &set = G().binkTextureSet;
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    for (int frame = 0; frame < CINEMATIC_IMAGES_REQUIRED; ++frame)
        for (int plane = 0; plane < CINEMATIC_PLANE_COUNT; ++plane) {
            if (!set.staging[frame][plane])
                continue;
            dx.context->Unmap(set.staging[frame][plane], 0);
            BufferPlane(frame, plane) = {};
        }
    // When Bink reports no changed rectangles the copy is skipped, and the shader textures keep
    // the previous picture.
    const bool changed = G().current.bink && BinkGetRects(G().current.bink, 0) > 0;
    if (changed && decodedFrame >= 0 && decodedFrame < CINEMATIC_IMAGES_REQUIRED)
        for (int plane = 0; plane < CINEMATIC_PLANE_COUNT; ++plane)
            if (set.planes[plane] && set.staging[decodedFrame][plane])
                dx.context->CopyResource(set.planes[plane], set.staging[decodedFrame][plane]);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

// Replaces the previous movie's textures. Sizes and the alpha flag come from
// BinkGetFrameBuffersInfo, so it must precede every PlanePresent or PlaneSize call here.
void BuildTextureSet(HBINK bink)
{
    ReleaseTextures();
    BinkTextureSet &set = G().binkTextureSet;
    BinkGetFrameBuffersInfo(bink, &set.bink_buffers);
    ASSERT(set.bink_buffers.TotalFrames == CINEMATIC_IMAGES_REQUIRED);
    // With no device or active renderer the textures stay null. The map and copy loops skip null
    // textures and the code images fall back to defaults.
    if (!dx.device || !R_LoadForRendererActive())
        return;
    for (int frame = 0; frame < CINEMATIC_IMAGES_REQUIRED; ++frame)
        for (int plane = 0; plane < CINEMATIC_PLANE_COUNT; ++plane) {
            if (!PlanePresent(plane))
                continue;
            uint32_t width, height;
            PlaneSize(plane, &width, &height);
            set.staging[frame][plane] = CreatePlaneTexture(width, height, true, "bink");
        }
    MapPlanes(0);
    for (int plane = 0; plane < CINEMATIC_PLANE_COUNT; ++plane) {
        if (!PlanePresent(plane))
            continue;
        uint32_t width, height;
        PlaneSize(plane, &width, &height);
        CreatePlaneImage(plane, width, height);
    }
}

// Planes 0 to 3: Y, Cr, Cb, alpha.
bool IsChromaPlane(int plane)
{
    return plane == 1 || plane == 2;
}

const GfxImage *PlaneImageOrDefault(int plane)
{
    const GfxImage &image = G().binkTextureSet.images[plane];
    // A missing view, such as the alpha plane of a movie without alpha, gets a neutral image so
    // that no shader input is left empty.
    if (image.texture.basemap)
        return &image;
    if (IsChromaPlane(plane))
        return rgp.defaultChromaImage;
    return plane == 0 ? rgp.defaultLuminanceImage : rgp.defaultImage;
}

void SetCodeImages()
{
    for (int plane = 0; plane < CINEMATIC_PLANE_COUNT; ++plane) {
        const GfxImage *image;
        // Only the sign of frameToDisplay matters here. While it is negative the plane textures
        // hold no picture worth showing, so defaults are bound even if the textures exist.
        if (G().frameToDisplay < 0)
            image = IsChromaPlane(plane) ? rgp.defaultChromaImage : rgp.defaultSpecularImage;
        else
            image = PlaneImageOrDefault(plane);
        gfxCmdBufInput.codeImages[kPlaneCodeImages[plane]] = image;
    }
}

// ---- read requests --------------------------------------------------------------------------

int BufferFill(const CinematicBinkMovie &movie)
{
    if (movie.playbackFlags & CINEMATIC_PLAYBACK_FASTFILE)
        return 100;
    if (!movie.ioSize || !movie.bink)
        return 0;
    BinkRealtime realtime = {};
    BinkGetRealtime(movie.bink, &realtime, 0);
    // The product is taken in 64 bits, as 60,000,000 bytes times 100 would overflow 32. With an
    // ioSize of 4,000,000 and 1,000,000 bytes used the result is 25.
    if (realtime.ReadBufferUsed < realtime.ReadBufferSize)
        return static_cast<int>(static_cast<uint64_t>(realtime.ReadBufferUsed) * 100 / movie.ioSize);
    return 100;
}

// Lets Bink's background reading run until the buffer is 95 percent full, two seconds have passed,
// or the request is no longer queued or in progress, then suspends it again. It works on the
// current movie, so that movie must not be closed while it runs.
void ReadAhead(int, void *, int id)
{
    HBINK bink = G().current.bink;
    if (!bink)
        return;
    BinkControlBackgroundIO(bink, BINK_IO_RESUME);
    BinkControlBackgroundIO(bink, BINK_IO_WAIT | BINK_IO_RESUME);
    const int start = Sys_Milliseconds();
    // Without a stream request (id -1) there is nothing to wait beside.
    while (id != -1 && BufferFill(G().current) < 95 && Sys_Milliseconds() - start < 2000) {
        const int status = Stream_GetStatus(id);
        if (status != STREAM_STATUS_QUEUED && status != STREAM_STATUS_INPROGRESS)
            break;
        Sys_Sleep(1);
    }
    BinkControlBackgroundIO(bink, BINK_IO_SUSPEND);
}

void StartReadRequest()
{
    int id = -1;
    // If the queue refuses the callback, the read is done right here on the calling thread,
    // without the fill loop, and no request is left to track.
    if (!Stream_QueueCallback(3200, 3200, ReadAhead, nullptr, &id)) {
        ReadAhead(3200, nullptr, -1);
        id = -1;
    }
    G().readRequestId = id;
}

// Asks for cancellation without waiting and keeps the id. WaitReadRequest or a later update clears
// it once the callback has ended.
void CancelReadRequest()
{
    if (G().readRequestId != -1)
        Stream_Cancel(G().readRequestId, true);
}

// A request cancelled while its callback runs stays cancel-pending until the callback returns:
// until then the stream thread may still touch the current movie.
bool ReadRequestRunning(int id)
{
    const int status = Stream_GetStatus(id);
    return status == STREAM_STATUS_QUEUED || status == STREAM_STATUS_INPROGRESS ||
           status == STREAM_STATUS_CANCEL_PENDING;
}

void WaitReadRequest()
{
    while (G().readRequestId != -1 && ReadRequestRunning(G().readRequestId))
        Sys_Sleep(1);
    G().readRequestId = -1;
}

// ---- opening --------------------------------------------------------------------------------

void CheckBinkError()
{
    const char *error = BinkGetError();
    ASSERT_MSG(!error[0], "BinkGetError(): \"%s\"", error);
}

// Uses the current slot if free, otherwise the next one, and refuses when both are taken. With two
// hunks, openings take turns, so a movie can be loaded in one while its predecessor still plays
// from the other.
CinematicBinkMovie *ChooseTarget(uint32_t playbackFlags)
{
    CinematicBinkMovie *target = G().current.bink ? &G().next : &G().current;
    if (target->bink) {
        Com_PrintError(CON_CHANNEL_GFX, "A next movie is already open; not opening another.\n");
        return nullptr;
    }
    *target = {};
    target->paused = 1;
    target->useAltHunk = G().altBinkHunkAlloced && G().nextBinkShouldUseAlt;
    if (G().altBinkHunkAlloced)
        G().nextBinkShouldUseAlt = !G().nextBinkShouldUseAlt;
    target->playbackFlags = playbackFlags;
    return target;
}

// Shared end of both open paths. On failure it empties the slot and resets the hunk, which drops
// whatever BinkOpen had allocated. On success the movie stays paused and its handle is the Bink
// handle itself.
CinematicHandle FinishOpen(CinematicBinkMovie *target, HBINK bink, const char *name)
{
    CinematicHunk *hunk = HunkOf(*target);
    const bool isNext = target == &G().next;
    if (bink) {
        Com_Printf(CON_CHANNEL_GFX, "opened %s %s bink %s at %d\n", isNext ? "next" : "first",
                   target->useAltHunk ? "alt" : "main", name, Sys_Milliseconds());
        if (isNext && (bink->Width != G().current.bink->Width || bink->Height != G().current.bink->Height)) {
            Com_PrintError(CON_CHANNEL_GFX, "seamless bink %s must have same dimensions as its predecessor (%dx%d)\n",
                           name, G().current.bink->Width, G().current.bink->Height);
            BinkClose(bink);
            bink = nullptr;
        }
    } else {
        Com_Printf(CON_CHANNEL_GFX, "BinkOpen failed on %s because: %s\n", name, BinkGetError());
    }
    if (!bink) {
        *target = {};
        CinematicHunk_Reset(hunk);
        return nullptr;
    }
    target->bink = bink;
    BinkPause(bink, 1);
    // Read requests serve the current movie, so a next movie gets none here. The bink field has to
    // be set first, because ReadAhead may run at once.
    if (!isNext && !(target->playbackFlags & CINEMATIC_PLAYBACK_FASTFILE))
        StartReadRequest();
    // Bink gives the rate as a fraction. For example 30000 over 1001 is about 29.97 frames a
    // second, or 0.02997 per millisecond.
    G().framesPerMs = static_cast<float>(bink->FrameRate) / static_cast<float>(bink->FrameRateDiv) / 1000.0f;
    if (G().asyncThreadIndex == -1 && BinkStartAsyncThread(0, nullptr))
        G().asyncThreadIndex = 0;
    return bink;
}

// The I/O size, sound track choice and allocator are settings for the BinkOpen that follows, so
// they have to come before it.
HBINK OpenFromHunk(CinematicBinkMovie *target, const void *source, uint32_t openFlags)
{
    s_allocHunk = HunkOf(*target);
    BinkSetIOSize(target->ioSize);
    BinkSetSoundTrack(0, nullptr);
    BinkSetMemory(BinkAlloc, BinkFree);
    HBINK bink = BinkOpen(source, openFlags);
    s_allocHunk = nullptr;
    return bink;
}

// A null handle is rejected first; otherwise it would match an empty slot, whose bink is null too.
CinematicBinkMovie *MovieOf(CinematicHandle movie)
{
    if (movie && G().current.bink == movie)
        return &G().current;
    if (movie && G().next.bink == movie)
        return &G().next;
    return nullptr;
}

// Milliseconds as the clock keeps them; a movie's rate can make them huge.
int32_t ClampMs(float ms)
{
    // Written as a negated comparison so that NaN also lands here instead of reaching the integer
    // cast, which would be undefined.
    if (!(ms > -1.0e9f))
        return -1000000000;
    return ms < 1.0e9f ? static_cast<int32_t>(ms) : 1000000000;
}

int32_t MovieDurationMs(HBINK bink)
{
    // 300 frames at 0.03 frames per millisecond last 10000 ms. An unknown rate gives 0 rather than
    // a division by zero.
    return G().framesPerMs > 0.0f ? ClampMs(bink->Frames / G().framesPerMs) : 0;
}

// ---- update ---------------------------------------------------------------------------------

void QueueAsyncDraw()
{
    // Without the job queue's workers (before start-up, after shutdown) nothing would ever run
    // the command and the next update would wait for it for good: the draw is launched here.
    if (jqNWorkers == 0) {
        R_Cinematic_Bink_LaunchAsyncDrawCmd(nullptr);
        return;
    }
    Com_AddWorkerCmd(&launch_async_bink_drawWorkerCmd, nullptr, nullptr);
}

// The draw reads the current movie and its frame buffers: nothing else touches them meanwhile.
void FinishAsyncDraw()
{
    // A nonzero poll means the draw is still pending; this thread then helps run it instead of
    // just waiting.
    if (!jqPoll(&launch_async_bink_drawModule.Group))
        return;
    const PixNamedEventScope event("wait & assist launch_async_bink_draw");
    Com_FinishWorkerCmdsOfType(&launch_async_bink_drawWorkerCmd);
}

bool OnLastFrame(HBINK bink)
{
    return bink->FrameNum >= bink->Frames;
}

// Steps past the frame just shown; the buffer it was decoded into becomes the one displayed.
void StepFrame(CinematicBinkMovie &current)
{
    HBINK bink = current.bink;
    // The buffer index and the wrap test are taken before BinkNextFrame, which moves the movie's
    // frame number on.
    const int decoded = static_cast<int>(bink->buffers.FrameNum & 1);
    const bool wraps = OnLastFrame(bink);
    if (wraps && !(current.playbackFlags & CINEMATIC_PLAYBACK_LOOP))
        return;
    BinkNextFrame(bink);
    if (wraps) {
        // Keeps the surplus across the loop point: at play time 10020 in a 10000 ms movie the new
        // time is 20, and startTime is set back to match. A last frame shown early gives a small
        // negative time, which FrameDueAt treats as frame 1.
        G().playTime -= MovieDurationMs(bink);
        G().timeOffset = 0;
        G().startTime = Sys_Milliseconds() - G().playTime;
    }
    ASSERT(decoded == 0 || decoded == 1);
    G().frameToDisplay = decoded;
}

// The 1-based frame due at that play time (a time before the start gives frame 1).
uint32_t FrameDueAt(float playTimeMs)
{
    // 110 ms at 0.03 frames per millisecond is 3.3 frames, so frame 4 is due. The upper limit
    // keeps the cast within 32 bits, and NaN counts as frame 1.
    const float frames = playTimeMs * G().framesPerMs;
    if (!(frames > 0.0f))
        return 1;
    return frames < 4.0e9f ? static_cast<uint32_t>(frames) + 1 : 0xffffffffu;
}

// Collects the background decode, shows it, steps on and queues the next one. FinishAsyncDraw must
// have run before, since this touches the same movie and buffers.
void Advance(bool sync)
{
    CinematicBinkMovie &current = G().current;
    HBINK bink = current.bink;
    // Frames are taken up to 33.3 ms early. At play time 50 and 0.03 frames per millisecond, 83.3
    // ms gives frame 3, so a movie already at frame 4 waits for a later update.
    const uint32_t dueWithLookahead = FrameDueAt(G().playTime + 33.3f);
    if (!sync && dueWithLookahead < bink->FrameNum)
        return;
    const PixNamedEventScope event("R_Cinematic_Advance");
    bool decoded;
    {
        const PixNamedEventScope wait("BinkDoFrameAsyncWait");
        // A synchronous update waits as long as it takes. Otherwise the wait is bounded, and an
        // unfinished frame is left for the next update with its buffers still mapped.
        decoded = BinkDoFrameAsyncWait(bink, sync ? -1 : 1000);
    }
    if (!decoded)
        return;
    UnmapAndCopy(static_cast<int>(bink->buffers.FrameNum & 1));
    const bool canStep = (current.playbackFlags & CINEMATIC_PLAYBACK_LOOP) || !OnLastFrame(bink);
    // A movie that does not loop stops at its last frame: no step and no further draw.
    if (!canStep)
        return;
    StepFrame(current);
    const uint32_t noSkip = CINEMATIC_PLAYBACK_LOOP | CINEMATIC_PLAYBACK_LOW_MEMORY;
    // Looping low-memory movies do not skip unless the update is synchronous; they run late
    // instead.
    const bool mayskip = sync || (current.playbackFlags & noSkip) != noSkip;
    const uint32_t due = FrameDueAt(static_cast<float>(G().playTime));
    // Still behind after the step: one more frame is decoded on this thread and overwrites the one
    // just copied. At most one frame is skipped per update. The due frame is worked out after
    // StepFrame because a wrap lowers playTime.
    if (mayskip && due >= bink->FrameNum && ((current.playbackFlags & CINEMATIC_PLAYBACK_LOOP) || !OnLastFrame(bink))) {
        const PixNamedEventScope skip("R_Cinematic Skip");
        MapPlanes(static_cast<int>(bink->buffers.FrameNum & 1));
        BinkDoFrame(bink);
        UnmapAndCopy(static_cast<int>(bink->buffers.FrameNum & 1));
        StepFrame(current);
    }
    QueueAsyncDraw();
}

} // namespace

void CinematicHunk_Init(CinematicHunk *hunk, void *base, int size)
{
    hunk->base = static_cast<uint8_t *>(base);
    hunk->end = hunk->base + size;
    CinematicHunk_Reset(hunk);
}

// Takes bytes from the front with no rounding, so blocks lie end to end. Comparing the size with
// the remaining space avoids computing an address past the end.
void *CinematicHunk_Alloc(CinematicHunk *hunk, int size)
{
    ASSERT(hunk->base && size >= 0);
    if (!hunk->base || size < 0)
        return nullptr;
    if (size > hunk->atBack - hunk->atFront) {
        Com_PrintError(CON_CHANNEL_GFX, "CinematicHunk_Alloc failed: 0x%08x 0x%08x 0x%08x\n",
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(hunk->atFront) + size),
                       static_cast<unsigned>(size), static_cast<unsigned>(reinterpret_cast<uintptr_t>(hunk->atBack)));
        return nullptr;
    }
    // The warning appears once per batch of out-of-order frees, as the flag is cleared here.
    if (hunk->fragmented) {
        Com_PrintWarning(CON_CHANNEL_GFX, "Bink allocating from fragmented memory at 0x%x.\n",
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(hunk->atFront)));
        hunk->fragmented = false;
    }
    void *block = hunk->atFront;
    hunk->atFront += size;
    hunk->lastAlloc = block;
    return block;
}

int CinematicHunk_GetFreeSpace(const CinematicHunk *hunk)
{
    return static_cast<int>(hunk->atBack - hunk->atFront);
}

// Forgets every block at once, so a movie using the hunk must be closed first.
void CinematicHunk_Reset(CinematicHunk *hunk)
{
    hunk->atFront = hunk->base;
    hunk->atBack = hunk->end;
    hunk->lastAlloc = nullptr;
    hunk->fragmented = false;
}

// The block stays the caller's; this code only divides it. Seamless playback gets two hunks, the
// second taking the odd byte: 7 bytes would split into 3 and 4.
void R_Cinematic_Bink_InitMemory(void *base, int size, uint32_t playbackFlags)
{
    SetCodeImages();
    CinematicBinkGlob &g = G();
    CinematicHunk_Init(&g.mainHunk, base, size);
    void *whole = CinematicHunk_Alloc(&g.mainHunk, size);
    g.altBinkHunkAlloced = (playbackFlags & CINEMATIC_PLAYBACK_SEAMLESS) != 0;
    g.nextBinkShouldUseAlt = false;
    if (g.altBinkHunkAlloced) {
        CinematicHunk_Init(&g.binkHunk, whole, size / 2);
        CinematicHunk_Init(&g.altBinkHunk, static_cast<uint8_t *>(whole) + size / 2, size - size / 2);
    } else {
        CinematicHunk_Init(&g.binkHunk, whole, size);
        g.altBinkHunk = {};
    }
    g.playbackFlags = playbackFlags;
    g.frameToDisplay = -1;
    g.readRequestId = -1;
    g.carryOverTime = 0;
}

static void R_Cinematic_Bink_EndFrame()
{
    CancelReadRequest();
}

static void R_Cinematic_Bink_ShutdownMemory()
{
    CinematicBinkGlob &g = G();
    // The next movie is closed first. While it is open, closing the current one leaves the async
    // thread running. The hunks are cleared afterwards, since BinkFree needs their bounds.
    for (CinematicBinkMovie *movie : {&g.next, &g.current})
        if (movie->bink)
            R_Cinematic_Bink_Close(movie->bink);
    ReleaseTextures();
    g.binkHunk = {};
    if (g.altBinkHunkAlloced)
        g.altBinkHunk = {};
    g.mainHunk = {};
    g.altBinkHunkAlloced = false;
    g.frameToDisplay = -1;
    // Rebinds defaults so that no code image still points at a released plane.
    SetCodeImages();
}

CinematicHandle R_Cinematic_Bink_OpenFile(const char *path, uint32_t playbackFlags)
{
    CinematicBinkMovie *target = ChooseTarget(playbackFlags);
    if (!target)
        return nullptr;
    CinematicHunk *hunk = HunkOf(*target);
    const int freeSpace = hunk->base ? CinematicHunk_GetFreeSpace(hunk) : 0;
    if (freeSpace < BINK_MISC_BUFFER_SIZE) {
        Com_PrintError(CON_CHANNEL_GFX, "Bink needs %d bytes of movie memory, %d are free; not opening %s\n",
                       BINK_MISC_BUFFER_SIZE, freeSpace, path);
        *target = {};
        return nullptr;
    }
    // Whatever the decoder's fixed needs leave over becomes read buffer, and the first movie of a
    // seamless pair takes half of that. BufferFill later divides by this size.
    uint32_t ioSize = static_cast<uint32_t>(freeSpace - BINK_MISC_BUFFER_SIZE);
    if (target == &G().current && (playbackFlags & CINEMATIC_PLAYBACK_SEAMLESS))
        ioSize /= 2;
    target->ioSize = ioSize;
    return FinishOpen(target, OpenFromHunk(target, path, kFileOpenFlags), path);
}

CinematicHandle R_Cinematic_Bink_OpenFastFile(const char *name, uint32_t playbackFlags)
{
    // The lookup comes before ChooseTarget, which clears a slot and switches hunks, so a missing
    // file changes neither.
    const RawFile *rawfile = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, name, false, 8000).rawfile;
    if (!rawfile || !rawfile->buffer || rawfile->len < 0) {
        Com_PrintWarning(CON_CHANNEL_GFX, "R_Cinematic_Open '%s' failed: couldn't find rawfile in db.\n", name);
        return nullptr;
    }
    CinematicBinkMovie *target = ChooseTarget(playbackFlags);
    if (!target)
        return nullptr;
    if (!HunkOf(*target)->base) {
        *target = {};
        return nullptr;
    }
    const BinkMemorySource source = {rawfile->buffer, static_cast<uint32_t>(rawfile->len)};
    return FinishOpen(target, OpenFromHunk(target, &source, kMemoryOpenFlags), name);
}

// Turns an opened movie into the playing one and launches its first decode. A next movie is moved
// into the current slot, which must already have been closed. The BinkPause from opening is lifted
// by R_Cinematic_Bink_SetPaused, not here.
void R_Cinematic_Bink_Start(CinematicHandle movie, uint32_t playbackFlags)
{
    CinematicBinkGlob &g = G();
    CinematicBinkMovie *target = MovieOf(movie);
    if (!target)
        return;
    ASSERT(BufferFill(*target) >= PERCENTAGE_PRELOAD);
    if (target == &g.next) {
        ASSERT(!g.current.bink && (playbackFlags & CINEMATIC_PLAYBACK_SEAMLESS));
        if (g.current.bink)
            return;
        g.current = g.next;
        g.next = {};
    }
    CinematicBinkMovie &current = g.current;
    // Textures must be created and their buffers registered before the decode starts, as it writes
    // into them.
    BuildTextureSet(current.bink);
    BinkRegisterFrameBuffers(current.bink, &g.binkTextureSet.bink_buffers);
    BinkDoFrameAsync(current.bink, 0, 0);
    CheckBinkError();
    g.timeOffset = 0;
    g.startTime = Sys_Milliseconds();
    current.started = 1;
    current.paused = 0;
    current.playbackFlags = playbackFlags;
    R_Cinematic_LoadDuckRanges();
}

// Closing the next movie needs little, as nothing decodes from it. The current one may be in use
// by a worker, the async thread and the stream thread, so each is brought to an end before
// BinkClose.
void R_Cinematic_Bink_Close(CinematicHandle movie)
{
    CinematicBinkGlob &g = G();
    CinematicBinkMovie *target = MovieOf(movie);
    if (!target)
        return;
    if (target == &g.next) {
        CancelReadRequest();
        CinematicHunk *hunk = HunkOf(g.next);
        BinkClose(g.next.bink);
        g.next = {};
        CinematicHunk_Reset(hunk);
        return;
    }
    R_Cinematic_Bink_EndFrame();
    g.frameToDisplay = -1;
    // The pending draw reads the started byte: it ends before the byte changes.
    FinishAsyncDraw();
    g.current.started = 0;
    BinkDoFrameAsyncWait(g.current.bink, -1);
    // Read now, because the movie and its flags are gone by the time the carry-over is computed.
    const bool onLastFrame = OnLastFrame(g.current.bink);
    const int32_t durationMs = MovieDurationMs(g.current.bink);
    const uint32_t flags = g.current.playbackFlags;
    // An open next movie will need the async thread, so it is stopped only when none is waiting.
    if (!g.next.bink && g.asyncThreadIndex != -1) {
        BinkRequestStopAsyncThread(g.asyncThreadIndex);
        const bool stopped = BinkWaitStopAsyncThread(g.asyncThreadIndex);
        ASSERT(stopped);
        g.asyncThreadIndex = -1;
    }
    // The read request's callback reads the current movie on the stream thread: it has ended
    // before the movie is closed.
    {
        const PixNamedEventScope wait("wait cancel read");
        WaitReadRequest();
    }
    CinematicHunk *hunk = HunkOf(g.current);
    BinkClose(g.current.bink);
    g.current = {};
    CinematicHunk_Reset(hunk);
    // Time past the end is passed to the successor: play time 10012 in a 10000 ms movie carries 12
    // ms, which SetPaused uses as the start offset.
    g.carryOverTime = onLastFrame && (flags & CINEMATIC_PLAYBACK_SEAMLESS)
                          ? g.playTime - durationMs
                          : 0;
}

void R_Cinematic_Bink_SetPaused(CinematicHandle movie, bool paused, bool underrun)
{
    CinematicBinkMovie *target = MovieOf(movie);
    if (!target)
        return;
    BinkPause(target->bink, paused ? 1 : 0);
    // A normal resume restarts the clock from the carried time or the current frame: at frame 31
    // and 0.03 frames per millisecond the offset is 1000 ms. After an underrun the clock is left
    // alone, so the stall counts as play time.
    if (!paused && !underrun && target == &G().current) {
        if (G().carryOverTime) {
            G().timeOffset = G().carryOverTime;
            G().carryOverTime = 0;
        } else if (G().framesPerMs > 0.0f) {
            G().timeOffset = ClampMs((target->bink->FrameNum - 1) / G().framesPerMs);
        }
        G().startTime = Sys_Milliseconds();
    }
    target->paused = paused ? 1 : 0;
}

// Frame entry point. The draw is finished first because the rest reads and changes the movie it
// uses, and code images are set last to pick up a newly shown frame.
void R_Cinematic_Bink_Update(bool sync)
{
    FinishAsyncDraw();
    CinematicBinkGlob &g = G();
    if (g.readRequestId != -1 && !ReadRequestRunning(g.readRequestId))
        g.readRequestId = -1;
    CinematicBinkMovie &current = g.current;
    // Refilling starts below 50 percent and aims for 95, so requests come in spaced bursts rather
    // than every frame.
    if (current.bink && g.readRequestId == -1 && !(current.playbackFlags & CINEMATIC_PLAYBACK_FASTFILE) &&
        BufferFill(current) < 50)
        StartReadRequest();
    // With now at 5200, a start of 5000 and an offset of 300, play time is 500. Under the sound
    // clock flag the value comes from R_Cinematic_Bink_SetClock instead.
    if (!(current.playbackFlags & CINEMATIC_PLAYBACK_SOUND_CLOCK))
        g.playTime = Sys_Milliseconds() + g.timeOffset - g.startTime;
    if (current.bink && current.started && !current.paused)
        Advance(sync);
    SetCodeImages();
}

int R_Cinematic_Bink_MemoryNeeded(uint32_t playbackFlags)
{
    int size;
    if (playbackFlags & CINEMATIC_PLAYBACK_FASTFILE)
        size = BINK_MISC_BUFFER_SIZE;
    else
        size = (playbackFlags & CINEMATIC_PLAYBACK_LOW_MEMORY) ? 3670016 : 7864320;
    // Seamless playback asks for double, for example 15728640 bytes instead of 7864320, which
    // R_Cinematic_Bink_InitMemory then halves into two hunks.
    return (playbackFlags & CINEMATIC_PLAYBACK_SEAMLESS) ? size * 2 : size;
}

int R_Cinematic_Bink_GetBufferFillPercentage()
{
    return BufferFill(G().current);
}

// Maps the buffers and starts the next decode, normally on a worker. It does not wait for the
// result; Advance collects it in a later update.
void R_Cinematic_Bink_LaunchAsyncDrawCmd(void *)
{
    CinematicBinkMovie &current = G().current;
    if (!current.bink || !current.started)
        return;
    MapPlanes(static_cast<int>(current.bink->buffers.FrameNum & 1));
    BinkDoFrameAsync(current.bink, 0, 0);
}

static float R_Cinematic_Bink_SecondsLeft(CinematicHandle movie)
{
    CinematicBinkMovie *target = MovieOf(movie);
    ASSERT(target == &G().current && G().framesPerMs > 0.0f);
    if (!target || G().framesPerMs <= 0.0f)
        return -1.0f;
    if (target->playbackFlags & CINEMATIC_PLAYBACK_LOOP)
        return -1.0f;
    // With 300 frames, frame 240 reached and 0.03 frames per millisecond, 60 frames at 30 a second
    // leave 2 seconds. Looping movies report -1, having no end.
    return (target->bink->Frames - target->bink->FrameNum) / (G().framesPerMs * 1000.0f);
}

static float R_Cinematic_Bink_CurrentTime(CinematicHandle)
{
    return G().playTime * 0.001f;
}

static void R_Cinematic_Bink_SetClock(CinematicHandle, float seconds)
{
    // Lasts only under the sound clock flag; otherwise the next update overwrites it.
    G().playTime = ClampMs(seconds * 1000.0f);
}

static void R_Cinematic_Bink_SetParameter(CinematicHandle movie, float value)
{
    if (CinematicBinkMovie *target = MovieOf(movie))
        target->value = value;
}

static bool R_Cinematic_Bink_IsUnderrun(CinematicHandle movie)
{
    const CinematicBinkMovie *target = MovieOf(movie);
    // Between 10 and 20 percent a movie counts as both underrun and ready, so the two are not
    // opposites. Fast file movies report 100 and never underrun.
    return target && BufferFill(*target) < 21;
}

static bool R_Cinematic_Bink_IsReady(CinematicHandle movie)
{
    const CinematicBinkMovie *target = MovieOf(movie);
    return target && BufferFill(*target) > 9;
}

static float R_Cinematic_Bink_Length(CinematicHandle movie)
{
    const CinematicBinkMovie *target = MovieOf(movie);
    if (!target || !target->bink || G().framesPerMs <= 0.0f || (target->playbackFlags & CINEMATIC_PLAYBACK_LOOP))
        return -1.0f;
    // 300 frames at 0.03 per millisecond give 10 seconds.
    return target->bink->Frames / (G().framesPerMs * 1000.0f);
}

static int R_Cinematic_Bink_Constant()
{
    return kSlotConstant;
}

// Filled by position, so the order must match the members of CinematicBackend. Entries with the
// same signature could be swapped without a compile error.
const CinematicBackend cinematicBinkBackend = {
    R_Cinematic_Bink_InitMemory,  R_Cinematic_Bink_Update,       R_Cinematic_Bink_EndFrame,
    R_Cinematic_Bink_ShutdownMemory, R_Cinematic_Bink_OpenFile,  R_Cinematic_Bink_OpenFastFile,
    R_Cinematic_Bink_Start,       R_Cinematic_Bink_Close,        R_Cinematic_Bink_SetPaused,
    R_Cinematic_Bink_SecondsLeft, R_Cinematic_Bink_CurrentTime,  R_Cinematic_Bink_SetClock,
    R_Cinematic_Bink_SetParameter, R_Cinematic_Bink_IsUnderrun,  R_Cinematic_Bink_IsReady,
    R_Cinematic_Bink_Constant,    R_Cinematic_Bink_MemoryNeeded, BinkGetError,
    R_Cinematic_Bink_Length,
};
