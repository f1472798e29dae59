// velm-tileserver: serves a directory over HTTP on 127.0.0.1 until SIGINT or
// SIGTERM. The first line on standard output is the base address, once the
// server accepts connections.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/LoopbackHttpServer.h"

namespace {

const char* kUsage =
    "usage: velm-tileserver DIR [--port N]\n"
    "Serves DIR on 127.0.0.1 (port 0, the default, takes a free one) and prints the base address.\n";

} // namespace

int main(int argc, char** argv) {
    std::string dir;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--port" && i + 1 < argc) {
            const std::string v = argv[++i];
            // At most five digits get as far as atoi, so the number can't overflow an int. 65535
            // passes, while 65536 and 99999 are turned away by the last test.
            if (v.empty() || v.size() > 5 || v.find_first_not_of("0123456789") != std::string::npos ||
                std::atoi(v.c_str()) > 65535) {
                std::fprintf(stderr, "velm-tileserver: --port expects 0 to 65535, got '%s'\n", v.c_str());
                return 2;
            }
            port = std::atoi(v.c_str());
        } else if (dir.empty() && !a.empty() && a[0] != '-') {
            // The first word without a leading dash becomes DIR. A second such word, an unknown
            // option, or a --port with nothing after it drops to the branch below and exits with
            // 2.
            dir = a;
        } else {
            std::fprintf(stderr, "velm-tileserver: unexpected '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (dir.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Blocked before the server's threads start, so that only sigwait sees them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    Velm::Testing::LoopbackHttpServer server(dir, port);
    if (!server.isRunning()) {
        std::fprintf(stderr, "velm-tileserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("%s\n", server.baseURL().c_str());
    // Standard output is normally fully buffered when it is a pipe, so without the flush a program
    // waiting for the address would not receive it while the server runs.
    std::fflush(stdout);
    std::fprintf(stderr, "velm-tileserver: serving %s at %s\n", dir.c_str(), server.baseURL().c_str());
    int signal = 0;
    // The main thread waits here, which keeps the local server object alive. It is destroyed when
    // main returns, after the request count has been printed.
    sigwait(&stop, &signal);
    std::fprintf(stderr, "velm-tileserver: stopped after %d requests\n", server.requestCount());
    return 0;
}
