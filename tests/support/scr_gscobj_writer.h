#pragma once
// Writes compiled script object files ("gscobj") for tests: the code comes from the bytecode
// assembler, and every place the loader or the linker patches is recorded in the file's tables
// (strings, exports, imports, fixups, includes, animation trees and profile points). The file is
// laid out as the header, the code at offset 64, the texts and the tables. Also the debug line
// table of a file, animation-tree texts as the compressed raw files fast files hold, and a
// 32-byte aligned image of a file as a zone holds it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/scr_bytecode_assembler.h"

class GscObjWriter {
public:
    using Label = ScrAssembler::Label;
    static constexpr uint32_t kCodeOffset = 64;

    // name: the file's own name with its extension ("maps/mp/a.gsc").
    explicit GscObjWriter(std::string name, uint32_t key = 1);

    ScrAssembler &Code() { return m_code; }
    // The buffer offset of a code position, and of the next byte of code.
    uint32_t FileOffset(Label label) const { return kCodeOffset + static_cast<uint32_t>(m_code.Offset(label)); }
    uint32_t HereOffset() const { return kCodeOffset + static_cast<uint32_t>(m_code.Size()); }

    // A function entry (its profile slot, then its first instruction) exported under name.
    Label Export(const std::string &name, int paramCount = 0, uint8_t flags = 0, uint32_t key = 0);
    // opcode with a u16 operand that receives a string of the file (kind 0 script string,
    // 1 canonical string).
    void StringOperand(int opcode, const std::string &text, uint8_t kind);
    void PushString(const std::string &text) { StringOperand(OP_PushString, text, 0); }
    // OP_BindParams naming the parameters in order (the first receives the first argument).
    void BindParams(const std::vector<std::string> &names);
    // A call site or function reference resolved by the linker (kind: 1 reference, 2 call,
    // 3 thread, 4 method, 5 method thread); file "" means no file.
    void Import(int kind, const std::string &function, const std::string &file, int argc, bool inDevBlock = false);
    void Include(const std::string &name);
    // #using_animtree: later animation references and tree references belong to this tree.
    void UsingAnimTree(const std::string &tree);
    // OP_PushAnimation of an animation of the current tree, and an OP_PushInt of the tree number.
    void PushAnimation(const std::string &anim);
    void PushAnimTree();
    // A u32 operand (at the next 4-byte boundary) that receives the address of a label; the
    // caller writes the opcode and any operand before it.
    void Fixup(Label target);
    // OP_ProfileStart of a profile point of the file.
    void ProfileStart(const std::string &name);

    // The file's bytes; the code is linked first.
    std::vector<uint8_t> Build();

private:
    // A u16 operand that receives a string of the file.
    void StringU16(const std::string &text, uint8_t kind);

    struct Export_ {
        std::string name;
        Label label;
        int paramCount;
        uint8_t flags;
        uint32_t key;
    };
    struct StringRef {
        std::string text;
        uint8_t kind;
        std::vector<uint32_t> locations;
    };
    struct ImportRef {
        std::string function;
        std::string file;
        int argc;
        uint8_t flags;
        std::vector<uint32_t> locations;
    };
    struct AnimTree {
        std::string name;
        std::vector<uint32_t> treeRefs;
        std::vector<std::pair<std::string, uint32_t>> anims;
    };
    struct FixupRef {
        Label target;
        uint32_t location;
    };
    struct ProfilePoint {
        std::string name;
        uint32_t location;
    };

    // The offset of the next operand of that alignment.
    uint32_t NextOperand(uint32_t alignment) const;

    std::string m_name;
    uint32_t m_key;
    ScrAssembler m_code;
    std::vector<Export_> m_exports;
    std::vector<StringRef> m_strings;
    std::vector<ImportRef> m_imports;
    std::vector<std::string> m_includes;
    std::vector<AnimTree> m_animTrees;
    std::vector<FixupRef> m_fixups;
    std::vector<ProfilePoint> m_profilePoints;
};

// Byte offsets of the header fields, for tests that spoil a file.
namespace GscObjHeaderOffset {
inline constexpr size_t kKey = 8;
inline constexpr size_t kIncludes = 12;
inline constexpr size_t kAnimTrees = 16;
inline constexpr size_t kCode = 20;
inline constexpr size_t kStrings = 24;
inline constexpr size_t kExports = 28;
inline constexpr size_t kImports = 32;
inline constexpr size_t kFixups = 36;
inline constexpr size_t kProfile = 40;
inline constexpr size_t kCodeSize = 44;
inline constexpr size_t kName = 48;
} // namespace GscObjHeaderOffset

// A file with every table (an include, a string, an import, a fixup and a profile point) whose
// main calls itself by import, for checks to spoil.
std::vector<uint8_t> GscObj_FullFile(const std::string &name, const std::string &include = "maps/mp/common");

// The debug line table of a file: the code offset of the first instruction of each line.
std::vector<uint8_t> GscGdb_Build(const std::vector<uint32_t> &lineOffsets);

// An animation-tree text as a raw file holds it: its length, then its raw deflate; the asset's
// length counts the deflated bytes only.
std::vector<uint8_t> AtrRawFile_Build(const std::string &text);

// A 32-byte aligned copy of some bytes with a zero byte after them, as a zone holds an asset's data.
class AlignedImage {
public:
    explicit AlignedImage(const std::vector<uint8_t> &bytes);
    uint8_t *Data() { return m_data; }
    int Size() const { return m_size; }

private:
    std::unique_ptr<uint8_t[]> m_storage;
    uint8_t *m_data;
    int m_size;
};

void PutU32(std::vector<uint8_t> &bytes, size_t at, uint32_t value);
void PutU16(std::vector<uint8_t> &bytes, size_t at, uint16_t value);
uint32_t GetU32(const std::vector<uint8_t> &bytes, size_t at);
