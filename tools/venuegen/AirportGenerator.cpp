/*
 * Builds a synthetic airport in memory: buildings with floors, a walking network with timings, and
 * the shops, gates, areas, beacons and promotions attached to it. generateAirport turns a wanted
 * node count into a corridor density and a number of extra terminals, then hands both to a Builder
 * that fills one Venue in a fixed sequence of passes. Grids come first, and later passes look up
 * their nodes by column and row. Node, path and POI ids are positions in their vectors plus one,
 * so those vectors may only be appended to. Random draws come from one generator, so adding,
 * removing or reordering a draw changes what follows for the same seed.
 */
#include "Random.h"
#include "VenueModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace VenueGen {
namespace {

// Divided by the density to get the spacing aimed at: density 2 asks for 15 px, which gives about
// four times the nodes because both axes get finer.
constexpr double kBaseSpacing = 30.0; // px between corridor nodes in the bundled sample
constexpr double kInset = 20.0; // px between a building's wall and its outer corridor
// Durations are distance divided by speed, so 100 m takes 80 s at this pace, 50 s on a moving
// walkway and 111.11 s at the step-free pace.
constexpr double kWalkSpeed = 1.25; // m/s
constexpr double kStepFreeSpeed = 0.9;
constexpr double kTravelatorSpeed = 2.0;

// The argument order fixes the language index used throughout: 0 English, 1 Traditional Chinese, 2
// Simplified Chinese, 3 Japanese, 4 Korean. Code that composes texts reads name[0] to name[4] on
// that basis, so the order can't change in one place alone.
Texts T(std::string en, std::string hk, std::string cn, std::string jp, std::string ko) {
    return Texts{std::move(en), std::move(hk), std::move(cn), std::move(jp), std::move(ko)};
}

// Opening hours are stored in UTC; the venue's local time is UTC+8.
std::string utc(int localHour, int minute) {
    // In C++ the remainder of a negative number is negative, hence the added 24 and the second
    // modulo. Local 05:30 gives -3, then 21, so "21:30"; local 00:00 gives "16:00". Minutes pass
    // through unchanged because the offset is whole hours. A late local closing can therefore come
    // out as an earlier clock time than its opening.
    char b[8];
    std::snprintf(b, sizeof b, "%02d:%02d", ((localHour - 8) % 24 + 24) % 24, minute);
    return b;
}

// Days run from 0 to 6; shopHours treats 0 and 6 as the weekend.
std::vector<int> allWeek() { return {0, 1, 2, 3, 4, 5, 6}; }

// Plan for one floor, read by makeGrid while the network is laid and again by addFloorContent
// through specOf_. A floor with departures or arrivals set needs a landside share strictly between
// 0 and 1, because its control points stand in the gap between the two sides.
struct FloorSpec {
    std::string name;
    // Id that nodes, POIs, areas and devices carry to say which floor they are on. It is not the
    // floor's index in v_.floors, and it must be unique across the venue, since addImages selects
    // a floor's content by it.
    int mapId;
    int level;
    double landside; // fraction of corridor columns on the landside (1 all landside, 0 all airside)
    // Marks the building's main floor. It also decides content: gates in a concourse, the
    // information counter, and which car park lift becomes a lobby.
    bool buildingDefault;
    bool departures = false, arrivals = false;
};

// The code is the key gridOf looks buildings up by, and it prefixes queue keys and external ids,
// so it must be unique and match the literals in addLinks.
struct BuildingSpec {
    Texts name;
    std::string code;
    BuildingKind kind;
    Rect rect;
    std::vector<FloorSpec> floors; // top first
};

// Node ids of one floor's corridor lattice, stored row by row: column i of row j is at j * nx + i.
// Columns 0 to landCols - 1 are landside and the rest airside, so 0 means all airside and nx all
// landside. The floor member is an index into v_.floors, not a map id.
struct Grid {
    int floor = -1;
    int nx = 0, ny = 0, landCols = 0;
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
    std::vector<int> ids;
    int at(int i, int j) const {
        // Positions off the grid slide to the nearest edge, so callers can ask for fixed columns
        // such as landCols + 1 without checking the size. This needs at least one row and column;
        // makeGrid provides three or more of each.
        i = std::clamp(i, 0, nx - 1);
        j = std::clamp(j, 0, ny - 1);
        return ids[static_cast<std::size_t>(j * nx + i)];
    }
    bool landsideCol(int i) const { return i < landCols; }
};

// The category is a leaf id; the dining flag picks its parent, 4 for dining or 3 for shopping, and
// must agree with where addStaticTables puts the leaf.
struct Brandinfo {
    Texts name;
    int category;
    bool dining;
};

// A brand's id is its position here plus one, in v_.brands, in each shop's brandId and in image
// names. Reordering the list therefore renumbers brands and changes which one a given random draw
// selects.
const std::vector<Brandinfo>& brandCatalogue() {
    static const std::vector<Brandinfo> b = {
        {T("Harbour Books", "海港書店", "海港书店", "ハーバーブックス", "하버 북스"), 31, false},
        {T("Skyline Electronics", "天際電器", "天际电器", "スカイライン電器", "스카이라인 일렉트로닉스"), 32, false},
        {T("Pearl Duty Free", "明珠免稅店", "明珠免税店", "パール免税店", "펄 면세점"), 33, false},
        {T("Summit Outfitters", "峰頂服飾", "峰顶服饰", "サミット・アウトフィッターズ", "서밋 아웃피터스"), 34, false},
        {T("Orchid Beauty", "蘭花美妝", "兰花美妆", "オーキッド・ビューティー", "오키드 뷰티"), 35, false},
        {T("Jade Tea House", "翠玉茶館", "翠玉茶馆", "翡翠茶館", "제이드 티하우스"), 41, true},
        {T("Lotus Noodle Bar", "蓮花麵館", "莲花面馆", "ロータス麺バー", "로터스 누들 바"), 41, true},
        {T("Cloud Nine Cafe", "九霄咖啡", "九霄咖啡", "クラウドナイン・カフェ", "클라우드 나인 카페"), 42, true},
        {T("Tidewater Grill", "潮汐扒房", "潮汐扒房", "タイドウォーター・グリル", "타이드워터 그릴"), 41, true},
        {T("Compass Bar", "羅盤酒吧", "罗盘酒吧", "コンパス・バー", "컴퍼스 바"), 43, true},
    };
    return b;
}

// Good for one build: build moves the finished venue out, and the counters and site lists are not
// reset afterwards. estimateNodes touches none of that state, so it can be called repeatedly on a
// separate instance.
class Builder {
public:
    // Only a reference to the options is kept, so they must outlive the builder.
    explicit Builder(const GeneratorOptions& o) : opt_(o), rng_(o.seed) {}

    Venue build(double density, int extraTerminals) {
        density_ = density;
        v_.tileUrlPrefix = opt_.tileUrlPrefix;
        v_.imageUrlPrefix = opt_.imageUrlPrefix;
        // Map pixels per metre. It must be set before the first building is added, because
        // makeGrid already converts node positions to path lengths with it.
        v_.mapScale = 2.0;
        v_.mapDirection = 23.5;
        v_.numSearchPaths = 3;
        v_.defaultZoom = 0.5;
        // Each extra terminal takes an 1100 px strip to the right of the base map: a 100 px gap, a
        // 900 px building and another 100 px. Two extras give 2048 + 2200 = 4248.
        v_.width = 2048 + 1100 * extraTerminals;
        v_.height = 1536;
        addStaticTables();
        auto specs = buildingSpecs(extraTerminals);
        // Lays the grids and control points of the whole venue. Connectors and links join grids of
        // different floors and buildings, so they have to wait until this loop is done.
        for (auto& s : specs) addBuilding(s);
        for (auto& b : v_.buildings)
            for (int f : b.floors) addFloorContent(f);
        // Connectors and links record their lift, station and bus stops as they create the nodes.
        // addControlAndLiftPois reads those lists, so it has to run after both.
        for (std::size_t b = 0; b < v_.buildings.size(); ++b) addVerticalConnectors(static_cast<int>(b));
        addLinks(extraTerminals);
        addControlAndLiftPois();
        addDevices();
        // Uses the shop list that addFloorContent filled.
        addPromotions();
        // Hashes each floor's nodes and POIs into its tile version, so it has to follow the last
        // pass that adds either.
        for (auto& f : v_.floors) addImages(f);
        // Fills in the reverse links, from node to POI, in one go once the POI list is final. Node
        // ids start at 1, hence the minus one.
        for (auto& p : v_.pois)
            for (int n : p.nodeIds) v_.nodes[static_cast<std::size_t>(n - 1)].poiIds.push_back(p.id);
        // v_ is a member, so returning it plainly would copy the whole venue; the explicit move
        // avoids that and leaves the builder spent.
        return std::move(v_);
    }

private:
    const GeneratorOptions& opt_;
    Random rng_;
    Venue v_;
    double density_ = 1;
    // Runs parallel to v_.floors and specOf_: the same index means the same floor in all three.
    std::vector<Grid> grids_; // by floor index
    std::map<std::string, int> buildingIndex_;
    // Gate numbers, like the check-in row count below, run on through the whole venue rather than
    // restarting per building, which keeps names and external ids unique.
    int gateNumber_ = 1;
    int checkInRow_ = 0;
    // Sub-areas draw from the same counter as the floor areas that contain them.
    int areaId_ = 1;
    int markerId_ = 1;
    // POI ids of shops in creation order, from which addPromotions takes every third.
    std::vector<int> shopPois_;

    // ---- static tables -------------------------------------------------------------------
    void addStaticTables() {
        // The ids are used as plain numbers in addPath and walk. The last flag is true for types 2
        // to 5, the same range addPath marks as notForDisability, so a new escalator or stair type
        // means changing both places.
        v_.pathTypes = {
            {1, T("Walkway", "通道", "通道", "通路", "통로"), "#4A90D9", false},
            {2, T("Escalator up", "上行扶手電梯", "上行自动扶梯", "上りエスカレーター", "상행 에스컬레이터"), "#F5A623",
             true},
            {3, T("Escalator down", "下行扶手電梯", "下行自动扶梯", "下りエスカレーター", "하행 에스컬레이터"),
             "#F5A623", true},
            {4, T("Stairs up", "上樓梯", "上楼梯", "上り階段", "오르는 계단"), "#8B572A", true},
            {5, T("Stairs down", "下樓梯", "下楼梯", "下り階段", "내려가는 계단"), "#8B572A", true},
            {6, T("Lift up", "升降機上行", "电梯上行", "エレベーター上り", "엘리베이터 상행"), "#7ED321", false},
            {7, T("Lift down", "升降機下行", "电梯下行", "エレベーター下り", "엘리베이터 하행"), "#7ED321", false},
            {8, T("Corridor", "走廊", "走廊", "廊下", "복도"), "#4A90D9", false},
            {9, T("Departure immigration", "離境檢查", "离境检查", "出国審査", "출국 심사"), "#D0021B", false},
            {10, T("Automated people mover", "旅客捷運系統", "旅客捷运系统", "旅客輸送システム", "무인 셔틀 열차"),
             "#9013FE", false},
            {11, T("Shuttle bus", "穿梭巴士", "穿梭巴士", "シャトルバス", "셔틀버스"), "#417505", false},
            {12, T("Moving walkway", "自動行人道", "自动人行道", "動く歩道", "무빙워크"), "#50E3C2", false},
            {13, T("Security check", "保安檢查", "安全检查", "保安検査", "보안 검색"), "#D0021B", false},
            {14, T("Customs", "海關", "海关", "税関", "세관"), "#D0021B", false},
            {15, T("Arrival immigration", "入境檢查", "入境检查", "入国審査", "입국 심사"), "#D0021B", false},
        };
        // Child category ids are the parent's id times ten plus a running digit, such as 31 under
        // 3. POIs list the leaf first and then the parent, for instance {11, 1}.
        Category checkin{1, T("Check-in", "登記櫃檯", "值机柜台", "チェックイン", "체크인")};
        checkin.externalId = "CAT_CHECKIN";
        checkin.image = "categories/checkin.png";
        checkin.children.push_back({11, T("Check-in rows", "登記行段", "值机岛", "チェックイン列", "체크인 열")});
        checkin.children.back().image = "categories/checkin_row.png";
        Category gates{2, T("Gates", "登機閘口", "登机口", "搭乗ゲート", "탑승구")};
        gates.externalId = "CAT_GATE";
        gates.image = "categories/gate.png";
        gates.landmark = true;
        Category shops{3, T("Shopping", "購物", "购物", "ショッピング", "쇼핑")};
        shops.externalId = "CAT_SHOP";
        shops.image = "categories/shop.png";
        shops.hasDetails = true;
        shops.children = {
            {31, T("Books & gifts", "書籍及禮品", "书籍及礼品", "書籍・ギフト", "도서 및 선물")},
            {32, T("Electronics", "電子產品", "电子产品", "電子機器", "전자제품")},
            {33, T("Duty free", "免稅店", "免税店", "免税店", "면세점")},
            {34, T("Fashion", "時裝", "时装", "ファッション", "패션")},
            {35, T("Beauty", "美容", "美容", "ビューティー", "뷰티")},
        };
        Category dining{4, T("Dining", "餐飲", "餐饮", "レストラン・カフェ", "식음료")};
        dining.externalId = "CAT_DINING";
        dining.image = "categories/dining.png";
        dining.hasDetails = true;
        dining.children = {
            {41, T("Restaurants", "餐廳", "餐厅", "レストラン", "레스토랑")},
            {42, T("Cafes", "咖啡店", "咖啡店", "カフェ", "카페")},
            {43, T("Bars", "酒吧", "酒吧", "バー", "바")},
        };
        Category facilities{5, T("Facilities", "設施", "设施", "施設", "시설")};
        facilities.externalId = "CAT_FACILITY";
        facilities.image = "categories/facility.png";
        facilities.children = {
            {51, T("Toilets", "洗手間", "洗手间", "トイレ", "화장실")},
            {52, T("Lifts", "升降機", "电梯", "エレベーター", "엘리베이터")},
            {53, T("Information", "詢問處", "问讯处", "インフォメーション", "안내 데스크")},
            {54, T("Lounges", "貴賓室", "贵宾室", "ラウンジ", "라운지")},
        };
        // Set by position: entry 2 is Information and entry 3 is Lounges. Inserting a child
        // earlier in the list would move these flags to the wrong category.
        facilities.children[2].landmark = true;
        facilities.children[3].hasDetails = true;
        Category transport{6, T("Transport", "交通", "交通", "交通機関", "교통")};
        transport.externalId = "CAT_TRANSPORT";
        transport.image = "categories/transport.png";
        transport.children = {
            {61, T("Rail", "鐵路", "铁路", "鉄道", "철도")},
            {62, T("Car park lobbies", "停車場大堂", "停车场大堂", "駐車場ロビー", "주차장 로비")},
            {63, T("Buses and taxis", "巴士及的士", "巴士及出租车", "バス・タクシー", "버스 및 택시")},
        };
        // Applies to the three transport leaves, which is why car park lift lobbies, rail, bus and
        // taxi POIs carry one of them.
        for (auto& c : transport.children) c.startPoint = true;
        Category checkpoints{7, T("Control points", "檢查站", "检查站", "検査場", "검문소")};
        checkpoints.externalId = "CAT_CHECKPOINT";
        checkpoints.landmark = true;
        Category hidden{8, T("Service points", "服務點", "服务点", "サービスポイント", "서비스 지점")};
        // The meeters and greeters hall on arrivals floors is filed under this category.
        hidden.invisible = true;
        hidden.unsearchable = true;
        Category oversea{9, T("Overseas destinations", "海外目的地", "海外目的地", "海外の目的地", "해외 목적지")};
        oversea.oversea = true;
        oversea.unsearchable = true;
        // The list copies the categories, so a flag set on a local after this line would not reach
        // the venue.
        v_.categories = {checkin, gates, shops, dining, facilities, transport, checkpoints, hidden, oversea};

        const auto& cat = brandCatalogue();
        // Brand ids follow catalogue order from 1, matching the bi + 1 that shops store.
        for (std::size_t i = 0; i < cat.size(); ++i)
            v_.brands.push_back({static_cast<int>(i + 1), {cat[i].category, cat[i].dining ? 4 : 3}});
        // Schedules refer to these groups by id in their last field, where 0 stands for ordinary
        // weekly hours. Shops use group 1 and information counters group 2.
        v_.dateGroups = {
            {1,
             "Public holidays",
             {"2026-01-01", "2026-02-17", "2026-02-18", "2026-04-03", "2026-10-01", "2026-12-25"}},
            {2, "Maintenance nights", {"2026-03-10", "2026-06-09", "2026-09-08"}},
        };
        // addDevices draws type 1 or 2 at random; adding a type here needs a wider draw there.
        v_.deviceTypes = {{1, -85}, {2, -95}};
        for (int i = 1; i <= 2; ++i) {
            char b[40];
            // Two draws supply the bits of one identifier, and they are the first draws of the
            // build, ahead of all shop and device choices.
            std::uint64_t a = rng_.next(), c = rng_.next();
            // Formats a version 4 style UUID: the third group has its top digit forced to 4, and
            // the fourth has its top two bits forced to binary 10. If the upper 16 bits of c are
            // FFFF, the mask leaves 3FFF and the result is BFFF. The text is 36 characters, which
            // the 40-byte buffer holds with its terminator.
            std::snprintf(b, sizeof b, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                          static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(0x4000 | (a & 0x0FFF)),
                          static_cast<unsigned>(0x8000 | ((c >> 48) & 0x3FFF)),
                          static_cast<unsigned long long>(c & 0xFFFFFFFFFFFFull));
            v_.uuids.push_back({i, b});
        }
        v_.stepMessages = {
            {1, T("Follow the signs to the gates", "請跟隨指示前往登機閘口", "请跟随指示前往登机口",
                  "ゲートへの案内表示に従ってください", "탑승구 안내 표지를 따라가세요")},
            {2, T("Follow the signs to the exit", "請跟隨指示前往出口", "请跟随指示前往出口",
                  "出口への案内表示に従ってください", "출구 안내 표지를 따라가세요")},
            {3, T("Have your boarding pass ready", "請準備好登機證", "请准备好登机牌", "搭乗券をご用意ください",
                  "탑승권을 준비해 주세요")},
            {4, T("Keep to the right on moving walkways", "乘搭自動行人道時請靠右站", "乘坐自动人行道时请靠右站立",
                  "動く歩道では右側にお立ちください", "무빙워크에서는 오른쪽에 서 주세요")},
        };
    }

    // ---- buildings -----------------------------------------------------------------------
    std::vector<FloorSpec> terminalFloors(int base) {
        // There is no level 2, so the step from L1 to L3 counts as two levels in
        // addVerticalConnectors. Map ids use offsets 0 to 3 and 7 to 9 from the base, so bases
        // must be at least ten apart, as the extra terminals' are.
        return {{"L8", base + 0, 8, 0.0, false}, {"L7", base + 1, 7, 0.4, true, true, false},
                {"L6", base + 2, 6, 0.0, false}, {"L5", base + 3, 5, 0.4, false, false, true},
                {"L4", base + 7, 4, 1.0, false}, {"L3", base + 8, 3, 1.0, false},
                {"L1", base + 9, 1, 1.0, false}};
    }

    // Rectangles are in map pixels, with y growing downwards. The list draws no random numbers and
    // changes no state, which lets estimateNodes call it over and over. Its order sets building
    // indexes, and with them gate numbers, check-in letters and device major numbers.
    std::vector<BuildingSpec> buildingSpecs(int extraTerminals) {
        std::vector<BuildingSpec> s;
        s.push_back({T("Terminal 1", "一號客運大樓", "一号航站楼", "第1ターミナル", "제1터미널"),
                     "T1",
                     BuildingKind::Terminal,
                     {560, 760, 1460, 1040},
                     terminalFloors(27)});
        s.push_back({T("North Satellite Concourse", "北衛星客運廊", "北卫星廊", "北サテライト", "북측 위성 탑승동"),
                     "NSC",
                     BuildingKind::Concourse,
                     {700, 300, 1320, 520},
                     {{"L7", 37, 7, 0.0, true}, {"L6", 38, 6, 0.0, false}}});
        s.push_back({T("Midfield Concourse", "中場客運廊", "中场廊", "ミッドフィールド・コンコース", "미드필드 탑승동"),
                     "MFC",
                     BuildingKind::Concourse,
                     {1600, 300, 1960, 1250},
                     {{"L7", 40, 7, 0.0, true}, {"L5", 41, 5, 0.0, false}}});
        s.push_back({T("Terminal 2", "二號客運大樓", "二号航站楼", "第2ターミナル", "제2터미널"),
                     "T2",
                     BuildingKind::LandsideTerminal,
                     {120, 780, 480, 1020},
                     {{"L7", 44, 7, 1.0, false}, {"L6", 45, 6, 1.0, true}, {"L5", 46, 5, 1.0, false}}});
        s.push_back({T("Car Park 1", "一號停車場", "一号停车场", "第1駐車場", "제1주차장"),
                     "CP1",
                     BuildingKind::CarPark,
                     {600, 1150, 900, 1450},
                     {{"L3", 52, 3, 1.0, false}, {"L2", 51, 2, 1.0, false}, {"L1", 50, 1, 1.0, true}}});
        s.push_back({T("Car Park 2", "二號停車場", "二号停车场", "第2駐車場", "제2주차장"),
                     "CP2",
                     BuildingKind::CarPark,
                     {960, 1150, 1260, 1450},
                     {{"L2", 54, 2, 1.0, false}, {"L1", 53, 1, 1.0, true}}});
        s.push_back({T("Car Park 3", "三號停車場", "三号停车场", "第3駐車場", "제3주차장"),
                     "CP3",
                     BuildingKind::CarPark,
                     {120, 1150, 400, 1450},
                     {{"L1", 55, 1, 1.0, true}}});
        s.push_back({T("Car Park 4", "四號停車場", "四号停车场", "第4駐車場", "제4주차장"),
                     "CP4",
                     BuildingKind::CarPark,
                     {120, 300, 400, 620},
                     {{"L5", 56, 5, 1.0, true}}});
        s.push_back({T("Remote Stands", "遠端停機位", "远机位", "沖止めスポット", "원격 주기장"),
                     "RMT",
                     BuildingKind::RemoteStand,
                     {1640, 1330, 1960, 1480},
                     {{"G", 57, 1, 0.0, true}}});
        s.push_back(
            {T("Ground Transportation Centre", "陸路交通中心", "陆路交通中心", "交通センター", "지상 교통 센터"),
             "GTC",
             BuildingKind::Transport,
             {1300, 1100, 1540, 1300},
             {{"L2", 59, 2, 1.0, false}, {"L1", 58, 1, 1.0, true}}});
        for (int k = 0; k < extraTerminals; ++k) {
            // Terminals 1 and 2 are fixed, so the extras start at 3. The first spans x 2148 to
            // 3048 and shares Terminal 1's vertical extent, which keeps the chain of terminals in
            // a row.
            int n = k + 3;
            std::string num = std::to_string(n);
            double x0 = 2048 + 1100.0 * k + 100;
            s.push_back({T("Terminal " + num, num + "號客運大樓", num + "号航站楼", "第" + num + "ターミナル",
                           "제" + num + "터미널"),
                         "T" + num,
                         BuildingKind::Terminal,
                         {x0, 760, x0 + 900, 1040},
                         terminalFloors(100 + 10 * k)});
        }
        return s;
    }

    static std::vector<std::array<int, 2>> outlineOf(const Rect& r, bool chamfer) {
        int x0 = static_cast<int>(r.x0), y0 = static_cast<int>(r.y0), x1 = static_cast<int>(r.x1),
            y1 = static_cast<int>(r.y1);
        if (!chamfer) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        // Corners are cut by 15% of the shorter side: Terminal 1 is 900 by 280 px, so 42 px come
        // off each corner and the outline has eight points.
        int c = static_cast<int>(std::min(r.width(), r.height()) * 0.15);
        return {{x0 + c, y0}, {x1 - c, y0}, {x1, y0 + c}, {x1, y1 - c},
                {x1 - c, y1}, {x0 + c, y1}, {x0, y1 - c}, {x0, y0 + c}};
    }

    void addBuilding(const BuildingSpec& s) {
        Building b;
        b.name = s.name;
        b.code = s.code;
        b.kind = s.kind;
        b.rect = s.rect;
        b.outline = outlineOf(s.rect, s.kind == BuildingKind::Terminal || s.kind == BuildingKind::Concourse);
        // The building is appended only at the end of this method, so its index is the current
        // size. Until then makeGrid has to receive the rectangle and code separately.
        int bi = static_cast<int>(v_.buildings.size());
        buildingIndex_[s.code] = bi;
        // Must be set before makeGrid runs, since the control points build their queue keys from
        // it.
        codeInProgress_ = s.code;
        for (const auto& fs : s.floors) {
            Floor f;
            f.mapId = fs.mapId;
            f.name = fs.name;
            f.building = bi;
            f.level = fs.level;
            f.buildingDefault = fs.buildingDefault;
            // Holds for one floor in the whole venue, Terminal 1's departures level, unlike
            // buildingDefault, which is per building.
            f.isDefault = (s.code == "T1" && fs.name == "L7");
            int fi = static_cast<int>(v_.floors.size());
            b.floors.push_back(fi);
            // The floor has to be in the list before makeGrid, because the control point methods
            // look it up there by index.
            v_.floors.push_back(f);
            makeGrid(fi, s.rect, fs);
            specOf_.push_back(fs);
        }
        v_.buildings.push_back(b);
    }
    std::vector<FloorSpec> specOf_; // by floor index

    // ---- nodes and paths -----------------------------------------------------------------
    int addNode(int mapId, double x, double y) {
        // The id is the new element's position plus one, which node() relies on. Coordinates are
        // rounded to a tenth of a pixel.
        int id = static_cast<int>(v_.nodes.size()) + 1;
        v_.nodes.push_back({id, mapId, std::round(x * 10) / 10, std::round(y * 10) / 10, {}});
        return id;
    }
    // The reference points into a growing vector, so it must not be held across a call to addNode.
    const Node& node(int id) const { return v_.nodes[static_cast<std::size_t>(id - 1)]; }
    double metres(int a, int b) const {
        // Pixel distance divided by the map scale, to the centimetre: 60 px is 30 m. Floors are
        // ignored, so between two map ids this is just the horizontal offset on the shared map.
        double d = std::hypot(node(a).x - node(b).x, node(a).y - node(b).y) / v_.mapScale;
        return std::round(d * 100) / 100;
    }
    static double r2(double v) { return std::round(v * 100) / 100; }

    // Adds one direction only; two-way links call it twice. The id returned is the position plus
    // one, and callers use id - 1 to set extra fields such as schedules afterwards.
    int addPath(int type, int a, int b, double dist, double dur, double stepFreeDur) {
        Path p;
        p.id = static_cast<int>(v_.paths.size()) + 1;
        p.type = type;
        p.start = a;
        p.end = b;
        p.distance = r2(dist);
        p.duration = r2(dur);
        p.disabilityDistance = r2(dist);
        p.disabilityDuration = r2(stepFreeDur);
        // Escalators and stairs, types 2 to 5. Lifts are 6 and 7 and stay open to step-free
        // routes.
        p.notForDisability = type >= 2 && type <= 5;
        v_.paths.push_back(p);
        return p.id;
    }
    // A corridor walked both ways is two paths, one per direction.
    std::pair<int, int> walk(int a, int b, int type = 1) {
        // The half-metre floor keeps nodes that nearly coincide from producing zero-length paths.
        double d = std::max(0.5, metres(a, b));
        // A moving walkway shortens the normal duration only; the step-free duration uses the same
        // slow pace on every type.
        double speed = type == 12 ? kTravelatorSpeed : kWalkSpeed;
        int p1 = addPath(type, a, b, d, d / speed, d / kStepFreeSpeed);
        int p2 = addPath(type, b, a, d, d / speed, d / kStepFreeSpeed);
        v_.paths[static_cast<std::size_t>(p1 - 1)].blueDotTimeout = 30;
        return {p1, p2};
    }

    void makeGrid(int fi, const Rect& r, const FloorSpec& fs) {
        Grid g;
        g.floor = fi;
        double sp = kBaseSpacing / density_;
        // Whole intervals that fit between the inset walls, plus one for the closing node.
        // Terminal 1 at density 1 has 860 px, so 28 intervals and 29 columns. The minimum of three
        // leaves an inner row and column for code that uses index 1 or the last but one.
        g.nx = std::max(3, static_cast<int>((r.width() - 2 * kInset) / sp) + 1);
        g.ny = std::max(3, static_cast<int>((r.height() - 2 * kInset) / sp) + 1);
        // Stretches the spacing so that the last column lands exactly on the inset: 860 / 28 is
        // about 30.7 px instead of 30.
        g.dx = (r.width() - 2 * kInset) / (g.nx - 1);
        g.dy = (r.height() - 2 * kInset) / (g.ny - 1);
        g.x0 = r.x0 + kInset;
        g.y0 = r.y0 + kInset;
        // For a share of 0.4 and 29 columns this is 11.6, rounded to 12, so columns 0 to 11 are
        // landside.
        g.landCols = static_cast<int>(std::lround(fs.landside * g.nx));
        if (fs.landside > 0 && fs.landside < 1) g.landCols = std::clamp(g.landCols, 2, g.nx - 2);
        g.ids.reserve(static_cast<std::size_t>(g.nx * g.ny));
        // Rows outside and columns inside, matching the index arithmetic in Grid::at.
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) g.ids.push_back(addNode(fs.mapId, g.x0 + i * g.dx, g.y0 + j * g.dy));
        // Long corridors run along the rows; cross corridors every few columns.
        int crossEvery = std::max(1, static_cast<int>(std::lround(90.0 / g.dx)));
        // True for any all-airside floor, terminal piers included. Its middle row becomes a moving
        // walkway: row 4 of 9. The exact comparison works because the share is a literal 0.0.
        bool concourse = fs.landside == 0.0;
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i + 1 < g.nx; ++i) {
                // With landCols 12, the links skipped are those between columns 11 and 12, on each
                // row. Floors that are wholly one side have landCols 0 or nx and skip nothing.
                if (g.landCols > 0 && g.landCols < g.nx && i == g.landCols - 1)
                    continue; // the landside/airside wall: crossed only through control points
                int type = (concourse && j == g.ny / 2) ? 12 : 1;
                walk(g.at(i, j), g.at(i + 1, j), type);
            }
        for (int i = 0; i < g.nx; ++i) {
            // Besides the regular columns, the last one and the two next to the wall always get a
            // cross corridor. The rows on each side stay connected right at the wall, where the
            // control points join the network.
            if (i % crossEvery != 0 && i != g.nx - 1 && i != g.landCols - 1 && i != g.landCols) continue;
            for (int j = 0; j + 1 < g.ny; ++j) walk(g.at(i, j), g.at(i, j + 1), 8);
        }
        if (grids_.size() <= static_cast<std::size_t>(fi)) grids_.resize(static_cast<std::size_t>(fi) + 1);
        // The grid must be stored before the two calls below, which read it back from grids_; g is
        // empty after the move.
        grids_[static_cast<std::size_t>(fi)] = std::move(g);
        if (fs.departures) addDepartureControls(fi);
        if (fs.arrivals) addArrivalControls(fi);
    }

    int controlPois_ = 0;
    // Remembered while grids are laid and turned into POIs later by addControlAndLiftPois.
    struct ControlSite {
        int floor;
        int node;
        Texts name;
        int kind; // 0 security, 1 dep imm north, 2 dep imm south, 3 arr imm north, 4 arr imm south, 5 customs
    };
    std::vector<ControlSite> controlSites_;
    // Kept for addFloorAreas, which draws the hall as a sub-area. Its prefix is the same string
    // the queue keys start with, so the area "T1DEP@North" and the path queue of that name
    // correspond.
    struct ControlHall {
        int floor;
        Rect rect;
        bool departures;
        std::string prefix;
    };
    std::vector<ControlHall> controlHalls_;

    // Lays the one-way route from landside to airside: last landside column, security node, then
    // immigration north or south in the first airside column. No path leads back, so leaving
    // airside needs the arrivals floor.
    void addDepartureControls(int fi) {
        const Grid& g = grids_[static_cast<std::size_t>(fi)];
        const Floor& f = v_.floors[static_cast<std::size_t>(fi)];
        int lc = g.landCols, mid = g.ny / 2, north = 1, south = g.ny - 2;
        std::string prefix = currentCode() + "DEP";
        // Halfway across the gap left open in the wall, between columns lc - 1 and lc.
        double xs = g.x0 + (lc - 1) * g.dx + g.dx * 0.5;
        int s = addNode(f.mapId, xs, g.y0 + mid * g.dy);
        // Security and immigration times are fixed seconds, not derived from the distance, which
        // is the measured length plus a constant.
        addPath(13, g.at(lc - 1, mid), s, metres(g.at(lc - 1, mid), s) + 8, 240, 300);
        int pn = addPath(9, s, g.at(lc, north), metres(s, g.at(lc, north)) + 10, 300, 360);
        int ps = addPath(9, s, g.at(lc, south), metres(s, g.at(lc, south)) + 10, 300, 360);
        // Gives keys such as "T1DEP@North". The north path joins row 1 and the south path the last
        // row but one.
        v_.paths[static_cast<std::size_t>(pn - 1)].queueKey = prefix + "@North";
        v_.paths[static_cast<std::size_t>(ps - 1)].queueKey = prefix + "@South";
        controlSites_.push_back({fi, s, T("Security Check", "保安檢查", "安全检查", "保安検査場", "보안 검색대"), 0});
        controlSites_.push_back(
            {fi, g.at(lc, north),
             T("Departure Immigration North", "北離境檢查大堂", "北出境检查大厅", "北出国審査場", "북측 출국 심사대"),
             1});
        controlSites_.push_back(
            {fi, g.at(lc, south),
             T("Departure Immigration South", "南離境檢查大堂", "南出境检查大厅", "南出国審査場", "남측 출국 심사대"),
             2});
        // The hall is the strip between the two wall columns, over the full height of the grid.
        controlHalls_.push_back(
            {fi, {g.x0 + (lc - 1) * g.dx, g.y0, g.x0 + lc * g.dx, g.y0 + (g.ny - 1) * g.dy}, true, prefix});
    }

    // The departures layout run backwards: two immigration paths lead from the first airside
    // column into one hall node, and a single customs path leads from there to landside. These are
    // one-way too.
    void addArrivalControls(int fi) {
        const Grid& g = grids_[static_cast<std::size_t>(fi)];
        const Floor& f = v_.floors[static_cast<std::size_t>(fi)];
        int lc = g.landCols, mid = g.ny / 2, north = 1, south = g.ny - 2;
        std::string prefix = currentCode() + "ARR";
        double xs = g.x0 + (lc - 1) * g.dx + g.dx * 0.5;
        int hall = addNode(f.mapId, xs, g.y0 + mid * g.dy);
        int pn = addPath(15, g.at(lc, north), hall, metres(g.at(lc, north), hall) + 10, 360, 420);
        int ps = addPath(15, g.at(lc, south), hall, metres(g.at(lc, south), hall) + 10, 360, 420);
        v_.paths[static_cast<std::size_t>(pn - 1)].queueKey = prefix + "@North";
        v_.paths[static_cast<std::size_t>(ps - 1)].queueKey = prefix + "@South";
        addPath(14, hall, g.at(lc - 1, mid), metres(hall, g.at(lc - 1, mid)) + 6, 120, 150);
        controlSites_.push_back(
            {fi, g.at(lc, north),
             T("Arrival Immigration North", "北入境檢查大堂", "北入境检查大厅", "北入国審査場", "북측 입국 심사대"),
             3});
        controlSites_.push_back(
            {fi, g.at(lc, south),
             T("Arrival Immigration South", "南入境檢查大堂", "南入境检查大厅", "南入国審査場", "남측 입국 심사대"),
             4});
        controlSites_.push_back({fi, hall, T("Customs", "海關", "海关", "税関", "세관"), 5});
        controlHalls_.push_back(
            {fi, {g.x0 + (lc - 1) * g.dx, g.y0, g.x0 + lc * g.dx, g.y0 + (g.ny - 1) * g.dy}, false, prefix});
    }
    std::string currentCode() const { return codeInProgress_; }
    // addBuilding sets this before its grids are made, when the building is not yet in
    // v_.buildings to be asked.
    std::string codeInProgress_;

    // Connectors between consecutive floors of one side (landside or airside) of a building:
    // escalators and stairs for those who can use them, a lift for everyone.
    void addVerticalConnectors(int bi) {
        const Building& b = v_.buildings[static_cast<std::size_t>(bi)];
        // Side 0 is landside and side 1 airside, tested on the column where the connectors will
        // stand. In Terminal 1 the landside stack is L1, L3, L4, L5 and L7, and the airside one
        // L5, L6, L7 and L8. Keeping the stacks apart stops stairs and lifts from bypassing the
        // control points.
        for (int side = 0; side < 2; ++side) {
            std::vector<int> fl;
            for (int fi : b.floors) {
                const Grid& g = grids_[static_cast<std::size_t>(fi)];
                bool has = side == 0 ? g.landsideCol(1) : !g.landsideCol(g.nx - 2);
                if (has) fl.push_back(fi);
            }
            // A side with a single floor gets no connectors and so no lift stop, as in Car Park 3.
            if (fl.size() < 2) continue;
            // Specs list the top floor first; the legs below need the lowest first, so that k + 1
            // is the floor above k.
            std::sort(fl.begin(), fl.end(), [&](int a, int c) {
                return v_.floors[static_cast<std::size_t>(a)].level < v_.floors[static_cast<std::size_t>(c)].level;
            });
            bool escalators = b.kind != BuildingKind::CarPark;
            std::vector<int> esc, stair, lift;
            for (int fi : fl) {
                const Grid& g = grids_[static_cast<std::size_t>(fi)];
                int mapId = v_.floors[static_cast<std::size_t>(fi)].mapId;
                // Escalators stand at the top row, stairs and lift at the bottom, two columns
                // apart at most and near the building's outer end. Floors of one building share
                // rectangle and density, hence grid size, so the stops line up from floor to
                // floor.
                int ce = side == 0 ? 1 : g.nx - 2;
                int cs = side == 0 ? std::min(2, g.nx - 1) : std::max(0, g.nx - 3);
                int gEsc = g.at(ce, 0), gStair = g.at(cs, g.ny - 1), gLift = g.at(ce, g.ny - 1);
                if (escalators) {
                    // Each connector gets its own node a fraction of a cell away from the
                    // corridor, joined by a short two-way walk.
                    int e = addNode(mapId, node(gEsc).x + g.dx * 0.3, node(gEsc).y + g.dy * 0.45);
                    walk(gEsc, e);
                    esc.push_back(e);
                }
                int s = addNode(mapId, node(gStair).x - g.dx * 0.3, node(gStair).y - g.dy * 0.45);
                walk(gStair, s);
                stair.push_back(s);
                int l = addNode(mapId, node(gLift).x + g.dx * 0.35, node(gLift).y - g.dy * 0.5);
                walk(gLift, l);
                lift.push_back(l);
                liftNodes_.push_back({fi, l});
            }
            // esc, stair and lift are filled in the order of fl, so index k means the same floor
            // in each; esc stays empty in car parks.
            for (std::size_t k = 0; k + 1 < fl.size(); ++k) {
                // Levels can differ by more than one: L1 to L3 counts as 2, so the escalator is 36
                // m long and takes 40 s up and 32 s down.
                int levels = v_.floors[static_cast<std::size_t>(fl[k + 1])].level -
                             v_.floors[static_cast<std::size_t>(fl[k])].level;
                if (escalators) {
                    int up = addPath(2, esc[k], esc[k + 1], 18.0 * levels, 20.0 * levels, 20.0 * levels);
                    int dn = addPath(3, esc[k + 1], esc[k], 18.0 * levels, 16.0 * levels, 16.0 * levels);
                    v_.paths[static_cast<std::size_t>(up - 1)].blueDotTimeout = 45 * levels;
                    v_.paths[static_cast<std::size_t>(dn - 1)].blueDotTimeout = 45 * levels;
                }
                int su = addPath(4, stair[k], stair[k + 1], 14.0 * levels, 25.0 * levels, 25.0 * levels);
                int sd = addPath(5, stair[k + 1], stair[k], 14.0 * levels, 18.0 * levels, 18.0 * levels);
                v_.paths[static_cast<std::size_t>(su - 1)].blueDotTimeout = 40 * levels;
                v_.paths[static_cast<std::size_t>(sd - 1)].blueDotTimeout = 40 * levels;
                // One shaft: a ride over several floors is several consecutive legs, each with its stop.
                int lu = addPath(6, lift[k], lift[k + 1], 4.5 * levels, 30.0 + 10.0 * levels, 30.0 + 10.0 * levels);
                // The 30 s base is charged on each leg. L1 to L3 takes 50 s, while L3 to L5 with
                // its stop at L4 takes 40 + 40 = 80 s.
                int ld = addPath(7, lift[k + 1], lift[k], 4.5 * levels, 30.0 + 10.0 * levels, 30.0 + 10.0 * levels);
                v_.paths[static_cast<std::size_t>(lu - 1)].blueDotTimeout = 60;
                v_.paths[static_cast<std::size_t>(ld - 1)].blueDotTimeout = 60;
            }
        }
    }
    // Floor index and node of each lift stop. A floor with both sides appears twice, once per
    // stack.
    std::vector<std::pair<int, int>> liftNodes_; // floor index, node

    const Grid& gridOf(const std::string& code, const std::string& floorName) const {
        // An unknown building code throws out_of_range, whereas an unknown floor name falls back
        // to the first floor listed, the top one. A mistyped floor in addLinks therefore connects
        // the wrong level without any error.
        const Building& b = v_.buildings[static_cast<std::size_t>(buildingIndex_.at(code))];
        for (int fi : b.floors)
            if (v_.floors[static_cast<std::size_t>(fi)].name == floorName) return grids_[static_cast<std::size_t>(fi)];
        return grids_[static_cast<std::size_t>(b.floors.front())];
    }

    void customStep(const std::vector<int>& paths, Texts t) {
        // Attaches the text to the listed path ids. The two directions of a link can carry
        // different wording, as the bridge between Terminals 1 and 2 does.
        v_.customStepMessages.push_back({static_cast<int>(v_.customStepMessages.size()) + 1, paths, std::move(t)});
    }

    void addLinks(int extraTerminals) {
        // Terminal 2 to Terminal 1 on the departures level: a link bridge closed at night
        // (open 05:30-23:30 local), with the arrivals-level walkway always open.
        {
            const Grid& a = gridOf("T2", "L7");
            const Grid& b = gridOf("T1", "L7");
            // The first id of the pair is the way from Terminal 2 to Terminal 1, the second the
            // way back. The hours become 21:30 to 15:30 in UTC, a range that wraps past midnight.
            auto p = walk(a.at(a.nx - 1, a.ny / 2), b.at(0, b.ny / 2), 12);
            for (int id : {p.first, p.second})
                v_.paths[static_cast<std::size_t>(id - 1)].schedules = {{utc(5, 30), utc(23, 30), allWeek(), 0}};
            customStep({p.first},
                       T("Take the link bridge to Terminal 1", "經連接橋前往一號客運大樓", "经连接桥前往一号航站楼",
                         "連絡橋を渡って第1ターミナルへ", "연결 통로를 따라 제1터미널로 가세요"));
            customStep({p.second},
                       T("Take the link bridge to Terminal 2", "經連接橋前往二號客運大樓", "经连接桥前往二号航站楼",
                         "連絡橋を渡って第2ターミナルへ", "연결 통로를 따라 제2터미널로 가세요"));
        }
        {
            const Grid& a = gridOf("T2", "L5");
            const Grid& b = gridOf("T1", "L5");
            walk(a.at(a.nx - 1, a.ny / 2), b.at(0, b.ny / 2), 1);
        }
        {
            const Grid& a = gridOf("T1", "L6");
            const Grid& b = gridOf("NSC", "L6");
            auto p = walk(a.at(static_cast<int>(a.nx * 0.6), 0), b.at(b.nx / 2, b.ny - 1), 12);
            customStep({p.first}, T("Cross the skybridge to the North Satellite Concourse", "經天橋前往北衛星客運廊",
                                    "经天桥前往北卫星廊", "スカイブリッジを渡って北サテライトへ",
                                    "스카이브리지를 건너 북측 위성 탑승동으로 가세요"));
        }
        // People mover between Terminal 1's gate level and the Midfield Concourse.
        apm(gridOf("T1", "L6"), gridOf("T1", "L6").nx - 1, gridOf("MFC", "L5"), 0);
        // Shuttle bus from the Midfield Concourse to the remote stands; it runs 06:00-01:00 local.
        {
            const Grid& a = gridOf("MFC", "L7");
            const Grid& b = gridOf("RMT", "G");
            // The stop lies 12 px outside the last corridor row, within the 20 px inset, so it is
            // still inside the building's rectangle.
            int sa = addNode(v_.floors[static_cast<std::size_t>(a.floor)].mapId, node(a.at(a.nx / 2, a.ny - 1)).x,
                             node(a.at(a.nx / 2, a.ny - 1)).y + 12);
            int sb = addNode(v_.floors[static_cast<std::size_t>(b.floor)].mapId, node(b.at(b.nx / 2, 0)).x,
                             node(b.at(b.nx / 2, 0)).y - 12);
            walk(a.at(a.nx / 2, a.ny - 1), sa);
            walk(b.at(b.nx / 2, 0), sb);
            // The road is taken as 1.6 times the straight line, while the ride time is a flat 420
            // s, or 480 s step-free.
            double d = metres(sa, sb) * 1.6;
            for (auto [s, e] : {std::pair<int, int>{sa, sb}, {sb, sa}}) {
                int id = addPath(11, s, e, d, 420, 480);
                // Fetched anew on each pass, since addPath may move the vector's contents.
                auto& p = v_.paths[static_cast<std::size_t>(id - 1)];
                p.outDoor = true;
                p.blueDotTimeout = 600;
                // In UTC this reads 22:00 to 17:00.
                p.schedules = {{utc(6, 0), utc(1, 0), allWeek(), 0}};
            }
            shuttleStops_ = {{a.floor, sa}, {b.floor, sb}};
        }
        {
            const Grid& a = gridOf("T1", "L1");
            const Grid& b = gridOf("GTC", "L1");
            walk(a.at(a.nx - 1, a.ny - 1), b.at(0, 0), 1);
            const Grid& c1 = gridOf("CP1", "L1");
            // The two car park links leave Terminal 1's bottom row a quarter and half of the way
            // along: columns 7 and 14 of 29.
            walk(a.at(a.nx / 4, a.ny - 1), c1.at(c1.nx / 2, 0), 1);
            const Grid& c2 = gridOf("CP2", "L1");
            walk(a.at(a.nx / 2, a.ny - 1), c2.at(c2.nx / 2, 0), 1);
            const Grid& c3 = gridOf("CP3", "L1");
            auto p = walk(c3.at(c3.nx - 1, c3.ny / 2), c1.at(0, c1.ny / 2), 1);
            v_.paths[static_cast<std::size_t>(p.first - 1)].outDoor = true;
            v_.paths[static_cast<std::size_t>(p.second - 1)].outDoor = true;
            customStep({p.first, p.second},
                       T("Walk along the covered footpath", "沿有蓋行人路前行", "沿有盖人行道前行",
                         "屋根付きの歩道を進んでください", "지붕이 있는 보행로를 따라 걸어가세요"));
            const Grid& c4 = gridOf("CP4", "L5");
            const Grid& t2 = gridOf("T2", "L5");
            walk(c4.at(c4.nx / 2, c4.ny - 1), t2.at(t2.nx / 2, 0), 1);
        }
        for (int k = 0; k < extraTerminals; ++k) {
            // Extra terminals form a chain that starts at Terminal 1 and leaves Terminal 2 out: T1
            // to T3, T3 to T4 and so on. Each pair is joined by a moving walkway on L1 and a
            // people mover on L6.
            std::string prev = k == 0 ? "T1" : "T" + std::to_string(k + 2);
            std::string cur = "T" + std::to_string(k + 3);
            const Grid& a = gridOf(prev, "L1");
            const Grid& b = gridOf(cur, "L1");
            walk(a.at(a.nx - 1, a.ny / 2), b.at(0, b.ny / 2), 12);
            apm(gridOf(prev, "L6"), gridOf(prev, "L6").nx / 2, gridOf(cur, "L6"), 0);
        }
    }
    std::vector<std::pair<int, int>> shuttleStops_, apmStations_;

    // Expects a to lie left of b, as the station offsets point towards each other. colA and colB
    // are grid columns on the middle row; a terminal in the chain receives at column 0 and departs
    // from its middle, so it gets two separate stations.
    void apm(const Grid& a, int colA, const Grid& b, int colB) {
        int na = a.at(colA, a.ny / 2), nb = b.at(colB, b.ny / 2);
        int sa = addNode(v_.floors[static_cast<std::size_t>(a.floor)].mapId, node(na).x + 10, node(na).y + 8);
        int sb = addNode(v_.floors[static_cast<std::size_t>(b.floor)].mapId, node(nb).x - 10, node(nb).y + 8);
        walk(na, sa);
        walk(nb, sb);
        // The track is 1.2 times the straight line. A ride costs a fixed 90 s plus the distance at
        // 12 m/s, so 600 m takes 140 s.
        double d = metres(sa, sb) * 1.2;
        for (auto [s, e] : {std::pair<int, int>{sa, sb}, {sb, sa}}) {
            int id = addPath(10, s, e, d, 90 + d / 12.0, 90 + d / 12.0);
            v_.paths[static_cast<std::size_t>(id - 1)].blueDotTimeout = 240;
        }
        apmStations_.push_back({a.floor, sa});
        apmStations_.push_back({b.floor, sb});
    }

    // ---- POIs, areas, markers --------------------------------------------------------------
    int addPoi(int fi, int nodeId, Texts name, std::vector<int> cats, double w, double h, double ox = 0,
               double oy = -8) {
        // nodeId is the network node the POI hangs on; ox and oy shift only its drawn position, by
        // default 8 px up. References into v_.pois are good only until the next call, so callers
        // finish with one POI before adding another.
        Poi p;
        p.id = static_cast<int>(v_.pois.size()) + 1;
        p.mapId = v_.floors[static_cast<std::size_t>(fi)].mapId;
        p.x = std::round((node(nodeId).x + ox) * 10) / 10;
        p.y = std::round((node(nodeId).y + oy) * 10) / 10;
        p.w = w;
        p.h = h;
        p.name = std::move(name);
        p.categories = std::move(cats);
        p.nodeIds = {nodeId};
        p.zoomMin = 0.25f;
        p.zoomMax = 4.0f;
        // Built from the first category, so the leaf must come first: {11, 1} gives
        // "markers/poi_11.png".
        p.markerImage = "markers/poi_" + std::to_string(p.categories.empty() ? 0 : p.categories.front()) + ".png";
        // Reads p.name because the parameter has been moved from by now. Gates replace this text
        // with their own.
        p.lastStep = T("You have arrived at " + p.name[0], "已到達" + p.name[1], "已到达" + p.name[2],
                       p.name[3] + "に到着しました", p.name[4] + "에 도착했습니다");
        v_.pois.push_back(std::move(p));
        return v_.pois.back().id;
    }

    std::vector<Schedule> shopHours() {
        // Two draws: opening at 6, 7 or 8 and closing at 21, 22 or 23, local time. Opening at 7
        // and closing at 22 gives 23:00 to 14:00 UTC on days 1 to 5, and an hour later opening
        // with a half-hour later closing on days 0 and 6. The last entry has no weekdays and
        // applies to date group 1 instead.
        int open = 6 + static_cast<int>(rng_.below(3)), close = 21 + static_cast<int>(rng_.below(3));
        return {{utc(open, 0), utc(close, 0), {1, 2, 3, 4, 5}, 0},
                {utc(open + 1, 0), utc(close, 30), {0, 6}, 0},
                {utc(9, 0), utc(18, 0), {}, 1}};
    }

    static std::string letters(int n) {
        std::string s;
        // Spreadsheet-style numbering without a zero digit, which is why one is subtracted at each
        // step: 0 is A, 25 is Z, 26 is AA and 27 is AB.
        do {
            s.insert(s.begin(), static_cast<char>('A' + n % 26));
            n = n / 26 - 1;
        } while (n >= 0);
        return s;
    }

    void addFloorContent(int fi) {
        // These references hold for the whole method: what follows adds POIs, areas and markers
        // but no floors, grids or buildings.
        const Grid& g = grids_[static_cast<std::size_t>(fi)];
        const Floor& f = v_.floors[static_cast<std::size_t>(fi)];
        const Building& b = v_.buildings[static_cast<std::size_t>(f.building)];
        const FloorSpec& fs = specOf_[static_cast<std::size_t>(fi)];
        codeInProgress_ = b.code;
        // Columns per 60 px, so the number of POIs stays about the same whatever the density. At
        // 30.7 px per column this is 2.
        int step = std::max(1, static_cast<int>(std::lround(60.0 / g.dx)));
        bool gateFloor = (b.kind == BuildingKind::Terminal && f.name == "L6") ||
                         (b.kind == BuildingKind::Concourse && fs.buildingDefault) ||
                         b.kind == BuildingKind::RemoteStand;
        bool shopFloor = (b.kind == BuildingKind::Terminal && (f.name == "L7" || f.name == "L8" || f.name == "L5")) ||
                         (b.kind == BuildingKind::Concourse) ||
                         (b.kind == BuildingKind::LandsideTerminal && f.name == "L6") ||
                         (b.kind == BuildingKind::Transport && f.name == "L1");

        if (fs.departures || (b.kind == BuildingKind::LandsideTerminal && f.name == "L7")) {
            // On a departures floor the rows stop short of the wall column. Terminal 1 at density
            // 1 uses columns 1, 3, 5, 7 and 9, rows A to E, so Terminal 2 carries on from F.
            int limit = fs.departures ? g.landCols - 1 : g.nx - 1;
            for (int i = 1; i < limit; i += step) {
                std::string row = letters(checkInRow_++);
                int id = addPoi(fi, g.at(i, 1),
                                T("Check-in Row " + row, row + "行登記櫃檯", row + "岛值机柜台",
                                  "チェックインカウンター " + row + "列", "체크인 카운터 " + row + "열"),
                                {11, 1}, 20, 14);
                v_.pois[static_cast<std::size_t>(id - 1)].externalId = "CHK_" + row;
            }
        }
        if (gateFloor) {
            // Numbers run along the top row and then the bottom one. With 29 columns and a stride
            // of 3 that is nine gates a side, 1 to 9 and 10 to 18 on Terminal 1's L6.
            for (int j : {0, g.ny - 1})
                for (int i = 1; i + 1 < g.nx; i += step + 1) {
                    if (!(b.kind == BuildingKind::RemoteStand || !g.landsideCol(i))) continue;
                    std::string n = std::to_string(gateNumber_++);
                    int id = addPoi(fi, g.at(i, j),
                                    T("Gate " + n, n + "號登機閘口", n + "号登机口", n + "番ゲート", n + "번 게이트"),
                                    {2}, 16, 10, 0, j == 0 ? -12 : 12);
                    auto& p = v_.pois[static_cast<std::size_t>(id - 1)];
                    p.externalId = "GATE_" + n;
                    p.zIndex = 5;
                    p.image = "details/gate.png";
                    p.lastStep =
                        T("Gate " + n + " is right in front of you", n + "號登機閘口就在前方", n + "号登机口就在前方",
                          n + "番ゲートは目の前です", n + "번 게이트가 바로 앞에 있습니다");
                }
        }
        if (shopFloor) {
            const auto& cat = brandCatalogue();
            // One row below the middle if there are more than four rows, which keeps shops off the
            // moving walkway and the information counter: row 5 of 9.
            int j = g.ny / 2 + (g.ny > 4 ? 1 : 0);
            for (int i = 1; i + 1 < g.nx; i += step) {
                if (fs.departures && g.landsideCol(i) && i > 2) continue; // the check-in hall keeps its floor clear
                // This draw is followed by the two in shopHours, so each shop consumes three
                // numbers in a fixed order.
                int bi = static_cast<int>(rng_.below(static_cast<std::uint32_t>(cat.size())));
                const auto& br = cat[static_cast<std::size_t>(bi)];
                int id = addPoi(fi, g.at(i, j), br.name, {br.category, br.dining ? 4 : 3}, 18, 12, 0, 10);
                auto& p = v_.pois[static_cast<std::size_t>(id - 1)];
                p.brandId = bi + 1;
                p.schedules = shopHours();
                p.image = "details/brand_" + std::to_string(bi + 1) + ".png";
                // The column number is enough to make this unique, since a floor has a single row
                // of shops.
                p.externalId = b.code + "_" + f.name + "_SHOP_" + std::to_string(i);
                shopPois_.push_back(id);
            }
        }
        if (b.kind == BuildingKind::Terminal && f.name == "L8") {
            const Texts names[] = {
                T("Horizon Lounge", "地平線貴賓室", "地平线贵宾室", "ホライズン・ラウンジ", "호라이즌 라운지"),
                T("Harbour View Lounge", "海景貴賓室", "海景贵宾室", "ハーバービュー・ラウンジ", "하버뷰 라운지"),
                T("Pacific Club", "太平洋會所", "太平洋会所", "パシフィック・クラブ", "퍼시픽 클럽")};
            for (int k = 0; k < 3; ++k) {
                // Spreads the three lounges from column 2 to the last but one: 2, 14 and 27 of 29.
                int id = addPoi(fi, g.at(2 + k * (g.nx - 4) / 2, 0), names[k], {54, 5}, 30, 14, 0, -14);
                v_.pois[static_cast<std::size_t>(id - 1)].schedules = {{utc(5, 30), utc(0, 30), allWeek(), 0}};
            }
        }
        // Toilets on every floor, an information desk on the main levels.
        addPoi(fi, g.at(g.nx / 3, g.ny - 1), T("Toilets", "洗手間", "洗手间", "トイレ", "화장실"), {51, 5}, 10, 8, 0,
               10);
        addPoi(fi, g.at(2 * g.nx / 3, 0), T("Toilets", "洗手間", "洗手间", "トイレ", "화장실"), {51, 5}, 10, 8, 0, -10);
        if (fs.departures || fs.arrivals || fs.buildingDefault) {
            // On the floors split by the wall the counter stands in the middle of the landside
            // part, column 6 when landCols is 12; elsewhere it is in the centre.
            int col = fs.departures || fs.arrivals ? std::max(0, g.landCols / 2) : g.nx / 2;
            int id = addPoi(fi, g.at(col, g.ny / 2),
                            T("Information Counter", "詢問處", "问讯处", "インフォメーション", "안내 데스크"), {53, 5},
                            12, 12, 0, 0);
            // The second entry has no weekdays and gives shorter hours for date group 2, the
            // maintenance nights.
            v_.pois[static_cast<std::size_t>(id - 1)].schedules = {{utc(6, 0), utc(0, 0), allWeek(), 0},
                                                                   {utc(8, 0), utc(20, 0), {}, 2}};
        }
        if (b.kind == BuildingKind::Transport && f.name == "L1") {
            addPoi(fi, g.at(1, g.ny / 2), T("Rail Station", "鐵路站", "铁路站", "鉄道駅", "철도역"), {61, 6}, 40, 20, 0,
                   0);
            addPoi(fi, g.at(g.nx - 2, 1), T("Bus Terminus", "巴士總站", "公交总站", "バスターミナル", "버스 터미널"),
                   {63, 6}, 30, 16);
            addPoi(fi, g.at(g.nx - 2, g.ny - 2), T("Taxi Stand", "的士站", "出租车站", "タクシー乗り場", "택시 승강장"),
                   {63, 6}, 20, 12);
        }
        if (fs.arrivals) {
            // One column inside the airside part, next to the immigration column.
            addPoi(fi, g.at(g.landCols + 1, g.ny / 2),
                   T("Baggage Reclaim", "行李認領大堂", "行李提取大厅", "手荷物受取所", "수하물 수취대"), {7}, 30, 20,
                   0, 0);
            addPoi(fi, g.at(1, 1), T("Meeters and Greeters Hall", "接機大堂", "接机大厅", "到着ロビー", "환영 홀"), {8},
                   24, 14);
        }
        addFloorAreas(fi);
        addFloorMarkers(fi);
    }

    void addControlAndLiftPois() {
        for (const auto& c : controlSites_) addPoi(c.floor, c.node, c.name, {7}, 14, 10, 0, 0);
        for (const auto& [fi, n] : liftNodes_) {
            const Floor& f = v_.floors[static_cast<std::size_t>(fi)];
            const Building& b = v_.buildings[static_cast<std::size_t>(f.building)];
            // On a car park's main floor the lift becomes the named lobby and takes category 62,
            // which is flagged as a starting point. Its other floors get an ordinary lift.
            if (b.kind == BuildingKind::CarPark && f.buildingDefault)
                addPoi(fi, n,
                       T(b.name[0] + " Lift Lobby", b.name[1] + "升降機大堂", b.name[2] + "电梯厅",
                         b.name[3] + "エレベーターホール", b.name[4] + " 엘리베이터 로비"),
                       {62, 6}, 12, 12, 0, 0);
            else
                addPoi(fi, n, T("Lift", "升降機", "电梯", "エレベーター", "엘리베이터"), {52, 5}, 8, 8, 0, 0);
        }
        for (const auto& [fi, n] : apmStations_)
            addPoi(fi, n, T("People Mover Station", "旅客捷運站", "旅客捷运站", "旅客輸送システム駅", "셔틀 트레인 역"),
                   {7}, 20, 10, 0, 0);
        for (const auto& [fi, n] : shuttleStops_)
            addPoi(fi, n, T("Shuttle Bus Stop", "穿梭巴士站", "穿梭巴士站", "シャトルバス乗り場", "셔틀버스 정류장"),
                   {63, 6}, 16, 10, 0, 0);
    }

    static std::vector<std::array<int, 2>> rectPoly(const Rect& r) {
        int x0 = static_cast<int>(r.x0), y0 = static_cast<int>(r.y0), x1 = static_cast<int>(r.x1),
            y1 = static_cast<int>(r.y1);
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    }

    void addFloorAreas(int fi) {
        const Grid& g = grids_[static_cast<std::size_t>(fi)];
        const Floor& f = v_.floors[static_cast<std::size_t>(fi)];
        const Building& b = v_.buildings[static_cast<std::size_t>(f.building)];
        Area a;
        // Taken before any sub-area is made, so a floor's own id is lower than those of its parts.
        a.id = areaId_++;
        a.mapId = f.mapId;
        a.name = b.name;
        a.externalId = b.code + "_" + f.name;
        a.polygon = b.outline;
        a.kind = 0;
        const Rect& r = b.rect;
        // Middle of the gap between the last landside and first airside column, so neither column
        // sits on the border. It is used only when the floor has both sides.
        double cutX = g.x0 + (g.landCols - 0.5) * g.dx;
        auto side = [&](bool air, Rect rr) {
            Area s;
            s.id = areaId_++;
            s.mapId = f.mapId;
            s.restricted = air;
            s.kind = air ? 2 : 1;
            s.externalId = b.code + "_" + f.name + (air ? "_AIRSIDE" : "_LANDSIDE");
            s.name = air ? T(b.name[0] + " Restricted Area", b.name[1] + "禁區", b.name[2] + "隔离区",
                             b.name[3] + " 制限エリア", b.name[4] + " 보안 구역")
                         : T(b.name[0] + " Public Area", b.name[1] + "公眾地方", b.name[2] + "公共区域",
                             b.name[3] + " 一般エリア", b.name[4] + " 일반 구역");
            s.polygon = rectPoly(rr);
            return s;
        };
        if (g.landCols <= 0)
            a.subAreas.push_back(side(true, r));
        else if (g.landCols >= g.nx)
            a.subAreas.push_back(side(false, r));
        else {
            a.subAreas.push_back(side(false, {r.x0, r.y0, cutX, r.y1}));
            a.subAreas.push_back(side(true, {cutX, r.y0, r.x1, r.y1}));
        }
        // Halls come on top of the two side areas and overlap both, since they cover the strip the
        // border runs through.
        for (const auto& h : controlHalls_) {
            if (h.floor != fi) continue;
            Area hall;
            hall.id = areaId_++;
            hall.mapId = f.mapId;
            hall.restricted = true;
            hall.kind = 3;
            hall.externalId = h.prefix;
            hall.name = h.departures
                            ? T("Departure Control Hall", "離境檢查大堂", "出境检查大厅", "出国審査場", "출국 심사장")
                            : T("Arrival Control Hall", "入境檢查大堂", "入境检查大厅", "入国審査場", "입국 심사장");
            hall.polygon = rectPoly(h.rect);
            // Splits the hall at half height into the two parts whose ids match the queue keys on
            // the immigration paths.
            double ym = (h.rect.y0 + h.rect.y1) / 2;
            for (int k = 0; k < 2; ++k) {
                Area q;
                q.id = areaId_++;
                q.mapId = f.mapId;
                q.restricted = true;
                q.kind = 3;
                q.externalId = h.prefix + (k == 0 ? "@North" : "@South");
                q.name = k == 0 ? T("North", "北", "北", "北", "북") : T("South", "南", "南", "南", "남");
                q.polygon = rectPoly(k == 0 ? Rect{h.rect.x0, h.rect.y0, h.rect.x1, ym}
                                            : Rect{h.rect.x0, ym, h.rect.x1, h.rect.y1});
                hall.subAreas.push_back(q);
            }
            a.subAreas.push_back(hall);
        }
        v_.areas.push_back(std::move(a));
    }

    void addFloorMarkers(int fi) {
        const Floor& f = v_.floors[static_cast<std::size_t>(fi)];
        const Building& b = v_.buildings[static_cast<std::size_t>(f.building)];
        Marker m;
        m.id = markerId_++;
        m.mapId = f.mapId;
        m.x = (b.rect.x0 + b.rect.x1) / 2;
        m.y = b.rect.y0 + 10;
        m.content = {b.name[0] + " " + f.name, b.name[1] + " " + f.name, b.name[2] + " " + f.name,
                     b.name[3] + " " + f.name, b.name[4] + " " + f.name};
        m.zoomMin = 0.1f;
        m.zoomMax = 1.0f;
        m.zIndex = 1;
        v_.markers.push_back(m);
        if (b.kind == BuildingKind::Terminal || b.kind == BuildingKind::Concourse) {
            Marker img;
            img.id = markerId_++;
            img.mapId = f.mapId;
            img.x = b.rect.x1 - 30;
            img.y = (b.rect.y0 + b.rect.y1) / 2;
            // Must follow the language order of T, as the index picks the slot in images.
            const char* codes[] = {"en", "zh-hk", "zh-cn", "jp", "ko"};
            for (int l = 0; l < 5; ++l)
                img.images[static_cast<std::size_t>(l)] =
                    "markers/wayfinding_" + b.code + "_" + std::string(codes[l]) + ".png";
            img.responsive = true;
            img.zoomMin = 0.5f;
            img.zoomMax = 4.0f;
            img.zIndex = 2;
            v_.markers.push_back(img);
        }
    }

    void addDevices() {
        int id = 1;
        for (std::size_t fi = 0; fi < v_.floors.size(); ++fi) {
            const Grid& g = grids_[fi];
            const Floor& f = v_.floors[fi];
            // Keeps beacons about 45 px apart at any density: each column at 30.7 px spacing,
            // every third at 15 px.
            int si = std::max(1, static_cast<int>(std::lround(45.0 / g.dx)));
            int sj = std::max(1, static_cast<int>(std::lround(45.0 / g.dy)));
            int k = 0;
            for (int j = 0; j < g.ny; j += sj)
                for (int i = 0; i < g.nx; i += si) {
                    const Node& n = node(g.at(i, j));
                    Device d;
                    d.id = id++;
                    d.mapId = f.mapId;
                    // Floor index plus one; addPromotions computes the same number to address the
                    // beacons of a shop's floor.
                    d.groupId = static_cast<int>(fi) + 1;
                    d.typeId = 1 + static_cast<int>(rng_.below(2));
                    // Hundreds give the building, counted from 1, and the remainder the level: 107
                    // for Terminal 1 L7, 405 for Terminal 2 L5. This needs levels below 100.
                    d.major = 100 * (f.building + 1) + f.level;
                    d.status = 1;
                    d.x = n.x + 3;
                    d.y = n.y - 3;
                    char name[64];
                    // The running number restarts on each floor, so it takes the building code and
                    // floor name to make the name unique.
                    std::snprintf(name, sizeof name, "B-%s-%s-%04d",
                                  v_.buildings[static_cast<std::size_t>(f.building)].code.c_str(), f.name.c_str(), ++k);
                    d.name = name;
                    v_.devices.push_back(d);
                }
        }
    }

    void addPromotions() {
        int id = 1;
        const auto& cat = brandCatalogue();
        for (std::size_t k = 0; k < shopPois_.size(); k += 3) {
            const Poi& p = v_.pois[static_cast<std::size_t>(shopPois_[k] - 1)];
            const Texts& bn = cat[static_cast<std::size_t>(p.brandId - 1)].name;
            Promotion pr;
            pr.id = id++;
            pr.type = 2;
            const Floor* f = v_.floorById(p.mapId);
            // The distance from the start of the floor vector is the floor index; plus one it is
            // the device group. A map id that matches no floor yields 0.
            pr.deviceGroupId = f ? static_cast<int>(f - v_.floors.data()) + 1 : 0;
            pr.referenceIds = {p.id};
            // One of 10, 15, 20 or 25 percent.
            int pct = 10 + 5 * static_cast<int>(rng_.below(4));
            std::string s = std::to_string(pct);
            // Chinese discounts name the share paid: 15% off is 85折, 20% off is 8折.
            int paid = 100 - pct;
            std::string zhe = std::to_string(paid % 10 == 0 ? paid / 10 : paid) + "折";
            pr.message =
                T(s + "% off at " + bn[0] + " today", bn[1] + "今日" + zhe + "優惠", bn[2] + "今日" + zhe + "优惠",
                  bn[3] + "で本日" + s + "%オフ", bn[4] + " 오늘 " + s + "% 할인");
            pr.detail =
                T("Show your boarding pass at " + bn[0] + " to save " + s + "% on your purchase.",
                  "於" + bn[1] + "出示登機證即享" + s + "%折扣。", "在" + bn[2] + "出示登机牌即享" + s + "%折扣。",
                  bn[3] + "で搭乗券をご提示いただくと" + s + "%割引になります。",
                  bn[4] + "에서 탑승권을 제시하시면 " + s + "% 할인해 드립니다.");
            pr.pinImage = "promotions/pin_" + std::to_string(p.brandId) + ".png";
            pr.bannerIcon = "promotions/banner_" + std::to_string(p.brandId) + ".png";
            pr.activeRadius = 30;
            pr.schedules = {{utc(8, 0), utc(22, 0), allWeek(), 0}};
            v_.promotions.push_back(pr);
        }
    }

    void addImages(Floor& f) {
        // The tile version follows the floor's content, so changed geometry invalidates cached tiles.
        std::uint64_t h = 1469598103934665603ull;
        // An FNV-1a style step, exclusive-or first and then multiply, applied to whole 64-bit
        // values. The result depends on order, so nodes and POIs have to be visited in the same
        // sequence on each run.
        auto mix = [&](std::uint64_t x) {
            h ^= x;
            h *= 1099511628211ull;
        };
        for (const auto& n : v_.nodes)
            if (n.mapId == f.mapId) {
                // Coordinates are kept to a tenth of a pixel, so scaling by ten retains that digit
                // in the integer.
                mix(static_cast<std::uint64_t>(n.x * 10));
                mix(static_cast<std::uint64_t>(n.y * 10));
            }
        // POIs count by id alone, so a new name or icon leaves the version as it was.
        for (const auto& p : v_.pois)
            if (p.mapId == f.mapId) mix(static_cast<std::uint64_t>(p.id));
        char ver[24];
        // Folds the upper half of the hash into the lower, giving "v" and eight hex digits.
        std::snprintf(ver, sizeof ver, "v%08x", static_cast<unsigned>(h ^ (h >> 32)));
        f.images.clear();
        const double thresholds[] = {0.5, 0.25, 0.0};
        // Each level halves the size of the one before: 2048 by 1536, 1024 by 768, then 512 by 384
        // for a map without extra terminals. The thresholds fall to 0.0 at the smallest.
        for (int z = 0; z < 3; ++z) f.images.push_back({v_.width >> z, v_.height >> z, z, thresholds[z], ver});
    }

public:
    // Corridor nodes only (they are nearly all of the network), without building anything.
    std::size_t estimateNodes(double density, int extra) {
        std::size_t n = 0;
        for (const auto& s : buildingSpecs(extra)) {
            // Repeats the column and row arithmetic of makeGrid and has to be changed along with
            // it, or the density search aims at the wrong count. The minimum of 3 by 3 nodes a
            // floor also means the result is never zero.
            double sp = kBaseSpacing / density;
            std::size_t nx =
                static_cast<std::size_t>(std::max(3, static_cast<int>((s.rect.width() - 2 * kInset) / sp) + 1));
            std::size_t ny =
                static_cast<std::size_t>(std::max(3, static_cast<int>((s.rect.height() - 2 * kInset) / sp) + 1));
            n += nx * ny * s.floors.size();
        }
        return n;
    }
};

} // namespace

// A target of zero or less gives the plain airport at density 1 with no extra terminals. Otherwise
// the count reached is close to the target but not exact, because rows and columns are whole
// numbers and connectors, stations and control nodes are not estimated.
Venue generateAirport(const GeneratorOptions& options) {
    int extra = 0;
    double density = 1.0;
    if (options.targetNodes > 0) {
        // Below 50000 nodes the corridors just get denser. From there one terminal is added, plus
        // one for each full 200000: 50000 gives 1 and 400000 gives 3.
        extra = options.targetNodes >= 50000 ? static_cast<int>(1 + options.targetNodes / 200000) : 0;
        // Node count grows with the square of the corridor density; a few steps settle it.
        Builder probe(options);
        for (int it = 0; it < 6; ++it) {
            double nodes = static_cast<double>(probe.estimateNodes(density, extra));
            // If the estimate is 10000 and the target 40000, the ratio is 4 and the density
            // doubles. Rounding to whole columns shifts the result a little, so the step is
            // repeated.
            density *= std::sqrt(static_cast<double>(options.targetNodes) / nodes);
        }
    }
    Builder b(options);
    Venue v = b.build(density, extra);
    return v;
}

} // namespace VenueGen
