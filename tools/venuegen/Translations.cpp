/*
 * Holds the interface texts in five languages and turns them into one JSON document. The table is
 * built and sorted on its first use and then shared read-only for the rest of the run, as is the
 * short list of language codes. Position ties the two together: the text at index l of an entry
 * belongs to the code at index l, and translationsJson walks both with the same index. It makes
 * one pass over the whole table per language, so the output is grouped by language first and by
 * key second.
 */
#include "Translations.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>

namespace VenueGen {

// The order fixes what the index of a text means: 0 is en, 1 zh-hk, 2 zh-cn, 3 jp and 4 ko.
// Reordering the codes without reordering the texts of each entry would file texts under the wrong
// language with no compile error, since both are plain strings. A sixth language needs a new array
// size here, in interfaceTexts and in the header, and one more text in each entry. The codes
// become object names in the output, so they must be unique.
const std::array<const char*, 5>& interfaceLanguageCodes() {
    static const std::array<const char*, 5> codes = {"en", "zh-hk", "zh-cn", "jp", "ko"};
    return codes;
}

// Returns the table sorted by key. Placeholders are plain %s without positions, so arguments are
// filled in from left to right in each language, and a translation has to keep both their number
// and their order. KESTRAMAP_NAV_STEP_LIFT_UP_TO takes one, VELM_CLI_ROUTES three (from, to,
// count) and VELM_CLI_SIM_FAULT nine. Where a language would rather put the count first, the
// sentence has to be reworded, as the arguments cannot move. Numbers must be passed as text too,
// because no entry uses %d.
const std::vector<std::pair<std::string, std::array<std::string, 5>>>& interfaceTexts() {
    // The lambda runs once, on the first call. C++ makes the initialisation of a local static
    // thread-safe, so concurrent first callers wait for the finished, sorted table. Building in a
    // lambda lets v be filled and sorted while t itself is const, so the order cannot be disturbed
    // later through the returned reference.
    static const std::vector<std::pair<std::string, std::array<std::string, 5>>> t = [] {
        // Entries may be added anywhere, since the sort below settles the order. Each needs
        // exactly five texts: a sixth does not compile, but with four the last string is silently
        // left empty and translationsJson writes it as an empty text. Some counts come as pairs,
        // such as VELM_CLI_POI_COUNT_ONE and VELM_CLI_POI_COUNT: the _ONE text has the 1 written
        // in and takes one argument fewer, so the caller must pick the key and pass the arguments
        // to match.
        std::vector<std::pair<std::string, std::array<std::string, 5>>> v = {
            {"AR_CALIBRATING_WARNING",
             {"Walk a few steps straight ahead to calibrate the compass", "請向前直行數步以校準指南針",
              "请向前直行几步以校准指南针", "コンパスを調整するため、まっすぐ数歩歩いてください",
              "나침반을 보정하려면 앞으로 몇 걸음 걸어가세요"}},
            {"KESTRAMAP_ERROR_WRONG_DIRECTION",
             {"You are going the wrong way", "你正走錯方向", "您走错方向了", "逆方向に進んでいます",
              "잘못된 방향으로 가고 있습니다"}},
            {"KESTRAMAP_LOADING", {"Loading...", "載入中...", "加载中...", "読み込み中...", "불러오는 중..."}},
            {"KESTRAMAP_METER", {"m", "米", "米", "m", "m"}},
            {"KESTRAMAP_NAV_ARRIVED_DEST",
             {"You have arrived at your destination", "你已到達目的地", "您已到达目的地", "目的地に到着しました",
              "목적지에 도착했습니다"}},
            {"KESTRAMAP_NAV_BLOCKER_MSG_CUSTOM_WARNING",
             {"Please declare any dutiable goods at customs", "請於海關申報應課稅品", "请在海关申报应税物品",
              "課税対象品は税関で申告してください", "과세 대상 물품은 세관에 신고해 주세요"}},
            {"KESTRAMAP_NAV_BLOCKER_MSG_IMMIGRATION_CHECK_NO_PHONE",
             {"Please do not use your phone at the immigration counter", "請勿於出入境櫃檯使用手機",
              "请勿在出入境柜台使用手机", "審査カウンターでは携帯電話をご使用にならないでください",
              "출입국 심사대에서는 휴대전화를 사용하지 마세요"}},
            {"KESTRAMAP_NAV_BLOCKER_MSG_SECURITY_WARNING",
             {"Please have your boarding pass ready and remove liquids from your bag",
              "請準備好登機證，並從行李中取出液體", "请准备好登机牌，并从行李中取出液体",
              "搭乗券をご用意のうえ、液体物をかばんから出してください",
              "탑승권을 준비하시고 가방에서 액체류를 꺼내 주세요"}},
            {"KESTRAMAP_NAV_BYPASS_DEST",
             {"You have passed your destination", "你已經過目的地", "您已经过目的地", "目的地を通り過ぎました",
              "목적지를 지나쳤습니다"}},
            {"KESTRAMAP_NAV_STEP_ARR_IMMIGRATION_CHECK",
             {"Proceed to arrival immigration", "請前往入境檢查", "请前往入境检查", "入国審査へお進みください",
              "입국 심사대로 가세요"}},
            {"KESTRAMAP_NAV_STEP_CUSTOM_CHECK",
             {"Proceed to customs", "請前往海關", "请前往海关", "税関へお進みください", "세관으로 가세요"}},
            {"KESTRAMAP_NAV_STEP_ESCALATOR_DOWN_TO",
             {"Take the escalator down to %s", "乘扶手電梯落%s", "乘自动扶梯下到%s",
              "エスカレーターで%sへ下りてください", "에스컬레이터를 타고 %s로 내려가세요"}},
            {"KESTRAMAP_NAV_STEP_ESCALATOR_UP_TO",
             {"Take the escalator up to %s", "乘扶手電梯上%s", "乘自动扶梯上到%s",
              "エスカレーターで%sへ上がってください", "에스컬레이터를 타고 %s로 올라가세요"}},
            {"KESTRAMAP_NAV_STEP_IMMIGRATION_CHECK",
             {"Proceed to departure immigration", "請前往離境檢查", "请前往出境检查", "出国審査へお進みください",
              "출국 심사대로 가세요"}},
            {"KESTRAMAP_NAV_STEP_LIFT_DOWN_TO",
             {"Take the lift down to %s", "乘升降機落%s", "乘电梯下到%s", "エレベーターで%sへ下りてください",
              "엘리베이터를 타고 %s로 내려가세요"}},
            {"KESTRAMAP_NAV_STEP_LIFT_UP_TO",
             {"Take the lift up to %s", "乘升降機上%s", "乘电梯上到%s", "エレベーターで%sへ上がってください",
              "엘리베이터를 타고 %s로 올라가세요"}},
            {"KESTRAMAP_NAV_STEP_MSG_STRAIGHT",
             {"Go straight ahead", "向前直行", "向前直行", "まっすぐ進んでください", "직진하세요"}},
            {"KESTRAMAP_NAV_STEP_MSG_TURN_LEFT",
             {"Turn left", "向左轉", "向左转", "左に曲がってください", "왼쪽으로 도세요"}},
            {"KESTRAMAP_NAV_STEP_MSG_TURN_RIGHT",
             {"Turn right", "向右轉", "向右转", "右に曲がってください", "오른쪽으로 도세요"}},
            {"KESTRAMAP_NAV_STEP_SECURITY_CHECK",
             {"Proceed to the security check", "請前往保安檢查", "请前往安全检查", "保安検査へお進みください",
              "보안 검색대로 가세요"}},
            {"KESTRAMAP_NAV_STEP_STAIRCASE_DOWN_TO",
             {"Take the stairs down to %s", "行樓梯落%s", "走楼梯下到%s", "階段で%sへ下りてください",
              "계단으로 %s로 내려가세요"}},
            {"KESTRAMAP_NAV_STEP_STAIRCASE_UP_TO",
             {"Take the stairs up to %s", "行樓梯上%s", "走楼梯上到%s", "階段で%sへ上がってください",
              "계단으로 %s로 올라가세요"}},
            {"KESTRAMAP_NAV_STEP_TAKING_SHUTTLE",
             {"Take the shuttle bus", "請乘搭穿梭巴士", "请乘坐穿梭巴士", "シャトルバスにご乗車ください",
              "셔틀버스를 타세요"}},
            {"KESTRAMAP_NAV_TAKING_APM",
             {"Take the people mover", "請乘搭旅客捷運系統", "请乘坐旅客捷运系统", "旅客輸送システムにご乗車ください",
              "셔틀 트레인을 타세요"}},
            {"KESTRAMAP_NAV_TAKING_ESCALATOR",
             {"Escalator ahead", "前方扶手電梯", "前方自动扶梯", "この先エスカレーター", "앞쪽 에스컬레이터"}},
            {"KESTRAMAP_NAV_TAKING_LIFT",
             {"Lift ahead", "前方升降機", "前方电梯", "この先エレベーター", "앞쪽 엘리베이터"}},
            {"KESTRAMAP_NAV_TAKING_SHUTTLE_BUS",
             {"Shuttle bus ahead", "前方穿梭巴士站", "前方穿梭巴士站", "この先シャトルバス乗り場",
              "앞쪽 셔틀버스 정류장"}},
            {"KESTRAMAP_NAV_TAKING_STAIR", {"Stairs ahead", "前方樓梯", "前方楼梯", "この先階段", "앞쪽 계단"}},
            {"KESTRAMAP_NAV_TARGET_FLOOR_NAME_TTS", {"level %s", "%s樓", "%s楼", "%s階", "%s층"}},
            {"KESTRAMAP_SWITCH_FLOOR_CONTINUE", {"Continue on %s", "於%s繼續", "在%s继续", "%sで続行", "%s에서 계속"}},
            {"KESTRA_AR_BOARDING_NOW", {"Boarding now", "正在登機", "正在登机", "搭乗中", "탑승 중"}},
            {"KESTRA_AR_BOARDING_SOON", {"Boarding soon", "即將登機", "即将登机", "まもなく搭乗", "곧 탑승"}},
            {"KESTRA_AR_FINAL_CALL", {"Final call", "最後召集", "最后召集", "最終案内", "최종 탑승 안내"}},
            {"KESTRA_AR_FLIGHT_INFO", {"Flight", "航班", "航班", "便名", "항공편"}},
            {"KESTRA_AR_GATE", {"Gate", "閘口", "登机口", "ゲート", "게이트"}},
            {"KESTRA_JUNCTION_MESSAGE",
             {"Junction ahead", "前方分岔路口", "前方岔路口", "この先分岐点", "앞쪽 갈림길"}},
            {"KESTRA_NAV_DIRECTION_LEFT", {"Left", "左", "左", "左", "왼쪽"}},
            {"KESTRA_NAV_DIRECTION_RIGHT", {"Right", "右", "右", "右", "오른쪽"}},
            // The `velm` tool's own lines.
            {"VELM_CLI_ARRIVED",
             {"arrived at the destination", "已到達目的地", "已到达目的地", "目的地に到着", "목적지 도착"}},
            {"VELM_CLI_ENTERED_LIFT",
             {"entered the lift", "已進入升降機", "已进入电梯", "エレベーターに乗車", "엘리베이터 탑승"}},
            {"VELM_CLI_GUIDANCE_RESUMES",
             {"guidance resumes (10 s after passing the destination)", "導航恢復（經過目的地 10 秒後）",
              "导航恢复（经过目的地 10 秒后）", "案内を再開（目的地通過の10秒後）", "안내 재개 (목적지 통과 10초 후)"}},
            {"VELM_CLI_NAVIGATION_STARTED",
             {"navigation started", "開始導航", "开始导航", "ナビゲーション開始", "길안내 시작"}},
            {"VELM_CLI_NEXT_TRANSIT",
             {"next transit: %s", "下一段交通：%s", "下一段交通：%s", "次の乗り物：%s", "다음 이동수단: %s"}},
            {"VELM_CLI_NO_TRANSIT",
             {"next transit: none on this stretch", "下一段交通：此段沒有", "下一段交通：此段没有",
              "次の乗り物：この区間はなし", "다음 이동수단: 이 구간에는 없음"}},
            {"VELM_CLI_PASSED",
             {"passed the destination", "已經過目的地", "已经过目的地", "目的地を通過", "목적지 통과"}},
            {"VELM_CLI_PROMOTION_AT",
             {"promotion at %s", "%s 的推廣優惠", "%s 的促销优惠", "%s のキャンペーン", "%s 프로모션"}},
            {"VELM_CLI_REROUTED", {"re-routed", "已重新規劃路線", "已重新规划路线", "ルートを再検索", "경로 재탐색"}},
            {"VELM_CLI_REROUTE_FLOOR_CHANGE",
             {"(changed floor)", "（已轉換樓層）", "（已换楼层）", "（階を移動）", "(층 이동)"}},
            {"VELM_CLI_REROUTE_OFF_ROUTE",
             {"(off the route)", "（偏離路線）", "（偏离路线）", "（ルートから外れた）", "(경로 이탈)"}},
            {"VELM_CLI_REROUTE_TRANSIT_END",
             {"(after the transit)", "（乘搭完畢後）", "（乘坐完毕后）", "（乗り物を降りた後）", "(이동수단 하차 후)"}},
            {"VELM_CLI_SPOKEN", {"(spoken)", "（語音）", "（语音）", "（音声）", "(음성)"}},
            {"VELM_CLI_TO_GO", {"%s to go", "尚餘 %s", "还剩 %s", "残り %s", "남은 %s"}},
            {"VELM_CLI_KIND_WALK", {"walk", "步行", "步行", "徒歩", "도보"}},
            {"VELM_CLI_KIND_ESCALATOR_UP",
             {"escalator up", "扶手電梯上", "自动扶梯上", "上りエスカレーター", "에스컬레이터 위로"}},
            {"VELM_CLI_KIND_ESCALATOR_DOWN",
             {"escalator down", "扶手電梯落", "自动扶梯下", "下りエスカレーター", "에스컬레이터 아래로"}},
            {"VELM_CLI_KIND_STAIRS_UP", {"stairs up", "樓梯上", "楼梯上", "上り階段", "계단 위로"}},
            {"VELM_CLI_KIND_STAIRS_DOWN", {"stairs down", "樓梯落", "楼梯下", "下り階段", "계단 아래로"}},
            {"VELM_CLI_KIND_LIFT_UP", {"lift up", "升降機上", "电梯上", "上りエレベーター", "엘리베이터 위로"}},
            {"VELM_CLI_KIND_LIFT_DOWN", {"lift down", "升降機落", "电梯下", "下りエレベーター", "엘리베이터 아래로"}},
            {"VELM_CLI_KIND_DEPARTURE_IMMIGRATION",
             {"departure immigration", "離境檢查", "出境检查", "出国審査", "출국 심사"}},
            {"VELM_CLI_KIND_PEOPLE_MOVER",
             {"people mover", "旅客捷運系統", "旅客捷运系统", "旅客輸送システム", "셔틀 트레인"}},
            {"VELM_CLI_KIND_SHUTTLE_BUS", {"shuttle bus", "穿梭巴士", "穿梭巴士", "シャトルバス", "셔틀버스"}},
            {"VELM_CLI_KIND_SECURITY_CHECK", {"security check", "保安檢查", "安全检查", "保安検査", "보안 검색"}},
            {"VELM_CLI_KIND_CUSTOMS", {"customs", "海關", "海关", "税関", "세관"}},
            {"VELM_CLI_KIND_ARRIVAL_IMMIGRATION",
             {"arrival immigration", "入境檢查", "入境检查", "入国審査", "입국 심사"}},
            {"VELM_CLI_KIND_PASSAGE", {"passage", "通道", "通道", "通路", "통로"}},
            {"VELM_CLI_TO_FLOOR", {"%s to %s", "%s往%s", "%s到%s", "%s（%sへ）", "%s (%s행)"}},
            {"VELM_CLI_THEN", {"%s, then %s", "%s，然後%s", "%s，然后%s", "%s、その後%s", "%s, 그다음 %s"}},
            {"VELM_CLI_ROUTES_ONE",
             {"from %s to %s: 1 route", "由%s往%s：1 條路線", "从%s到%s：1 条路线", "%sから%sへ：1 ルート",
              "%s에서 %s까지: 경로 1개"}},
            {"VELM_CLI_ROUTES",
             {"from %s to %s: %s routes", "由%s往%s：%s 條路線", "从%s到%s：%s 条路线", "%sから%sへ：%s ルート",
              "%s에서 %s까지: 경로 %s개"}},
            {"VELM_CLI_STEP_FREE", {"(step-free)", "（無障礙）", "（无障碍）", "（段差なし）", "(무장애)"}},
            {"VELM_CLI_ROUTE_NUMBER", {"route %s", "路線 %s", "路线 %s", "ルート %s", "경로 %s"}},
            {"VELM_CLI_INDICATORS",
             {"route step indicators (route 1):", "路線步驟指示（路線 1）：", "路线步骤指示（路线 1）：",
              "ルートの区間表示（ルート 1）：", "경로 단계 표시 (경로 1):"}},
            {"VELM_CLI_WALKED_ONE",
             {"walked 1 fix; %s", "已步行 1 個定位點；%s", "已步行 1 个定位点；%s", "1 測位分を歩行；%s",
              "위치 1개 보행; %s"}},
            {"VELM_CLI_WALKED",
             {"walked %s fixes; %s", "已步行 %s 個定位點；%s", "已步行 %s 个定位点；%s", "%s 測位分を歩行；%s",
              "위치 %s개 보행; %s"}},
            {"VELM_CLI_WALK_ARRIVED", {"arrived", "已到達", "已到达", "到着", "도착"}},
            {"VELM_CLI_WALK_NOT_ARRIVED", {"did not arrive", "未能到達", "未能到达", "未到着", "도착하지 못함"}},
            {"VELM_CLI_OPEN", {"open", "營業中", "营业中", "営業中", "영업 중"}},
            {"VELM_CLI_CLOSED", {"closed", "已關門", "已关门", "営業時間外", "영업 종료"}},
            {"VELM_CLI_POI_COUNT_ONE", {"1 point of interest", "1 個地點", "1 个地点", "1 件のスポット", "장소 1곳"}},
            {"VELM_CLI_POI_COUNT", {"%s points of interest", "%s 個地點", "%s 个地点", "%s 件のスポット", "장소 %s곳"}},
            {"VELM_CLI_SIM_PAIRS",
             {"%s POI pairs per noise level, seed %s", "每個雜訊水平 %s 對地點，種子 %s",
              "每个噪声水平 %s 对地点，种子 %s", "ノイズ水準ごとに %s 組のスポット、シード %s",
              "노이즈 수준별 장소 %s쌍, 시드 %s"}},
            {"VELM_CLI_SIM_ALL_PAIRS",
             {"%s POI pairs per noise level (all)", "每個雜訊水平 %s 對地點（全部）", "每个噪声水平 %s 对地点（全部）",
              "ノイズ水準ごとに %s 組のスポット（全組）", "노이즈 수준별 장소 %s쌍 (전체)"}},
            {"VELM_CLI_SIM_LEGEND",
             {"(per km walked; turn-back walkers go %s m, then %s m back: metres back before the warning and the "
              "re-route of any cause, median / max)",
              "（每步行一公里計；折返者先行 %s 米，再折返 %s "
              "米：警告及任何原因重新規劃路線前折返的米數，中位數／最大值）",
              "（每步行一公里计；折返者先走 %s 米，再折返 %s "
              "米：警告及任何原因重新规划路线前折返的米数，中位数／最大值）",
              "（歩行 1 km あたり。引き返す歩行者は %s m 進み %s m "
              "戻る：警告と理由を問わない再検索までに戻った距離、中央値／最大）",
              "(보행 1km당; 되돌아가는 보행자는 %s m 간 뒤 %s m 되돌아감: 경고 및 모든 원인의 재탐색 전까지 되돌아간 "
              "거리, 중앙값 / 최대)"}},
            {"VELM_CLI_SIM_NOISE", {"noise", "雜訊", "噪声", "ノイズ", "노이즈"}},
            {"VELM_CLI_SIM_WALKS", {"walks", "步行", "步行", "歩行", "보행"}},
            {"VELM_CLI_SIM_ARRIVED", {"arrived", "到達", "到达", "到着", "도착"}},
            {"VELM_CLI_SIM_WRONG_WAY", {"wrong-way", "走錯方向", "走错方向", "逆方向", "반대 방향"}},
            {"VELM_CLI_SIM_OFF_ROUTE", {"off-route", "偏離路線", "偏离路线", "ルート外", "경로 이탈"}},
            {"VELM_CLI_SIM_FORCED", {"forced", "強制", "强制", "強制", "강제"}},
            {"VELM_CLI_SIM_ARRIVAL_ERROR",
             {"arrival err m", "到達誤差 米", "到达误差 米", "到着誤差 m", "도착 오차 m"}},
            {"VELM_CLI_SIM_TURN_BACK_WARNED",
             {"turn-back warned", "折返警告", "折返警告", "引き返し警告", "되돌아감 경고"}},
            {"VELM_CLI_SIM_TURN_BACK_REROUTE",
             {"turn-back reroute", "折返重新規劃", "折返重新规划", "引き返し再検索", "되돌아감 재탐색"}},
            {"VELM_CLI_SIM_NEVER", {"(%s never)", "（%s 次從未）", "（%s 次从未）", "（%s 件なし）", "(%s회 없음)"}},
            {"VELM_CLI_SIM_FAULTS_AT",
             {"at %s m noise:", "雜訊 %s 米時：", "噪声 %s 米时：", "ノイズ %s m：", "노이즈 %s m에서:"}},
            {"VELM_CLI_SIM_FAULT",
             {"%s -> %s  %s at %s s, %s m walked, floor %s (%s, %s), %s m to go",
              "%s -> %s  %s，於 %s 秒，已步行 %s 米，樓層 %s (%s, %s)，尚餘 %s 米",
              "%s -> %s  %s，于 %s 秒，已步行 %s 米，楼层 %s (%s, %s)，还剩 %s 米",
              "%s -> %s  %s（%s 秒、%s m 歩行、フロア %s (%s, %s)、残り %s m）",
              "%s -> %s  %s, %s초, %s m 보행, 층 %s (%s, %s), 남은 %s m"}},
            {"VELM_CLI_SIM_TURN_BACK_UNWARNED",
             {"%s -> %s  turned back after %s m and was never warned", "%s -> %s  行 %s 米後折返，從未收到警告",
              "%s -> %s  走 %s 米后折返，从未收到警告", "%s -> %s  %s m 歩いて引き返し、警告なし",
              "%s -> %s  %s m 후 되돌아갔으나 경고 없음"}},
            {"VELM_CLI_SIM_LEGEND_UNJUDGED",
             {"(turn-backs near a transit, where its step stands, on the last walkway, which gives no direction to "
              "judge, and after arriving, where the arrival step stands, get no warning by design: counted apart as "
              "\"unjudged\", near a transit + last walkway + after arriving)",
              "（在轉乘點附近折返（顯示轉乘指示）、在最後一段步道折返（無方向可判斷）及到達後折返（顯示到達指示）"
              "按設計不發出警告：另計為「未判斷」，轉乘點附近 + 最後步道 + 到達後）",
              "（在换乘点附近折返（显示换乘指示）、在最后一段步道折返（无方向可判断）及到达后折返（显示到达指示）"
              "按设计不发出警告：另计为“未判断”，换乘点附近 + 最后步道 + 到达后）",
              "（乗り継ぎ付近（乗り継ぎ案内を表示）、最後の通路（判断する方向なし）、到着後（到着案内を表示）での"
              "引き返しは設計上警告なし：「未判定」として別に数える、乗り継ぎ付近 + 最後の通路 + 到着後）",
              "(환승 지점 근처(환승 안내 표시), 마지막 통로(판단할 방향 없음), 도착 후(도착 안내 표시)의 되돌아감은 "
              "설계상 경고 없음: \"미판정\"으로 따로 셈, 환승 근처 + 마지막 통로 + 도착 후)"}},
            {"VELM_CLI_SIM_UNJUDGED", {"unjudged", "未判斷", "未判断", "未判定", "미판정"}},
            {"VELM_CLI_SIM_TURN_BACK_LATE",
             {"%s -> %s  turned back after %s m and was warned %s m later",
              "%s -> %s  行 %s 米後折返，%s 米後才收到警告", "%s -> %s  走 %s 米后折返，%s 米后才收到警告",
              "%s -> %s  %s m 歩いて引き返し、%s m 後に警告", "%s -> %s  %s m 후 되돌아가 %s m 뒤에 경고"}},
            {"VELM_CLI_SIM_NEVER_ARRIVED",
             {"%s -> %s  never arrived (%s m to go)", "%s -> %s  從未到達（尚餘 %s 米）",
              "%s -> %s  从未到达（还剩 %s 米）", "%s -> %s  到着せず（残り %s m）",
              "%s -> %s  도착하지 못함 (남은 %s m)"}},
            {"VELM_CLI_SIM_WRONG_WAY_FAULT", {"wrong way", "走錯方向", "走错方向", "逆方向", "반대 방향"}},
            {"VELM_CLI_SIM_OFF_ROUTE_FAULT",
             {"off-route re-route", "偏離路線重新規劃", "偏离路线重新规划", "ルート外の再検索", "경로 이탈 재탐색"}},
        };
        // Gives the ascending key order the JSON promises, whatever the order above;
        // VELM_CLI_KIND_WALK, for one, is listed after VELM_CLI_TO_GO. Keys are compared byte by
        // byte: an underscore comes after the capital letters, so KESTRAMAP_SWITCH_FLOOR_CONTINUE
        // stays ahead of KESTRA_AR_GATE, and a key comes before a longer one that starts with it,
        // as VELM_CLI_ROUTES before VELM_CLI_ROUTES_ONE. Keys must be unique: equal ones are not
        // merged, and each language object would then carry the same name twice.
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return v;
    }();
    return t;
}

// Writes the document straight into memory, with no tree of JSON values in between. Start and End
// calls must therefore pair up, and each Key must be followed by exactly one value, because the
// writer emits text as the calls arrive. The result starts with the object for en, whose first
// member is AR_CALIBRATING_WARNING, and ends with the object for ko. The same table gives the same
// bytes on each run, so a regenerated file differs only where a text or key has changed.
std::string translationsJson() {
    rapidjson::StringBuffer buf;
    // The default encodings are UTF-8 on both sides, so Chinese, Japanese and Korean text goes out
    // as it stands, not as numeric escapes. Quotes inside a text, as in
    // VELM_CLI_SIM_LEGEND_UNJUDGED, are escaped by the writer.
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
    // Two spaces replace the writer's default of four, so language objects are indented by two and
    // their texts by four.
    w.SetIndent(' ', 2);
    w.StartObject();
    const auto& codes = interfaceLanguageCodes();
    // l picks both the code and the text. There are as many codes as texts in an entry, so
    // texts[l] below stays in range.
    for (std::size_t l = 0; l < codes.size(); ++l) {
        w.Key(codes[l]);
        w.StartObject();
        // The table is already sorted and the writer keeps the order of the calls, so no ordering
        // is needed here. Entries are taken by reference; the first pass may build the table,
        // later ones reuse it.
        for (const auto& [key, texts] : interfaceTexts()) {
            w.Key(key.c_str());
            // Written even when it is empty, so each language object has the same set of keys.
            // DocWriter::texts in VenueJsonWriter.cpp, by contrast, leaves empty texts out.
            w.String(texts[l].c_str());
        }
        w.EndObject();
    }
    w.EndObject();
    // The text is copied out before buf goes out of scope. The writer adds no line break after the
    // last brace, so one is appended here.
    return std::string(buf.GetString(), buf.GetSize()) + "\n";
}

} // namespace VenueGen
