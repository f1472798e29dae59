/*
 * Resolves a message's texts through the localization singleton, giving an empty string when that
 * is null.
 */
#include "data/Message.h"

#include "data/LocalizationManager.h"

namespace Velm::Data {

std::string Message::getMessage(int /*languageId*/) const {
    LocalizationManager* localization = LocalizationManager::getInstance();
    return localization ? localization->getServerLocalizedString(message) : std::string();
}

} // namespace Velm::Data
