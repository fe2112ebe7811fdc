#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::test {

/// A child process that a test talks to a line at a time through its standard input and output.
class PipedProcess {
public:
    /// Starts `arguments[0]`; standard error is collected for `finish`.
    explicit PipedProcess(const std::vector<std::string>& arguments);
    ~PipedProcess();
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    void writeLine(const std::string& line);

    /// Sends the process a signal, such as SIGTERM.
    void signal(int number) const;

    /// Waits until the process has a handler of its own for a signal: from then on it is the program that takes it.
    /// False when that does not come within `patience`.
    bool waitUntilItCatches(int number, std::chrono::milliseconds patience = std::chrono::seconds(10)) const;

    /// The next line of output without its line feed; nothing when the output ends or nothing comes in time.
    std::optional<std::string> readLine(std::chrono::milliseconds patience = std::chrono::seconds(10));

    /// Whether a line arrives within `patience`, without taking it.
    bool hasOutputWithin(std::chrono::milliseconds patience);

    /// Whether standard error holds `text` within `patience`; what it read is kept for `finish`.
    bool waitForErrors(const std::string& text, std::chrono::milliseconds patience = std::chrono::seconds(10));

    /// Closes the input and waits for the end: the exit status, and what was left on both outputs.
    struct Ending {
        int status = -1;
        std::string output;
        std::string errors;
    };
    Ending finish();

private:
    bool fill(std::chrono::milliseconds patience);

    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string buffered_;
    std::string errorsRead_;
};

}  // namespace quorvel::test
