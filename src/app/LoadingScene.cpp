/*
 * Polls the data manager from update until the venue data is ready, then builds the map scene and
 * hands it to the stage in place of this one. A failed attempt keeps the loading text up and
 * starts a timer, so later updates retry at intervals instead of on each frame. Use create to
 * obtain a scene, since onEnter writes to the label that init makes.
 */
#include "app/LoadingScene.h"

#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "mapview/MapScene.h"
#include "platform/ColorLayer.h"
#include "platform/Log.h"
#include "platform/Stage.h"

namespace Velm::App {

namespace {
constexpr const char* kTag = "main";

std::string loadingText() {
    LocalizationManager* l10n = LocalizationManager::getInstance();
    return l10n ? l10n->getLocalizedString("KESTRAMAP_LOADING") : std::string();
}
} // namespace

std::shared_ptr<LoadingScene> LoadingScene::create() {
    auto scene = std::make_shared<LoadingScene>();
    if (!scene->init()) return nullptr;
    return scene;
}

LoadingScene::LoadingScene() = default;

LoadingScene::~LoadingScene() {
    // Never registered, but a listener that outlives nothing must not stay behind.
    if (DataManager* data = DataManager::getInstance()) data->removeRefreshListener(this);
}

bool LoadingScene::init() {
    addChild(Platform::ColorLayer::create(Platform::Color4B(255, 255, 255, 255)));
    loadingLabel = Platform::Label::createWithSystemFont(loadingText(), "Arial", 24, Platform::Size(),
                                                         Platform::TextHAlignment::LEFT, Platform::TextVAlignment::TOP);
    loadingLabel->setTextColor(Platform::Color4B(0, 0, 0, 255));
    addChild(loadingLabel);
    const Platform::Size win = Platform::Stage::getInstance().getWinSize();
    loadingLabel->setPosition(Platform::Vec2(win.width / 2, win.height / 2));
    scheduleUpdate();
    return true;
}

void LoadingScene::onEnter() {
    Scene::onEnter();
    // A language chosen after creation shows from the first frame.
    loadingLabel->setString(loadingText());
}

void LoadingScene::update(float dt) {
    Scene::update(dt);
    if (replaced_) return;
    DataManager* data = DataManager::getInstance();
    if (!data || !data->dataReady) return;
    if (failed_) {
        // Time counts only after a failure. With 0.25 s per update, the fourth update after a
        // failed attempt brings the sum to 1.0 and tries again; the first attempt of all never
        // waits.
        sinceFailure_ += dt;
        if (sinceFailure_ < kRetrySeconds) return;
    }
    onDataUpdated();
}

void LoadingScene::onDataUpdated() {
    if (replaced_) return;
    auto map = MapView::MapScene::create();
    if (!map) {
        // Stays on screen; the map scene logged its reason, this says what it means here.
        if (!failed_) Platform::Log::debug(kTag, "LoadingScene: the map scene could not be created, still loading");
        failed_ = true;
        sinceFailure_ = 0.0f;
        return;
    }
    // Set before the hand-over, so that a further update or data notification returns at the guard
    // and cannot build a second map scene.
    replaced_ = true;
    Platform::Stage::getInstance().replaceScene(map);
}

} // namespace Velm::App
