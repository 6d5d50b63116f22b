/*
 * Supplies both tables as built-in CSV text, each handed to a CsvStringTable under the name of a
 * game file.
 */
#include "support/demo_reel_tables.h"


namespace {
// Adjacent literals join into one string, so a row ends at its newline escape and may span two
// source lines. The kill row reads lead 3000, tail 2000, offset 500, base 100, chain 50.
const char *const DEFINES =
    "DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_FIRST_PERSON_PLAYER,DEMO_BOOKMARK_KILL,ET_PLAYER,3000,2000,500,100,50,false,"
    "false\n"
    "DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_FIRST_PERSON_EVENT,DEMO_BOOKMARK_EVENT,ET_GENERAL,2000,2000,0,40,20,false,"
    "false\n"
    "DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_FIRST_PERSON_MEDAL,DEMO_BOOKMARK_MEDAL,ET_GENERAL,0,1000,0,30,15,true,false\n"
    "DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_FIRST_PERSON_ROUND_RESULT,DEMO_BOOKMARK_ROUND_RESULT,ET_GENERAL,2000,3000,0,"
    "10,0,false,false\n"
    "DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_FIRST_PERSON_GAME_RESULT,DEMO_BOOKMARK_GAME_RESULT,ET_GENERAL,2000,3000,0,"
    "10,0,false,false\n"
    "DEMO_HIGHLIGHT_REEL_INFORMATION_TYPE_MISSILE,DEMO_BOOKMARK_SCORE_EVENT,ET_MISSILE,1000,2000,0,60,30,false,true\n";
// Each half star adds 100 to the second column, from 1.0 at 0 to 5.0 at 800.
const char *const STARS = "1.0,0\n1.5,100\n2.0,200\n2.5,300\n3.0,400\n3.5,500\n4.0,600\n4.5,700\n5.0,800\n";
} // namespace

DemoReelTables::DemoReelTables()
    : m_defines(std::make_unique<CsvStringTable>("mp/highlightReelInfoDefines_mp.csv", DEFINES)),
      m_stars(std::make_unique<CsvStringTable>("mp/highlightReelStarLevels_mp.csv", STARS))
{
}

DemoReelTables::~DemoReelTables() = default;
