/*
 * Joins pairs into two text formats, backslash-separated keys and values behind a header word and
 * one quoted setting per line, in the order given and without escaping.
 */
#include "support/weapon_data_writers.h"

std::string PenetrationTable_Text(const std::vector<std::pair<std::string, std::string>> &depths)
{
    std::string text = "BULLET_PEN_TABLE";
    for (const auto &[key, value] : depths)
        text += "\\" + key + "\\" + value;
    return text;
}

std::string ShockFile_Text(const std::vector<std::pair<std::string, std::string>> &settings)
{
    std::string text;
    for (const auto &[name, value] : settings)
        text += name + " \"" + value + "\"\n";
    return text;
}
