/*
 * Collects techniques, passes, arguments, textures and constants through chained calls, then Build
 * turns them into one material with its technique set. Technique opens a technique, Pass adds to
 * the latest technique and Arg to the latest pass, so they must be called in that order. The
 * finished material points into the builder's own storage and is valid only while the builder
 * lives. The static functions at the end make argument records to hand to Arg.
 */
#include "support/rb_material_builder.h"

#include <cstdlib>
#include <cstring>

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/rb_setstate.h"

// What one pass owns. It is held by pointer, so the addresses of decl, vs and ps that Build stores
// in the pass record do not change when the list of passes grows.
struct RbMaterialBuilder::PassData {
    uint32_t bits[2];
    uint32_t layoutMask;
    // Indexed by frequency: 0 per primitive, 1 per object, 2 rarely.
    std::vector<MtlShaderArg> args[3];
    MtlVertexDecl decl = {};
    MtlVertexShader vs = {};
    MtlPixelShader ps = {};
    std::vector<MtlShaderArg> packed;
};

struct RbMaterialBuilder::TechniqueData {
    int type;
    uint16_t flags;
    std::vector<std::unique_ptr<PassData>> passes;
    // Allocated by Build with calloc and given back with free in the destructor; null until then.
    MaterialTechnique *record = nullptr;
};

RbMaterialBuilder::RbMaterialBuilder(const char *name)
{
    m_material.info.name = name;
    m_set.name = name;
    // 0xFF fills the entry of every technique type; Build overwrites those of the types that were
    // added.
    std::memset(m_material.stateBitsEntry, 0xFF, sizeof(m_material.stateBitsEntry));
}

RbMaterialBuilder::~RbMaterialBuilder()
{
    for (auto &technique : m_techniques) {
        for (auto &pass : technique->passes) {
            // The pointers are null if Build never ran or ran without a device, so each is tested
            // before its release.
            if (pass->vs.prog.vs)
                static_cast<ID3D11VertexShader *>(pass->vs.prog.vs)->Release();
            if (pass->ps.prog.ps)
                static_cast<ID3D11PixelShader *>(pass->ps.prog.ps)->Release();
            for (void *layout : pass->decl.layouts) {
                if (layout)
                    static_cast<ID3D11InputLayout *>(layout)->Release();
            }
        }
        std::free(technique->record);
    }
    for (MtlStateBits &state : m_states) {
        if (state.blendState)
            static_cast<ID3D11BlendState *>(state.blendState)->Release();
        if (state.depthStencilState)
            static_cast<ID3D11DepthStencilState *>(state.depthStencilState)->Release();
        if (state.rasterizerState)
            static_cast<ID3D11RasterizerState *>(state.rasterizerState)->Release();
    }
}

RbMaterialBuilder &RbMaterialBuilder::Technique(int techType, uint16_t flags)
{
    auto technique = std::make_unique<TechniqueData>();
    technique->type = techType;
    technique->flags = flags;
    m_techniques.push_back(std::move(technique));
    return *this;
}

RbMaterialBuilder &RbMaterialBuilder::Pass(uint32_t stateBits0, uint32_t stateBits1, uint32_t layoutMask)
{
    auto pass = std::make_unique<PassData>();
    pass->bits[0] = stateBits0;
    pass->bits[1] = stateBits1;
    pass->layoutMask = layoutMask;
    // Needs an earlier Technique call, as back() on an empty list is undefined.
    m_techniques.back()->passes.push_back(std::move(pass));
    return *this;
}

RbMaterialBuilder &RbMaterialBuilder::Arg(int frequency, const MtlShaderArg &arg)
{
    // Needs a technique with a pass, and a frequency from 0 to 2.
    m_techniques.back()->passes.back()->args[frequency].push_back(arg);
    return *this;
}

RbMaterialBuilder &RbMaterialBuilder::Texture(uint32_t nameHash, uint8_t samplerState, GfxImage *image)
{
    MtlTextureEntry entry = {};
    entry.nameHash = nameHash;
    entry.samplerState = samplerState;
    entry.image = image;
    m_textures.push_back(entry);
    return *this;
}

RbMaterialBuilder &RbMaterialBuilder::Constant(uint32_t nameHash, float x, float y, float z, float w)
{
    MtlConstantEntry entry = {};
    entry.nameHash = nameHash;
    entry.literal[0] = x;
    entry.literal[1] = y;
    entry.literal[2] = z;
    entry.literal[3] = w;
    m_constants.push_back(entry);
    return *this;
}

Material *RbMaterialBuilder::Build()
{
    // A repeated call returns the same material and creates no second set of device objects;
    // anything added after the first call is not taken up.
    if (m_built)
        return &m_material;
    m_built = true;
    static const uint8_t kProgram[4] = {1, 2, 3, 4};
    static const D3D11_INPUT_ELEMENT_DESC kElement = {"POSITION", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0, 0, 0};
    for (auto &technique : m_techniques) {
        // The passes sit in the same block as the header, so its size depends on their number.
        const size_t bytes = MATERIAL_TECHNIQUE_HEADER + sizeof(MtlPass) * technique->passes.size();
        technique->record = static_cast<MaterialTechnique *>(std::calloc(1, bytes));
        technique->record->name = m_material.info.name;
        technique->record->flags = technique->flags;
        technique->record->passCount = static_cast<uint16_t>(technique->passes.size());
        // Index of the technique's first state; the states of its other passes follow it. If the
        // first technique has two passes, the second technique's entry is 2.
        m_material.stateBitsEntry[technique->type] = static_cast<uint8_t>(m_states.size());
        for (size_t p = 0; p < technique->passes.size(); ++p) {
            PassData &data = *technique->passes[p];
            MtlPass &pass = technique->record->passArray[p];
            data.vs.name = "vs_builder";
            data.ps.name = "ps_builder";
            // Without a device the records are still built, but their shader, layout and state
            // pointers stay null.
            if (dx.device) {
                dx.device->CreateVertexShader(kProgram, 4, nullptr,
                                              reinterpret_cast<ID3D11VertexShader **>(&data.vs.prog.vs));
                dx.device->CreatePixelShader(kProgram, 4, nullptr,
                                             reinterpret_cast<ID3D11PixelShader **>(&data.ps.prog.ps));
                for (int type = 0; type < MTL_VERTEX_DECL_LAYOUTS; ++type) {
                    // One bit for each layout type: mask 5 creates layouts 0 and 2 and leaves the
                    // others null.
                    if (data.layoutMask & (1u << type))
                        dx.device->CreateInputLayout(&kElement, 1, kProgram, 4,
                                                     reinterpret_cast<ID3D11InputLayout **>(&data.decl.layouts[type]));
                }
            }
            // Joined in frequency order, because the pass keeps one argument array and three
            // counts. Lists of 2, 0 and 1 arguments become an array of 3, with the rarely set one
            // last.
            for (const auto &list : data.args)
                data.packed.insert(data.packed.end(), list.begin(), list.end());
            pass.vertexDecl = &data.decl;
            pass.vertexShader = &data.vs;
            pass.pixelShader = &data.ps;
            pass.argCountPerPrim = static_cast<uint8_t>(data.args[0].size());
            pass.argCountPerObject = static_cast<uint8_t>(data.args[1].size());
            pass.argCountRarely = static_cast<uint8_t>(data.args[2].size());
            pass.args = data.packed.empty() ? nullptr : data.packed.data();
            MtlStateBits state = {{data.bits[0], data.bits[1]}, nullptr, nullptr, nullptr};
            if (dx.device) {
                // Blend state comes from the first word, depth-stencil state from the second, and
                // rasterizer state from both.
                state.blendState = R_CreateBlendState(data.bits[0]);
                state.depthStencilState = R_CreateDepthStencilState(data.bits[1], 0xFF);
                state.rasterizerState = R_CreateRasterizerState(data.bits[0], data.bits[1]);
            }
            m_states.push_back(state);
        }
        m_set.techniques[technique->type] = technique->record;
    }
    // The table pointers are taken only now, since m_states grew in the loop above and its storage
    // may have moved.
    m_material.techniqueSet = &m_set;
    m_material.textureCount = static_cast<uint8_t>(m_textures.size());
    m_material.textureTable = m_textures.empty() ? nullptr : m_textures.data();
    m_material.constantCount = static_cast<uint8_t>(m_constants.size());
    m_material.constantTable = m_constants.empty() ? nullptr : m_constants.data();
    m_material.stateEntryCount = static_cast<uint8_t>(m_states.size());
    m_material.stateTable = m_states.empty() ? nullptr : m_states.data();
    return &m_material;
}

// A row is four floats, or 16 bytes, so three rows give a size of 48.
MtlShaderArg RbMaterialBuilder::CodeConst(uint16_t type, int buffer, int offset, int index, int firstRow, int rows)
{
    MtlShaderArg arg = {};
    arg.type = type;
    arg.buffer = static_cast<uint16_t>(buffer);
    arg.location = static_cast<uint16_t>(offset);
    arg.size = static_cast<uint16_t>(16 * rows);
    arg.u.codeConst = {static_cast<uint16_t>(index), static_cast<uint8_t>(firstRow), static_cast<uint8_t>(rows)};
    return arg;
}

MtlShaderArg RbMaterialBuilder::Literal(uint16_t type, int buffer, int offset, const float *value)
{
    MtlShaderArg arg = {};
    arg.type = type;
    arg.buffer = static_cast<uint16_t>(buffer);
    arg.location = static_cast<uint16_t>(offset);
    arg.size = 16;
    // Only the pointer is kept, so the four floats must outlive the argument.
    arg.u.literalConst = value;
    return arg;
}

// Carries a name hash in place of a value, and the size covers one row, as wide as the four floats
// that Constant stores.
MtlShaderArg RbMaterialBuilder::Named(uint16_t type, int buffer, int offset, uint32_t nameHash)
{
    MtlShaderArg arg = {};
    arg.type = type;
    arg.buffer = static_cast<uint16_t>(buffer);
    arg.location = static_cast<uint16_t>(offset);
    arg.size = 16;
    arg.u.nameHash = nameHash;
    return arg;
}

MtlShaderArg RbMaterialBuilder::Sampler(uint16_t type, int textureSlot, int samplerSlot, uint32_t source)
{
    MtlShaderArg arg = {};
    arg.type = type;
    // Both slots share the field, texture in the low byte and sampler above it: texture 2 with
    // sampler 3 gives 0x0302. A texture slot over 255 would run into the sampler's bits.
    arg.location = static_cast<uint16_t>(textureSlot | (samplerSlot << 8));
    arg.u.codeSampler = source;
    return arg;
}
