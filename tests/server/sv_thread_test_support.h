#pragma once
// The server thread can be created once per process: tests that need it run in a child process,
// with the engine brought up as start-up leaves it for a map, optionally with the peer stack's
// router on a loopback port so that test clients reach the game port.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"

class FilesTestFileSystem;

// Commands, dvars, hunk, scripts, a file system over a folder with the sample map, the server's
// dvars and its thread, then "map mp_room". With the network the router is started first and its
// port returned (0 without).
uint16_t StartServerWithSampleMap(FilesTestFileSystem &fs, bool withNetwork = false);
// The same with another map in the sample map's place.
uint16_t StartServerWithMap(FilesTestFileSystem &fs, const std::vector<uint8_t> &map, bool withNetwork = false);
// The same with more files in the game folder and a step run just before the map command.
uint16_t StartServerWithMapAndFiles(FilesTestFileSystem &fs, const std::vector<uint8_t> &map,
                                    const std::vector<std::pair<std::string, std::string>> &files,
                                    const std::function<void()> &beforeMap, bool withNetwork = false);
// One 50 ms server frame; the packets waiting at the router are handled before its tick.
void RunServerFrame();
// A console command (a map command) as the console runs it on the main thread: a drop unwinds to
// the frame's recovery point, whose clean-up ends the server and the game. The drop's text, ""
// when none.
std::string RunMapCommand(const char *line);
// The common dvars the server reads, with the common layer's defaults, for tests in this
// process. The rest of the common table stays out: other tests register some of its dvars with
// defaults of their own, and a registration must keep an earlier one's default.
void RegisterServerCommonDvars();
