/*
 * Runs the program in a child process and returns its exit code with what it wrote to both output
 * streams. The child's streams are redirected to two files in a temporary directory, and the
 * parent reads them only after waiting for the child, so the text is complete. Files written for
 * the tests go to that same directory.
 */
#include "VelmProcess.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace Velm::Testing {
namespace {

std::string tempDir() {
    // The static makes one directory per test process, shared by the calls that follow. If mkdtemp
    // fails, /tmp itself is used.
    static std::string dir = [] {
        char pattern[] = "/tmp/velm-cli-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

VelmRun runVelmCommand(const std::vector<std::string>& args) {
    // The number keeps the output files of successive runs apart: run1.out, then run2.out.
    static int counter = 0;
    const std::string base = tempDir() + "/run" + std::to_string(++counter);
    const std::string outPath = base + ".out", errPath = base + ".err";
    VelmRun run;
    pid_t pid = ::fork();
    if (pid == 0) {
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = ::open("/dev/null", O_RDONLY);
        // The child leaves through _exit, so it neither runs the parent's exit handlers nor
        // flushes buffers copied by the fork. 126 means the redirection failed, 127 that execv
        // returned.
        if (out < 0 || err < 0 || in < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        std::string program = VELM_COMMAND_PATH;
        argv.push_back(program.data());
        // execv takes pointers to mutable characters, so the constant arguments are copied. The
        // copy must live until the call, because argv only points into it.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork or wait leaves exitCode at -1. A child ended by signal 9 gives 128 + 9 = 137.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

std::string sampleVenuePath() { return std::string(VELM_SOURCE_DIR) + "/data/sample/venue.json"; }

std::string writeTempFile(const std::string& name, const std::string& text) {
    std::string path = tempDir() + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // its path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace Velm::Testing
