/*
 * Widens truncated sequence numbers to full ones by choosing the lap nearest a reference, and
 * sorts full numbers into new, late and repeated ones with a sliding bit mask.
 */
#include "Nimbrel/bdCore/bdSequenceNumber.h"

#include "Nimbrel/bdPlatform/bdPlatformLog.h"
#include "universal/assertive.h"

static constexpr int32_t WINDOW_SPAN = 31;

bdSequenceNumber::bdSequenceNumber(const bdSequenceNumber &reference, int32_t value, uint32_t bits)
{
    set(reference, value, bits);
}

void bdSequenceNumber::set(const bdSequenceNumber &reference, int32_t value, uint32_t bits)
{
    ASSERT(bits > 0 && bits < 31);
    const int32_t lap = static_cast<int32_t>(1u << bits);
    const int32_t half = lap / 2;
    const int32_t r = reference.m_value % lap;
    const int32_t v = value % lap;
    // A reference still at -1 has no lap to compare with, so the value is taken as it is.
    if (r < 0) {
        m_value = value;
        return;
    }
    if (r == v) {
        m_value = reference.m_value;
        return;
    }
    // A distance over half a lap means the counter wrapped between the two. With 16 bits,
    // reference 65530 and value 3 give k = 1 and 65539; reference 65539 and value 65530 give k =
    // -1 and 65530. At exactly half neither holds, and the reference's lap is kept.
    const bool newer = (r < v && v - r < half) || (r > v && r - v > half);
    const bool older = (r < v && v - r > half) || (r > v && r - v < half);
    int32_t k = 0;
    if (older && r < v)
        k = -1;
    else if (newer && r > v)
        k = 1;
    else if (!newer && !older)
        bdLogWarn("bdCore/bdContainers/sequenceNumber", "Sequence numbers are too far away and cannot be compared.");
    m_value = reference.m_value - r + v + k * lap;
}

int32_t bdSequenceNumberWindow::add(const bdSequenceNumber &number)
{
    if (number > m_highest) {
        const int32_t ahead = (number - m_highest).getValue();
        // Bit n stands for m_highest - n. From highest 10 with mask 1, adding 13 gives binary
        // 1001, so 10 is then a repeat and 12 is late. Beyond 31 the old bits are all out of the
        // window, and a shift of 32 or more would be undefined.
        m_mask = ahead > WINDOW_SPAN ? 1 : (m_mask << ahead) | 1;
        m_highest = number;
        return ahead > WINDOW_SPAN ? BD_SEQ_JUMP : BD_SEQ_NEXT;
    }
    const int32_t behind = (m_highest - number).getValue();
    if (behind > WINDOW_SPAN)
        return BD_SEQ_TOO_OLD;
    const uint32_t bit = 1u << behind;
    if (m_mask & bit)
        return BD_SEQ_REPEAT;
    m_mask |= bit;
    return BD_SEQ_LATE;
}
