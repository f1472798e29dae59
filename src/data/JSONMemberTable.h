#pragma once
// Finds several members of an object in one pass over its members, for the
// record kinds that come by the hundred thousand (nodes, paths). Gives the same
// answers as looking each key up on its own: the first member with a name wins.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <rapidjson/document.h>

#include "data/VenueKeys.h"

namespace Velm {

class JSONMemberTable {
public:
    using Value = rapidjson::Value;

    explicit JSONMemberTable(std::initializer_list<const char*> keys);
    // The keys of a venue key table, in its order.
    template <std::size_t N>
    explicit JSONMemberTable(const Data::VenueKey (&keys)[N]) {
        for (const Data::VenueKey& k : keys) add(k.name);
    }

    size_t size() const { return keys_.size(); }
    const char* key(size_t index) const { return keys_[index].name; }

    // Which key the member at each position of the last object bound was. Records
    // of one kind usually list their members in one order, so binding a list of
    // them with one MemberOrder mostly finds each key at its first try.
    class MemberOrder {
    public:
        MemberOrder() { keyAt.fill(kNone); }

    private:
        friend class JSONMemberTable;
        static constexpr uint8_t kNone = 0xff;
        std::array<uint8_t, 32> keyAt;
    };

    // slots[i] becomes the member named key(i), or null; slots must hold size() entries.
    // A value that is not an object leaves every slot null. The order only speeds the
    // search up: the result is the same with or without it.
    void bind(const Value& object, const Value** slots, MemberOrder* order = nullptr) const;

private:
    void add(const char* name);

    struct Key {
        const char* name;
        uint32_t length;
    };
    static constexpr uint32_t kMaxLength = 48;
    std::vector<Key> keys_;
    std::array<std::vector<uint8_t>, kMaxLength> byLength_;
};

} // namespace Velm
