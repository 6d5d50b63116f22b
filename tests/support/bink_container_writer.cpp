/*
 * Builds a small movie container in memory and can save it to disk. BinkContainer_Write stores the
 * very bytes BinkContainer_Build returns, so a test may use either form.
 */
#include "support/bink_container_writer.h"

#include <cstdio>

static void PutU32(std::vector<uint8_t> &out, uint32_t value)
{
    // Lowest byte first on any host: 30 becomes 1E 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> BinkContainer_Build(const BinkContainerSpec &spec)
{
    std::vector<uint8_t> out = {'V', 'B', 'K', '1'};
    PutU32(out, spec.width);
    PutU32(out, spec.height);
    PutU32(out, spec.frames);
    PutU32(out, spec.frameRate);
    PutU32(out, spec.frameRateDiv);
    PutU32(out, spec.flags);
    // Four bytes a frame follow the 28-byte header, so the default three frames make 40 bytes.
    // Values wrap past 255.
    for (uint32_t frame = 0; frame < spec.frames; ++frame)
        for (uint32_t plane = 0; plane < 4; ++plane)
            out.push_back(static_cast<uint8_t>(frame + plane + 1));
    return out;
}

bool BinkContainer_Write(const std::string &path, const BinkContainerSpec &spec)
{
    const std::vector<uint8_t> bytes = BinkContainer_Build(spec);
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; its own failure
    // counts, since buffered bytes may be written there.
    return fclose(file) == 0 && ok;
}
