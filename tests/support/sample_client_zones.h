#pragma once
// The sample's fast files in this process, loaded as the client loads them: the zones its
// start-up queues (the code zone, the patch, post-graphics and development zones, the UI zones
// and the common zone) and then the zones of one map, from the zone folder beside the built
// server, by the database's own batches read on the calling thread. The zones unload and the
// asset registry is empty again when it goes.
#include <string>
#include <vector>

#include "support/win_exe_directory.h"

class SampleClientZones {
public:
    explicit SampleClientZones(const char *mapName = "mp_room");
    ~SampleClientZones();
    SampleClientZones(const SampleClientZones &) = delete;
    SampleClientZones &operator=(const SampleClientZones &) = delete;

    // The zones loaded, in load order.
    std::vector<std::string> ZoneNames() const;

private:
    ExeDirectoryScope m_exeDirectory;
};

// What the client side prints when an asset or file it asks for is not there.
inline constexpr const char *kMissingAssetLines[] = {"Could not load", "couldn't open", "is missing", "couldn't exec",
                                                     "Could not find"};
