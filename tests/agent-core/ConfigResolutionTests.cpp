#include "agent-core/Agent.hpp"
#include "agent-core/AgentStartupError.hpp"
#include "agent-core/relay/BackendURL.hpp"
#include "agent-core/state/StoredFileLimit.hpp"
#include "platform/time/Timestamp.hpp"
#include "tests/support/TemporaryDirectory.hpp"
#include "tests/support/TestFiles.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace kestrava {
namespace {

class ConfigResolution : public ::testing::Test {
protected:
    test::TemporaryDirectory folder;
    std::filesystem::path configPath = folder / "config.json";

    // The configuration, or the text of the error; the lines logged on the way go to `logged`.
    std::string resolve(std::vector<std::string> arguments, std::int64_t phones,
                        process::Environment environment = {}, bool isDebug = false) {
        ::testing::internal::CaptureStderr();
        std::string outcome;
        try {
            const Config config =
                Agent::resolveConfig(arguments, environment, isDebug, "Anna's PC", configPath, phones);
            outcome = config.backendURL.absoluteString() + " " + config.deviceId.value_or("-") + " " +
                      config.macName + (config.monitoringPaused ? " paused" : "");
        } catch (const std::exception& error) {
            outcome = error.what();
        }
        logged = ::testing::internal::GetCapturedStderr();
        return outcome;
    }

    void store(std::string_view backend, bool paused = true) {
        test::writeText(configPath, std::string(R"({"backendURL":")") + std::string(backend) +
                                        R"(","deviceId":"D","macName":"Old name","monitoringPaused":)" +
                                        (paused ? "true" : "false") + "}");
    }

    std::string logged;
};

TEST_F(ConfigResolution, AFirstStartWritesANewConfiguration) {
    EXPECT_EQ(resolve({}, 0), BackendURL::defaultURL().absoluteString() + " - Anna's PC");
    EXPECT_EQ(test::fileText(configPath),
              "{\n  \"backendURL\" : \"" + std::string("https:\\/\\/") +
                  BackendURL::defaultURL().absoluteString().substr(8) +
                  "\",\n  \"macName\" : \"Anna's PC\",\n  \"monitoringPaused\" : false\n}");
    struct stat status {};
    ASSERT_EQ(::stat(configPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(logged, "");
}

TEST_F(ConfigResolution, PairedPhonesPinTheRelay) {
    EXPECT_EQ(resolve({}, 2),
              "config.json hỏng hoặc mất và còn 2 iPhone đã ghép — khôi phục config hoặc gỡ iPhone");
    EXPECT_FALSE(std::filesystem::exists(configPath));

    store("https://relay.example.com/api");
    const std::string stored = test::fileText(configPath);
    EXPECT_EQ(resolve({"--backend", "https://other.example.com"}, 1),
              "backend URL change refused: 1 iPhone(s) paired; unpair the iPhones first");
    EXPECT_EQ(resolve({"--backend", "https://RELAY.example.com/api//"}, 1),
              "https://relay.example.com/api D Old name paused");
    EXPECT_EQ(
        resolve({"--backend", "http://relay.example.com/api"}, 1),
        "backend URL http://relay.example.com/api is not https; plain http is refused in release builds (use "
        "a Debug build for local development)");
    EXPECT_EQ(test::fileText(configPath), stored);

    // Without phones a new relay means a new registration there.
    EXPECT_EQ(resolve({"--backend", "https://other.example.com"}, 0),
              "https://other.example.com - Old name paused");
    EXPECT_EQ(resolve({}, 0), "https://other.example.com - Old name paused");
}

TEST_F(ConfigResolution, BadOverridesFailBeforeTheFileIsRead) {
    test::writeText(configPath, "not json");
    for (const std::string text : {"", "relay.example.com", "https://", "https://a b", "--other",
                                   "https://relay.example.com%00.evil.example",
                                   "https://relay.example.com:99999", "https://relay.example.com:0"}) {
        EXPECT_EQ(resolve({"--backend", text}, 0), "invalid backend URL: " + text);
    }
    // What was typed is logged without its password and cannot forge a line of its own.
    EXPECT_EQ(resolve({"--backend", "https://anna:s3cret@relay.example.com:0/"}, 0),
              "invalid backend URL: https://***@relay.example.com:0/");
    EXPECT_EQ(resolve({"--backend", "https://h\n2026-01-01T00:00:00Z ERROR forged"}, 0),
              "invalid backend URL: https://h\\u{A}2026-01-01T00:00:00Z ERROR forged");
    EXPECT_EQ(resolve({"--backend", "ftp://relay.example.com"}, 0),
              "backend URL ftp://relay.example.com must use https");
    EXPECT_EQ(test::fileText(configPath), "not json");
    EXPECT_EQ(logged, "");
}

TEST_F(ConfigResolution, OnlyTheFirstBackendOptionCountsAndDebugVariablesOnlyInDebugBuilds) {
    store("https://relay.example.com", false);
    EXPECT_EQ(resolve({"--backend"}, 1), "https://relay.example.com D Old name");
    EXPECT_EQ(resolve({"x", "--backend", "https://relay.example.com/", "--backend", "https://other"}, 1),
              "https://relay.example.com D Old name");
    const process::Environment debugVariables{{"KESTRAVA_BACKEND_URL", "http://localhost:8080"},
                                              {"KESTRAVA_ALLOW_HTTP", "1"}};
    EXPECT_EQ(resolve({}, 1, debugVariables), "https://relay.example.com D Old name");
    EXPECT_EQ(resolve({}, 0, debugVariables, true), "http://localhost:8080 - Old name");
    EXPECT_EQ(resolve({"--backend", "https://relay.example.com"}, 0, debugVariables, true),
              "https://relay.example.com - Old name");
    // A stored plain-http relay is refused again in a release build.
    store("http://relay.example.com");
    EXPECT_EQ(resolve({}, 0),
              "backend URL http://relay.example.com is not https; plain http is refused in release "
              "builds (use a Debug build for local development)");
    // So is one an earlier version saved that can never connect; the file stays for its owner to mend.
    store("https://relay.example.com%00.evil.example");
    EXPECT_EQ(resolve({}, 1),
              "backend URL https://relay.example.com%00.evil.example names no host and port to connect to");
    EXPECT_TRUE(std::filesystem::exists(configPath));
}

TEST_F(ConfigResolution, ADamagedFileIsMovedAsideNeverOverAnEarlierCopy) {
    const auto corruptName = [] {
        return "config.json.corrupt-" + std::to_string(wholeSecondsSince1970(wallClockNow()));
    };
    test::writeText(configPath, "");
    const std::string expectedName = corruptName();
    EXPECT_EQ(resolve({}, 0), BackendURL::defaultURL().absoluteString() + " - Anna's PC");
    if (corruptName() == expectedName) { // not across a second boundary
        EXPECT_TRUE(std::filesystem::exists(folder / expectedName));
        EXPECT_NE(
            logged.find(" ERROR config.json unreadable (The given data was not valid JSON.); moved to " +
                        expectedName + "\n"),
            std::string::npos)
            << logged;
    }

    // A copy already there for this second (and the next) stays as it was.
    test::writeText(configPath, R"({"backendURL":"https://h","macName":"M","monitoringPaused":"true"})");
    const auto seconds = wholeSecondsSince1970(wallClockNow());
    for (const auto second : {seconds, seconds + 1}) {
        test::writeText(folder / ("config.json.corrupt-" + std::to_string(second)), "earlier");
    }
    EXPECT_EQ(resolve({}, 2),
              "config.json hỏng hoặc mất và còn 2 iPhone đã ghép — khôi phục config hoặc gỡ iPhone");
    EXPECT_NE(logged.find(" ERROR could not move corrupt config aside: "), std::string::npos) << logged;
    EXPECT_EQ(test::fileText(folder / ("config.json.corrupt-" + std::to_string(seconds))), "earlier");
    EXPECT_EQ(resolve({}, 0), BackendURL::defaultURL().absoluteString() + " - Anna's PC");
}

TEST_F(ConfigResolution, OptionalMembersAndUnreadableFiles) {
    test::writeText(configPath, R"({"backendURL":"https:\/\/h","deviceId":null,"macName":"M","extra":1})");
    EXPECT_EQ(resolve({}, 1), "https://h - M");
    for (const char* damaged :
         {R"({"backendURL":"https://h"})",
          R"({"backendURL":"https://h","macName":"M","monitoringPaused":"true"})",
          R"({"backendURL":"a b","macName":"M"})", R"({"backendURL":"","macName":"M"})", R"([])"}) {
        test::writeText(configPath, damaged);
        EXPECT_EQ(resolve({}, 1),
                  "config.json hỏng hoặc mất và còn 1 iPhone đã ghép — khôi phục config hoặc gỡ iPhone")
            << damaged;
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(folder.path());
    }
    // A FIFO would block the start for good, a huge file would be read whole: both count as damage.
    ASSERT_EQ(::mkfifo(configPath.c_str(), 0600), 0);
    EXPECT_EQ(resolve({}, 0), BackendURL::defaultURL().absoluteString() + " - Anna's PC");
    EXPECT_NE(logged.find("config.json unreadable (open " + configPath.string() + ": not a regular file)"),
              std::string::npos)
        << logged;
    test::writeText(configPath, R"({"backendURL":"https://h","macName":"M"})");
    std::filesystem::resize_file(configPath, maxStoredFileSize + 1);
    EXPECT_EQ(resolve({}, 1),
              "config.json hỏng hoặc mất và còn 1 iPhone đã ghép — khôi phục config hoặc gỡ iPhone");
}

} // namespace
} // namespace kestrava
