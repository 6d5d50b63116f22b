/*
 * Writes animation files in memory from key lists and a chain of setters. The setters only store
 * values; Bytes lays them out as header, root motion, part bit sets, part names, part keys, notes
 * and trailer. WriteRot and WriteTrans write one track each and share WriteFrames for the key
 * times. Counts can be overridden apart from the data, so the stated number and the content may
 * differ.
 */
#include "support/xanim_writer.h"

#include "support/files_test_support.h"

// ---- key lists ------------------------------------------------------------------------------

XAnimRotKeys XAnimRotKeys::None()
{
    return {};
}

XAnimRotKeys XAnimRotKeys::ZOnly(const std::vector<int16_t> &z, const std::vector<int> &frames)
{
    XAnimRotKeys keys;
    for (int16_t value : z)
        keys.values.push_back({0, 0, value});
    keys.frames = frames;
    return keys;
}

XAnimRotKeys XAnimRotKeys::Full(const std::vector<std::array<int16_t, 3>> &xyz, const std::vector<int> &frames)
{
    XAnimRotKeys keys;
    // Makes WriteRot store all three components and clears the part's bit in the simple set.
    keys.simple = false;
    keys.values = xyz;
    keys.frames = frames;
    return keys;
}

XAnimTransKeys XAnimTransKeys::None()
{
    return {};
}

XAnimTransKeys XAnimTransKeys::Const(const XModelVec3 &value)
{
    XAnimTransKeys keys;
    keys.single = value;
    // WriteTrans tests this flag first, so a constant takes precedence over any key list.
    keys.hasSingle = true;
    return keys;
}

XAnimTransKeys XAnimTransKeys::Keys(bool bytePacked, const XModelVec3 &base, const XModelVec3 &extent,
                                    const std::vector<std::array<uint16_t, 3>> &values, const std::vector<int> &frames)
{
    XAnimTransKeys keys;
    keys.keys = values;
    // With byte packing each component is written as one byte, so values must lie in 0 to 255.
    keys.bytePacked = bytePacked;
    keys.base = base;
    keys.extent = extent;
    keys.frames = frames;
    return keys;
}

// ---- the file -----------------------------------------------------------------------------------

XAnimFileWriter &XAnimFileWriter::Version(int version)
{
    m_version = version;
    return *this;
}

XAnimFileWriter &XAnimFileWriter::Frames(int frameCount)
{
    m_frames = frameCount;
    return *this;
}

XAnimFileWriter &XAnimFileWriter::Looping(bool loop)
{
    m_loop = loop;
    return *this;
}

XAnimFileWriter &XAnimFileWriter::Framerate(int framerate)
{
    m_framerate = framerate;
    return *this;
}

XAnimFileWriter &XAnimFileWriter::ExtraFlags(uint8_t flags)
{
    m_extraFlags = flags;
    return *this;
}

XAnimFileWriter &XAnimFileWriter::KindByte(uint8_t kind)
{
    m_kind = kind;
    return *this;
}

XAnimFileWriter &XAnimFileWriter::RootMotion(const XAnimRotKeys &rot, const XAnimTransKeys &trans, bool bothFlags)
{
    m_rootMotion = true;
    // When both flags are set, the header no longer tells which form the rotation keys have;
    // WriteRot still goes by the keys themselves.
    m_rootBothFlags = bothFlags;
    m_rootRot = rot;
    m_rootTrans = trans;
    return *this;
}

XAnimFileWriter &XAnimFileWriter::Part(const XAnimPartDesc &part)
{
    m_parts.push_back(part);
    return *this;
}

XAnimFileWriter &XAnimFileWriter::Note(const std::string &name, int frame)
{
    m_notes.emplace_back(name, frame);
    return *this;
}

XAnimFileWriter &XAnimFileWriter::PartCount(int count)
{
    // Changes only the number in the header; Bytes still writes the parts that were added.
    m_partCount = count;
    return *this;
}

XAnimFileWriter &XAnimFileWriter::NoteCount(int count)
{
    m_noteCount = count;
    return *this;
}

XAnimFileWriter &XAnimFileWriter::Trailer(const std::string &bytes)
{
    // Replaces an earlier trailer, unlike Part and Note, which add to their lists.
    m_trailer = bytes;
    return *this;
}

void XAnimFileWriter::WriteFrames(XModelBytes *out, int count, const std::vector<int> &frames) const
{
    const int loopFrames = LoopFrames();
    // No key times are written for fewer than two keys, or when there are at least as many keys as
    // frames, where each frame has its own key.
    if (count < 2 || count >= loopFrames)
        return;
    for (int k = 0; k < count; ++k) {
        // Keys without a given frame are spread evenly from first to last, rounding down: four
        // keys over 11 frames land on 0, 3, 6 and 10.
        const int frame = k < static_cast<int>(frames.size()) ? frames[k] : k * (loopFrames - 1) / (count - 1);
        // Up to 256 frames the highest index is 255 and fits a byte. The width depends on the
        // frame count, not on the frames listed.
        if (loopFrames <= 256)
            out->U8(frame);
        else
            out->U16(frame);
    }
}

void XAnimFileWriter::WriteRot(XModelBytes *out, const XAnimRotKeys &keys) const
{
    const int count = static_cast<int>(keys.values.size());
    // An override changes only this number; the frames and values below follow the real key count.
    out->U16(keys.count.value_or(count));
    WriteFrames(out, count, keys.frames);
    for (const std::array<int16_t, 3> &value : keys.values) {
        if (keys.simple) {
            out->I16(value[2]);
        } else {
            out->I16(value[0]).I16(value[1]).I16(value[2]);
        }
    }
}

void XAnimFileWriter::WriteTrans(XModelBytes *out, const XAnimTransKeys &keys) const
{
    if (keys.hasSingle) {
        // A constant is a count of 1 followed directly by the vector, with no key times, packing
        // byte or range.
        out->U16(1).Vec(keys.single);
        return;
    }
    const int count = static_cast<int>(keys.keys.size());
    out->U16(count);
    // An empty track is its zero count alone, so the packing byte and the range must not follow.
    if (!count)
        return;
    WriteFrames(out, count, keys.frames);
    out->U8(keys.bytePacked ? 1 : 0).Vec(keys.base).Vec(keys.extent);
    for (const std::array<uint16_t, 3> &key : keys.keys) {
        for (uint16_t component : key) {
            if (keys.bytePacked)
                out->U8(component);
            else
                out->U16(component);
        }
    }
}

std::string XAnimFileWriter::Bytes() const
{
    XModelBytes out;
    uint8_t flags = m_extraFlags;
    if (m_loop)
        flags |= 1;
    // Root rotation sets 2 for simple keys and 4 for full ones; bothFlags sets the two together as
    // 6. These bits are added to the extra flags and never clear them.
    if (m_rootMotion)
        flags |= m_rootBothFlags ? 6 : (m_rootRot.simple ? 2 : 4);
    const int numParts = static_cast<int>(m_parts.size());
    out.U16(m_version).U16(m_frames).U16(m_partCount.value_or(numParts)).U8(flags).U8(m_kind).I16(m_framerate);
    if (m_rootMotion) {
        WriteRot(&out, m_rootRot);
        WriteTrans(&out, m_rootTrans);
    }
    if (numParts) {
        // One bit per part, rounded up to whole bytes: 8 parts take one byte and 9 take two.
        const int bitBytes = ((numParts - 1) >> 3) + 1;
        std::string flip(bitBytes, '\0');
        std::string simple(bitBytes, '\0');
        for (int i = 0; i < numParts; ++i) {
            // Part 9 is bit 1 of byte 1. Both sets number the parts in the order they were added.
            if (m_parts[i].flip)
                flip[i >> 3] = static_cast<char>(flip[i >> 3] | (1 << (i & 7)));
            if (m_parts[i].rot.simple)
                simple[i >> 3] = static_cast<char>(simple[i >> 3] | (1 << (i & 7)));
        }
        out.Raw(flip).Raw(simple);
        // All names come before any keys, so the two loops must walk the parts in the same order.
        for (const XAnimPartDesc &part : m_parts)
            out.Str(part.name);
        for (const XAnimPartDesc &part : m_parts) {
            WriteRot(&out, part.rot);
            WriteTrans(&out, part.trans);
        }
    }
    // The note count is a single byte and is written even when there are no notes.
    out.U8(m_noteCount.value_or(static_cast<int>(m_notes.size())));
    for (const auto &note : m_notes)
        out.Str(note.first).U16(note.second);
    out.Raw(m_trailer);
    return out.Bytes();
}

// ---- defaults -------------------------------------------------------------------------------------

XAnimFileWriter XAnimFixture::Void(bool loop)
{
    XAnimFileWriter writer;
    // A single frame without parts or notes is enough for a valid empty animation.
    writer.Frames(1).Looping(loop);
    return writer;
}

void XAnimFixture::WriteDefaults(const FilesTempDir &dir, const std::string &folder)
{
    // The folder is put straight in front of the path, so it must end with a separator unless it
    // is empty.
    dir.Write(folder + "xanim/void", Void(false).Bytes());
    dir.Write(folder + "xanim/void_loop", Void(true).Bytes());
}
