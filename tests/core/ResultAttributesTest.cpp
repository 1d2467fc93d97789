// Permissions and owner of what the roads write, as cp and editors give
// them: a new file gets the source's permissions less the umask, a file
// that is replaced keeps its own permissions and owner, and nothing is ever
// given to the source's owner.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "core/Conversions.h"
#include "core/SoundFiles.h"
#include "core/SpeechLevelFiles.h"

namespace {

constexpr uid_t kOtherUser = 4242;
constexpr gid_t kOtherGroup = 4343;

// One second of a 440 Hz tone: active speech for the level meter.
Bytes ToneSamples() {
    Bytes out;
    for (int i = 0; i < 8000; ++i) {
        const auto v = static_cast<std::int16_t>(std::lrint(3000 * std::sin(2 * M_PI * 440 * i / 8000.0)));
        AppendLe16(out, static_cast<std::uint16_t>(v));
    }
    return out;
}

struct Road {
    const char* name;
    const char* sourceName;
    Bytes (*source)();
    const char* targetName;   // nullptr: in place
    std::function<int(const std::string& source, const std::string& target)> run;
};

const std::vector<Road>& Roads() {
    static const std::vector<Road> roads = {
        {"--format", "in.wav", [] { return StandardWaveFile(1, ToneSamples()); }, "out.wav",
         [](const std::string& s, const std::string& t) {
             WAVEFORMATEX alaw;
             GetDefaultFormat(alaw, WAVE_FORMAT_ALAW);
             return ConvertWaveFile(s, alaw, t);
         }},
        {"--format in place", "in.wav", [] { return StandardWaveFile(1, ToneSamples()); }, nullptr,
         [](const std::string& s, const std::string&) {
             WAVEFORMATEX alaw;
             GetDefaultFormat(alaw, WAVE_FORMAT_ALAW);
             return ConvertWaveFile(s, alaw, "");
         }},
        {"--normalize", "in.wav", [] { return StandardWaveFile(1, ToneSamples()); }, "out.wav",
         [](const std::string& s, const std::string& t) {
             NormalizeResult result;
             return NormalizeWaveFile(s, 0, t, NormalizeRequest{}, result);
         }},
        {"--normalize in place", "in.wav", [] { return StandardWaveFile(1, ToneSamples()); }, nullptr,
         [](const std::string& s, const std::string&) {
             NormalizeResult result;
             return NormalizeWaveFile(s, 0, "", NormalizeRequest{}, result);
         }},
        // A source it cannot convert: the target becomes a copy of it.
        {"--format of stereo", "in.wav", [] { return WaveFile(Format(1, 2, 8000, 32000, 4, 16), Bytes(64, 1)); },
         "out.wav",
         [](const std::string& s, const std::string& t) {
             WAVEFORMATEX alaw;
             GetDefaultFormat(alaw, WAVE_FORMAT_ALAW);
             const int code = ConvertWaveFile(s, alaw, t);
             return code == CONV_BAD_SOURCE_FORMAT ? CONV_OK : CONV_FILE_IO;
         }},
        {"--import", "in.alw", [] { return Bytes(800, 0xAB); }, "out.wav",
         [](const std::string& s, const std::string& t) { return ImportRawFile(s, WAVE_FORMAT_ALAW, t); }},
        {"--export", "in.wav", [] { return StandardWaveFile(6, Bytes(800, 0xD5)); }, "out.alw",
         [](const std::string& s, const std::string& t) { return ExportRawFile(s, t); }},
    };
    return roads;
}

struct Attributes {
    mode_t mode;
    uid_t owner;
    gid_t group;
};

Attributes AttributesOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_old); }

private:
    mode_t m_old;
};

// Under umask 077 a new result is private, whatever the source allows.
TEST(ResultAttributes, ANewResultIsTheSourcesModeLessTheUmask) {
    const UmaskScope mask(077);
    for (const Road& road : Roads()) {
        if (!road.targetName) continue;
        SCOPED_TRACE(road.name);
        ScratchFolder dir;
        WriteBytes(dir / road.sourceName, road.source());
        ASSERT_EQ(::chmod((dir / road.sourceName).c_str(), 0644), 0);
        ASSERT_EQ(road.run(dir / road.sourceName, dir / road.targetName), CONV_OK);
        EXPECT_EQ(AttributesOf(dir / road.targetName).mode, 0600u);
        EXPECT_EQ(AttributesOf(dir / road.sourceName).mode, 0644u);
    }
    // Where the source itself is private, so is the copy under any umask.
    const UmaskScope open(022);
    ScratchFolder dir;
    WriteBytes(dir / "in.wav", Roads()[0].source());
    ASSERT_EQ(::chmod((dir / "in.wav").c_str(), 0640), 0);
    ASSERT_EQ(Roads()[0].run(dir / "in.wav", dir / "out.wav"), CONV_OK);
    EXPECT_EQ(AttributesOf(dir / "out.wav").mode, 0640u);
}

// A replaced file (the target, or the source converted in place) keeps its
// mode and, where the system allows (root), its owner; a new result never
// takes the source's owner.
TEST(ResultAttributes, AReplacedFileKeepsItsModeAndOwner) {
    const UmaskScope mask(022);
    const bool root = ::geteuid() == 0;
    for (const Road& road : Roads()) {
        SCOPED_TRACE(road.name);
        ScratchFolder dir;
        const std::string source = dir / road.sourceName;
        const std::string target = road.targetName ? dir / road.targetName : source;
        WriteBytes(source, road.source());
        ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
        if (road.targetName) WriteBytes(target, Bytes{'o', 'l', 'd'});
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), kOtherUser, kOtherGroup), 0);
        }

        ASSERT_EQ(road.run(source, road.targetName ? target : ""), CONV_OK);
        const Attributes result = AttributesOf(target);
        EXPECT_EQ(result.mode, 0640u);
        if (root) {
            EXPECT_EQ(result.owner, kOtherUser);
            EXPECT_EQ(result.group, kOtherGroup);
        }
        EXPECT_NE(ReadBytes(target), (Bytes{'o', 'l', 'd'}));
    }
    if (!root) return;
    for (const Road& road : Roads()) {
        if (!road.targetName) continue;
        SCOPED_TRACE(std::string(road.name) + ", source of another user");
        ScratchFolder dir;
        WriteBytes(dir / road.sourceName, road.source());
        ASSERT_EQ(::chown((dir / road.sourceName).c_str(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(road.run(dir / road.sourceName, dir / road.targetName), CONV_OK);
        const Attributes result = AttributesOf(dir / road.targetName);
        EXPECT_EQ(result.owner, ::geteuid());
        EXPECT_EQ(result.group, ::getegid());
    }
}

}  // namespace
