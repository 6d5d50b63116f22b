// The stream layouts of the render assets nearly every other asset refers to: materials,
// technique sets with their techniques, passes and shaders, images with their load definitions,
// and light definitions.
#include "database/db_load.h"

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "universal/assertive.h"

// Reads render assets out of a sequential stream, turning the pointer fields of records already in
// place into usable ones. Each public Load_*Ptr hands Load_Asset the current item from the
// variables below, with a Fields function that consumes what the record leads to. These functions
// read in the order of their statements, so swapping two calls misplaces the reads after them.
// Counts come from the parent record, which is why a parent is read before its arrays. Shaders,
// declarations, state objects and images go to the renderer as soon as their own data is in.
Material **varMaterialPtr;
MaterialTechniqueSet **varMaterialTechniqueSetPtr;
GfxImage **varGfxImagePtr;
GfxLightDef **varGfxLightDefPtr;

// ---- materials --------------------------------------------------------------------------------

static void Load_MaterialTextureTable(Material *material)
{
    void **field = reinterpret_cast<void **>(&material->textureTable);
    const int count = material->textureCount;
    // False ends the work here: image references are taken from the stream only for a table that
    // this call has read.
    if (!Load_FullRecordPtr(field, 3, count, sizeof(MtlTextureEntry), DB_KIND_TEXTURE_ENTRY))
        return;
    for (int i = 0; i < count; ++i)
        Load_AssetRef(ASSET_TYPE_IMAGE, &material->textureTable[i].image);
}

static void Load_MaterialStateTable(Material *material)
{
    void **field = reinterpret_cast<void **>(&material->stateTable);
    const int count = material->stateEntryCount;
    if (!Load_FullRecordPtr(field, 7, count, sizeof(MtlStateBits), DB_KIND_STATE_BITS))
        return;
    for (int i = 0; i < count; ++i)
        Load_CreateStateObjects(&material->stateTable[i]);
}

static void Load_MaterialFields(Material *material)
{
    Load_XStringField(&material->info.name);
    // A referenced asset stored inline is loaded completely within this call, so its data lies
    // between the material's name and its texture table.
    Load_AssetRef(ASSET_TYPE_TECHNIQUE_SET, &material->techniqueSet);
    Load_MaterialTextureTable(material);
    void **constants = reinterpret_cast<void **>(&material->constantTable);
    Load_FullDataArray(constants, 15, material->constantCount, sizeof(MtlConstantEntry));
    Load_MaterialStateTable(material);
    // The companion is loaded through the same current item: the enclosing reference keeps its own.
    Material **enclosing = varMaterialPtr;
    Load_AssetRef(ASSET_TYPE_MATERIAL, &material->companionMaterial);
    // Without this, code that reads varMaterialPtr after the nested load would find the
    // companion's reference in place of the outer one.
    varMaterialPtr = enclosing;
}

// varMaterialPtr must already point at the reference to fill when this is called.
void Load_MaterialPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varMaterialPtr, Load_MaterialFields, ASSET_TYPE_MATERIAL);
}

// ---- technique sets ---------------------------------------------------------------------------

template <class Shader> static bool Load_ShaderPtr(Shader **field, DB_RecordKind kind)
{
    // Serves both shader types because each has a name and a prog.loadDef; the kind tells their
    // records apart.
    if (!Load_FullRecordPtr(reinterpret_cast<void **>(field), 3, 1, sizeof(Shader), kind))
        return false;
    Shader *shader = *field;
    Load_XStringField(&shader->name);
    GfxShaderLoadDef *loadDef = &shader->prog.loadDef;
    Load_PlainArray(reinterpret_cast<void **>(&loadDef->program), 0, static_cast<int32_t>(loadDef->programSize), 1);
    return true;
}

static void Load_ShaderArgs(MtlPass *pass)
{
    // One array holds the arguments of all three groups: 2 per prim, 1 per object and 3 rarely set
    // make 6 entries.
    const int count = pass->argCountPerPrim + pass->argCountPerObject + pass->argCountRarely;
    if (!Load_PlainArray(reinterpret_cast<void **>(&pass->args), 3, count, sizeof(MtlShaderArg)))
        return;
    for (int i = 0; i < count; ++i) {
        MtlShaderArg *arg = &pass->args[i];
        // Only literal constants lead to further data, four floats or 16 bytes. For the other
        // types the union keeps what was read with the entry.
        if (arg->type != MTL_ARG_LITERAL_VERTEX_CONST && arg->type != MTL_ARG_LITERAL_PIXEL_CONST)
            continue;
        Load_FullDataPtr(reinterpret_cast<void **>(const_cast<float **>(&arg->u.literalConst)), 3, 4 * sizeof(float));
    }
}

// A pass: its vertex shader, then its vertex declaration, then its pixel shader and arguments.
static void Load_MtlPass(MtlPass *pass)
{
    // Creation needs the program bytes, so it follows the load, and it is skipped for a shader
    // whose record was not read by this call.
    if (Load_ShaderPtr(&pass->vertexShader, DB_KIND_VERTEX_SHADER))
        Load_CreateVertexShader(&pass->vertexShader->prog.loadDef, pass->vertexShader);
    void **decl = reinterpret_cast<void **>(&pass->vertexDecl);
    // The whole pass is handed over at a point where its vertex shader is settled but pixelShader
    // and args still hold their stored values.
    if (Load_FullRecordPtr(decl, 3, 1, sizeof(MtlVertexDecl), DB_KIND_VERTEX_DECL))
        Load_CreateVertexDecls(pass);
    if (Load_ShaderPtr(&pass->pixelShader, DB_KIND_PIXEL_SHADER))
        Load_CreatePixelShader(&pass->pixelShader->prog.loadDef, pass->pixelShader);
    Load_ShaderArgs(pass);
}

// A technique: its 8 bytes, the passes right behind them, and only then its name.
static void Load_TechniquePtr(MaterialTechnique **field)
{
    void **at = reinterpret_cast<void **>(field);
    // The stored word is 0 for no technique, XFILE_PTR_FOLLOWS for data next in the stream, or
    // else an offset to a technique noted earlier, whose passes and name are not read again.
    const uint32_t code = reinterpret_cast<uint32_t>(*at);
    if (!code)
        return;
    if (code != XFILE_PTR_FOLLOWS) {
        DB_ConvertOffsetToRecords(at, DB_KIND_TECHNIQUE, MATERIAL_TECHNIQUE_HEADER);
        return;
    }
    // Only the header can be read at first, because the passCount inside it decides how many bytes
    // of passes come next.
    if (!Load_PlainPtr(at, 3, MATERIAL_TECHNIQUE_HEADER))
        return;
    MaterialTechnique *technique = *field;
    ASSERT(DB_GetStreamPos() == reinterpret_cast<uint8_t *>(technique->passArray));
    const int passBytes = DB_ArrayBytes(technique->passCount, sizeof(MtlPass));
    if (Load_Stream(true, technique->passArray, passBytes)) {
        for (int i = 0; i < technique->passCount; ++i)
            Load_MtlPass(&technique->passArray[i]);
    }
    Load_XStringField(&technique->name);
    // Later offsets to this technique are resolved against this note. It covers one block of
    // variable length, so the byte total takes the place of a count and the stride is 0.
    DB_NoteRecords(DB_KIND_TECHNIQUE, technique, MATERIAL_TECHNIQUE_HEADER + passBytes, 0);
}

static void Load_MaterialTechniqueSetFields(MaterialTechniqueSet *set)
{
    Load_XStringField(&set->name);
    // Taken by reference so that the set's own slot is updated; a slot holding 0 consumes nothing.
    for (MaterialTechnique *&technique : set->techniques)
        Load_TechniquePtr(&technique);
}

void Load_MaterialTechniqueSetPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varMaterialTechniqueSetPtr, Load_MaterialTechniqueSetFields,
               ASSET_TYPE_TECHNIQUE_SET);
}

// ---- images and light definitions -------------------------------------------------------------

// The load definition is a shared record in temporary memory: the renderer builds the image from
// it and clears the field; its alias slot keeps that value for later references.
static void Load_GfxImageLoadDefPtr(GfxImage *image)
{
    void **field = reinterpret_cast<void **>(&image->texture.loadDef);
    void **slot;
    GfxImageLoadDef *loadDef =
        static_cast<GfxImageLoadDef *>(DB_BeginAssetPtr(false, field, 3, &slot, DB_KIND_IMAGE_LOAD_DEF));
    if (!loadDef)
        return;
    // The header comes first because its resourceSize gives the number of data bytes right behind
    // it.
    if (Load_Stream(true, loadDef, GFX_IMAGE_LOAD_DEF_HEADER)) {
        ASSERT(DB_GetStreamPos() == reinterpret_cast<uint8_t *>(loadDef->data));
        Load_Stream(true, loadDef->data, DB_ArrayBytes(loadDef->resourceSize, 1));
    }
    Image_LoadFromFastFile(&image->texture.loadDef, image);
    // Has to stay behind the build call, since the field gets its final value there.
    DB_EndSharedPtr(field, slot);
}

static void Load_GfxImageFields(GfxImage *image)
{
    Load_XStringField(&image->name);
    Load_GfxImageLoadDefPtr(image);
}

void Load_GfxImagePtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varGfxImagePtr, Load_GfxImageFields, ASSET_TYPE_IMAGE);
}

static void Load_GfxLightDefFields(GfxLightDef *def)
{
    Load_XStringField(&def->name);
    Load_AssetRef(ASSET_TYPE_IMAGE, &def->attenuation.image);
}

void Load_GfxLightDefPtr(bool atStreamStart)
{
    Load_Asset(atStreamStart, varGfxLightDefPtr, Load_GfxLightDefFields, ASSET_TYPE_LIGHT_DEF);
}
