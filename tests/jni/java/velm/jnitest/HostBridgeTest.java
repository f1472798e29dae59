package velm.jnitest;

import com.kestra.mapsdk.app.KestraMapActivity;
import com.kestra.mapsdk.app.KestraMapFragment;
import com.kestra.mapsdk.location.KestraBeacon;
import com.quillory.kestramap.Bounds;
import com.quillory.kestramap.Coord;
import com.quillory.kestramap.KestraDataManager;
import com.quillory.kestramap.KestraMapConfig;
import com.quillory.kestramap.KestraMapController;
import com.quillory.kestramap.analytics.AnalyticsLogger;
import com.quillory.kestramap.core.CoreEngine;
import com.quillory.kestramap.core.RouteStepIndicator;
import com.quillory.kestramap.core.VertexByDuration;
import com.quillory.kestramap.datamodel.NativeMapConfig;
import com.quillory.kestramap.datamodel.PathNode;
import com.quillory.kestramap.datamodel.PathResult;
import com.quillory.kestramap.datamodel.Vertex;
import com.quillory.kestramap.sensor.MotionManager;
import com.quillory.kestramap.tts.TTSManager;
import com.quillory.kestramap.view.VelmViewDriver;
import java.awt.image.BufferedImage;
import java.util.HashSet;
import java.util.Set;
import javax.imageio.ImageIO;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * Drives libvelm.so from a JVM the way an app does: host services, a venue
 * load, route requests, a walk along the route, and the faults a host can
 * make (nulls, wrong element types, a throwing listener).
 * Arguments: venue.json translations.json work-directory.
 */
public final class HostBridgeTest {
    private static final int FLOOR = 27;
    private static final int FROM_POI = 1;
    private static final int TO_POI = 14;
    private static final int WALKWAY = 1;
    private static final double MAP_DIRECTION = 23.5;
    /** Text outside the BMP (emoji, CJK extension B) next to plain CJK. */
    private static final String WIDE_TEXT = "候機樓 \uD83D\uDE00 \uD840\uDC00";

    private static final int OTHER_FLOOR = 28;
    // The view: 540 x 960 points (the screen figures below) at density 2.
    private static final int VIEW_W = 1080;
    private static final int VIEW_H = 1920;
    private static final int PIXELS_W = 1080;
    private static final int PIXELS_H = 1920;
    private static final float FRAME = 1f / 30f;
    private static int passed;
    private static int failed;

    private HostBridgeTest() {
    }

    private static void check(String what, boolean ok, Object detail) {
        if (ok) {
            passed++;
            System.out.println("ok   " + what);
        } else {
            failed++;
            System.out.println("FAIL " + what + " -- " + detail);
        }
    }

    private interface Section {
        void run() throws Exception;
    }

    private static void section(String name, Section body) {
        System.out.println("== " + name);
        try {
            body.run();
        } catch (Throwable t) {
            check(name + " ran to its end", false, t);
            t.printStackTrace(System.out);
        }
    }

    @SuppressWarnings("unchecked")
    private static Map<String, Object> obj(Object o) {
        return (Map<String, Object>) o;
    }

    @SuppressWarnings("unchecked")
    private static List<Object> list(Object o) {
        return (List<Object>) o;
    }

    private static Map<String, Object> poi(Map<String, Object> venue, int id) {
        for (Object p : list(venue.get("pois"))) {
            if (((Double) obj(p).get("id")).intValue() == id) {
                return obj(p);
            }
        }
        throw new IllegalArgumentException("no POI " + id);
    }

    private static double num(Map<String, Object> o, String key) {
        return (Double) o.get(key);
    }

    private static void steps(int frames) {
        for (int i = 0; i < frames; i++) {
            VelmViewDriver.nativeStepFrame(FRAME);
        }
    }

    private static int count(List<String> events, String name) {
        int n = 0;
        for (String e : events) {
            n += e.equals(name) ? 1 : 0;
        }
        return n;
    }

    /**
     * Width, height, per mille of pixels of the given background colour (-1:
     * none), dark pixels in the middle third, and the number of
     * distinct colours (capped at 64).
     */
    private static int[] inkShares(Path png, int background) {
        try {
            BufferedImage image = ImageIO.read(png.toFile());
            if (image == null) {
                return new int[] {0, 0, 0, 0, 0};
            }
            int w = image.getWidth();
            int h = image.getHeight();
            long plain = 0;
            long dark = 0;
            Set<Integer> colours = new HashSet<>();
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++) {
                    int argb = image.getRGB(x, y);
                    int rgb = argb & 0xFFFFFF;
                    if (rgb == background && (argb >>> 24) == 0xFF) {
                        plain++;
                    }
                    boolean middle = y > h / 3 && y < 2 * h / 3;
                    int luma = ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
                    if (middle && (argb >>> 24) == 0xFF && luma < 200) {
                        dark++;
                    }
                    if (colours.size() < 64) {
                        colours.add(argb);
                    }
                }
            }
            long all = (long) w * h;
            return new int[] {w, h, (int) (plain * 1000 / all), (int) dark, colours.size()};
        } catch (java.io.IOException e) {
            return new int[] {0, 0, 0, 0, 0};
        }
    }

    private static void checkFrame(Path png, String what, int minColours) {
        check(what + " frame drawn", VelmViewDriver.nativeRenderToPNG(png.toString()), png);
        int[] shares = inkShares(png, -1);
        check(what + " frame has the view's size and at least " + minColours + " colours",
              shares[0] == PIXELS_W && shares[1] == PIXELS_H && shares[4] >= minColours, Arrays.toString(shares));
    }

    public static void main(String[] args) throws Exception {
        final String venueText = Files.readString(Paths.get(args[0]), StandardCharsets.UTF_8);
        final String translationsText = Files.readString(Paths.get(args[1]), StandardCharsets.UTF_8);
        final Path work = Paths.get(args[2]);
        final String assets = args[3];
        Files.createDirectories(work);
        Files.deleteIfExists(work.resolve("values.properties"));
        final Map<String, Object> venue = obj(MiniJson.parse(venueText));

        System.loadLibrary("velm");
        final CoreEngine engine = new CoreEngine();
        final KestraMapController map = new KestraMapController();
        final TTSManager speech = new TTSManager();

        section("before any venue", () -> {
            VertexByDuration[] reached = engine.nativeFilterVertexByDuration(1, 60f);
            check("reachable vertices without a graph is an empty array", reached != null && reached.length == 0,
                  reached == null ? "null" : reached.length);
            check("nearest vertex without a graph is -1", KestraDataManager.nativeFindNearVertexId(FLOOR, 0f, 0f) == -1f,
                  KestraDataManager.nativeFindNearVertexId(FLOOR, 0f, 0f));
            check("engine not initialised yet", !engine.nativeIsInitialized(), "initialised");
            check("no route object from nativeGetPathResult", engine.nativeGetPathResult() == null, "non-null");
        });

        section("host services and start-up", () -> {
            Map<String, Map<String, String>> translations = new HashMap<>();
            for (Map.Entry<String, Object> language : obj(MiniJson.parse(translationsText)).entrySet()) {
                Map<String, String> table = new HashMap<>();
                for (Map.Entry<String, Object> e : obj(language.getValue()).entrySet()) {
                    table.put(e.getKey(), (String) e.getValue());
                }
                translations.put(language.getKey(), table);
            }
            KestraMapFragment.setTranslations(translations);
            KestraMapFragment.useValuesFile(work.resolve("values.properties"));
            KestraMapFragment fragment = new KestraMapFragment();
            fragment.nativeSetScreenInfo(2f, 1080, 1920);
            fragment.nativeSetScreenInfo(0f, 1080, 1920);
            fragment.nativeSetGLFrameSize(2f, 540, 960);
            fragment.nativeSetLangId(1, "en");
            new KestraMapActivity().nativeSetLangId(1);
            check("language id reaches the engine", KestraMapConfig.getLangId() == 1, KestraMapConfig.getLangId());
            KestraMapConfig.init(null);
            speech.nativeInitial();
        });

        section("map without a scene", () -> {
            map.nativeInitial();
            check("no map scene yet", !map.nativeIsMapSceneInitated() && map.nativeGetCurrentFloorId() == 0,
                  map.nativeGetCurrentFloorId());
            Coord coord = map.nativeGetMapCoord();
            check("the default camera", coord != null && coord.getScale() == 1f && coord.getRotation() == 0f, coord);
            Bounds bounds = new Bounds(100, 200, 500, 600);
            check("no scale for bounds without a scene",
                  map.nativeScaleForBounds(bounds, new Bounds(0, 0, 0, 0)) == Float.MAX_VALUE, "a scale");
            check("no scale for null bounds", map.nativeScaleForBounds(null, bounds) == Float.MAX_VALUE, "a scale");
            map.nativeFitBounds(bounds, null, false, true);
            map.nativeFitBounds(bounds, bounds, false, true);
            map.nativeSetCurrnetFloorById(FLOOR);
            map.nativeSetMapCoord(new Coord(2f, 30f));
            map.nativeSetMapCoord(null);
            map.nativeSetZoomLevel(3f);
            map.nativeJumpToPosition(1f, 2f, 3f, 4f);
            map.nativeRedrawMapScene();
            map.nativeReplaceSceneWithMapScene();
            int category = map.nativeGetFocusPOICategoryId();
            map.nativeSetFocusPOICategoryId(7);
            check("focus category", map.nativeGetFocusPOICategoryId() == 7, map.nativeGetFocusPOICategoryId());
            map.nativeSetFocusPOICategoryId(category);
            List<Integer> ids = new ArrayList<>(Arrays.asList(3, null, 5));
            map.nativeSetFocusPOIIds(ids);
            map.nativeSetFocusPOIIds(null);
            map.nativeSetOverviewing(true);
            check("overviewing", map.nativeIsOverviewing(), "off");
            map.nativeSetOverviewing(false);
            map.nativeSetEnablePathOverview(true);
            check("path overview", map.nativeIsEnablePathOverview(), "off");
            map.nativeSetEnablePathOverview(false);
            map.nativeSetDebug(true);
            check("map debug flag", map.nativeIsDebug(), "off");
            map.nativeSetDebug(false);
            check("no AR view", !map.nativeIsARViewShowing() && !new KestraMapFragment().nativeShowingARScene(), "AR");
            check("no outline map and no screen centre without a scene", !map.nativeIsShowingOutlineMap()
                  && map.nativeGetScreenCenterX() == 0f && map.nativeGetScreenCenterY() == 0f, "values");
            check("no map events without a scene", map.events().isEmpty(), map.events());
        });

        section("view start: the loading scene", () -> {
            check("no frame before the view starts", !VelmViewDriver.nativeStepFrame(FRAME), "a frame ran");
            check("no start without the application", !VelmViewDriver.nativeStart(VIEW_W, VIEW_H, 2f, assets), "started");
            VelmViewDriver.nativeAppEntry();
            check("a view of no size is refused", !VelmViewDriver.nativeStart(0, VIEW_H, 2f, assets), "started");
            check("the view starts", VelmViewDriver.nativeStart(VIEW_W, VIEW_H, 2f, assets), "refused");
            check("a second start is refused", !VelmViewDriver.nativeStart(VIEW_W, VIEW_H, 2f, assets), "started");
            steps(5);
            check("the loading scene runs until the venue is there",
                  "loading".equals(VelmViewDriver.nativeGetRunningSceneName()), VelmViewDriver.nativeGetRunningSceneName());
            Path png = work.resolve("loading.png");
            check("loading frame drawn", VelmViewDriver.nativeRenderToPNG(png.toString()), png);
            int[] shares = inkShares(png, 0xFFFFFF);
            check("loading frame is white with dark text in the middle",
                  shares[0] == PIXELS_W && shares[1] == PIXELS_H && shares[2] > 950 && shares[3] > 100,
                  Arrays.toString(shares));
            check("no map scene before the venue", !map.nativeIsMapSceneInitated() && map.events().isEmpty(), map.events());
        });

        section("venue load", () -> {
            String doc = venueText.replace("{\"id\":27,\"name\":\"L8\",", "{\"id\":27,\"name\":\"L8 " + WIDE_TEXT + "\",")
                                  .replaceFirst("\"images\":\\[\\]",
                                                "\"images\":[{\"language_id\":1,\"content\":\"markers/" + WIDE_TEXT + ".png\"}]");
            check("the fixture text was placed", doc.contains("L8 " + WIDE_TEXT) && doc.contains("markers/" + WIDE_TEXT),
                  "venue layout changed");
            KestraMapConfig.nativeParseJson(null);
            KestraMapConfig.nativeParseJson(doc);
            check("the map configuration hears of the first load once", KestraMapConfig.engineInitialFinishedCount() == 1,
                  KestraMapConfig.engineInitialFinishedCount());
            engine.nativeInitial();
            check("onEngineInitialDone once on installing the listener", engine.count("onEngineInitialDone") == 1,
                  engine.events());
            check("engine initialised", engine.nativeIsInitialized(), "not initialised");
            String cache = KestraMapFragment.getUserDefaultString("CACHE_MARKERS_KEY", "");
            check("marker cache stored through the key/value bytes with its wide text",
                  cache.contains("markers/" + WIDE_TEXT + ".png"), cache);
            // A second load reads the cache back through Java strings and writes it again unchanged.
            KestraDataManager.nativeParseJson(doc, true);
            check("marker cache unchanged by a reload", KestraMapFragment.getUserDefaultString("CACHE_MARKERS_KEY", "").equals(cache),
                  KestraMapFragment.getUserDefaultString("CACHE_MARKERS_KEY", ""));
            check("quiet reload sends no second start-up event", engine.count("onEngineInitialDone") == 1, engine.events());
            steps(2);
            check("the map scene replaces the loading scene", "map".equals(VelmViewDriver.nativeGetRunningSceneName())
                  && map.nativeIsMapSceneInitated(), VelmViewDriver.nativeGetRunningSceneName());
            check("onMapSceneInitated once", count(map.events(), "onMapSceneInitated") == 1, map.events());
        });

        final Map<String, Object> from = poi(venue, FROM_POI);
        final Map<String, Object> to = poi(venue, TO_POI);
        final List<PathResult> routes = new ArrayList<>();

        section("routes", () -> {
            engine.nativeOnIndoorLocationUpdate(1, num(from, "x"), num(from, "y"), 0, FLOOR);
            String mapName = engine.nativeGetCurrentMapName();
            check("map name comes back exactly, emoji and extension B included", mapName.equals("L8 " + WIDE_TEXT),
                  mapName + " " + Arrays.toString(mapName.codePoints().toArray()));
            float here = KestraDataManager.nativeFindNearVertexId(FLOOR, (float) num(from, "x"), (float) num(from, "y"));
            check("the user's own vertex is nearest to the user", here == -999f, here);
            float near = KestraDataManager.nativeFindNearVertexId(FLOOR, (float) num(to, "x"), (float) num(to, "y"));
            check("a network vertex near the destination POI", near > 0, near);
            check("no vertex on an unknown floor", KestraDataManager.nativeFindNearVertexId(99999, 0f, 0f) == -1f, "found one");
            VertexByDuration[] reach = engine.nativeFilterVertexByDuration(-999, 30f);
            boolean within = reach.length > 0;
            for (VertexByDuration v : reach) {
                within &= v.duration <= 30f && v.vertexId != -999;
            }
            check("vertices within 30 s of the user's position", within, reach.length);

            List<PathResult> found = KestraMapConfig.searchPathByPOI(-1, TO_POI, true);
            check("routes from the position to a POI", found != null && !found.isEmpty(), found);
            routes.addAll(found);
            boolean ordered = true;
            for (int k = 1; k < found.size(); k++) {
                ordered &= found.get(k - 1).getWeight() <= found.get(k).getWeight();
            }
            check("routes ordered by weight", ordered, "weights out of order");
            PathResult best = found.get(0);
            List<PathNode> nodes = best.getNodes();
            PathNode first = nodes.get(0);
            PathNode last = nodes.get(nodes.size() - 1);
            check("first node has no previous vertex, last has no next",
                  first.getPrevious() == null && last.getNext() == null && last.getCurrent() != null, "ends wrong");
            check("first node's leg is a walkway", first.nextPathType == WALKWAY, first.nextPathType);
            Vertex v = nodes.get(1).getCurrent();
            boolean edgesOk = !v.getToEdges().isEmpty() && !v.getFromEdges().isEmpty();
            edgesOk &= v.getToEdges().get(0).getFromVertex().getId() == v.getId();
            edgesOk &= v.getFromEdges().get(0).getToVertex().getId() == v.getId();
            check("a route vertex carries its floor, position and both edge lists",
                  v.getMapId() == FLOOR && v.getX() != 0f && edgesOk, v.getMapId() + " " + v.getX());
            check("route ends at the destination's floor", best.getTo() != null && best.getTo().getMapId() == FLOOR,
                  best.getTo());

            check("POI to POI search", engine.nativeSearchPathFromPOIToPOI(FROM_POI, TO_POI), "no route");
            check("search to a POI that does not exist finds nothing", !engine.nativeSearchPathByPOI(999999, false), "found");
            check("the current route is a walkway route", engine.nativeCheckResultPathType(WALKWAY)
                  && !engine.nativeCheckResultPathType(6), "path types");
            KestraMapConfig.setCurrentPathResult(0);
            float total = engine.nativeGetNavigationTotalDistance();
            check("route totals", total > 0 && engine.nativeGetNavigationTotalTime() > 0
                  && KestraMapConfig.getLastSearchTotalDistance() == total, total);
        });

        section("configuration", () -> {
            KestraMapConfig.setMapMode(0);
            KestraMapConfig.setMapMode(3);
            check("map mode 3 is refused", KestraMapConfig.getMapMode() == 0, KestraMapConfig.getMapMode());
            KestraMapConfig.setMapMode(2);
            check("map mode 2 reaches the engine", engine.nativeGetMapMode() == 2, engine.nativeGetMapMode());
            engine.nativeSetDestinationThreshold(14f);
            engine.nativeSetRerouteThreshold(40f);
            KestraMapConfig.setPassDestinataionThreshold(33f);
            engine.nativeSetDebug(true);
            NativeMapConfig c = KestraMapConfig.getMapConfig();
            check("thresholds read back", engine.nativeGetDestinationThreshold() == 14f
                  && engine.nativeGetRerouteThreshold() == 40f && engine.nativeGetBypassDestinationThreshold() == 33f
                  && engine.nativeIsDebug(), engine.nativeGetDestinationThreshold());
            check("NativeMapConfig carries the settings", c != null && c.getDestinationThreshold() == 14f
                  && c.getRerouteThreshold() == 40f && c.getPassDestinationAlertThreshold() == 33f && c.isDebugEnable(),
                  c);
            engine.nativeSetDebug(false);
            engine.nativeSetIsDisability(true);
            check("step-free flag", engine.nativeIsDisability(), "off");
            engine.nativeSetIsDisability(false);
            engine.nativeSetInsideRegion(true);
            check("inside-region flag", engine.nativeIsInsideRegion(), "off");
            int[] state = {-1};
            String hours = engine.nativeParseScheduleByPOIID(FROM_POI, state);
            check("opening hours text and state", hours != null && (state[0] == 0 || state[0] == 1), state[0]);
            check("opening hours without a state array", engine.nativeParseScheduleByPOIID(FROM_POI, null) != null, "null");
        });

        section("host faults", () -> {
            List<Object> beacons = new ArrayList<>();
            beacons.add(null);
            beacons.add("not a beacon");
            beacons.add(new KestraBeacon(108, -70, 2.5, true));
            @SuppressWarnings("unchecked")
            List<KestraBeacon> mixed = (List<KestraBeacon>) (List<?>) beacons;
            KestraMapConfig.setBeacons(mixed);
            KestraMapConfig.setBeacons(null);
            KestraDataManager.updatePathTime(null, 5, false, false);
            KestraDataManager.nativeParseJson(null, true);
            check("null list, null element, wrong element type and null strings pass", true, "");

            engine.throwFrom("onMapModeChanged");
            engine.nativeSetRecenterModeEnable(true);
            engine.throwFrom(null);
            check("a throwing listener was called and the export returned normally",
                  engine.count("onMapModeChanged") >= 1 && engine.nativeIsRecenterModeEnable(), engine.events());
            engine.nativeSetRecenterModeEnable(false);
        });

        section("sensors and analytics", () -> {
            MotionManager.getInstance().setOrientation(0.5f, 0f, 0f);
            engine.nativeStartCalibration();
            check("calibration starts from the sensor's yaw", engine.nativeGetBearingRecordCount() == 0,
                  engine.nativeGetBearingRecordCount());
            engine.nativeResetCalibration();
            int before = AnalyticsLogger.getInstance().events().size();
            engine.nativeSetCompassEnable(true);
            List<AnalyticsLogger.Event> events = AnalyticsLogger.getInstance().events();
            AnalyticsLogger.Event toggle = events.size() > before ? events.get(events.size() - 1) : null;
            check("compass toggle event with its state as text", toggle != null && toggle.name.endsWith("_Toggle_Compass")
                  && "1".equals(toggle.parameters.get("state")), toggle == null ? "none" : toggle.parameters);
            check("compass on", engine.nativeIsCompassEnable(), "off");
            float heading = engine.nativeOnCompassUpdate(10f);
            check("compass heading includes the map direction", Math.abs(heading - (10f + MAP_DIRECTION)) < 1e-3, heading);
        });

        section("walk to the destination", () -> {
            engine.nativeOnIndoorLocationUpdate(1, num(from, "x"), num(from, "y"), 0, FLOOR);
            List<PathResult> fresh = KestraMapConfig.searchPathByPOI(-1, TO_POI, true);
            engine.clearEvents();
            engine.nativeSetMapMode(1);
            List<float[]> points = new ArrayList<>();
            for (PathNode n : fresh.get(0).getNodes()) {
                points.add(new float[] {n.getCurrent().getX(), n.getCurrent().getY()});
            }
            points.add(new float[] {(float) num(to, "x"), (float) num(to, "y")});
            int fixes = 0;
            for (int k = 1; k < points.size(); k++) {
                float[] a = points.get(k - 1);
                float[] b = points.get(k);
                double dx = b[0] - a[0];
                double dy = b[1] - a[1];
                int steps = Math.max(1, (int) Math.ceil(Math.hypot(dx, dy) / 2.5));
                // The phone points where the user walks.
                double back = Math.toDegrees(Math.atan2(-dx, -dy));
                if (back < 0) {
                    back += 360;
                }
                float heading = (float) (((360 - back) % 360) - MAP_DIRECTION);
                for (int s = 1; s <= steps; s++) {
                    double t = (double) s / steps;
                    engine.nativeOnCompassUpdate(heading);
                    engine.nativeOnIndoorLocationUpdate(1, a[0] + dx * t, a[1] + dy * t, 0, FLOOR);
                    steps(1);
                    fixes++;
                }
            }
            List<String> steps = new ArrayList<>();
            for (CoreEngine.Event e : engine.events()) {
                if (e.name.equals("onStepStepMessageUpdate")) {
                    String text = (String) e.args[1];
                    if (steps.isEmpty() || !steps.get(steps.size() - 1).equals(text)) {
                        steps.add(text);
                    }
                }
            }
            System.out.println("   " + fixes + " fixes; steps as they changed: " + steps);
            check("step messages change along the walk", steps.size() >= 2, steps);
            check("arrival reported", engine.count("onArrivalDestination") >= 1, engine.count("onArrivalDestination"));
            check("arrival step text last",
                  !steps.isEmpty() && steps.get(steps.size() - 1).equals("You have arrived at your destination"), steps);
            check("navigation step is arrival", engine.nativeGetCurrentNavigationStep() == 2,
                  engine.nativeGetCurrentNavigationStep());
            check("spoken texts reach the speech service",
                  speech.spoken().contains("You have arrived at your destination"), speech.spoken());
            RouteStepIndicator[] indicators = engine.nativeGetRouteStepIndicators();
            check("route step indicators match their count", indicators != null
                  && indicators.length == engine.nativeGetRouteStepIndictorsSize(), indicators == null ? "null" : indicators.length);
        });

        section("speech in Chinese", () -> {
            speech.setLanguage("zh-hk");
            new KestraMapFragment().nativeSetLangId(2, "zh-hk");
            // A null code keeps the language.
            new KestraMapFragment().nativeSetLangId(2, null);
            int before = speech.spoken().size();
            KestraMapConfig.searchPathByPOI(-1, FROM_POI, true);
            engine.nativeSetMapMode(1);
            engine.nativeOnIndoorLocationUpdate(1, num(to, "x"), num(to, "y"), 0, FLOOR);
            List<String> spoken = speech.spoken();
            boolean chinese = false;
            for (String t : spoken.subList(before, spoken.size())) {
                chinese |= t.codePoints().anyMatch(cp -> Character.UnicodeScript.of(cp) == Character.UnicodeScript.HAN);
                check("no replacement characters in " + t, t.indexOf('\uFFFD') < 0, t);
            }
            check("spoken text in Chinese", chinese, spoken.subList(before, spoken.size()));
            new KestraMapFragment().nativeSetLangId(1, "en");
        });

        section("map scene", () -> {
            check("still one map scene after the walk", count(map.events(), "onMapSceneInitated") == 1, map.events());
            int start = map.nativeGetCurrentFloorId();
            map.nativeSetCurrnetFloorById(OTHER_FLOOR);
            steps(30);
            check("floor switched", map.nativeGetCurrentFloorId() == OTHER_FLOOR, start + " -> " + map.nativeGetCurrentFloorId());
            // From a host thread the switch and the question wait for the frames the view thread steps.
            int[] seen = {-1};
            Thread host = new Thread(() -> {
                map.nativeSetCurrnetFloorById(FLOOR);
                seen[0] = map.nativeGetCurrentFloorId();
            }, "host");
            host.start();
            int frames = 0;
            while (host.isAlive() && frames < 300) {
                steps(1);
                frames++;
                host.join(2);
            }
            host.join();
            steps(30);
            check("floor switched back from a host thread, answered at a frame", seen[0] != -1
                  && map.nativeGetCurrentFloorId() == FLOOR, seen[0] + " then " + map.nativeGetCurrentFloorId());

            Bounds around = new Bounds((float) num(from, "x") - 500, (float) num(from, "y") - 500,
                                       (float) num(from, "x") + 500, (float) num(from, "y") + 500);
            Bounds padding = new Bounds(20, 20, 20, 20);
            float fit = map.nativeScaleForBounds(around, padding);
            check("a scale for bounds from the real scene", fit > 0f && fit < Float.MAX_VALUE, fit);
            map.nativeFitBounds(around, padding, false, false);
            steps(60);
            Coord coord = map.nativeGetMapCoord();
            check("fitting the bounds zooms the map to their scale", coord != null && Math.abs(coord.getScale() - fit) < 1e-3f * fit,
                  (coord == null ? "null" : coord.getScale()) + " vs " + fit);

            // Two fingers spreading apart zoom in.
            float before = map.nativeGetMapCoord().getScale();
            int[] ids = {0, 1};
            VelmViewDriver.nativeTouches(VelmViewDriver.TOUCH_BEGAN, ids, new float[] {220f, 320f}, new float[] {480f, 480f});
            steps(1);
            for (int k = 1; k <= 5; k++) {
                VelmViewDriver.nativeTouches(VelmViewDriver.TOUCH_MOVED, ids, new float[] {220f - 10f * k, 320f + 10f * k},
                                             new float[] {480f, 480f});
                steps(1);
            }
            VelmViewDriver.nativeTouches(VelmViewDriver.TOUCH_ENDED, ids, new float[] {170f, 370f}, new float[] {480f, 480f});
            steps(30);
            float after = map.nativeGetMapCoord().getScale();
            check("a pinch through the touch export zooms in", after > before * 1.2f, before + " -> " + after);
            VelmViewDriver.nativeTouches(VelmViewDriver.TOUCH_MOVED, ids, new float[] {1f}, new float[] {1f, 2f});
            VelmViewDriver.nativeTouches(7, ids, new float[] {1f, 2f}, new float[] {1f, 2f});
            VelmViewDriver.nativeTouches(VelmViewDriver.TOUCH_BEGAN, null, null, null);
            check("mismatched, unknown and null touches are ignored", map.nativeGetMapCoord().getScale() == after,
                  map.nativeGetMapCoord().getScale());

            // Route, dot and labels; the venue's tiles are not served here.
            checkFrame(work.resolve("map.png"), "map", 8);

            VelmViewDriver.nativeOnPause();
            check("no frame in the background", !VelmViewDriver.nativeStepFrame(FRAME), "a frame ran");
            VelmViewDriver.nativeOnResume();
            check("frames again in the foreground", VelmViewDriver.nativeStepFrame(FRAME), "no frame");
        });

        section("AR view", () -> {
            engine.nativeResetCalibration();
            // The user stands at the end of the walk; the AR view guides back.
            KestraMapConfig.searchPathByPOI(-1, FROM_POI, true);
            engine.nativeSetMapMode(1);
            map.nativeShowAR(null, "CX 888 " + WIDE_TEXT, "CX888", "G12", "18:05", "Boarding");
            steps(3);
            check("the AR scene runs", "ar".equals(VelmViewDriver.nativeGetRunningSceneName()) && map.nativeIsARViewShowing()
                  && new KestraMapFragment().nativeShowingARScene(), VelmViewDriver.nativeGetRunningSceneName());
            check("no map scene while the AR view shows", !map.nativeIsMapSceneInitated(), "map scene registered");
            check("compass switched on for the AR view", engine.nativeIsCompassEnable(), "off");
            check("not calibrated yet", map.nativeIsCalibrating(), "calibrated");
            check("no masking", !map.nativeIsARMasking(), "masking");
            map.nativeUpdateUserFlightForARView("CX 889", "CX889", "G14", "18:30", "Gate closing");
            map.nativeUpdateUserFlightForARView(null, null, null, null, null);
            MotionManager.getInstance().setOrientation(0.2f, 1.2f, 0f);
            steps(10);
            engine.nativeAddCalibrationCount(12);
            steps(2);
            check("calibrated after a calibration count", !map.nativeIsCalibrating(), engine.nativeGetBearingRecordCount());
            // The destination's clue at the screen edge.
            checkFrame(work.resolve("ar.png"), "AR", 4);

            map.nativeReplaceSceneWithMapScene();
            steps(3);
            check("back to a fresh map scene", "map".equals(VelmViewDriver.nativeGetRunningSceneName())
                  && !map.nativeIsARViewShowing() && map.nativeIsMapSceneInitated()
                  && !new KestraMapFragment().nativeShowingARScene(), VelmViewDriver.nativeGetRunningSceneName());
            check("onMapSceneInitated for the new map scene", count(map.events(), "onMapSceneInitated") == 2, map.events());
            check("AR queries answer for the map", !map.nativeIsCalibrating() && !map.nativeIsARMasking(), "AR answers");
            map.nativeUpdateUserFlightForARView("x", "y", "z", "w", "v");
            steps(1);
            check("flight texts without the AR view change nothing", "map".equals(VelmViewDriver.nativeGetRunningSceneName()),
                  VelmViewDriver.nativeGetRunningSceneName());
        });

        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
