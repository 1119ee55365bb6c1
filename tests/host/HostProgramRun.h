#pragma once

#include <sys/wait.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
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

// A folder of the running test's own, removed with everything in it when the
// test ends, also when it fails.
class TestFolder {
public:
    TestFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "host-program-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a test folder from " + pattern);
        path_ = pattern;
    }
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // " --persistent DIR" with a folder inside this one.
    std::string PersistentOption() const { return " --persistent " + (path_ / "persistent").string(); }

private:
    std::filesystem::path path_;
};
