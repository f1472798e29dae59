#pragma once
// A real HTTP server on 127.0.0.1 with a free port, for tests and the demo:
// serves the files under a directory (and files set in memory), counts the
// requests per path, and misbehaves on demand — a 500, a body cut off in
// transfer, half an image with a matching length, a body that is no image,
// a delay, or answers held back until released.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace Velm::Testing {

class LoopbackHttpServer {
public:
    enum class Fault {
        None,
        ServerError, // status 500
        CutOff, // full length announced, half sent, connection closed
        HalfImage, // the first half of the file, announced as such (a whole transfer)
        NotAnImage, // status 200 with a text body
    };

    // The address that generated venue documents use for their images and tiles.
    static constexpr const char* kSampleBase = "http://127.0.0.1:8765/";

    // `root` may be empty: then only files set with addFile are served.
    explicit LoopbackHttpServer(std::string root = {});
    // Binds this port (0 = any free one). false from isRunning() when it cannot.
    LoopbackHttpServer(std::string root, int port);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool isRunning() const;
    int port() const { return port_; }
    // "http://127.0.0.1:<port>/"
    std::string baseURL() const;
    std::string url(const std::string& path) const; // path without the leading '/'

    // Served before the directory's files.
    void addFile(const std::string& path, std::vector<std::uint8_t> data);
    void setFault(Fault fault); // every path
    void setFault(const std::string& path, Fault fault); // one path (overrides the global one)
    void setDelay(std::chrono::milliseconds delay);
    // While held, answers wait (up to 10 s) until release().
    void hold();
    void release();
    // Requests that arrived and are waiting in hold().
    int heldCount() const { return held_.load(); }

    int requestCount() const;
    int requestCount(const std::string& path) const;
    void resetCounts();

    // The venue document with the sample addresses pointing at this server.
    std::string rewriteSampleAddresses(const std::string& document) const;

private:
    void start(int port);
    Fault faultFor(const std::string& path) const;

    std::string root_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::map<std::string, Fault> pathFaults_;
    Fault fault_ = Fault::None;
    std::chrono::milliseconds delay_{0};
    std::map<std::string, int> counts_;
    int total_ = 0;
    bool holding_ = false;
    std::condition_variable released_;
    std::atomic<int> held_{0};
};

} // namespace Velm::Testing
