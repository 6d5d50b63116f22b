/*
 * Turns key and value pairs into weapon definition texts, which differ only in the header word
 * before the shared pair string, and turns attachment rows into a CSV table.
 */
#include "support/weapon_def_writer.h"

std::string WeaponDef_ConfigString(const WeaponFields &fields)
{
    std::string text;
    for (const auto &[key, value] : fields)
        text += "\\" + key + "\\" + value;
    return text;
}

std::string WeaponDef_WeaponFile(const WeaponFields &fields)
{
    return "WEAPONFILE" + WeaponDef_ConfigString(fields);
}

std::string WeaponDef_FlameTableFile(const WeaponFields &fields)
{
    return "FLAMETABLEFILE" + WeaponDef_ConfigString(fields);
}

std::string WeaponDef_AttachmentTableCsv(const std::vector<AttachmentTableRow> &rows)
{
    std::string text;
    for (const AttachmentTableRow &row : rows) {
        // Cells not assigned below stay empty but still get their comma, so later columns keep
        // their positions.
        std::string cells[19];
        cells[0] = std::to_string(row.number);
        cells[1] = row.point;
        cells[2] = row.kind;
        // Display name, image and description derive from the reference, so a row "acog" gives
        // "display_acog".
        cells[3] = "display_" + row.reference;
        cells[4] = row.reference;
        cells[6] = "image_" + row.reference;
        cells[7] = "desc_" + row.reference;
        cells[11] = row.compatible;
        cells[12] = "1";
        cells[13] = "4";
        cells[14] = "2";
        cells[18] = "1";
        // Cells are joined without quoting, so none may contain a comma.
        for (int c = 0; c < 19; ++c)
            text += (c ? "," : "") + cells[c];
        text += "\n";
    }
    return text;
}
