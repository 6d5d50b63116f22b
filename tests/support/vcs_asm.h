#pragma once
// A tiny 6502 assembler for cartridge images in tests: one instruction or label per line,
// operands "#$nn", "$nn", "$nnnn", "$nn,X", "$nnnn,Y", "($nn,X)", "($nn),Y", "($nnnn)" or a
// label; "label:" defines one; ".byte $nn,..." emits bytes; ".org $nnnn" moves on (forward).
#include <cstdint>
#include <string>
#include <vector>

// Assembles into an image of `size` bytes mapped at 0xF000 (the image's last 4K) and sets the
// reset vector to `entry` (0xF000 by default). Unknown text fails the calling test.
std::vector<uint8_t> VcsTest_Assemble(const std::string &source, size_t size = 4096, uint16_t entry = 0xF000);
