#pragma once
// The host's text-to-speech service as the engine sees it: spoken step texts go
// out, and the service tells the language it speaks. Not owned by the engine.
#include <string>

namespace Velm::Engine {

class TTSManagerBridge {
public:
    virtual ~TTSManagerBridge() = default;
    virtual void onTTSMessageReceived(const std::string& /*text*/, bool /*flush*/, bool /*interrupt*/) {}
    // Language code of the spoken texts ("en", "zh-hk", ...).
    virtual std::string getLanguage() { return std::string(); }
};

} // namespace Velm::Engine
