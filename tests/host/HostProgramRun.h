#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

// Runs the host program with arguments and collects what it prints.
struct HostRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error, interleaved

    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
    size_t Position(const std::string& text) const { return output.find(text); }
};

inline HostRun RunHost(const std::string& arguments) {
    HostRun run;
    const std::string command = std::string(HOST_PROGRAM) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// " --persistent DIR" with a folder of the running test's own.
inline std::string PersistentOption() {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("host-program-" + std::to_string(getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    return " --persistent " + dir.string();
}
