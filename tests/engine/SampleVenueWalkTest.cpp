// Walks on the bundled sample airport, driven by the hand clock of the walk
// simulator: a step-free route from a check-in row to a far gate through the
// security check, departure immigration, a lift and the people mover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <rapidjson/document.h>

#include "data/DataManager.h"
#include "data/LocalizationManager.h"
#include "engine/CoreEngine.h"
#include "engine/TextTemplate.h"
#include "sim/WalkSimulator.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"
#include "platform/Vibration.h"

namespace Velm::Testing {
namespace {

using Engine::CoreEngine;
using Sim::WalkEvent;
using Sim::WalkSimulator;

// Ids of two points of interest in the bundled venue, passed to startAtPoi as start and
// destination. The tests rely on the route between them crossing a security check, immigration, a
// lift and the people mover.
constexpr int kCheckInRowA = 20;
constexpr int kGate31 = 117;

// Copies the stream buffer whole, so the bytes stay as they are on disk. A file that can't be
// opened yields an empty string instead of an error, which SetUp turns into a failure.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The two sample files are read once for the suite, while host, engine and simulator are built
// afresh for each test. The venue data and the language sit in process-wide singletons, so SetUp
// loads the venue again and TearDown puts the language back.
class SampleVenueWalkTest : public ::testing::Test {
protected:
    // Runs once before the first test and only loads; the checks wait for SetUp. An unreadable
    // translations file gives the parser an empty text, and the document then is no object, which
    // SetUp's IsObject assertion catches.
    static void SetUpTestSuite() {
        const std::string dir = std::string(VELM_SOURCE_DIR) + "/data/sample/";
        venueText = new std::string(readFile(dir + "venue.json"));
        translationsPath = new std::string(dir + "translations.json");
        translations = new rapidjson::Document();
        translations->Parse(readFile(*translationsPath).c_str());
    }
    static void TearDownTestSuite() {
        delete venueText;
        delete translationsPath;
        delete translations;
    }

    void SetUp() override {
        // A fatal assertion here skips the test body, so the tests can use the texts, the engine
        // and the simulator without checking them again.
        ASSERT_FALSE(venueText->empty()) << "the sample venue is missing";
        ASSERT_TRUE(translations->IsObject());
        host = std::make_shared<Host::DesktopHost>();
        ASSERT_TRUE(host->loadTranslationsFile(*translationsPath));
        // The call hands back the services installed before. They are kept so that TearDown can
        // reinstate them for whatever test runs next in this process.
        previousHost = Host::setHostServices(host);
        DataManager::getInstance()->parseJson(*venueText, true);
        engine = std::make_unique<CoreEngine>();
        engine->setFindPathForDisabled(true);
        // The raw compass stands in for the calibrated bearing: the simulator
        // turns it with the direction of travel.
        engine->setBearingReader([this] { return engine->getCompassData(); });
        // The simulator holds the engine it is given, so the engine has to exist first. The
        // language passed here is the one the tests expect in speech, whatever language the
        // display uses.
        walker = std::make_unique<WalkSimulator>(*engine, "zh-hk");
    }
    // Goes in the reverse order of SetUp: the simulator drives the engine and must go before it,
    // and the host services are swapped back only once both are gone.
    void TearDown() override {
        walker.reset();
        engine.reset();
        LocalizationManager::getInstance()->setLanguage("en");
        Host::setHostServices(previousHost);
    }

    // Expected texts come from the same translations file the host loads, so rewording a
    // translation doesn't break the tests. A missing key gives an empty string, but the language
    // itself must be in the file.
    static std::string text(const char* language, const std::string& key) {
        const auto& table = (*translations)[language];
        return table.HasMember(key.c_str()) ? table[key.c_str()].GetString() : std::string();
    }
    // Looks the id up in the loaded venue, so it works only after SetUp has parsed it. An unknown
    // id gives an empty name.
    static std::string floorName(int mapId) {
        for (const auto& m : DataManager::getInstance()->maps)
            if (m.getId() == mapId) return m.getName();
        return {};
    }
    // Collects the events of one kind in recorded order. The pointers refer to the simulator's own
    // list, so they must not outlive the walker, and callers fetch them again after further fixes.
    std::vector<const WalkEvent*> all(const std::string& kind) const {
        std::vector<const WalkEvent*> found;
        for (const WalkEvent& e : walker->events())
            if (e.kind == kind) found.push_back(&e);
        return found;
    }
    // Matches the whole displayed text, not a part of it, and gives null when no step showed it.
    // Tests that read the icon therefore assert on the pointer first.
    const WalkEvent* firstStep(const std::string& stepText) const {
        for (const WalkEvent& e : walker->events())
            if (e.kind == "step" && e.text == stepText) return &e;
        return nullptr;
    }
    // The kind is tested before transit[0], so events of other kinds never have their transit
    // figures read. Passing {6, 7} finds the first lift ride in either direction.
    const WalkEvent* firstTransit(std::initializer_list<int> types) const {
        for (const WalkEvent& e : walker->events()) {
            if (e.kind == "transit" && std::find(types.begin(), types.end(), e.transit[0]) != types.end()) return &e;
        }
        return nullptr;
    }

    // Plain pointers, because their lifetime is tied to the suite hooks and not to static
    // construction and destruction. The tests only read through them.
    static std::string* venueText;
    static std::string* translationsPath;
    static rapidjson::Document* translations;
    std::shared_ptr<Host::DesktopHost> host;
    std::shared_ptr<Host::HostServices> previousHost;
    // Declared before the walker, so that default destruction too removes the simulator before the
    // engine it refers to.
    std::unique_ptr<CoreEngine> engine;
    std::unique_ptr<WalkSimulator> walker;
};

std::string* SampleVenueWalkTest::venueText = nullptr;
std::string* SampleVenueWalkTest::translationsPath = nullptr;
rapidjson::Document* SampleVenueWalkTest::translations = nullptr;

// The display language changes between the rounds while speech stays zh-hk, so each round checks
// displayed texts against its own language and spoken ones against zh-hk.
TEST_F(SampleVenueWalkTest, FromCheckInToAFarGateInTwoLanguages) {
    for (const char* language : {"en", "zh-hk"}) {
        SCOPED_TRACE(language);
        LocalizationManager::getInstance()->setLanguage(language);
        // A fresh engine for each walk: the last promotion announced is
        // remembered, and the walk passes the same shops again.
        walker.reset(); // one simulator at a time drives the engine
        engine = std::make_unique<CoreEngine>();
        engine->setFindPathForDisabled(true);
        // The reader belongs to the engine just replaced, so the new one needs its own. The lambda
        // reads the member when called and so finds the current engine.
        engine->setBearingReader([this] { return engine->getCompassData(); });
        walker = std::make_unique<WalkSimulator>(*engine, "zh-hk");
        // The vibration count is kept for the whole process. Without this reset the second
        // language would also count the first walk's vibration and miss the expected total of 1.
        Platform::Vibration::reset();

        ASSERT_TRUE(walker->startAtPoi(kCheckInRowA, kGate31));
        const CoreEngine::PathResult route = engine->getPathResult();
        // Proves that the route has the stages examined below: 13 is the security check, 9
        // immigration and 10 the people mover. The lift may go up (6) or down (7), so either will
        // do.
        for (int type : {13, 9, 10}) EXPECT_TRUE(route.isIntersectPathType(type)) << type;
        EXPECT_TRUE(route.isIntersectPathType(6) || route.isIntersectPathType(7));

        // The plan goes on after the destination is reached; the bypass and bypass_reset checks at
        // the end need that extra walking and standing time.
        Sim::WalkOptions options;
        options.walkAwayMetres = 40.0;
        options.standSeconds = 15.0;
        const auto fixes = WalkSimulator::planFixes(route, DataManager::getInstance()->mapScale, options);

        // Feed fix by fix and watch the dot during the first lift ride.
        int liftFloor = 0, boardingFloor = 0;
        // Three phases: before the lift report, riding, and released. heldThroughout starts true
        // and can only fall to false, so a single fix that moves the dot too early is remembered.
        bool riding = false, released = false, heldThroughout = true;
        int heldFixes = 0;
        for (Sim::SimulatedFix fix : fixes) {
            walker->feed(fix);
            const WalkEvent* lift = firstTransit({6, 7});
            // Fixes before the lift report and after the release are still fed, only not examined,
            // since the later checks need the events of the whole walk.
            if (!lift || released) continue;
            if (!riding) {
                riding = true;
                // The fix that triggers the report sets the reference: transit[2] is the floor the
                // lift goes to, and the engine's own position gives the floor it leaves from.
                liftFloor = lift->transit[2];
                boardingFloor = engine->getCurrentLocationVertex()->getMapId();
                continue;
            }
            if (fix.location.floor == liftFloor) {
                released = true;
                EXPECT_FALSE(engine->isTransiting) << "released by the first fix on the target floor";
                EXPECT_EQ(engine->getCurrentLocationVertex()->getMapId(), liftFloor);
                continue;
            }
            ++heldFixes;
            heldThroughout = heldThroughout && engine->isTransiting &&
                             engine->getCurrentLocationVertex()->getMapId() == boardingFloor;
        }
        EXPECT_TRUE(released);
        // Without at least one fix during the ride, heldThroughout would still be true and prove
        // nothing.
        EXPECT_GT(heldFixes, 0);
        EXPECT_TRUE(heldThroughout) << "the dot stays on the boarding floor while the car travels";

        // Security: display text, icon, the spoken warning, the transit report.
        const std::string security = text(language, "KESTRAMAP_NAV_STEP_SECURITY_CHECK");
        const WalkEvent* securityStep = firstStep(security);
        ASSERT_NE(securityStep, nullptr);
        EXPECT_EQ(securityStep->icon, "nav_icon_immigration@2x");
        // The spoken form joins step text and warning with a comma and a line break, in zh-hk even
        // when the display is English.
        const std::string spokenSecurity =
            Engine::fillTemplate("%s,\n %s", {text("zh-hk", "KESTRAMAP_NAV_STEP_SECURITY_CHECK"),
                                              text("zh-hk", "KESTRAMAP_NAV_BLOCKER_MSG_SECURITY_WARNING")});
        EXPECT_FALSE(all("speech").empty());
        EXPECT_TRUE(std::any_of(walker->events().begin(), walker->events().end(),
                                [&](const WalkEvent& e) { return e.kind == "speech" && e.text == spokenSecurity; }));
        const WalkEvent* securityReport = firstTransit({13});
        ASSERT_NE(securityReport, nullptr);
        // Element 4 of a transit report is the type of the transit that comes next, here 9.
        EXPECT_EQ(securityReport->transit[4], 9) << "immigration follows the security check";

        // The lift names its target floor, spoken through the floor template.
        const WalkEvent* liftReport = firstTransit({6, 7});
        ASSERT_NE(liftReport, nullptr);
        EXPECT_LT(securityReport->time, liftReport->time);
        // The direction isn't fixed by the test; the reported type picks the text, 6 for up and 7
        // for down.
        const char* liftKey =
            liftReport->transit[0] == 6 ? "KESTRAMAP_NAV_STEP_LIFT_UP_TO" : "KESTRAMAP_NAV_STEP_LIFT_DOWN_TO";
        const std::string target = floorName(liftReport->transit[2]);
        EXPECT_NE(firstStep(Engine::fillTemplate(text(language, liftKey), {target})), nullptr);
        std::string spokenFloor = target;
        // Only a two-character name starting with L goes through the speech template: "L6" passes
        // "6" to it, whereas "L10" or "G" is spoken as it stands.
        if (target.size() == 2 && target[0] == 'L') {
            spokenFloor =
                Engine::fillTemplate(text("zh-hk", "KESTRAMAP_NAV_TARGET_FLOOR_NAME_TTS"), {target.substr(1)});
        }
        const std::string spokenLift = Engine::fillTemplate(text("zh-hk", liftKey), {spokenFloor});
        EXPECT_TRUE(std::any_of(walker->events().begin(), walker->events().end(),
                                [&](const WalkEvent& e) { return e.kind == "speech" && e.text == spokenLift; }));

        // The people mover.
        const WalkEvent* moverStep = firstStep(text(language, "KESTRAMAP_NAV_TAKING_APM"));
        ASSERT_NE(moverStep, nullptr);
        EXPECT_EQ(moverStep->icon, "nav_icon_apm@2x");
        const WalkEvent* moverReport = firstTransit({10});
        ASSERT_NE(moverReport, nullptr);
        EXPECT_LT(liftReport->time, moverReport->time);

        // Arrival within the threshold, then the walk back passes the destination once and resets.
        const auto arrivals = all("arrival");
        // Guards the front() calls that follow; the two size assertions below do the same for the
        // bypass and its reset.
        ASSERT_FALSE(arrivals.empty());
        EXPECT_LE(arrivals.front()->distanceRemaining, 20.0f);
        const auto bypass = all("bypass");
        const auto reset = all("bypass_reset");
        ASSERT_EQ(bypass.size(), 1u);
        ASSERT_EQ(reset.size(), 1u);
        EXPECT_GT(bypass.front()->time, arrivals.front()->time);
        EXPECT_GT(reset.front()->time - bypass.front()->time, 10.0);
        // The whole walk vibrates once, although it reaches the destination and then passes it
        // again.
        EXPECT_EQ(Platform::Vibration::getCount(), 1);
        EXPECT_NE(firstStep(text(language, "KESTRAMAP_NAV_BYPASS_DEST")), nullptr);
        EXPECT_NE(firstStep(text(language, "KESTRAMAP_NAV_ARRIVED_DEST")), nullptr);

        // Every promotion on the way is announced once.
        std::map<int, int> promotions;
        // Counted by id, so two different promotions are fine while a repeat of the same one fails
        // and names its id.
        for (const WalkEvent* e : all("promotion")) ++promotions[e->promotionId];
        EXPECT_FALSE(promotions.empty());
        for (const auto& [id, count] : promotions) EXPECT_EQ(count, 1) << "promotion " << id;
    }
}

// Two separate triggers are tested in one walk: distance from the route, which must last for
// several fixes, and a change of floor, which acts on the first.
TEST_F(SampleVenueWalkTest, LeavingTheRouteReroutesAfterTheToleranceAndChangingFloorAtOnce) {
    ASSERT_TRUE(walker->startAtPoi(kCheckInRowA, kGate31));
    const auto fixes = WalkSimulator::planFixes(engine->getPathResult(), DataManager::getInstance()->mapScale, {});
    // Fixes 0 to 29 are fed and number 30 is used as a template, so the plan must reach past it,
    // with some route still left to leave.
    ASSERT_GT(fixes.size(), 40u);
    for (size_t i = 0; i < 30; ++i) walker->feed(fixes[i]);
    // Counts since the start of the walk, so each check below compares with a count taken just
    // before it.
    const auto reroutes = [&] { return static_cast<int>(all("reroute").size()); };
    const int before = reroutes();

    // Step 30 m to the side of the route, one fix a second: the fifth fix re-routes.
    const double scale = DataManager::getInstance()->mapScale;
    Sim::SimulatedFix off = fixes[30];
    // Two neighbouring fixes give the direction of travel at the point where the route is left.
    const float dx = fixes[30].location.x - fixes[29].location.x, dy = fixes[30].location.y - fixes[29].location.y;
    const float length = std::hypot(dx, dy);
    // Two fixes at the same spot would have no direction, and the division below would be by zero.
    ASSERT_GT(length, 0.0f);
    // (-dy, dx) is the direction of travel turned by a right angle. Travelling along (1, 0), the
    // fix moves by (0, 1) times 30 * scale, which is 30 m in map units and none of it along the
    // route.
    off.location.x += static_cast<float>(-dy / length * 30.0 * scale);
    off.location.y += static_cast<float>(dx / length * 30.0 * scale);
    // The position stays the same and only the clock moves on, so fixes one to four must leave the
    // count alone and the fifth raise it by one.
    for (int i = 1; i <= 5; ++i) {
        off.time = walker->now() + 1.0;
        walker->feed(off);
        EXPECT_EQ(reroutes() - before, i < 5 ? 0 : 1) << "off-route fix " << i;
    }

    // A fix on another floor (not in a transit) re-routes at once.
    const int floorNow = off.location.floor;
    int otherFloor = 0;
    for (const auto& m : DataManager::getInstance()->maps)
        if (m.getId() != floorNow) otherFloor = m.getId();
    const int beforeFloorChange = reroutes();
    // Keeps x and y of the last fix, so that the floor is the only thing that can cause this
    // re-route. One fix is enough, without the wait seen above.
    Sim::SimulatedFix elsewhere = off;
    elsewhere.time = walker->now() + 1.0;
    elsewhere.location.floor = otherFloor;
    walker->feed(elsewhere);
    EXPECT_EQ(reroutes() - beforeFloorChange, 1);
}

} // namespace
} // namespace Velm::Testing
