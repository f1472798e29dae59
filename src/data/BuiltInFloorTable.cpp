#include "data/BuiltInFloorTable.h"

namespace Velm {

// Provisional table: two terminal buildings; replaced by the sample venue's own floors.
const char* builtInFloorTableJson() {
    return R"JSON({
  "dynamicFloorData": [
    {
      "area": [
        {"language_id": 1, "content": "Terminal 1"},
        {"language_id": 2, "content": "一號客運大樓"},
        {"language_id": 3, "content": "一号客运大楼"},
        {"language_id": 4, "content": "第1ターミナル"},
        {"language_id": 5, "content": "제1터미널"}
      ],
      "floors": [
        {"name": "L8", "id": 27, "default": false},
        {"name": "L7", "id": 28, "default": true},
        {"name": "L6", "id": 29, "default": false},
        {"name": "L5", "id": 30, "default": false},
        {"name": "L4", "id": 34, "default": false},
        {"name": "L3", "id": 35, "default": false},
        {"name": "L1", "id": 36, "default": false}
      ],
      "coordinates": [[0, 0], [2000, 0], [2000, 1500], [0, 1500]]
    },
    {
      "area": [
        {"language_id": 1, "content": "Car Park 1"},
        {"language_id": 2, "content": "一號停車場"},
        {"language_id": 3, "content": "一号停车场"},
        {"language_id": 4, "content": "第1駐車場"},
        {"language_id": 5, "content": "제1주차장"}
      ],
      "floors": [
        {"name": "P2", "id": 40, "default": false},
        {"name": "P1", "id": 41, "default": true}
      ],
      "coordinates": [[2100, 0], [2600, 0], [2600, 600], [2100, 600]]
    }
  ]
})JSON";
}

} // namespace Velm
