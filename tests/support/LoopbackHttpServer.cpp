/*
 * Answers GET requests in one catch-all httplib handler on pool threads, while a test changes its
 * behaviour from outside. The constructor binds the port, starts the listening thread and waits up
 * to 2 s for it to run. For each request the handler counts it, reads the fault and delay, waits
 * out a hold, looks in memory and then on disk, and applies the fault last. Settings, files and
 * counters are shared with the public methods under mutex_.
 */
#include "support/LoopbackHttpServer.h"

#include <httplib.h>

#include <fstream>
#include <iterator>

namespace Velm::Testing {

namespace {

// Takes only relative paths whose parts are all plain names, because the handler appends the path
// to root_ as it stands. "img/a.png" passes; "/a", "a//b", "a/" and "../a" are refused.
bool isServablePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

std::string contentTypeFor(const std::string& path) {
    auto endsWith = [&](const char* suffix) {
        const std::string s(suffix);
        return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    if (endsWith(".png")) return "image/png";
    if (endsWith(".jpg") || endsWith(".jpeg")) return "image/jpeg";
    if (endsWith(".json")) return "application/json";
    return "application/octet-stream";
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(std::string root) : LoopbackHttpServer(std::move(root), 0) {}

LoopbackHttpServer::LoopbackHttpServer(std::string root, int port) : root_(std::move(root)) {
    // An empty root has to stay empty, since that is what switches the disk lookup off; a lone
    // slash would mean the filesystem root.
    if (!root_.empty() && root_.back() != '/') root_ += '/';
    start(port);
}

void LoopbackHttpServer::start(int port) {
    server_ = std::make_unique<httplib::Server>();
    // Enough workers that held answers never starve the others.
    server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
    // One request per connection: an idle kept-alive connection would hold up stop() for seconds.
    server_->set_keep_alive_max_count(1);
    server_->Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string path = req.matches[1];
        std::vector<std::uint8_t> data;
        bool found = false;
        Fault fault;
        std::chrono::milliseconds delay;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++total_;
            ++counts_[path];
            // Fault and delay are read before the hold, so changing them later does not touch a
            // held request. files_ is searched after it, so a late addFile() does count.
            fault = faultFor(path);
            delay = delay_;
            if (holding_) {
                ++held_;
                // wait_for gives up the mutex while it sleeps, which lets other requests and
                // release() in. After 10 s the answer goes out even if the hold is still on.
                released_.wait_for(lock, std::chrono::seconds(10), [this] { return !holding_; });
                --held_;
            }
            if (auto it = files_.find(path); it != files_.end()) {
                data = it->second;
                found = true;
            }
        }
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        if (!found && !root_.empty() && isServablePath(path)) {
            std::ifstream in(root_ + path, std::ios::binary);
            if (in) {
                data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                found = true;
            }
        }
        // Tested before `found`, so a missing path gives 500 too. The other faults need a file to
        // spoil and end as 404 without one.
        if (fault == Fault::ServerError) {
            res.status = 500;
            res.set_content("server error", "text/plain");
            return;
        }
        if (!found) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        switch (fault) {
        case Fault::NotAnImage:
            res.set_content("<html>maintenance</html>", "text/html");
            return;
        case Fault::HalfImage:
            data.resize(data.size() / 2);
            break;
        case Fault::CutOff: {
            // Shared ownership keeps the bytes alive for the provider, which runs after this
            // handler has returned. With 1000 bytes the first call sends 500, and the next one, at
            // offset 500, returns false.
            auto body = std::make_shared<std::vector<std::uint8_t>>(std::move(data));
            res.set_content_provider(body->size(), contentTypeFor(path),
                                     [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             sink.write(reinterpret_cast<const char*>(body->data()), body->size() / 2);
                                             return true;
                                         }
                                         return false; // drops the connection mid-body
                                     });
            return;
        }
        default:
            break;
        }
        res.set_content(std::string(data.begin(), data.end()), contentTypeFor(path).c_str());
    });
    // port_ ends up as the bound port or not above 0; in the second case no thread starts and
    // isRunning() stays false.
    port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) return;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 400 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Must come before join(): a handler still waiting in the hold would keep the pool busy for up
    // to 10 s.
    release();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

bool LoopbackHttpServer::isRunning() const { return port_ > 0 && server_ && server_->is_running(); }

std::string LoopbackHttpServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string LoopbackHttpServer::url(const std::string& path) const { return baseURL() + path; }

void LoopbackHttpServer::addFile(const std::string& path, std::vector<std::uint8_t> data) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[path] = std::move(data);
}

void LoopbackHttpServer::setFault(Fault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    fault_ = fault;
    // A global fault wipes the ones set per path, so set the global one first and the exceptions
    // after it.
    pathFaults_.clear();
}

void LoopbackHttpServer::setFault(const std::string& path, Fault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    pathFaults_[path] = fault;
}

// Takes no lock itself: the caller must already hold mutex_, which is not recursive.
LoopbackHttpServer::Fault LoopbackHttpServer::faultFor(const std::string& path) const {
    auto it = pathFaults_.find(path);
    return it != pathFaults_.end() ? it->second : fault_;
}

void LoopbackHttpServer::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(mutex_);
    delay_ = delay;
}

void LoopbackHttpServer::hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = true;
}

void LoopbackHttpServer::release() {
    {
        // Changing the flag under the mutex keeps a waiter from missing the wake-up between
        // testing holding_ and falling asleep.
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
    }
    released_.notify_all();
}

int LoopbackHttpServer::requestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
}

int LoopbackHttpServer::requestCount(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

void LoopbackHttpServer::resetCounts() {
    std::lock_guard<std::mutex> lock(mutex_);
    counts_.clear();
    total_ = 0;
}

// Copies the text between hits and puts baseURL() in place of each one. The sample base has 22
// characters, so a hit at 10 copies 0 to 9 and goes on at 32. Inserted text is not searched again,
// and both addresses end in a slash, so the paths after them still fit.
std::string LoopbackHttpServer::rewriteSampleAddresses(const std::string& document) const {
    const std::string from = kSampleBase;
    const std::string to = baseURL();
    std::string out;
    out.reserve(document.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = document.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(document, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(document, pos, std::string::npos);
    return out;
}

} // namespace Velm::Testing
