#pragma once
// The paths that start at one node.
//
// A loaded venue has two or more paths per node, and every node used to hold
// copies of its own: as many bytes again as the store's path list. Nodes of a
// loaded venue now read their paths from that list through a PathShelf; any
// copy or move of a node takes copies of its paths, so a node that leaves the
// store never depends on it.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

#include "data/Path.h"

namespace Velm::Data {

// The store's paths in node order: a list of indices into the store's path
// list, node after node. Paths the store changes in place after the load
// (live queue times) keep their loaded value here first, so the paths a node
// shows are those of the load.
class PathShelf {
public:
    PathShelf(const std::vector<Path>& source, std::vector<uint32_t> order)
        : source(&source), order(std::move(order)) {}

    const Path& at(std::size_t position) const {
        const uint32_t index = order[position];
        if (!loadedValues.empty()) {
            auto kept = loadedValues.find(index);
            if (kept != loadedValues.end()) return kept->second;
        }
        // The list is the store's public member; one emptied by hand reads as no path.
        return index < source->size() ? (*source)[index] : Path::NONE;
    }
    // Call before source[index] changes; the first value kept stays.
    void keepLoadedValue(uint32_t index) {
        if (index < source->size()) loadedValues.emplace(index, (*source)[index]);
    }

private:
    const std::vector<Path>* source;
    std::vector<uint32_t> order;
    std::unordered_map<uint32_t, Path> loadedValues;
};

class NodePaths {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Path;
        using difference_type = std::ptrdiff_t;
        using pointer = const Path*;
        using reference = const Path&;

        const_iterator() = default;
        const_iterator(const NodePaths* list, std::size_t i) : list(list), i(i) {}
        reference operator*() const { return (*list)[i]; }
        pointer operator->() const { return &(*list)[i]; }
        reference operator[](difference_type n) const { return (*list)[i + n]; }
        const_iterator& operator++() {
            ++i;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++i;
            return before;
        }
        const_iterator& operator--() {
            --i;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --i;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            i += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            i -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.i) - static_cast<difference_type>(b.i);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i == b.i; }
        friend bool operator!=(const const_iterator& a, const const_iterator& b) { return a.i != b.i; }
        friend bool operator<(const const_iterator& a, const const_iterator& b) { return a.i < b.i; }
        friend bool operator>(const const_iterator& a, const const_iterator& b) { return a.i > b.i; }
        friend bool operator<=(const const_iterator& a, const const_iterator& b) { return a.i <= b.i; }
        friend bool operator>=(const const_iterator& a, const const_iterator& b) { return a.i >= b.i; }

    private:
        const NodePaths* list = nullptr;
        std::size_t i = 0;
    };
    using iterator = const_iterator;
    using value_type = Path;
    using size_type = std::size_t;

    NodePaths() = default;
    explicit NodePaths(std::vector<Path> paths)
        : own(paths.empty() ? nullptr : new std::vector<Path>(std::move(paths))) {}
    NodePaths(const NodePaths& other) : own(other.copyOut()) {}
    NodePaths& operator=(const NodePaths& other) {
        if (this != &other) {
            own = other.copyOut();
            shelf = nullptr;
            first = count = 0;
        }
        return *this;
    }
    // A moved list owns its paths too: only lists the store attached in place read the shelf.
    NodePaths(NodePaths&& other) : own(other.shelf ? other.copyOut() : std::move(other.own)) {}
    NodePaths& operator=(NodePaths&& other) {
        if (this != &other) {
            own = other.shelf ? other.copyOut() : std::move(other.own);
            shelf = nullptr;
            first = count = 0;
        }
        return *this;
    }

    // Reads positions [first, first + count) of shelf, which must outlive this list.
    void refer(const PathShelf& paths, uint32_t from, uint32_t n) {
        own.reset();
        shelf = n ? &paths : nullptr;
        first = from;
        count = n;
    }

    std::size_t size() const { return shelf ? count : own ? own->size() : 0; }
    bool empty() const { return size() == 0; }
    const Path& operator[](std::size_t i) const { return shelf ? shelf->at(first + i) : (*own)[i]; }
    const Path& front() const { return (*this)[0]; }
    const Path& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    std::vector<Path> toVector() const { return std::vector<Path>(begin(), end()); }

private:
    std::unique_ptr<std::vector<Path>> copyOut() const {
        if (empty()) return nullptr;
        return std::make_unique<std::vector<Path>>(begin(), end());
    }

    const PathShelf* shelf = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
    std::unique_ptr<std::vector<Path>> own;
};

} // namespace Velm::Data
