/*
 * Looks up a rule's date group in the shared store under the store mutex and copies it, so the
 * result stays usable after the lock is gone.
 */
#include "data/Schedule.h"

#include <mutex>

#include "data/DataManager.h"

namespace Velm::Data {

DateGroup Schedule::getDateGroup() const {
    DataManager* store = DataManager::getInstance();
    if (!store) return DateGroup();
    std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
    for (const DateGroup& group : store->dateGroups) {
        if (group.getId() == dateGroupId) return group;
    }
    return DateGroup();
}

} // namespace Velm::Data
