/*
 * Runs an HTTP client against real servers on loopback and checks what its callbacks receive. A
 * transfer proceeds away from the test's thread, and its response comes back as a task on the
 * queue, so no callback runs until the test drains that queue. The servers run on threads of their
 * own, and one path holds its answer back so that timeouts, cancelling and destruction can be
 * tried in the middle of a transfer.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/HttpClient.h"
#include "platform/TaskQueue.h"
#include "support/LogCapture.h"

using namespace std::chrono_literals;
using Velm::Platform::HttpClient;
using Velm::Platform::HttpRequest;
using Velm::Platform::HttpResponse;
using Velm::Platform::TaskQueue;
using Velm::Testing::LogCapture;

namespace {

// Compresses in a single deflate call: deflateBound gives the worst-case size, so Z_FINISH can
// complete in one go, and the string is then cut to the bytes really written. Window bits of 15 +
// 16 ask zlib for a gzip header and trailer instead of its own format.
std::string gzipped(const std::string& plain) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Bodies past the test client's 64 KiB limit.
constexpr std::size_t kTestLimit = 64 * 1024;
// Built on first use and shared by the handlers and the streaming function. Its 1 << 20 bytes are
// sixteen times kTestLimit.
const std::string& largeBody() {
    static const std::string body(1 << 20, 'x');
    return body;
}

// Sends the large body in pieces, with no length announced.
bool streamLargeBody(size_t offset, httplib::DataSink& sink) {
    // httplib calls this again with a larger offset until done() is called. The body divides
    // evenly into 64 pieces of 16384 bytes, so the fixed piece length never reads past its end.
    if (offset >= largeBody().size()) {
        sink.done();
        return true;
    }
    return sink.write(largeBody().data() + offset, 16384);
}

// A tile server on loopback with the answers the client must handle.
class LoopbackServer {
public:
    // Registers the handlers before the port is bound, then listens on a separate thread and waits
    // up to about a second (200 times 5 ms) for the server to be running. If that does not happen
    // the constructor still returns, and the caller finds out through running().
    LoopbackServer() {
        server_.Get("/tile.png", [](const httplib::Request&, httplib::Response& res) {
            // The length is given because the body holds a nul byte, at which a plain C string
            // would end; 18 counts the bytes on both sides of it.
            res.set_content(std::string("\x89PNG body\0with nul", 18), "image/png");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such tile", "text/plain");
        });
        server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "file:///etc/passwd");
        });
        // 1 MiB of zeros in about 1 KiB of gzip.
        server_.Get("/bomb", [this](const httplib::Request& req, httplib::Response& res) {
            // Written on a server thread without a lock, so a test reads it only once the fetch
            // has come back.
            acceptEncoding_ = req.get_header_value("Accept-Encoding");
            res.set_header("Content-Encoding", "gzip");
            res.set_content(gzipped(std::string(1 << 20, '\0')), "image/png");
        });
        server_.Get("/large",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content(largeBody(), "image/png"); });
        server_.Get("/large-chunked", [](const httplib::Request&, httplib::Response& res) {
            // With no length declared, the client can learn the size only by counting what
            // arrives.
            res.set_chunked_content_provider("image/png", streamLargeBody);
        });
        server_.Get("/large-error", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_chunked_content_provider("text/plain", streamLargeBody);
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the wait, so a test can tell that a request has reached the server
            // and is still unanswered.
            slowStarted_.fetch_add(1);
            // Holds the answer back until released or two seconds pass.
            for (int i = 0; i < 200 && !release_.load(); ++i) std::this_thread::sleep_for(10ms);
            res.set_content("late", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 200 && !server_.is_running(); ++i) std::this_thread::sleep_for(5ms);
    }
    ~LoopbackServer() {
        // The release comes first so that a waiting /slow handler returns at its next look at the
        // flag. Without it, stopping and joining could take as long as the rest of its two
        // seconds.
        release_.store(true);
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int slowStarted() const { return slowStarted_.load(); }
    std::string acceptEncoding() const { return acceptEncoding_; }
    // The port is negative if binding failed, so both conditions are needed.
    bool running() { return port_ > 0 && server_.is_running(); }

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    // Shared between the handler threads and the test's thread, hence atomic, like the release
    // flag below.
    std::atomic<int> slowStarted_{0};
    std::atomic<bool> release_{false};
    std::string acceptEncoding_;
};

// A loopback port with nothing listening on it.
int closedPort() {
    // Binding to port 0 lets the system choose a free port, getsockname tells which one, and close
    // gives it back without listen ever being called. A connection there is refused as long as no
    // other program takes the port in between.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A copy of what the callback saw, so that checks need not touch the response outside the
// callback. The code starts at -1 because the client reports 0 for a transfer without a status; an
// answer that never came can thus be told from a failed one.
struct Outcome {
    bool succeed = false;
    long code = -1;
    std::string body;
    std::string error;
    bool onEngineThread = false;
    std::thread::id thread;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        // The total of 1500 ms lies below the two seconds for which /slow may hold its answer, so
        // that path ends in a timeout unless it is cancelled first.
        client.setTimeoutForConnect(1000);
        client.setTimeoutForTotal(1500);
    }

    // The callback writes through a reference, so `out` must stay alive for as long as the queue
    // may still be drained with this request active. While the optional is empty no callback has
    // run, which is how the tests tell a dropped response from a failed one.
    std::shared_ptr<HttpRequest> request(const std::string& url, std::optional<Outcome>& out) {
        return HttpRequest::create(url, [this, &out](HttpClient& c, const HttpResponse& r) {
            EXPECT_EQ(&c, &client);
            Outcome o;
            o.succeed = r.isSucceed();
            o.code = r.getResponseCode();
            o.body.assign(r.getResponseData().begin(), r.getResponseData().end());
            o.error = r.getErrorBuffer();
            o.onEngineThread = queue.isEngineThread();
            o.thread = std::this_thread::get_id();
            out = o;
        });
    }

    // Drives the engine thread (this one) until the response arrives.
    Outcome fetch(const std::string& url) {
        std::optional<Outcome> out;
        client.send(request(url, out));
        EXPECT_TRUE(queue.drainUntil([&] { return out.has_value(); }, 5s)) << url;
        // If nothing arrived in time the default Outcome is returned, and its code of -1 matches
        // none of the expected ones.
        return out.value_or(Outcome{});
    }

    // Members are destroyed in reverse order, so the client goes first, while the queue it refers
    // to and the server it may be talking to still exist. Keep this order.
    LoopbackServer server;
    TaskQueue queue;
    HttpClient client{queue};
};

TEST_F(HttpClientTest, StatusAndBodyArriveOnTheEngineThread) {
    struct Case {
        const char* path;
        bool succeed;
        long code;
        std::string body;
    };
    const Case cases[] = {
        {"/tile.png", true, 200, std::string("\x89PNG body\0with nul", 18)},
        {"/missing", false, 404, "no such tile"},
        {"/broken", false, 500, "oops"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome o = fetch(server.url(c.path));
        EXPECT_EQ(o.succeed, c.succeed);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.body, c.body);
        EXPECT_TRUE(o.onEngineThread);
        EXPECT_EQ(o.thread, std::this_thread::get_id());
        // An error text is expected exactly when the request failed, so a 404 or 500 carries one
        // in addition to its body.
        EXPECT_EQ(o.error.empty(), c.succeed);
    }
    EXPECT_EQ(client.getPendingCount(), 0u);
}

TEST_F(HttpClientTest, TimeoutAndRefusedConnectionFailWithoutAStatus) {
    // Well below the two seconds of /slow, so the client gives up before any status line has been
    // sent; that is why the code is 0.
    client.setTimeoutForTotal(300);
    const Outcome slow = fetch(server.url("/slow"));
    EXPECT_FALSE(slow.succeed);
    EXPECT_EQ(slow.code, 0);
    EXPECT_NE(slow.error.find("timed out"), std::string::npos) << slow.error;
    EXPECT_TRUE(slow.onEngineThread);

    const Outcome refused = fetch("http://127.0.0.1:" + std::to_string(closedPort()) + "/tile.png");
    EXPECT_FALSE(refused.succeed);
    EXPECT_EQ(refused.code, 0);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_TRUE(refused.onEngineThread);
}

TEST_F(HttpClientTest, PerRequestTimeoutOverridesTheClients) {
    std::optional<Outcome> out;
    auto req = request(server.url("/slow"), out);
    // The second value is the total for this request, 200 ms against the 1500 ms that SetUp gave
    // the client.
    req->setTimeouts(0, 200);
    client.send(req);
    ASSERT_TRUE(queue.drainUntil([&] { return out.has_value(); }, 5s));
    EXPECT_FALSE(out->succeed);
    EXPECT_NE(out->error.find("timed out"), std::string::npos) << out->error;
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreFetched) {
    // The list also covers a scheme in capitals, a bare path and an http URL without a host, so
    // looking for a lower-case prefix would not be enough to pass.
    const char* refusedUrls[] = {"file:///etc/passwd",
                                 "FILE:///etc/hostname",
                                 "ftp://127.0.0.1/tile.png",
                                 "gopher://127.0.0.1/",
                                 "/etc/passwd",
                                 "",
                                 "http://"};
    for (const char* url : refusedUrls) {
        SCOPED_TRACE(url);
        LogCapture log;
        std::optional<Outcome> out;
        // A refusal shows twice: send returns false at once, and the callback still gets a failed
        // response through the queue, on the engine thread like any other.
        EXPECT_FALSE(client.send(request(url, out)));
        EXPECT_TRUE(log.contains(std::string("refused ") + url + ": only http and https URLs are fetched"));
        ASSERT_TRUE(queue.drainUntil([&] { return out.has_value(); }, 1s));
        EXPECT_FALSE(out->succeed);
        EXPECT_EQ(out->code, 0);
        EXPECT_TRUE(out->body.empty());
        EXPECT_TRUE(out->onEngineThread);
    }
    // A server cannot send the client to a local file either.
    const Outcome redirected = fetch(server.url("/to-file"));
    EXPECT_FALSE(redirected.succeed);
    // The password file on Unix systems has an entry for root, so this text in the body would mean
    // that the redirect had been followed into the file system.
    EXPECT_TRUE(redirected.body.find("root:") == std::string::npos);
}

TEST_F(HttpClientTest, BodiesPastTheLimitFailAndKeepNothing) {
    EXPECT_EQ(client.getMaxBodySize(), HttpClient::kDefaultMaxBodySize);
    client.setMaxBodySize(kTestLimit);
    // Declared length, no length (chunked), decoded size of a small gzip body, and an error status.
    for (const char* path : {"/large", "/large-chunked", "/bomb", "/large-error"}) {
        SCOPED_TRACE(path);
        LogCapture log;
        const Outcome o = fetch(server.url(path));
        EXPECT_FALSE(o.succeed);
        // What arrived before the limit was passed is thrown away, so a caller never gets a body
        // that was cut off.
        EXPECT_TRUE(o.body.empty()) << o.body.size();
        // The number is kTestLimit, 64 * 1024. The text is the same however the size was found
        // out, and for /large-error it is reported in place of a message about the status.
        EXPECT_EQ(o.error, "response body larger than 65536 bytes");
        EXPECT_TRUE(log.containsFragment("dropped " + server.url(path)));
    }
    EXPECT_EQ(server.acceptEncoding(), "gzip, deflate");

    // A request may ask for more than the client's limit; within it the body arrives whole.
    std::optional<Outcome> out;
    auto req = request(server.url("/bomb"), out);
    // Exactly the decoded size of /bomb, 1048576 bytes. The request succeeds, so the limit is
    // inclusive: a body as large as the limit is still accepted.
    req->setMaxBodySize(1 << 20);
    client.send(req);
    ASSERT_TRUE(queue.drainUntil([&] { return out.has_value(); }, 5s));
    EXPECT_TRUE(out->succeed) << out->error;
    EXPECT_EQ(out->body, std::string(1 << 20, '\0'));
    EXPECT_EQ(fetch(server.url("/tile.png")).code, 200);
}

TEST_F(HttpClientTest, CancelInFlightDropsTheCallback) {
    std::optional<Outcome> cancelled;
    auto slow = request(server.url("/slow"), cancelled);
    ASSERT_TRUE(client.send(slow));
    // Waits up to about a second (500 times 2 ms) for the handler to be entered, so that cancel
    // meets a transfer under way and not one that has yet to start.
    for (int i = 0; i < 500 && server.slowStarted() == 0; ++i) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(server.slowStarted(), 1);
    client.cancel(slow);
    EXPECT_TRUE(slow->isCancelled());
    // The count drops with the cancel itself; no drain has happened since.
    EXPECT_EQ(client.getPendingCount(), 0u);

    // The client goes on serving other requests; the cancelled one never calls back.
    const Outcome next = fetch(server.url("/tile.png"));
    EXPECT_EQ(next.code, 200);
    // The condition is never true, so this simply drains for 50 ms and gives a stray callback the
    // chance to show itself before the check.
    queue.drainUntil([] { return false; }, 50ms);
    EXPECT_FALSE(cancelled.has_value());
}

TEST_F(HttpClientTest, CancelAllAndDetachedCallbacksDeliverNothing) {
    std::optional<Outcome> a, b, detached;
    client.send(request(server.url("/slow"), a));
    client.send(request(server.url("/slow"), b));
    auto quiet = request(server.url("/tile.png"), detached);
    client.send(quiet);
    // The callback can be taken away even after send. The tile may have been fetched by now, but
    // its callback would run only in a drain, and there has been none since.
    quiet->setResponseCallback(nullptr);
    client.cancelAll();
    EXPECT_EQ(client.getPendingCount(), 0u);
    const Outcome after = fetch(server.url("/missing"));
    EXPECT_EQ(after.code, 404);
    queue.drainUntil([] { return false; }, 50ms);
    EXPECT_FALSE(a.has_value());
    EXPECT_FALSE(b.has_value());
    EXPECT_FALSE(detached.has_value());
}

TEST_F(HttpClientTest, RequestsRunSideBySide) {
    // A slow download must not hold up the others queued behind it.
    std::optional<Outcome> slow, quick;
    client.send(request(server.url("/slow"), slow));
    client.send(request(server.url("/tile.png"), quick));
    ASSERT_TRUE(queue.drainUntil([&] { return quick.has_value(); }, 5s));
    // If the two requests ran one after the other, the slow one would have delivered its timeout
    // before the tile came, and this would fail.
    EXPECT_FALSE(slow.has_value());
    client.cancelAll();
}

// A key and a self-signed certificate for 127.0.0.1, made in memory.
struct SelfSigned {
    // Both pointers are owned by this object and freed in its destructor, so it has to outlive any
    // use of them by the test.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    SelfSigned() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // The offsets are seconds from now: valid since a minute ago and for another hour, so a
        // refusal cannot be put down to the dates.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // An issuer equal to the subject, together with a signature by the certificate's own key,
        // is what makes it self-signed. Signing comes last because the signature covers the fields
        // set before it.
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
    }
    ~SelfSigned() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

TEST(HttpClientTlsTest, AnUntrustedCertificateIsRefused) {
    SelfSigned identity;
    ASSERT_NE(identity.key, nullptr);
    httplib::SSLServer server(identity.cert, identity.key);
    ASSERT_TRUE(server.is_valid());
    // Written on a server thread but read only after the join below, so a plain bool is enough.
    bool served = false;
    server.Get("/tile.png", [&](const httplib::Request&, httplib::Response& res) {
        served = true;
        res.set_content("secret", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    for (int i = 0; i < 200 && !server.is_running(); ++i) std::this_thread::sleep_for(5ms);

    TaskQueue queue;
    HttpClient client(queue);
    client.setTimeoutForTotal(3000);
    std::optional<std::string> error;
    // Starts as true, so the check at the end fails unless the callback has really run and
    // reported a failure.
    bool succeed = true;
    client.send(HttpRequest::create("https://127.0.0.1:" + std::to_string(port) + "/tile.png",
                                    [&](HttpClient&, const HttpResponse& r) {
                                        succeed = r.isSucceed();
                                        error = r.getErrorBuffer();
                                    }));
    // From the start of the thread to its join only EXPECT is used. An ASSERT could return early,
    // and destroying a std::thread that is still joinable ends the program.
    EXPECT_TRUE(queue.drainUntil([&] { return error.has_value(); }, 5s));
    server.stop();
    thread.join();
    EXPECT_FALSE(succeed);
    EXPECT_NE(error.value_or("").find("certificate"), std::string::npos) << error.value_or("");
    EXPECT_FALSE(served);
}

TEST(HttpClientLifetimeTest, DestroyingTheClientWithATransferInFlightIsSafe) {
    LoopbackServer server;
    TaskQueue queue;
    bool called = false;
    {
        // Leaving the inner block destroys the client while one answer is still held back by the
        // server and one refusal has not yet been delivered.
        HttpClient client(queue);
        client.send(HttpRequest::create(server.url("/slow"), [&](HttpClient&, const HttpResponse&) { called = true; }));
        client.send(
            HttpRequest::create("file:///etc/passwd", [&](HttpClient&, const HttpResponse&) { called = true; }));
    }
    // The queue outlives the client and may still hold tasks that it posted. Running them must not
    // reach the callbacks, which take a reference to the client.
    queue.drain();
    EXPECT_FALSE(called);
}

} // namespace
