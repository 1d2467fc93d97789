// The command language: strict parsing, quoting of paths, error texts.

#include <gtest/gtest.h>

#include <set>

#include "MciTestSupport.h"
#include "tests/doubles/VirtualAudio.h"
#include "platform/mci/MciEngine.h"
#include "platform/mci/MciErrors.h"

namespace {

// Checks the command language from the outside: each test sends text and looks at the reply, the
// error code and the state left behind. The fixture opens a sound of one second as "snd" on
// virtual audio, so commands have a real device to name and refused ones have something they could
// disturb. The tests of path quoting and error texts call their functions directly and need no
// device.
class Language : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = MciSetProcessEngine(std::make_shared<MciEngine>(m_audio));
        m_sound = m_dir / "sound.wav";
        WriteWave(m_sound, WAVE_FORMAT_PCM, 8000, 1, PcmBytes(Ramp(8000)));
        unsigned long code = 0;
        Send("open " + MciQuotePath(m_sound) + " type waveaudio alias snd", code);
        // A fatal failure in SetUp makes GoogleTest skip the test's body, while TearDown still
        // runs and puts the previous engine back.
        ASSERT_EQ(code, 0u);
    }
    void TearDown() override
    {
        // Sent before the swap, so that it closes the devices of this test's engine.
        MciSendString("close all", nullptr, nullptr);
        MciSetProcessEngine(m_previous);
    }

    std::shared_ptr<audio::VirtualAudio> m_audio = std::make_shared<audio::VirtualAudio>();
    std::shared_ptr<MciEngine> m_previous;
    ScratchFolder m_dir;
    std::string m_sound;
};

TEST_F(Language, RefusesWhatItDoesNotKnowAndChangesNothing)
{
    // Quotes change what a token may be: a quoted command, number, flag or alias is not taken as
    // one. Two words for the same choice, such as "mode length" or "overwrite insert", count as a
    // duplicate. Inside quotes a backslash may stand before a quote or another backslash, so the
    // pair of backslash and t is an error, and a closing quote must end its token.
    const struct {
        const char* command;
        unsigned long code;
    } cases[] = {
        {"", MCIERR_UNKNOWN_COMMAND},
        {"   ", MCIERR_UNKNOWN_COMMAND},
        {"launch snd", MCIERR_UNKNOWN_COMMAND},
        {"\"play\" snd", MCIERR_UNKNOWN_COMMAND},
        {"play", MCIERR_INCOMPLETE},
        {"play snd fast", MCIERR_UNEXPECTED_WORD},
        {"play snd from", MCIERR_MISSING_VALUE},
        {"play snd from ten", MCIERR_BAD_NUMBER},
        {"play snd from 10ms", MCIERR_BAD_NUMBER},
        {"play snd from \"10\"", MCIERR_BAD_NUMBER},
        {"play snd from 10 from 20", MCIERR_DUPLICATE_FLAG},
        {"play snd notify notify", MCIERR_DUPLICATE_FLAG},
        {"play snd overwrite", MCIERR_UNEXPECTED_WORD},
        {"play snd \"notify\"", MCIERR_UNEXPECTED_WORD},
        {"record snd overwrite insert", MCIERR_DUPLICATE_FLAG},
        {"pause snd from 10", MCIERR_UNEXPECTED_WORD},
        {"close snd now", MCIERR_UNEXPECTED_WORD},
        {"delete snd to", MCIERR_MISSING_VALUE},
        {"seek snd", MCIERR_INCOMPLETE},
        {"seek snd to middle", MCIERR_BAD_NUMBER},
        {"seek snd to 10 to 20", MCIERR_DUPLICATE_FLAG},
        {"status snd", MCIERR_INCOMPLETE},
        {"status snd volume", MCIERR_UNEXPECTED_WORD},
        {"status snd mode length", MCIERR_DUPLICATE_FLAG},
        {"set snd", MCIERR_INCOMPLETE},
        {"set snd time format samples", MCIERR_TIME_FORMAT},
        {"set snd time format", MCIERR_MISSING_VALUE},
        {"set snd time size milliseconds", MCIERR_UNEXPECTED_WORD},
        {"set snd audio all off", MCIERR_UNEXPECTED_WORD},
        {"capability snd", MCIERR_INCOMPLETE},
        {"capability snd can fly", MCIERR_UNEXPECTED_WORD},
        {"capability all can play", MCIERR_ALL_NOT_ALLOWED},
        {"play all", MCIERR_ALL_NOT_ALLOWED},
        {"play waveaudio", MCIERR_NOT_OPEN},
        {"play \"snd\"", MCIERR_BAD_ALIAS},
        {"save snd \"x.wav\" extra", MCIERR_UNEXPECTED_WORD},
        {"open waveaudio", MCIERR_INCOMPLETE},
        {"open waveaudio alias", MCIERR_MISSING_VALUE},
        {"open waveaudio alias all", MCIERR_BAD_ALIAS},
        {"open waveaudio alias WaveAudio", MCIERR_BAD_ALIAS},
        {"open waveaudio alias \"x\"", MCIERR_BAD_ALIAS},
        {"open waveaudio type cdaudio alias x", MCIERR_UNKNOWN_DEVICE},
        {"open waveaudio alias x alias y", MCIERR_DUPLICATE_FLAG},
        {"open waveaudio alias x shareable", MCIERR_UNEXPECTED_WORD},
        {"open \"unterminated alias x", MCIERR_BAD_QUOTING},
        {"open \"a\\tb\" alias x", MCIERR_BAD_QUOTING},
        {"open \"a\\", MCIERR_BAD_QUOTING},
        {"open \"a\"b alias x", MCIERR_BAD_QUOTING},
        {"open a\"b alias x", MCIERR_BAD_QUOTING},
        {"open waveaudio alias snd", MCIERR_ALIAS_IN_USE},
    };
    for (const auto& c : cases) {
        unsigned long code = 0;
        EXPECT_EQ(Send(c.command, code), "") << c.command;
        EXPECT_EQ(code, c.code) << c.command;
    }
    unsigned long code = 0;
    // The refused play, seek and record commands must not have acted in part before the error was
    // found, so the sound still stands stopped at its start.
    EXPECT_EQ(Send("status snd mode", code), "stopped");
    EXPECT_EQ(Send("status snd position", code), "0");
    // Many of the refused open commands name the alias x; none of them may have left it open.
    EXPECT_EQ(Send("status x mode", code), "");
    EXPECT_EQ(code, MCIERR_NOT_OPEN);
    EXPECT_EQ(m_audio->LiveStreams(), 0u);
}

TEST_F(Language, TakesWordsInAnyCaseOrderAndSpacing)
{
    // The rows run in order on one sound and depend on it: each stop ends the play or record
    // before it. Flags may come in either order, as "to 10 from 0" shows, and commands that finish
    // at once still accept wait or notify.
    const struct {
        const char* command;
        const char* reply;
    } cases[] = {
        {"  STATUS\tSnd   MODE  ", "stopped"},
        {"seek snd to START", ""},
        {"set snd time format ms", ""},
        {"set snd time format milliseconds wait", ""},
        {"status snd position notify", "0"},
        {"capability waveaudio CAN SAVE", "true"},
        {"play snd to 10 from 0", ""},
        {"stop snd", ""},
        {"record snd overwrite to 10 from 0", ""},
        {"stop snd", ""},
    };
    for (const auto& c : cases) {
        // Starts as a failure, so that the check below passes just when Send really stored a zero.
        unsigned long code = 1;
        EXPECT_EQ(Send(c.command, code), c.reply) << c.command;
        EXPECT_EQ(code, 0u) << c.command;
    }
}

TEST(Quoting, EscapesQuotesAndBackslashesOnly)
{
    // The last row is a backslash followed by a quote. Each gets a backslash of its own and the
    // whole gets two quotes around it, so two characters become six.
    const struct {
        const char* path;
        const char* quoted;
    } cases[] = {
        {"", "\"\""},
        {"/tmp/a b.wav", "\"/tmp/a b.wav\""},
        {"say \"hi\".wav", "\"say \\\"hi\\\".wav\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"\\\"", "\"\\\\\\\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(MciQuotePath(c.path), c.quoted) << c.path;
}

TEST_F(Language, AnyFileNameStaysOneArgument)
{
    // Names that would read as words of the command, or break the quoting.
    const char* names[] = {
        "x\" alias evil type waveaudio",
        "play snd from 0",
        "ends with backslash\\",
        "\\\"\\\\\"",
        "tab\tand\nnewline",
        "unquoted.wav",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string source = m_dir / name;
        const std::string target = m_dir / (std::string(name) + " saved");
        WriteWave(source, WAVE_FORMAT_PCM, 8000, 1, PcmBytes(Ramp(800)));
        unsigned long code = 1;
        Send("open " + MciQuotePath(source) + " type waveaudio alias q", code);
        ASSERT_EQ(code, 0u);
        EXPECT_EQ(Send("status q length", code), "100");
        Send("save q " + MciQuotePath(target), code);
        EXPECT_EQ(code, 0u);
        // Equal data shows that both paths reached the intended files, as a path cut short or
        // altered would have failed or named another file.
        EXPECT_EQ(ReadWave(target).data, ReadWave(source).data);
        Send("close q", code);
        // If the first name had been read as words, its sound would now be open under the alias
        // evil.
        EXPECT_EQ(Send("status evil mode", code), "");
        EXPECT_EQ(code, MCIERR_NOT_OPEN);
    }
    // A single word needs no quotes.
    unsigned long code = 1;
    // The slash binds tighter than the plus, so the path is joined before the command is put
    // together. The loop above made this file. The path must hold no blanks to stay one word.
    Send("open " + m_dir / "unquoted.wav" + " alias plain", code);
    EXPECT_EQ(code, 0u);
}

TEST(ErrorTexts, EveryCodeHasItsOwnText)
{
    std::set<std::string> texts;
    // The codes must follow one another without a gap up to MCIERR_LAST, so a new code needs its
    // own text and must lie within this range.
    for (unsigned long code = MCIERR_UNKNOWN_COMMAND; code <= MCIERR_LAST; ++code) {
        std::string text;
        EXPECT_TRUE(MciGetErrorString(code, text)) << code;
        EXPECT_FALSE(text.empty()) << code;
        texts.insert(text);
    }
    // The set drops repeated texts, so its size matches the number of codes just when no two codes
    // share a text.
    EXPECT_EQ(texts.size(), MCIERR_LAST - MCIERR_UNKNOWN_COMMAND + 1);
    std::string text = "untouched";
    EXPECT_FALSE(MciGetErrorString(0, text));
    // A failed lookup clears the caller's string and does not leave the old content in place.
    EXPECT_EQ(text, "");
    EXPECT_FALSE(MciGetErrorString(MCIERR_LAST + 1, text));
}

}  // namespace
