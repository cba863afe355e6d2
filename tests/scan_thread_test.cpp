// The scan off the user-interface thread: its reports come in order through
// the posted tasks, each image as its file is read when the tasks run at
// once, the last with the ordered result; a cancelled or replaced scan
// reports nothing more.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/temp_dir.h"
#include "tools/dicom_writer.h"
#include "viewer/scan_thread.h"

namespace {

using vesk::CScanThread;
using vesk::ScanReport;
using vesk::test::TempDir;

const std::string kExplicitLE("1.2.840.10008.1.2.1\0", 20);

// One 1 x 1 image of series 1.2.3, its instance number `instance`.
vesk::DicomWriter Slice(int instance)
{
    vesk::DicomWriter w;
    w.Preamble().Add(0x0002, 0x0010, "UI", kExplicitLE);
    w.Add(0x0020, 0x000D, "UI", "1.2 ").Add(0x0020, 0x000E, "UI", "1.2.3 ");
    std::string number = std::to_string(instance);
    if (number.size() % 2) number += ' ';
    w.Add(0x0020, 0x0013, "IS", number);
    w.AddU16(0x0028, 0x0010, 1).AddU16(0x0028, 0x0011, 1).AddU16(0x0028, 0x0100, 8);
    w.Add(0x7FE0, 0x0010, "OB", vesk::DicomWriter::Bytes{0, 0});
    return w;
}

// The tasks the scan posts, run by the test's thread as a user-interface
// thread runs them.
class TaskQueue {
public:
    CScanThread::Post Post()
    {
        return [this](std::function<void()> task) {
            const std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
            added_.notify_all();
        };
    }
    // Runs the tasks as they come until `done` holds, for at most a minute;
    // false when it never did.
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!added_.wait_until(lock, end, [this] { return !tasks_.empty(); })) return false;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
        }
        return true;
    }
    // Runs what is queued now.
    void RunAll()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!tasks_.empty()) {
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable added_;
    std::deque<std::function<void()>> tasks_;
};

TEST(ScanThreadTest, ReportsEachFileAsItIsReadThenTheResult)
{
    TempDir dir;
    for (int i = 0; i < 6; ++i) dir.Write("f" + std::to_string(i), Slice(6 - i));
    // Tasks run as soon as they are posted: every file gets its report.
    std::vector<ScanReport> reports;
    CScanThread scan([](std::function<void()> task) { task(); });
    std::mutex mutex;
    std::condition_variable ended;
    scan.Start({dir.path().string()}, [&](ScanReport report) {
        const std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(std::move(report));
        ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(
        ended.wait_for(lock, std::chrono::minutes(1), [&] { return !reports.empty() && reports.back().result; }));
    ASSERT_EQ(reports.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(reports[i].found.size(), 1u) << i;
        EXPECT_EQ(reports[i].done, i + 1);
        EXPECT_EQ(reports[i].total, 6u);
        EXPECT_FALSE(reports[i].result);
    }
    const vesk::StudyScan& result = *reports.back().result;
    EXPECT_TRUE(reports.back().found.empty());
    ASSERT_EQ(result.series.size(), 1u);
    ASSERT_EQ(result.series[0].images.size(), 6u);
    // By Instance Number: f5 first.
    EXPECT_EQ(result.images[result.series[0].images[0].image].path, (dir.path() / "f5").string());
}

// Reports waiting for the user-interface thread are taken together.
TEST(ScanThreadTest, WaitingReportsComeTogether)
{
    TempDir dir;
    for (int i = 0; i < 20; ++i) dir.Write("f" + std::to_string(i), Slice(i));
    TaskQueue tasks;
    CScanThread scan(tasks.Post());
    std::size_t images = 0, reports = 0;
    bool ended = false;
    scan.Start({dir.path().string()}, [&](ScanReport report) {
        ++reports;
        images += report.found.size();
        if (report.result) ended = true;
    });
    ASSERT_TRUE(tasks.RunUntil([&] { return ended; }));
    EXPECT_EQ(images, 20u);
    EXPECT_LE(reports, 21u);
}

TEST(ScanThreadTest, CancelledOrReplacedScansReportNothingMore)
{
    TempDir first, second;
    for (int i = 0; i < 200; ++i) first.Write("f" + std::to_string(i), Slice(i));
    second.Write("only", Slice(1));
    TaskQueue tasks;
    CScanThread scan(tasks.Post());
    int cancelled_reports = 0;
    scan.Start({first.path().string()}, [&](ScanReport) { ++cancelled_reports; });
    scan.Cancel();
    tasks.RunAll();
    EXPECT_EQ(cancelled_reports, 0);
    scan.Cancel();  // nothing under way

    int replaced_reports = 0;
    std::optional<vesk::StudyScan> result;
    scan.Start({first.path().string()}, [&](ScanReport) { ++replaced_reports; });
    scan.Start({second.path().string()}, [&](ScanReport report) {
        if (report.result) result = std::move(report.result);
    });
    ASSERT_TRUE(tasks.RunUntil([&] { return result.has_value(); }));
    EXPECT_EQ(replaced_reports, 0);
    EXPECT_EQ(result->images.size(), 1u);
}

}  // namespace
