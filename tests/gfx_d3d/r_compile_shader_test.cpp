/*
 * Tests how shader source is assembled, compiled and registered. Assembly flattens a file and its
 * includes into one text and records in a builder where each stretch came from; the mapping
 * function then uses those records to turn a compiler message's line into a source file and line.
 * The tests check this on real assembled text, on hand-written records and through a failing
 * compile, along with the errors for bad input. Mapping is valid only for the text the builder was
 * last filled for.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "gfx_d3d/r_compile_shader.h"
#include "r_material_files_support.h"

namespace {

class ShaderTextTest : public MaterialFilesTest {
protected:
    // The assembled text, or "" when assembly failed.
    std::string Assemble(const char *name, bool vertex = true)
    {
        // Static because the size limit may be large for a stack frame. Each call overwrites it,
        // so the result is copied into a string.
        static char s_buffer[R_SHADER_TEXT_SIZE_LIMIT];
        const int length = Material_AssembleShaderText(name, vertex, &m_builder, s_buffer, sizeof(s_buffer));
        return length < 0 ? std::string() : std::string(s_buffer, static_cast<size_t>(length));
    }
    // Gives the 1-based line of the first occurrence by counting the newlines before it. A missing
    // needle records a failure, and the bound on text.size() then keeps the loop inside the text.
    int LineOf(const std::string &text, const std::string &needle)
    {
        const size_t at = text.find(needle);
        EXPECT_NE(at, std::string::npos) << needle;
        int line = 1;
        for (size_t i = 0; i < at && i < text.size(); ++i)
            line += text[i] == '\n';
        return line;
    }
    // Filled by Assemble and read afterwards by the line mapping, so both must use the same
    // builder.
    ShaderTextBuilder m_builder;
};

TEST_F(ShaderTextTest, IncludesNestAsLibFilesAndLinesMapBackToTheirFiles)
{
    WriteShader("top.hlsl", "float4 top1;\n#include \"outer.h\"\n/* one\ntwo\nthree */ float4 afterComment;\n"
                            "#include \"plain.h\"\nfloat4 topLast; // trailing\n");
    Write("shaders/outer.h", "float4 outer1;\n  #include \"inner.h\"\nfloat4 outer3;\n");
    Write("shaders/lib/inner.h", "float4 inner1;\n");
    Write("shaders/plain.h", "float4 plain1;\n");
    // A decoy: looking up the nested "inner.h" as written would find this file instead of
    // lib/inner.h.
    Write("shaders/inner.h", "float4 wrongInner;\n");
    const std::string text = Assemble("top.hlsl");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("#define REBUILD_BUMP 1\n#define SET_TARGET 1\n"), 0u);
    EXPECT_NE(text.find("#define IS_VERTEX_SHADER 1\n#define IS_PIXEL_SHADER 0\n"), std::string::npos);
    EXPECT_NE(text.find("#define MAX_HDR_VALUE_RGBD 100.000000h\n"), std::string::npos);
    EXPECT_NE(text.find("inner1"), std::string::npos) << "a bare include inside an include is a lib/ file";
    EXPECT_EQ(text.find("wrongInner"), std::string::npos);
    EXPECT_NE(text.find("plain1"), std::string::npos) << "the top file's bare include is looked up as written";
    EXPECT_EQ(text.find("one"), std::string::npos) << "comments are stripped";
    // Every output line maps back to the file and line it came from.
    const struct {
        const char *needle;
        const char *file;
        int line;
    } cases[] = {{"top1", "top.hlsl", 1},   {"outer1", "outer.h", 1},      {"inner1", "lib/inner.h", 1},
                 {"outer3", "outer.h", 3},  {"afterComment", "top.hlsl", 5}, {"plain1", "plain.h", 1},
                 {"topLast", "top.hlsl", 7}};
    for (const auto &c : cases) {
        int line = 0;
        const char *file = nullptr;
        // Builds a message in the compiler's format around the needle's line in the assembled
        // text, which the mapping must undo.
        const std::string message = "shader(" + std::to_string(LineOf(text, c.needle)) + ",5): error X1: bad";
        Material_FileIncludeFileAndLineNumber(message.c_str(), &line, &m_builder, &file);
        EXPECT_STREQ(file, c.file) << c.needle;
        EXPECT_EQ(line, c.line) << c.needle;
    }
}

TEST_F(ShaderTextTest, MessagesMapByTheRecordTheirLineFallsIn)
{
    std::memset(&m_builder, 0, sizeof(m_builder));
    m_builder.fileCount = 3;
    // Each record holds the source line it starts at, the assembled line it starts at, and the
    // file name.
    m_builder.files[0] = {1, 1, "top.hlsl"};
    m_builder.files[1] = {4, 10, "second.h"};
    m_builder.files[2] = {3, 20, "top.hlsl"};
    const struct {
        const char *message;
        const char *file;
        int line;
    } cases[] = {
        {"x(12,5): error X3000: syntax", "second.h", 6},
        {"x(12): warning X3206: truncation", "second.h", 6},
        {"x(25,1): error", "top.hlsl", 8},
        {"x(3,1): error", "top.hlsl", 3},
        {"no position at all", "Message format changed.  Update Material_FileIncludeFileAndLineNumber.", 0},
        {"x(abc): error", "Message format changed.  Update Material_FileIncludeFileAndLineNumber.", 0},
    };
    for (const auto &c : cases) {
        // Starts at -1 so that an expected 0 shows the function wrote it.
        int line = -1;
        const char *file = nullptr;
        Material_FileIncludeFileAndLineNumber(c.message, &line, &m_builder, &file);
        EXPECT_STREQ(file, c.file) << c.message;
        EXPECT_EQ(line, c.line) << c.message;
    }
}

TEST_F(ShaderTextTest, BadShaderTextFailsWithAMessage)
{
    // Inside an include, the bare name "loop.h" means lib/loop.h, so the file includes itself.
    Write("shaders/lib/loop.h", "#include \"loop.h\"\n");
    WriteShader("cycle.hlsl", "#include \"lib/loop.h\"\n");
    WriteShader("comment.hlsl", "float4 a; /* never closed\n");
    WriteShader("missing.hlsl", "#include \"nothere.h\"\n");
    const struct {
        const char *shader;
        const char *message;
    } cases[] = {
        {"cycle.hlsl", "shader include 'lib/loop.h' includes itself"},
        {"comment.hlsl", "unterminated comment in shader file comment.hlsl"},
        {"missing.hlsl", "Didn't preload shader file 'nothere.h'\n"},
        {"absent.hlsl", "Couldn't read shader 'vorm3/shaders/absent.hlsl'\n"},
    };
    for (const auto &c : cases) {
        // A capture for each case, so a message printed for an earlier shader cannot satisfy this
        // one.
        EnginePrintCapture prints;
        EXPECT_TRUE(Assemble(c.shader).empty()) << c.shader;
        EXPECT_TRUE(prints.Saw(c.message)) << prints.Text();
    }
    WriteShader("quote.hlsl", "#include <angle.h>\n");
    // An angle bracket raises an engine error instead of returning a failed length, so it is
    // checked apart from the table.
    EXPECT_TRUE(EngineEnv_Raises([&] { Assemble("quote.hlsl"); }));
    EXPECT_STREQ(com_errorMessage, "Found '<' instead of '\"' in #include for shader quote.hlsl\n");
}

TEST_F(ShaderTextTest, CompilerMessagesNameTheSourceFileAndAFailedShaderIsNotRegistered)
{
    Write("shaders/broken.h", "float4 fine;\n#error the include is broken\n");
    WriteShader("broken_vs.hlsl", "float4 first;\n#include \"broken.h\"\n");
    EnginePrintCapture prints;
    EXPECT_EQ(Material_RegisterVertexShader("broken_vs.hlsl", 40), nullptr);
    EXPECT_TRUE(prints.Saw("compiler message(s) for broken_vs.hlsl (entryPoint=\"vs_main\", target=\"vs_4_0\"):\n"))
        << prints.Text();
    EXPECT_TRUE(prints.Saw("\n\nbroken.h(2)\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("broken_vs.hlsl compilation failed - ")) << prints.Text();

    WriteShader("simple_vs.hlsl", kSimpleVertexShader);
    MtlVertexShader *shader = Material_RegisterVertexShader("simple_vs.hlsl", 40);
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(shader->name, "simple_vs.hlsl");
    EXPECT_EQ(shader->prog.vs, nullptr) << "no device: no device shader";
    // The program is binary and may contain zero bytes, so the string is built with its explicit
    // size before searching for the constant's name.
    EXPECT_NE(std::string(reinterpret_cast<const char *>(shader->prog.loadDef.program), shader->prog.loadDef.programSize)
                  .find("worldViewProjectionMatrix"),
              std::string::npos);
    // Registering the same name again returns the existing shader, not a second one.
    EXPECT_EQ(Material_RegisterVertexShader("simple_vs.hlsl", 40), shader);
}

// Needs no fixture, as it calls the compiler library directly. Both calls must report failure and
// leave the caller without an object to release.
TEST(ShaderCompilerLibrary, WithoutABackEndCompilingAndReflectingFail)
{
    ID3DBlob *code = nullptr;
    ID3DBlob *errors = nullptr;
    EXPECT_TRUE(FAILED(D3DCompile("x", 1, nullptr, nullptr, nullptr, "vs_main", "vs_4_0", 0, 0, &code, &errors)));
    EXPECT_EQ(code, nullptr);
    ID3D11ShaderReflection *reflector = nullptr;
    EXPECT_TRUE(FAILED(D3DReflect("x", 1, &reflector)));
    EXPECT_EQ(reflector, nullptr);
}

} // namespace
