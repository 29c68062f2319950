/*
 * These tests drive CDownloadWorker against a local update host that serves files under "/files/"
 * and can inject faults. Recorder is the worker's event sink: it logs each (code, length) pair,
 * rebuilds each task's bytes, and can cancel the worker from inside a callback. The cases cover
 * block sizes, short reads, skipped tasks, failures that end the run, re-fetching after a read
 * error, and cancelling partway. Each expected event list is the exact sequence of recorded (code,
 * length) pairs.
 */
#include "update/download_worker.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/inet.h"
#include "support/update_host_fixture.h"

namespace {

using devserver::kSiteUpdate;
using devserver::UpdateFault;

// This is the worker's own block size, so the expected data events are written in multiples of it.
constexpr int kMiB = CDownloadWorker::kBlockSize;

// The filler bytes are deterministic, and each byte depends on its index, so blocks that were
// misplaced or repeated would not compare equal. For example, with seed 'a', byte 1 is 'a' + 7 =
// 'h'. The char arithmetic wraps, which is harmless here.
std::string Bytes(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + static_cast<char>(i * 7));
    return bytes;
}

// Records the events; marks a task done on 103 and gives a file up after `maxErrors` read
// errors; can cancel inside a data event.
class Recorder : public IDownLoad {
public:
    explicit Recorder(CDownloadWorker& worker) : m_worker(worker) {}

    // Returns 1 for every event.
    int OnDownload(const void* buffer, int length, DownloadTaskList* list, int code) override {
        events.emplace_back(code, length);
        // Relies on the worker setting list->current to the task the event belongs to.
        DownloadTask& task = list->tasks[static_cast<size_t>(list->current)];
        if (code == DOWNLOAD_OPENED) {
            totals.push_back(task.total);
            // Clearing on each open keeps a re-fetched file from being appended to its failed
            // first attempt.
            data[list->current].clear();
        } else if (code == DOWNLOAD_DATA) {
            data[list->current].append(static_cast<const char*>(buffer),
                                       static_cast<size_t>(length));
            // This counts down and cancels on the Nth data event; a value of 0 never cancels.
            if (cancelAtData > 0 && --cancelAtData == 0)
                m_worker.Cancel();
        } else if (code == DOWNLOAD_DONE) {
            task.done = 1;
        } else if (code == DOWNLOAD_ERROR) {
            readErrors.push_back(list->readError.str());
            // The recorder cancels once the error count exceeds maxErrors, so the default of 0
            // cancels on the first read error.
            if (static_cast<int>(readErrors.size()) > maxErrors)
                m_worker.Cancel();
        }
        return 1;
    }

    std::vector<std::pair<int, int>> events;
    std::vector<int> totals;
    std::map<int, std::string> data;
    std::vector<std::wstring> readErrors;
    int cancelAtData = 0;
    int maxErrors = 0;

private:
    CDownloadWorker& m_worker;
};

class DownloadWorkerTest : public ::testing::Test {
protected:
    void TearDown() override { plat::inet::SetShortReadsForTest(false); }

    // Widening the URL byte by byte only holds for ASCII URLs. Each path is moved into its task,
    // so the argument vector is left with moved-from strings.
    DownloadTaskList List(std::vector<std::wstring> paths) const {
        DownloadTaskList list;
        const std::string base = update.Url(kSiteUpdate, "/files/");
        list.baseUrl = std::wstring(base.begin(), base.end()).c_str();
        for (auto& path : paths) {
            DownloadTask task;
            task.path = std::move(path);
            list.tasks.push_back(std::move(task));
        }
        return list;
    }

    testsupport::UpdateHostFixture update;
};

// A size that is an exact multiple of the block still ends with a zero-length data event, and an
// empty file gives a single one. Short reads must not change the block boundaries, so the worker
// has to fill each block across several reads. Each total must equal the file's size.
TEST_F(DownloadWorkerTest, BlocksOfOneMebibyteThenDone) {
    const struct {
        size_t size;
        bool shortReads;
        std::vector<std::pair<int, int>> events;
    } cases[] = {
        {10, false, {{101, 0}, {102, 10}, {103, 0}}},
        {static_cast<size_t>(kMiB), false, {{101, 0}, {102, kMiB}, {102, 0}, {103, 0}}},
        {static_cast<size_t>(kMiB) * 5 / 2,
         false,
         {{101, 0}, {102, kMiB}, {102, kMiB}, {102, kMiB / 2}, {103, 0}}},
        {static_cast<size_t>(kMiB) * 5 / 2,
         true,
         {{101, 0}, {102, kMiB}, {102, kMiB}, {102, kMiB / 2}, {103, 0}}},
        {0, false, {{101, 0}, {102, 0}, {103, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.shortReads ? " short reads" : ""));
        plat::inet::SetShortReadsForTest(c.shortReads);
        const std::string bytes = Bytes(c.size, 'a');
        update.host().Put("/files/bin/f.bin", bytes);
        DownloadTaskList list = List({L"bin\\f.bin"});
        CDownloadWorker worker;
        Recorder recorder(worker);
        ASSERT_TRUE(worker.Run(&list, &recorder)) << worker.GetErrorText().c_str();
        EXPECT_EQ(c.events, recorder.events);
        EXPECT_EQ(std::vector<int>{static_cast<int>(c.size)}, recorder.totals);
        EXPECT_EQ(bytes, recorder.data[0]);
    }
}

// The same worker runs twice. A task already marked done is never requested from the host, and
// current is left on the last task.
TEST_F(DownloadWorkerTest, EmptyListAndDoneTasks) {
    CDownloadWorker worker;
    Recorder recorder(worker);
    DownloadTaskList empty = List({});
    EXPECT_TRUE(worker.Run(&empty, &recorder));
    EXPECT_TRUE(recorder.events.empty());

    update.host().Put("/files/b.txt", "bee");
    DownloadTaskList list = List({L"a.txt", L"b.txt"});
    list.tasks[0].done = 1;
    EXPECT_TRUE(worker.Run(&list, &recorder));
    EXPECT_EQ("bee", recorder.data[1]);
    EXPECT_TRUE(update.host().Log().To("/files/a.txt").empty());
    EXPECT_EQ(1, list.current);
}

// These failures end Run with false before any event reaches the sink. The refusing case comes
// last because SetRefusing stays on for any case after it.
TEST_F(DownloadWorkerTest, ConnectionLevelFailuresEndTheRun) {
    update.host().Put("/files/nolength.bin", "abc");
    update.host().SetFault("/files/nolength.bin", UpdateFault::NoLength());
    const struct {
        std::wstring path;
        std::function<void()> arrange;
        std::wstring error;
    } cases[] = {
        {L"missing.bin", [] {}, L"states ：404  missing.bin"},
        {L"nolength.bin", [] {},
         L"HttpQueryInfo HTTP_QUERY_CONTENT_LENGTH error：12150   nolength.bin"},
        {L"x.bin", [this] { update.host().SetRefusing(kSiteUpdate, true); },
         L"InternetOpenUrl  error：12029   x.bin"},
    };
    for (const auto& c : cases) {
        c.arrange();
        DownloadTaskList list = List({c.path});
        CDownloadWorker worker;
        Recorder recorder(worker);
        EXPECT_FALSE(worker.Run(&list, &recorder));
        EXPECT_EQ(c.error, worker.GetErrorText().str());
        EXPECT_TRUE(recorder.events.empty());
    }
}

// The body is cut once after 1000 bytes. The file gets an open event, an error event, then a
// second open. It is then delivered whole in one data event, since 300000 bytes is less than one
// block. maxErrors = 3 keeps the single error from cancelling.
TEST_F(DownloadWorkerTest, ShortBodyIsAReadErrorAndTheFileIsFetchedAgain) {
    const std::string bytes = Bytes(300000, 'z');
    update.host().Put("/files/t.bin", bytes);
    UpdateFault truncate = UpdateFault::Truncate(1000);
    truncate.times = 1;
    update.host().SetFault("/files/t.bin", truncate);

    DownloadTaskList list = List({L"t.bin"});
    CDownloadWorker worker;
    Recorder recorder(worker);
    recorder.maxErrors = 3;
    ASSERT_TRUE(worker.Run(&list, &recorder));
    const std::vector<std::pair<int, int>> expected = {
        {101, 0}, {104, 0}, {101, 0}, {102, 300000}, {103, 0}};
    EXPECT_EQ(expected, recorder.events);
    EXPECT_EQ(std::vector<std::wstring>{L"InternetReadFile error:12030"}, recorder.readErrors);
    EXPECT_EQ(bytes, recorder.data[0]);
}

// Cancelling on the first data event stops the run after that block. Run returns false, the next
// task is never requested, and the cancelled state stays set for a later Run.
TEST_F(DownloadWorkerTest, CancelInsideADataEventStopsBeforeTheNextBlock) {
    update.host().Put("/files/big.bin", Bytes(static_cast<size_t>(kMiB) * 5 / 2, 'q'));
    update.host().Put("/files/next.bin", "next");
    DownloadTaskList list = List({L"big.bin", L"next.bin"});
    CDownloadWorker worker;
    Recorder recorder(worker);
    recorder.cancelAtData = 1;
    EXPECT_FALSE(worker.Run(&list, &recorder));
    EXPECT_EQ(1, worker.IsCancelled());
    const std::vector<std::pair<int, int>> expected = {{101, 0}, {102, kMiB}};
    EXPECT_EQ(expected, recorder.events);
    EXPECT_TRUE(update.host().Log().To("/files/next.bin").empty());
    EXPECT_FALSE(worker.Run(&list, &recorder)) << "a cancelled worker stays cancelled";
}

}  // namespace
