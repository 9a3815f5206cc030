// The rules a file must pass before it may decide what code the process
// runs, the reason each refusal gives, and the one line that names it.
#include "com/trust.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "temp_registry.h"

namespace {

// An owner that is neither the current user nor root.
uid_t SomeoneElse()
{
    // Neither 1001 nor 1002 is 0, and the current user's id is never returned, so the result is
    // never root or the caller.
    return ::geteuid() == 1001 ? 1002 : 1001;
}

}  // namespace

// TrustRefusal returns an empty string for a trusted mode and owner, otherwise the reason. The
// cases fix the order of checks: the owner first (0666 owned by another user gives the owner
// reason), then the file type, then write by others before write by the group. The mode is printed
// as four octal digits without the type bits, so S_IFREG | 04757 prints 4757.
TEST(TrustRules, EachFailedRuleIsNamed)
{
    const uid_t me = ::geteuid();
    const uid_t other = SomeoneElse();
    const std::string theirs = "owned by uid " + std::to_string(other) + ", not by you or root";
    struct Case {
        mode_t mode;
        uid_t owner;
        std::string reason;
    } cases[] = {
        {S_IFREG | 0644, me, ""},
        {S_IFREG | 0755, 0, ""},
        {S_IFREG | 0400, me, ""},
        {S_IFREG | 0666, me, "writable by others (mode 0666)"},
        {S_IFREG | 0602, me, "writable by others (mode 0602)"},
        {S_IFREG | 0757, 0, "writable by others (mode 0757)"},
        {S_IFREG | 04757, me, "writable by others (mode 4757)"},
        {S_IFREG | 0664, me, "writable by its group (mode 0664)"},
        {S_IFREG | 0620, me, "writable by its group (mode 0620)"},
        {S_IFREG | 0644, other, theirs},
        {S_IFREG | 0666, other, theirs},  // the owner is the first thing wrong
        {S_IFLNK | 0777, me, "a symbolic link, not a regular file"},
        {S_IFDIR | 0755, me, "a folder, not a regular file"},
        {S_IFIFO | 0600, me, "not a regular file"},
        {S_IFCHR | 0666, 0, "not a regular file"},
        {S_IFSOCK | 0755, me, "not a regular file"},
    };
    // The mode is streamed in octal, then the stream is switched back to decimal for the owner.
    for (const Case& c : cases)
        EXPECT_EQ(TrustRefusal(c.mode, c.owner), c.reason)
            << std::oct << c.mode << std::dec << " owner " << c.owner;
}

TEST(TrustedFile, FilesOnDiskAreCheckedWithoutFollowingLinks)
{
    namespace fs = std::filesystem;
    TempRegistry scratch;
    const fs::path folder = scratch.Folder();
    const std::string good = (folder / "good.ax").string();
    std::ofstream(good) << "module\n";
    // An explicit 0755 keeps the umask from deciding the mode of the trusted file.
    chmod(good.c_str(), 0755);

    struct Case {
        const char* name;
        // Each arrange lambda makes its file only when the loop calls it, just before the check.
        std::function<std::string()> arrange;  // returns the path to check
        HRESULT expected;
        std::string reason;
    };
    const Case cases[] = {
        {"trusted", [&] { return good; }, S_OK, ""},
        {"relative", [] { return std::string("good.ax"); }, E_ACCESSDENIED, "not an absolute path"},
        {"empty", [] { return std::string(); }, E_ACCESSDENIED, "not an absolute path"},
        {"missing", [&] { return (folder / "gone.ax").string(); },
         HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), ""},
        {"below a file", [&] { return good + "/inner.ax"; },
         HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), ""},
        {"group-writable",
         [&] {
             const std::string p = (folder / "group.ax").string();
             std::ofstream(p) << "module\n";
             chmod(p.c_str(), 0775);
             return p;
         },
         E_ACCESSDENIED, "writable by its group (mode 0775)"},
        {"world-writable",
         [&] {
             const std::string p = (folder / "world.ax").string();
             std::ofstream(p) << "module\n";
             chmod(p.c_str(), 0666);
             return p;
         },
         E_ACCESSDENIED, "writable by others (mode 0666)"},
        {"link to a trusted file",
         [&] {
             fs::create_symlink(good, folder / "link.ax");
             return (folder / "link.ax").string();
         },
         E_ACCESSDENIED, "a symbolic link, not a regular file"},
        {"folder", [&] { return folder.string(); }, E_ACCESSDENIED, "a folder, not a regular file"},
        {"fifo",
         [&] {
             const std::string p = (folder / "fifo.ax").string();
             mkfifo(p.c_str(), 0600);
             return p;
         },
         E_ACCESSDENIED, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting with "stale" shows that every outcome, success and not-found included,
        // overwrites the reason.
        std::string reason = "stale";
        EXPECT_EQ(CheckTrustedFile(c.arrange(), &reason), c.expected);
        EXPECT_EQ(reason, c.reason);
    }
    // A null reason pointer is accepted.
    EXPECT_EQ(CheckTrustedFile(good, nullptr), S_OK);
}

TEST(TrustedFile, AFileOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file away";
    TempRegistry scratch;
    const std::string path = (scratch.Folder() / "theirs.ax").string();
    std::ofstream(path) << "module\n";
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    std::string reason;
    EXPECT_EQ(CheckTrustedFile(path, &reason), E_ACCESSDENIED);
    // The reason names the owner by its numeric uid.
    EXPECT_EQ(reason, "owned by uid 65534, not by you or root");
}

TEST(TrustedFile, ARefusalIsOneLineOncePerFile)
{
    // Once a path has been reported, later reports for it print nothing, even with another reason
    // (the fourth call), and this memory lasts for the whole process.
    testing::internal::CaptureStderr();
    ReportRefusedFile("/tmp/a.ax", "writable by others (mode 0666)");
    ReportRefusedFile("/tmp/a.ax", "writable by others (mode 0666)");
    ReportRefusedFile("/tmp/b/registry", "not a regular file");
    ReportRefusedFile("/tmp/a.ax", "a symbolic link, not a regular file");
    // Control characters of a registered path are shown, not printed.
    ReportRefusedFile("/tmp/\x1b[2Jevil\n.ax", "not a regular file");
    // Control characters in a path are printed as \x followed by two upper-case hex digits.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "/tmp/a.ax: refused: writable by others (mode 0666)\n"
              "/tmp/b/registry: refused: not a regular file\n"
              "/tmp/\\x1B[2Jevil\\x0A.ax: refused: not a regular file\n");
}

// Someone who may change a folder above a module may put another file in its
// place: each folder on the way is checked, from the root down.
TEST(TrustedFile, EveryFolderOnTheWayIsChecked)
{
    namespace fs = std::filesystem;
    // OpenTrustedFile applies the rules to each folder above the module: unlike a file, a folder
    // writable by its group is accepted, and so is a sticky folder; a refusal is prefixed with
    // "folder " and the folder's path.
    TempRegistry scratch;
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        mode_t mode;      // of the folder holding the module
        bool link;        // the folder is reached through a symbolic link
        uid_t owner;      // 0: left as made
        std::string why;  // empty: trusted
    } cases[] = {
        {"private", 0700, false, 0, ""},
        {"shared with its group", 0775, false, 0, ""},
        {"sticky, as /tmp", 01777, false, 0, ""},
        {"writable by others", 0777, false, 0, "writable by others (mode 0777)"},
        {"writable by others, set-group-id", 02757, false, 0, "writable by others (mode 2757)"},
        {"reached through a link", 0755, true, 0, "a symbolic link"},
        {"someone else's", 0755, false, 65534, "owned by uid 65534, not by you or root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that give the folder to another owner run only as root.
        if (c.owner != 0 && !root)
            continue;  // only root gives a folder away
        // std::to_string prints the mode in decimal, so 0755 gives real-493; two cases share that
        // name, which works because each case removes its folder at the end.
        const fs::path real = scratch.Folder() / (std::string("real-") + std::to_string(c.mode));
        fs::create_directory(real);
        std::ofstream(real / "m.ax") << "module\n";
        chmod((real / "m.ax").c_str(), 0755);
        chmod(real.c_str(), c.mode);
        if (c.owner != 0) {
            ASSERT_EQ(chown(real.c_str(), c.owner, c.owner), 0);
        }
        fs::path folder = real;
        if (c.link) {
            folder = scratch.Folder() / "link";
            fs::create_directory_symlink(real, folder);
        }
        const std::string module = (folder / "m.ax").string();
        int fd = -1;
        std::string reason = "stale";
        // On success fd is an open descriptor of the module; on refusal it stays -1.
        EXPECT_EQ(OpenTrustedFile(module, &fd, &reason), c.why.empty() ? S_OK : E_ACCESSDENIED);
        EXPECT_EQ(reason, c.why.empty() ? "" : "folder " + folder.string() + ": " + c.why);
        EXPECT_EQ(fd >= 0, c.why.empty());
        if (fd >= 0)
            ::close(fd);
        // The link is removed first, then the real folder with everything in it.
        if (c.link)
            fs::remove(folder);
        fs::remove_all(real);
    }
}

// The file loaded is the file checked, whatever is put under its name after
// the check: the swap that a check by name and a load by name leave open.
TEST(TrustedFile, TheFileCheckedIsTheFileLoaded)
{
    TempRegistry scratch;
    // The second module exports NotAServer but not DllGetClassObject, so the symbols found after
    // loading show which file was loaded.
    const std::string module = scratch.CopyModule(PROXY_MODULE, "OrvexProxy.ax");
    const std::string other = scratch.CopyModule(NOT_A_SERVER, "Other.ax");
    int fd = -1;
    ASSERT_EQ(OpenTrustedFile(module, &fd, nullptr), S_OK);
    // After the check, another library takes over the module's name.
    ASSERT_EQ(std::rename(other.c_str(), module.c_str()), 0);
    // dlopen goes through the name OpenFileName gives for the open descriptor, so it loads the
    // file that was checked, not the file now under the original name.
    void* handle = ::dlopen(OpenFileName(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_NE(::dlsym(handle, "DllGetClassObject"), nullptr);
    EXPECT_EQ(::dlsym(handle, "NotAServer"), nullptr);
    ::dlclose(handle);
    ::close(fd);
}
