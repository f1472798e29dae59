/*
 * Checks that a store on an SQLite file keeps what was flushed or closed, loses only what was not,
 * and refuses files it cannot use. Each test gets its own scratch directory from the fixture and
 * opens one or more stores on a path inside it. Writes gather in an open transaction, visible to
 * the writing store at once, and reach other connections or a later process after a flush or a
 * close. The failure tests also compare the file's bytes before and after, since a refused open
 * must change nothing.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/FileUtils.h"
#include "platform/KeyValueStore.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

using Velm::Platform::FileUtils;
using Velm::Platform::KeyValueStore;
using Velm::Testing::LogCapture;

namespace {

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // directory.
        ASSERT_TRUE(scratch.ok());
        dir = scratch.path();
        // The `sub` directory does not exist yet, so the first open has to create it.
        path = dir + "/sub/store.sqlite";
    }
    Velm::Testing::TemporaryDirectory scratch{"velm-kv"};
    std::string dir;
    std::string path;
};

TEST_F(KeyValueStoreTest, ValuesSurviveClosingAndReopening) {
    // Holds both kinds of quote and a whole SQL statement, so the key would break any query that
    // pasted it in as text.
    const std::string awkwardKey = "it's \"quoted\"; DROP TABLE velm_kv; --";
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path)); // the missing parent directory is created
        EXPECT_TRUE(store.setInteger("LangId", 3));
        EXPECT_TRUE(store.setString("maps/1/0/0_0.png", "v2"));
        EXPECT_TRUE(store.setString(awkwardKey, "caf\xC3\xA9"));
        // The explicit lengths matter: built from a plain C string, the key would stop at the zero
        // byte and become "nul".
        EXPECT_TRUE(store.setString(std::string("nul\0key", 7), std::string("a\0b", 3)));
        EXPECT_TRUE(store.setString("overwritten", "old"));
        EXPECT_TRUE(store.setString("overwritten", "new"));
        // Unflushed writes are visible to this store at once.
        EXPECT_EQ(store.getInteger("LangId"), 3);
        EXPECT_TRUE(store.flush());
        EXPECT_TRUE(store.setInteger("closed-without-flush", 9));
    } // closing commits too
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    // The default of 1 differs from the stored 3, so a lost value cannot pass as a found one.
    EXPECT_EQ(store.getInteger("LangId", 1), 3);
    EXPECT_EQ(store.getString("maps/1/0/0_0.png"), "v2");
    EXPECT_EQ(store.getString(awkwardKey), "caf\xC3\xA9");
    EXPECT_EQ(store.getString(std::string("nul\0key", 7)), std::string("a\0b", 3));
    EXPECT_EQ(store.getString("overwritten"), "new");
    EXPECT_EQ(store.getInteger("closed-without-flush"), 9);
    EXPECT_TRUE(store.remove("overwritten"));
    EXPECT_FALSE(store.contains("overwritten"));
}

TEST_F(KeyValueStoreTest, ReadsConvertBetweenIntegersAndStrings) {
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    store.setString("numeric", "42");
    store.setString("negative", "-7");
    store.setString("partly", "4x");
    store.setString("empty", "");
    // This is 2^53 + 1, which a double cannot hold. A conversion through floating point would give
    // ...992.
    store.setInteger("big", 9007199254740993LL);
    struct Case {
        const char* key;
        std::int64_t integer; // read with default -1
        const char* text; // read with default "<default>"
    };
    // A string counts as an integer only if all of it parses, so "4x" yields the default instead
    // of 4. An empty string is still a stored value: reading it as text gives "", not the default.
    const Case cases[] = {
        {"numeric", 42, "42"},
        {"negative", -7, "-7"},
        {"partly", -1, "4x"},
        {"empty", -1, ""},
        {"big", 9007199254740993LL, "9007199254740993"},
        {"absent", -1, "<default>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.getInteger(c.key, -1), c.integer);
        EXPECT_EQ(store.getString(c.key, "<default>"), c.text);
    }
}

// The child writes, flushes, writes again and dies without flushing; the parent
// must find exactly the flushed state.
void writeThenDie(const std::string& path, bool sigkill) {
    KeyValueStore store;
    // Distinct exit codes let the parent's status check show whether the open or the flush failed.
    if (!store.open(path)) _exit(2);
    store.setInteger("counter", 1);
    store.setString("flushed", "yes");
    if (!store.flush()) _exit(3);
    store.setInteger("counter", 2);
    store.setString("unflushed", "lost");
    if (sigkill) raise(SIGKILL);
    // `_exit` runs no destructors, so the store is not closed and the later writes are not
    // committed on the way out.
    _exit(0);
}

TEST_F(KeyValueStoreTest, AKilledProcessLosesOnlyTheUnflushedWrites) {
    for (bool sigkill : {false, true}) {
        SCOPED_TRACE(sigkill ? "SIGKILL" : "_exit");
        // Each round starts without a file. Otherwise the second round would find the counter of 5
        // left by the first.
        std::filesystem::remove_all(dir + "/sub");
        // The fork comes before the parent opens a store in this round, because an SQLite
        // connection must not be carried across a fork.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves the process inside this call and so does not go on to run the parent's
        // checks.
        if (child == 0) writeThenDie(path, sigkill);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // If the child failed early with code 2 or 3, it exited normally, and the signal check
        // catches that as well.
        if (sigkill) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0);
        }
        KeyValueStore store;
        ASSERT_TRUE(store.open(path));
        // The counter is 1, not 2: the unflushed overwrite is rolled back to the flushed value,
        // not merged with it.
        EXPECT_EQ(store.getInteger("counter"), 1);
        EXPECT_EQ(store.getString("flushed"), "yes");
        EXPECT_FALSE(store.contains("unflushed"));
        // The store is still writable after the crash.
        EXPECT_TRUE(store.setInteger("counter", 5));
        EXPECT_TRUE(store.flush());
    }
}

TEST_F(KeyValueStoreTest, AFileThatIsNotAStoreIsLeftUntouched) {
    const std::string notDb = dir + "/notes.sqlite";
    const std::string content(8192, 'z');
    ASSERT_TRUE(FileUtils::getInstance().writeStringToFile(content, notDb));
    KeyValueStore store;
    {
        LogCapture log;
        EXPECT_FALSE(store.open(notDb));
        EXPECT_TRUE(log.containsFragment("cannot open store " + notDb));
    }
    EXPECT_FALSE(store.isOpen());
    LogCapture log;
    EXPECT_FALSE(store.setInteger("LangId", 2));
    EXPECT_TRUE(log.contains("store not open; dropped the value of LangId"));
    // A closed store answers reads with the caller's default, while writes and flushes report
    // failure.
    EXPECT_EQ(store.getInteger("LangId", 1), 1);
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(FileUtils::getInstance().getStringFromFile(notDb).value_or(""), content);
    // Even a failed open could leave a journal beside a file that belongs to someone else.
    EXPECT_FALSE(std::filesystem::exists(notDb + "-wal"));
}

TEST_F(KeyValueStoreTest, ADatabaseWithDamagedPagesIsRefusedAndLeftAsItIs) {
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path));
        // The values alone come to 2000 * 40 = 80000 bytes, which spreads the data well beyond the
        // three pages of 4096 required below.
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(store.setString("CACHE_MAP_" + std::to_string(i), std::string(40, 'v')));
        store.close(); // checkpoints the journal into the file
    }
    // With no journal left, the main file holds everything, so the damage done below cannot be
    // hidden by good pages in the journal.
    ASSERT_FALSE(std::filesystem::exists(path + "-wal"));
    auto bytes = FileUtils::getInstance().getStringFromFile(path).value();
    ASSERT_GT(bytes.size(), 3u * 4096);
    // The header stays valid; the pages after the first are overwritten.
    for (std::size_t i = 4096 + 16; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(0xA5);
    ASSERT_TRUE(FileUtils::getInstance().writeStringToFile(bytes, path));

    KeyValueStore store;
    LogCapture log;
    EXPECT_FALSE(store.open(path));
    EXPECT_FALSE(store.isOpen());
    EXPECT_TRUE(log.containsFragment("cannot open store " + path)) << log.messages().size();
    // The comparison is with the damaged bytes: refusing the file must not try to repair or
    // rewrite it.
    EXPECT_EQ(FileUtils::getInstance().getStringFromFile(path).value_or(""), bytes);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

TEST_F(KeyValueStoreTest, AWriteBlockedByAnotherConnectionIsReportedAndStoredLater) {
    KeyValueStore a, b;
    ASSERT_TRUE(a.open(path));
    ASSERT_TRUE(b.open(path));
    // Limits the wait for the lock. The holder flushes only after b's attempt, so waiting longer
    // could not help.
    b.setBusyTimeout(100);
    ASSERT_TRUE(a.setString("held", "open transaction")); // not flushed: a holds the write lock
    {
        LogCapture log;
        EXPECT_FALSE(b.setString("k", "from b"));
        EXPECT_TRUE(log.contains("could not store the value of k"));
    }
    // The flush commits a's transaction and releases the write lock. The same write from b then
    // succeeds without reopening the store.
    ASSERT_TRUE(a.flush());
    EXPECT_TRUE(b.setString("k", "from b"));
    EXPECT_TRUE(b.flush());
    EXPECT_EQ(a.getString("k"), "from b");
}

TEST_F(KeyValueStoreTest, TwoStoresOnOneFileSeeEachOthersFlushedWrites) {
    KeyValueStore a, b;
    ASSERT_TRUE(a.open(path));
    // b is open before a writes, so the value has to arrive through a live connection and not
    // through a fresh open.
    ASSERT_TRUE(b.open(path));
    ASSERT_TRUE(a.setString("k", "from a"));
    ASSERT_TRUE(a.flush());
    EXPECT_EQ(b.getString("k"), "from a");
}

} // namespace
