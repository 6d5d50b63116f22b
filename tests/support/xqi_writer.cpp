/*
 * Builds image files in memory for tests: Xqi_Write works out the level chain, fills the pixel
 * data and puts a 64-byte header in front, and Xqi_WriteAll joins several such files. Sizes start
 * in Xqi_LevelBytes, which gives one face of one level; the writer multiplies that by the face
 * count, so data and header sizes come from the same sums.
 */
#include "support/xqi_writer.h"

#include <cstring>

int Xqi_LevelCount(const XqiImage &image)
{
    if (image.flags & 0x2)
        return 1;
    int largest = image.width > image.height ? image.width : image.height;
    if ((image.flags & 0x8) && image.depth > largest)
        largest = image.depth;
    int count = 1;
    // Counts doublings until the largest side is reached: 16 passes through 1, 2, 4 and 8, giving
    // 5 levels; a side of 1 gives 1.
    for (int size = 1; size < largest; size *= 2)
        ++count;
    return count;
}

int Xqi_LevelBytes(const XqiImage &image, int level)
{
    const int w = image.width >> level ? image.width >> level : 1;
    const int h = image.height >> level ? image.height >> level : 1;
    if (!image.blocks)
        return image.unitBytes * w * h;
    // Rounds up to whole 4x4 blocks, so a 16x16 level of 8-byte blocks takes 4 * 4 * 8 = 128 bytes
    // and a 1x1 level still takes 8.
    const int across = (w + 3) / 4 > 1 ? (w + 3) / 4 : 1;
    const int down = (h + 3) / 4 > 1 ? (h + 3) / 4 : 1;
    return image.unitBytes * across * down;
}

static int FacesPerLevel(const XqiImage &image)
{
    if (image.flags & 0x4)
        return 6;
    return (image.flags & 0x8) ? image.depth : 1;
}

std::vector<uint8_t> Xqi_Write(const XqiImage &image)
{
    const int levels = Xqi_LevelCount(image);
    std::vector<uint8_t> data;
    for (int level = levels - 1; level >= 0; --level) {
        const int bytes = Xqi_LevelBytes(image, level) * FacesPerLevel(image);
        // Adding the level number to the fill lets a test tell levels apart by their bytes: with
        // 0x5A, level 0 holds 0x5A and level 4 holds 0x5E.
        data.insert(data.end(), static_cast<size_t>(bytes), static_cast<uint8_t>(image.fill + level));
    }
    std::vector<uint8_t> file(64, 0);
    file[0] = 'X';
    file[1] = 'Q';
    file[2] = 'i';
    file[3] = image.version;
    file[4] = image.format;
    file[5] = image.flags;
    memcpy(&file[6], &image.width, 2);
    memcpy(&file[8], &image.height, 2);
    memcpy(&file[10], &image.depth, 2);
    int32_t whole = static_cast<int32_t>(64 + data.size());
    // Leaves out level 0, which is last in the file: the default 16x16 image is 64 + 184 = 248
    // bytes whole and 120 without it.
    int32_t smaller = whole - Xqi_LevelBytes(image, 0) * FacesPerLevel(image);
    if (image.overrideSizes) {
        whole = image.fileSizeForPicmip0;
        smaller = image.fileSizeForPicmip1;
    }
    memcpy(&file[32], &whole, 4);
    memcpy(&file[36], &smaller, 4);
    file.resize(64 + data.size());
    if (!data.empty())
        memcpy(&file[64], data.data(), data.size());
    return file;
}

std::vector<uint8_t> Xqi_WriteAll(const std::vector<XqiImage> &images)
{
    std::vector<uint8_t> file;
    for (const XqiImage &image : images) {
        const std::vector<uint8_t> one = Xqi_Write(image);
        const size_t at = file.size();
        file.resize(at + one.size());
        memcpy(&file[at], one.data(), one.size());
    }
    return file;
}
