/*
 * Writes zip packs through minizip and then patches finished packs byte by byte to make their
 * records disagree. The patching functions share one path: load the whole file, find the end
 * record, follow it to the central directory where needed, change bytes and save over the same
 * path. Fields are read and written as little-endian numbers at fixed offsets in the zip records.
 */
#include "support/zip_writer.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

bool ZipWriter_Write(const std::string &path, const std::vector<ZipWriterEntry> &entries)
{
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const ZipWriterEntry &entry : entries) {
        zip_fileinfo info = {};
        const int method = entry.compress ? Z_DEFLATED : 0;
        const int level = entry.compress ? Z_BEST_COMPRESSION : 0;
        if (zipOpenNewFileInZip(zf, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level) != ZIP_OK) {
            ok = false;
            break;
        }
        // An empty entry skips the write but is still opened and closed, so it appears in the pack
        // with no data.
        if (!entry.data.empty() &&
            zipWriteInFileInZip(zf, entry.data.data(), static_cast<unsigned>(entry.data.size())) != ZIP_OK)
            ok = false;
        // Closed even when the write failed, so that the archive is not left with an open entry
        // before zipClose.
        zipCloseFileInZip(zf);
        if (!ok)
            break;
    }
    // zipClose comes first in the condition so that it runs after a failed entry too and releases
    // the handle.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kDirectoryHeader = 0x02014b50;
constexpr uint32_t kEndRecord = 0x06054b50;
constexpr uint32_t kEnd64Record = 0x06064b50;
constexpr uint32_t kEnd64Locator = 0x07064b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kDirectoryHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;

using Bytes = std::vector<uint8_t>;

// Takes the highest byte first and shifts it up, so the bytes 50 4B 03 04 give 0x04034b50. The
// caller must keep at + size inside the buffer, and size at 4 or less.
uint32_t Read(const Bytes &b, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | b[at + i];
    return value;
}

void Put(Bytes &b, size_t at, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Append(Bytes &b, uint64_t value, int size)
{
    b.resize(b.size() + size);
    Put(b, b.size() - size, value, size);
}

bool Load(const std::string &path, Bytes *bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set, so this returns false instead of
    // passing off an empty buffer as a pack.
    return in.good() || in.eof();
}

bool Save(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

// Reads a pack and finds its end record (the packs written here have no comment).
bool LoadPack(const std::string &path, Bytes *b, size_t *end)
{
    if (!Load(path, b) || b->size() < kEndRecordSize)
        return false;
    *end = b->size() - kEndRecordSize;
    return Read(*b, *end, 4) == kEndRecord;
}

// The positions of the central directory's headers, in order.
std::vector<size_t> DirectoryHeaders(const Bytes &b, size_t end)
{
    std::vector<size_t> headers;
    // The end record holds the directory's size at +12 and its offset at +16.
    size_t at = Read(b, end + 16, 4);
    const size_t stop = at + Read(b, end + 12, 4);
    while (at + kDirectoryHeaderSize <= stop && Read(b, at, 4) == kDirectoryHeader) {
        headers.push_back(at);
        // The name, extra field and comment follow the 46 fixed bytes, so a header with a 5-byte
        // name and nothing else puts the next one 51 bytes on.
        at += kDirectoryHeaderSize + Read(b, at + 28, 2) + Read(b, at + 30, 2) + Read(b, at + 32, 2);
    }
    return headers;
}

} // namespace

bool ZipWriter_SetEntryCount(const std::string &path, uint16_t count)
{
    Bytes b;
    size_t end;
    if (!LoadPack(path, &b, &end))
        return false;
    Put(b, end + 8, count, 2);
    Put(b, end + 10, count, 2);
    return Save(path, b);
}

bool ZipWriter_SetZip64EntryCount(const std::string &path, uint64_t count)
{
    Bytes b;
    size_t end;
    if (!LoadPack(path, &b, &end))
        return false;
    const uint32_t directorySize = Read(b, end + 12, 4);
    const uint32_t directoryOffset = Read(b, end + 16, 4);
    // The old end record is set aside so that the 64-bit records can be appended where it stood,
    // and it goes back in last, where readers look for it.
    Bytes tail(b.begin() + static_cast<std::ptrdiff_t>(end), b.end());
    b.resize(end);
    const size_t record = b.size();
    Append(b, kEnd64Record, 4);
    // The record is 56 bytes in all; its signature and this size field take 12 of them, leaving
    // 44.
    Append(b, 44, 8); // the bytes of the record after this field
    Append(b, 45, 2); // made by
    Append(b, 45, 2); // needed
    Append(b, 0, 4);  // this disk
    Append(b, 0, 4);  // the disk of the directory
    Append(b, count, 8);
    Append(b, count, 8);
    Append(b, directorySize, 8);
    Append(b, directoryOffset, 8);
    Append(b, kEnd64Locator, 4);
    Append(b, 0, 4);
    // The locator gives the file offset of the 64-bit record, which is where the old end record
    // began.
    Append(b, record, 8);
    Append(b, 1, 4);
    // A 16-bit count of 0xFFFF sends the reader to the 64-bit record for the real one.
    Put(tail, 8, 0xFFFF, 2);
    Put(tail, 10, 0xFFFF, 2);
    b.insert(b.end(), tail.begin(), tail.end());
    return Save(path, b);
}

bool ZipWriter_DropLastDirectoryEntry(const std::string &path)
{
    Bytes b;
    size_t end;
    if (!LoadPack(path, &b, &end))
        return false;
    const std::vector<size_t> headers = DirectoryHeaders(b, end);
    if (headers.empty())
        return false;
    const size_t last = headers.back();
    const size_t cut = end - last;
    // Done before the erase, while end still points at the end record. Two 51-byte headers go from
    // a directory size of 102 to 51.
    Put(b, end + 12, Read(b, end + 12, 4) - cut, 4);
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(last), b.begin() + static_cast<std::ptrdiff_t>(end));
    return Save(path, b);
}

bool ZipWriter_DamageEntryData(const std::string &path, int index)
{
    Bytes b;
    size_t end;
    if (!LoadPack(path, &b, &end))
        return false;
    const std::vector<size_t> headers = DirectoryHeaders(b, end);
    if (index < 0 || index >= static_cast<int>(headers.size()))
        return false;
    const size_t local = Read(b, headers[index] + 42, 4);
    if (Read(b, local, 4) != kLocalHeader)
        return false;
    // The local header has its own name and extra lengths, and its extra field can differ from the
    // directory's, so the data offset must come from here.
    const size_t data = local + kLocalHeaderSize + Read(b, local + 26, 2) + Read(b, local + 28, 2);
    const size_t size = Read(b, headers[index] + 20, 4);
    if (data + size > b.size())
        return false;
    // Covers the compressed size only; headers and the stored checksum keep their old values.
    std::memset(b.data() + data, 0xFF, size);
    return Save(path, b);
}
