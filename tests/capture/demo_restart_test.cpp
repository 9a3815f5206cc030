// The restart under the demo camera: the environment it runs the program
// in, the device list there, and the restart itself in a child process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture_internal.h"
#include "com/com.h"
#include "sources.h"

namespace {

std::vector<std::string> Entries(char** env)
{
    std::vector<std::string> out;
    for (char** e = env; e && *e; ++e) out.push_back(*e);
    return out;
}

}  // namespace

TEST(DemoCamera, EnvironmentHoldsOnlyTheDemoCamera)
{
    struct Case {
        std::vector<std::string> envp;
        std::vector<std::string> result;  // empty: no change needed
    } cases[] = {
        {{"HOME=/h"}, {"HOME=/h", "ORVEX_REAL_DEVICES=0", "ORVEX_DEMO_CAMERA=1"}},
        {{}, {"ORVEX_REAL_DEVICES=0", "ORVEX_DEMO_CAMERA=1"}},
        {{"ORVEX_VIRTUAL_DEVICES=/d", "A=1", "ORVEX_REAL_DEVICES=1", "ORVEX_DEMO_CAMERA=0"},
         {"A=1", "ORVEX_REAL_DEVICES=0", "ORVEX_DEMO_CAMERA=1"}},
        // Already the demo environment: no change, so no second restart.
        {{"A=1", "ORVEX_DEMO_CAMERA=1", "ORVEX_REAL_DEVICES=0"}, {}},
        {{"ORVEX_DEMO_CAMERA=1", "ORVEX_REAL_DEVICES=0", "ORVEX_VIRTUAL_DEVICES=/d"},
         {"ORVEX_REAL_DEVICES=0", "ORVEX_DEMO_CAMERA=1"}},
        {{"ORVEX_DEMO_CAMERA=1", "ORVEX_REAL_DEVICES=0", "ORVEX_DEMO_CAMERA=1"},
         {"ORVEX_REAL_DEVICES=0", "ORVEX_DEMO_CAMERA=1"}},
        {{"ORVEX_DEMO_SCRIPT=w.script"},
         {"ORVEX_DEMO_SCRIPT=w.script", "ORVEX_REAL_DEVICES=0", "ORVEX_DEMO_CAMERA=1"}},
    };
    for (Case& c : cases) {
        std::vector<char*> envp;
        for (std::string& e : c.envp) envp.push_back(e.data());
        envp.push_back(nullptr);
        char** env = orvexDemoEnvironment(envp.data());
        EXPECT_EQ(Entries(env), c.result) << ::testing::PrintToString(c.envp);
        std::free(env);
    }
}

// The list that the library reads at load, read again here after the demo
// choice: the demo camera alone, whatever else the environment declared.
TEST(DemoCamera, IsTheOnlyDevice)
{
    const auto file = std::filesystem::temp_directory_path() / "orvex-shell-devices.txt";
    std::ofstream(file) << "name=Test Pattern; kind=pattern\nname=Other; kind=pattern\n";
    setenv("ORVEX_VIRTUAL_DEVICES", file.c_str(), 1);
    setenv("ORVEX_REAL_DEVICES", "1", 1);

    // What the restart under DemoEnvironment does to this process's list.
    char** env = orvexDemoEnvironment(environ);
    ASSERT_NE(env, nullptr);
    unsetenv("ORVEX_VIRTUAL_DEVICES");
    for (const std::string& e : Entries(env))
        if (e.rfind("ORVEX_", 0) == 0)
            setenv(e.substr(0, e.find('=')).c_str(), e.substr(e.find('=') + 1).c_str(), 1);
    std::free(env);

    CoInitialize(nullptr);
    orvexEnumerateSources();
    EXPECT_EQ(orvexGetSourceCount(), 1);
    ASSERT_NE(orvexGetSourceName(0), nullptr);
    EXPECT_STREQ(orvexGetSourceName(0), "Demo Camera");
    EXPECT_EQ(orvexGetSourceName(1), nullptr);
    orvexFreeSources();
    CoUninitialize();
    std::filesystem::remove(file);
}

namespace {

// argv for this test program running one disabled test alone; a restart
// runs it in place of the caller.
struct TestArgv {
    explicit TestArgv(const char* test)
        : filter(std::string("--gtest_filter=DemoCamera.DISABLED_") + test)
    {
    }
    char** Get() { return argv.data(); }
    std::string name = "demo_restart_test", filter, disabled = "--gtest_also_run_disabled_tests";
    std::vector<char*> argv = {name.data(), filter.data(), disabled.data(), nullptr};
};

std::vector<char*> Pointers(std::vector<std::string>& entries)
{
    std::vector<char*> out;
    for (std::string& e : entries) out.push_back(e.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

// Where a restart that should not have happened lands: the test fails.
TEST(DemoCamera, DISABLED_RestartedWhenItShouldNotHaveBeen)
{
    std::_Exit(3);
}

// Run by the restart: a second restart returns at once, and the device
// variables are the demo's.
TEST(DemoCamera, DISABLED_RestartedProgram)
{
    TestArgv again("RestartedWhenItShouldNotHaveBeen");
    orvexRestartWithDemoCamera("probe", again.Get(), environ);
    const char* virtualDevices = std::getenv("ORVEX_VIRTUAL_DEVICES");
    std::printf("restarted: real=%s demo=%s virtual=%s other=%s\n",
                std::getenv("ORVEX_REAL_DEVICES"), std::getenv("ORVEX_DEMO_CAMERA"),
                virtualDevices ? virtualDevices : "none", std::getenv("OTHER"));
}

TEST(DemoCamera, RestartRunsTheProgramOnceUnderTheDemoEnvironment)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        TestArgv restarted("RestartedProgram");
        std::vector<std::string> env = {"ORVEX_VIRTUAL_DEVICES=/d", "OTHER=kept",
                                        "ORVEX_REAL_DEVICES=1"};
        orvexRestartWithDemoCamera("test", restarted.Get(), Pointers(env).data());
        std::_Exit(2);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("restarted: real=0 demo=1 virtual=none other=kept\n"), std::string::npos)
        << text;
}

// Without a restart the call returns: silently under the demo environment,
// else with one line that starts with the program's name.
TEST(DemoCamera, NoRestartReturnsAndSaysWhy)
{
    std::vector<std::string> demo = {"ORVEX_DEMO_CAMERA=1", "ORVEX_REAL_DEVICES=0"};
    std::vector<std::string> cameras = {"ORVEX_REAL_DEVICES=1"};
    TestArgv wrong("RestartedWhenItShouldNotHaveBeen");
    struct Case {
        std::vector<std::string>* envp;
        char** argv;
        const char* said;
    } cases[] = {
        {&demo, wrong.Get(), ""},
        {&cameras, nullptr, "viewer: cannot switch to the demo camera: Invalid argument\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        orvexRestartWithDemoCamera("viewer", c.argv, Pointers(*c.envp).data());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    }
}
