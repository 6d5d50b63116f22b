/*
 * Takes the place of the Direct3D shader compiler by handing the source text back as the compiled
 * code and reflecting on that text. ScanCompile keeps a copy in s_lastSource and puts another in a
 * blob; ScanReflect turns such a blob into a ScanReflection, whose constructor reads the text line
 * by line into buffers, resources and signatures. The view objects are made after the last line,
 * because they refer to those records in place. Both functions are reached through the kScanner
 * table, which is set as the compiler backend and taken out by setting null.
 */
#include "support/shader_scanner.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/d3d11/d3dcompiler.h"

namespace {

// Written before the #error check, so a failed compile leaves its text here too.
std::string s_lastSource;

// One declaration in a constant buffer; size covers the whole array and offset counts bytes from
// the start of the buffer.
struct Variable {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
    bool used = false;
    D3D11_SHADER_TYPE_DESC type = {};
};

struct Buffer {
    std::string name;
    std::vector<Variable> variables;
    uint32_t size = 0;
};

struct Signature {
    std::string semantic;
    uint32_t index;
};

// One sampler declaration, reported as two bindings, a texture and a sampler, that share
// bindPoint.
struct Resource {
    std::string name;
    D3D_SRV_DIMENSION dimension;
    uint32_t bindPoint;
};

class ScanType : public ID3D11ShaderReflectionType {
public:
    explicit ScanType(const D3D11_SHADER_TYPE_DESC &desc) : m_desc(desc) {}
    HRESULT GetDesc(D3D11_SHADER_TYPE_DESC *desc) override
    {
        *desc = m_desc;
        return S_OK;
    }

private:
    D3D11_SHADER_TYPE_DESC m_desc;
};

// Holds a reference to the scanned Variable, and GetDesc gives out a pointer into its name, so
// that record must neither move nor die while the view is in use.
class ScanVariable : public ID3D11ShaderReflectionVariable {
public:
    explicit ScanVariable(const Variable &variable) : m_variable(variable), m_type(variable.type) {}
    HRESULT GetDesc(D3D11_SHADER_VARIABLE_DESC *desc) override
    {
        *desc = {};
        desc->Name = m_variable.name.c_str();
        desc->StartOffset = m_variable.offset;
        desc->Size = m_variable.size;
        desc->uFlags = m_variable.used ? static_cast<UINT>(D3D_SVF_USED) : 0u;
        return S_OK;
    }
    ID3D11ShaderReflectionType *GetType() override { return &m_type; }

private:
    const Variable &m_variable;
    ScanType m_type;
};

class ScanBuffer : public ID3D11ShaderReflectionConstantBuffer {
public:
    explicit ScanBuffer(const Buffer &buffer) : m_buffer(buffer)
    {
        for (const Variable &variable : buffer.variables)
            m_variables.push_back(std::make_unique<ScanVariable>(variable));
    }
    HRESULT GetDesc(D3D11_SHADER_BUFFER_DESC *desc) override
    {
        *desc = {};
        desc->Name = m_buffer.name.c_str();
        desc->Variables = static_cast<uint32_t>(m_buffer.variables.size());
        desc->Size = m_buffer.size;
        return S_OK;
    }
    // An index past the end gives null, so callers have to stop at the Variables count from
    // GetDesc.
    ID3D11ShaderReflectionVariable *GetVariableByIndex(uint32_t index) override
    {
        return index < m_variables.size() ? m_variables[index].get() : nullptr;
    }

private:
    const Buffer &m_buffer;
    std::vector<std::unique_ptr<ScanVariable>> m_variables;
};

// The cast matters: isalnum is undefined for a negative char, which bytes above 127 can be.
bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The number of times the name appears as a whole word.
int CountWord(const std::string &text, const std::string &word)
{
    int count = 0;
    // A find counts only with no word character on either side: "tint" in "tint tintScale tint" is
    // found three times and counted twice.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || !IsWordChar(text[at - 1]);
        const bool after = at + word.size() >= text.size() || !IsWordChar(text[at + word.size()]);
        count += before && after;
    }
    return count;
}

// Fills in the type and the byte size of one element. For an unknown name it returns false and
// leaves *size unset, so the result has to be tested before the size is read.
bool TypeOf(const std::string &name, D3D11_SHADER_TYPE_DESC *type, uint32_t *size)
{
    *type = {};
    type->Type = D3D_SVT_FLOAT;
    type->Class = D3D_SVC_VECTOR;
    type->Rows = 1;
    if (name == "float" || name == "float1") {
        type->Class = D3D_SVC_SCALAR;
        *size = 4;
    } else if (name == "float2") {
        *size = 8;
    } else if (name == "float3") {
        *size = 12;
    } else if (name == "float4") {
        *size = 16;
    } else if (name == "float4x4") {
        type->Class = D3D_SVC_MATRIX_COLUMNS;
        type->Rows = 4;
        *size = 64;
    } else if (name == "bool") {
        type->Type = D3D_SVT_BOOL;
        type->Class = D3D_SVC_SCALAR;
        *size = 4;
    } else {
        return false;
    }
    return true;
}

class ScanReflection : public ID3D11ShaderReflection {
public:
    explicit ScanReflection(const std::string &text) : m_text(text) { Scan(); }
    HRESULT GetDesc(D3D11_SHADER_DESC *desc) override
    {
        *desc = {};
        desc->ConstantBuffers = static_cast<uint32_t>(m_buffers.size());
        desc->BoundResources = static_cast<uint32_t>(2 * m_resources.size());
        desc->InputParameters = static_cast<uint32_t>(m_inputs.size());
        desc->OutputParameters = static_cast<uint32_t>(m_outputs.size());
        return S_OK;
    }
    ID3D11ShaderReflectionConstantBuffer *GetConstantBufferByIndex(uint32_t index) override
    {
        return index < m_bufferViews.size() ? m_bufferViews[index].get() : nullptr;
    }
    // Each resource takes two indices, the even one for its texture and the odd one for its
    // sampler. With 3 resources there are 6 bindings, and index 5 gives resource 2 (5 / 2) as a
    // sampler.
    HRESULT GetResourceBindingDesc(uint32_t index, D3D11_SHADER_INPUT_BIND_DESC *desc) override
    {
        *desc = {};
        if (index >= 2 * m_resources.size())
            return E_INVALIDARG;
        const Resource &resource = m_resources[index / 2];
        desc->Name = resource.name.c_str();
        desc->Type = index % 2 ? D3D_SIT_SAMPLER : D3D_SIT_TEXTURE;
        desc->BindPoint = resource.bindPoint;
        desc->BindCount = 1;
        desc->Dimension = resource.dimension;
        return S_OK;
    }
    HRESULT GetInputParameterDesc(uint32_t index, D3D11_SIGNATURE_PARAMETER_DESC *desc) override
    {
        return Parameter(m_inputs, index, desc);
    }
    HRESULT GetOutputParameterDesc(uint32_t index, D3D11_SIGNATURE_PARAMETER_DESC *desc) override
    {
        return Parameter(m_outputs, index, desc);
    }
    // There is no reference count: the first call destroys the object, and with it the names,
    // buffer views and variable views it has handed out.
    uint32_t Release() override
    {
        delete this;
        return 0;
    }

private:
    // The declared type is not kept in a Signature, so a float2 input reports all four components
    // in its masks just as a float4 does.
    static HRESULT Parameter(const std::vector<Signature> &list, uint32_t index, D3D11_SIGNATURE_PARAMETER_DESC *desc)
    {
        *desc = {};
        if (index >= list.size())
            return E_INVALIDARG;
        desc->SemanticName = list[index].semantic.c_str();
        desc->SemanticIndex = list[index].index;
        desc->Mask = 0xF;
        desc->ReadWriteMask = 0xF;
        return S_OK;
    }

    // Finds the buffer by name or appends an empty one, so buffers are listed in order of first
    // appearance and a repeated name continues the earlier buffer. The reference holds only until
    // another buffer is appended, which may move them all.
    Buffer &CurrentBuffer(const std::string &name)
    {
        for (Buffer &buffer : m_buffers) {
            if (buffer.name == name)
                return buffer;
        }
        m_buffers.push_back({name, {}, 0});
        return m_buffers.back();
    }

    // Splits trailing digits off the semantic: "TEXCOORD3" becomes "TEXCOORD" with index 3, and
    // "POSITION" gets index 0. The test for digits also keeps stoul from being given an empty
    // string, on which it throws.
    void AddSignature(std::vector<Signature> &list, const std::string &semanticText)
    {
        size_t digits = semanticText.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(semanticText[digits - 1])))
            --digits;
        const uint32_t index = digits < semanticText.size() ? static_cast<uint32_t>(std::stoul(semanticText.substr(digits))) : 0;
        list.push_back({semanticText.substr(0, digits), index});
    }

    void ScanLine(const std::string &line, std::string *bufferName)
    {
        std::string text = line;
        // Punctuation turns into blanks so that words can be split on whitespace: "float4
        // bones[3];" yields float4, bones and 3, and "in float4 pos : TEXCOORD3;" puts the
        // semantic in tokens[3].
        for (char &c : text) {
            if (c == ';' || c == '{' || c == '}' || c == ':' || c == '[' || c == ']')
                c = ' ';
        }
        std::istringstream words(text);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;)
            tokens.push_back(word);
        if (tokens.empty())
            return;
        if (tokens[0] == "cbuffer" && tokens.size() >= 2) {
            *bufferName = tokens[1];
            CurrentBuffer(*bufferName);
            return;
        }
        if (line.find('}') != std::string::npos && tokens.size() <= 1) {
            *bufferName = "$Globals";
            return;
        }
        if ((tokens[0] == "in" || tokens[0] == "out") && tokens.size() >= 4) {
            AddSignature(tokens[0] == "in" ? m_inputs : m_outputs, tokens[3]);
            return;
        }
        static const struct {
            const char *name;
            D3D_SRV_DIMENSION dimension;
        } kSamplers[] = {{"sampler1D", D3D_SRV_DIMENSION_TEXTURE1D},
                         {"sampler2D", D3D_SRV_DIMENSION_TEXTURE2D},
                         {"sampler3D", D3D_SRV_DIMENSION_TEXTURE3D},
                         {"samplerCUBE", D3D_SRV_DIMENSION_TEXTURECUBE}};
        for (const auto &sampler : kSamplers) {
            if (tokens[0] == sampler.name && tokens.size() >= 2) {
                // The declaration itself is one appearance, so more than one means the sampler is
                // used. Unused samplers are left out and take no bind point: with A used, B unused
                // and C used, A binds at 0 and C at 1.
                if (CountWord(m_text, tokens[1]) > 1)
                    m_resources.push_back({tokens[1], sampler.dimension, static_cast<uint32_t>(m_resources.size())});
                return;
            }
        }
        size_t at = 0;
        bool columnMajor = true;
        if (tokens[0] == "row_major" || tokens[0] == "column_major") {
            columnMajor = tokens[0] == "column_major";
            at = 1;
        }
        if (tokens.size() < at + 2)
            return;
        Variable variable;
        uint32_t size;
        // Lines that start with anything but a known type, such as statements and preprocessor
        // lines, are dropped here.
        if (!TypeOf(tokens[at], &variable.type, &size))
            return;
        // TypeOf gives every matrix as column-major, so only row_major needs a change; on scalars
        // and vectors the qualifier has no effect.
        if (variable.type.Class == D3D_SVC_MATRIX_COLUMNS && !columnMajor)
            variable.type.Class = D3D_SVC_MATRIX_ROWS;
        variable.name = tokens[at + 1];
        uint32_t elements = 1;
        // Only a third word that starts with a digit is an array length; otherwise the variable
        // stays a single element. A length of 1 is also treated as no array, with Elements 0.
        if (tokens.size() > at + 2 && std::isdigit(static_cast<unsigned char>(tokens[at + 2][0])))
            elements = static_cast<uint32_t>(std::stoul(tokens[at + 2]));
        variable.type.Elements = elements > 1 ? elements : 0;
        // Array elements take whole 16-byte registers: float[5] is 16 * 5 = 80 bytes and
        // float4x4[3] is 16 * 3 * 4 = 192, while a lone float stays 4.
        variable.size = elements > 1 ? 16 * elements * (size > 16 ? size / 16 : 1) : size;
        // Unlike an unused sampler, an unused variable stays listed and keeps its space; only the
        // flag differs.
        variable.used = CountWord(m_text, variable.name) > 1;
        Buffer &buffer = CurrentBuffer(*bufferName);
        // Rounds up to the next multiple of 16, so each variable starts a register of its own: two
        // floats land at 0 and 16, and the buffer's size is then 20.
        variable.offset = (buffer.size + 15) & ~15u;
        buffer.size = variable.offset + variable.size;
        buffer.variables.push_back(variable);
    }

    void Scan()
    {
        std::istringstream lines(m_text);
        std::string bufferName = "$Globals";
        for (std::string line; std::getline(lines, line);)
            ScanLine(line, &bufferName);
        // Must follow the whole scan: the views refer to elements of m_buffers and of their
        // variable vectors, which appending could move.
        for (const Buffer &buffer : m_buffers)
            m_bufferViews.push_back(std::make_unique<ScanBuffer>(buffer));
    }

    std::string m_text;
    std::vector<Buffer> m_buffers;
    std::vector<std::unique_ptr<ScanBuffer>> m_bufferViews;
    std::vector<Resource> m_resources;
    std::vector<Signature> m_inputs;
    std::vector<Signature> m_outputs;
};

// The blob is allocated here and handed to the caller. It gets the string's bytes without a
// terminating zero.
ID3DBlob *MakeBlob(const std::string &bytes)
{
    ID3DBlob *blob = new ID3DBlob(bytes.size());
    std::memcpy(blob->GetBufferPointer(), bytes.data(), bytes.size());
    return blob;
}

// The first line with #error at its very start ends the compile, so there is at most one message.
// Lines count from 1, and the unnamed parameters have no effect. *code is written only on success
// and *errors only on failure.
HRESULT ScanCompile(const void *sourceText, size_t sourceSize, const char *, const char *, uint32_t, ID3DBlob **code,
                    ID3DBlob **errors)
{
    const std::string text(static_cast<const char *>(sourceText), sourceSize);
    s_lastSource = text;
    std::istringstream lines(text);
    int lineNumber = 0;
    for (std::string line; std::getline(lines, line);) {
        ++lineNumber;
        if (line.rfind("#error", 0) == 0) {
            if (errors)
                *errors = MakeBlob("(" + std::to_string(lineNumber) + ",5): error X1000: " + line.substr(6));
            return D3DCOMPILER_E_FAILED;
        }
    }
    *code = MakeBlob(text);
    return S_OK;
}

// The reflection copies the text, so the code may be freed first; the caller ends it with Release.
HRESULT ScanReflect(const void *code, size_t codeSize, ID3D11ShaderReflection **reflector)
{
    *reflector = new ScanReflection(std::string(static_cast<const char *>(code), codeSize));
    return S_OK;
}

const D3DCompilerBackend kScanner = {ScanCompile, ScanReflect};

} // namespace

ShaderScannerCompiler::ShaderScannerCompiler()
{
    D3DCompiler_SetBackend(&kScanner);
}

// Sets no backend at all instead of bringing back an earlier one, so these objects should not be
// nested.
ShaderScannerCompiler::~ShaderScannerCompiler()
{
    D3DCompiler_SetBackend(nullptr);
}

// Returns a reference to the one stored string, whose contents change with the next compile; copy
// it to compare two compiles.
const std::string &ShaderScannerCompiler::LastSource()
{
    return s_lastSource;
}

void ShaderScanner_Install(bool on)
{
    D3DCompiler_SetBackend(on ? &kScanner : nullptr);
}
