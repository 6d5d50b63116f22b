/*
 * Reads or rewrites recorded test output, finds where two texts part, and formats raw bytes and
 * player states as the text to record. The formatting functions end their lines with a newline,
 * which lets the comparison name the first differing line.
 */
#include "support/golden_file.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "bgame/bg_player_state.h"
#include "qcommon/crc.h"

bool Golden_ReadOrUpdate(const std::string &relativePath, const std::string &runs, std::string *golden)
{
    const std::string path = std::string(VRN_TEST_DATA_DIR) + "/" + relativePath;
    const char *update = getenv("VRN_UPDATE_GOLDEN");
    if (update && !strcmp(update, "1")) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the return. golden is left untouched.
        std::ofstream(path, std::ios::binary) << runs;
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    *golden = text.str();
    return true;
}

std::string Golden_FirstDifference(const std::string &a, const std::string &b)
{
    std::istringstream left(a);
    std::istringstream right(b);
    std::string lineA;
    std::string lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(left, lineA));
        const bool moreB = static_cast<bool>(std::getline(right, lineB));
        if (!moreA && !moreB)
            return "";
        if (moreA != moreB || lineA != lineB)
            return "line " + std::to_string(line) + ": " + lineA + " | " + lineB;
    }
}

void Golden_AppendHex(std::ostringstream &out, const void *data, size_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    char text[4];
    for (size_t i = 0; i < size; ++i) {
        snprintf(text, sizeof(text), "%02x", bytes[i]);
        out << text;
        // 70 bytes give a line of 64 and one of 6; 64 bytes end with a single newline, and a size
        // of 0 writes nothing.
        if (i % 64 == 63 || i + 1 == size)
            out << "\n";
    }
}

std::string Golden_PlayerStateLine(const char *label, int time, const player_state_t &ps)
{
    char line[160];
    // The CRC covers every byte of the structure, padding included. A label too long for the
    // buffer is cut short.
    snprintf(line, sizeof(line), "%s %d crc %08" PRIx32 " seq %d events", label, time, CRC32_Update(&ps, sizeof(ps), 0),
             ps.predictableEventSequence);
    std::ostringstream out;
    out << line;
    for (int i = 0; i < MAX_PS_EVENTS; ++i)
        out << " " << ps.predictableEvents[i] << ":" << ps.predictableEventParms[i];
    out << "\n";
    return out.str();
}
