/*
 * Builds a table of small effect texts, each paired with the outcome expected of loading it, and
 * supplies materials and a light definition they name. The table is assembled once from the group
 * functions and then shared read-only through EfxFixtures and EfxFixture_Named. The materials come
 * from one list, s_materials, which is either linked into the asset database or written out as
 * material files. Refusal texts use the same helpers as the loading ones, with a value, field or
 * word spoiled to bring about the expected message.
 */
#include "support/efx_fixtures.h"

#include <cstring>

#include "database/db_registry.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"
#include "support/files_test_support.h"
#include "support/material_writer.h"
#include "win32/win_critsect.h"

const char kEfxDefaultEffect[] = "misc/missing_fx";
const char kEfxPlainMaterial[] = "fx_test_plain";
const char kEfxSuperflareMaterial[] = "fx_test_glow_superflare";
const char kEfxAtlas4x2Material[] = "fx_test_atlas_4x2";
const char kEfxAtlas2x2Material[] = "fx_test_atlas_2x2";
// Decals name the bare mark; the material list carries it twice, under "mc/" and "wc/".
const char kEfxMark[] = "fx_test_mark";
const char kEfxLightDef[] = "fx_test_light";

namespace {

const char kAtlas3x2Material[] = "fx_test_atlas_3x2";
const char kAtlas32x16Material[] = "fx_test_atlas_32x16";

struct EfxMaterialSpec {
    const char *name;
    int columns;
    int rows;
};

// Two atlases serve refusals: 3 x 2 has an axis that is no power of 2 but only 6 frames, while 32
// x 16 has proper axes but 512 frames, over the limit of 256.
const EfxMaterialSpec s_materials[] = {
    {kEfxPlainMaterial, 1, 1},    {kEfxSuperflareMaterial, 1, 1}, {kEfxAtlas4x2Material, 4, 2},
    {kEfxAtlas2x2Material, 2, 2}, {kAtlas3x2Material, 3, 2},      {kAtlas32x16Material, 32, 16},
    {"mc/fx_test_mark", 1, 1},    {"wc/fx_test_mark", 1, 1},
};

// Type and header are set before DB_SetXAssetName, which is handed only the asset and the name.
// Linking runs inside CRITSECT_DB_LOOKUP, so nothing between entering and leaving may return
// early.
void EfxLink(XAssetType type, XAssetHeader header, const char *name)
{
    XAssetEntry entry = {};
    entry.asset.type = type;
    entry.asset.header = header;
    DB_SetXAssetName(&entry.asset, name);
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_LinkXAssetEntry(&entry, 0);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
}

// A short effect that draws one sprite, and a broken variant of it.
EfxSegment EfxBillboard(const std::string &name = "sprite")
{
    return EfxDrawnSegment(name, "billboardSprite", EfxNames({kEfxPlainMaterial}));
}

// An empty cross-section leaves trailDef out of the text altogether, which is how
// refused/trail_empty gets its trail. The looping fields follow the spawnOneShot that
// EfxDrawnSegment has already written; both stay in the text.
EfxSegment EfxTrail(const std::string &cross, int repeatDist, int splitDist)
{
    EfxSegment segment = EfxDrawnSegment("ribbon", "trail", EfxNames({kEfxPlainMaterial}));
    segment.Field("editorFlags", "looping").Field("spawnLooping", "50 0");
    if (!cross.empty())
        segment.Field("trailDef", cross);
    return segment.Field("trailRepeatDist", std::to_string(repeatDist))
        .Field("trailSplitDist", std::to_string(splitDist))
        .Field("trailScrollTime", "0.5");
}

// Puts single spaces between the items and none at the ends: "0" three times gives "0 0 0", and a
// count of 0 gives an empty text.
std::string EfxRepeated(const std::string &item, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + item;
    return text;
}

EfxFixture Good(const std::string &name, const std::string &text)
{
    return {name, text, true, "", false};
}

// For a text that parses but fails in the conversion, so its message comes without file and line.
EfxFixture Refused(const std::string &name, const std::string &text, const std::string &message)
{
    return {name, text, false, message, false};
}

// For a text the reader itself rejects; parseError tells a test to expect the file and line too.
EfxFixture Unparsed(const std::string &name, const std::string &text, const std::string &message)
{
    return {name, text, false, message, true};
}

std::vector<EfxFixture> EfxTypeFixtures()
{
    const std::string plain = EfxNames({kEfxPlainMaterial});
    // Two vertices of three numbers each, then the indices 0 and 1 that refer to them.
    const std::string cross = "{ -1 0 0 1 0 1 } { 0 1 }";
    return {
        Good("types/billboard", EfxOneSegment(EfxBillboard())),
        Good("types/oriented", EfxOneSegment(EfxDrawnSegment("oriented", "orientedSprite", plain))),
        Good("types/rotated", EfxOneSegment(EfxDrawnSegment("rotated", "rotatedSprite", plain))),
        Good("types/tail", EfxOneSegment(EfxDrawnSegment("tail", "tail", plain))),
        Good("types/line", EfxOneSegment(EfxDrawnSegment("line", "line", plain))),
        Good("types/trail", EfxOneSegment(EfxTrail(cross, 10, 5))),
        Good("types/cloud", EfxOneSegment(EfxDrawnSegment("cloud", "cloud", plain)
                                              .Field("cloudDensity", "512 -128")
                                              .Field("scaleGraph", EfxFlatGraph(2.0f, 1.0f)))),
        Good("types/model", EfxOneSegment(EfxDrawnSegment("model", "model", EfxNames({"fx_test_model"}))
                                              .Field("flags", "modelUsesPhysics"))),
        Good("types/light", EfxOneSegment(EfxDrawnSegment("light", "light", ""))),
        Good("types/spotlight",
             EfxOneSegment(EfxDrawnSegment("spot", "spotLight", EfxNames({kEfxLightDef}))
                               .Field("spotLightFovInnerFraction", "2")
                               .Field("spotLightEndRadius", "5000"))),
        Good("types/sound", EfxOneSegment(EfxDrawnSegment("sound", "sound", EfxNames({"fx_test_alias"}))
                                              .Field("elemSpawnSound", EfxNames({"fx_test_spawn_alias"})))),
        Good("types/decal", EfxOneSegment(EfxDrawnSegment("decal", "decal", EfxNames({kEfxMark})))),
        Good("types/runner", EfxOneSegment(EfxDrawnSegment("runner", "runner", EfxNames({"types/billboard"})))),
    };
}

// Apart from the last entry, these texts are expected to get past the reader and be refused by the
// conversion.
std::vector<EfxFixture> EfxConversionRefusals()
{
    const std::string cross = "{ -1 0 0 1 0 1 } { 0 1 }";
    const std::string prefix = "segment '";
    // The values are picked to trip one check: an atlas range of 128 passes 127 by one, index 5
    // points beyond vertices 0 and 1, and a repeat of 0 keeps the split of 5 that types/trail
    // loads with. Elasticity "0.5 0.75" is a base and a spread, hence 0.5 + 0.75 = 1.25 in the
    // message.
    return {
        Refused("refused/atlas_frames",
                EfxOneSegment(EfxDrawnSegment("big", "billboardSprite", EfxNames({kAtlas32x16Material}))),
                "material fx_test_atlas_32x16 is a 32 x 16 atlas, which exceeds 256 max frames per atlas\n"),
        Refused("refused/atlas_range",
                EfxOneSegment(EfxDrawnSegment("range", "billboardSprite", EfxNames({kEfxAtlas4x2Material}))
                                  .Field("atlasBehavior", "startFixedRange")
                                  .Field("atlasIndexRange", "128")),
                "material fx_test_atlas_4x2. atlas range of 128 exceeds 127\n"),
        Refused("refused/atlas_power",
                EfxOneSegment(EfxDrawnSegment("odd", "billboardSprite", EfxNames({kAtlas3x2Material}))),
                "material fx_test_atlas_3x2 is a 3 x 2 atlas, which is not a power of 2 on both axes\n"),
        Refused("refused/atlas_mismatch",
                EfxOneSegment(EfxDrawnSegment("mixed", "billboardSprite",
                                              EfxNames({kEfxAtlas4x2Material, kEfxAtlas2x2Material}))),
                "material fx_test_atlas_4x2 is a 4 x 2 atlas, but material fx_test_atlas_2x2 is a 2 x 2 atlas\n"),
        Refused("refused/offset_none", EfxOneSegment(EfxBillboard("drift").Field("flags", "runRelToOffset")),
                "Velocity is 'relative to offset', but generation offset is 'none'\n"),
        Refused("refused/decal_lit",
                EfxOneSegment(EfxDrawnSegment("mark", "decal", EfxNames({kEfxMark})).Field("lightingFrac", "0.5")),
                "Decals cannot have a non-zero lighting fraction.\n"),
        Refused("refused/lighting_negative", EfxOneSegment(EfxBillboard().Field("lightingFrac", "-0.5")),
                "Negative lighting fraction.\n"),
        Refused("refused/lighting_large", EfxOneSegment(EfxBillboard().Field("lightingFrac", "1.5")),
                "Lighting fraction larger than 1.0.\n"),
        Refused("refused/runner_no_visual", EfxOneSegment(EfxDrawnSegment("runner", "runner", "")),
                "This type of segment must have at least one visual specified.\n"),
        Refused("refused/decal_no_visual", EfxOneSegment(EfxDrawnSegment("mark", "decal", "")),
                "This type of segment must have at least one visual specified.\n"),
        Refused("refused/trail_empty", EfxOneSegment(EfxTrail("", 10, 5)),
                "Trail cross-section cannot be empty.\n"),
        Refused("refused/trail_index", EfxOneSegment(EfxTrail("{ -1 0 0 1 0 1 } { 0 5 }", 10, 5)),
                "Index references out of range vertex '5'.\n"),
        Refused("refused/trail_repeat", EfxOneSegment(EfxTrail(cross, 0, 5)), "Trail repeat dist <= 0.\n"),
        Refused("refused/trail_split", EfxOneSegment(EfxTrail(cross, 10, -1)), "Trail split dist <= 0.\n"),
        Refused("refused/elasticity",
                EfxOneSegment(EfxBillboard().Field("flags", "useCollision").Field("elasticity", "0.5 0.75")),
                "Elasticity 0.5 to 1.25 can go outside the range 0 to 1.\n"),
        // A visual the lookup does not find refuses the file without a message of its own.
        {"refused/missing_material",
         EfxOneSegment(EfxDrawnSegment("lost", "billboardSprite", EfxNames({"fx_test_no_such_material"}))), false,
         "", true},
    };
}

std::vector<EfxFixture> EfxParseRefusals()
{
    EfxFile tooMany;
    for (int i = 0; i < 33; ++i)
        tooMany.Segment(EfxBillboard());
    // Joined by hand, since EfxNames takes an initializer list, whose length is fixed in the
    // source; 33 names are one over the limit.
    std::string manyNames = "{";
    for (int i = 0; i < 33; ++i)
        manyNames += std::string(" ") + EfxQuote(kEfxPlainMaterial);
    manyNames += " }";
    // 65 vertices of three numbers; both indices stay within them, so only the vertex count is
    // wrong.
    const std::string cross65 = "{ " + EfxRepeated("0 0 0", 65) + " } { 0 1 }";
    // 128 indices, all naming the existing vertex 0, leave their number as the only cause.
    const std::string inds128 = "{ -1 0 0 1 0 1 } { " + EfxRepeated("0", 128) + " }";
    // Keys of these curves are pairs of time and value. Three numbers therefore make a key and a
    // half, two make a single key, and 513 make 256 keys and one number more. In
    // broken/curve_order the times are 0, 0.5, 0.5, 1, so key 2, counted from 0, repeats the time
    // before it. The second curve of each graph stays valid, which pins the message to the first.
    // broken/two_types adds orientedSprite to a segment that already has billboardSprite, and
    // broken/no_type starts from a bare EfxSegment because EfxDrawnSegment always writes a visual
    // keyword.
    return {
        Unparsed("broken/legacy_header", EfxFile(3, "fxfx").Segment(EfxBillboard()).Text(),
                 "Effect needs to be updated from the legacy format.\n"),
        Unparsed("broken/version", EfxOneSegment(EfxBillboard(), 4),
                 "Version 4 is too high. I can only handle up to 3.\n"),
        Unparsed("broken/effect_field", EfxFile().Field("efSparkle", "1").Segment(EfxBillboard()).Text(),
                 "unkown field 'efSparkle'\n"),
        Unparsed("broken/elem_field", EfxOneSegment(EfxBillboard().Field("sparkle", "1")), "unkown field 'sparkle'\n"),
        Unparsed("broken/segment_brace", EfxOneSegment(EfxBillboard()) + "sparkle\n",
                 "Expected '{' to start a new segment, found 'sparkle' instead.\n"),
        Unparsed("broken/segments", tooMany.Text(), "Cannot have more than 32 segments.\n"),
        Unparsed("broken/curve_partial",
                 EfxOneSegment(EfxBillboard().Field("rotGraph", EfxGraph(1.0f, "{ 0 1 1 }", "{ 0 1 1 1 }"))),
                 "Curve has a partial key.\n"),
        Unparsed("broken/curve_one_key",
                 EfxOneSegment(EfxBillboard().Field("rotGraph", EfxGraph(1.0f, "{ 0 1 }", "{ 0 1 1 1 }"))),
                 "Curves must always have at least 2 keys.\n"),
        Unparsed("broken/curve_ends",
                 EfxOneSegment(EfxBillboard().Field("rotGraph", EfxGraph(1.0f, "{ 0 0 0.5 0 }", "{ 0 1 1 1 }"))),
                 "Curves must always start at time 0 and end at time 1.\n"),
        Unparsed("broken/curve_order",
                 EfxOneSegment(EfxBillboard().Field(
                     "rotGraph", EfxGraph(1.0f, "{ 0 0 0.5 0 0.5 0 1 0 }", "{ 0 1 1 1 }"))),
                 "Curves times must be monotonically increasing (key 2 is at 0.5 <= 0.5).\n"),
        Unparsed("broken/curve_keys",
                 EfxOneSegment(EfxBillboard().Field(
                     "rotGraph", EfxGraph(1.0f, "{ " + EfxRepeated("0", 513) + " }", "{ 0 1 1 1 }"))),
                 "1-dimensional values cannot have more than 256 keys.\n"),
        Unparsed("broken/number", EfxOneSegment(EfxBillboard().Field("spawnRange", "1e999 0")),
                 "Expected a finite number, found '1e999' instead.\n"),
        Unparsed("broken/two_types", EfxOneSegment(EfxBillboard().Field("orientedSprite", "")),
                 "More than one type of visuals present in effect element\n"),
        Unparsed("broken/visuals", EfxOneSegment(EfxDrawnSegment("many", "billboardSprite", manyNames)),
                 "More than 32 visuals in array\n"),
        Unparsed("broken/trail_verts", EfxOneSegment(EfxTrail(cross65, 10, 5)),
                 "ran out of trail verts in edElemDef->trailDef\n"),
        Unparsed("broken/trail_inds", EfxOneSegment(EfxTrail(inds128, 10, 5)),
                 "ran out of trail inds in edElemDef->trailDef\n"),
        Unparsed("broken/spawn_sound",
                 EfxOneSegment(EfxBillboard().Field("elemSpawnSound", EfxNames({"fx_test_a", "fx_test_b"}))),
                 "Only 1 element spawn sound allowed\n"),
        Unparsed("broken/no_type", EfxOneSegment(EfxSegment().Field("name", "\"bare\"").Field("lifeSpanMsec", "100 0")),
                 "no visual type specified\n"),
    };
}

// Gathers the groups into one list. Names have to be unique across them, as the lookup returns the
// first match and the name decides the file path.
std::vector<EfxFixture> EfxBuildFixtures()
{
    std::vector<EfxFixture> fixtures = {
        Good(kEfxDefaultEffect, EfxOneSegment(EfxBillboard("missing"))),
        Good("versions/v1", EfxFile(1)
                                .Segment(EfxBillboard("first").Field("efPriority", "4"))
                                .Segment(EfxBillboard("second").Field("editorFlags", "useRandVel0"))
                                .Text()),
        Good("versions/v2", EfxOneSegment(EfxBillboard(), 2)),
        // A runner of itself: its own slot is still loading when it names itself.
        Good("loops/self_runner",
             EfxOneSegment(EfxDrawnSegment("again", "runner", EfxNames({"loops/self_runner"})))),
    };
    for (auto *group : {&EfxTypeFixtures, &EfxConversionRefusals, &EfxParseRefusals}) {
        // The vector returned by group() lives until this loop ends, so its fixtures can be moved
        // out rather than copied.
        for (EfxFixture &fixture : group())
            fixtures.push_back(std::move(fixture));
    }
    return fixtures;
}

} // namespace

// The caller's own fields land after the ones written here. Empty visuals leave the keyword bare,
// which types/light uses to write "light;".
EfxSegment EfxDrawnSegment(const std::string &name, const std::string &visualKeyword, const std::string &visuals)
{
    EfxSegment segment;
    // A colour key is a time and three values, so the eight numbers are two keys that hold 1 1 1
    // throughout. An alpha key has one value: 1 at time 0, falling to 0 at time 1.
    segment.Field("name", EfxQuote(name))
        .Field("spawnOneShot", "1 0")
        .Field("lifeSpanMsec", "1000 0")
        .Field(visualKeyword, visuals)
        .Field("sizeGraph0", EfxFlatGraph(8.0f, 1.0f))
        .Field("colorGraph", EfxGraph(1.0f, EfxCurve({0, 1, 1, 1, 1, 1, 1, 1}), EfxCurve({0, 1, 1, 1, 1, 1, 1, 1})))
        .Field("alphaGraph", EfxGraph(1.0f, EfxCurve({0, 1, 1, 0}), EfxCurve({0, 1, 1, 0})));
    return segment;
}

std::string EfxOneSegment(const EfxSegment &segment, int version)
{
    return EfxFile(version).Segment(segment).Text();
}

const std::vector<EfxFixture> &EfxFixtures()
{
    // Built on the first call and kept until the program ends, so references given out here and by
    // EfxFixture_Named stay valid.
    static const std::vector<EfxFixture> fixtures = EfxBuildFixtures();
    return fixtures;
}

// An unknown name yields an empty fixture instead of an error. Its loads flag is false and its
// message empty, just like a silent refusal, so a misspelt name shows only in the empty name
// field.
const EfxFixture &EfxFixture_Named(const std::string &name)
{
    for (const EfxFixture &fixture : EfxFixtures()) {
        if (fixture.name == name)
            return fixture;
    }
    static const EfxFixture none = {};
    return none;
}

void EfxFixtures_LinkAssets()
{
    // The linked headers carry pointers to these materials, so they need storage that outlasts the
    // call.
    static Material materials[std::size(s_materials)];
    for (size_t i = 0; i < std::size(s_materials); ++i) {
        materials[i] = {};
        materials[i].info.atlasColumns = static_cast<uint8_t>(s_materials[i].columns);
        materials[i].info.atlasRows = static_cast<uint8_t>(s_materials[i].rows);
        XAssetHeader header = {};
        header.material = &materials[i];
        EfxLink(ASSET_TYPE_MATERIAL, header, s_materials[i].name);
    }
    static GfxLightDef light;
    light = {};
    XAssetHeader header = {};
    header.lightDef = &light;
    EfxLink(ASSET_TYPE_LIGHT_DEF, header, kEfxLightDef);
}

void EfxFixtures_Write(const FilesTempDir &folder, const std::string &name, const std::string &text)
{
    folder.Write("main_shared/fx/" + name + ".efx", text);
}

// Broken texts are written too. The light definition is not: it comes from EfxFixtures_LinkAssets.
void EfxFixtures_WriteAll(const FilesTempDir &folder)
{
    EfxFixtures_WriteMaterials(folder);
    for (const EfxFixture &fixture : EfxFixtures())
        EfxFixtures_Write(folder, fixture.name, fixture.text);
}

void EfxFixtures_WriteMaterials(const FilesTempDir &folder)
{
    for (const EfxMaterialSpec &spec : s_materials) {
        // Files are named without the "mc/" or "wc/" prefix. Both mark entries therefore end at
        // fx_test_mark, with the same content since both are 1 x 1.
        const char *slash = strchr(spec.name, '/');
        const std::string fileName = slash ? slash + 1 : spec.name;
        // Atlas is given rows before columns, the reverse of the spec: the 4 x 2 atlas is passed
        // as 2, 4.
        folder.Write("main_shared/materials/" + fileName,
                     MaterialFileWriter()
                         .Name(fileName)
                         .Atlas(static_cast<uint8_t>(spec.rows), static_cast<uint8_t>(spec.columns))
                         .Bytes());
    }
}
