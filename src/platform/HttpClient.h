#pragma once
// HTTP GET through libcurl on one worker thread (several transfers at once),
// completions delivered on the engine thread through the task queue. Only http
// and https are spoken, also across redirects: a URL from venue data can never
// make the client read a local file or talk another protocol. TLS peers are
// verified. A body (after content decoding) larger than the request's limit
// aborts the transfer: it fails, and no part of the body is kept.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/TaskQueue.h"

namespace Velm::Platform {

class HttpClient;
class HttpResponse;

class HttpRequest {
public:
    // Runs on the engine thread. Not called for a cancelled request.
    using Callback = std::function<void(HttpClient&, const HttpResponse&)>;

    static std::shared_ptr<HttpRequest> create(const std::string& url = {}, Callback callback = {});

    void setUrl(const std::string& url);
    std::string getUrl() const;
    void setTag(const std::string& tag);
    std::string getTag() const;
    // Extra header lines, e.g. "Accept: image/png".
    void setHeaders(const std::vector<std::string>& headers);
    std::vector<std::string> getHeaders() const;
    // Setting an empty callback detaches the receiver; the response is then dropped.
    void setResponseCallback(Callback callback);
    Callback getResponseCallback() const;
    // Per-request timeouts in milliseconds; 0 uses the client's.
    void setTimeouts(long connectMs, long totalMs);
    long getConnectTimeoutMs() const;
    long getTotalTimeoutMs() const;
    // Largest body accepted, in bytes after decoding; 0 uses the client's.
    void setMaxBodySize(std::size_t bytes);
    std::size_t getMaxBodySize() const;

    bool isCancelled() const { return cancelled_.load(); }

private:
    friend class HttpClient;
    HttpRequest() = default;
    mutable std::mutex mutex_;
    std::string url_;
    std::string tag_;
    std::vector<std::string> headers_;
    Callback callback_;
    long connectTimeoutMs_ = 0;
    long totalTimeoutMs_ = 0;
    std::size_t maxBodySize_ = 0;
    std::atomic<bool> cancelled_{false};
};

class HttpResponse {
public:
    const std::shared_ptr<HttpRequest>& getHttpRequest() const { return request_; }
    // The transfer completed and the status is 2xx.
    bool isSucceed() const { return succeed_; }
    // The HTTP status; 0 when no response arrived (refused URL, timeout, connection failure).
    long getResponseCode() const { return responseCode_; }
    const std::vector<std::uint8_t>& getResponseData() const { return data_; }
    // What went wrong, for the log; empty on success.
    const std::string& getErrorBuffer() const { return error_; }

private:
    friend class HttpClient;
    std::shared_ptr<HttpRequest> request_;
    std::uint64_t sequence_ = 0;
    bool succeed_ = false;
    long responseCode_ = 0;
    std::vector<std::uint8_t> data_;
    std::string error_;
};

class HttpClient {
public:
    static HttpClient& getInstance();

    explicit HttpClient(TaskQueue& queue = TaskQueue::engine());
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Thread-safe. False when the URL is refused (not http/https, or empty); the
    // callback then still gets an error response on the engine thread.
    bool send(const std::shared_ptr<HttpRequest>& request);
    // Thread-safe. The transfer is aborted and the callback will not run.
    void cancel(const std::shared_ptr<HttpRequest>& request);
    void cancelAll();

    void setTimeoutForConnect(long milliseconds);
    long getTimeoutForConnect() const;
    void setTimeoutForTotal(long milliseconds);
    long getTimeoutForTotal() const;
    // The body limit of requests that set none; tiles and icons are far smaller.
    static constexpr std::size_t kDefaultMaxBodySize = 4u << 20;
    void setMaxBodySize(std::size_t bytes);
    std::size_t getMaxBodySize() const;

    // Requests sent and not yet delivered or cancelled.
    std::size_t getPendingCount() const;

    static bool isAllowedUrl(const std::string& url);

private:
    struct Worker;
    void deliver(std::shared_ptr<HttpResponse> response);

    TaskQueue& queue_;
    std::atomic<long> connectTimeoutMs_{10000};
    std::atomic<long> totalTimeoutMs_{30000};
    std::atomic<std::size_t> maxBodySize_{kDefaultMaxBodySize};
    std::shared_ptr<Worker> worker_;
};

} // namespace Velm::Platform
