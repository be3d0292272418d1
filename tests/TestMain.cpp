// The entry of every test program. Tests run with a home and data folders of their own, so nothing a
// test does reaches the real user's files, however the program is started.
#include "tests/support/EnvironmentOverride.hpp"
#include "tests/support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

// Read by LeakSanitizer in the sanitizer build: fontconfig (under Qt's fonts) keeps caches for the life
// of the process and frees none of them at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Names the home a test program made. A death test's child, which GoogleTest starts as this program
    // afresh, keeps to the folders of the program that started it, and the parent removes them: a child
    // that dies leaves nothing behind.
    constexpr char madeHome[] = "KESTRAVA_TEST_PROGRAM_HOME";
    if (std::getenv(madeHome)) {
        return RUN_ALL_TESTS();
    }
    const kestrava::test::TemporaryDirectory home;
    const kestrava::test::EnvironmentOverride madeHomeVariable(madeHome, home.path().string());
    const kestrava::test::EnvironmentOverride homeVariable("HOME", home.path().string());
    const kestrava::test::EnvironmentOverride dataHome("XDG_DATA_HOME", (home / "data").string());
    const kestrava::test::EnvironmentOverride stateHome("XDG_STATE_HOME", (home / "state").string());
    // Where the machine gives no runtime folder (a root shell, CI), Qt would make one of its own in the
    // machine's temporary folder and leave it there.
    std::optional<kestrava::test::EnvironmentOverride> runtime;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::filesystem::create_directory(home / "run");
        std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
        runtime.emplace("XDG_RUNTIME_DIR", (home / "run").string());
    }
    return RUN_ALL_TESTS();
}
