/*
 * Serialises saved animation records field by field into a byte stream; calls chain, and their
 * order is the stream's order.
 */
#include "support/xanim_tree_writer.h"

XAnimTreeWriter &XAnimTreeWriter::Record(const XAnimSavedRecord &r)
{
    m_out.U16(r.animIndex).I16(r.notifyIndex).U16(r.notifyChild).U16(r.notifyType);
    m_out.U8(r.notifyName ? 1 : 0);
    if (r.notifyName) {
        // Without the terminator, a reader looking for the name's end runs on into the state
        // bytes.
        if (r.nameTerminated)
            m_out.Str(*r.notifyName);
        else
            m_out.Raw(*r.notifyName);
    }
    m_out.F32(r.currentAnimTime).F32(r.oldTime).I16(r.cycleCount).I16(r.oldCycleCount);
    m_out.F32(r.goalTime).F32(r.goalWeight).F32(r.weight).F32(r.rate);
    // Three zero bytes pad the state to 32: 28 bytes of times, counts and weights, then this flag
    // and the padding.
    m_out.U8(r.instantWeightChange).U8(0).U8(0).U8(0);
    return *this;
}

XAnimTreeWriter &XAnimTreeWriter::End()
{
    m_out.U16(0xFFFF);
    return *this;
}

XAnimTreeWriter &XAnimTreeWriter::Raw(const std::string &bytes)
{
    m_out.Raw(bytes);
    return *this;
}
