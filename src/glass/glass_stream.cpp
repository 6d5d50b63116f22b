/*
 * Packs the glass panes' states into a bit message on one end and applies them on the other. A
 * block is a presence bit, a full-or-delta bit, a count, the pane entries and an end marker; a
 * block without changes is just a zero bit and the marker. The server writes whichever list costs
 * fewer bits, taking panes from g_glassesServer, and a client can write a full block of its own
 * panes for a demo. Writer and reader must agree on the order and width of the fields, because
 * nothing in the stream names them.
 */
#include <bit>

#include "glass/glass_client.h"
#include "glass/glass_server_local.h"
#include "qcommon/com_print.h"
#include "qcommon/msg.h"
#include "universal/assertive.h"

enum : int {
    // A shattered pane carries its impact position and direction: six floats.
    GLASS_IMPACT_FLOATS = 6,
    // 6 * 32 = 192 bits, the extra price of a shattered pane when GlassSv_WriteSnapshot compares
    // the two list forms.
    GLASS_IMPACT_BITS = GLASS_IMPACT_FLOATS * 32,
};

// Writing

static void Glass_WriteBlockHead(msg_t *msg, bool full, int count)
{
    // The leading 1 says that a list follows; GlassSv_WriteNoChange writes a 0 in its place.
    MSG_WriteBit1(msg);
    if (full)
        MSG_WriteBit1(msg);
    else
        MSG_WriteBit0(msg);
    MSG_WriteBits(msg, count, GLASS_COUNT_BITS);
}

static void Glass_WriteFloat(msg_t *msg, float value)
{
    // The float's bit pattern is sent unchanged, so the value survives exactly;
    // Glass_ReadPaneState reverses the cast.
    MSG_WriteBits(msg, std::bit_cast<int>(value), 32);
}

static void Glass_WritePaneState(msg_t *msg, const GlassServer *glass)
{
    const GlassState state = GlassSv_GetState(glass);
    MSG_WriteBits(msg, state, GLASS_STATE_BITS);
    // Impact data follows only a shattered state, and the reader decides from that state whether
    // to read the six floats.
    if (state != GLASS_SHATTERED)
        return;
    for (float v : glass->impactPos)
        Glass_WriteFloat(msg, v);
    for (float v : glass->impactDir)
        Glass_WriteFloat(msg, v);
}

static void Glass_WriteFullList(msg_t *msg)
{
    // Full entries carry no index: a pane's position in the list is its index, so the whole array
    // goes out in order.
    Glass_WriteBlockHead(msg, true, static_cast<int>(g_glassesServer.numGlasses));
    for (uint32_t i = 0; i < g_glassesServer.numGlasses; ++i)
        Glass_WritePaneState(msg, &g_glassesServer.glasses[i]);
}

static void Glass_WriteDeltaList(msg_t *msg, int baseTime, int changed)
{
    Glass_WriteBlockHead(msg, false, changed);
    for (uint32_t i = 0; i < g_glassesServer.numGlasses; ++i) {
        const GlassServer *glass = &g_glassesServer.glasses[i];
        // This test must stay the exact opposite of isChanged in GlassSv_WriteSnapshot. Otherwise
        // the count in the head would differ from the entries written and the reader would lose
        // its place.
        if (glass->changeTime < baseTime)
            continue;
        MSG_WriteBits(msg, static_cast<int>(i), GLASS_INDEX_BITS);
        Glass_WritePaneState(msg, glass);
    }
}

static void Glass_WriteEndMarker(msg_t *msg)
{
    MSG_WriteBits(msg, GLASS_END_MARKER, GLASS_COUNT_BITS);
}

void GlassSv_WriteSnapshot(msg_t *msg, int baseTime)
{
    // A map without glass gets no bits at all, not even the end marker, so the parse has to be
    // left out there as well.
    if (!g_glassesServer.numGlasses)
        return;
    if (baseTime <= 0) {
        Glass_WriteFullList(msg);
        Glass_WriteEndMarker(msg);
        return;
    }
    int shattered = 0;
    int changed = 0;
    int changedShattered = 0;
    for (uint32_t i = 0; i < g_glassesServer.numGlasses; ++i) {
        const GlassServer *glass = &g_glassesServer.glasses[i];
        const bool isShattered = GlassSv_GetState(glass) == GLASS_SHATTERED;
        // A change at exactly baseTime still counts: with baseTime 500, a pane changed at 500 is
        // sent and one changed at 499 is not.
        const bool isChanged = glass->changeTime >= baseTime;
        shattered += isShattered;
        changed += isChanged;
        changedShattered += isShattered && isChanged;
    }
    if (!changed) {
        GlassSv_WriteNoChange(msg);
        return;
    }
    // Head and marker cost the same in both forms and are left out. If every pane changed, the
    // impact terms are equal and the delta form only adds indexes, so the full list wins; ties go
    // to the full list too.
    const int fullCost = GLASS_STATE_BITS * static_cast<int>(g_glassesServer.numGlasses) + GLASS_IMPACT_BITS * shattered;
    const int deltaCost = (GLASS_INDEX_BITS + GLASS_STATE_BITS) * changed + GLASS_IMPACT_BITS * changedShattered;
    if (fullCost <= deltaCost)
        Glass_WriteFullList(msg);
    else
        Glass_WriteDeltaList(msg, baseTime, changed);
    Glass_WriteEndMarker(msg);
}

void GlassSv_WriteGamestate(msg_t *msg)
{
    // A base time of 0 forces the full list, whatever has changed.
    GlassSv_WriteSnapshot(msg, 0);
}

void GlassSv_WriteNoChange(msg_t *msg)
{
    if (!g_glassesServer.numGlasses)
        return;
    MSG_WriteBit0(msg);
    Glass_WriteEndMarker(msg);
}

// The client's side

void GlassCl_WriteDemoSnapshot(const GlassesClient *glasses, msg_t *msg)
{
    Glass_WriteBlockHead(msg, true, static_cast<int>(glasses->numGlasses));
    for (uint32_t i = 0; i < glasses->numGlasses; ++i) {
        // The state is only part of the word, so the other bits are masked off before writing.
        const uint32_t state = glasses->glasses[i].stateWord & GLASS_STATE_MASK;
        ASSERT(state != GLASS_INVALID);
        MSG_WriteBits(msg, static_cast<int>(state), GLASS_STATE_BITS);
        if (state != GLASS_SHATTERED)
            continue;
        // Six zeros stand in for the impact, so that a shattered entry keeps the length
        // Glass_ReadPaneState expects.
        for (int f = 0; f < GLASS_IMPACT_FLOATS; ++f)
            Glass_WriteFloat(msg, 0.0f);
    }
    Glass_WriteEndMarker(msg);
}

static bool Glass_RefuseBlock(msg_t *msg)
{
    // Entries have no length of their own, so reading cannot resume after a bad one and the rest
    // of the message is dropped. Panes applied before the error keep their new state.
    MSG_Discard(msg);
    return false;
}

// One pane's state and impact data; a state no server sends ends the block.
static bool Glass_ReadPaneState(GlassesClient *glasses, uint32_t index, msg_t *msg, bool fromGamestate)
{
    const uint32_t state = static_cast<uint32_t>(MSG_ReadBits(msg, GLASS_STATE_BITS));
    // The unsigned cast makes this one test cover a failed read too: -1 becomes 4294967295.
    if (state > GLASS_SHATTERED) {
        Com_PrintError(CON_CHANNEL_ERROR, "GlassesClient::ParseSnapshot - glass state out of range: %d\n",
                       static_cast<int>(state));
        return Glass_RefuseBlock(msg);
    }
    // Panes that are not shattered pass zeros on. The first three floats are the position and the
    // last three the direction, in the order Glass_WritePaneState sends them.
    float impact[GLASS_IMPACT_FLOATS] = {};
    if (state == GLASS_SHATTERED) {
        for (float &v : impact)
            v = std::bit_cast<float>(MSG_ReadBits(msg, 32));
    }
    // The primary local client hears and sees what the server's block changes.
    GlassCl_SetState(glasses, 0, index, state, impact, impact + 3, fromGamestate);
    return true;
}

static bool Glass_ReadFullList(GlassesClient *glasses, msg_t *msg, int count, bool fromGamestate)
{
    // Without indexes in the list, a differing count would put states on the wrong panes, so it is
    // refused before the first entry is read.
    if (count != static_cast<int>(glasses->numGlasses)) {
        Com_PrintError(CON_CHANNEL_ERROR, "GlassesClient::ParseSnapshot - number of glasses mismatch: %d != %d\n",
                       count, static_cast<int>(glasses->numGlasses));
        return Glass_RefuseBlock(msg);
    }
    for (uint32_t i = 0; i < glasses->numGlasses; ++i) {
        if (!Glass_ReadPaneState(glasses, i, msg, fromGamestate))
            return false;
    }
    return true;
}

static bool Glass_ReadDeltaList(GlassesClient *glasses, msg_t *msg, int count, bool fromGamestate)
{
    for (int i = 0; i < count; ++i) {
        // A message that runs out here reads -1: no pane either.
        const int index = MSG_ReadBits(msg, GLASS_INDEX_BITS);
        if (index < 0 || index >= static_cast<int>(glasses->numGlasses)) {
            Com_PrintError(CON_CHANNEL_ERROR, "GlassesClient::ParseSnapshot - glass index out of range: %d .= %d\n",
                           index, static_cast<int>(glasses->numGlasses));
            return Glass_RefuseBlock(msg);
        }
        if (!Glass_ReadPaneState(glasses, uint32_t(index), msg, fromGamestate))
            return false;
    }
    return true;
}

void GlassCl_ParseSnapshot(GlassesClient *glasses, msg_t *msg, bool fromGamestate)
{
    if (MSG_ReadBit(msg)) {
        const bool full = MSG_ReadBit(msg);
        const int count = MSG_ReadBits(msg, GLASS_COUNT_BITS);
        if (!(full ? Glass_ReadFullList(glasses, msg, count, fromGamestate)
                   : Glass_ReadDeltaList(glasses, msg, count, fromGamestate)))
            return;
    }
    // The marker is read after a list and after a zero presence bit alike. A wrong value shows
    // that reader and writer went out of step, though the panes have been set by then.
    const int marker = MSG_ReadBits(msg, GLASS_COUNT_BITS);
    if (marker != GLASS_END_MARKER) {
        Com_PrintError(CON_CHANNEL_ERROR, "GlassesClient::ParseSnapshot - unexpected end of message: %x\n", marker);
        MSG_Discard(msg);
    }
}
