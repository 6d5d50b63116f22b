// Render commands of the 2-D list as the front end writes them from outside text and geometry:
// each part of the input is one command (a byte choosing its kind, its window byte, then its
// payload), with the pointer fields set to a font, materials and an image of the fixture. The
// list is executed in the main pass and in UI window 3's pass over the null device.
#include <cstring>

#include "fuzz_backend.h"
#include "fuzz_harness.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_draw2d.h"
#include "gfx_d3d/rb_fonticon.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_text.h"
#include "support/rb_material_builder.h"

namespace {

const int kIds[] = {RC_DRAW_TEXT_2D,    RC_DRAW_TEXT_3D,     RC_DRAW_POINTS,       RC_DRAW_LINES,
                    RC_DRAW_UI_QUADS,   RC_DRAW_UI_QUADS_REPLACE_IMAGE, RC_DRAW_UI_TRIANGLES,
                    RC_DRAW_TRIANGLES,  RC_DRAW_EMBLEM_LAYER, RC_STRETCH_COMPOSITE};
constexpr int kIdCount = sizeof(kIds) / sizeof(kIds[0]);

RbMaterialBuilder *s_white;
RbMaterialBuilder *s_fontMaterial;
RbMaterialBuilder *s_glowMaterial;
Material *s_material;
Glyph s_glyphs[120];
Font s_font;
GfxImage s_image;
GfxBackEndData s_data;
FontIconEntry s_iconEntry;
FontIcon s_icons;
GfxViewParms s_view;

template <class T> void SetPointer(FuzzBytes &payload, size_t offset, T *value)
{
    if (payload.size() >= offset + sizeof(value))
        std::memcpy(&payload[offset], &value, sizeof(value));
}

// Puts the fixture's objects where a command kind keeps pointers.
void PatchPointers(int id, FuzzBytes &payload)
{
    switch (id) {
    case RC_DRAW_TEXT_2D:
        SetPointer(payload, offsetof(GfxCmdDrawText2D, font), &s_font);
        SetPointer(payload, offsetof(GfxCmdDrawText2D, fxMaterial), s_material);
        SetPointer(payload, offsetof(GfxCmdDrawText2D, fxMaterialGlow), s_material);
        break;
    case RC_DRAW_TEXT_3D:
        SetPointer(payload, offsetof(GfxCmdDrawText3D, font), &s_font);
        break;
    case RC_DRAW_UI_QUADS_REPLACE_IMAGE:
        SetPointer(payload, offsetof(GfxCmdDrawUIQuadsReplaceImage, replacement), s_material);
        SetPointer(payload, 0, s_material);
        break;
    case RC_DRAW_EMBLEM_LAYER:
        SetPointer(payload, offsetof(GfxCmdDrawEmblemLayer, image), &s_image);
        SetPointer(payload, 0, s_material);
        break;
    case RC_STRETCH_COMPOSITE:
        SetPointer(payload, 0, &s_image);
        break;
    case RC_DRAW_UI_QUADS:
    case RC_DRAW_UI_TRIANGLES:
    case RC_DRAW_TRIANGLES:
        SetPointer(payload, 0, s_material);
        break;
    default:
        break;
    }
}

FuzzBytes Command(int kind, uint8_t window, const void *payload, size_t size)
{
    FuzzBytes part(2 + size);
    part[0] = static_cast<uint8_t>(kind);
    part[1] = window;
    std::memcpy(part.data() + 2, payload, size);
    return part;
}

} // namespace

void Fuzz_Init()
{
    Fuzz_StartNullBackEnd(&s_data);
    // Materials found by the names the back end draws with.
    for (const char *name : {"white", "$point", "$line", "$line_nodepth", "composite_result", "$default"}) {
        auto *builder = new RbMaterialBuilder(name);
        Material *material = builder->Technique(2).Pass(0x18000000, 0).Build();
        int slot = 0;
        if (!Material_FindHashIndex(name, &slot))
            Material_AddToHash(material, slot);
        if (!s_white)
            s_white = builder;
    }
    s_fontMaterial = new RbMaterialBuilder("fonts/fuzz");
    s_glowMaterial = new RbMaterialBuilder("fonts/fuzz_glow");
    s_material = s_white->Build();
    for (int i = 0; i < 120; ++i) {
        Glyph &g = s_glyphs[i];
        g.letter = static_cast<uint16_t>(i < 96 ? 32 + i : 160 + 16 * (i - 96));
        g.dx = g.pixelWidth = static_cast<uint8_t>(4 + i % 5);
        g.pixelHeight = 10;
        g.x0 = static_cast<int8_t>(i % 3 - 1);
        g.y0 = -8;
        g.s1 = g.t1 = 1.0f;
    }
    static KerningPair kerning[2] = {{'A', 'V', -2}, {'V', 'A', -1}};
    // The kerning count names the last pair.
    s_font = {"fonts/fuzz", 12, 0, 120, 1, s_fontMaterial->Technique(2).Pass(0x18000000, 0).Build(),
              s_glowMaterial->Technique(2).Pass(0x18000000, 0).Build(), s_glyphs, kerning};
    s_iconEntry = {"button_a", 0, s_material, 16, 1.5f, 1.0f};
    s_icons = {"icons", 1, 0, &s_iconEntry, nullptr};
    R_AddFontIconAsset(&s_icons);
    for (int i = 0; i < 4; ++i)
        s_view.viewProjectionMatrix[i][i] = 1.0f;
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    FuzzBytes list;
    for (FuzzBytes part : Fuzz_Split(data, size)) {
        if (part.size() < 2)
            continue;
        const int id = kIds[part[0] % kIdCount];
        const uint8_t window = part[1];
        FuzzBytes payload(part.begin() + 2, part.end());
        if (payload.size() > 4000)
            payload.resize(4000);
        PatchPointers(id, payload);
        const size_t bytes = (sizeof(GfxCmdHeader) + payload.size() + 3) & ~size_t(3);
        const GfxCmdHeader header = {static_cast<uint16_t>(bytes), static_cast<uint8_t>(id), window};
        const size_t at = list.size();
        list.resize(at + bytes);
        std::memcpy(&list[at], &header, sizeof(header));
        if (!payload.empty())
            std::memcpy(&list[at + sizeof(header)], payload.data(), payload.size());
    }
    const GfxCmdHeader end = {4, RC_END_OF_LIST, 0};
    const size_t at = list.size();
    list.resize(at + sizeof(end));
    std::memcpy(&list[at], &end, sizeof(end));

    s_data.dynamicVb.used = 0;
    s_data.dynamicIb.used = 0;
    RB_InitBackendCmdBufState(dx.context, &s_data);
    R_InitCmdBufSourceState(&gfxCmdBufSourceState, &gfxCmdBufInput, 0);
    gfxCmdBufSourceState.sceneDef.time = 5000;
    gfxCmdBufSourceState.viewParms3D = &s_view;
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetRenderTarget({&gfxCmdBufSourceState, &gfxCmdBufState}, R_RENDERTARGET_FRAME_BUFFER);
    R_Set2D(&gfxCmdBufSourceState);
    RB_ExecuteRenderCommandsLoop(list.data(), nullptr, static_cast<int>(list.size()));
    const int three = 3;
    R_Set2D(&gfxCmdBufSourceState);
    RB_ExecuteRenderCommandsLoop(list.data(), &three, static_cast<int>(list.size()));
    // The same list cut short, in a buffer of just those bytes: the walk never reads past it.
    const size_t cut = size ? data[0] % (list.size() + 1) : 0;
    FuzzBytes truncated(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(cut));
    truncated.shrink_to_fit();
    R_Set2D(&gfxCmdBufSourceState);
    RB_ExecuteRenderCommandsLoop(truncated.data(), nullptr, static_cast<int>(truncated.size()));
    R_ShutdownCmdBufState(&gfxCmdBufState);
    tess.indexCount = tess.vertexCount = 0;
    // The state objects made for this input go with it, as a device shutdown would take them.
    R_ReleaseStateObjectCaches();
    R_ReleaseSamplerStates();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    GfxCmdDrawText2D text = {};
    text.xScale = text.yScale = 1.0f;
    text.color = 0xFFFFFFFFu;
    text.maxChars = 64;
    text.renderFlags = TEXT_RENDERFLAG_SHADOW | TEXT_RENDERFLAG_GLOW | TEXT_RENDERFLAG_SHOW_CURSOR;
    const char line[] = "^1Red^7Back a^^b ^Bbutton_a^ ^H\x20\x20\x05white AV\n^Fflash^F";
    FuzzBytes textPayload(reinterpret_cast<const uint8_t *>(&text), reinterpret_cast<const uint8_t *>(&text + 1));
    textPayload.insert(textPayload.end(), line, line + sizeof(line));
    GfxCmdDrawText2D typed = text;
    typed.type = 1;
    typed.w = 40;
    typed.renderFlags = TEXT_RENDERFLAG_WORD_WRAP | TEXT_RENDERFLAG_SHADOW;
    typed.fxBirthTime = 4000;
    typed.fxLetterTime = 30;
    FuzzBytes typedPayload(reinterpret_cast<const uint8_t *>(&typed), reinterpret_cast<const uint8_t *>(&typed + 1));
    typedPayload.insert(typedPayload.end(), line, line + sizeof(line));
    GfxCmdDrawText2D effects = text;
    effects.renderFlags = TEXT_RENDERFLAG_FX_DECODE | TEXT_RENDERFLAG_FX_JITTER;
    effects.fxBirthTime = 4900;
    effects.fxLetterTime = 40;
    effects.fxDecayStartTime = 2000;
    effects.fxDecayDuration = 300;
    FuzzBytes effectsPayload(reinterpret_cast<const uint8_t *>(&effects),
                             reinterpret_cast<const uint8_t *>(&effects + 1));
    effectsPayload.insert(effectsPayload.end(), line, line + sizeof(line));

    struct {
        GfxCmdDrawLines header;
        GfxPointVertex ends[4];
    } lines = {{2, 2, 2}, {{{0, 0, 0}, 1}, {{10, 0, 0}, 1}, {{0, 0, 0}, 1}, {{5, 5, 5}, 1}}};
    struct {
        GfxCmdDrawUIQuads header;
        float xyz[2][4][3];
        float st[2][4][2];
        uint32_t colors[2];
    } quads = {{nullptr, 2, 3, 1}, {}, {}, {1, 2}};
    struct {
        GfxCmdDrawTriangles header;
        float xyz[3][3];
        float st[3][2];
        uint32_t color;
    } triangles = {{nullptr, 1, 0, 1}, {}, {}, 7};
    const GfxCmdStretchComposite composite = {};
    std::vector<FuzzBytes> seeds;
    seeds.push_back(Fuzz_Join({Command(0, 0, textPayload.data(), textPayload.size()),
                               Command(0, 0x83, typedPayload.data(), typedPayload.size()),
                               Command(0, 0, effectsPayload.data(), effectsPayload.size())}));
    seeds.push_back(Fuzz_Join({Command(3, 0, &lines, sizeof(lines)), Command(2, 0, &lines, sizeof(lines)),
                               Command(4, 0, &quads, sizeof(quads)), Command(4, 0, &quads, sizeof(quads)),
                               Command(7, 0x83, &triangles, sizeof(triangles)),
                               Command(9, 0, &composite, sizeof(composite))}));
    return seeds;
}
