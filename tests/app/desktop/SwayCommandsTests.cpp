// Sway's command socket played by the test: an answer that trickles in, a byte at a time, and one that
// announces more than any answer holds, cost the interface thread the exchange's limit and no more.
#include "app/desktop/SwayCommands.hpp"
#include "tests/support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace kestrava {
namespace {

using namespace std::chrono_literals;

// Accepts one connection on `path` and sends `answer` to it a byte at a time, `gap` apart, until told to
// stop.
class TricklingSway {
public:
    TricklingSway(const std::string& path, std::string answer, std::chrono::milliseconds gap)
        : listener_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        thread_ = std::thread([this, answer = std::move(answer), gap] {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            for (std::size_t sent = 0; connection >= 0 && sent < answer.size() && !stop_; ++sent) {
                std::this_thread::sleep_for(gap);
                if (::send(connection, &answer[sent], 1, MSG_NOSIGNAL) != 1) {
                    break;
                }
            }
            if (connection >= 0) {
                ::close(connection);
            }
        });
    }
    ~TricklingSway() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }

private:
    int listener_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A reply that announces `length` bytes of payload and then sends `payload`.
std::string reply(uint32_t length, const std::string& payload) {
    std::string bytes = "i3-ipc";
    const uint32_t fields[] = {length, 0};
    bytes.append(reinterpret_cast<const char*>(fields), sizeof(fields));
    bytes.append(payload);
    return bytes;
}

TEST(SwayCommands, ASwayThatAnswersSlowlyOrTooMuchCostsTheLimitAtMost) {
    const std::string success = R"([{"success":true}])";
    struct Row {
        const char* name;
        std::string answer;
        std::chrono::milliseconds gap;
        bool ran;
    };
    const Row rows[] = {
        {"an answer at once", reply(uint32_t(success.size()), success), 0ms, true},
        {"an answer a byte every 200 ms", reply(uint32_t(success.size()), success), 200ms, false},
        {"an answer of a gigabyte", reply(1U << 30, std::string(64, ' ')), 0ms, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test::TemporaryDirectory folder;
        const std::string path = (folder / "sway.sock").string();
        TricklingSway sway(path, row.answer, row.gap);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(app::SwayCommands(QString::fromStdString(path)).run(QStringLiteral("nop")), row.ran);
        // The limit is half a second; a loaded machine may add to it, not multiply it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    }
}

} // namespace
} // namespace kestrava
