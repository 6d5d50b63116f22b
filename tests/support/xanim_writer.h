#pragma once
// Writer of the loose animation files the animation system reads: "xanim/%s", version 19. A few
// calls build a well-formed file (looping or not, z-only or full rotation keys, 8- or 16-bit
// frame tables by the frame count, 8- or 16-bit translation keys, root motion, notes); the
// setters for the version, the counts and trailing bytes make the bad ones. XAnimFixture writes
// the default animations "void" and "void_loop" that stand in for missing ones.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/xmodel_writer.h"

class FilesTempDir;

// A rotation key list. Frame numbers are written when there are at least 2 keys and fewer than
// the animation's frames (counting the loop frame); when none are given they are spread evenly
// from 0 to the last frame.
struct XAnimRotKeys {
    bool simple = true; // z-only values
    std::vector<std::array<int16_t, 3>> values; // x, y, z (only z for simple keys)
    std::vector<int> frames;
    std::optional<int> count; // written in place of the number of values

    static XAnimRotKeys None();
    static XAnimRotKeys ZOnly(const std::vector<int16_t> &z, const std::vector<int> &frames = {});
    static XAnimRotKeys Full(const std::vector<std::array<int16_t, 3>> &xyz, const std::vector<int> &frames = {});
};

// A translation key list: none, one value, or keys of 8 or 16 bits per component meaning
// base + key * extent / 255 (or / 65535).
struct XAnimTransKeys {
    std::vector<std::array<uint16_t, 3>> keys;
    XModelVec3 single = {0, 0, 0};
    bool hasSingle = false;
    bool bytePacked = true;
    XModelVec3 base = {0, 0, 0};
    XModelVec3 extent = {0, 0, 0};
    std::vector<int> frames;

    static XAnimTransKeys None();
    static XAnimTransKeys Const(const XModelVec3 &value);
    static XAnimTransKeys Keys(bool bytePacked, const XModelVec3 &base, const XModelVec3 &extent,
                               const std::vector<std::array<uint16_t, 3>> &keys, const std::vector<int> &frames = {});
};

struct XAnimPartDesc {
    std::string name;
    XAnimRotKeys rot = XAnimRotKeys::None();
    XAnimTransKeys trans = XAnimTransKeys::None();
    bool flip = false;
};

class XAnimFileWriter {
public:
    XAnimFileWriter &Version(int version);
    // F, the stored frame count; a looping animation adds the loop frame.
    XAnimFileWriter &Frames(int frameCount);
    XAnimFileWriter &Looping(bool loop = true);
    XAnimFileWriter &Framerate(int framerate);
    // Flag bits beyond the loop and root-motion bits (8: the animation marks the DObj).
    XAnimFileWriter &ExtraFlags(uint8_t flags);
    XAnimFileWriter &KindByte(uint8_t kind);
    // Root motion: z-only rotations (flag bit 1) or full ones (bit 2); both sets both bits and
    // writes rot as z-only keys.
    XAnimFileWriter &RootMotion(const XAnimRotKeys &rot, const XAnimTransKeys &trans, bool bothFlags = false);
    XAnimFileWriter &Part(const XAnimPartDesc &part);
    XAnimFileWriter &Note(const std::string &name, int frame);
    // Counts written in place of the real ones.
    XAnimFileWriter &PartCount(int count);
    XAnimFileWriter &NoteCount(int count);
    // Bytes after the note tracks.
    XAnimFileWriter &Trailer(const std::string &bytes);
    // The frames of a key list, counting the loop frame.
    int LoopFrames() const { return m_frames + (m_loop ? 1 : 0); }
    std::string Bytes() const;

private:
    void WriteRot(XModelBytes *out, const XAnimRotKeys &keys) const;
    void WriteTrans(XModelBytes *out, const XAnimTransKeys &keys) const;
    void WriteFrames(XModelBytes *out, int count, const std::vector<int> &frames) const;

    int m_version = 19;
    int m_frames = 2;
    bool m_loop = false;
    int m_framerate = 30;
    uint8_t m_extraFlags = 0;
    uint8_t m_kind = 0;
    bool m_rootMotion = false;
    bool m_rootBothFlags = false;
    XAnimRotKeys m_rootRot;
    XAnimTransKeys m_rootTrans;
    std::vector<XAnimPartDesc> m_parts;
    std::vector<std::pair<std::string, int>> m_notes;
    std::optional<int> m_partCount;
    std::optional<int> m_noteCount;
    std::string m_trailer;
};

// The defaults: "xanim/void", a still animation of one frame without parts, and
// "xanim/void_loop", its looping form; written below folder of dir.
struct XAnimFixture {
    static XAnimFileWriter Void(bool loop);
    static void WriteDefaults(const FilesTempDir &dir, const std::string &folder);
};
