#pragma once
// The camera-overlay view: a perspective camera at the user's position, turned
// by the device attitude and the calibrated heading, projects the next
// checkpoint, the next turn and the destination into the screen as signs, with
// clues at the screen edges when they are out of view.
#include <memory>
#include <string>
#include <vector>

#include "ar/ARFlightDetailsBox.h"
#include "ar/ARGuidance.h"
#include "data/Map.h"
#include "platform/Camera.h"
#include "platform/Label.h"
#include "platform/Layer.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "positioning/GyroData.h"

namespace Velm::Engine {
class CoreEngine;
}
namespace Velm::Positioning {
class BearingCalculator;
}

namespace Velm::AR {

class AugmentedRealitySceneV2 : public Platform::Scene {
public:
    // Reads the process engine and bearing calculator unless given others
    // (tests and tools drive private ones). Null when initialisation fails.
    static std::shared_ptr<AugmentedRealitySceneV2> create(Engine::CoreEngine* engine = nullptr,
                                                           Positioning::BearingCalculator* bearing = nullptr);
    AugmentedRealitySceneV2();
    bool init(Engine::CoreEngine* engine, Positioning::BearingCalculator* bearing);

    void update(float dt) override;

    void updateUserFlightDetails(const std::string& userFlight, const std::string& flightNumber,
                                 const std::string& gate, const std::string& flightTime,
                                 const std::string& boardingStatus);
    bool isCalibrating() const;
    bool isMasking() const { return false; }
    WorldPoint resolvePosition(float x, float y) const;
    Platform::Vec2 convert3DPostionToScreenPosition(const Platform::Vec3& world, bool flip) const;
    static std::string getPathTypeImageName(int pathType) { return pathTypeImageName(pathType); }
    std::shared_ptr<Platform::Label> truncateLabel(const std::string& text, float maxWidth, bool medium) const;
    void updateBearingOffset();

    bool showJunctionPoint();
    bool showNexCheckPointIfNeeded();
    bool showDestinationIfNeeded();
    void updateJuctionCheckpoint(const WorldPoint& junction);
    void setupDestination();

    // Members, as the view's parts read them.
    std::shared_ptr<Platform::Camera> arCamera;
    std::shared_ptr<Platform::Layer> worldLayer;
    Positioning::GyroData gyroData;
    std::shared_ptr<Platform::Layer> overlayLayer;
    std::string userFlight, flightNumber, gate, flightTime, boardingStatus;
    std::shared_ptr<ARFlightDetailsBox> flightDetailsBox;
    Platform::Node* currentTarget = nullptr;
    std::shared_ptr<Platform::Node> checkpointAnchor;
    std::shared_ptr<Platform::Sprite> checkpointSign;
    std::shared_ptr<Platform::Sprite> checkpointSignIcon;
    std::shared_ptr<Platform::Sprite> leftCluePathIcon, rightCluePathIcon;
    std::shared_ptr<Platform::Label> checkpointNameLabel;
    std::shared_ptr<Platform::Label> checkpointDistanceLabel;
    std::shared_ptr<Platform::Sprite> checkpointDistanceFrame;
    std::shared_ptr<Platform::Node> destinationAnchor;
    std::shared_ptr<Platform::Sprite> destinationSign;
    std::shared_ptr<Platform::Label> destinationNameLabel, destinationDistanceLabel;
    std::shared_ptr<Platform::Sprite> destinationDistanceFrame;
    std::shared_ptr<Platform::Sprite> destinationImage;
    std::string destinationImageUrl, destinationImageFile;
    std::vector<std::shared_ptr<Platform::Sprite>> checkpointSegments;
    std::shared_ptr<Platform::Sprite> checkpointSignRightCap;
    Data::Map currentMap;
    float markerHeight = 14.0f;
    int junctionDirection = 1;
    int followingDirection = 0;
    int checkpointType = -1;
    WorldPoint junctionPoint{0.0f, 0.0f};
    WorldPoint afterJunctionPoint{0.0f, 0.0f};
    float worldScale = 1.0f;
    int displayState = 0;
    std::shared_ptr<Platform::Sprite> leftClue, rightClue;
    std::shared_ptr<Platform::Sprite> leftClueLocationIcon, rightClueLocationIcon;
    float eyeHeight = 16.0f;
    WorldPoint userPosition{0.0f, 0.0f};
    float arBearingOffset = -999.0f;
    std::string checkpointText;
    bool junctionVisible = false;
    WorldPoint followingPoint{0.0f, 0.0f};
    std::shared_ptr<Platform::Sprite> junctionMarker;
    std::shared_ptr<Platform::Sprite> junctionIcon;
    std::shared_ptr<Platform::Label> junctionLabel;
    std::shared_ptr<Platform::Sprite> leftClueDestinationIcon, rightClueDestinationIcon;
    bool checkpointSignBuilt = false;
    std::shared_ptr<Platform::Sprite> calibrationAlert;
    float destinationSignWidth = 0.0f;
    int cameraDirectionState = 1;
    std::shared_ptr<Platform::Sprite> walkHereSquare;
    bool cornerLogged = false;

    // The camera's heading of the last frame (degrees, clockwise), for tools and tests.
    float getCameraBearing() const { return lastCameraBearing_; }

private:
    struct SignParts {
        Platform::Sprite* sign;
        std::vector<std::shared_ptr<Platform::Sprite>>* segments;
        std::shared_ptr<Platform::Sprite>* rightCap;
        std::shared_ptr<Platform::Label>* nameLabel;
        std::shared_ptr<Platform::Sprite>* distanceFrame;
        std::shared_ptr<Platform::Label>* distanceLabel;
    };
    // Lays out a sign around its text; returns the width of the centre pieces and the right cap.
    float buildSign(const SignParts& parts, const std::string& text, const std::string& distanceText);
    float signWidth() const;
    std::shared_ptr<Platform::Sprite> destinationPicture() const;
    void showTransitIcons(int type);
    void showLocationIcons();
    double mapScale() const;
    int destinationPoiId() const;
    void logDirectionEvent(const char* event, const std::string& direction) const;

    Engine::CoreEngine* engine_ = nullptr;
    Positioning::BearingCalculator* bearing_ = nullptr;
    float lastCameraBearing_ = 0.0f;
};

} // namespace Velm::AR
