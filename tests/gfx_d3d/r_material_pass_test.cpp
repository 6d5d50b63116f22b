/*
 * Feeds technique sets, techniques and HLSL text to the loaders and checks what a pass is made of:
 * its arguments and their order, its vertex declaration and input layouts, and its flags. Most
 * tests go through the fixture's Technique(), which writes a vertex shader and a one-pass
 * technique around it and registers the result. Bad input gives a null technique or set and a
 * printed message, except for too many literals, which raise an engine error. Techniques are
 * shared by name, so a test needs a new name for each variant it builds.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx_d3d/r_material_args.h"
#include "gfx_d3d/r_material_consts.h"
#include "gfx_d3d/r_material_pass_load_obj.h"
#include "qcommon/com_error.h"
#include "gfx_d3d/r_utils.h"
#include "r_material_files_support.h"

namespace {

class TechniqueTest : public MaterialFilesTest {
protected:
    void SetUp() override
    {
        MaterialFilesTest::SetUp();
        // Technique() leaves the pixel shader of its pass at the default, "simple_ps.hlsl", and
        // takes over the matching arguments. This write puts that shader on disk for all tests of
        // the fixture.
        WriteSimpleTechnique();
    }
    // A technique of one pass over the vertex shader text with its arguments and mappings.
    MaterialTechnique *Technique(const std::string &name, const std::string &vertexShader,
                                 const std::string &vertexArgs, const std::string &mappings = "vertex.position = code.position;\n",
                                 int materialType = 2)
    {
        // The shader file takes its name from the technique, which is why the expected messages
        // and debug names below read "unbound_vs.hlsl" or "named_vs.hlsl". Using one name twice in
        // a test would return the first technique, whatever the new text says.
        WriteShader(name + "_vs.hlsl", vertexShader);
        TechniquePass pass;
        pass.vertexShader = name + "_vs.hlsl";
        pass.vertexArgs = vertexArgs;
        pass.pixelArgs = kSimplePixelArgs;
        pass.mappings = mappings;
        WriteTechnique(name, {pass});
        return Material_RegisterTechnique(name.c_str(), materialType);
    }
    // The three groups of arguments lie one after another in a single array, so the scan runs over
    // the sum of their counts. It returns the first argument of the type, or null if there is
    // none, and the pointer refers into the pass itself.
    static const MtlShaderArg *FindArg(const MtlPass &pass, uint16_t type)
    {
        for (int i = 0; i < pass.argCountPerPrim + pass.argCountPerObject + pass.argCountRarely; ++i) {
            if (pass.args[i].type == type)
                return &pass.args[i];
        }
        return nullptr;
    }
};

TEST_F(TechniqueTest, LabelsAssignTheirTypesAndDisabledOnesAssignNothing)
{
    TechniquePass pass;
    pass.pixelArgs = kSimplePixelArgs;
    WriteTechnique("other", {pass});
    // "lit" is type 4, "lit sun" type 5 and "depth prepass" type 0, while "light spot" and "none"
    // assign nothing. The technique of the second group has no file on purpose. Since its only
    // label is a disabled one, the technique must not be looked up, or the whole set would fail.
    WriteTechniqueSet("groups", {{{"lit", "lit sun"}, "simple"},
                                 {{"light spot"}, "missing_technique"},
                                 {{"none", "depth prepass"}, "simple"}});
    WriteTechniqueSet("custom", {{{"custom tech 03"}, "other"}});
    MaterialTechniqueSet *set = Material_LoadTechniqueSet("mc_groups");
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->name, "mc_groups");
    // Registering the name again returns the technique the set already loaded, so the slots can be
    // compared by pointer.
    MaterialTechnique *simple = Material_RegisterTechnique("simple", 2);
    EXPECT_EQ(set->techniques[4], simple);
    EXPECT_EQ(set->techniques[5], simple);
    EXPECT_EQ(set->techniques[0], simple);
    // Counting over the whole array catches a label that fills a slot of its own besides the three
    // checked above.
    int assigned = 0;
    for (const MaterialTechnique *technique : set->techniques)
        assigned += technique != nullptr;
    EXPECT_EQ(assigned, 3) << "the light spot group loads nothing";
    MaterialTechniqueSet *custom = Material_LoadTechniqueSet("mc_custom");
    ASSERT_NE(custom, nullptr);
    EXPECT_STREQ(custom->techniques[4]->name, "other") << "custom tech 03 is type 4";
    EXPECT_EQ(simple->passArray[0].materialType, 2);
    // The first registration decides the material type. Asking with 4 returns the same technique,
    // still marked 2.
    EXPECT_EQ(Material_RegisterTechnique("simple", 4)->passArray[0].materialType, 2) << "shared by name";
}

TEST_F(TechniqueTest, BadTechniqueSetsFailWithTheirMessages)
{
    std::vector<std::string> labels;
    // The same label 37 times is enough, because the limit counts labels as they are read, repeats
    // included.
    for (int i = 0; i < 37; ++i)
        labels.push_back("lit");
    WriteTechniqueSet("many", {{labels, "simple"}});
    WriteTechniqueSet("unknown", {{{"bogus"}, "simple"}});
    WriteTechniqueSet("absent", {{{"lit"}, "nothere"}});
    // These two are written as raw text, since what is wrong with them is the punctuation itself:
    // the first lacks the semicolon after its technique, the second never closes its quote.
    Write("vorm3/techsets/nosemicolon.techset", "\"lit\":\n\tsimple\n");
    Write("vorm3/techsets/quote.techset", "\"lit:\n\tsimple;\n");
    // The material prefix is not part of the file name: "mc_missing" is looked for as
    // "missing.techset", and the message gives both forms.
    const struct {
        const char *set;
        const char *message;
    } cases[] = {
        {"mc_many", "Too many labels in technique set\n"},
        {"mc_unknown", "Unknown technique type '\"bogus\"'\n"},
        {"mc_absent", "Couldn't register technique 'nothere'\n"},
        {"mc_nosemicolon", "MatchToken: got '', expected ';'\n"},
        {"mc_quote", "unterminated quoted token\n"},
        {"mc_missing", "^1ERROR: Couldn't open techniqueSet 'vorm3/techsets/missing.techset' for material 'mc_missing'\n"},
    };
    for (const auto &c : cases) {
        EnginePrintCapture prints;
        EXPECT_EQ(Material_LoadTechniqueSet(c.set), nullptr) << c.set;
        EXPECT_TRUE(prints.Saw(c.message)) << prints.Text();
    }
}

// A second pass costs a warning and is dropped, while a technique without any pass is refused. The
// last technique has an ordinary pass, so its prepass flag can only follow from the name
// "zprepass".
TEST_F(TechniqueTest, OnlyTheFirstPassIsKeptAndATechniqueNeedsOne)
{
    TechniquePass pass;
    pass.pixelArgs = kSimplePixelArgs;
    WriteTechnique("two", {pass, pass});
    Write("vorm3/techniques/empty.tech", "\n");
    WriteTechnique("zprepass", {pass});
    EnginePrintCapture prints;
    MaterialTechnique *two = Material_RegisterTechnique("two", 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->passCount, 1);
    EXPECT_TRUE(prints.Saw("Technique 'two' has 2 passes. Only one will be used.\n"));
    EXPECT_EQ(Material_RegisterTechnique("empty", 2), nullptr);
    EXPECT_TRUE(prints.Saw("Technique 'empty' has no passes.  The technique should be left blank in the "
                           "techniqueset instead.\n"));
    EXPECT_EQ(Material_RegisterTechnique("zprepass", 2)->flags & TECHNIQUE_FLAG_ZPREPASS, TECHNIQUE_FLAG_ZPREPASS);
}

TEST_F(TechniqueTest, ParametersBindByBlockOrByNameAndMatrixRowsMerge)
{
    // Column-major by default: the matrix binds as its transposed variant, its four rows as one.
    MaterialTechnique *automatic = Technique("auto", kSimpleVertexShader, "");
    ASSERT_NE(automatic, nullptr);
    const MtlPass &pass = automatic->passArray[0];
    ASSERT_EQ(pass.argCountPerPrim, 1);
    EXPECT_EQ(pass.args[0].type, MTL_ARG_CODE_VERTEX_CONST);
    // The matrix has two code constants: 233 for the transposed form that a column-major shader
    // needs, and 231 for the plain form, which the row_major shader further down receives.
    EXPECT_EQ(pass.args[0].u.codeConst.index, 233);
    EXPECT_EQ(pass.args[0].u.codeConst.firstRow, 0);
    EXPECT_EQ(pass.args[0].u.codeConst.rowCount, 4);
    // Four rows of four floats make 4 * 16 = 64 bytes. Had the rows not been merged, there would
    // be four arguments of 16 bytes.
    EXPECT_EQ(pass.args[0].size, 64);
    EXPECT_EQ(pass.args[0].buffer, 1);
    // The pixel shader's material texture and constant are rarely updated.
    EXPECT_EQ(pass.argCountRarely, 2);
    EXPECT_NE(FindArg(pass, MTL_ARG_MATERIAL_PIXEL_SAMPLER), nullptr);
    EXPECT_EQ(FindArg(pass, MTL_ARG_MATERIAL_PIXEL_CONST)->u.nameHash, R_HashStringNoCase("colorTint", 0));

    const std::string rowMajor = "cbuffer PerObjectConsts\n{\n    row_major float4x4 worldViewProjectionMatrix;\n"
                                 "    float4 __pad;\n}\nin float4 position : POSITION;\nout float4 hpos : SV_POSITION;\n"
                                 "void vs_main() { hpos = mul(position, worldViewProjectionMatrix) + __pad; }\n";
    // The first line binds the matrix. The second names a parameter the shader does not have and
    // is passed over without an error. The third is for another platform and has to be skipped, or
    // it would assign the same matrix a second time and fail the pass.
    MaterialTechnique *bound = Technique("bound", rowMajor,
                                         "\t\tworldViewProjectionMatrix = constant.worldViewProjectionMatrix;\n"
                                         "\t\tnotInShader = constant.gameTime;\n"
                                         "\t\tps3: worldViewProjectionMatrix = constant.viewMatrix;\n");
    ASSERT_NE(bound, nullptr);
    const MtlPass &boundPass = bound->passArray[0];
    EXPECT_EQ(boundPass.args[0].u.codeConst.index, 231);
    EXPECT_EQ(boundPass.args[0].u.codeConst.rowCount, 4);
    const MtlShaderArg *zero = FindArg(boundPass, MTL_ARG_LITERAL_VERTEX_CONST);
    ASSERT_NE(zero, nullptr) << "an unbound name with two underscores gets the zero literal";
    EXPECT_EQ(zero->u.literalConst[0], 0.0f);
    EXPECT_EQ(zero->u.literalConst[3], 0.0f);
}

TEST_F(TechniqueTest, UnboundAndBadArgumentsFailThePass)
{
    // The name x matches no code constant and has no double underscore, so neither automatic
    // binding nor the zero literal applies. The pass can succeed only if the argument text
    // supplies it.
    const std::string withExtra = "cbuffer PerObjectConsts\n{\n    float4x4 worldViewProjectionMatrix;\n    float4 x;\n}\n"
                                  "in float4 position : POSITION;\nout float4 hpos : SV_POSITION;\n"
                                  "void vs_main() { hpos = mul(position, worldViewProjectionMatrix) + x; }\n";
    // Each argument line breaks one rule. filterTap has the entries 0 to 7, so 9 is out of range.
    // worldMatrix[0,1] supplies two rows where the float4 x takes one. A sampler cannot feed a
    // constant, so the last case reports which sources would have been accepted.
    const struct {
        const char *name;
        const char *args;
        const char *message;
    } cases[] = {
        {"unbound", "", "Undefined shader parameter(s) in unbound_vs.hlsl\n"},
        {"unknown", "\t\tx = constant.nothing;\n", "unknown constant source 'nothing'\n"},
        {"range", "\t\tx = constant.filterTap[9];\n", "array index must be in range [0, 7]\n"},
        {"twice", "\t\tx = float4(1, 2, 3, 4);\n\t\tx = float1(2);\n", "parameter x index 0 already assigned\n"},
        {"rows", "\t\tx = constant.worldMatrix[0,1];\n", "The destination needs 1 entries, but the source provides 2"},
        {"kind", "\t\tx = sampler.white;\n", "expected 'sampler' or 'material', found 'sampler' instead\n"},
    };
    for (const auto &c : cases) {
        EnginePrintCapture prints;
        EXPECT_EQ(Technique(c.name, withExtra, c.args), nullptr) << c.name;
        EXPECT_TRUE(prints.Saw(c.message)) << prints.Text();
    }
    EnginePrintCapture prints;
    EXPECT_EQ(Technique("unbound2", withExtra, ""), nullptr);
    EXPECT_TRUE(prints.Saw("  x\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("1 parameter(s) were undefined\n"));
    // Two other buffers share buffer 2: their first rows land on one vertex register.
    const std::string twoBuffers = "cbuffer PerObjectConsts\n{\n    float4x4 worldViewProjectionMatrix;\n}\n"
                                   "cbuffer first\n{\n    float4 a;\n}\ncbuffer second\n{\n    float4 b;\n}\n"
                                   "in float4 position : POSITION;\nout float4 hpos : SV_POSITION;\n"
                                   "void vs_main() { hpos = mul(position, worldViewProjectionMatrix) + a + b; }\n";
    // Empties the capture, so the text looked for next has to come from the collision. Both a and
    // b receive a literal, which rules out an unbound parameter as the cause of the failure.
    prints.Clear();
    EXPECT_EQ(Technique("collide", twoBuffers, "\t\ta = float1(1);\n\t\tb = float1(2);\n"), nullptr);
    EXPECT_TRUE(prints.Saw("Vertex register collision at index 1224 in 'collide_vs.hlsl' between 'a' and 'b'\n"))
        << prints.Text();
}

TEST_F(TechniqueTest, TheThirtyThirdLiteralDropsTheLoad)
{
    std::string shader = "cbuffer PerObjectConsts\n{\n    float4x4 worldViewProjectionMatrix;\n";
    std::string args;
    std::string use = "hpos = mul(position, worldViewProjectionMatrix)";
    // Builds the parameters c0 to c32 with the values 1 to 33. All the values differ, so sharing
    // equal literals could not bring the number down to 32. Adding every parameter to hpos keeps
    // the shader compiler from removing it as unused.
    for (int i = 0; i < 33; ++i) {
        shader += "    float4 c" + std::to_string(i) + ";\n";
        args += "\t\tc" + std::to_string(i) + " = float1(" + std::to_string(i + 1) + ");\n";
        use += " + c" + std::to_string(i);
    }
    shader += "}\nin float4 position : POSITION;\nout float4 hpos : SV_POSITION;\nvoid vs_main() { " + use + "; }\n";
    // This limit ends the load through the engine's error path and not with a null technique, so
    // the call has to run inside EngineEnv_Raises. The message is read from com_errorMessage
    // afterwards.
    EXPECT_TRUE(EngineEnv_Raises([&] { Technique("literals", shader, args); }));
    EXPECT_STREQ(com_errorMessage, "more than 32 shader literals used");
}

// A graphics debugger shows the shaders compiled at run time under their file names, and each
// input layout under the vertex shader it was made for.
TEST_F(TechniqueTest, RunTimeShadersAndTheirLayoutsCarryTheShadersNames)
{
    // Shader objects and input layouts are made only with the renderer switch on, so it has to be
    // set before the technique is registered.
    RendererTest_SetLoadForRenderer(true);
    MaterialTechnique *technique = Technique("named", kSimpleVertexShader, "");
    ASSERT_NE(technique, nullptr);
    const MtlPass &pass = technique->passArray[0];
    ASSERT_NE(pass.vertexShader->prog.vs, nullptr);
    ASSERT_NE(pass.pixelShader->prog.ps, nullptr);
    EXPECT_STREQ(static_cast<ID3D11VertexShader *>(pass.vertexShader->prog.vs)->DebugName(), "named_vs.hlsl");
    EXPECT_STREQ(static_cast<ID3D11PixelShader *>(pass.pixelShader->prog.ps)->DebugName(), "simple_ps.hlsl");
    int layouts = 0;
    for (void *layout : pass.vertexDecl->layouts) {
        if (!layout)
            continue;
        ++layouts;
        EXPECT_STREQ(static_cast<ID3D11InputLayout *>(layout)->DebugName(), "named_vs.hlsl");
    }
    // Formats without a layout are skipped in the loop, so a declaration with no layouts at all
    // would pass it unchecked. This line rules that out.
    EXPECT_GT(layouts, 0);
}

TEST_F(TechniqueTest, StreamMappingsShareDeclarationsAndLayoutsFollowTheVertexFormats)
{
    RendererTest_SetLoadForRenderer(true);
    const std::string shader = "cbuffer PerObjectConsts\n{\n    float4x4 worldViewProjectionMatrix;\n}\n"
                               "in float4 position : POSITION;\nin float2 uv : TEXCOORD1;\nout float4 hpos : SV_POSITION;\n"
                               "void vs_main() { hpos = mul(position, worldViewProjectionMatrix) + uv.x; }\n";
    // The declTypes block, with braces inside its braces, has to be skipped as a whole. Stopping
    // at the inner closing brace would leave the outer one to be read as a mapping.
    MaterialTechnique *first =
        Technique("streams", shader, "",
                  "vertex.position = code.position;\nvertex.texcoord[1] = code.texcoord[2];\n"
                  "declTypes\n{\n\tfloat4 { nested };\n}\n");
    // Gives the same two pairs in reverse order. The "pc:" line counts and the "ps3:" line does
    // not. If the latter were read, the pass would fail, because the shader has no normal input.
    MaterialTechnique *second = Technique("streams2", shader, "",
                                          "pc: vertex.texcoord[1] = code.texcoord[2];\nvertex.position = code.position;\n"
                                          "ps3: vertex.normal = code.normal;\n");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const MtlVertexDecl *decl = first->passArray[0].vertexDecl;
    EXPECT_EQ(second->passArray[0].vertexDecl, decl) << "the same pairs in another order share a declaration";
    EXPECT_EQ(decl->streamCount, 2);
    EXPECT_EQ(decl->usesExtraStreams, 1);
    EXPECT_EQ(first->flags & TECHNIQUE_FLAG_EXTRA_STREAMS, TECHNIQUE_FLAG_EXTRA_STREAMS);
    EXPECT_EQ(decl->layoutsBuilt, 1);
    // A layout can exist only where the vertex format supplies all mapped sources. The second
    // texture coordinate set is present in formats 5 to 15, so eleven layouts are built. Format 4,
    // just below, and those above 15 stay null.
    for (int format = 0; format < MTL_VERTEX_FORMAT_COUNT; ++format) {
        const bool carriesTexcoord2 = format >= 5 && format <= 15;
        EXPECT_EQ(decl->layouts[format] != nullptr, carriesTexcoord2) << "format " << format;
    }
    // The mappings have to match the shader's inputs exactly: none absent, none doubled, none left
    // over. "twice" and "badsource" also leave texcoord[1] without a source, yet the message
    // expected is the one about the bad line itself.
    const struct {
        const char *name;
        const char *mappings;
        const char *message;
    } cases[] = {
        {"ps3only", "vertex.position = code.position;\nps3: vertex.texcoord[1] = code.texcoord[2];\n",
         "vertex input 'texcoord[1]' is not specified.\n"},
        {"twice", "vertex.position = code.position;\nvertex.position = code.normal;\n",
         "vertex input 'position' specified more than once.\n"},
        {"unused", "vertex.position = code.position;\nvertex.texcoord[1] = code.texcoord[2];\nvertex.normal = code.normal;\n",
         "vertex shader doesn't use input 'normal'.\n"},
        {"badindex", "vertex.position = code.position;\nvertex.texcoord[1] = code.texcoord[4];\n",
         "index '4' is not in the range [0, 3]\n"},
        {"badsource", "vertex.position = code.elbow;\n", "unknown stream source 'elbow'\n"},
    };
    for (const auto &c : cases) {
        EnginePrintCapture prints;
        EXPECT_EQ(Technique(c.name, shader, "", c.mappings), nullptr) << c.name;
        EXPECT_TRUE(prints.Saw(c.message)) << prints.Text();
    }
}

TEST_F(TechniqueTest, TheWorldRowsAloneInTheDynamicLightBufferGetPrecompiledVariantThree)
{
    const std::string shader = "cbuffer dlights\n{\n    row_major float4x4 transposeWorldMatrix;\n}\n"
                               "in float4 position : POSITION;\nout float4 hpos : SV_POSITION;\n"
                               "void vs_main() { hpos = mul(position, transposeWorldMatrix); }\n";
    // No argument text is given, so the matrix binds by its name. It is declared row_major, and as
    // the sole argument of the pass it meets the condition for the precompiled variant.
    MaterialTechnique *technique = Technique("precompiled", shader, "");
    ASSERT_NE(technique, nullptr);
    const MtlPass &pass = technique->passArray[0];
    ASSERT_EQ(pass.argCountPerPrim, 1);
    // The buffer number follows from the name in the shader: PerObjectConsts is 1, "dlights" is 3,
    // and the two made-up buffers of the collision test share 2.
    EXPECT_EQ(pass.args[0].buffer, 3);
    EXPECT_EQ(pass.precompiledIndex, 3);
    // The same fixture with the ordinary matrix in PerObjectConsts gives no variant, so the 3
    // above is not a default value.
    EXPECT_EQ(Technique("notprecompiled", kSimpleVertexShader, "")->passArray[0].precompiledIndex, VERTEX_SHADER_NONE);
}

TEST(ScriptableConstants, NamesAndIndicesMapBothWays)
{
    // Each pair is looked up in both directions, by name and by index, so a shift in either lookup
    // shows up here.
    const struct {
        const char *name;
        int index;
    } cases[] = {{"weaponParam4", 183}, {"scriptVector0", 169}, {"_characterDissolveColor", 164}, {"heroLightingB", 153}};
    for (const auto &c : cases) {
        int index = -1;
        EXPECT_TRUE(R_GetScriptableConstantByName(c.name, &index)) << c.name;
        EXPECT_EQ(index, c.index);
        EXPECT_STREQ(R_GetScriptableConstantName(c.index), c.name);
    }
    int index;
    // worldMatrix is a valid source in technique text but not a constant that scripts may set, so
    // the lookup refuses it. The index stays unset on a refusal and must not be read.
    EXPECT_FALSE(R_GetScriptableConstantByName("worldMatrix", &index));
    EXPECT_EQ(R_GetScriptableConstantName(211), nullptr);
}

} // namespace
