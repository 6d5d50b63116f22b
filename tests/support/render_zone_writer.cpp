/*
 * Each function here fills an asset's fixed-size record at once and returns it with a callback
 * that later writes the data the record's inline pointers stand for. The stream carries no offsets
 * for that data, so the callbacks must write every inline part in the agreed order and leave out
 * the parts whose pointer is zero. Materials and models take finished assets, put their code in
 * the record and write a reference at the matching place. The callbacks capture by value, since
 * they can run after the arguments are gone.
 */
#include "support/render_zone_writer.h"

#include <algorithm>

#include "support/zone_asset_writer.h"

namespace {

enum : int {
    TYPE_MATERIAL = 6,
    TYPE_TECHNIQUE_SET = 7,
    TYPE_IMAGE = 8,
};

// A shader record (name, device handle, program, program size), its name and its program.
void WriteShader(ZoneStreamBuilder &b, const std::string &name, const std::vector<uint8_t> &program)
{
    b.Align(3);
    // The inline words at 0 and 8 stand for the name and the program, so those two follow the
    // record in that order. The size at 12 must equal the bytes written for the program.
    b.Write(ZoneRecord(16)
                .U32(0, ZONE_PTR_INLINE)
                .U32(4, 0x5A5A5A5A)
                .U32(8, ZONE_PTR_INLINE)
                .U32(12, static_cast<uint32_t>(program.size()))
                .Bytes()
                .data(),
            16);
    b.String(name.c_str());
    b.Write(program.data(), program.size());
}

} // namespace

ZoneAsset ZoneAsset_RenderImage(const std::string &name)
{
    ZoneRecord record(80);
    record.U32(0, ZONE_PTR_INLINE).U8(4, 3).U16(20, 2).U16(22, 2).U16(24, 1).U8(26, 2).U32(72, ZONE_PTR_INLINE);
    return {TYPE_IMAGE, record.Bytes(), [name](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                // The header and the pixels go between this Push and the Pop below. The pair must
                // stay balanced, or whatever is written after the image would still be under the
                // pushed setting.
                b.Push(0);
                b.Align(3);
                b.Write(ZoneRecord(12).U8(0, 2).U32(4, 28).U32(8, 20).Bytes().data(), 12);
                // Four bytes per pixel: 2x2 gives 16 and the 1x1 level 4, so 20, the size the
                // header above also states.
                std::vector<uint8_t> pixels(20);
                // The bytes run from 0x40 to 0x53 with no repeats, so a shifted copy can be told
                // from the right one.
                for (size_t i = 0; i < pixels.size(); ++i)
                    pixels[i] = static_cast<uint8_t>(0x40 + i);
                b.Write(pixels.data(), pixels.size());
                b.Pop();
            }};
}

ZoneAsset ZoneAsset_RenderTechniqueSet(const std::string &name, const std::vector<uint8_t> &program)
{
    // One technique at slot 0 with three empty lists, so its pass has zero counts and a null
    // argument pointer.
    return ZoneAsset_RenderTechniques(name, program, {ZoneRenderTechnique{0, {}, {}, {}}});
}

ZoneAsset ZoneAsset_RenderTechniques(const std::string &name, const std::vector<uint8_t> &program,
                                     const std::vector<ZoneRenderTechnique> &techniques)
{
    // The slots start at offset 8 and take 4 bytes each, (152 - 8) / 4 = 36, so a type must lie in
    // 0 to 35. Type 3, for example, marks offset 20. Types must also be distinct: two techniques
    // of one type would mark one slot but write two bodies.
    ZoneRecord record(152);
    record.U32(0, ZONE_PTR_INLINE);
    for (const ZoneRenderTechnique &technique : techniques)
        record.U32(8 + 4 * static_cast<size_t>(technique.type), ZONE_PTR_INLINE);
    return {TYPE_TECHNIQUE_SET, record.Bytes(), [name, program, techniques](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                // Techniques in slot order: 8 bytes, the one pass right behind them, its shaders,
                // declaration and arguments, then the name.
                std::vector<const ZoneRenderTechnique *> ordered;
                // The captured list is const inside the callback and cannot be sorted in place, so
                // pointers to its elements are sorted instead.
                for (const ZoneRenderTechnique &technique : techniques)
                    ordered.push_back(&technique);
                // The record shows only which slots are filled, so the bodies must come in
                // ascending slot order whatever order the caller used: types 5 and 2 are written
                // as 2, then 5.
                std::sort(ordered.begin(), ordered.end(),
                          [](const ZoneRenderTechnique *a, const ZoneRenderTechnique *b) { return a->type < b->type; });
                for (const ZoneRenderTechnique *technique : ordered) {
                    // The joined order must match the counts at bytes 12, 13 and 14 of the pass,
                    // which alone tell where one list ends and the next begins. With counts 1, 2
                    // and 1, arguments 1 and 2 are the per-object ones.
                    std::vector<ZoneRenderArg> args = technique->perPrim;
                    args.insert(args.end(), technique->perObject.begin(), technique->perObject.end());
                    args.insert(args.end(), technique->stable.begin(), technique->stable.end());
                    b.Align(3);
                    b.Write(ZoneRecord(8).U32(0, ZONE_PTR_INLINE).U16(6, 1).Bytes().data(), 8);
                    // Each count is one byte, so a list can hold at most 255 arguments. The
                    // pointer at 20 is null when there are none, and the block below then writes
                    // nothing for it.
                    b.Write(ZoneRecord(24)
                                .U32(0, ZONE_PTR_INLINE)
                                .U32(4, ZONE_PTR_INLINE)
                                .U32(8, ZONE_PTR_INLINE)
                                .U8(12, static_cast<uint8_t>(technique->perPrim.size()))
                                .U8(13, static_cast<uint8_t>(technique->perObject.size()))
                                .U8(14, static_cast<uint8_t>(technique->stable.size()))
                                .U32(20, args.empty() ? 0 : ZONE_PTR_INLINE)
                                .Bytes()
                                .data(),
                            24);
                    WriteShader(b, "vs_fixture", program);
                    b.Align(3);
                    b.Write(ZoneRecord(116).U8(0, 1).U32(36, 0x77777777).Bytes().data(), 116);
                    WriteShader(b, "ps_fixture", program);
                    if (!args.empty()) {
                        b.Align(3);
                        // All the 12-byte records come first, then the literals: types 0, 1 and 7
                        // give 36 bytes of records followed by two blocks of four floats.
                        for (const ZoneRenderArg &arg : args) {
                            // Types 1 and 7 point to floats of their own, and their u is ignored;
                            // the others store u in the record. The second loop must pick the same
                            // types, or the floats would not match the pointers.
                            const bool literal = arg.type == 1 || arg.type == 7;
                            b.Write(ZoneRecord(12)
                                        .U16(0, arg.type)
                                        .U16(2, arg.location)
                                        .U16(4, arg.size)
                                        .U16(6, arg.buffer)
                                        .U32(8, literal ? ZONE_PTR_INLINE : arg.u)
                                        .Bytes()
                                        .data(),
                                    12);
                        }
                        for (const ZoneRenderArg &arg : args) {
                            if (arg.type != 1 && arg.type != 7)
                                continue;
                            b.Align(3);
                            b.Write(arg.literal, sizeof(arg.literal));
                        }
                    }
                    b.String("technique_fixture");
                }
            }};
}

ZoneAsset ZoneAsset_RenderMaterial(const std::string &name, const ZoneAsset &techniqueSet, const ZoneAsset &image,
                                   uint32_t stateBits0, uint32_t stateBits1)
{
    // Type -1 sets no byte of the type-to-state table, and the only entry has index 0.
    return ZoneAsset_RenderMaterialStates(name, techniqueSet, image, 0, {ZoneRenderState{-1, {stateBits0, stateBits1}}});
}

ZoneAsset ZoneAsset_RenderMaterialStates(const std::string &name, const ZoneAsset &techniqueSet, const ZoneAsset &image,
                                         uint32_t textureHash, const std::vector<ZoneRenderState> &states)
{
    ZoneRecord record(112);
    record.U32(0, ZONE_PTR_INLINE).U8(84, 1).U8(86, static_cast<uint8_t>(states.size()));
    record.U32(92, techniqueSet.code).U32(96, ZONE_PTR_INLINE).U32(104, ZONE_PTR_INLINE);
    for (size_t i = 0; i < states.size(); ++i) {
        // The bytes from 48 hold a state index for each technique type. States for types 4 and 9,
        // in that order, set byte 52 to 0 and byte 57 to 1; of two states with one type the later
        // wins.
        if (states[i].techType >= 0)
            record.U8(48 + static_cast<size_t>(states[i].techType), static_cast<uint8_t>(i));
    }
    return {TYPE_MATERIAL, record.Bytes(), [=](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                // The parts follow the order of their fields in the record: name, technique set at
                // 92, texture table at 96, state entries at 104. The image reference belongs to
                // the texture entry, so it comes right behind that.
                ZoneStream_WriteRef(b, techniqueSet);
                b.Align(3);
                b.Write(ZoneRecord(16).U32(0, textureHash).U8(6, 1).U32(12, image.code).Bytes().data(), 16);
                ZoneStream_WriteRef(b, image);
                b.Align(7);
                // The entries keep the caller's order because the table in the record refers to
                // them by index.
                for (const ZoneRenderState &state : states) {
                    b.Write(ZoneRecord(20)
                                .U32(0, state.bits[0])
                                .U32(4, state.bits[1])
                                .U32(8, 0x11111111)
                                .U32(12, 0x22222222)
                                .U32(16, 0x33333333)
                                .Bytes()
                                .data(),
                            20);
                }
            }};
}

ZoneAsset ZoneAsset_RenderModel(const std::string &name, const ZoneAsset &material, uint32_t indexSlotBytes)
{
    return ZoneAsset_SurfacedXModel(name, [=](ZoneStreamBuilder &b) {
        b.Align(15);
        b.Write(ZoneRecord(80)
                    .U16(4, 3)
                    .U16(6, 1)
                    .U32(12, ZONE_PTR_INLINE)
                    .U32(32, ZONE_PTR_INLINE)
                    .U32(36, 0x44444444)
                    .U32(44, indexSlotBytes)
                    .Bytes()
                    .data(),
                80);
        // Three vertices of 32 bytes, filled with 0 to 95.
        std::vector<uint8_t> verts(3 * 32);
        for (size_t i = 0; i < verts.size(); ++i)
            verts[i] = static_cast<uint8_t>(i);
        b.Align(15);
        b.Write(verts.data(), verts.size());
        const uint16_t indices[3] = {0, 1, 2};
        b.Align(15);
        b.Write(indices, sizeof(indices));
        b.Align(3);
        // The material's code is written as a word of its own before the reference, unlike in the
        // material, where the codes sit inside records.
        b.U32(material.code);
        ZoneStream_WriteRef(b, material);
    });
}
