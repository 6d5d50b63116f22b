#include "ui/ui_heatmap.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ddl/livestorage_online.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/rb_backend.h"
#include "qcommon/com_print.h"
#include "universal/com_memory.h"
#include "win32/win_critsect.h"

namespace {

bool s_built;
// The image whose wrong size was reported, so a draw each frame does not repeat the line.
const GfxImage *s_reportedImage;

// Inflates into the scratch block; the bytes written, -1 on a broken stream.
int InflatePopulation(const uint8_t *data, int size, uint8_t *scratch)
{
    z_stream stream = {};
    Z_UseZoneForZlib(&stream);
    if (inflateInit2(&stream, 15) != Z_OK)
        return -1;
    stream.next_in = const_cast<Bytef *>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = scratch;
    stream.avail_out = POPULATION_SCRATCH_SIZE;
    const int result = inflate(&stream, Z_FINISH);
    const int written = POPULATION_SCRATCH_SIZE - static_cast<int>(stream.avail_out);
    inflateEnd(&stream);
    // A full scratch block or an input that ends early keeps what was inflated.
    if (result == Z_STREAM_END || (result == Z_BUF_ERROR && (stream.avail_out == 0 || stream.avail_in == 0)))
        return written;
    return -1;
}

uint16_t CellCoordinate(int16_t hundredths, float offset, float range)
{
    const float degrees = static_cast<float>(hundredths) * 0.01f;
    return static_cast<uint16_t>(static_cast<int>((degrees + offset) / range * 1024.0f) & 0x3FF);
}

} // namespace

int UI_PopulationDecode(const uint8_t *data, int size, PopulationCell *cells, int maxCells)
{
    if (!data || size <= 0)
        return -1;
    std::vector<uint8_t> scratch(POPULATION_SCRATCH_SIZE);
    const int written = InflatePopulation(data, size, scratch.data());
    if (written < POPULATION_HEADER_SIZE)
        return -1;
    uint32_t count;
    std::memcpy(&count, scratch.data(), sizeof(count));
    const uint32_t present = static_cast<uint32_t>(written - POPULATION_HEADER_SIZE) / POPULATION_ENTRY_SIZE;
    const int entries = static_cast<int>(std::min({count, present, static_cast<uint32_t>(maxCells)}));
    for (int i = 0; i < entries; ++i) {
        const uint8_t *entry = scratch.data() + POPULATION_HEADER_SIZE + i * POPULATION_ENTRY_SIZE;
        int16_t lon, lat;
        std::memcpy(&lon, entry, 2);
        std::memcpy(&lat, entry + 2, 2);
        cells[i] = {CellCoordinate(lon, 180.0f, 360.0f), CellCoordinate(lat, 90.0f, 180.0f), entry[4]};
    }
    return entries;
}

void UI_PopulationMergeCells(PopulationCell *cells, int count)
{
    std::sort(cells, cells + count, [](const PopulationCell &a, const PopulationCell &b) {
        return a.u != b.u ? a.u < b.u : a.v < b.v;
    });
    int first = 0;
    for (int i = 1; i < count; ++i) {
        if (cells[i].u == cells[first].u && cells[i].v == cells[first].v) {
            cells[first].weight += cells[i].weight;
            cells[i].weight = 0;
        } else {
            first = i;
        }
    }
}

void UI_PopulationWriteTexels(const PopulationCell *cells, int count, uint8_t *texels, int rowPitch)
{
    // The mean and sample deviation over the distinct cells (the first of each run after the merge).
    double sum = 0.0;
    int distinct = 0;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || cells[i].u != cells[i - 1].u || cells[i].v != cells[i - 1].v) {
            sum += cells[i].weight;
            ++distinct;
        }
    }
    const double mean = distinct ? sum / distinct : 0.0;
    double squares = 0.0;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || cells[i].u != cells[i - 1].u || cells[i].v != cells[i - 1].v)
            squares += (cells[i].weight - mean) * (cells[i].weight - mean);
    }
    const double deviation = distinct >= 2 ? std::sqrt(squares / (distinct - 1)) : 0.0;
    for (int i = 0; i < count; ++i) {
        if (cells[i].weight == 0)
            continue;
        // Fewer than two cells or no spread at all: every cell sits at the mean.
        const double z = deviation > 0.0 ? std::clamp((cells[i].weight - mean) / deviation, -1.0, 1.0) : 0.0;
        const uint8_t grey = static_cast<uint8_t>(static_cast<int>(z * 63.0 + 128.0) & 0xFF);
        uint8_t *texel = texels + static_cast<size_t>(HEATMAP_SIZE - 1 - cells[i].v) * rowPitch + cells[i].u * 4;
        std::memset(texel, grey, 4);
    }
}

namespace {

bool IsDynamic(GfxImage *image)
{
    D3D11_TEXTURE2D_DESC desc;
    return R_ImageTextureDesc(image, &desc) && desc.Usage == D3D11_USAGE_DYNAMIC &&
           desc.CPUAccessFlags == D3D11_CPU_ACCESS_WRITE;
}

// Replaces the image's texture by a CPU-writable one of the map's size.
bool MakeDynamic(GfxImage *image)
{
    ID3D11Texture2D *texture = nullptr;
    if (FAILED(R_CreateDynamicRgbaTexture(HEATMAP_SIZE, HEATMAP_SIZE, &texture)) || !texture)
        return false;
    ID3D11ShaderResourceView *view = nullptr;
    const HRESULT hr = R_CreateRgbaTextureView(texture, &view);
    texture->Release();
    if (FAILED(hr) || !view)
        return false;
    Image_Release(image);
    image->texture.basemap = view;
    Image_NoteRegistryView(image);
    return true;
}

// The heat-map image when it is there and of the map's size.
GfxImage *HeatMapImage()
{
    GfxImage *image = Image_FindExisting("playlistpop");
    if (!image || !image->texture.basemap)
        return nullptr;
    if (image->width != HEATMAP_SIZE || image->height != HEATMAP_SIZE) {
        if (s_reportedImage != image)
            Com_PrintWarning(CON_CHANNEL_UI, "The population heat map image is %ix%i, not %ix%i; no heat map.\n",
                             image->width, image->height, HEATMAP_SIZE, HEATMAP_SIZE);
        s_reportedImage = image;
        return nullptr;
    }
    return image;
}

// Clears the mapped texture and draws the population into it; false when the list is broken.
bool FillTexels(uint8_t *texels, int rowPitch)
{
    for (int row = 0; row < HEATMAP_SIZE; ++row)
        std::memset(texels + static_cast<size_t>(row) * rowPitch, 0, HEATMAP_SIZE * 4);
    int size = 0;
    const uint8_t *data = LiveStorage_GetPopulationData(&size);
    std::vector<PopulationCell> cells(POPULATION_MAX_CELLS);
    const int count = UI_PopulationDecode(data, size, cells.data(), POPULATION_MAX_CELLS);
    if (count < 0)
        return false;
    UI_PopulationMergeCells(cells.data(), count);
    UI_PopulationWriteTexels(cells.data(), count, texels, rowPitch);
    return true;
}

} // namespace

bool UI_BuildPopulationHeatMap()
{
    if (s_built) {
        // Looked up again at each draw, so the renderer never keeps an image its zone took away.
        menuHeatMapImage = HeatMapImage();
        return true;
    }
    GfxImage *image = HeatMapImage();
    if (!image || !dx.device || !dx.context)
        return false;
    if (!IsDynamic(image) && !MakeDynamic(image))
        return false;
    ID3D11Texture2D *texture = R_ImageTexture2D(image);
    if (!texture)
        return false;
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    bool filled = false;
    if (!FAILED(dx.context->Map(texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)) && mapped.pData &&
        mapped.RowPitch >= HEATMAP_SIZE * 4) {
        filled = FillTexels(static_cast<uint8_t *>(mapped.pData), static_cast<int>(mapped.RowPitch));
        dx.context->Unmap(texture, 0);
    }
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    texture->Release();
    s_built = filled;
    // The renderer's heat-map sampler shows the map once it is built.
    menuHeatMapImage = filled ? image : nullptr;
    return s_built;
}

bool UI_IsPopulationHeatMapBuilt()
{
    return s_built;
}

void UI_ResetPopulationHeatMap()
{
    s_built = false;
    s_reportedImage = nullptr;
    menuHeatMapImage = nullptr;
}
