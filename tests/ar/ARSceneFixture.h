#pragma once
// A private engine walking a small venue for the AR scene, on the hand clock,
// with the desktop host's motion sensor as the phone. One cell of the drawings
// is 10 map units and a metre (map scale 10); leg lengths are metres.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ARFixture.h"
#include "ar/AugmentedRealitySceneV2.h"
#include "engine/EngineFixture.h"
#include "positioning/BearingCalculator.h"

namespace Velm::Testing {

// One cell is 10 map units and a metre (map scale 10); leg lengths are metres.
inline AsciiFloor::Options metreCells() {
    AsciiFloor::Options o;
    o.cellSize = 10.0f;
    o.metresPerUnit = 0.1;
    return o;
}

// A---(40 m)---B, then 30 m south to C, the destination (a right turn at B).
inline std::string cornerDrawing() {
    std::string d = "A" + std::string(39, '-') + "B\n";
    for (int i = 0; i < 29; ++i) d += std::string(40, ' ') + "|\n";
    d += std::string(40, ' ') + "C";
    return pad(d);
}
// A---(40 m)---B, then a lift at B up to D on the floor above, the destination.
inline std::string liftDrawing() { return pad("A" + std::string(39, '-') + "B"); }
// A---(50 m)---B, the destination.
inline std::string straightDrawing() { return pad("A" + std::string(49, '-') + "B"); }

class ARSceneFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        stage.setUp(host);
        bearing = std::make_unique<Positioning::BearingCalculator>(nullptr);
    }
    void TearDown() override {
        scene.reset();
        stage.tearDown();
        EngineFixture::TearDown();
    }

    void loadCorner(double mapDirection = 0.0) {
        VenueDoc doc(AsciiFloor(cornerDrawing(), 1, metreCells()));
        doc.mapDirection = mapDirection;
        doc.pois = {poiJson(100, 1, 410, 310, {id('C')})};
        load(doc);
    }
    // The corner route, going on 20 m east from C to D, the destination (a left turn at C).
    void loadTwoTurns() {
        std::string d = cornerDrawing() + std::string(19, '-') + "D";
        VenueDoc doc(AsciiFloor(d, 1, metreCells()));
        doc.pois = {poiJson(100, 1, 610, 310, {id('D')})};
        load(doc);
    }
    void loadLift() {
        AsciiFloor floor(liftDrawing(), 1, metreCells());
        floor.addFloor(pad("D"), 2);
        floor.connect('B', 'D', 6, 20.0);
        VenueDoc doc(floor);
        doc.pois = {poiJson(100, 2, 10, 10, {id('D')})};
        load(doc);
    }
    void loadStraight() {
        VenueDoc doc(AsciiFloor(straightDrawing(), 1, metreCells()));
        doc.pois = {poiJson(100, 1, 510, 10, {id('B')})};
        load(doc);
    }
    // Starts navigating from (x, 10) to the destination and opens the scene.
    void open(float x) {
        navigateTo(x, 10, 1, 100);
        scene = AR::AugmentedRealitySceneV2::create(engine.get(), bearing.get());
        ASSERT_NE(scene, nullptr);
        Platform::Stage::getInstance().runWithScene(scene);
    }
    void calibrate(float offset = 0.0f) { bearing->addCalibrationCount(offset); }
    void frame(float x, float yaw) { frameAt(x, 10, yaw); }
    void frameAt(float x, float y, float yaw) {
        fix(x, y);
        stage.holdPhone(yaw);
        Platform::Stage::getInstance().step(1.0f / 30);
    }
    std::vector<std::string> corners() const { return stage.eventsNamed("Ar_At_Corner"); }
    std::vector<std::string> directions() const { return stage.eventsNamed("Ar_Camera_Direction"); }
    static bool endsWith(const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }

    ARStage stage;
    std::unique_ptr<Positioning::BearingCalculator> bearing;
    std::shared_ptr<AR::AugmentedRealitySceneV2> scene;
};

} // namespace Velm::Testing
