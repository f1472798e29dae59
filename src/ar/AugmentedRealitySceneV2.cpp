/*
 * Runs the AR guidance view, recomputing the display on each update from the route, the user's
 * vertex and the device attitude. Invisible anchor nodes in a world layer mark where the
 * checkpoint and the destination lie; the camera there is moved and turned like the phone, and
 * projected anchor positions place the flat signs in an overlay layer. The decisions come from the
 * guidance functions, while this class keeps the state between frames, such as the last turn
 * points and which sign text is built. init must finish before update runs, because update uses
 * the nodes without checking them.
 */
#include "ar/AugmentedRealitySceneV2.h"

#include <cmath>
#include <cstdio>

#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CoreEngine.h"
#include "host/AnalyticsLogger.h"
#include "mapview/MapController.h"
#include "mapview/tiles/URLSprite.h"
#include "platform/FileUtils.h"
#include "platform/Rotation.h"
#include "platform/Stage.h"
#include "positioning/BearingCalculator.h"
#include "util/MeasurementHelper.h"

namespace Velm::AR {

using Platform::Label;
using Platform::Size;
using Platform::Sprite;
using Platform::Vec2;
using Platform::Vec3;
using Util::MeasurementHelper;

namespace {

// Marks the world layer and its camera as belonging together, apart from the flat overlay.
constexpr unsigned short kWorldCameraFlag = static_cast<unsigned short>(Platform::CameraFlag::USER1);
constexpr const char* kLocationIcon = "icon_location@2x.png";
constexpr const char* kSignLeft = "pin_checkpoint_left.png";
constexpr const char* kSignCentre = "pin_checkpoint_center.png";
constexpr const char* kSignRight = "pin_checkpoint_right.png";
constexpr const char* kDistanceFrame = "frame_distance@2x.png";
constexpr const char* kBold = "HelveticaNeue-Bold";

std::string localized(const std::string& key) { return LocalizationManager::getInstance()->getLocalizedString(key); }

std::string metres(float d) {
    // The largest finite float prints 39 digits, so the sign, the unit and the terminator still
    // fit.
    char text[48];
    std::snprintf(text, sizeof text, "%.0fm", d);
    return text;
}

// Sizes a distance label to its text as the sign expects.
void setDistanceText(Label& label, std::string text) {
    // The label has a fixed box, so the size must be worked out again whenever the text changes;
    // going from "9m" to "120m" needs a wider one.
    const Size size = MeasurementHelper::getFontSize(text, kBold, 12, 1000, 0, 32);
    label.setString(text);
    label.setDimensions(size.width, size.height);
}

std::shared_ptr<Label> centredLabel(const std::string& text, float size) {
    return Label::createWithSystemFont(text, kBold, size, Size(), Platform::TextHAlignment::CENTER,
                                       Platform::TextVAlignment::CENTER);
}

// Distances sit on a white frame: drawn in the signs' blue.
std::shared_ptr<Label> distanceLabel(const std::string& text) {
    auto label = centredLabel(text, 12);
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->setTextColor(Platform::Color4B(23, 92, 191, 255));
    return label;
}

} // namespace

std::shared_ptr<AugmentedRealitySceneV2> AugmentedRealitySceneV2::create(Engine::CoreEngine* engine,
                                                                         Positioning::BearingCalculator* bearing) {
    auto scene = std::make_shared<AugmentedRealitySceneV2>();
    // Null arguments fall back to the shared instances, which lets a caller supply its own engine
    // or bearing source.
    if (!scene->init(engine ? engine : Engine::CoreEngine::getInstance(),
                     bearing ? bearing : Positioning::BearingCalculator::getInstance())) {
        return nullptr;
    }
    // Registered only after init succeeded, so the controller does not receive a half-built scene.
    MapView::MapController::getInstance()->setARScene(scene);
    return scene;
}

AugmentedRealitySceneV2::AugmentedRealitySceneV2() = default;

bool AugmentedRealitySceneV2::init(Engine::CoreEngine* engine, Positioning::BearingCalculator* bearing) {
    if (!engine || !bearing) return false;
    engine_ = engine;
    bearing_ = bearing;
    auto& stage = Platform::Stage::getInstance();
    const Size win = stage.getWinSize();
    setContentSize(win);
    const float W = getContentSize().width;
    const float H = getContentSize().height;

    // Starts at forward, so the first direction event is logged when an edge clue appears and not
    // on the first frame.
    cameraDirectionState = 1;
    arBearingOffset = -999.0f;
    displayState = 0;
    worldScale = 1.0f;
    eyeHeight = 16.0f;
    markerHeight = 14.0f;
    currentTarget = nullptr;

    worldLayer = Platform::Layer::create();
    addChild(worldLayer);
    overlayLayer = Platform::Layer::create();
    addChild(overlayLayer);
    // Without a view the window size stands in for the frame, and a frame of zero height gives an
    // aspect of 1 instead of a division by zero.
    const Size frame = stage.hasView() ? stage.getFrameSize() : win;
    const float aspect = frame.height > 0 ? frame.width / frame.height : 1.0f;
    arCamera = Platform::Camera::createPerspective(
        60.0f, aspect, 1.0f, Platform::Camera::getDefaultEyeDistance() + 2.0f * win.height + 99999.0f);
    arCamera->setCameraFlag(kWorldCameraFlag);
    worldLayer->addChild(arCamera);

    // The two anchors draw nothing. Each holds a world position, and its visible flag serves as
    // state: update sets it while choosing a target and copies it to the matching sign near the
    // end.
    checkpointAnchor = Platform::Node::create();
    checkpointAnchor->setAnchorPoint(Vec2(0.5f, 0.5f));
    worldLayer->addChild(checkpointAnchor);
    destinationAnchor = Platform::Node::create();
    destinationAnchor->setAnchorPoint(Vec2(0.5f, 0.5f));
    worldLayer->addChild(destinationAnchor);

    checkpointSign = Sprite::create(kSignLeft);
    checkpointSign->setScale(1.2f);
    const Size sign = checkpointSign->getContentSize();
    checkpointSignIcon = Sprite::create(kLocationIcon);
    checkpointSignIcon->setPosition(Vec2(22, sign.height / 2));
    checkpointSign->addChild(checkpointSignIcon);
    {
        std::string probe = localized("KESTRA_JUNCTION_MESSAGE");
        const Size dims = MeasurementHelper::getFontSize(probe, kBold, 16, 1000, 0, 32);
        // The text is a placeholder, and buildSign replaces this label with a new one when the
        // first message is laid out. The distance label below is kept and only gets new text.
        checkpointNameLabel = centredLabel("9999m", 18);
        checkpointNameLabel->setDimensions(dims.width, dims.height);
        checkpointNameLabel->setPosition(Vec2(sign.width / 2, sign.height / 2));
        checkpointSign->addChild(checkpointNameLabel, 2);
    }
    checkpointDistanceLabel = distanceLabel("9999m");
    checkpointDistanceLabel->setPosition(Vec2(sign.width - 25, checkpointNameLabel->getPositionY()));
    checkpointSign->addChild(checkpointDistanceLabel, 2);
    checkpointDistanceFrame = Sprite::create(kDistanceFrame);
    checkpointDistanceFrame->setPosition(Vec2(sign.width - 25, sign.height / 2));
    checkpointSign->addChild(checkpointDistanceFrame, 1);
    overlayLayer->addChild(checkpointSign);

    flightDetailsBox = ARFlightDetailsBox::create();
    flightDetailsBox->drawBackground();
    flightDetailsBox->initLabel();
    // Sample values to fill the labels while the card is hidden. update writes the real ones
    // before it makes the card visible.
    flightDetailsBox->drawContent("QV418", "Gate 62", "BS", "20:44");
    flightDetailsBox->setAnchorPoint(Vec2(0.5f, 1.0f));
    flightDetailsBox->setPosition(Vec2(W / 2, H - 30));
    flightDetailsBox->setVisible(false);
    overlayLayer->addChild(flightDetailsBox, 10);

    leftClue = Sprite::create("left_visual_clue@2x.png");
    rightClue = Sprite::create("right_visual_clue@2x.png");
    leftClue->setVisible(false);
    rightClue->setVisible(false);
    overlayLayer->addChild(leftClue, 1);
    overlayLayer->addChild(rightClue, 1);
    leftClueLocationIcon = Sprite::create(kLocationIcon);
    leftCluePathIcon = Sprite::create(kLocationIcon);
    rightClueLocationIcon = Sprite::create(kLocationIcon);
    rightCluePathIcon = Sprite::create(kLocationIcon);
    // The icons of a clue lie on the same spot, so switching between location, transit and
    // destination is a matter of visibility. Code that shows one kind must hide the others.
    for (auto* icon : {&leftClueLocationIcon, &leftCluePathIcon}) {
        (*icon)->setPosition(Vec2(39, 22));
        leftClue->addChild(*icon);
    }
    for (auto* icon : {&rightClueLocationIcon, &rightCluePathIcon}) {
        (*icon)->setPosition(Vec2(22, 22));
        rightClue->addChild(*icon);
    }
    leftClue->setPosition(Vec2(40, H / 2));
    rightClue->setPosition(Vec2(overlayLayer->getContentSize().width - 40, H / 2));

    junctionMarker = Sprite::create("junction_frame_orange@2x.png");
    junctionMarker->setScale(1.2f);
    const Size marker = junctionMarker->getContentSize();
    junctionIcon = Sprite::create("icon_turn_left@2x.png");
    junctionIcon->setPosition(Vec2(25, marker.height / 2));
    junctionMarker->addChild(junctionIcon, 1);
    junctionLabel = Label::createWithSystemFont("Tuen Left", kBold, 18);
    junctionLabel->setAnchorPoint(Vec2(0.0f, 0.5f));
    junctionLabel->setPosition(Vec2(95, marker.height / 2));
    junctionMarker->addChild(junctionLabel, 2);
    junctionMarker->setVisible(false);
    overlayLayer->addChild(junctionMarker);
    // Tells updateJuctionCheckpoint that the junction text has not been laid out yet, so its first
    // call builds the whole sign.
    checkpointSignBuilt = false;

    // Has to come after the overlay layer and both clues exist, because it adds the destination
    // sign to the first and an icon to each of the others.
    setupDestination();

    calibrationAlert = Sprite::create("Rectangle_alert@2x.png");
    calibrationAlert->setAnchorPoint(Vec2(0.5f, 0.0f));
    const Size alert = calibrationAlert->getContentSize();
    // The text gets the picture's width less 16. The lower bound of 0 keeps the width from going
    // negative when the picture has no size.
    auto warning = Label::createWithSystemFont(localized("AR_CALIBRATING_WARNING"), kBold, 18,
                                               Size(std::max(0.0f, alert.width - 16), 0),
                                               Platform::TextHAlignment::CENTER, Platform::TextVAlignment::CENTER);
    warning->setAnchorPoint(Vec2(0.5f, 0.5f));
    warning->setPosition(Vec2(alert.width / 2, alert.height / 2));
    calibrationAlert->addChild(warning);
    addChild(calibrationAlert);
    walkHereSquare = Sprite::create("walk_here_blue_square@2x.png");
    walkHereSquare->setAnchorPoint(Vec2(0.5f, 0.5f));
    walkHereSquare->setPosition(Vec2(W / 2, H / 2));
    auto squareIcon = Sprite::create(kLocationIcon);
    squareIcon->setAnchorPoint(Vec2(0.5f, 0.5f));
    const Size square = walkHereSquare->getContentSize();
    squareIcon->setPosition(Vec2(square.width / 2, square.height / 2));
    walkHereSquare->addChild(squareIcon);
    addChild(walkHereSquare);
    cornerLogged = false;

    // Applied recursively, so it has to follow the adding of the camera and both anchors to the
    // layer.
    worldLayer->setCameraMask(kWorldCameraFlag, true);
    scheduleUpdate();
    return true;
}

void AugmentedRealitySceneV2::updateUserFlightDetails(const std::string& userFlight_, const std::string& flightNumber_,
                                                      const std::string& gate_, const std::string& flightTime_,
                                                      const std::string& boardingStatus_) {
    // The values are only stored; the next update draws them. An empty userFlight hides the card,
    // whatever the other fields hold.
    userFlight = userFlight_;
    flightNumber = flightNumber_;
    gate = gate_;
    flightTime = flightTime_;
    boardingStatus = boardingStatus_;
}

// No bearing records means the heading is not known yet. update then falls back to the map's own
// direction and hides the signs.
bool AugmentedRealitySceneV2::isCalibrating() const { return bearing_->getBearingRecordCount() == 0; }

WorldPoint AugmentedRealitySceneV2::resolvePosition(float x, float y) const {
    // Uses the height of currentMap, so within update the map has to be found before positions are
    // converted.
    return resolveWorldPosition(x, y, static_cast<float>(currentMap.getHeight()), worldScale);
}

Vec2 AugmentedRealitySceneV2::convert3DPostionToScreenPosition(const Vec3& world, bool flip) const {
    return projectToScreen(*arCamera, world, flip);
}

std::shared_ptr<Label> AugmentedRealitySceneV2::truncateLabel(const std::string& text, float maxWidth,
                                                              bool medium) const {
    const std::string font = medium ? "HelveticaNeue-Medium" : kBold;
    // The probe is only for measuring. It shares font and size with the label returned below,
    // which is what makes the measured line breaks valid for that label.
    auto probe = Label::createWithSystemFont("", font, 18);
    const std::string lines = twoLineText(text, maxWidth, [&probe](const std::string& s) {
        probe->setString(s);
        return probe->getContentSize().width;
    });
    return Label::createWithSystemFont(lines, font, 18);
}

void AugmentedRealitySceneV2::updateBearingOffset() {
    arBearingOffset = bearing_->getTuringYaw() - bearing_->getBearingOffset(-1);
}

double AugmentedRealitySceneV2::mapScale() const { return DataManager::getInstance()->mapScale; }

int AugmentedRealitySceneV2::destinationPoiId() const { return engine_->getDestination().getId(); }

void AugmentedRealitySceneV2::logDirectionEvent(const char* event, const std::string& direction) const {
    Host::AnalyticsLogger::getInstance()->logEvent(
        event, {{"destination_poi_id", destinationPoiId()}, {"direction", direction}});
}

float AugmentedRealitySceneV2::signWidth() const {
    float w = 0.0f;
    // Adds up the centre pieces and the right cap, the same parts that buildSign counts in its
    // result. The left end is the sign sprite itself and is not included.
    for (const auto& piece : checkpointSegments) w += piece->getContentSize().width;
    if (checkpointSignRightCap) w += checkpointSignRightCap->getContentSize().width;
    return w;
}

float AugmentedRealitySceneV2::buildSign(const SignParts& parts, const std::string& text,
                                         const std::string& distanceText) {
    // Lays a sign out from left to right: the left end is the sprite itself, followed by a row of
    // centre pieces under the text and the right cap. With a left end of 44, pieces of 10 and a
    // text 72 wide, there are 8 + 3 = 11 pieces; the cap starts at 44 + 110 = 154 and the distance
    // frame is centred at 154 - 18 = 136. The pointers in parts let checkpoint and destination
    // signs share this code, and parts that are still null are created here.
    Sprite& sign = *parts.sign;
    const float half = sign.getContentSize().height / 2;
    const float L = sign.getContentSize().width;
    // 0 when the image is missing; the piece count stays bounded then.
    const float cw = Sprite::create(kSignCentre)->getContentSize().width;

    // truncateLabel makes a new label each time, so the old one must leave the sign or both texts
    // would be drawn.
    if (*parts.nameLabel) (*parts.nameLabel)->removeFromParent();
    *parts.nameLabel = truncateLabel(text, 12 * cw, true);
    (*parts.nameLabel)->setAlignment(Platform::TextHAlignment::LEFT);
    (*parts.nameLabel)->setAnchorPoint(Vec2(0.0f, 0.5f));
    (*parts.nameLabel)->setPosition(Vec2(L + 4, half));
    sign.addChild(*parts.nameLabel, 2);

    // Taking the pieces off the sign and clearing the list are both needed: the sign holds its
    // children itself, so clearing alone would leave the old row on screen.
    for (const auto& piece : *parts.segments) piece->removeFromParent();
    parts.segments->clear();
    const int pieces = signCentrePieceCount((*parts.nameLabel)->getContentSize().width, cw);
    float width = 0.0f;
    for (int i = 0; i < pieces; ++i) {
        auto piece = Sprite::create(kSignCentre);
        piece->setAnchorPoint(Vec2(0.0f, 0.5f));
        piece->setPosition(Vec2(L + i * cw, half));
        sign.addChild(piece);
        parts.segments->push_back(piece);
        width += piece->getContentSize().width;
    }
    // The cap is made once and then only moved, as its place depends on the number of pieces.
    if (!*parts.rightCap) {
        *parts.rightCap = Sprite::create(kSignRight);
        (*parts.rightCap)->setAnchorPoint(Vec2(0.0f, 0.5f));
        sign.addChild(*parts.rightCap);
    }
    (*parts.rightCap)->setPosition(Vec2(L + pieces * cw, half));
    width += (*parts.rightCap)->getContentSize().width;

    if (*parts.distanceFrame) (*parts.distanceFrame)->removeFromParent();
    *parts.distanceFrame = Sprite::create(kDistanceFrame);
    (*parts.distanceFrame)->setAnchorPoint(Vec2(0.5f, 0.5f));
    (*parts.distanceFrame)->setPosition(Vec2(pieces * cw + L - 18, half));
    // Order 1 puts the frame above the centre pieces and below the distance text, which has order
    // 2.
    sign.addChild(*parts.distanceFrame, 1);
    if (!*parts.distanceLabel) {
        *parts.distanceLabel = distanceLabel("");
        sign.addChild(*parts.distanceLabel, 2);
    }
    setDistanceText(**parts.distanceLabel, distanceText);
    (*parts.distanceLabel)->setPosition((*parts.distanceFrame)->getPosition());
    return width;
}

std::shared_ptr<Sprite> AugmentedRealitySceneV2::destinationPicture() const {
    // A picture already on disk is used first, provided it loads into a texture. Otherwise a
    // sprite that works from the address and the file name takes its place.
    if (!destinationImageFile.empty() && Platform::FileUtils::getInstance().isFileExist(destinationImageFile)) {
        auto local = Sprite::create(destinationImageFile);
        if (local->getTexture()) return local;
    }
    auto remote = MapView::URLSprite::createWithURL(destinationImageUrl, destinationImageFile, destinationImageUrl, "");
    remote->setAlwayInsideBounds(true);
    return remote;
}

void AugmentedRealitySceneV2::setupDestination() {
    const Data::POI dest = engine_->getDestination();
    char name[512];
    // A name too long for the buffer is cut to 511 bytes and still terminated; the comparison
    // below and the sign both use the cut text.
    std::snprintf(name, sizeof name, "%s",
                  LocalizationManager::getInstance()->getServerLocalizedString(dest.getName()).c_str());
    // The same name already on the sign means there is nothing to rebuild.
    if (destinationNameLabel && destinationNameLabel->getString() == name) return;

    DataManager* store = DataManager::getInstance();
    const Data::PoiCategory* category = nullptr;
    int categoryId = dest.getPrimaryPoiCategoryId();
    // The brand's category takes precedence over the one of the place itself. A brand missing from
    // the store gives 0, which stands for no category and skips the lookup below.
    if (dest.getBrandId() != 0) {
        auto brand = store->brands.find(dest.getBrandId());
        categoryId = brand == store->brands.end() ? 0 : brand->second.getPrimaryPoiCategoryId();
    }
    if (categoryId != 0) {
        auto found = store->poiCategoryIndex.find(categoryId);
        if (found != store->poiCategoryIndex.end()) category = &found->second;
    }
    char file[64];
    // The place's own marker picture is preferred, and the category picture is used only when
    // there is none. The file name carries the matching id, so each picture has its own local
    // file.
    if (!dest.getMarkerImage().empty()) {
        destinationImageUrl = dest.getMarkerImage();
        std::snprintf(file, sizeof file, "poi_marker/%d.png", dest.getId());
        destinationImageFile = file;
    } else if (category && category->getId() != 0) {
        destinationImageUrl = category->getImage();
        std::snprintf(file, sizeof file, "poi_cat/%d.png", category->getId());
        destinationImageFile = file;
    }

    if (destinationSign) destinationSign->removeFromParent();
    destinationSign = Sprite::create(kSignLeft);
    destinationSign->setScale(1.2f);
    overlayLayer->addChild(destinationSign);
    const Size sign = destinationSign->getContentSize();
    // The picture is made three times, for the sign and for both clues, since a node can sit under
    // only one parent.
    destinationImage = destinationPicture();
    destinationImage->setPosition(Vec2(22, sign.height / 2));
    destinationSign->addChild(destinationImage);
    leftClueDestinationIcon = destinationPicture();
    leftClueDestinationIcon->setPosition(Vec2(39, 22));
    leftClue->addChild(leftClueDestinationIcon);
    rightClueDestinationIcon = destinationPicture();
    rightClueDestinationIcon->setPosition(Vec2(22, 22));
    rightClue->addChild(rightClueDestinationIcon);

    // Local handles are enough, because the new sign keeps its pieces and cap as children and they
    // leave together with it when the sign is next replaced.
    std::vector<std::shared_ptr<Sprite>> pieces;
    std::shared_ptr<Sprite> cap;
    // Cleared so that buildSign creates fresh parts. A kept distance label would still belong to
    // the sign removed above and would not appear on the new one.
    destinationNameLabel.reset();
    destinationDistanceLabel.reset();
    destinationDistanceFrame.reset();
    destinationSignWidth = buildSign({destinationSign.get(), &pieces, &cap, &destinationNameLabel,
                                      &destinationDistanceFrame, &destinationDistanceLabel},
                                     name, "999m");
    // The distance starts as a placeholder sized for a word.
    std::string probe = "Destination";
    const Size dims = MeasurementHelper::getFontSize(probe, kBold, 12, 1000, 0, 32);
    destinationDistanceLabel->setString("999m");
    destinationDistanceLabel->setDimensions(dims.width, dims.height);
}

void AugmentedRealitySceneV2::showLocationIcons() {
    leftCluePathIcon->setVisible(false);
    rightCluePathIcon->setVisible(false);
    leftClueLocationIcon->setVisible(true);
    rightClueLocationIcon->setVisible(true);
    checkpointSignIcon->setTexture(kLocationIcon);
}

void AugmentedRealitySceneV2::showTransitIcons(int type) {
    // The sign and both clues get the same picture, so they agree on the kind of transit whichever
    // of them is visible.
    const std::string image = getPathTypeImageName(type);
    checkpointSignIcon->setTexture(image);
    leftCluePathIcon->setTexture(image);
    rightCluePathIcon->setTexture(image);
    leftCluePathIcon->setVisible(true);
    rightCluePathIcon->setVisible(true);
    leftClueLocationIcon->setVisible(false);
    rightClueLocationIcon->setVisible(false);
}

bool AugmentedRealitySceneV2::showJunctionPoint() {
    const JunctionSearch found =
        findJunction(engine_->getPathResult(), static_cast<float>(currentMap.getHeight()), worldScale);
    junctionDirection = found.junctionDirection;
    followingDirection = found.followingDirection;
    // The three stored points change only when the search delivers new ones. A route that now
    // starts with a transit thus leaves the last known point after the turn in place.
    if (found.afterJunctionPoint) afterJunctionPoint = *found.afterJunctionPoint;
    if (found.junctionDirection != 1) junctionPoint = found.junctionPoint;
    if (found.followingDirection != 0) followingPoint = found.followingPoint;
    // The directions and points above are stored even for a turn too close to the end of the walk;
    // only the sign is left alone.
    if (!found.shown) return false;
    updateJuctionCheckpoint(junctionPoint);
    return true;
}

bool AugmentedRealitySceneV2::showNexCheckPointIfNeeded() {
    // Cleared first, so that a search without a result does not leave the type of an earlier
    // transit behind.
    checkpointType = -1;
    const TransitCheckpoint found = findTransitCheckpoint(
        engine_->getPathResult(), userPosition, static_cast<float>(currentMap.getHeight()), worldScale, mapScale());
    if (!found.found) return false;
    const std::string text = localized(found.textKey);
    checkpointText = text;
    checkpointAnchor->setPosition3D(Vec3(found.anchor, markerHeight));
    checkpointSign->setTexture(kSignLeft);
    // The sign is about to carry the transit's text, so the next junction message must lay it out
    // again instead of only moving it.
    checkpointSignBuilt = false;
    // While the text stays the same only the distance is refreshed, which avoids rebuilding all
    // the pieces on each frame.
    if (checkpointNameLabel && checkpointNameLabel->getString() == text) {
        setDistanceText(*checkpointDistanceLabel, metres(found.distance));
        if (checkpointDistanceFrame) checkpointDistanceLabel->setPosition(checkpointDistanceFrame->getPosition());
    } else {
        buildSign({checkpointSign.get(), &checkpointSegments, &checkpointSignRightCap, &checkpointNameLabel,
                   &checkpointDistanceFrame, &checkpointDistanceLabel},
                  text, metres(found.distance));
    }
    // Centred on the transit like the junction and destination signs, so that a
    // transit a little off to the side does not push the sign off the screen.
    const Vec2 s = convert3DPostionToScreenPosition(checkpointAnchor->getPosition3D(), true);
    checkpointSign->setPosition(Vec2(s.x - signWidth() / 2, s.y));
    checkpointType = found.type;
    return true;
}

bool AugmentedRealitySceneV2::showDestinationIfNeeded() {
    const Routing::PathResult route = engine_->getPathResult();
    const float remaining = engine_->getNavigationDistanceRemaining();
    // The anchor, sign position and distance text are refreshed even when the destination is still
    // too far to be shown. The result depends on the remaining distance alone: true up to and
    // including 40 m.
    if (!route.nodes.empty() && route.nodes.back().current) {
        const Routing::Vertex* last = route.nodes.back().current;
        destinationAnchor->setPosition3D(Vec3(resolvePosition(last->getX(), last->getY()), markerHeight));
        const Vec2 s = convert3DPostionToScreenPosition(destinationAnchor->getPosition3D(), true);
        destinationSign->setPosition(Vec2(s.x - destinationSignWidth / 2, s.y));
        char text[96];
        std::snprintf(text, sizeof text, "%.0f%s", remaining, localized("KESTRAMAP_METER").c_str());
        setDistanceText(*destinationDistanceLabel, text);
    }
    return isNearDestination(remaining);
}

void AugmentedRealitySceneV2::updateJuctionCheckpoint(const WorldPoint& junction) {
    const std::string text = localized("KESTRA_JUNCTION_MESSAGE");
    const WorldPoint u = userPosition;
    checkpointAnchor->setPosition3D(Vec3(junction, markerHeight));
    const float d = static_cast<float>(glm::length(junction - u) / mapScale());
    const Vec2 s = convert3DPostionToScreenPosition(checkpointAnchor->getPosition3D(), true);
    // The text is the same for each junction, so the sign is built once and afterwards only moved
    // and given a new distance. A transit message clears the flag and forces a rebuild.
    if (!checkpointSignBuilt) {
        buildSign({checkpointSign.get(), &checkpointSegments, &checkpointSignRightCap, &checkpointNameLabel,
                   &checkpointDistanceFrame, &checkpointDistanceLabel},
                  text, metres(d));
        checkpointSignBuilt = true;
    }
    checkpointText = text;
    // The width is read after a possible rebuild, because the number of pieces may have changed.
    // Half of it is subtracted to centre the sign on the projected point.
    checkpointSign->setPosition(Vec2(s.x - signWidth() / 2, s.y));
    setDistanceText(*checkpointDistanceLabel, metres(d));
}

void AugmentedRealitySceneV2::update(float) {
    // The steps depend on their order. The user's map and position come first, then the camera's
    // rotation, since the signs are placed by projecting through that camera. The choice of target
    // follows, then the angles that need it, and the calibration state has the last word on what
    // is visible.
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    DataManager* store = DataManager::getInstance();

    // 1. Calibration state.
    const bool calibrated = !isCalibrating();
    calibrationAlert->setVisible(!calibrated);

    // 2-3. Where the user stands.
    const Routing::Vertex* here = engine_->getCurrentLocationVertex();
    // Reset on each frame, so that without a vertex or a matching map the height of the previous
    // map is not used.
    currentMap = Data::Map();
    if (here) {
        for (const Data::Map& map : store->maps) {
            if (map.getId() == here->getMapId()) currentMap = map;
        }
    }
    const WorldPoint u = here ? resolvePosition(here->getX(), here->getY()) : resolvePosition(0, 0);
    arCamera->setPosition3D(Vec3(u, eyeHeight));
    // Stored because the transit and junction functions measure their distances from it later in
    // the same frame.
    userPosition = u;

    // 4. Flight card and alert.
    if (userFlight.empty()) {
        flightDetailsBox->setVisible(false);
        // The alert is anchored at its lower edge, so this leaves 24 above it: with a height of 60
        // the lower edge is at H - 84 and the upper one at H - 24.
        calibrationAlert->setPosition(Vec2(W / 2, H - calibrationAlert->getContentSize().height - 24));
    } else {
        flightDetailsBox->drawContent(flightNumber, gate, boardingStatus, flightTime);
        flightDetailsBox->setVisible(true);
        calibrationAlert->setPosition(Vec2(W / 2, H - 152));
    }

    // 5. Orientation: the device attitude turned into the map's frame.
    const glm::quat q = gyroData.getQuaternion();
    float theta;
    if (!calibrated) {
        theta = static_cast<float>(-store->mapDirection);
    } else {
        // Refreshed on the line before it is read, so the start value from init never reaches the
        // camera.
        updateBearingOffset();
        theta = arBearingOffset;
    }
    // The product applies the device attitude first and then turns the result about the map's
    // vertical axis. In the other order the turn would be about the device's own axis and change
    // with the phone's tilt.
    arCamera->setRotationQuat(Platform::quatAboutZ(theta) * q);

    // 6. Reset.
    leftClueDestinationIcon->setVisible(false);
    rightClueDestinationIcon->setVisible(false);
    // The checkpoint is the default target of each frame; applyDestination below swaps both the
    // flags and the pointer when the destination takes over.
    checkpointAnchor->setVisible(true);
    destinationAnchor->setVisible(false);
    currentTarget = checkpointAnchor.get();
    checkpointSign->setOpacity(255);
    checkpointSignIcon->setVisible(true);
    junctionVisible = false;

    // Succeeds for a transit at any distance ahead, so a route that still contains one does not
    // show its destination yet. Used for the first choice of sign and again when the turn marker
    // has taken over the turn.
    auto applyTransit = [this] {
        if (!showNexCheckPointIfNeeded()) return false;
        displayState = 2;
        showTransitIcons(checkpointType);
        return true;
    };
    auto applyDestination = [this] {
        if (!showDestinationIfNeeded()) return false;
        displayState = 3;
        // The anchors' visibility and currentTarget have to change together: the bearing is
        // measured to the visible anchor, while the hiding of a target behind the camera goes
        // through the pointer.
        checkpointAnchor->setVisible(false);
        destinationAnchor->setVisible(true);
        currentTarget = destinationAnchor.get();
        leftCluePathIcon->setVisible(false);
        rightCluePathIcon->setVisible(false);
        leftClueLocationIcon->setVisible(false);
        rightClueLocationIcon->setVisible(false);
        checkpointSignIcon->setVisible(false);
        leftClueDestinationIcon->setVisible(true);
        rightClueDestinationIcon->setVisible(true);
        return true;
    };
    // With no walking stretch ever seen there is nowhere meaningful for the sign.
    auto applyAfterJunction = [this] {
        displayState = 2;
        if (afterJunctionPoint == WorldPoint(0.0f, 0.0f)) {
            checkpointAnchor->setVisible(false);
            return;
        }
        updateJuctionCheckpoint(afterJunctionPoint);
    };

    // 7. What the checkpoint sign shows.
    if (showJunctionPoint()) {
        displayState = 2;
        junctionVisible = true;
        showLocationIcons();
    } else if (applyTransit()) {
    } else if (applyDestination()) {
    } else {
        // Reached when there is no turn worth showing, no transit ahead and more than 40 m left:
        // the sign then points along the walk.
        applyAfterJunction();
    }

    // 8. The turn marker.
    junctionMarker->setVisible(false);
    std::optional<WorldPoint> markerAt;
    // Needs a turn found in this frame, as the stored junction point may date from an earlier one.
    // The marker then appears within 15 m of the turn.
    if (junctionVisible) markerAt = junctionMarkerPoint(u, junctionPoint, afterJunctionPoint, mapScale());
    if (markerAt) {
        junctionMarker->setVisible(true);
        junctionMarker->setPosition(convert3DPostionToScreenPosition(Vec3(*markerAt, markerHeight), true));
        std::string corner;
        // Codes 3 and 5 are shown as right, 2 and 4 as left. Another code leaves corner empty,
        // which also prevents the event below.
        if (junctionDirection == 3 || junctionDirection == 5) {
            junctionIcon->setTexture("icon_turn_right@2x.png");
            junctionLabel->setString(localized("KESTRA_NAV_DIRECTION_RIGHT"));
            corner = "right";
        } else if (junctionDirection == 2 || junctionDirection == 4) {
            junctionIcon->setTexture("icon_turn_left@2x.png");
            junctionLabel->setString(localized("KESTRA_NAV_DIRECTION_LEFT"));
            corner = "left";
        }
        // Logged once per approach: the flag stays set while the marker has a place and is cleared
        // in the branch without one, so the next turn is logged again.
        if (!corner.empty() && !cornerLogged) {
            logDirectionEvent("Ar_At_Corner", corner);
            cornerLogged = true;
        }
        // Past the turn the sign already points at what follows it.
        if (followingDirection >= 2) {
            // The marker now announces the near turn, so the sign moves on to the following one,
            // with its own distance.
            showLocationIcons();
            updateJuctionCheckpoint(followingPoint);
        } else if (applyTransit()) {
            leftClueDestinationIcon->setVisible(false);
            rightClueDestinationIcon->setVisible(false);
        } else if (applyDestination()) {
        } else {
            applyAfterJunction();
        }
    } else {
        cornerLogged = false;
    }

    // 9. Angles, as clockwise bearings.
    const Vec3 euler = Platform::eulerDegreesFromQuat(arCamera->getRotationQuat());
    // The rotation about the vertical axis counts counter-clockwise, hence the change of sign: a
    // camera turned 90 degrees that way has the bearing 270.
    const float cam = MeasurementHelper::roundDegree(-euler.z);
    lastCameraBearing_ = cam;
    const Vec2 eye(arCamera->getPositionX(), arCamera->getPositionY());
    const Vec2 target =
        destinationAnchor->isVisible() ? destinationAnchor->getPosition() : checkpointAnchor->getPosition();
    const float tb = MeasurementHelper::roundDegree(MeasurementHelper::bearingBetweenPositions(eye, target));
    if (currentTarget) currentTarget->setVisible(true);

    // 10. A turn behind the camera gets no marker.
    if (isJunctionBehind(
            cam, MeasurementHelper::roundDegree(MeasurementHelper::bearingBetweenPositions(eye, junctionPoint))))
        junctionMarker->setVisible(false);

    // 11. Edge clues.
    switch (clueFor(cam, tb)) {
    case ClueSide::None:
        leftClue->setVisible(false);
        rightClue->setVisible(false);
        break;
    case ClueSide::Left:
        // The clue says which way to turn the phone: on the left edge the target lies to the left
        // of the view.
        leftClue->setPosition(Vec2(40, H / 2));
        leftClue->setVisible(true);
        rightClue->setVisible(false);
        break;
    case ClueSide::Right:
        rightClue->setPosition(Vec2(overlayLayer->getContentSize().width - 40, H / 2));
        rightClue->setVisible(true);
        leftClue->setVisible(false);
        break;
    }

    // 12-13. A target behind shows no sign.
    if (currentTarget && isTargetBehind(cam, tb)) currentTarget->setVisible(false);
    // The signs take over the final state of their anchors, so this has to stay after the last
    // change to the anchors in this frame.
    destinationSign->setVisible(destinationAnchor->isVisible());
    checkpointSign->setVisible(checkpointAnchor->isVisible());

    // 14. The route direction relative to the camera, every frame.
    if (auto* callback = MapView::MapController::getInstance()->getCallback())
        callback->onARPathDirectionUpdate(1, MeasurementHelper::roundDegree(tb - cam));

    // 15. Camera direction, logged on change.
    const int state = AR::cameraDirectionState(leftClue->isVisible(), rightClue->isVisible());
    // Compared with the state of the last frame, so a held direction is logged once. The clues are
    // read before the calibration step hides them, which keeps that step from looking like a turn
    // to forward.
    if (state != cameraDirectionState) logDirectionEvent("Ar_Camera_Direction", cameraDirectionText(state));
    cameraDirectionState = state;

    // 16. Nothing to point at until the heading is known.
    if (!calibrated) {
        // Last on purpose: it overrides what the steps above made visible, while the anchors and
        // the chosen target remain as computed.
        leftClue->setVisible(false);
        rightClue->setVisible(false);
        checkpointSign->setVisible(false);
        junctionMarker->setVisible(false);
        destinationSign->setVisible(false);
        walkHereSquare->setVisible(true);
    } else {
        walkHereSquare->setVisible(false);
    }
}

} // namespace Velm::AR
