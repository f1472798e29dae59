/*
 * Carries one promotion: its texts, its images, the ids it refers to and its schedules. The object
 * is filled by the constructor and has no setters, and most getters hand out references that last
 * as long as the object does. Whether its hours say open now is worked out from the schedules in
 * ScheduleParser.
 */
#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "data/LocalizedText.h"
#include "data/Schedule.h"

namespace Velm::Data {

// A promotion shown near devices or POIs.
class Promotion {
public:
    Promotion() = default;
    // The parameters hide the fields of the same name, so a body added here would see strings and
    // lists that have already been moved from.
    Promotion(int id, int deviceGroupId, int promotionType, std::string referenceType, std::vector<int> referenceIds,
              LocalizedText message, LocalizedText detail, std::string bannerIcon, std::string pinImage,
              int activeRadius, std::vector<Schedule> schedules)
        : id(id),
          deviceGroupId(deviceGroupId),
          promotionType(promotionType),
          referenceType(std::move(referenceType)),
          referenceIds(std::move(referenceIds)),
          message(std::move(message)),
          detail(std::move(detail)),
          bannerIcon(std::move(bannerIcon)),
          pinImage(std::move(pinImage)),
          activeRadius(activeRadius),
          schedules(std::move(schedules)) {}

    int getId() const { return id; }
    int getDeviceGroupId() const { return deviceGroupId; }
    int getPromotionType() const { return promotionType; }
    const std::string& getReferenceType() const { return referenceType; }
    const std::vector<int>& getReferenceIds() const { return referenceIds; }
    std::string getMessage(int languageId) const { return exactLocalizedText(message, languageId); }
    std::string getDetail(int languageId) const { return exactLocalizedText(detail, languageId); }
    const LocalizedText& getMessages() const { return message; }
    const LocalizedText& getDetails() const { return detail; }
    const std::string& getBannerIcon() const { return bannerIcon; }
    const std::string& getPinImage() const { return pinImage; }
    int getActiveRadius() const { return activeRadius; }
    const std::vector<Schedule>& getSchedules() const { return schedules; }
    // A linear search over the ids alone. It does not look at referenceType, so a caller that
    // mixes kinds of reference has to compare that first: id 5 of one kind matches id 5 of
    // another.
    bool checkIfReferenceListContains(int referenceId) const {
        return std::find(referenceIds.begin(), referenceIds.end(), referenceId) != referenceIds.end();
    }

    static const Promotion NONE;

private:
    int id = 0;
    int deviceGroupId = 0;
    int promotionType = 0;
    std::string referenceType;
    std::vector<int> referenceIds;
    LocalizedText message;
    LocalizedText detail;
    std::string bannerIcon;
    std::string pinImage;
    int activeRadius = 0;
    std::vector<Schedule> schedules;
};

} // namespace Velm::Data
