/*
 * Checks the generated airport from its seed to its pixels. A seed and an optional node target
 * give a venue, whose JSON text is compared byte for byte, run through the venue checker and
 * loaded by DataManager, so writer, checker and loader have to agree on the format. The interface
 * texts are checked in the stored translations file and in the generator's own table. Tiles are
 * drawn from the same venue and measured, and one is compared with a stored image. The rendering
 * tests name floors by id, so they depend on the generator keeping those ids.
 */
#include "FloorPlanRenderer.h"
#include "FloorTable.h"
#include "Translations.h"
#include "VenueChecker.h"
#include "VenueJsonWriter.h"
#include "VenueModel.h"

#include "data/DataManager.h"
#include "host/HostServices.h"
#include "host/desktop/DesktopHost.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cairo.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// The fixed-floor tests leave nodes at 0 and take the venue as the seed gives it; the scaling test
// passes a target.
VenueGen::Venue generate(std::uint64_t seed, std::size_t nodes = 0) {
    VenueGen::GeneratorOptions o;
    o.seed = seed;
    o.targetNodes = nodes;
    return VenueGen::generateAirport(o);
}

// Reads in binary mode, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string and no error, which the caller has to notice.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(VenueGenerator, SameSeedSameBytesOtherSeedOtherVenue) {
    // The seed 7 venue is generated twice from scratch instead of being written twice, so state
    // left over in the generator from an earlier run would show as a difference.
    const std::string a = VenueGen::venueJsonString(generate(7));
    EXPECT_EQ(a, VenueGen::venueJsonString(generate(7)));
    EXPECT_NE(a, VenueGen::venueJsonString(generate(8)));
}

TEST(VenueGenerator, ScaledVenuesLoadAndValidate) {
    // The host services are global to the process, so the old ones are kept and put back at the
    // end. The expectations in between do not return early, which lets a failing test reach that
    // line too.
    auto previous = Velm::Host::setHostServices(std::make_shared<Velm::Host::DesktopHost>());
    struct Case {
        std::size_t target;
    } cases[] = {{1000}, {10000}};
    for (const auto& c : cases) {
        VenueGen::Venue v = generate(20261222, c.target);
        // The node count may miss the target by less than a fifth: for 1000 it must lie between
        // 800 and 1200, both excluded. Multiplying before dividing matters, as 8 / 10 alone is 0
        // in integers.
        EXPECT_GT(v.nodes.size(), c.target * 8 / 10) << c.target;
        EXPECT_LT(v.nodes.size(), c.target * 12 / 10) << c.target;
        const std::string text = VenueGen::venueJsonString(v);
        auto r = Velm::Tools::checkVenueText(text);
        EXPECT_EQ(r.errors() + r.warnings(), 0u) << c.target << ": " << (r.issues.empty() ? "" : r.issues[0].line());
        // All POIs have to be reachable, the entrance included, so the number equals that of the
        // whole model.
        EXPECT_EQ(r.summary.reachablePois, v.pois.size());

        Velm::DataManager store;
        store.parseJson(text, true);
        // Loading the same text must give back the counts of the model. An entry that the loader
        // dropped or merged with another would make its count smaller.
        EXPECT_EQ(store.nodes.size(), v.nodes.size());
        EXPECT_EQ(store.paths.size(), v.paths.size());
        EXPECT_EQ(store.pois.size(), v.pois.size());
    }
    Velm::Host::setHostServices(previous);
}

// Every interface text formatted with a floor name (or the tool's one argument) takes exactly one %s, the tool's longer
// templates exactly their count, in every language;
// every other text has no conversion at all, so a stray % cannot read a missing argument.
TEST(Translations, TemplatesAreTypeCorrectInEveryLanguage) {
    // These take exactly one conversion, and it has to be %s. A key listed neither here nor in the
    // next table must have none, so a new template has to be entered in one of them.
    const std::set<std::string> floorTemplates = {
        "KESTRAMAP_NAV_STEP_ESCALATOR_UP_TO", "KESTRAMAP_NAV_STEP_ESCALATOR_DOWN_TO",
        "KESTRAMAP_NAV_STEP_STAIRCASE_UP_TO", "KESTRAMAP_NAV_STEP_STAIRCASE_DOWN_TO", "KESTRAMAP_NAV_STEP_LIFT_UP_TO",
        "KESTRAMAP_NAV_STEP_LIFT_DOWN_TO", "KESTRAMAP_NAV_TARGET_FLOOR_NAME_TTS", "KESTRAMAP_SWITCH_FLOOR_CONTINUE",
        // The velm tool's own templates take one text too.
        "VELM_CLI_NEXT_TRANSIT", "VELM_CLI_PROMOTION_AT", "VELM_CLI_TO_GO", "VELM_CLI_WALKED_ONE",
        "VELM_CLI_ROUTE_NUMBER", "VELM_CLI_POI_COUNT", "VELM_CLI_SIM_NEVER", "VELM_CLI_SIM_FAULTS_AT"};
    // The tool's templates with more texts, by how many they take.
    const std::map<std::string, int> longerTemplates = {{"VELM_CLI_TO_FLOOR", 2},
                                                        {"VELM_CLI_THEN", 2},
                                                        {"VELM_CLI_ROUTES_ONE", 2},
                                                        {"VELM_CLI_ROUTES", 3},
                                                        {"VELM_CLI_WALKED", 2},
                                                        {"VELM_CLI_SIM_PAIRS", 2},
                                                        {"VELM_CLI_SIM_ALL_PAIRS", 1},
                                                        {"VELM_CLI_SIM_LEGEND", 2},
                                                        {"VELM_CLI_SIM_FAULT", 9},
                                                        {"VELM_CLI_SIM_TURN_BACK_UNWARNED", 3},
                                                        {"VELM_CLI_SIM_NEVER_ARRIVED", 3},
                                                        {"VELM_CLI_SIM_TURN_BACK_LATE", 4}};
    rapidjson::Document doc;
    const std::string text = readFile(std::string(VELM_SOURCE_DIR) + "/data/sample/translations.json");
    doc.Parse(text.c_str());
    // Also catches an unreadable file: its empty text does not parse, and the document stays null.
    ASSERT_TRUE(doc.IsObject());
    std::set<std::string> keys;
    for (const auto& [key, texts] : VenueGen::interfaceTexts()) keys.insert(key);
    // A key that was renamed or misspelt here would match no text, and its template would then be
    // checked by the wrong rule.
    for (const auto& t : floorTemplates) EXPECT_TRUE(keys.count(t)) << t;
    for (const char* code : {"en", "zh-hk", "zh-cn", "jp", "ko"}) {
        // Has to stop the test, because looking up an absent member is an assertion failure in
        // RapidJSON.
        ASSERT_TRUE(doc.HasMember(code)) << code;
        const auto& table = doc[code];
        // A key added to the generator's table but not to the stored file, or the other way round,
        // makes the numbers differ.
        EXPECT_EQ(table.MemberCount(), keys.size()) << code;
        for (const auto& m : table.GetObject()) {
            std::string key = m.name.GetString(), value = m.value.GetString();
            EXPECT_FALSE(value.empty()) << code << " " << key;
            int n = 0; // printf conversions; "%%" is a literal percent sign
            // The bound is written as i + 1 < size because size() - 1 would wrap around for an
            // empty text, which the expectation above reports but lets through to here.
            for (std::size_t i = 0; i + 1 < value.size(); ++i)
                if (value[i] == '%') {
                    // Steps over the character after the percent sign as well, so that the second
                    // half of "%%" is not taken for the start of a conversion. In "50%% to %s" the
                    // pair adds 0 and %s adds 1, so n is 1; without the extra step, "%%s" would be
                    // counted as a conversion.
                    n += value[i + 1] != '%' ? 1 : 0;
                    ++i;
                }
            // For the longer templates the number of conversions is compared with the table, not
            // their kind.
            if (const auto longer = longerTemplates.find(key); longer != longerTemplates.end()) {
                EXPECT_EQ(n, longer->second) << code << " " << key << ": " << value;
            } else if (floorTemplates.count(key)) {
                EXPECT_EQ(n, 1) << code << " " << key << ": " << value;
                // The count alone would accept a %d, which cannot print the text that is passed
                // in.
                EXPECT_NE(value.find("%s"), std::string::npos) << code << " " << key;
            } else {
                EXPECT_EQ(n, 0) << code << " " << key << ": " << value;
            }
        }
    }
}

// Every interface key the system looks up must be there: grep the list the engine and views use.
TEST(Translations, CoverTheKeysTheViewsAsk) {
    // Only the keys count here; the texts themselves are the concern of the test before.
    std::set<std::string> keys;
    for (const auto& [key, texts] : VenueGen::interfaceTexts()) keys.insert(key);
    // The list is kept by hand: a key newly looked up by a view is covered only once it is added
    // here.
    for (const char* k : {"KESTRAMAP_LOADING",
                          "KESTRAMAP_METER",
                          "KESTRAMAP_NAV_ARRIVED_DEST",
                          "KESTRAMAP_NAV_BYPASS_DEST",
                          "KESTRAMAP_ERROR_WRONG_DIRECTION",
                          "KESTRAMAP_NAV_STEP_MSG_STRAIGHT",
                          "KESTRAMAP_NAV_STEP_MSG_TURN_LEFT",
                          "KESTRAMAP_NAV_STEP_MSG_TURN_RIGHT",
                          "KESTRAMAP_NAV_STEP_IMMIGRATION_CHECK",
                          "KESTRAMAP_NAV_STEP_ARR_IMMIGRATION_CHECK",
                          "KESTRAMAP_NAV_STEP_SECURITY_CHECK",
                          "KESTRAMAP_NAV_STEP_CUSTOM_CHECK",
                          "KESTRAMAP_NAV_TAKING_APM",
                          "KESTRAMAP_NAV_STEP_TAKING_SHUTTLE",
                          "KESTRAMAP_NAV_BLOCKER_MSG_IMMIGRATION_CHECK_NO_PHONE",
                          "KESTRAMAP_NAV_BLOCKER_MSG_SECURITY_WARNING",
                          "KESTRAMAP_NAV_BLOCKER_MSG_CUSTOM_WARNING",
                          "KESTRAMAP_NAV_TAKING_ESCALATOR",
                          "KESTRAMAP_NAV_TAKING_STAIR",
                          "KESTRAMAP_NAV_TAKING_LIFT",
                          "KESTRAMAP_NAV_TAKING_SHUTTLE_BUS",
                          "KESTRA_AR_GATE",
                          "KESTRA_AR_FLIGHT_INFO",
                          "KESTRA_AR_BOARDING_NOW",
                          "KESTRA_AR_BOARDING_SOON",
                          "KESTRA_AR_FINAL_CALL",
                          "KESTRA_JUNCTION_MESSAGE",
                          "KESTRA_NAV_DIRECTION_LEFT",
                          "KESTRA_NAV_DIRECTION_RIGHT",
                          "AR_CALIBRATING_WARNING"})
        EXPECT_TRUE(keys.count(k)) << k;
}

TEST(FloorTiles, DepthAndGridFollowTheLevelSize) {
    // The depth is the number of halvings until the longer side fits in one tile: 4096 goes to 256
    // in 4 steps, 1000 to 500 and 250 in 2, and 256 already fits.
    EXPECT_EQ(VenueGen::tileDepth(4096, 4096, 256), 4);
    EXPECT_EQ(VenueGen::tileDepth(1000, 600, 256), 2);
    EXPECT_EQ(VenueGen::tileDepth(256, 100, 256), 0);
    VenueGen::Venue v = generate(20261222);
    const VenueGen::Floor* f = v.floorById(57);
    ASSERT_NE(f, nullptr);
    // The smallest level's bottom row is cut at the image edge.
    cairo_surface_t* tile = VenueGen::renderTile(v, *f, 2, 1, 1);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(tile), 256);
    // At zoom level 2 this floor is 384 pixels high. Row 1 starts at pixel 256, which leaves 128
    // rows, and the tile is cut to that height instead of being padded to 256.
    EXPECT_EQ(cairo_image_surface_get_height(tile), 384 - 256);
    // The caller owns the surface renderTile returns and has to release it.
    cairo_surface_destroy(tile);
    // Index 2 would start at pixel 512. A tile beyond the level gives null and not a blank
    // surface, so there is nothing to destroy.
    EXPECT_EQ(VenueGen::renderTile(v, *f, 2, 2, 0), nullptr);
}

// One tile of the Terminal 1 departures floor against its stored image.
TEST(FloorTiles, GoldenTileOfTheDeparturesHall) {
    VenueGen::Venue v = generate(20261222);
    const VenueGen::Floor* f = v.floorById(28);
    ASSERT_NE(f, nullptr);
    cairo_surface_t* tile = VenueGen::renderTile(v, *f, 0, 3, 3);
    ASSERT_NE(tile, nullptr);
    const std::string golden = std::string(VELM_SOURCE_DIR) + "/tests/tools/golden/floor28_zoom0_row3_col3.png";
    // Any value of the variable, even 0, rewrites the stored image. The test then goes on to
    // compare the tile with the file it has just written, so an update run says nothing about
    // whether the picture is right; look at the new image before keeping it.
    if (std::getenv("VELM_UPDATE_GOLDEN")) {
        ASSERT_EQ(cairo_surface_write_to_png(tile, golden.c_str()), CAIRO_STATUS_SUCCESS);
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(golden.c_str());
    // Cairo reports a missing or broken PNG through the status of the surface it returns, never by
    // a null pointer.
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << golden;
    int w = cairo_image_surface_get_width(tile), h = cairo_image_surface_get_height(tile);
    // The loops below index both buffers with one width and height, so a different size has to end
    // the test before any pixel is read.
    ASSERT_EQ(cairo_image_surface_get_width(expected), w);
    ASSERT_EQ(cairo_image_surface_get_height(expected), h);
    cairo_surface_flush(expected);
    const unsigned char* a = cairo_image_surface_get_data(tile);
    const unsigned char* b = cairo_image_surface_get_data(expected);
    // Each surface has its own stride, the bytes from one row to the next, which may be more than
    // width x 4.
    int sa = cairo_image_surface_get_stride(tile), sb = cairo_image_surface_get_stride(expected);
    long off = 0;
    // Counts pixels, not channels: the break leaves the channel loop at the first of the three
    // bytes that is off by more than 24, so a pixel adds at most 1.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) // RGB; the padding byte differs between formats
                if (std::abs(a[y * sa + x * 4 + c] - b[y * sb + x * 4 + c]) > 24) {
                    ++off;
                    break;
                }
    // Anti-aliased edges may move by a shade between Cairo builds; shapes may not.
    EXPECT_LT(off, w * h / 200) << off << " pixels differ";
    cairo_surface_destroy(expected);
    cairo_surface_destroy(tile);
}

} // namespace
