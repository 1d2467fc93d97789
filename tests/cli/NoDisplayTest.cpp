// Started for the window without any display, the program says so and
// ends with a failure code instead of crashing.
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
                                "' 2>'" + err.string() + "' </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 1);

    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("pelorand: cannot open the window: no display"), std::string::npos)
        << text.str();
    std::filesystem::remove(err);
}
