// End-to-end tests of the command-line tools: the built program run through the shell in
// a scratch folder of the test's own, its standard output, standard error and exit status
// read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

inline std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string shellQuoted(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A CSV field as RFC 4180 quotes it.
inline std::string csvText(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The fields of one CSV line, quotes taken off (a doubled quote inside a field reads as
// nothing, which is enough for comparing numbers and plain texts).
inline std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A scratch folder of its own for each test (under the build folder, named after the
// suite's folder and the test), so tests may run side by side.
class ToolTest : public ::testing::Test {
protected:
    explicit ToolTest(const char* program, const char* folder) : program_(program), folder_(folder) {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::path(QUORVALEN_BINARY_DIR) / folder_ / info->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    std::string writeFile(const std::string& name, const std::string& contents) {
        const std::filesystem::path path = dir / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }

    RunResult run(const std::vector<std::string>& args) { return runProgram(program_, args); }

    RunResult runProgram(const std::string& program, const std::vector<std::string>& args) {
        std::string command = shellQuoted(program);
        for (const std::string& arg : args) command += " " + shellQuoted(arg);
        command += " >" + shellQuoted((dir / "stdout").string()) + " 2>" + shellQuoted((dir / "stderr").string());
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readWhole(dir / "stdout"), readWhole(dir / "stderr")};
    }

    std::filesystem::path dir;

private:
    std::string program_;
    const char* folder_;
};
