/*
 * Keeps each thread's release callbacks, which its stocks register on construction.
 */
#include "routing/ksp/RecycledBuffers.h"

namespace RecycledStock {

namespace {
std::vector<void (*)()>& releasers() {
    thread_local std::vector<void (*)()> list;
    return list;
}
} // namespace

void registerRelease(void (*release)()) { releasers().push_back(release); }

void releaseAll() {
    // Entries stay listed, so a later call frees refilled stocks.
    for (void (*release)() : releasers()) release();
}

} // namespace RecycledStock
