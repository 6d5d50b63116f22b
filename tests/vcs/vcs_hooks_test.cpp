// The host: cartridges from rawfile assets, the kind by size, the framebuffer over the renderer's
// (null) device, frame pacing and the callback.
#include "vcs/vcs_hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/cmd.h"
#include "support/asset_registry_reset.h"
#include "support/engine_env.h"
#include "support/vcs_asm.h"
#include "win32/win_critsect.h"

namespace {

// A frame that fills its visible lines with background colour 0x1E.
const char *kBackgroundFrame = R"(
start: LDA #$1E
       STA $09
       LDA #$02
       STA $00
       STA $02
       LDA #$00
       STA $00
       LDX #$08
line:  STA $02
       DEX
       BNE line
       JMP start
)";

// Stopped, no device, and the host's state as in a fresh process.
void ResetHost()
{
    // The stop runs before the host is overwritten, since the assignment below wipes whatever
    // state the running machine is reached through.
    VCS_Stop_f();
    vcsHost = vcs_host_t{};
    // This switch is a global of its own, so clearing vcsHost does not reset it.
    g_vcsPaddleSwitch = false;
}

// Each test gets a freshly initialised host and an empty asset registry, and adds its cartridges
// and materials through Rom and MaterialWith. The members own the memory that the assets point to.
// They outlive TearDown, which empties the registry before they are destroyed.
class VcsHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        AssetRegistryTest_Reset();
        ResetHost();
        {
            // The inner block ends this capture before the test body runs, so a capture made by a
            // test sees only that test's own prints.
            EnginePrintCapture quiet;
            VCS_Init();
        }
    }
    void TearDown() override
    {
        // The machine is stopped while its rom and material are still registered; only then are
        // the assets dropped.
        ResetHost();
        // SetUp calls VCS_Init for each test, so both commands are taken out again to let the next
        // one start without them.
        Cmd_RemoveCommand("vcs_start");
        Cmd_RemoveCommand("vcs_stop");
        AssetRegistryTest_Reset();
    }
    void LinkEntry(XAssetEntry entry)
    {
        entry.zoneIndex = 1;
        // The lock covers both the link and the write of the zone index to the entry that the link
        // returns, so no other holder of the lock sees the entry between the two steps.
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        DB_LinkXAssetEntry(&entry, 0)->zoneIndex = 1;
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    }
    void Rom(const char *name, std::vector<uint8_t> bytes)
    {
        // The bytes are stored first, because the RawFile keeps a bare pointer to them. When
        // m_bytes grows, the inner vectors are moved and keep their buffers, so pointers from
        // earlier calls stay valid. The RawFile objects sit behind unique_ptr for the same reason:
        // growth of m_raws does not move them.
        m_bytes.push_back(std::move(bytes));
        m_raws.push_back(std::make_unique<RawFile>());
        *m_raws.back() = {name, static_cast<int32_t>(m_bytes.back().size()),
                          reinterpret_cast<const char *>(m_bytes.back().data())};
        XAssetEntry entry = {};
        entry.asset.type = ASSET_TYPE_RAWFILE;
        entry.asset.header.rawfile = m_raws.back().get();
        LinkEntry(entry);
    }
    // A material whose texture entries have these semantics, each with a 160 x 4 image.
    void MaterialWith(const char *name, std::vector<uint8_t> semantics)
    {
        // Both vectors get their full size before the loop takes addresses of their elements, as a
        // later resize would leave the texture table pointing at freed memory. A second call
        // overwrites the images of the first without releasing their textures, so it suits only
        // images that hold none.
        m_images.assign(semantics.size(), GfxImage{});
        m_textures.assign(semantics.size(), MtlTextureEntry{});
        for (size_t i = 0; i < semantics.size(); ++i) {
            m_images[i].width = 160;
            m_images[i].height = 4;
            m_images[i].name = "vcs_framebuffer";
            m_textures[i].semantic = semantics[i];
            m_textures[i].image = &m_images[i];
        }
        m_material = Material{};
        m_material.info.name = name;
        // The count is narrowed to eight bits, so the table may have at most 255 entries.
        m_material.textureCount = static_cast<uint8_t>(semantics.size());
        m_material.textureTable = m_textures.data();
        XAssetEntry entry = {};
        entry.asset.type = ASSET_TYPE_MATERIAL;
        entry.asset.header.material = &m_material;
        LinkEntry(entry);
    }
    // The command has taken effect when this returns; the tests check the host's state on the very
    // next line.
    static void Command(const std::string &line) { Cmd_ExecuteLineNoItem(0, 0, line.c_str()); }

    // Time stands at 10000 ms until a test advances it, so the number of frames due depends on the
    // test alone.
    EngineTestClock m_clock{10000};
    std::vector<std::vector<uint8_t>> m_bytes;
    std::vector<std::unique_ptr<RawFile>> m_raws;
    std::vector<GfxImage> m_images;
    std::vector<MtlTextureEntry> m_textures;
    Material m_material{};
};

TEST_F(VcsHostTest, KindBySizeAndTheForcedFourK)
{
    // Both DPC sizes, 10495 and 10496, must give the same kind. 12288 matches no kind and falls
    // back to 4K with a warning.
    struct Case {
        int size;
        vcsCartKind_t kind;
        bool warned;
    } cases[] = {{2048, VCS_CART_2K, false},  {4096, VCS_CART_4K, false},   {8192, VCS_CART_F8, false},
                 {10495, VCS_CART_DPC, false}, {10496, VCS_CART_DPC, false}, {12288, VCS_CART_4K, true}};
    for (const Case &c : cases) {
        const std::string name = "vcs/rom" + std::to_string(c.size);
        Rom(name.c_str(), VcsTest_Assemble("loop: JMP loop", c.size));
        // A new capture for each round keeps one round's warning from counting for the next.
        EnginePrintCapture capture;
        Command("vcs_start " + name);
        ASSERT_NE(VCS_GetMachine(), nullptr) << c.size;
        EXPECT_EQ(vcsHost.rom.kind, c.kind) << c.size;
        // The size in the text is fixed at 0x3000, which is 12288, the one row that warns. Another
        // unrecognised size in the table would need its own text here.
        EXPECT_EQ(capture.Saw("Unrecognised rom size 0x3000 for rom " + name + ", forcing 4k\n"), c.warned);
        // Stopping in every round makes the machine found in the next round the work of that
        // round's start.
        Command("vcs_stop");
        EXPECT_EQ(VCS_GetMachine(), nullptr);
    }
}

TEST_F(VcsHostTest, MissingOrEmptyRomsDoNotStart)
{
    // This rom is registered but has length 0, and data() of an empty vector may be null, so the
    // start has to cope with both.
    Rom("vcs/empty", {});
    {
        EnginePrintCapture capture;
        Command("vcs_start vcs/none");
        EXPECT_EQ(VCS_GetMachine(), nullptr);
        EXPECT_EQ(capture.Text(), "") << "a missing rom starts nothing, silently";
        // Without a rom name only the absence of a machine is checked; the check for silence was
        // made before this command.
        Command("vcs_start");
        EXPECT_EQ(VCS_GetMachine(), nullptr);
    }
    EnginePrintCapture quiet;
    Command("vcs_start vcs/empty");
    EXPECT_EQ(VCS_GetMachine(), nullptr);
}

TEST_F(VcsHostTest, WithoutADeviceTheMachineStartsAtReset)
{
    ASSERT_EQ(VCS_RendererDevice(), nullptr);
    Rom("vcs/frame", VcsTest_Assemble(kBackgroundFrame));
    const int calls = D3D11Null_CallCount();
    Command("vcs_start vcs/frame");
    const vcs_machine_t *machine = VCS_GetMachine();
    ASSERT_NE(machine, nullptr);
    // The program begins at 0xF000 with a two-byte LDA, so a single executed instruction would
    // already have moved PC to 0xF002.
    EXPECT_EQ(machine->PC, 0xF000);
    EXPECT_EQ(machine->TIA.outputPixels, nullptr);
    EXPECT_EQ(D3D11Null_CallCount(), calls);
}

TEST_F(VcsHostTest, BehindByOneHundredMillisecondsRunsSixFrames)
{
    Rom("vcs/frame", VcsTest_Assemble(kBackgroundFrame));
    Command("vcs_start vcs/frame");
    ASSERT_NE(VCS_GetMachine(), nullptr);
    // The machine clock counts thirds of a millisecond, so a frame at 60 Hz is a whole 50 units
    // and no rounding builds up.
    EXPECT_EQ(vcsHost.machineClock, 3 * 10000);
    // 100 ms are 300 units, or exactly six frames of 50. One VCS_RunFrames call has to catch up on
    // all of them, taking the clock from 30000 to 30300.
    m_clock.Advance(100);
    EXPECT_EQ(VCS_RunFrames(), 0);
    EXPECT_EQ(vcsHost.machineClock, 3 * 10100) << "6 frames of 50 units";
    EXPECT_EQ(VCS_RunFrames(), 0);
    EXPECT_EQ(vcsHost.machineClock, 3 * 10100) << "nothing more is due";
}

TEST_F(VcsHostTest, AudioCallbackAndWindowFlag)
{
    // The buffer is planar: 64 samples of one channel, then 64 of the other. The loop at the end
    // of the test compares the two halves, which must be equal.
    std::vector<float> samples(2 * 64);
    bool windowed = true;
    EXPECT_FALSE(VCS_AudioCallback(samples.data(), 64, 0, &windowed));
    Rom("vcs/frame", VcsTest_Assemble(kBackgroundFrame));
    Command("vcs_start vcs/frame");
    // The 0 after the 1 shows that the callback also clears the flag, and the 2 shows that only
    // the value 1 counts as windowed, not every non-zero value.
    for (int state : {1, 0, 2}) {
        Command("set vcs_WindowState " + std::to_string(state));
        ASSERT_TRUE(VCS_AudioCallback(samples.data(), 64, 0, &windowed));
        EXPECT_EQ(windowed, state == 1);
    }
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(samples[64 + i], samples[i]);
}

// A silent machine (every ring level at the midpoint) gives the shelf zeros. The mixer's block
// (aligned, four samples at a time) is filtered with the tiny input offset that keeps the
// recursion off exact zero, out of denormals, from the second sample of each four on.
TEST_F(VcsHostTest, TheCallbackFiltersTheCartridgesSilenceWithTheDenormalOffset)
{
    Rom("vcs/frame", VcsTest_Assemble(kBackgroundFrame));
    Command("vcs_start vcs/frame");
    vcs_machine_t *machine = VCS_GetMachine();
    ASSERT_NE(machine, nullptr);
    std::memset(machine->TIA.ring, 15, sizeof(machine->TIA.ring));
    // No frame runs in this test, so the ring's contents and both indices are set by hand. They
    // are placed half a ring apart so that the callback has samples to read.
    machine->TIA.readIndex = 0;
    machine->TIA.writeIndex = VCS_AUDIO_RING_SIZE / 2;
    constexpr int kFrames = 256;
    // Sixteen bytes are one group of four floats, the alignment that the mixer's block needs.
    // Static storage starts as zeros, so the non-zero values checked below must have been written
    // by the callback.
    alignas(16) static float samples[2 * kFrames];
    bool windowed = false;
    ASSERT_TRUE(VCS_AudioCallback(samples, kFrames, 0, &windowed));
    EXPECT_EQ(samples[0], 0.0f) << "the first sample of a group takes no offset";
    // Sample 4 opens the second group and takes no offset itself, yet it is not zero, because the
    // filter's recursion carries the earlier samples forward.
    for (int i = 1; i < 8; ++i) {
        EXPECT_NE(samples[i], 0.0f) << i;
        EXPECT_LT(std::fabs(samples[i]), 1e-8f) << i;
    }
}

// The host over the renderer's own device (the null device): the framebuffer image's texture is
// replaced by a dynamic CPU-writable one and frames are mapped into it; without a device no call
// reaches it.
class VcsRendererDeviceTest : public VcsHostTest {
protected:
    // Each view holds the last reference to its texture, so releasing the view frees both. Context
    // and device follow, and only then can the live count be compared with the one taken at the
    // start. A test that creates no device must set m_liveBefore itself.
    void TearDown() override
    {
        for (GfxImage &image : m_images) {
            if (image.texture.basemap)
                static_cast<ID3D11ShaderResourceView *>(image.texture.basemap)->Release();
            image.texture.basemap = nullptr;
        }
        if (dx.device) {
            dx.context->Release();
            dx.device->Release();
            dx.device = nullptr;
            dx.context = nullptr;
        }
        EXPECT_EQ(D3D11Null_LiveObjectCount(), m_liveBefore) << "every device object was released";
        VcsHostTest::TearDown();
    }
    void CreateDevice()
    {
        // The count is taken before the device exists, so device and context are part of every
        // later difference.
        m_liveBefore = D3D11Null_LiveObjectCount();
        ASSERT_EQ(D3D11CreateNullDevice(&dx.device, &dx.context), S_OK);
    }
    // A texture the CPU cannot write, as an image loaded from a fast file has, or (cpuWritable)
    // one as the host makes.
    void GiveImageTexture(GfxImage *image, bool cpuWritable = false)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = image->width;
        desc.Height = image->height;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        // The zeroed description means default usage without CPU access, which is the case the
        // host has to replace.
        if (cpuWritable) {
            desc.Usage = D3D11_USAGE_DYNAMIC;
            desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        }
        ID3D11Texture2D *texture = nullptr;
        ASSERT_EQ(dx.device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
        ID3D11ShaderResourceView *view = nullptr;
        ASSERT_EQ(dx.device->CreateShaderResourceView(texture, nullptr, &view), S_OK);
        // The view has its own reference to the texture. Dropping this one leaves the view as sole
        // owner, and the image needs to release nothing else.
        texture->Release();
        image->texture.basemap = view;
    }
    // The result is borrowed: callers must not release it, and it is valid only while the image
    // keeps its view. The image must have a view.
    static ID3D11Texture2D *TextureOf(const GfxImage &image)
    {
        ID3D11Resource *resource = nullptr;
        static_cast<ID3D11ShaderResourceView *>(image.texture.basemap)->GetResource(&resource);
        resource->Release(); // the view keeps it
        return static_cast<ID3D11Texture2D *>(resource);
    }
    static uint32_t PixelOf(const GfxImage &image, int x, int y)
    {
        const ID3D11Texture2D *texture = TextureOf(image);
        uint32_t pixel;
        // Rows are RowPitch bytes apart, which may be more than width * 4. Pixel (159, 3) starts
        // at 3 * RowPitch + 636.
        memcpy(&pixel, texture->Bytes() + y * texture->RowPitch() + x * 4, 4);
        return pixel;
    }

    int m_liveBefore = 0;
};

TEST_F(VcsRendererDeviceTest, StartMakesADynamicTextureAndFramesAreMappedIntoIt)
{
    CreateDevice();
    MaterialWith("vcs_1", {0});
    GiveImageTexture(&m_images[0]);
    Rom("vcs/frame", VcsTest_Assemble(kBackgroundFrame));
    Command("vcs_start vcs/frame");
    ASSERT_NE(VCS_GetMachine(), nullptr);
    ASSERT_NE(m_images[0].texture.basemap, nullptr);
    auto *view = static_cast<ID3D11ShaderResourceView *>(m_images[0].texture.basemap);
    EXPECT_EQ(view->desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(view->desc.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2D);
    EXPECT_STREQ(view->DebugName(), "vcs_framebuffer");
    ID3D11Texture2D *texture = TextureOf(m_images[0]);
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 160u);
    EXPECT_EQ(desc.Height, 4u);
    EXPECT_EQ(desc.MipLevels, 1u);
    EXPECT_EQ(desc.Usage, D3D11_USAGE_DYNAMIC);
    EXPECT_EQ(desc.CPUAccessFlags, static_cast<uint32_t>(D3D11_CPU_ACCESS_WRITE));
    EXPECT_STREQ(texture->DebugName(), "vcs_framebuffer");
    // If the host had kept the texture and view from GiveImageTexture alive next to the new pair,
    // the difference would be 6.
    EXPECT_EQ(D3D11Null_LiveObjectCount(), m_liveBefore + 4) << "device, context, the new view and texture";

    m_clock.Advance(33); // two frames due
    VCS_RunFrames();
    VCS_RunFrames();
    const uint32_t background = VCS_TIA_PaletteColour(0x1E);
    // The program's loop puts out 8 lines and the image has only 4 rows, so every row must show
    // the background. The first and the last pixel, 636 bytes into the row, stand for the whole
    // row.
    for (int y = 0; y < 4; ++y) {
        uint32_t first, last;
        memcpy(&first, texture->Bytes() + y * texture->RowPitch(), 4);
        memcpy(&last, texture->Bytes() + y * texture->RowPitch() + 159 * 4, 4);
        EXPECT_EQ(first, background) << y;
        EXPECT_EQ(last, background) << y;
    }

    // A second start finds the texture writable and keeps it.
    Command("vcs_start vcs/frame");
    EXPECT_EQ(m_images[0].texture.basemap, view);
}

TEST_F(VcsRendererDeviceTest, WithoutADeviceNoCallIsMade)
{
    // CreateDevice is not called here, so the baseline that TearDown compares with is taken by
    // hand.
    m_liveBefore = D3D11Null_LiveObjectCount();
    ASSERT_EQ(VCS_RendererDevice(), nullptr);
    MaterialWith("vcs_1", {0});
    Rom("vcs/frame", VcsTest_Assemble(kBackgroundFrame));
    // Counting from before the start means the final comparison covers the start, the frames and
    // the stop.
    const int calls = D3D11Null_CallCount();
    Command("vcs_start vcs/frame");
    ASSERT_NE(VCS_GetMachine(), nullptr);
    m_clock.Advance(33); // two frames due
    VCS_RunFrames();
    Command("vcs_stop");
    EXPECT_EQ(D3D11Null_CallCount(), calls);
    EXPECT_EQ(m_images[0].texture.basemap, nullptr);
}

TEST_F(VcsRendererDeviceTest, AnImageOfNoPixelsRefusesTheStart)
{
    CreateDevice();
    MaterialWith("vcs_1", {0});
    // The device and the material are both in order, so the height of 0 alone must cause the
    // refusal.
    m_images[0].height = 0;
    Rom("vcs/frame", VcsTest_Assemble(kBackgroundFrame));
    EnginePrintCapture capture;
    Command("vcs_start vcs/frame");
    EXPECT_EQ(VCS_GetMachine(), nullptr);
    EXPECT_TRUE(capture.Saw("VCS: no framebuffer texture for rom vcs/frame\n"));
    EXPECT_EQ(m_images[0].texture.basemap, nullptr);
}

TEST_F(VcsRendererDeviceTest, AnImageWithoutATextureGetsOneAndThePicture)
{
    CreateDevice();
    MaterialWith("vcs_1", {0});
    Rom("vcs/frame", VcsTest_Assemble(kBackgroundFrame));
    Command("vcs_start vcs/frame");
    ASSERT_NE(VCS_GetMachine(), nullptr);
    ASSERT_NE(m_images[0].texture.basemap, nullptr);
    // The four are device, context, view and texture; the image had nothing to replace.
    EXPECT_EQ(D3D11Null_LiveObjectCount(), m_liveBefore + 4) << "one texture and one view were made";
    D3D11_TEXTURE2D_DESC desc;
    TextureOf(m_images[0])->GetDesc(&desc);
    EXPECT_EQ(desc.CPUAccessFlags, static_cast<uint32_t>(D3D11_CPU_ACCESS_WRITE));
    m_clock.Advance(33); // two frames due
    VCS_RunFrames();
    VCS_RunFrames();
    const uint32_t background = VCS_TIA_PaletteColour(0x1E);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(PixelOf(m_images[0], x, y), background) << x << "," << y;
    }
}

TEST_F(VcsRendererDeviceTest, ThreeDScreenNeedsItsSemanticTexture)
{
    CreateDevice();
    Rom("vcs/frame", VcsTest_Assemble(kBackgroundFrame));
    // The argument 1 selects this material instead of vcs_1. Its framebuffer is the entry with
    // semantic 13, and neither 0 nor 5 will do.
    MaterialWith("mc/vcs_3d", {0, 5});
    const int calls = D3D11Null_CallCount();
    {
        EnginePrintCapture capture;
        Command("vcs_start vcs/frame 1");
        EXPECT_TRUE(capture.Saw("VCS: no framebuffer texture for rom vcs/frame\n"));
    }
    EXPECT_EQ(VCS_GetMachine(), nullptr);
    EXPECT_EQ(D3D11Null_CallCount(), calls) << "a refused start touches no texture";

    // The registry is emptied before the same names are used again, because MaterialWith
    // overwrites the storage that the old material entry refers to.
    AssetRegistryTest_Reset();
    Rom("vcs/frame", VcsTest_Assemble(kBackgroundFrame));
    MaterialWith("mc/vcs_3d", {0, 13});
    GiveImageTexture(&m_images[1], true);
    void *const view = m_images[1].texture.basemap;
    // Taken after the image has its texture, so an equal count after the start means that nothing
    // was created in addition.
    const int live = D3D11Null_LiveObjectCount();
    Command("vcs_start vcs/frame 1");
    ASSERT_NE(VCS_GetMachine(), nullptr);
    EXPECT_EQ(m_images[1].texture.basemap, view) << "an already writable texture stays";
    EXPECT_EQ(D3D11Null_LiveObjectCount(), live);
    EXPECT_EQ(m_images[0].texture.basemap, nullptr) << "the other entry is not the framebuffer";
    m_clock.Advance(17); // one frame due
    VCS_RunFrames();
    // Row 3 is the last of the image, so the frame has to reach the bottom to pass.
    EXPECT_EQ(PixelOf(m_images[1], 0, 3), VCS_TIA_PaletteColour(0x1E));
}

TEST_F(VcsRendererDeviceTest, FailedDeviceCallIsFatal)
{
    CreateDevice();
    MaterialWith("vcs_1", {0});
    // More than the device can hold: its texture creation fails for want of memory.
    m_images[0].width = 8192;
    // 8192 * 4096 pixels of 4 bytes are 128 MiB. Both sides are within the Direct3D 11 limit of
    // 16384, so the failure is one of memory and not of invalid dimensions.
    m_images[0].height = 4096;
    Rom("vcs/frame", VcsTest_Assemble(kBackgroundFrame));
    EnginePrintCapture quiet;
    EXPECT_TRUE(EngineEnv_Raises([] { VCS_Start(0, "vcs/frame", 0); }));
    EXPECT_NE(strstr(com_errorMessage, "vcs/vcs_hooks"), nullptr) << com_errorMessage;
    EXPECT_NE(strstr(com_errorMessage,
                     "dx.device->CreateTexture2D(&desc, 0, &map) failed: E_OUTOFMEMORY: Ran out of memory"),
              nullptr)
        << com_errorMessage;
    EXPECT_EQ(VCS_GetMachine(), nullptr);
    // The image is left without a view, so TearDown has nothing to release for it, and its live
    // count would expose any object left over from the failed start.
    EXPECT_EQ(m_images[0].texture.basemap, nullptr);
    // The lock was let go on the way out.
    EXPECT_TRUE(Sys_TryEnterCriticalSection(CRITSECT_VCS));
    // A successful try has taken the lock, so it must be given back before TearDown stops the
    // host.
    Sys_LeaveCriticalSection(CRITSECT_VCS);
}

} // namespace
