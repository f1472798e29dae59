#pragma once
// A stage for AR view tests: a phone-sized window on the hand clock, the host
// application's images, the sample translations from a desktop host (which also
// plays the motion sensor), and a map controller that records what the view
// tells the host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/LocalizationManager.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "mapview/MapController.h"
#include "platform/FileUtils.h"
#include "platform/Rotation.h"
#include "platform/Stage.h"
#include "platform/TaskQueue.h"

namespace Velm::Testing {

struct RecordingMapCallback : MapView::MapController::Callback {
    void onARPathDirectionUpdate(int direction, float angle) override { updates.push_back({direction, angle}); }
    std::vector<std::pair<int, float>> updates;
};

class ARStage {
public:
    static constexpr float kWinWidth = 360.0f;
    static constexpr float kWinHeight = 640.0f;

    // Uses the given host (its translations are replaced by the sample ones) or a new one.
    void setUp(std::shared_ptr<Host::DesktopHost> host = nullptr) {
        auto& stage = Platform::Stage::getInstance();
        stage.end();
        stage.setWindowSize(Platform::Size(kWinWidth, kWinHeight));
        stage.setContentScaleFactor(2.0f);
        stage.setClearColor(Platform::Color4F(0, 0, 0, 0));
        stage.setManualClock(true);
        Platform::TaskQueue::engine().setEngineThread(std::this_thread::get_id());
        Platform::FileUtils::getInstance().addSearchPath(std::string(VELM_SOURCE_DIR) + "/assets");
        arHost = host ? host : std::make_shared<Host::DesktopHost>();
        arHost->loadTranslationsFile(std::string(VELM_SOURCE_DIR) + "/data/sample/translations.json");
        previous = Host::setHostServices(arHost);
        LocalizationManager::getInstance()->setLanguage("en");
        MapView::MapController::getInstance()->reset();
        MapView::MapController::getInstance()->setCallback(&mapEvents);
    }
    void tearDown() {
        MapView::MapController::getInstance()->reset();
        Platform::Stage::getInstance().end();
        Host::setHostServices(previous);
    }

    // The phone held upright, turned `yaw` degrees clockwise from map up and tilted `pitch` up.
    void holdPhone(float yaw, float pitch = 0.0f) {
        const glm::quat q =
            Platform::quatAboutZ(-yaw) * Platform::quatFromEulerDegrees(Platform::Vec3(90.0f + pitch, 0, 0));
        arHost->setQuaternion({q.w, q.x, q.y, q.z});
    }
    // The analytics events of this name as "<direction> <destination_poi_id>".
    std::vector<std::string> eventsNamed(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& e : arHost->recordedEvents()) {
            if (e.name != name) continue;
            std::string line;
            if (auto it = e.parameters.find("direction"); it != e.parameters.end()) {
                if (auto* text = std::get_if<std::string>(&it->second)) line = *text;
            }
            if (auto it = e.parameters.find("destination_poi_id"); it != e.parameters.end()) {
                if (auto* id = std::get_if<int32_t>(&it->second)) line += " " + std::to_string(*id);
            }
            out.push_back(line);
        }
        return out;
    }

    std::shared_ptr<Host::DesktopHost> arHost;
    std::shared_ptr<Host::HostServices> previous;
    RecordingMapCallback mapEvents;
};

} // namespace Velm::Testing
