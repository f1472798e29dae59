/*
 * Fetches URLs with a libcurl multi handle driven by one worker thread and hands the results to a
 * task queue. send() copies a request's settings into a Job, numbers it and queues it; the
 * worker's run() starts it, collects its body and turns the outcome into an HttpResponse, which
 * deliver() posts for the callback. The client and the worker share the queue, the pending map and
 * the stop and cancel flags under the worker's mutex, while running transfers belong to the worker
 * thread alone. A response reaches its callback only if its sequence number still matches the
 * pending entry.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <exception>
#include <new>
#include <unordered_map>

#include "platform/Log.h"

namespace Velm::Platform {
namespace {

constexpr const char* kTag = "HttpClient";
// Applied to the first URL and to redirects alike, so a redirect cannot lead to a scheme that
// isAllowedUrl() would refuse.
constexpr const char* kProtocols = "http,https";

// curl_global_init is process-wide, so call_once runs it a single time however many clients are
// constructed.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The encodings we can decode and want: a server may not pick another.
constexpr const char* kAcceptEncoding = "gzip, deflate";

// Collects one transfer's bytes. tooLarge records why writeBody() stopped, since curl itself
// reports only a write error.
struct Body {
    std::vector<std::uint8_t> bytes;
    std::size_t limit = 0;
    bool tooLarge = false;
};

// Called by curl on the worker thread for each decoded chunk. Returning anything but the chunk's
// length makes curl abort the transfer.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    // The stored size never exceeds limit, so the subtraction cannot wrap, whereas adding n to the
    // size could. With a limit of 100 and 90 bytes held, a chunk of 10 fits and a chunk of 11 is
    // refused.
    if (n > body->limit - body->bytes.size()) {
        body->tooLarge = true;
        return 0; // aborts the transfer with a write error
    }
    // An exception must not unwind through curl's C code, so a failed allocation becomes an
    // ordinary write error, with tooLarge left false.
    try {
        body->bytes.insert(body->bytes.end(), reinterpret_cast<std::uint8_t*>(data),
                           reinterpret_cast<std::uint8_t*>(data) + n);
    } catch (...) {
        return 0;
    }
    return n;
}

} // namespace

// ---- HttpRequest

std::shared_ptr<HttpRequest> HttpRequest::create(const std::string& url, Callback callback) {
    // The constructor is private, which rules out make_shared. No lock is needed yet because no
    // other thread can see the object.
    std::shared_ptr<HttpRequest> r(new HttpRequest());
    r->url_ = url;
    r->callback_ = std::move(callback);
    return r;
}

void HttpRequest::setUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    url_ = url;
}
std::string HttpRequest::getUrl() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return url_;
}
void HttpRequest::setTag(const std::string& tag) {
    std::lock_guard<std::mutex> lock(mutex_);
    tag_ = tag;
}
std::string HttpRequest::getTag() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tag_;
}
void HttpRequest::setHeaders(const std::vector<std::string>& headers) {
    std::lock_guard<std::mutex> lock(mutex_);
    headers_ = headers;
}
std::vector<std::string> HttpRequest::getHeaders() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return headers_;
}
// Destroying a callback can run arbitrary destructors; one that called back into this request
// under the non-recursive mutex would deadlock. After the swap callback_ is empty, so the
// assignment destroys nothing either.
void HttpRequest::setResponseCallback(Callback callback) {
    Callback old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old.swap(callback_);
        callback_ = std::move(callback);
    }
    // `old` (and whatever it captured) is released outside the lock.
}
// Returns a copy, so the caller can invoke it with the mutex released, and the callback may then
// replace itself on the same request.
HttpRequest::Callback HttpRequest::getResponseCallback() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return callback_;
}
// Negative values are stored as 0, which means the client's setting applies: setTimeouts(-5, 2000)
// overrides only the total timeout.
void HttpRequest::setTimeouts(long connectMs, long totalMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    connectTimeoutMs_ = std::max(0L, connectMs);
    totalTimeoutMs_ = std::max(0L, totalMs);
}
long HttpRequest::getConnectTimeoutMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connectTimeoutMs_;
}
long HttpRequest::getTotalTimeoutMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return totalTimeoutMs_;
}
void HttpRequest::setMaxBodySize(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    maxBodySize_ = bytes;
}
std::size_t HttpRequest::getMaxBodySize() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxBodySize_;
}

// ---- worker

struct HttpClient::Worker {
    // One send of a request, with its settings copied so that later changes to the request do not
    // touch it. curl keeps raw pointers to body, error and headerList, so a Job must stay at one
    // address until release(); holding it by unique_ptr ensures that.
    struct Job {
        std::shared_ptr<HttpRequest> request;
        std::uint64_t sequence = 0;
        std::string url;
        long connectMs = 0;
        long totalMs = 0;
        std::vector<std::string> headers;
        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        Body body;
        char error[CURL_ERROR_SIZE] = {0};
    };
    using Deliver = std::function<void(std::shared_ptr<HttpResponse>)>;

    CURLM* multi = nullptr;
    std::mutex mutex;
    std::deque<std::unique_ptr<Job>> incoming;
    // Sent and not yet delivered or cancelled, with the sequence of the latest send,
    // so a transfer left over from an earlier send of the same request is dropped.
    std::unordered_map<const HttpRequest*, std::uint64_t> pending;
    // Starts at 1, so the default sequence of 0 never matches a real send.
    std::uint64_t nextSequence = 1;
    bool stopping = false;
    bool cancelAllActive = false;
    std::thread thread;
    Deliver deliver;

    // Worker thread only.
    std::unordered_map<CURL*, std::unique_ptr<Job>> active;

    // May be called from any thread. A wakeup sent while the worker is not polling makes its next
    // poll return at once, so none is lost. multi is null if curl could not be initialised.
    void wake() {
        if (multi) curl_multi_wakeup(multi);
    }

    // Builds the easy handle and adds it to the multi handle. On false the job may be half set up,
    // and the caller must still pass it to release().
    bool start(Job& job) {
        job.easy = curl_easy_init();
        if (!job.easy) return false;
        CURL* e = job.easy;
        curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kProtocols);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 requires the certificate to match the host name, in addition to the chain
        // check above.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps curl from using signals for its timeouts, which does not work reliably in a
        // process with several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, job.connectMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, job.totalMs);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, kAcceptEncoding);
        // A declared length past the limit is refused before any of it arrives.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.body.limit));
        curl_easy_setopt(e, CURLOPT_USERAGENT, "velm/1");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &job.body);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.error);
        for (const auto& h : job.headers) {
            // On failure curl_slist_append returns null and leaves the old list intact. Assigning
            // the result straight to headerList would lose that list, so only the one header is
            // skipped.
            curl_slist* next = curl_slist_append(job.headerList, h.c_str());
            if (next) job.headerList = next;
        }
        if (job.headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headerList);
        return curl_multi_add_handle(multi, e) == CURLM_OK;
    }

    // Frees whatever the job holds, and may be called again since the pointers are reset. The
    // handle leaves the multi handle before it is cleaned up, and the header list goes last
    // because the handle refers to it.
    static void release(Job& job, CURLM* multi) {
        if (job.easy) {
            curl_multi_remove_handle(multi, job.easy);
            curl_easy_cleanup(job.easy);
            job.easy = nullptr;
        }
        if (job.headerList) {
            curl_slist_free_all(job.headerList);
            job.headerList = nullptr;
        }
    }

    // Turns a completed transfer into a response. The status must be read before release()
    // destroys the handle, and the body is moved rather than copied.
    void finish(std::unique_ptr<Job> job, CURLcode code) {
        auto response = std::make_shared<HttpResponse>();
        response->request_ = job->request;
        response->sequence_ = job->sequence;
        long status = 0;
        if (job->easy) curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
        response->responseCode_ = status;
        // CURLE_OK means only that the exchange completed. A 404 lands here too: it is marked as
        // failed with "HTTP status 404", but its body is kept for the caller.
        if (code == CURLE_OK) {
            response->succeed_ = status >= 200 && status < 300;
            if (!response->succeed_) response->error_ = "HTTP status " + std::to_string(status);
            response->data_.swap(job->body.bytes);
        } else if (job->body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            response->error_ = "response body larger than " + std::to_string(job->body.limit) + " bytes";
            Log::write(LogPriority::Warn, kTag, "dropped %s: %s", job->url.c_str(), response->error_.c_str());
        } else {
            // A transfer that failed part way keeps none of what arrived.
            response->error_ = job->error[0] ? job->error : curl_easy_strerror(code);
        }
        // Swapping with a temporary frees the memory itself, which clear() would not do.
        std::vector<std::uint8_t>().swap(job->body.bytes);
        release(*job, multi);
        deliver(std::move(response));
    }

    // For jobs that never ran: the status stays 0 and the callback still learns the reason.
    void failWithoutTransfer(std::unique_ptr<Job> job, const char* why) {
        auto response = std::make_shared<HttpResponse>();
        response->request_ = job->request;
        response->sequence_ = job->sequence;
        response->error_ = why;
        release(*job, multi);
        deliver(std::move(response));
    }

    // Each pass takes over new work, drops what was cancelled, lets curl move data, reports
    // completed transfers and then sleeps until something happens.
    void run() {
        for (;;) {
            std::deque<std::unique_ptr<Job>> fresh;
            bool dropActive = false;
            {
                // The lock covers only the handover. Network work and delivery run without it, so
                // send() and cancel() never wait for a transfer.
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) break;
                fresh.swap(incoming);
                dropActive = cancelAllActive;
                cancelAllActive = false;
            }
            // Done before the fresh jobs start, so a request sent after cancelAll() survives even
            // when both reach the worker in the same pass.
            if (dropActive) {
                for (auto& entry : active) release(*entry.second, multi);
                active.clear();
            }
            for (auto& job : fresh) {
                // Cancelled while still queued: nothing was allocated in curl and its pending
                // entry is already gone, so the job is simply discarded.
                if (job->request->isCancelled()) continue;
                if (!start(*job)) {
                    Log::write(LogPriority::Warn, kTag, "cannot start request %s", job->url.c_str());
                    failWithoutTransfer(std::move(job), "cannot start the transfer");
                    continue;
                }
                CURL* e = job->easy;
                // Only the unique_ptr moves; the Job keeps its heap address, so the pointers
                // start() gave curl remain valid.
                active.emplace(e, std::move(job));
            }
            for (auto it = active.begin(); it != active.end();) {
                if (it->second->request->isCancelled()) {
                    release(*it->second, multi);
                    it = active.erase(it);
                } else {
                    ++it;
                }
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = active.find(msg->easy_handle);
                if (it == active.end()) continue;
                // The result is copied now because msg becomes invalid once finish() removes the
                // handle from the multi handle.
                const CURLcode code = msg->data.result;
                auto job = std::move(it->second);
                active.erase(it);
                finish(std::move(job), code);
            }
            // Sleeps until a socket is ready, wake() is called or a second has passed, so an idle
            // worker uses almost no CPU.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // On shutdown, running transfers are dropped without a response.
        for (auto& entry : active) release(*entry.second, multi);
        active.clear();
    }
};

// ---- HttpClient

HttpClient& HttpClient::getInstance() {
    // Built on first use, and C++ guarantees that this happens once even if several threads arrive
    // together.
    static HttpClient client;
    return client;
}

// If curl cannot be set up, no thread is started and multi stays null; send() checks for that and
// answers with an error response.
HttpClient::HttpClient(TaskQueue& queue) : queue_(queue), worker_(std::make_shared<Worker>()) {
    globalInit();
    worker_->multi = curl_multi_init();
    if (!worker_->multi) {
        Log::write(LogPriority::Error, kTag, "cannot initialise libcurl; every request will fail");
        return;
    }
    // Set before the thread starts, so the worker never sees an empty function.
    worker_->deliver = [this](std::shared_ptr<HttpResponse> response) { deliver(std::move(response)); };
    auto* w = worker_.get();
    // The raw pointer is enough because the destructor joins the thread before worker_ is
    // released. An exception leaving the thread function would end the process, hence the catch
    // blocks.
    worker_->thread = std::thread([w] {
        try {
            w->run();
        } catch (const std::exception& e) {
            Log::write(LogPriority::Error, kTag, "worker stopped: %s", e.what());
        } catch (...) {
            Log::write(LogPriority::Error, kTag, "worker stopped by an unknown exception");
        }
    });
}

// The order matters: raise the stop flag, wake the worker from its poll, join it, and only then
// free the queued jobs and the multi handle it was using. Requests still outstanding get no
// callback.
HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->stopping = true;
        worker_->pending.clear();
    }
    worker_->wake();
    // The thread is not joinable when curl failed to initialise and it was never started.
    if (worker_->thread.joinable()) worker_->thread.join();
    for (auto& job : worker_->incoming) Worker::release(*job, worker_->multi);
    worker_->incoming.clear();
    if (worker_->multi) curl_multi_cleanup(worker_->multi);
    worker_->multi = nullptr;
}

bool HttpClient::isAllowedUrl(const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return false;
    return url.size() > colon + 3;
}

void HttpClient::deliver(std::shared_ptr<HttpResponse> response) {
    // The response is shared with the task; the client's liveness is checked on the engine thread.
    std::weak_ptr<Worker> weak = worker_;
    // The task may run after the client is gone. Only the client owns the Worker between tasks, so
    // a failed lock() tells the task to leave `this` alone.
    queue_.post([this, weak, response] {
        auto worker = weak.lock();
        if (!worker) return;
        const auto& request = response->request_;
        {
            std::lock_guard<std::mutex> lock(worker->mutex);
            // If a request is sent as number 7 and again as 8, response 7 finds 8 here and is
            // dropped, while the entry stays for response 8.
            auto it = worker->pending.find(request.get());
            if (worker->stopping || it == worker->pending.end() || it->second != response->sequence_)
                return; // cancelled, or superseded by a later send
            // Removed before the callback runs, and the lock is released too, so the callback can
            // send the same request again.
            worker->pending.erase(it);
        }
        if (request->isCancelled()) return;
        auto callback = request->getResponseCallback();
        if (callback) callback(*this, *response);
    });
}

bool HttpClient::send(const std::shared_ptr<HttpRequest>& request) {
    if (!request) return false;
    auto job = std::make_unique<Worker::Job>();
    job->request = request;
    job->url = request->getUrl();
    job->headers = request->getHeaders();
    // A request's own value wins when above 0; otherwise the client's current value is fixed into
    // the job at this moment.
    job->connectMs = request->getConnectTimeoutMs() > 0 ? request->getConnectTimeoutMs() : connectTimeoutMs_.load();
    job->totalMs = request->getTotalTimeoutMs() > 0 ? request->getTotalTimeoutMs() : totalTimeoutMs_.load();
    job->body.limit = request->getMaxBodySize() > 0 ? request->getMaxBodySize() : maxBodySize_.load();
    // Lets a request that was cancelled earlier be sent again.
    request->cancelled_.store(false);
    const bool allowed = isAllowedUrl(job->url);
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        if (worker_->stopping) return false;
        job->sequence = worker_->nextSequence++;
        // Registered even when the URL will be refused, because deliver() drops any response that
        // has no matching entry. Sending a request again overwrites its number and so supersedes
        // the earlier send.
        worker_->pending[request.get()] = job->sequence;
        // The job is moved away only when it will really run; both error branches below still read
        // it.
        if (allowed && worker_->multi) worker_->incoming.push_back(std::move(job));
    }
    if (!allowed) {
        Log::write(LogPriority::Warn, kTag, "refused %s: only http and https URLs are fetched", job->url.c_str());
        auto response = std::make_shared<HttpResponse>();
        response->request_ = request;
        response->sequence_ = job->sequence;
        response->error_ = "unsupported URL scheme";
        deliver(std::move(response));
        return false;
    }
    if (!worker_->multi) {
        auto response = std::make_shared<HttpResponse>();
        response->request_ = request;
        response->sequence_ = job->sequence;
        response->error_ = "HTTP client not initialised";
        deliver(std::move(response));
        return false;
    }
    worker_->wake();
    return true;
}

// Two steps are needed: the flag makes the worker abort the transfer, and erasing the entry drops
// a response that is already waiting in the task queue.
void HttpClient::cancel(const std::shared_ptr<HttpRequest>& request) {
    if (!request) return;
    request->cancelled_.store(true);
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->pending.erase(request.get());
    }
    worker_->wake();
}

void HttpClient::cancelAll() {
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        // Only queued requests get the flag; those already running are stopped through
        // cancelAllActive, and their isCancelled() does not change.
        for (auto& job : worker_->incoming) job->request->cancelled_.store(true);
        worker_->pending.clear();
        // Transfers already running are dropped on the worker's next pass.
        worker_->cancelAllActive = true;
    }
    worker_->wake();
}

// At least 1 ms, since curl does not read 0 as an immediate timeout but as its own default. For
// the total timeout below, 0 would mean no limit at all.
void HttpClient::setTimeoutForConnect(long ms) { connectTimeoutMs_.store(std::max(1L, ms)); }
long HttpClient::getTimeoutForConnect() const { return connectTimeoutMs_.load(); }
void HttpClient::setTimeoutForTotal(long ms) { totalTimeoutMs_.store(std::max(1L, ms)); }
long HttpClient::getTimeoutForTotal() const { return totalTimeoutMs_.load(); }
// Zero restores the default, so a job's limit is never 0.
void HttpClient::setMaxBodySize(std::size_t bytes) { maxBodySize_.store(bytes > 0 ? bytes : kDefaultMaxBodySize); }
std::size_t HttpClient::getMaxBodySize() const { return maxBodySize_.load(); }

// Counts requests, not sends: one sent twice counts once, and one whose response is still waiting
// in the task queue is included.
std::size_t HttpClient::getPendingCount() const {
    std::lock_guard<std::mutex> lock(worker_->mutex);
    return worker_->pending.size();
}

} // namespace Velm::Platform
