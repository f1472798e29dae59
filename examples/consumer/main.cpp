// An embedding app in miniature: it links velm::core, loads a venue document
// from a file, and plans routes between points of interest the way an app's
// "directions" screen would.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "platform/Log.h"

// Loads the venue named on the command line into the shared DataManager, then asks the shared
// engine for routes between three fixed pairs of POIs and prints the first of each. The store must
// be filled and ready before the first search. The exit code is 2 without an argument, 1 for an
// unreadable or unusable file and 0 otherwise, even if a pair has no route.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: consumer VENUE.json\n");
        return 2;
    }
    Velm::Platform::Log::setEchoToStderr(false);
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that fails to open shows in the stream state, an empty one only in the text.
    if (!in || text.str().empty()) {
        std::fprintf(stderr, "consumer: cannot read %s\n", argv[1]);
        return 1;
    }
    Velm::DataManager* store = Velm::DataManager::getInstance();
    store->parseJson(text.str());
    if (!store->isDataReady()) {
        std::fprintf(stderr, "consumer: %s is not a usable venue\n", argv[1]);
        return 1;
    }
    std::printf("venue: %zu POIs, %zu paths\n", store->pois.size(), store->paths.size());

    Velm::Engine::CoreEngine* engine = Velm::Engine::CoreEngine::getInstance();
    const int trips[][2] = {{20, 117}, {1, 7}, {117, 1}};
    for (const auto& trip : trips) {
        const auto routes = engine->searchPathFromPOIToPOI(trip[0], trip[1], 3);
        // front() below needs at least one route.
        if (routes.empty()) {
            std::printf("POI %d to POI %d: no route\n", trip[0], trip[1]);
            continue;
        }
        std::printf("POI %d to POI %d: %zu routes, best %.1f s over %zu nodes (node %d to node %d)\n", trip[0], trip[1],
                    routes.size(), routes.front().weight, routes.front().nodes.size(),
                    routes.front().from ? routes.front().from->getId() : -1,
                    routes.front().to ? routes.front().to->getId() : -1);
    }
    return 0;
}
