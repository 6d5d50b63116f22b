/*
 * Builds script object files in memory. While code is emitted, each helper writes a zero
 * placeholder operand and notes its file offset in a list; Build then links the code and writes
 * the texts, the tables made from those lists and, last, the header that points to them. Offsets
 * are counted from the start of the file, so they include the 64 header bytes before the code. The
 * remaining functions build the companion formats and an aligned copy of a file.
 */
#include "support/scr_gscobj_writer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include <zlib.h>

#include "clientscript/scr_objfile.h"

// Overwrites bytes in place, so the vector must already hold at + 4 of them. memcpy allows any
// alignment of at.
void PutU32(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

void PutU16(std::vector<uint8_t> &bytes, size_t at, uint16_t value)
{
    std::memcpy(&bytes[at], &value, 2);
}

uint32_t GetU32(const std::vector<uint8_t> &bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

GscObjWriter::GscObjWriter(std::string name, uint32_t key) : m_name(std::move(name)), m_key(key) {}

// Predicts where the assembler will put an operand once it has padded. Call it after the opcode
// and any byte operand but before the operand itself. With 5 bytes of code and alignment 4 the
// operand lands at 8, giving file offset 72. The mask works only for powers of two.
uint32_t GscObjWriter::NextOperand(uint32_t alignment) const
{
    const size_t at = (m_code.Size() + alignment - 1) & ~static_cast<size_t>(alignment - 1);
    return kCodeOffset + static_cast<uint32_t>(at);
}

GscObjWriter::Label GscObjWriter::Export(const std::string &name, int paramCount, uint8_t flags, uint32_t key)
{
    // Function binds the label after the 4-byte profile slot, so the exported offset is that of
    // the first instruction.
    const Label label = m_code.NewLabel();
    m_code.Function(label);
    m_exports.push_back({name, label, paramCount, flags, key});
    return label;
}

void GscObjWriter::StringOperand(int opcode, const std::string &text, uint8_t kind)
{
    m_code.Op(opcode);
    StringU16(text, kind);
}

void GscObjWriter::BindParams(const std::vector<std::string> &names)
{
    m_code.Op(OP_BindParams);
    m_code.U8(static_cast<unsigned int>(names.size()));
    for (const std::string &name : names)
        StringU16(name, GSC_STRING_CANONICAL);
}

void GscObjWriter::StringU16(const std::string &text, uint8_t kind)
{
    // Taken before the operand is written, since writing moves the end of the code.
    const uint32_t location = NextOperand(2);
    m_code.U16(0);
    for (StringRef &ref : m_strings) {
        // Uses of the same text and kind share one record. The file stores a record's use count in
        // one byte, so a full record is passed over and a new one begun: 300 uses give records of
        // 255 and 45.
        if (ref.text == text && ref.kind == kind && ref.locations.size() < 255) {
            ref.locations.push_back(location);
            return;
        }
    }
    m_strings.push_back({text, kind, {location}});
}

void GscObjWriter::Import(int kind, const std::string &function, const std::string &file, int argc, bool inDevBlock)
{
    // Unlike the other references, this one records the opcode's position rather than the
    // operand's, because the linker replaces the opcode too.
    const uint32_t location = HereOffset();
    if (kind == 1) {
        m_code.Op(OP_PushFunction);
        m_code.U32(0);
    } else {
        // The linker writes the opcode; a script-call opcode keeps the layout until then.
        m_code.Op(OP_Call);
        m_code.U8(static_cast<unsigned int>(argc));
        m_code.U32(0);
    }
    // The low bits hold the kind and 0x10 marks a developer block, so a call (2) in such a block
    // is stored as 0x12. Flags are part of the match below, which keeps developer and ordinary
    // uses in separate records.
    const uint8_t flags = static_cast<uint8_t>(kind | (inDevBlock ? 0x10 : 0));
    for (ImportRef &ref : m_imports) {
        if (ref.function == function && ref.file == file && ref.argc == argc && ref.flags == flags) {
            ref.locations.push_back(location);
            return;
        }
    }
    m_imports.push_back({function, file, argc, flags, {location}});
}

void GscObjWriter::Include(const std::string &name)
{
    m_includes.push_back(name);
}

void GscObjWriter::UsingAnimTree(const std::string &tree)
{
    // Opens a new record even if the tree was named before; later references go to the last
    // record.
    m_animTrees.push_back({tree, {}, {}});
}

void GscObjWriter::PushAnimation(const std::string &anim)
{
    if (m_animTrees.empty())
        throw std::runtime_error("no animation tree in use");
    m_code.Op(OP_PushAnimation);
    // The opcode is already written here and the operand is not, which is the moment NextOperand
    // needs.
    m_animTrees.back().anims.emplace_back(anim, NextOperand(4));
    m_code.U32(0);
}

void GscObjWriter::PushAnimTree()
{
    if (m_animTrees.empty())
        throw std::runtime_error("no animation tree in use");
    m_code.Op(OP_PushInt);
    m_animTrees.back().treeRefs.push_back(NextOperand(4));
    m_code.U32(0);
}

void GscObjWriter::Fixup(Label target)
{
    // Only the operand is written here, so the opcode must come first or the recorded place would
    // be wrong.
    m_fixups.push_back({target, NextOperand(4)});
    m_code.U32(0);
}

void GscObjWriter::ProfileStart(const std::string &name)
{
    m_code.Op(OP_ProfileStart);
    m_profilePoints.push_back({name, NextOperand(4)});
    m_code.U32(0);
}

namespace {

// An append-only buffer with a pool of texts. It starts out holding the blank header, so Pos and
// the text offsets are file offsets.
class ByteWriter {
public:
    std::vector<uint8_t> bytes;
    uint32_t Pos() const { return static_cast<uint32_t>(bytes.size()); }
    void Align(size_t a)
    {
        while (bytes.size() % a)
            bytes.push_back(0);
    }
    void Put(const void *p, size_t n)
    {
        const auto *b = static_cast<const uint8_t *>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void U8(uint8_t v) { Put(&v, 1); }
    void U16(uint16_t v) { Put(&v, 2); }
    void U32(uint32_t v) { Put(&v, 4); }
    // A text written once; its offset.
    uint32_t Text(const std::string &text)
    {
        const auto it = m_texts.find(text);
        if (it != m_texts.end())
            return it->second;
        const uint32_t at = Pos();
        // The extra byte is the terminating zero.
        Put(text.c_str(), text.size() + 1);
        m_texts[text] = at;
        return at;
    }
    uint16_t Text16(const std::string &text)
    {
        // Name fields of 16 bits can only reach texts in the first 64 KiB. A text pooled earlier
        // keeps its first offset, so it can still be used however long the file has grown.
        const uint32_t at = Text(text);
        if (at > 0xFFFF)
            throw std::runtime_error("text beyond the first 64 KiB");
        return static_cast<uint16_t>(at);
    }

private:
    std::map<std::string, uint32_t> m_texts;
};

} // namespace

// Texts are written before the tables that refer to them, because writing a text appends to the
// same buffer and would otherwise land in the middle of a table. The name lists gathered on the
// way run parallel to the member lists and are read back by the same index.
std::vector<uint8_t> GscObjWriter::Build()
{
    m_code.Link();
    ByteWriter w;
    // Reserves the header as zeros; its offsets are known only once the tables have been written.
    w.bytes.assign(kCodeOffset, 0);
    const uint8_t magic[8] = {0x80, 0x47, 0x53, 0x43, 0x0D, 0x0A, 0x00, 0x06};
    std::memcpy(w.bytes.data(), magic, sizeof(magic));
    w.Put(m_code.Data(), m_code.Size());
    const uint32_t codeSize = static_cast<uint32_t>(m_code.Size());

    const uint16_t ownName = w.Text16(m_name);
    std::vector<uint32_t> includeNames;
    for (const std::string &name : m_includes)
        includeNames.push_back(w.Text(name));

    w.Align(4);
    const uint32_t includeOffset = w.Pos();
    for (uint32_t name : includeNames)
        w.U32(name);

    std::vector<uint16_t> treeNames;
    std::vector<std::vector<uint32_t>> animNames;
    for (const AnimTree &tree : m_animTrees) {
        treeNames.push_back(w.Text16(tree.name));
        animNames.emplace_back();
        for (const auto &[anim, location] : tree.anims)
            animNames.back().push_back(w.Text(anim));
    }
    std::vector<uint16_t> stringTexts, exportNames, importNames, importFiles;
    for (const StringRef &ref : m_strings)
        stringTexts.push_back(w.Text16(ref.text));
    for (const Export_ &e : m_exports)
        exportNames.push_back(w.Text16(e.name));
    for (const ImportRef &ref : m_imports) {
        importNames.push_back(w.Text16(ref.function));
        importFiles.push_back(w.Text16(ref.file));
    }
    std::vector<uint32_t> profileNames;
    for (const ProfilePoint &point : m_profilePoints)
        profileNames.push_back(w.Text(point.name));

    // One alignment serves all the tables from here on, since every record in them is a multiple
    // of 4 bytes long: a string with 3 uses takes 4 + 12 = 16.
    w.Align(4);
    const uint32_t animTreeOffset = w.Pos();
    for (size_t i = 0; i < m_animTrees.size(); ++i) {
        const AnimTree &tree = m_animTrees[i];
        w.U16(treeNames[i]);
        w.U16(static_cast<uint16_t>(tree.treeRefs.size()));
        w.U16(static_cast<uint16_t>(tree.anims.size()));
        w.U16(0);
        for (uint32_t location : tree.treeRefs)
            w.U32(location);
        for (size_t k = 0; k < tree.anims.size(); ++k) {
            w.U32(animNames[i][k]);
            w.U32(tree.anims[k].second);
        }
    }

    const uint32_t stringOffset = w.Pos();
    for (size_t i = 0; i < m_strings.size(); ++i) {
        w.U16(stringTexts[i]);
        w.U8(static_cast<uint8_t>(m_strings[i].locations.size()));
        w.U8(m_strings[i].kind);
        for (uint32_t location : m_strings[i].locations)
            w.U32(location);
    }

    // Exports in code order.
    std::vector<size_t> order(m_exports.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices rather than the exports themselves, so that exportNames still matches
    // m_exports.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return FileOffset(m_exports[a].label) < FileOffset(m_exports[b].label); });
    const uint32_t exportOffset = w.Pos();
    for (size_t i : order) {
        const Export_ &e = m_exports[i];
        w.U32(e.key);
        w.U32(FileOffset(e.label));
        w.U16(exportNames[i]);
        w.U8(static_cast<uint8_t>(e.paramCount));
        w.U8(e.flags);
    }

    const uint32_t importOffset = w.Pos();
    for (size_t i = 0; i < m_imports.size(); ++i) {
        const ImportRef &ref = m_imports[i];
        w.U16(importNames[i]);
        w.U16(importFiles[i]);
        w.U16(static_cast<uint16_t>(ref.locations.size()));
        w.U8(static_cast<uint8_t>(ref.argc));
        w.U8(ref.flags);
        for (uint32_t location : ref.locations)
            w.U32(location);
    }

    const uint32_t fixupOffset = w.Pos();
    for (const FixupRef &fixup : m_fixups) {
        w.U32(FileOffset(fixup.target));
        w.U32(fixup.location);
    }

    const uint32_t profileOffset = w.Pos();
    for (size_t i = 0; i < m_profilePoints.size(); ++i) {
        w.U32(profileNames[i]);
        w.U32(m_profilePoints[i].location);
    }

    // A reference into the writer's buffer: the header is filled in place and nothing is appended
    // after this.
    std::vector<uint8_t> &b = w.bytes;
    PutU32(b, GscObjHeaderOffset::kKey, m_key);
    PutU32(b, GscObjHeaderOffset::kIncludes, includeOffset);
    PutU32(b, GscObjHeaderOffset::kAnimTrees, animTreeOffset);
    PutU32(b, GscObjHeaderOffset::kCode, kCodeOffset);
    PutU32(b, GscObjHeaderOffset::kStrings, stringOffset);
    PutU32(b, GscObjHeaderOffset::kExports, exportOffset);
    PutU32(b, GscObjHeaderOffset::kImports, importOffset);
    PutU32(b, GscObjHeaderOffset::kFixups, fixupOffset);
    PutU32(b, GscObjHeaderOffset::kProfile, profileOffset);
    PutU32(b, GscObjHeaderOffset::kCodeSize, codeSize);
    PutU16(b, GscObjHeaderOffset::kName, ownName);
    // The 16-bit table counts follow the name field, and the include and animation-tree counts are
    // single bytes at 60 and 61.
    PutU16(b, 50, static_cast<uint16_t>(m_strings.size()));
    PutU16(b, 52, static_cast<uint16_t>(m_exports.size()));
    PutU16(b, 54, static_cast<uint16_t>(m_imports.size()));
    PutU16(b, 56, static_cast<uint16_t>(m_fixups.size()));
    PutU16(b, 58, static_cast<uint16_t>(m_profilePoints.size()));
    b[60] = static_cast<uint8_t>(m_includes.size());
    b[61] = static_cast<uint8_t>(m_animTrees.size());
    return b;
}

std::vector<uint8_t> GscGdb_Build(const std::vector<uint32_t> &lineOffsets)
{
    // The magic takes 8 bytes, 8 more stay zero, the line count is at 16 and the offsets start at
    // 20. Three lines make 32 bytes.
    std::vector<uint8_t> bytes(20 + 4 * lineOffsets.size(), 0);
    const uint8_t magic[8] = {0x80, 0x47, 0x44, 0x42, 0x0D, 0x0A, 0x00, 0x06};
    std::memcpy(bytes.data(), magic, sizeof(magic));
    PutU32(bytes, 16, static_cast<uint32_t>(lineOffsets.size()));
    for (size_t i = 0; i < lineOffsets.size(); ++i)
        PutU32(bytes, 20 + 4 * i, lineOffsets[i]);
    return bytes;
}

std::vector<uint8_t> AtrRawFile_Build(const std::string &text)
{
    std::vector<uint8_t> bytes(4);
    PutU32(bytes, 0, static_cast<uint32_t>(text.size()));
    // The engine inflates these with an 8 KiB window.
    z_stream stream = {};
    // The negative window size asks zlib for raw deflate without its header and checksum; 13 bits
    // give the 8 KiB.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -13, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // With room for the worst case, a single deflate call with Z_FINISH can complete the stream.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(text.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int err = deflate(&stream, Z_FINISH);
    // Released before the result is checked, so the failure path frees the stream as well.
    deflateEnd(&stream);
    if (err != Z_STREAM_END)
        throw std::runtime_error("deflate");
    // Only the bytes actually produced are kept, not the spare room in the buffer.
    bytes.insert(bytes.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(stream.total_out));
    return bytes;
}

std::vector<uint8_t> GscObj_FullFile(const std::string &name, const std::string &include)
{
    GscObjWriter w(name);
    w.Include(include);
    ScrAssembler &a = w.Code();
    const auto main = w.Export("main");
    a.Op(OP_CheckParams);
    w.PushString("text");
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    w.Import(GSC_IMPORT_FUNCTION_CALL, "main", "", 0);
    a.Op(OP_Pop);
    // The opcode is written by hand because Fixup adds only the operand, which will receive the
    // address of main.
    a.Op(OP_PushFunction);
    w.Fixup(main);
    a.Op(OP_Pop);
    w.ProfileStart("block");
    a.Op(OP_Pop);
    a.Op(OP_ProfileStop);
    a.Op(OP_Pop);
    a.Op(OP_End);
    return w.Build();
}

AlignedImage::AlignedImage(const std::vector<uint8_t> &bytes)
    : m_storage(new uint8_t[bytes.size() + 64]), m_size(static_cast<int>(bytes.size()))
{
    // Rounds up to a multiple of 32, which skips at most 31 bytes. The 64 spare bytes cover that
    // and the closing zero, which Size does not count.
    m_data = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(m_storage.get()) + 31) & ~uintptr_t{31});
    if (!bytes.empty())
        std::memcpy(m_data, bytes.data(), bytes.size());
    m_data[bytes.size()] = 0;
}
