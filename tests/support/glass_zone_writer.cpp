/*
 * Builds the bytes of a glass asset in two stages. The header record is finished at once, while
 * everything it points to is written later by a callback that is handed the ZoneStreamBuilder.
 * That callback writes the asset name, then all pane records back to back, then for each pane a
 * type record and its name, so inline data follows in the order of the pointers that announce it.
 */
#include "support/glass_zone_writer.h"

#include "database/db_assettypes.h"
#include "glass/glass_assets.h"

std::vector<GlassZonePane> GlassZone_TwoPanes()
{
    std::vector<GlassZonePane> panes;
    // Each box reaches 16 units from its centre in x and y: x = 60 gives 44 to 76, x = -60 gives
    // -76 to -44.
    for (float x : {60.0f, -60.0f}) {
        GlassZonePane pane = {1, {x, 60.0f, 0.0f}, {x - 16.0f, 44.0f, 0.0f}, {x + 16.0f, 76.0f, 32.0f}, 100};
        panes.push_back(pane);
    }
    return panes;
}

static ZoneRecord GlassZone_PaneRecord(const GlassZonePane &pane, uint32_t index)
{
    ZoneRecord record(sizeof(GlassPane));
    record.U32(offsetof(GlassPane, type), ZONE_PTR_INLINE);
    record.U32(offsetof(GlassPane, index), index);
    record.Put(offsetof(GlassPane, brushModel), &pane.brushModel, 4);
    record.Put(offsetof(GlassPane, origin), pane.origin, 12);
    record.Put(offsetof(GlassPane, absmin), pane.absmin, 12);
    record.Put(offsetof(GlassPane, absmax), pane.absmax, 12);
    // The pane's frame: its plane faces along y.
    const float frame[4][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f},
                               {pane.origin[0], pane.origin[1], pane.origin[2]}};
    record.Put(offsetof(GlassPane, frame), frame, sizeof(frame));
    return record;
}

ZoneAsset ZoneAsset_Glasses(const std::string &name, const std::vector<GlassZonePane> &panes)
{
    ZoneRecord record(sizeof(Glasses));
    record.U32(offsetof(Glasses, name), ZONE_PTR_INLINE);
    record.U32(offsetof(Glasses, numGlasses), static_cast<uint32_t>(panes.size()));
    if (!panes.empty())
        record.U32(offsetof(Glasses, glasses), ZONE_PTR_INLINE);
    // The callback holds its own copies of name and panes, so it can run after the caller's
    // arguments are gone. With no panes it stops after the name, matching the header, where the
    // glasses pointer was then not written.
    return {ASSET_TYPE_GLASSES, record.Bytes(), [name, panes](ZoneStreamBuilder &b) {
                b.String(name.c_str());
                if (panes.empty())
                    return;
                b.Align(3);
                for (size_t i = 0; i < panes.size(); ++i)
                    b.Write(GlassZone_PaneRecord(panes[i], static_cast<uint32_t>(i)).Bytes().data(), sizeof(GlassPane));
                for (const GlassZonePane &pane : panes) {
                    // The name written before this record can end at any byte, so each type record
                    // is aligned anew.
                    b.Align(3);
                    ZoneRecord type(sizeof(GlassType));
                    type.U32(offsetof(GlassType, name), ZONE_PTR_INLINE);
                    type.Put(offsetof(GlassType, maxHealth), &pane.maxHealth, 4);
                    b.Write(type.Bytes().data(), sizeof(GlassType));
                    b.String("glass_fixture");
                }
            }};
}
