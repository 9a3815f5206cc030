// Reading the files the programs are given by name: whole regular files up
// to a limit, a clear refusal for everything else.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "win/regular_file.h"

namespace {

class RegularFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = ::testing::TempDir() + "regular-file-" + std::to_string(getpid());
        ::mkdir(dir_.c_str(), 0700);
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string dir_;
};

TEST_F(RegularFile, ReadsWholeFilesUpToTheLimit)
{
    const std::string big(70'000, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t limit;
        FileRead result;
        std::size_t kept;
    };
    const Case cases[] = {
        {"empty", "", 10, FileRead::Ok, 0},
        {"small", "abc", 10, FileRead::Ok, 3},
        {"at the limit", "0123456789", 10, FileRead::Ok, 10},
        {"one past the limit", "0123456789A", 10, FileRead::TooLarge, 10},
        {"larger than a first guess", big, 100'000, FileRead::Ok, big.size()},
        {"much larger than the limit", big, 5, FileRead::TooLarge, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("file", c.bytes);
        std::string text = "old";
        EXPECT_EQ(ReadRegularFile(path, c.limit, &text), c.result);
        EXPECT_EQ(text, c.bytes.substr(0, c.kept));
    }
}

TEST_F(RegularFile, RefusesWhatIsNotARegularFile)
{
    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        FileRead result;
    };
    for (const Case& c : {Case{dir_ + "/none", FileRead::Missing}, Case{dir_, FileRead::NotRegular},
                          Case{fifo, FileRead::NotRegular}}) {
        SCOPED_TRACE(c.path);
        std::string text = "old";
        EXPECT_EQ(ReadRegularFile(c.path, 100, &text), c.result);
        EXPECT_EQ(text, "");
    }
}

}  // namespace
