#pragma once
// Writer of the renderer's image files ("images/<name>.xqi"): a 64-byte header and the levels
// from the smallest to the largest, face after face.
#include <cstdint>
#include <vector>

struct XqiImage {
    uint8_t version = 27;
    uint8_t format = 11; // DXT1
    uint8_t flags = 0;
    int16_t width = 16;
    int16_t height = 16;
    int16_t depth = 1;
    // Bytes of a pixel, or of a 4x4 block when blocks is set (the file's layout of the format).
    int unitBytes = 8;
    bool blocks = true;
    uint8_t fill = 0x5A;
    // Set to replace the sizes the levels give.
    bool overrideSizes = false;
    int32_t fileSizeForPicmip0 = 0;
    int32_t fileSizeForPicmip1 = 0;
};

// Bytes of one level's face (one depth slice for volumes) as the file lays them out.
int Xqi_LevelBytes(const XqiImage &image, int level);
int Xqi_LevelCount(const XqiImage &image);
std::vector<uint8_t> Xqi_Write(const XqiImage &image);
// Several images back to back: the reader takes the last.
std::vector<uint8_t> Xqi_WriteAll(const std::vector<XqiImage> &images);
