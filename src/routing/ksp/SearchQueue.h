#pragma once
// The queue of a label-setting search: a 4-ary min-heap of entries ordered by
// key, ties going to the entry pushed first, so vertices of equal key leave in
// the order they came (the order equal-weight routes follow). Four children a
// node: fewer levels than a binary heap, and siblings share a cache line.
// An entry superseded by a later push for its vertex stays in the heap; the
// search skips it by its sequence number.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct SearchQueueEntry {
    double key;
    uint32_t seq;
    uint32_t vertex;
};

inline bool searchQueueBefore(const SearchQueueEntry& a, const SearchQueueEntry& b) {
    return a.key < b.key || (a.key == b.key && a.seq < b.seq);
}

inline void searchQueuePush(std::vector<SearchQueueEntry>& heap, const SearchQueueEntry& e) {
    heap.push_back(e);
    size_t i = heap.size() - 1;
    while (i > 0) {
        const size_t parent = (i - 1) / 4;
        if (!searchQueueBefore(e, heap[parent])) break;
        heap[i] = heap[parent];
        i = parent;
    }
    heap[i] = e;
}

// Removes and returns the first entry; the heap must not be empty.
inline SearchQueueEntry searchQueuePop(std::vector<SearchQueueEntry>& heap) {
    const SearchQueueEntry top = heap.front();
    const SearchQueueEntry last = heap.back();
    heap.pop_back();
    const size_t n = heap.size();
    if (n) {
        size_t i = 0;
        for (;;) {
            const size_t first = 4 * i + 1;
            if (first >= n) break;
            size_t best = first;
            const size_t end = std::min(first + 4, n);
            for (size_t c = first + 1; c < end; ++c)
                if (searchQueueBefore(heap[c], heap[best])) best = c;
            if (!searchQueueBefore(heap[best], last)) break;
            heap[i] = heap[best];
            i = best;
        }
        heap[i] = last;
    }
    return top;
}
