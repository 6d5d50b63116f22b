#pragma once
// Writers of the small text files the weapon code reads: the bullet penetration table and
// shock files.
#include <string>
#include <utility>
#include <vector>

// "info/bullet_penetration_mp": the header and one "\<row>_<surface>\<depth>" pair per entry,
// e.g. {"small_wood", "10"}.
std::string PenetrationTable_Text(const std::vector<std::pair<std::string, std::string>> &depths);

// "shock/<name>.shock": one `name "value"` line per setting, as the saver writes them.
std::string ShockFile_Text(const std::vector<std::pair<std::string, std::string>> &settings);
