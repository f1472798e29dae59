#pragma once
// What `velm view` does between frames: the trip between two POIs, the walk
// along it with simulated fixes at real or ten times real speed, the keys that
// change floor, map mode and language, and the panel's text. The map itself,
// its gestures and every guidance text are the library's.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuidancePanel.h"
#include "ViewerWindow.h"
#include "engine/CoreEngine.h"
#include "mapview/MapController.h"
#include "sim/WalkSimulator.h"

namespace Velm::Host {
class DesktopHost;
}
namespace Velm::Platform {
class Scene;
}
namespace Velm::Positioning {
class BearingCalculator;
}

namespace Velm::Viewer {

class ViewerApp : public MapView::MapController::Callback {
public:
    struct Settings {
        std::string venueName;
        std::string languageCode = "en";
        int fromPoi = 0;
        int toPoi = 0;
        // Walk as soon as the route is there.
        bool walkAtStart = false;
        // Simulated seconds per real second: 1 or 10.
        double speed = 1.0;
        // The host whose motion sensor plays the phone in the AR view (may be null: no AR).
        Host::DesktopHost* host = nullptr;
        // Makes a fresh map scene, registered with the map controller: the way back
        // from the AR view (a scene that left the stage has lost its timers and listeners).
        std::function<std::shared_ptr<Platform::Scene>()> makeMapScene;
    };

    explicit ViewerApp(Settings settings);
    ~ViewerApp();

    // Switches between the map and the AR view.
    void toggleAugmentedReality();
    bool isShowingAugmentedReality() const { return arScene_ != nullptr; }
    // Per frame: the simulated phone faces the way ahead while the AR view shows.
    void holdPhone();

    // Plans the route between the chosen POIs (if both are set); false when there is none.
    bool planTrip();
    // Starts the walk (again from the start after an arrival), or pauses and resumes it.
    void toggleWalk();
    void toggleSpeed();
    void handleKey(ViewerKey key);
    // One frame's worth of walking: feeds the fixes that are due.
    void advance(double realSeconds);
    bool wantsToQuit() const { return quit_; }

    // MapController::Callback: a tapped POI becomes the start, then the destination.
    void onPOISelect(int poiId) override;

    std::vector<PanelLine> panelLines() const;
    // The keys, at the panel's foot.
    static std::vector<PanelLine> keyLines();
    // One line for the terminal when the window closes: the trip and how far the walk got.
    std::string summaryLine() const;

    const Settings& getSettings() const { return settings_; }
    bool isWalking() const { return walking_ && !paused_; }
    double getWalkTime() const { return walkTime_; }
    const std::string& getStatus() const { return status_; }

private:
    void onWalkEvent(const Sim::WalkEvent& event);
    void replanAfterReroute();
    void changeFloor(int direction);
    void nextLanguage();
    std::string poiName(int poiId) const;

    Settings settings_;
    // The floor the map showed when the AR view opened.
    int floorBeforeAR_ = 0;
    // Before the AR scene, which reads it: it goes after the scene.
    std::unique_ptr<Positioning::BearingCalculator> arBearing_;
    std::shared_ptr<Platform::Scene> arScene_;
    // Where the walker faces, degrees clockwise from map up.
    float facing_ = 0.0f;
    std::unique_ptr<Sim::WalkSimulator> walker_;
    std::vector<Sim::SimulatedFix> plan_;
    std::size_t nextFix_ = 0;
    double planBase_ = 0.0;
    double walkTime_ = 0.0;
    bool walking_ = false;
    bool paused_ = false;
    bool arrived_ = false;
    bool rerouted_ = false;
    std::size_t replans_ = 0;
    bool quit_ = false;
    bool routeFound_ = false;
    float routeSeconds_ = 0.0f;
    // What the engine said last.
    std::string stepText_, stepIcon_, spokenText_, status_;
    float timeRemaining_ = 0.0f, distanceRemaining_ = 0.0f;
};

} // namespace Velm::Viewer
