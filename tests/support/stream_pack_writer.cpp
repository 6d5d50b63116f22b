/*
 * Lays the entries out one after another behind a zeroed directory, writing directory slot i just
 * before entry i's bytes are appended.
 */
#include "support/stream_pack_writer.h"

#include <cstdint>
#include <cstring>

#include "bgame/bg_misc.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapons.h"
#include "universal/com_stream.h"

std::string StreamPack_Build(const std::vector<StreamPackWriterEntry> &entries)
{
    std::string pack(STREAM_PACK_DIR_SIZE, '\0');
    for (size_t i = 0; i < entries.size() && i < STREAM_PACK_MAX_ENTRIES; ++i) {
        const size_t offset = pack.size();
        StreamPackDirEntry entry = {};
        entry.hash = static_cast<int32_t>(Com_HashPathName(entries[i].name.c_str()));
        entry.offset = static_cast<int32_t>(offset / STREAM_PACK_UNIT);
        entry.size = static_cast<int32_t>(entries[i].data.size());
        memcpy(&pack[i * sizeof(entry)], &entry, sizeof(entry));
        pack += entries[i].data;
        // Padding keeps the next offset a whole number of units: 5,000 bytes take up 8,192, and an
        // exact fit adds nothing.
        pack.resize((pack.size() + STREAM_PACK_UNIT - 1) / STREAM_PACK_UNIT * STREAM_PACK_UNIT, '\0');
    }
    return pack;
}
