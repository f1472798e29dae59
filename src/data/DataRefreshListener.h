#pragma once

namespace Velm {

// Told after each venue load that is not quiet.
class DataRefreshListener {
public:
    virtual ~DataRefreshListener() = default;
    virtual void onDataUpdated() = 0;
};

} // namespace Velm
