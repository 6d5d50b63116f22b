#pragma once
// Writes the texts weapon definitions come in: weapon files ("WEAPONFILE"), flame-table files
// ("FLAMETABLEFILE"), attachment and unique-attachment configuration strings, and rows of
// "mp/attachmenttable.csv".
#include <string>
#include <utility>
#include <vector>

using WeaponFields = std::vector<std::pair<std::string, std::string>>;

// "\key\value" for every pair, in order.
std::string WeaponDef_ConfigString(const WeaponFields &fields);
std::string WeaponDef_WeaponFile(const WeaponFields &fields);
std::string WeaponDef_FlameTableFile(const WeaponFields &fields);

// One "attachment" row of the attachment table: number, point, display and reference names and
// the compatible attachments separated by spaces.
struct AttachmentTableRow {
    int number;
    std::string point;
    std::string reference;
    std::string compatible;
    std::string kind = "attachment";
};

// The table as comma-separated text, 19 columns a row.
std::string WeaponDef_AttachmentTableCsv(const std::vector<AttachmentTableRow> &rows);
