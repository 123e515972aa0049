// The console key check, each case in a fresh child process: the check keeps
// its set-up state for the whole process, and it works on standard input.
#include "console.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Runs body in a child whose standard input is stdinFd (-1: closed) and
// returns what body reported.
std::string inChild(int stdinFd, const std::function<std::string()>& body) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        if (stdinFd >= 0 ? dup2(stdinFd, 0) < 0 : close(0) != 0) _exit(1);
        const std::string text = body();
        const bool written = write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 1);
    }
    close(report[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " (child failed)";
    return text;
}

std::string kbhitCount() {
    return std::to_string(_kbhit());
}

TEST(KbhitOnAPipe, CountsTheWaitingBytes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "hello", 5), 5);
    // After the first call stdin is unbuffered: reading one byte leaves four.
    const std::string report = inChild(fds[0], [] {
        const std::string before = kbhitCount();
        const int first = std::getchar();
        const std::string after = kbhitCount();
        return before + " " + static_cast<char>(first) + " " + after;
    });
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(report, "5 h 4");
}

struct NothingWaitingCase {
    const char* name;
    int (*openStdin)();  // returns the descriptor, -1 for a closed standard input
};

void PrintTo(const NothingWaitingCase& c, std::ostream* os) {
    *os << c.name;
}

int emptyPipe() {
    int fds[2];
    return pipe(fds) == 0 ? fds[0] : -2;  // the write end stays open: empty, not at end
}

const NothingWaitingCase nothingWaitingCases[] = {
    {"EmptyPipe", emptyPipe},
    {"DevNull", [] { return open("/dev/null", O_RDONLY); }},
    {"ClosedStdin", [] { return -1; }},
};

class KbhitWithNothingWaiting : public testing::TestWithParam<NothingWaitingCase> {};

TEST_P(KbhitWithNothingWaiting, GivesZeroTwice) {
    const int fd = GetParam().openStdin();
    ASSERT_NE(fd, -2);
    EXPECT_EQ(inChild(fd,
                      [] {
                          const std::string first = kbhitCount();
                          return first + " " + kbhitCount();
                      }),
              "0 0");
    if (fd >= 0) close(fd);
}

INSTANTIATE_TEST_SUITE_P(Inputs, KbhitWithNothingWaiting, testing::ValuesIn(nothingWaitingCases),
                         [](const testing::TestParamInfo<NothingWaitingCase>& info) { return info.param.name; });

// Reads what the terminal echoed, up to count bytes or two seconds.
std::string readEcho(int master, std::size_t count) {
    std::string echoed;
    pollfd fd{master, POLLIN, 0};
    while (echoed.size() < count && poll(&fd, 1, 2000) > 0) {
        char buffer[16];
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        echoed.append(buffer, static_cast<std::size_t>(got));
    }
    return echoed;
}

// Calls _kbhit until it reports want bytes or two seconds have passed: the
// terminal hands typed bytes on a moment after they are written.
int kbhitAwaiting(int want) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int count = _kbhit();
    while (count != want && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = _kbhit();
    }
    return count;
}

std::string modes() {
    termios term{};
    if (tcgetattr(0, &term) != 0) return "no terminal";
    return std::string((term.c_lflag & ICANON) != 0 ? "ICANON" : "-ICANON") +
           ((term.c_lflag & ECHO) != 0 ? " ECHO" : " -ECHO");
}

class KbhitOnATerminal : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = openTerminal(master, slave); !why.empty()) GTEST_SKIP() << why;
        termios term{};
        ASSERT_EQ(tcgetattr(slave, &term), 0);
        ASSERT_NE(term.c_lflag & ICANON, 0U) << "a new terminal starts in line-by-line input";
    }
    void TearDown() override {
        close(master);
        close(slave);
    }
    int master = -1;
    int slave = -1;
};

TEST_F(KbhitOnATerminal, NothingTypedGivesZeroAndLeavesEchoOn) {
    EXPECT_EQ(inChild(slave,
                      [] {
                          const std::string count = kbhitCount();
                          return count + " " + modes();
                      }),
              "0 -ICANON ECHO");
}

TEST_F(KbhitOnATerminal, CountsKeysTypedWithoutEnterAndEchoesThem) {
    const int terminal = master;
    EXPECT_EQ(inChild(slave,
                      [terminal] {
                          _kbhit();
                          if (write(terminal, "ab", 2) != 2) return std::string("not typed");
                          const int count = kbhitAwaiting(2);
                          return std::to_string(count) + " " + readEcho(terminal, 2);
                      }),
              "2 ab");
}

TEST_F(KbhitOnATerminal, LaterCallsLeaveTheAttributesAlone) {
    EXPECT_EQ(inChild(slave,
                      [] {
                          _kbhit();
                          termios term{};
                          tcgetattr(0, &term);
                          term.c_lflag |= ICANON;
                          tcsetattr(0, TCSANOW, &term);
                          _kbhit();
                          return modes();
                      }),
              "ICANON ECHO");
}

}  // namespace
