// What the benchmarks that time whole processes share: starting a program
// with its output in a log, and the median of the turns.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Starts args[0] with args, its standard output and error appended to log,
// after env is applied ("NAME=value" sets, a bare "NAME" unsets). The
// child's pid; the caller waits for it.
inline pid_t StartLogged(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::filesystem::path& log)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (std::FILE* out = std::fopen(log.c_str(), "a")) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(out), STDERR_FILENO);
    }
    for (const std::string& e : env) {
        const std::size_t eq = e.find('=');
        if (eq == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// The median of the turns' figures; none when there are none.
inline double Median(std::vector<double> v, double none)
{
    if (v.empty())
        return none;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
