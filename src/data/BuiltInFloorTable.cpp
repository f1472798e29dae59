// Written by tools/venuegen (--floor-table); regenerate rather than edit by hand.
#include "data/BuiltInFloorTable.h"

namespace Velm {

// The sample airport's building areas: terminals, concourses, car parks and the
// transport centre, each with its floors and its outline in map pixels.
const char* builtInFloorTableJson() {
    // The pointer leads to a string literal, so it stays valid for the whole run and must not be
    // freed. DataManager::loadDynamicFloorData() finds members by these exact names and numbers
    // the areas by their place in the array: Terminal 1 becomes 0 and Ground Transportation Centre
    // 9, so a reordering renumbers them. Each area lists its floors from the top down and marks
    // one of them as default, and floor ids do not repeat across areas. Outline points must be
    // pairs of integers, or the loader leaves them out, and the first point is not repeated at the
    // end. A syntax error anywhere leaves the store without building areas.
    return R"JSON({
  "dynamicFloorData": [{
      "area": [{
          "language_id": 1,
          "content": "Terminal 1"
        }, {
          "language_id": 2,
          "content": "一號客運大樓"
        }, {
          "language_id": 3,
          "content": "一号航站楼"
        }, {
          "language_id": 4,
          "content": "第1ターミナル"
        }, {
          "language_id": 5,
          "content": "제1터미널"
        }],
      "floors": [{
          "name": "L8",
          "id": 27,
          "default": false
        }, {
          "name": "L7",
          "id": 28,
          "default": true
        }, {
          "name": "L6",
          "id": 29,
          "default": false
        }, {
          "name": "L5",
          "id": 30,
          "default": false
        }, {
          "name": "L4",
          "id": 34,
          "default": false
        }, {
          "name": "L3",
          "id": 35,
          "default": false
        }, {
          "name": "L1",
          "id": 36,
          "default": false
        }],
      "coordinates": [[602, 760], [1418, 760], [1460, 802], [1460, 998], [1418, 1040], [602, 1040], [560, 998], [560, 802]]
    }, {
      "area": [{
          "language_id": 1,
          "content": "North Satellite Concourse"
        }, {
          "language_id": 2,
          "content": "北衛星客運廊"
        }, {
          "language_id": 3,
          "content": "北卫星廊"
        }, {
          "language_id": 4,
          "content": "北サテライト"
        }, {
          "language_id": 5,
          "content": "북측 위성 탑승동"
        }],
      "floors": [{
          "name": "L7",
          "id": 37,
          "default": true
        }, {
          "name": "L6",
          "id": 38,
          "default": false
        }],
      "coordinates": [[733, 300], [1287, 300], [1320, 333], [1320, 487], [1287, 520], [733, 520], [700, 487], [700, 333]]
    }, {
      "area": [{
          "language_id": 1,
          "content": "Midfield Concourse"
        }, {
          "language_id": 2,
          "content": "中場客運廊"
        }, {
          "language_id": 3,
          "content": "中场廊"
        }, {
          "language_id": 4,
          "content": "ミッドフィールド・コンコース"
        }, {
          "language_id": 5,
          "content": "미드필드 탑승동"
        }],
      "floors": [{
          "name": "L7",
          "id": 40,
          "default": true
        }, {
          "name": "L5",
          "id": 41,
          "default": false
        }],
      "coordinates": [[1654, 300], [1906, 300], [1960, 354], [1960, 1196], [1906, 1250], [1654, 1250], [1600, 1196], [1600, 354]]
    }, {
      "area": [{
          "language_id": 1,
          "content": "Terminal 2"
        }, {
          "language_id": 2,
          "content": "二號客運大樓"
        }, {
          "language_id": 3,
          "content": "二号航站楼"
        }, {
          "language_id": 4,
          "content": "第2ターミナル"
        }, {
          "language_id": 5,
          "content": "제2터미널"
        }],
      "floors": [{
          "name": "L7",
          "id": 44,
          "default": false
        }, {
          "name": "L6",
          "id": 45,
          "default": true
        }, {
          "name": "L5",
          "id": 46,
          "default": false
        }],
      "coordinates": [[120, 780], [480, 780], [480, 1020], [120, 1020]]
    }, {
      "area": [{
          "language_id": 1,
          "content": "Car Park 1"
        }, {
          "language_id": 2,
          "content": "一號停車場"
        }, {
          "language_id": 3,
          "content": "一号停车场"
        }, {
          "language_id": 4,
          "content": "第1駐車場"
        }, {
          "language_id": 5,
          "content": "제1주차장"
        }],
      "floors": [{
          "name": "L3",
          "id": 52,
          "default": false
        }, {
          "name": "L2",
          "id": 51,
          "default": false
        }, {
          "name": "L1",
          "id": 50,
          "default": true
        }],
      "coordinates": [[600, 1150], [900, 1150], [900, 1450], [600, 1450]]
    }, {
      "area": [{
          "language_id": 1,
          "content": "Car Park 2"
        }, {
          "language_id": 2,
          "content": "二號停車場"
        }, {
          "language_id": 3,
          "content": "二号停车场"
        }, {
          "language_id": 4,
          "content": "第2駐車場"
        }, {
          "language_id": 5,
          "content": "제2주차장"
        }],
      "floors": [{
          "name": "L2",
          "id": 54,
          "default": false
        }, {
          "name": "L1",
          "id": 53,
          "default": true
        }],
      "coordinates": [[960, 1150], [1260, 1150], [1260, 1450], [960, 1450]]
    }, {
      "area": [{
          "language_id": 1,
          "content": "Car Park 3"
        }, {
          "language_id": 2,
          "content": "三號停車場"
        }, {
          "language_id": 3,
          "content": "三号停车场"
        }, {
          "language_id": 4,
          "content": "第3駐車場"
        }, {
          "language_id": 5,
          "content": "제3주차장"
        }],
      "floors": [{
          "name": "L1",
          "id": 55,
          "default": true
        }],
      "coordinates": [[120, 1150], [400, 1150], [400, 1450], [120, 1450]]
    }, {
      "area": [{
          "language_id": 1,
          "content": "Car Park 4"
        }, {
          "language_id": 2,
          "content": "四號停車場"
        }, {
          "language_id": 3,
          "content": "四号停车场"
        }, {
          "language_id": 4,
          "content": "第4駐車場"
        }, {
          "language_id": 5,
          "content": "제4주차장"
        }],
      "floors": [{
          "name": "L5",
          "id": 56,
          "default": true
        }],
      "coordinates": [[120, 300], [400, 300], [400, 620], [120, 620]]
    }, {
      "area": [{
          "language_id": 1,
          "content": "Remote Stands"
        }, {
          "language_id": 2,
          "content": "遠端停機位"
        }, {
          "language_id": 3,
          "content": "远机位"
        }, {
          "language_id": 4,
          "content": "沖止めスポット"
        }, {
          "language_id": 5,
          "content": "원격 주기장"
        }],
      "floors": [{
          "name": "G",
          "id": 57,
          "default": true
        }],
      "coordinates": [[1640, 1330], [1960, 1330], [1960, 1480], [1640, 1480]]
    }, {
      "area": [{
          "language_id": 1,
          "content": "Ground Transportation Centre"
        }, {
          "language_id": 2,
          "content": "陸路交通中心"
        }, {
          "language_id": 3,
          "content": "陆路交通中心"
        }, {
          "language_id": 4,
          "content": "交通センター"
        }, {
          "language_id": 5,
          "content": "지상 교통 센터"
        }],
      "floors": [{
          "name": "L2",
          "id": 59,
          "default": false
        }, {
          "name": "L1",
          "id": 58,
          "default": true
        }],
      "coordinates": [[1300, 1100], [1540, 1100], [1540, 1300], [1300, 1300]]
    }]
})JSON";
}

} // namespace Velm
