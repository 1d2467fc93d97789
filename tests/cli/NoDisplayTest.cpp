// Started for the window without any display, the program says so and
// ends with its own code (outside the result codes) instead of crashing; a
// mistyped switch that led to the window is named first.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

TEST(NoDisplayTest, AWindowStartWithoutADisplayFailsCleanly)
{
    const auto err = std::filesystem::temp_directory_path() / "pel-nodisplay-stderr";
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") + PELORAND_EXE +
                                "' --fromat=alaw 2>'" + err.string() + "' </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 3);

    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(text.str().starts_with("pelorand: warning: ignored --fromat=alaw: unknown switch\n"
                                       "pelorand: cannot open the window: no display"))
        << text.str();
    std::filesystem::remove(err);
}
