/*
 * Assembles 6502 source in two passes over the same text: the first only collects label addresses,
 * the second also writes bytes. Each line loses its comment and label, then its mnemonic picks a
 * row of the opcode table and the spelling of its operand picks the column. Both passes must work
 * out the same length for every line, or the labels would no longer match the code. The reset
 * vector is written last, over anything assembled there.
 */
#include "support/vcs_asm.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// The order is that of the columns in kOps, so a new mode needs a new column at the same place in
// every row.
enum Mode { IMP, IMM, ZP, ZPX, ZPY, ABS, ABX, ABY, INX, INY, IND, REL, MODE_COUNT };

struct OpRow {
    const char *mnemonic;
    int codes[MODE_COUNT]; // -1: no such form
};

#define N -1
// IMP IMM ZP ZPX ZPY ABS ABX ABY INX INY IND REL
const OpRow kOps[] = {
    {"ADC", {N, 0x69, 0x65, 0x75, N, 0x6D, 0x7D, 0x79, 0x61, 0x71, N, N}},
    {"AND", {N, 0x29, 0x25, 0x35, N, 0x2D, 0x3D, 0x39, 0x21, 0x31, N, N}},
    {"ASL", {0x0A, N, 0x06, 0x16, N, 0x0E, 0x1E, N, N, N, N, N}},
    {"BCC", {N, N, N, N, N, N, N, N, N, N, N, 0x90}},
    {"BCS", {N, N, N, N, N, N, N, N, N, N, N, 0xB0}},
    {"BEQ", {N, N, N, N, N, N, N, N, N, N, N, 0xF0}},
    {"BIT", {N, N, 0x24, N, N, 0x2C, N, N, N, N, N, N}},
    {"BMI", {N, N, N, N, N, N, N, N, N, N, N, 0x30}},
    {"BNE", {N, N, N, N, N, N, N, N, N, N, N, 0xD0}},
    {"BPL", {N, N, N, N, N, N, N, N, N, N, N, 0x10}},
    {"BRK", {0x00, N, N, N, N, N, N, N, N, N, N, N}},
    {"BVC", {N, N, N, N, N, N, N, N, N, N, N, 0x50}},
    {"BVS", {N, N, N, N, N, N, N, N, N, N, N, 0x70}},
    {"CLC", {0x18, N, N, N, N, N, N, N, N, N, N, N}},
    {"CLD", {0xD8, N, N, N, N, N, N, N, N, N, N, N}},
    {"CLV", {0xB8, N, N, N, N, N, N, N, N, N, N, N}},
    {"CMP", {N, 0xC9, 0xC5, 0xD5, N, 0xCD, 0xDD, 0xD9, 0xC1, 0xD1, N, N}},
    {"CPX", {N, 0xE0, 0xE4, N, N, 0xEC, N, N, N, N, N, N}},
    {"CPY", {N, 0xC0, 0xC4, N, N, 0xCC, N, N, N, N, N, N}},
    {"DEC", {N, N, 0xC6, 0xD6, N, 0xCE, 0xDE, N, N, N, N, N}},
    {"DEX", {0xCA, N, N, N, N, N, N, N, N, N, N, N}},
    {"DEY", {0x88, N, N, N, N, N, N, N, N, N, N, N}},
    {"EOR", {N, 0x49, 0x45, 0x55, N, 0x4D, 0x5D, 0x59, 0x41, 0x51, N, N}},
    {"INC", {N, N, 0xE6, 0xF6, N, 0xEE, 0xFE, N, N, N, N, N}},
    {"INX", {0xE8, N, N, N, N, N, N, N, N, N, N, N}},
    {"INY", {0xC8, N, N, N, N, N, N, N, N, N, N, N}},
    {"JMP", {N, N, N, N, N, 0x4C, N, N, N, N, 0x6C, N}},
    {"JSR", {N, N, N, N, N, 0x20, N, N, N, N, N, N}},
    {"LDA", {N, 0xA9, 0xA5, 0xB5, N, 0xAD, 0xBD, 0xB9, 0xA1, 0xB1, N, N}},
    {"LDX", {N, 0xA2, 0xA6, N, 0xB6, 0xAE, N, 0xBE, N, N, N, N}},
    {"LDY", {N, 0xA0, 0xA4, 0xB4, N, 0xAC, 0xBC, N, N, N, N, N}},
    {"LSR", {0x4A, N, 0x46, 0x56, N, 0x4E, 0x5E, N, N, N, N, N}},
    {"NOP", {0xEA, N, N, N, N, N, N, N, N, N, N, N}},
    {"ORA", {N, 0x09, 0x05, 0x15, N, 0x0D, 0x1D, 0x19, 0x01, 0x11, N, N}},
    {"PHA", {0x48, N, N, N, N, N, N, N, N, N, N, N}},
    {"PHP", {0x08, N, N, N, N, N, N, N, N, N, N, N}},
    {"PLA", {0x68, N, N, N, N, N, N, N, N, N, N, N}},
    {"PLP", {0x28, N, N, N, N, N, N, N, N, N, N, N}},
    {"ROL", {0x2A, N, 0x26, 0x36, N, 0x2E, 0x3E, N, N, N, N, N}},
    {"ROR", {0x6A, N, 0x66, 0x76, N, 0x6E, 0x7E, N, N, N, N, N}},
    {"RTS", {0x60, N, N, N, N, N, N, N, N, N, N, N}},
    {"SBC", {N, 0xE9, 0xE5, 0xF5, N, 0xED, 0xFD, 0xF9, 0xE1, 0xF1, N, N}},
    {"SEC", {0x38, N, N, N, N, N, N, N, N, N, N, N}},
    {"SED", {0xF8, N, N, N, N, N, N, N, N, N, N, N}},
    {"STA", {N, N, 0x85, 0x95, N, 0x8D, 0x9D, 0x99, 0x81, 0x91, N, N}},
    {"STX", {N, N, 0x86, N, 0x96, 0x8E, N, N, N, N, N, N}},
    {"STY", {N, N, 0x84, 0x94, N, 0x8C, N, N, N, N, N, N}},
    {"TAX", {0xAA, N, N, N, N, N, N, N, N, N, N, N}},
    {"TAY", {0xA8, N, N, N, N, N, N, N, N, N, N, N}},
    {"TSX", {0xBA, N, N, N, N, N, N, N, N, N, N, N}},
    {"TXA", {0x8A, N, N, N, N, N, N, N, N, N, N, N}},
    {"TXS", {0x9A, N, N, N, N, N, N, N, N, N, N, N}},
    {"TYA", {0x98, N, N, N, N, N, N, N, N, N, N, N}},
};
#undef N

// A label that is not empty means value still has to be looked up. The wide flag chooses between
// zero-page and 16-bit forms.
struct Operand {
    Mode mode = IMP;
    int value = 0;
    bool wide = false;
    std::string label;
};

std::string Trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    // A blank string has no first character to keep, and is answered before the end position
    // matters.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string Upper(std::string s)
{
    // The cast keeps negative char values away from toupper, for which they are undefined.
    for (char &c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// A number ("$hex" or decimal) or a label; labels are always 16-bit.
void ParseValue(const std::string &text, Operand *op)
{
    if (!text.empty() && text[0] == '$') {
        op->value = static_cast<int>(strtol(text.c_str() + 1, nullptr, 16));
        // Hex goes by its spelling, not its value: "$80" is zero page, while "$0080" is wide and
        // forces the absolute form. Decimal goes by value, so 255 is narrow and 256 wide.
        op->wide = text.size() > 3;
    } else if (!text.empty() && isdigit(static_cast<unsigned char>(text[0]))) {
        op->value = atoi(text.c_str());
        op->wide = op->value > 0xFF;
    } else {
        op->label = text;
        // The width must not depend on the address, which the first pass may not know yet.
        op->wide = true;
    }
}

Operand ParseOperand(const std::string &raw, bool branch)
{
    Operand op;
    // The operand is upper-cased as a whole, which makes labels case-insensitive, as their
    // definitions are upper-cased too.
    std::string t = Upper(Trim(raw));
    // The accumulator forms share the implied column, so "ASL" and "ASL A" both give 0x0A. A label
    // named A therefore cannot be an operand.
    if (t.empty() || t == "A")
        return op;
    if (t[0] == '#') {
        op.mode = IMM;
        ParseValue(t.substr(1), &op);
        return op;
    }
    if (t[0] == '(') {
        // Cuts off the opening bracket and the three closing characters: "($80,X)" has 7
        // characters, so 3 are taken from position 1, leaving "$80".
        if (t.size() > 3 && t.compare(t.size() - 3, 3, ",X)") == 0) {
            op.mode = INX;
            ParseValue(t.substr(1, t.size() - 4), &op);
        } else if (t.size() > 3 && t.compare(t.size() - 3, 3, "),Y") == 0) {
            op.mode = INY;
            ParseValue(t.substr(1, t.size() - 4), &op);
        } else {
            op.mode = IND;
            ParseValue(t.substr(1, t.size() - 2), &op);
        }
        return op;
    }
    const size_t comma = t.find(',');
    ParseValue(t.substr(0, comma), &op);
    // Branches take the relative form whatever the width, because their label operands are always
    // wide.
    if (branch)
        op.mode = REL;
    else if (comma == std::string::npos)
        op.mode = op.wide ? ABS : ZP;
    else if (t[comma + 1] == 'X')
        op.mode = op.wide ? ABX : ZPX;
    else
        op.mode = op.wide ? ABY : ZPY;
    return op;
}

int OperandBytes(Mode mode)
{
    switch (mode) {
    case IMP: return 0;
    case ABS: case ABX: case ABY: case IND: return 2;
    default: return 1;
    }
}

// Expects the mnemonic in upper case and returns null for an unknown one.
const OpRow *FindOp(const std::string &mnemonic)
{
    for (const OpRow &row : kOps) {
        if (mnemonic == row.mnemonic)
            return &row;
    }
    return nullptr;
}

} // namespace

std::vector<uint8_t> VcsTest_Assemble(const std::string &source, size_t size, uint16_t entry)
{
    // 0xEA is the NOP opcode, so bytes the source never reaches run as no-ops.
    std::vector<uint8_t> image(size, 0xEA);
    const uint32_t base = 0xF000;
    // Code and the reset vector go to bank 0, where the machine starts.
    const uint32_t mask = size >= 4096 ? 0xFFF : 0x7FF;
    std::map<std::string, int> labels;
    for (int pass = 0; pass < 2; ++pass) {
        std::istringstream lines(source);
        std::string line;
        uint32_t pc = base;
        while (std::getline(lines, line)) {
            line = Trim(line.substr(0, line.find(';')));
            const size_t colon = line.find(':');
            // An instruction may follow its label on the same line, as in "loop: DEX".
            if (colon != std::string::npos) {
                labels[Upper(Trim(line.substr(0, colon)))] = static_cast<int>(pc);
                line = Trim(line.substr(colon + 1));
            }
            if (line.empty())
                continue;
            const size_t space = line.find_first_of(" \t");
            const std::string mnemonic = Upper(line.substr(0, space));
            const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
            std::vector<int> bytes;
            if (mnemonic == ".ORG") {
                Operand op;
                ParseValue(Trim(rest), &op);
                // Only the address moves; the bytes skipped keep their fill value.
                pc = static_cast<uint32_t>(op.value);
                continue;
            }
            if (mnemonic == ".BYTE") {
                std::istringstream items(rest);
                std::string item;
                while (std::getline(items, item, ',')) {
                    Operand op;
                    ParseValue(Trim(item), &op);
                    bytes.push_back(op.value & 0xFF);
                }
            } else {
                const OpRow *row = FindOp(mnemonic);
                if (!row) {
                    // Unknown mnemonics and missing forms already show in the first pass, so the
                    // image returned then holds only the fill, without a reset vector.
                    ADD_FAILURE() << "unknown mnemonic " << mnemonic;
                    return image;
                }
                // Only branch mnemonics have a relative opcode, so that column tells them apart.
                Operand op = ParseOperand(rest, row->codes[REL] >= 0);
                if (!op.label.empty()) {
                    const auto it = labels.find(op.label);
                    if (it != labels.end())
                        op.value = it->second;
                    else if (pass == 1)
                        ADD_FAILURE() << "unknown label " << op.label;
                }
                // Some instructions lack a zero-page form: "JMP $80" becomes the absolute 4C 80
                // 00.
                if (row->codes[op.mode] < 0 && op.mode == ZP && row->codes[ABS] >= 0)
                    op.mode = ABS;
                if (row->codes[op.mode] < 0 && op.mode == ZPX && row->codes[ABX] >= 0)
                    op.mode = ABX;
                if (row->codes[op.mode] < 0) {
                    ADD_FAILURE() << "no such form: " << line;
                    return image;
                }
                bytes.push_back(row->codes[op.mode]);
                // The distance counts from the end of the two-byte branch: from 0xF005 back to
                // 0xF000 it is 0xF000 - 0xF007 = -7, stored as 0xF9.
                if (op.mode == REL)
                    bytes.push_back((op.value - static_cast<int>(pc + 2)) & 0xFF);
                else if (OperandBytes(op.mode) >= 1)
                    bytes.push_back(op.value & 0xFF);
                // The high byte follows the low one, as the 6502 expects: $1234 is stored as 34
                // 12.
                if (OperandBytes(op.mode) == 2)
                    bytes.push_back((op.value >> 8) & 0xFF);
            }
            for (int b : bytes) {
                const size_t at = (pc - base) & mask;
                // The size test matters for images smaller than the mask's range. The address
                // advances even when nothing is written, which keeps both passes in step.
                if (pass == 1 && at < image.size())
                    image[at] = static_cast<uint8_t>(b);
                ++pc;
            }
        }
    }
    // The vector sits at offset 0xFFC in a 4K image and 0x7FC in a 2K one, low byte first. An
    // image too small to hold it gets none.
    const size_t vector = 0xFFC & mask;
    if (vector + 1 < image.size()) {
        image[vector] = static_cast<uint8_t>(entry);
        image[vector + 1] = static_cast<uint8_t>(entry >> 8);
    }
    return image;
}
