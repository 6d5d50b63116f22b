#pragma once
// The highlight reel's two multiplayer tables as the game data lays them out, registered while
// the object lives: the information defines (name, bookmark type, entity type, lead, tail,
// thumbnail offset, base score, chain score, chainable, killcam) and the star levels.
#include <memory>

#include "support/csv_string_table.h"

class DemoReelTables {
public:
    DemoReelTables();
    ~DemoReelTables();

private:
    std::unique_ptr<CsvStringTable> m_defines;
    std::unique_ptr<CsvStringTable> m_stars;
};
