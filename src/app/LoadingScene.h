#pragma once
// The first scene: a white screen with the localised loading text, shown until
// the venue data is ready; then it hands over to the map scene, once.
#include <memory>

#include "data/DataRefreshListener.h"
#include "platform/Label.h"
#include "platform/Scene.h"

namespace Velm::App {

class LoadingScene : public Platform::Scene, public DataRefreshListener {
public:
    // Seconds between attempts when the map scene could not be made.
    static constexpr float kRetrySeconds = 1.0f;

    static std::shared_ptr<LoadingScene> create();
    LoadingScene();
    ~LoadingScene() override;

    void onEnter() override;
    void update(float dt) override;
    // Makes the map scene and runs it in place of this one.
    void onDataUpdated() override;

    Platform::Label* getLoadingLabel() const { return loadingLabel.get(); }
    // True once the map scene has been made and handed to the stage.
    bool hasReplacedItself() const { return replaced_; }

private:
    bool init();

    std::shared_ptr<Platform::Label> loadingLabel;
    bool replaced_ = false;
    bool failed_ = false;
    float sinceFailure_ = 0.0f;
};

} // namespace Velm::App
