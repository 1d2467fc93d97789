// Announcing the raw G.711 types to the desktop's MIME database: only for
// extensions nobody knows yet, and never twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/FileTypes.h"
#include "res/Icons.h"
#include "res/Resource.h"
#include "tests/gui/GuiHarness.h"

namespace fs = std::filesystem;

namespace {

// Both XDG data variables point into folders of the test, one for the user's data and one for the
// system's, so a case can decide what each of them holds before it registers a type.
class FileTypesTest : public testing::Test {
protected:
    void SetUp() override
    {
        data = gui::MakeFolder("user-data");
        shared = gui::MakeFolder("shared-data");
        // The last argument replaces a value already in the environment; with 0 the desktop's own
        // folders would stay in force.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_DATA_DIRS", shared.c_str(), 1);
    }

    // These two paths repeat the naming scheme of the registration: "alw" gives pelorand-alw.xml
    // and audio-x-alwfile.svg. A change of the scheme must be made here too.
    fs::path Package(const std::string& ext) { return data / "mime" / "packages" / ("pelorand-" + ext + ".xml"); }
    fs::path Icon(const std::string& ext)
    {
        return data / "icons" / "hicolor" / "scalable" / "mimetypes" / ("audio-x-" + ext + "file.svg");
    }

    fs::path data, shared;
};

}  // namespace

TEST_F(FileTypesTest, AnUnknownExtensionGetsAPackageAndItsIconOnce)
{
    EXPECT_FALSE(IsExtensionKnown("alw"));
    // The dot and the capitals must be dropped: the package is looked up as "alw" below. The
    // result is 1 for a new registration and 0 when the extension is left alone.
    EXPECT_EQ(RegisterFileType(".ALW", IDI_ALW_FILE, "G.711 A-Law Raw Data"), 1);
    const std::string package = gui::ReadBytes(Package("alw"));
    EXPECT_NE(package.find("<mime-type type=\"audio/x-alwfile\">"), std::string::npos);
    EXPECT_NE(package.find("<comment>G.711 A-Law Raw Data</comment>"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.alw\"/>"), std::string::npos);
    EXPECT_EQ(gui::ReadBytes(Icon("alw")), std::string(IconSvg(IDI_ALW_FILE)));
    EXPECT_TRUE(IsExtensionKnown("alw"));

    // The user edits the entry; a second start leaves it alone.
    std::ofstream(Package("alw")) << "edited";
    // Spelled without the dot and in small letters this time, so both spellings must lead to the
    // same entry.
    EXPECT_EQ(RegisterFileType("alw", IDI_ALW_FILE, "G.711 A-Law Raw Data"), 0);
    EXPECT_EQ(gui::ReadBytes(Package("alw")), "edited");
}

TEST_F(FileTypesTest, AnExtensionTheSystemKnowsIsLeftToItsOwner)
{
    fs::create_directories(shared / "mime");
    // A globs2 line reads weight:type:pattern. The comment line in front has to be skipped without
    // hiding the entry after it.
    std::ofstream(shared / "mime" / "globs2") << "# comment\n50:audio/x-other-program:*.ulw\n";
    EXPECT_TRUE(IsExtensionKnown("ulw"));
    EXPECT_EQ(RegisterFileType("ulw", IDI_ULW_FILE, "G.711 u-Law Raw Data"), 0);
    EXPECT_FALSE(fs::exists(Package("ulw")));
    EXPECT_FALSE(fs::exists(Icon("ulw")));
    // Each extension is judged by itself: the foreign claim on ulw does not hold back alw.
    EXPECT_EQ(RegisterFileType("alw", IDI_ALW_FILE, "G.711 A-Law Raw Data"), 1);
}

TEST_F(FileTypesTest, AnEmptyDescriptionWritesNoComment)
{
    EXPECT_EQ(RegisterFileType("ulw", IDI_ULW_FILE, ""), 1);
    // The element is left out altogether, not written empty.
    EXPECT_EQ(gui::ReadBytes(Package("ulw")).find("<comment>"), std::string::npos);
}

TEST_F(FileTypesTest, StartUpAnnouncesBothTypesButAnEmbeddedStartNothing)
{
    auto& session = gui::AppSession::Get();
    // An embedded start ends without a running session, and must do so before any type is
    // registered.
    EXPECT_FALSE(session.Start({"-Embedding"}));
    EXPECT_FALSE(session.IsRunning());
    EXPECT_FALSE(fs::exists(Package("alw")));

    // The folders are still the same ones, so the packages found below can only come from this
    // second start.
    ASSERT_TRUE(session.Start());
    EXPECT_NE(gui::ReadBytes(Package("alw")).find("G.711 A-Law Raw Data"), std::string::npos);
    EXPECT_NE(gui::ReadBytes(Package("ulw")).find("G.711 u-Law Raw Data"), std::string::npos);
    EXPECT_EQ(gui::ReadBytes(Icon("ulw")), std::string(IconSvg(IDI_ULW_FILE)));
    session.Stop();
}

TEST(DesktopEntry, OffersPelorandForWaveAndRawFiles)
{
    std::ifstream entry(PEL_DESKTOP_ENTRY);
    std::string line, types;
    // "MimeType=" has nine characters, so what is kept from position 9 on is the bare list of
    // types.
    while (std::getline(entry, line))
        if (line.rfind("MimeType=", 0) == 0) types = line.substr(9);
    ASSERT_FALSE(types.empty());
    std::vector<std::string> listed;
    // Splits at the semicolons. "a;b;" gives "a" and "b": after the closing semicolon the position
    // equals the length and the loop ends without an empty item.
    for (std::size_t at = 0, end; at < types.size(); at = end + 1) {
        end = types.find(';', at);
        if (end == std::string::npos) end = types.size();
        listed.push_back(types.substr(at, end - at));
    }
    // The raw types are asked from the program instead of being spelled out, so the desktop entry
    // cannot drift away from what the registration uses.
    for (const std::string& type : {std::string("audio/x-wav"), MimeTypeForExtension("alw"), MimeTypeForExtension("ulw")})
        EXPECT_NE(std::find(listed.begin(), listed.end(), type), listed.end()) << type;
}
