// Saving off the caller's thread, where the files are a player's list: a
// file set aside never costs an earlier backup, and a save that cannot be
// written (a full disk) leaves the list under its own name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/background_saver.h"
#include "small_disk.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class BackgroundSaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(::testing::TempDir()) / ("saver-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The files of the folder, without the one named.
    int Others(const fs::path& folder, const std::string& except)
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename() != except;
        return n;
    }

    fs::path dir_;
};

// Each damaged list set aside takes the next free backup name, and the
// game names it; with every name taken, the oldest backup goes.
TEST_F(BackgroundSaver, SettingAsideKeepsEveryEarlierBackup)
{
    const fs::path list = dir_ / "highscore.txt";
    const std::string name = list.string();
    std::vector<std::string> expected = {name + ".bak"};
    for (int n = 1; n <= background_saver::kMaxBackups; ++n)
        expected.push_back(name + ".bak." + std::to_string(n));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        WriteAll(list, "damaged " + std::to_string(i));
        // Older backups are older on the disk too.
        fs::last_write_time(
            list, fs::file_time_type::clock::now() - std::chrono::hours(100 - static_cast<int>(i)));
        ::testing::internal::CaptureStderr();
        background_saver::Save(name, "900 A\n", true);
        background_saver::Flush();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  name + ": the list it held is kept as " + expected[i] + "\n");
        EXPECT_EQ(ReadAll(expected[i]), "damaged " + std::to_string(i));
        EXPECT_EQ(ReadAll(list), "900 A\n");
    }
    // Every name taken: the oldest (.bak) gives way, the others stay.
    WriteAll(list, "damaged again");
    ::testing::internal::CaptureStderr();
    background_saver::Save(name, "800 B\n", true);
    background_saver::Flush();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              name + ": the list it held is kept as " + name + ".bak\n");
    EXPECT_EQ(ReadAll(name + ".bak"), "damaged again");
    EXPECT_EQ(ReadAll(name + ".bak.1"), "damaged 1");
    EXPECT_EQ(ReadAll(list), "800 B\n");
}

// A disk too full for the new list: the list stays whole under its own
// name, nothing is set aside, no temporary is left, and one line says so.
TEST_F(BackgroundSaver, AFullDiskLeavesTheListAsItWas)
{
    const fs::path small = dir_ / "small";
    fs::create_directories(small);
    const std::string errors = (dir_ / "errors.txt").string();
    const std::string old = "900 A\nx damaged\n";
    const int result = small_disk::Run(small.string(), 64 * 1024, errors, [&] {
        const fs::path list = small / "highscore.txt";
        WriteAll(list, old);
        // Fill the disk.
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size())) {
        }
        // At once: a worker thread of the test process is not in this one.
        background_saver::SaveNow(list.string(), std::string(32 * 1024, 'n'), true);
        if (ReadAll(list) != old)
            return 1;
        if (fs::exists(list.string() + ".bak"))
            return 2;
        return Others(small, "highscore.txt") == 1 ? 0 : 3;  // the filler alone
    });
    if (result == -1)
        GTEST_SKIP() << "no user and mount namespaces here";
    EXPECT_EQ(result, 0) << "1: the list changed, 2: set aside, 3: a temporary left";
    const std::string said = ReadAll(errors);
    EXPECT_NE(said.find("highscore.txt: cannot be written (No space left on device); not saved\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
