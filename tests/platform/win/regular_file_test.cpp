// The files the programs are given by name: read whole up to a limit, with
// a clear refusal for what is not a regular file; replaced whole, keeping
// their rights, and written through a symbolic link.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A replaced file keeps its rights; a new one gets the user's umask.
TEST_F(RegularFile, ReplacedFilesKeepTheirRights)
{
    struct Case {
        mode_t before;  // 0: no file yet
        mode_t umask;
        mode_t after;
    };
    const Case cases[] = {
        {0600, 022, 0600}, {0640, 022, 0640}, {0644, 077, 0644}, {0, 022, 0644}, {0, 077, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.before << " umask " << c.umask);
        const std::string path = dir_ + "/list.txt";
        std::filesystem::remove(path);
        if (c.before != 0) {
            Write("list.txt", "old");
            ::chmod(path.c_str(), c.before);
        }
        const mode_t previous = ::umask(c.umask);
        std::string why;
        EXPECT_TRUE(WriteFileAtomically(path, "new", &why)) << why;
        ::umask(previous);
        EXPECT_EQ(ReadAll(path), "new");
        EXPECT_EQ(ModeOf(path), c.after);
    }
}

// A link is written through: the file it leads to is replaced in its own
// folder and the link stays a link; a link that leads nowhere, or to what
// is not a regular file, is refused and nothing is written.
TEST_F(RegularFile, LinksAreWrittenThroughOrRefused)
{
    const std::string synced = dir_ + "/synced";
    ::mkdir(synced.c_str(), 0700);
    std::ofstream(synced + "/list.txt") << "old";
    ::mkfifo((synced + "/fifo").c_str(), 0600);
    struct Case {
        const char* target;  // what the link names
        bool written;
        const char* why;
    };
    const Case cases[] = {
        {"synced/list.txt", true, ""},
        {"synced/gone.txt", false, "a link that leads nowhere"},
        {"synced", false, "not a regular file"},
        {"synced/fifo", false, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string link = dir_ + "/link.txt";
        std::filesystem::remove(link);
        ASSERT_EQ(::symlink((dir_ + "/" + c.target).c_str(), link.c_str()), 0);
        std::string why;
        EXPECT_EQ(WriteFileAtomically(link, "new", &why), c.written);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        if (c.written) {
            EXPECT_EQ(ReadAll(dir_ + "/" + c.target), "new");
        }
        // No temporary left beside the link or the file.
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(synced))
            files += !e.is_directory();
        EXPECT_EQ(files, 2) << "list.txt and the fifo";
    }
}

}  // namespace
