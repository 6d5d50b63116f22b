#include "support/render_zone_writer.h"

#include "support/zone_asset_writer.h"

namespace {

enum : int {
    TYPE_XMODEL = 5,
    TYPE_MATERIAL = 6,
    TYPE_TECHNIQUE_SET = 7,
    TYPE_IMAGE = 8,
};

// A shader record (name, device handle, program, program size), its name and its program.
void WriteShader(ZoneStreamBuilder &b, const std::string &name, const std::vector<uint8_t> &program)
{
    b.Align(3);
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
                b.Push(0);
                b.Align(3);
                b.Write(ZoneRecord(12).U8(0, 2).U32(4, 28).U32(8, 20).Bytes().data(), 12);
                std::vector<uint8_t> pixels(20);
                for (size_t i = 0; i < pixels.size(); ++i)
                    pixels[i] = static_cast<uint8_t>(0x40 + i);
                b.Write(pixels.data(), pixels.size());
                b.Pop();
            }};
}

ZoneAsset ZoneAsset_RenderTechniqueSet(const std::string &name, const std::vector<uint8_t> &program)
{
    ZoneRecord record(152);
    record.U32(0, ZONE_PTR_INLINE).U32(8, ZONE_PTR_INLINE);
    return {TYPE_TECHNIQUE_SET, record.Bytes(), [name, program](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                // The technique's 8 bytes and its one pass right behind them.
                b.Align(3);
                b.Write(ZoneRecord(8).U32(0, ZONE_PTR_INLINE).U16(6, 1).Bytes().data(), 8);
                b.Write(ZoneRecord(24)
                            .U32(0, ZONE_PTR_INLINE)
                            .U32(4, ZONE_PTR_INLINE)
                            .U32(8, ZONE_PTR_INLINE)
                            .Bytes()
                            .data(),
                        24);
                WriteShader(b, "vs_fixture", program);
                b.Align(3);
                b.Write(ZoneRecord(116).U8(0, 1).U32(36, 0x77777777).Bytes().data(), 116);
                WriteShader(b, "ps_fixture", program);
                b.String("technique_fixture");
            }};
}

ZoneAsset ZoneAsset_RenderMaterial(const std::string &name, const ZoneAsset &techniqueSet, const ZoneAsset &image,
                                   uint32_t stateBits0, uint32_t stateBits1)
{
    ZoneRecord record(112);
    record.U32(0, ZONE_PTR_INLINE).U8(84, 1).U8(86, 1).U32(92, techniqueSet.code).U32(96, ZONE_PTR_INLINE);
    record.U32(104, ZONE_PTR_INLINE);
    return {TYPE_MATERIAL, record.Bytes(), [=](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                ZoneStream_WriteRef(b, techniqueSet);
                b.Align(3);
                b.Write(ZoneRecord(16).U8(6, 1).U32(12, image.code).Bytes().data(), 16);
                ZoneStream_WriteRef(b, image);
                b.Align(7);
                b.Write(ZoneRecord(20)
                            .U32(0, stateBits0)
                            .U32(4, stateBits1)
                            .U32(8, 0x11111111)
                            .U32(12, 0x22222222)
                            .U32(16, 0x33333333)
                            .Bytes()
                            .data(),
                        20);
            }};
}

ZoneAsset ZoneAsset_RenderModel(const std::string &name, const ZoneAsset &material, uint32_t indexSlotBytes)
{
    ZoneRecord record(248);
    record.U32(0, ZONE_PTR_INLINE).U8(6, 1).U32(32, ZONE_PTR_INLINE).U32(36, ZONE_PTR_INLINE);
    return {TYPE_XMODEL, record.Bytes(), [=](ZoneStreamBuilder &b) {
                b.String(name.c_str());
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
                std::vector<uint8_t> verts(3 * 32);
                for (size_t i = 0; i < verts.size(); ++i)
                    verts[i] = static_cast<uint8_t>(i);
                b.Align(15);
                b.Write(verts.data(), verts.size());
                const uint16_t indices[3] = {0, 1, 2};
                b.Align(15);
                b.Write(indices, sizeof(indices));
                b.Align(3);
                b.U32(material.code);
                ZoneStream_WriteRef(b, material);
            }};
}
