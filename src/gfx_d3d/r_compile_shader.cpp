/*
 * Turns shader source names into registered device shaders. Registration probes a name hash table
 * and on a miss assembles one flat text from fixed definitions, the source file and its
 * recursively expanded includes, compiles it, keeps the bytecode with its name on the hunk and
 * creates the device object. While the text grows, the builder records the output line at which
 * each source file starts or resumes, and compiler messages are mapped back through those records.
 * The tables, counts and include cache are shared statics pointing into hunk memory, so they have
 * to be emptied together when that memory is cleared.
 */
#include "gfx_d3d/r_compile_shader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/files.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"

namespace {

// Open-addressed by name hash. A null slot ends the probing in ShaderSlot, so clearing one entry
// alone could hide another stored further along the same probe run.
MtlVertexShader *s_vertexShaders[VERTEX_SHADER_HASH_SIZE];
// Filled slots of the table above. Registration stops at one below the table size (5119 of 5120),
// so a null slot always remains to end a probe.
int s_vertexShaderCount;
MtlPixelShader *s_pixelShaders[PIXEL_SHADER_HASH_SIZE];
int s_pixelShaderCount;
// The device shaders by slot, kept off the hunk so that they can be released after it is cleared.
ID3D11DeviceChild *s_vertexDevice[VERTEX_SHADER_HASH_SIZE];
// Shares its slot index with s_pixelShaders. A slot stays null when the record was registered
// without an active renderer.
ID3D11DeviceChild *s_pixelDevice[PIXEL_SHADER_HASH_SIZE];
// Kept sorted by name, ignoring case, because FindInclude does a binary search over the first
// s_includeCount entries.
ShaderIncludeEntry s_includes[R_SHADER_INCLUDE_CACHE_SIZE];
int s_includeCount;

// ---- the text builder ----

void AppendText(ShaderTextBuilder *b, const char *text, int length)
{
    // Once set, the flag drops every later append, so the text can't continue after a hole left by
    // a piece that did not fit.
    if (b->overflowed)
        return;
    // The comparison is >= to keep one byte for the terminator: with a capacity of 1048576, used
    // reaches at most 1048575, which is still a valid index.
    if (b->used + length >= b->capacity) {
        Com_PrintError(CON_CHANNEL_GFX, "Shader text overflowed. You may need to increase R_SHADER_TEXT_SIZE_LIMIT.\n");
        b->overflowed = true;
        return;
    }
    memcpy(b->buffer + b->used, text, static_cast<size_t>(length));
    b->used += length;
    // All text enters the buffer through this function, so counting newlines here keeps the line
    // number equal to the one the compiler will count.
    for (int i = 0; i < length; ++i)
        b->line += text[i] == '\n';
}

void AppendString(ShaderTextBuilder *b, const char *text)
{
    AppendText(b, text, static_cast<int>(strlen(text)));
}

void AppendChar(ShaderTextBuilder *b, char c)
{
    if (b->overflowed) {
        Com_PrintError(CON_CHANNEL_GFX, "Shader text overflowed. You may need to increase R_SHADER_TEXT_SIZE_LIMIT.\n");
        return;
    }
    AppendText(b, &c, 1);
}

// Notes that from the current output line on, the text comes from the named file, beginning at
// sourceLine. The main file takes one record and an include two, one on entry and one on return,
// so 192 records cover the main file and 95 completed includes (1 + 2 * 95 = 191). When the table
// is full the assembly goes on without the record.
void AddFileRecord(ShaderTextBuilder *b, const char *name, int sourceLine)
{
    if (b->fileCount >= R_SHADER_MAX_INCLUDE_FILES) {
        Com_PrintError(CON_CHANNEL_GFX, "Max shader include files exceeded.  Increase R_SHADER_MAX_INCLUDE_FILES.\n");
        return;
    }
    ShaderTextFile &file = b->files[b->fileCount++];
    file.sourceLine = sourceLine;
    file.outputLine = b->line;
    I_strlcpy(file.name, name, sizeof(file.name));
}

void AppendDefinitions(ShaderTextBuilder *b, bool vertexShader)
{
    // The renaming macros replace whole tokens only: view becomes viewMatrix, while viewInverse
    // and viewProj are separate tokens with their own mapping.
    static const char *const kHead[] = {
        "#define REBUILD_BUMP 1\n",
        "#define SET_TARGET 1\n",
        "#define viewProj\t\t\t\tviewProjectionMatrix\n",
        "#define worldIT  \t\t\t\tworldMatrix\n",
        "#define world\t\t\t\t\tworldMatrix\n",
        "#define view \t\t\t\t\tviewMatrix\n",
        "#define viewInverse  \t\t\tinverseViewMatrix\n",
        "#define Projection  \t\t\tprojectionMatrix\n",
        "#define PC\n",
        "#define NGL_PC 1\n",
        "#define CONFIG_RELATIVE_WORLD  1\n",
        "#define REVERSED_CLIP_DEPTH 1\n",
    };
    static const char *const kTail[] = {
        "#define USE_QUANTIZED_MODEL_VERTICES 0\n",
        "#define USE_QUANTIZED_WORLD_VERTICES 0\n",
        "#define GFX_HDR_SCALED_RGB 0\n",
        "#define GFX_HDR_RGBD 1\n",
        "#define LIGHTMAP_HDR_ENCODING GFX_HDR_RGBD\n",
        "#define LIGHTGRID_HDR_ENCODING GFX_HDR_SCALED_RGB\n",
        "#define REFLECTION_PROBE_HDR_ENCODING GFX_HDR_RGBD\n",
        "#define COMPRESSED_REFLECTION_PROBES 1\n",
    };
    static const char *const kBasis[] = {
        "#define GFX_BASIS_AHD 0\n",
        "#define GFX_BASIS_HL2 1\n",
        "#define LIGHTMAP_BASIS_ENCODING GFX_BASIS_AHD\n",
        "#define PACKED_PRIMARY_IN_SECONDARY_LIGHTMAP 1\n",
    };
    char line[128];
    for (const char *text : kHead)
        AppendString(b, text);
    I_snprintf(line, sizeof(line), "#define SHADER_CACHE_VERSION %d\n", 3);
    AppendString(b, line);
    AppendString(b, vertexShader ? "#define IS_VERTEX_SHADER 1\n" : "#define IS_VERTEX_SHADER 0\n");
    AppendString(b, vertexShader ? "#define IS_PIXEL_SHADER 0\n" : "#define IS_PIXEL_SHADER 1\n");
    for (const char *text : kTail)
        AppendString(b, text);
    // %f prints six decimals, so the macro's value reads 32.000000h, a half-precision literal in
    // HLSL.
    I_snprintf(line, sizeof(line), "#define MAX_HDR_VALUE_SCALED_RGB %fh\n", 32.0);
    AppendString(b, line);
    I_snprintf(line, sizeof(line), "#define MAX_HDR_VALUE_RGBD %fh\n", 100.0);
    AppendString(b, line);
    for (const char *text : kBasis)
        AppendString(b, text);
    I_snprintf(line, sizeof(line), "#define SHADER_DEBUG_FEATURES %d\n", 0);
    AppendString(b, line);
    I_snprintf(line, sizeof(line), "#define CIN_EXPORT %d\n", 0);
    AppendString(b, line);
    I_snprintf(line, sizeof(line), "#define MULTIPLAYER_BUILD %d\n", 0);
    AppendString(b, line);
    I_snprintf(line, sizeof(line), "#define ZOMBIES_BUILD %d\n", 0);
    AppendString(b, line);
}

// ---- the include cache ----

bool IncludeLess(const ShaderIncludeEntry &a, const ShaderIncludeEntry &b)
{
    // Must order names the same way FindInclude compares them; a case-sensitive order here would
    // make the binary search miss entries.
    return I_stricmp(a.name, b.name) < 0;
}

const ShaderIncludeEntry *FindInclude(const char *name)
{
    const ShaderIncludeEntry key = {name, nullptr, 0};
    const ShaderIncludeEntry *begin = s_includes;
    const ShaderIncludeEntry *end = s_includes + s_includeCount;
    // lower_bound gives the first entry not less than the name, which may be a different name or
    // the end, hence the equality test on the next line.
    const ShaderIncludeEntry *it = std::lower_bound(begin, end, key, IncludeLess);
    return it != end && !I_stricmp(it->name, name) ? it : nullptr;
}

// Returns the cached text or reads the file into the cache, so an include shared by many shaders
// is read once until the cache is reset. The returned entry pointer holds only until the next
// load, because sorting moves the entries; the strings they point to stay in place.
const ShaderIncludeEntry *LoadInclude(const char *name)
{
    if (const ShaderIncludeEntry *entry = FindInclude(name))
        return entry;
    if (s_includeCount >= R_SHADER_INCLUDE_CACHE_SIZE) {
        Com_PrintError(CON_CHANNEL_GFX, "Didn't preload shader file '%s'\n", name);
        return nullptr;
    }
    ShaderIncludeEntry entry;
    // The prefix is empty because the name already carries its folder, such as "lib/".
    if (!Material_PreLoadSingleShaderText("", name, &entry)) {
        Com_PrintError(CON_CHANNEL_GFX, "Didn't preload shader file '%s'\n", name);
        return nullptr;
    }
    s_includes[s_includeCount++] = entry;
    std::sort(s_includes, s_includes + s_includeCount, IncludeLess);
    // The sort may have moved the new entry anywhere, so its address has to be looked up again.
    return FindInclude(name);
}

// Declared early because ExpandText and ExpandInclude call each other, one level of recursion for
// each nested include.
bool ExpandText(ShaderTextBuilder *b, const char *fileName, const char *text, bool nested);

// The including file's line at the output position: its last record plus the lines since.
int CurrentSourceLine(const ShaderTextBuilder *b)
{
    if (!b->fileCount)
        return 1;
    const ShaderTextFile &last = b->files[b->fileCount - 1];
    return last.sourceLine + (b->line - last.outputLine);
}

// At "#include" (p at the first character after it): expands the named file; *p ends past the
// include's line.
bool ExpandInclude(ShaderTextBuilder *b, const char *fileName, const char **p, bool nested)
{
    // Works on a copy, so the caller's position moves only when the whole include succeeded.
    const char *q = *p;
    while (*q == ' ' || *q == '\t')
        ++q;
    if (*q != '"')
        Com_Error(ERR_DROP, "Found '%c' instead of '\"' in #include for shader %s\n", *q ? *q : ' ', b->shaderName);
    const char *nameStart = ++q;
    // Stops at the line's end as well, so a missing closing quote can't swallow the lines that
    // follow.
    while (*q && *q != '"' && *q != '\n')
        ++q;
    if (*q != '"')
        Com_Error(ERR_DROP, "Missing ending '\"' in #include for shader %s\n", b->shaderName);
    char name[64];
    const int length = static_cast<int>(q - nameStart);
    // Inside an included file, names are taken relative to lib/ unless they already begin with it
    // in any case: a nested "a.h" becomes "lib/a.h". In the main file the name is used as written.
    const bool addLib = nested && I_strnicmp(nameStart, "lib/", 4);
    // The prefix and the terminator count against the 64 bytes: with the prefix added, a name of
    // 59 characters fits (4 + 59 = 63) and one of 60 is refused.
    if (length + (addLib ? 4 : 0) >= static_cast<int>(sizeof(name))) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: include name too long in %s\n", fileName);
        return false;
    }
    I_snprintf(name, sizeof(name), "%s%.*s", addLib ? "lib/" : "", length, nameStart);
    // Looks only at the includes open at this moment. Including the same file twice in a row is no
    // cycle and simply expands it twice.
    for (int i = 0; i < b->depth; ++i) {
        if (!I_stricmp(b->expanding[i], name)) {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: shader include '%s' includes itself (from %s)\n", name, fileName);
            return false;
        }
    }
    // Guards the write to expanding below, whose valid indices are 0 to 31.
    if (b->depth >= R_SHADER_MAX_INCLUDE_DEPTH) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: shader includes nest deeper than %i at '%s'\n",
                       R_SHADER_MAX_INCLUDE_DEPTH, name);
        return false;
    }
    // Has to be read before the include's record is added, because CurrentSourceLine goes by the
    // last record.
    const int resumeLine = CurrentSourceLine(b);
    AddFileRecord(b, name, 1);
    const ShaderIncludeEntry *include = LoadInclude(name);
    if (!include)
        return false;
    // Takes the entry's own string rather than the entry, since loading a nested include can
    // reorder the cache while this one is still being expanded.
    b->expanding[b->depth++] = include->name;
    const bool ok = ExpandText(b, include->name, include->text, true);
    --b->depth;
    if (!ok)
        return false;
    AddFileRecord(b, fileName, resumeLine);
    AppendChar(b, '\n');
    // Whatever follows the closing quote on the directive's line is dropped, since its newline has
    // already been written.
    while (*q && *q != '\n')
        ++q;
    *p = *q ? q + 1 : q;
    return true;
}

// Copies the text in one pass, removing comments and carriage returns and expanding includes,
// while keeping the newline count equal to the source's so that line mapping works. False means
// that the builder's text is unusable.
bool ExpandText(ShaderTextBuilder *b, const char *fileName, const char *text, bool nested)
{
    const char *p = text;
    bool lineStart = true;
    while (*p) {
        if (p[0] == '/' && p[1] == '*') {
            const char *end = strstr(p + 2, "*/");
            if (!end) {
                Com_PrintError(CON_CHANNEL_GFX, "ERROR: unterminated comment in shader file %s\n", fileName);
                return false;
            }
            AppendChar(b, ' ');
            for (const char *c = p + 2; c < end; ++c) {
                if (*c == '\n')
                    AppendChar(b, '\n');
            }
            p = end + 2;
            continue;
        }
        if (p[0] == '/' && p[1] == '/') {
            // Writes the newline that ends the comment, then skips the source's own, so the line
            // is counted once.
            AppendChar(b, '\n');
            while (*p && *p != '\n')
                ++p;
            if (*p)
                ++p;
            lineStart = true;
            continue;
        }
        // Taken as a directive only when nothing but blanks or block comments precede it on the
        // line. Conditional directives are not evaluated here, so an include inside an inactive
        // #if block is loaded too and must exist.
        if (lineStart && !strncmp(p, "#include", 8) && (p[8] == ' ' || p[8] == '\t')) {
            p += 8;
            if (!ExpandInclude(b, fileName, &p, nested))
                return false;
            lineStart = true;
            continue;
        }
        // Spaces and tabs leave lineStart as it is, which lets an indented #include be recognised.
        const char c = *p++;
        if (c == '\r')
            continue;
        AppendChar(b, c);
        if (c == '\n')
            lineStart = true;
        else if (c != ' ' && c != '\t')
            lineStart = false;
    }
    // Closes a last line that lacks its newline, so the including file's text can't run on from
    // it.
    AppendChar(b, '\n');
    return !b->overflowed;
}

// Ties the temporary block to a scope, so each return path of Material_CompileShader gives it
// back.
struct TempBlock {
    void *block;
    explicit TempBlock(int size, const char *name) : block(Hunk_AllocateTempMemory(size, name)) {}
    ~TempBlock() { Hunk_FreeTempMemory(block); }
};

// Frees the file on scope exit; null data means there is nothing to free.
struct FileBuffer {
    void *data = nullptr;
    ~FileBuffer()
    {
        if (data)
            FS_FreeFile(data);
    }
};

// Linear probing from the name's hash, wrapping from the last slot to 0. Returns the slot holding
// the name or the first free one on its path, and the caller tells them apart by testing the slot;
// -1 means that every slot holds another name. The comparison is case-sensitive, unlike the
// include cache's.
template <class Shader> int ShaderSlot(Shader *const *table, int size, const char *name)
{
    int slot = static_cast<int>(R_HashRegistryName(name) % static_cast<uint32_t>(size));
    for (int tries = 0; tries < size; ++tries) {
        if (!table[slot] || !strcmp(table[slot]->name, name))
            return slot;
        slot = (slot + 1) % size;
    }
    return -1;
}

void PrintCompilerMessages(const char *name, const char *entryPoint, const char *target, const char *messages,
                           const ShaderTextBuilder *builder)
{
    // The prefixes belong to the shared parser state, so they are saved here and put back after
    // printing.
    const char *errorPrefix = Com_GetParseErrorPrefix();
    const char *warningPrefix = Com_GetParseWarningPrefix();
    Com_SetParseErrorPrefix("^1ERROR: ");
    Com_SetParseWarningPrefix("^3WARNING: ");
    int line = 0;
    const char *file = nullptr;
    // Maps only the first position in the messages; any later ones stay in the printed text as
    // output line numbers.
    Material_FileIncludeFileAndLineNumber(messages, &line, builder, &file);
    const char *format = "compiler message(s) for %s (entryPoint=\"%s\", target=\"%s\"):\n%s\n%s\n%s(%d)\n";
    // One mention of "error", in any case, makes the whole block print as an error, including
    // warnings in it.
    if (I_stristr(messages, "error"))
        Com_ParsePrintError(format, name, entryPoint, target, messages, "", file, line);
    else
        Com_ParsePrintWarning(format, name, entryPoint, target, messages, "", file, line);
    Com_SetParseErrorPrefix(errorPrefix);
    Com_SetParseWarningPrefix(warningPrefix);
}

// The two overloads let the RegisterShader template reach the right device field through the
// record's type.
ID3D11DeviceChild *DeviceObject(const MtlVertexShader *shader)
{
    return static_cast<ID3D11VertexShader *>(shader->prog.vs);
}

ID3D11DeviceChild *DeviceObject(const MtlPixelShader *shader)
{
    return static_cast<ID3D11PixelShader *>(shader->prog.ps);
}

// A shader record: the 16-byte header, the code and the name, from the hunk.
template <class Shader> Shader *AllocShader(const char *name, const ID3DBlob *code)
{
    const int size = static_cast<int>(code->GetBufferSize());
    const int nameSize = static_cast<int>(strlen(name)) + 1;
    // One block holds header, code and name. With the 16-byte header, 1000 bytes of code and the
    // name "abc", it is 16 + 1000 + 4 = 1020 bytes and the name starts at offset 1016.
    auto *shader = static_cast<Shader *>(Material_Alloc(static_cast<int>(sizeof(Shader)) + size + nameSize));
    uint8_t *program = reinterpret_cast<uint8_t *>(shader + 1);
    memcpy(program, code->GetBufferPointer(), static_cast<size_t>(size));
    char *storedName = reinterpret_cast<char *>(program + size);
    // The record keeps its own copy of the name, terminator included, so the table doesn't depend
    // on the caller's string.
    memcpy(storedName, name, static_cast<size_t>(nameSize));
    shader->name = storedName;
    shader->prog.loadDef.program = program;
    shader->prog.loadDef.programSize = static_cast<uint32_t>(size);
    return shader;
}

// Compiles and creates one shader; null on failure.
template <class Shader, class Create>
Shader *RegisterShader(Shader **table, ID3D11DeviceChild **devices, int tableSize, int *count, const char *name,
                       int version, bool vertex, Create create)
{
    const int slot = ShaderSlot(table, tableSize, name);
    // A name already registered returns at once. The version is not part of the key, so another
    // version of the same name gets the same record.
    if (slot >= 0 && table[slot])
        return table[slot];
    // Refuses the entry that would take the last free slot: with 5120 slots the 5119th shader is
    // accepted and the next one drops.
    if (slot < 0 || *count >= tableSize - 1)
        Com_Error(ERR_DROP, vertex ? "More than %i unique vertex shaders" : "More than %i unique pixel shaders",
                  tableSize - 1);
    Com_ProfileMapLoad_BeginScope(vertex ? "Load vertex shader" : "Load pixel shader");
    const char *stage = vertex ? "vs" : "ps";
    char target[16];
    I_snprintf(target, sizeof(target), "%s_4_0", stage);
    ID3DBlob *code = Material_CompileShader(name, stage, vertex ? "vs_main" : "ps_main", target, version);
    Shader *shader = nullptr;
    // Vertex shader code may be at most 65535 bytes; pixel shader code only has to be non-empty.
    if (code && code->GetBufferSize() > 0 && (!vertex || code->GetBufferSize() <= 0xFFFF)) {
        shader = AllocShader<Shader>(name, code);
        const HRESULT hr = create(shader);
        if (FAILED(hr)) {
            Com_PrintError(CON_CHANNEL_GFX,
                           vertex ? "vertex shader creation failed for %s: %s\n" : "pixel shader creation failed for %s: %s\n",
                           name, R_ErrorDescription(hr));
            // A null result leaves the slot empty, so a later request for the same name compiles
            // again.
            shader = nullptr;
        }
    } else if (code) {
        Com_PrintError(CON_CHANNEL_GFX, "%s compilation failed - %s\n", name, "bad code size");
    }
    // AllocShader has copied the bytecode into the record, so the blob is no longer needed,
    // whichever way creation went.
    if (code)
        code->Release();
    Com_ProfileMapLoad_EndScope();
    if (shader) {
        // Filled only after success, so a record found in the table has always passed its creation
        // step.
        table[slot] = shader;
        devices[slot] = DeviceObject(shader);
        ++*count;
    }
    return shader;
}

} // namespace

// The main file comes from "vorm3/shaders/" while includes are read from "shaders/". The caller's
// buffer and builder must stay alive together, since the builder points into the buffer and its
// records are needed later to map messages.
int Material_AssembleShaderText(const char *name, bool vertexShader, ShaderTextBuilder *builder, char *buffer,
                                int capacity)
{
    char path[MAX_QPATH * 2];
    I_snprintf(path, sizeof(path), "vorm3/shaders/%s", name);
    FileBuffer file;
    if (FS_ReadFile(path, &file.data) < 0) {
        // Reset so that the FileBuffer destructor doesn't try to free a file that was not read.
        file.data = nullptr;
        Com_PrintWarning(CON_CHANNEL_GFX, "Couldn't read shader '%s'\n", path);
        return -1;
    }
    // The builder is reused between shaders; wiping it clears the last run's overflow flag, file
    // records and include depth.
    std::memset(builder, 0, sizeof(*builder));
    builder->buffer = buffer;
    builder->capacity = capacity;
    builder->line = 1;
    builder->shaderName = name;
    AppendDefinitions(builder, vertexShader);
    AddFileRecord(builder, name, 1);
    const bool ok = ExpandText(builder, name, static_cast<const char *>(file.data), false);
    if (!ok || builder->overflowed)
        return -1;
    builder->buffer[builder->used] = 0;
    return builder->used;
}

ID3DBlob *Material_CompileShader(const char *name, const char *stage, const char *entryPoint, const char *target,
                                 int version)
{
    (void)version; // the target is always shader model 4.0
    TempBlock block(R_SHADER_TEXT_SIZE_LIMIT, "Material_CompileShader");
    static ShaderTextBuilder s_builder; // main thread only; the file records are large
    const int length = Material_AssembleShaderText(name, !strcmp(stage, "vs"), &s_builder,
                                                   static_cast<char *>(block.block), R_SHADER_TEXT_SIZE_LIMIT);
    // The assembly has already printed its reason by now, so nothing more is reported.
    if (length < 0)
        return nullptr;
    const uint32_t flags = D3DCOMPILE_ENABLE_BACKWARDS_COMPATIBILITY | D3DCOMPILE_SKIP_VALIDATION;
    ID3DBlob *code = nullptr;
    ID3DBlob *errors = nullptr;
    // The compiler gets no macros and no include handler, because both are already expanded into
    // the text. The length leaves out the terminator.
    const HRESULT hr = D3DCompile(s_builder.buffer, static_cast<size_t>(length), nullptr, nullptr, nullptr, entryPoint,
                                  target, flags, 0, &code, &errors);
    // A successful compile can also return messages, namely warnings, so they are printed before
    // the result is examined.
    if (errors) {
        std::string messages(static_cast<const char *>(errors->GetBufferPointer()), errors->GetBufferSize());
        PrintCompilerMessages(name, entryPoint, target, messages.c_str(), &s_builder);
        errors->Release();
    }
    if (FAILED(hr)) {
        Com_PrintError(CON_CHANNEL_GFX, "%s compilation failed - %s\n", name, R_ErrorDescription(hr));
        if (code)
            code->Release();
        return nullptr;
    }
    if (!code)
        Com_PrintError(CON_CHANNEL_GFX, "%s compilation failed - NULL shader\n", name);
    return code;
}

bool Material_PreLoadSingleShaderText(const char *prefix, const char *path, ShaderIncludeEntry *entry)
{
    char name[64];
    if (I_snprintf(name, sizeof(name), "shaders/%s%s", prefix, path) < 0)
        return false;
    fileHandle_t handle;
    const int size = FS_FOpenFileReadCurrentThread(name, &handle);
    if (size < 0)
        return false;
    // The stored name leaves out "shaders/", so it equals the name that include lookups use. Hunk
    // memory is taken only after the file has opened, so a missing file costs none.
    const int nameSize = static_cast<int>(strlen(prefix) + strlen(path)) + 1;
    char *storedName = static_cast<char *>(
        Hunk_AllocAlign(nameSize, 1, "Material_PreLoadSingleShaderText", TRACK_RENDERER_MISC));
    I_snprintf(storedName, nameSize, "%s%s", prefix, path);
    char *text =
        static_cast<char *>(Hunk_AllocAlign(size + 1, 1, "Material_PreLoadSingleShaderText", TRACK_RENDERER_MISC));
    const int read = FS_Read(text, size, handle);
    FS_FCloseFile(handle);
    // The terminator goes after the bytes actually read, so a failed read yields an empty text
    // rather than leftover memory.
    text[read > 0 ? read : 0] = 0;
    entry->name = storedName;
    entry->text = text;
    entry->size = read > 0 ? read : 0;
    return true;
}

void Material_FileIncludeFileAndLineNumber(const char *message, int *line, const ShaderTextBuilder *builder,
                                           const char **fileName)
{
    const char *paren = strchr(message, '(');
    int column;
    // Accepts "(12,5)" and "(12)". A column range like "(12,5-9)" passes too, because sscanf
    // counts only the converted numbers.
    if (!paren || !builder->fileCount ||
        (sscanf(paren, "(%d,%d)", line, &column) != 2 && sscanf(paren, "(%d)", line) != 1)) {
        *fileName = "Message format changed.  Update Material_FileIncludeFileAndLineNumber.";
        *line = 0;
        return;
    }
    int index = 0;
    // Records are in output order, so this finds the last one starting at or before the line. When
    // two start on the same line, the later one wins.
    while (index + 1 < builder->fileCount && *line >= builder->files[index + 1].outputLine)
        ++index;
    const ShaderTextFile &file = builder->files[index];
    *fileName = file.name;
    if (*line >= file.outputLine)
        *line = *line - file.outputLine + file.sourceLine;
}

MtlVertexShader *Material_RegisterVertexShader(const char *name, int version)
{
    Material_DropReleasedRecords();
    return RegisterShader(s_vertexShaders, s_vertexDevice, VERTEX_SHADER_HASH_SIZE, &s_vertexShaderCount, name, version, true,
                          [](MtlVertexShader *shader) -> HRESULT {
                              // Without an active renderer the shader still counts as created: the
                              // record keeps its bytecode and a null device object.
                              shader->prog.vs = nullptr;
                              if (!R_LoadForRendererActive())
                                  return S_OK;
                              ID3D11VertexShader *created = nullptr;
                              const HRESULT hr = dx.device->CreateVertexShader(
                                  shader->prog.loadDef.program, shader->prog.loadDef.programSize, nullptr, &created);
                              shader->prog.vs = created;
                              R_SetDebugObjectName(created, shader->name);
                              return hr;
                          });
}

MtlPixelShader *Material_RegisterPixelShader(const char *name, int version)
{
    Material_DropReleasedRecords();
    return RegisterShader(s_pixelShaders, s_pixelDevice, PIXEL_SHADER_HASH_SIZE, &s_pixelShaderCount, name, version, false,
                          [](MtlPixelShader *shader) -> HRESULT {
                              // Same rule as for vertex shaders: no active renderer means a
                              // registered record without a device object.
                              shader->prog.ps = nullptr;
                              if (!R_LoadForRendererActive())
                                  return S_OK;
                              ID3D11PixelShader *created = nullptr;
                              const HRESULT hr = dx.device->CreatePixelShader(
                                  shader->prog.loadDef.program, shader->prog.loadDef.programSize, nullptr, &created);
                              shader->prog.ps = created;
                              R_SetDebugObjectName(created, shader->name);
                              return hr;
                          });
}

static void ReleaseDevices(ID3D11DeviceChild **devices, int count)
{
    // Entries are scattered by hash, so the whole table is walked rather than the number of
    // registered shaders.
    for (int i = 0; i < count; ++i) {
        if (devices[i])
            devices[i]->Release();
        devices[i] = nullptr;
    }
}

void Material_ResetShaders()
{
    ReleaseDevices(s_vertexDevice, VERTEX_SHADER_HASH_SIZE);
    ReleaseDevices(s_pixelDevice, PIXEL_SHADER_HASH_SIZE);
    std::memset(s_vertexShaders, 0, sizeof(s_vertexShaders));
    std::memset(s_pixelShaders, 0, sizeof(s_pixelShaders));
    s_vertexShaderCount = 0;
    s_pixelShaderCount = 0;
    // Lookups read only the first s_includeCount entries, so resetting the count is enough to
    // empty the cache.
    s_includeCount = 0;
}
