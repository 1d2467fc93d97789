/*
 * Turns one command string into an MciCommand or an error code. Tokenize() splits the whole text
 * first, so a quoting error is reported before the verb is looked at. Parser then reads the verb
 * at index 0, the device at 1 and the flags from 2 on, its helpers moving the shared cursor m_i.
 * The verb's entry in kVerbs decides which flags are accepted, and Complete() checks at the end
 * that the required ones were seen. The result is filled while parsing, so it is meaningful only
 * when 0 is returned.
 */
#include "platform/mci/MciCommand.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/mci/Mci.h"
#include "platform/mci/MciErrors.h"

namespace {

// The quoted mark is kept because a quoted word is not taken as a verb, keyword, alias or number,
// even when its text matches.
struct Token {
    std::string text;
    bool quoted = false;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Text that is empty or all blanks gives 0 and no tokens; Run() then answers that the command is
// unknown.
unsigned long Tokenize(std::string_view s, std::vector<Token>& out)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    for (;;) {
        while (i < n && IsBlank(s[i])) ++i;
        if (i == n) return 0;
        Token t;
        // An empty pair of quotes still makes a token, with empty text.
        if (s[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n && !closed) {
                const char c = s[i++];
                if (c == '\\') {
                    // A backslash may only stand before a quote or another backslash: "C:\x" is an
                    // error, while "C:\\x" gives C:\x. In an unquoted word it is an ordinary
                    // character.
                    if (i == n || (s[i] != '"' && s[i] != '\\')) return MCIERR_BAD_QUOTING;
                    t.text += s[i++];
                } else if (c == '"') {
                    closed = true;
                } else {
                    t.text += c;
                }
            }
            // A closing quote must end the argument: "a"b is no argument.
            if (!closed || (i < n && !IsBlank(s[i]))) return MCIERR_BAD_QUOTING;
        } else {
            while (i < n && !IsBlank(s[i])) {
                // A quote may only open a word, so ab"c" is refused rather than joined together.
                if (s[i] == '"') return MCIERR_BAD_QUOTING;
                t.text += s[i++];
            }
        }
        // A name with a NUL would be cut short by the system.
        if (t.text.find('\0') != std::string::npos) return MCIERR_UNEXPECTED_WORD;
        out.push_back(std::move(t));
    }
}

std::string Lower(std::string_view s)
{
    std::string r(s);
    // Only A to Z change, whatever the locale, so the bytes of UTF-8 letters pass through intact.
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return r;
}

// Which flags each verb takes ("notify" and "wait" are taken by all).
enum Flag : unsigned {
    F_FROM = 1u << 0,
    F_TO = 1u << 1,
    // One bit serves both words, since they set the same field and exclude each other.
    F_RECORD_MODE = 1u << 2,  // overwrite, insert
    F_TYPE = 1u << 3,
    F_ALIAS = 1u << 4,
    F_TIME_FORMAT = 1u << 5,
    F_CAN = 1u << 6,
    F_ITEM = 1u << 7,
    // Stands for a position rather than a keyword: the word right after the alias.
    F_PATH = 1u << 8,
};

// The word must be in lower case here, because Run() lowers the typed verb before comparing. A
// flag missing from the mask ends as MCIERR_UNEXPECTED_WORD.
struct VerbInfo {
    std::string_view word;
    MciVerb verb;
    unsigned flags;
};

constexpr VerbInfo kVerbs[] = {
    {"open", MciVerb::Open, F_TYPE | F_ALIAS},
    {"close", MciVerb::Close, 0},
    {"play", MciVerb::Play, F_FROM | F_TO},
    {"pause", MciVerb::Pause, 0},
    {"resume", MciVerb::Resume, 0},
    {"stop", MciVerb::Stop, 0},
    {"seek", MciVerb::Seek, F_TO},
    {"status", MciVerb::Status, F_ITEM},
    {"set", MciVerb::Set, F_TIME_FORMAT},
    {"capability", MciVerb::Capability, F_CAN},
    {"record", MciVerb::Record, F_FROM | F_TO | F_RECORD_MODE},
    {"delete", MciVerb::Delete, F_FROM | F_TO},
    {"save", MciVerb::Save, F_PATH},
};

// Good for one Run(): the cursor and the seen marks are not reset.
class Parser {
public:
    Parser(std::vector<Token> tokens, MciCommand& out) : m_t(std::move(tokens)), m_out(out) {}

    unsigned long Run()
    {
        if (m_t.empty() || m_t[0].quoted) return MCIERR_UNKNOWN_COMMAND;
        const std::string verb = Lower(m_t[0].text);
        const auto* info = std::find_if(std::begin(kVerbs), std::end(kVerbs),
                                        [&](const VerbInfo& v) { return v.word == verb; });
        if (info == std::end(kVerbs)) return MCIERR_UNKNOWN_COMMAND;
        // Clears what an earlier parse left. Errors returned above this line leave the caller's
        // command untouched.
        m_out = MciCommand{};
        m_out.verb = info->verb;
        m_flags = info->flags;
        if (m_t.size() < 2) return MCIERR_INCOMPLETE;
        if (auto e = Device(m_t[1])) return e;
        m_i = 2;
        // Ends because each Flag() call either moves m_i forward or returns an error.
        while (m_i < m_t.size())
            if (auto e = Flag()) return e;
        return Complete();
    }

private:
    unsigned long Device(const Token& t)
    {
        const std::string word = Lower(t.text);
        // For "open" the second word is the file, unless it is a bare waveaudio; quoted, that word
        // names a file too. The alias follows later as a flag.
        if (m_out.verb == MciVerb::Open) {
            if (!t.quoted && word == "waveaudio")
                m_out.target = MciTarget::DeviceType;
            else
                m_out.path = t.text;
            return 0;
        }
        // The other verbs take a bare word here. Keywords are matched in lower case, but an alias
        // is stored as typed.
        if (t.quoted) return MCIERR_BAD_ALIAS;
        if (word == "all")
            m_out.target = MciTarget::All;
        else if (word == "waveaudio")
            m_out.target = MciTarget::DeviceType;
        else
            m_out.name = t.text;
        return 0;
    }

    // The next word, unquoted and lower-cased, or none at the end.
    std::optional<std::string> NextWord(bool& quoted)
    {
        if (m_i >= m_t.size()) return std::nullopt;
        quoted = m_t[m_i].quoted;
        return Lower(m_t[m_i++].text);
    }

    unsigned long Once(bool& seen)
    {
        if (seen) return MCIERR_DUPLICATE_FLAG;
        seen = true;
        return 0;
    }

    unsigned long Number(std::optional<std::int64_t>& into)
    {
        if (into) return MCIERR_DUPLICATE_FLAG;
        if (m_i >= m_t.size()) return MCIERR_MISSING_VALUE;
        const Token& t = m_t[m_i++];
        if (t.quoted) return MCIERR_BAD_NUMBER;
        std::int64_t v = 0;
        const char* b = t.text.data();
        const char* e = b + t.text.size();
        // The whole word must be consumed: "100ms" stops early and is a bad number, as is "+5",
        // since from_chars takes no plus sign. "-5" passes, so a caller has to check the sign
        // itself.
        auto [p, ec] = std::from_chars(b, e, v);
        if (ec == std::errc::result_out_of_range) return MCIERR_OUT_OF_RANGE;
        if (ec != std::errc() || p != e) return MCIERR_BAD_NUMBER;
        into = v;
        return 0;
    }

    unsigned long Flag()
    {
        const Token& t = m_t[m_i];
        const std::string word = Lower(t.text);
        // The file name of "save" stands right after the alias.
        if ((m_flags & F_PATH) && m_i == 2 && (t.quoted || (word != "notify" && word != "wait"))) {
            m_out.path = t.text;
            ++m_i;
            return 0;
        }
        if (t.quoted) return MCIERR_UNEXPECTED_WORD;
        ++m_i;
        if (word == "notify") return Once(m_out.notify);
        if (word == "wait") return Once(m_out.wait);
        if (word == "from" && (m_flags & F_FROM)) return Number(m_out.from);
        if (word == "to" && (m_flags & F_TO)) return To();
        if ((word == "overwrite" || word == "insert") && (m_flags & F_RECORD_MODE)) {
            if (auto e = Once(m_recordModeSeen)) return e;
            m_out.overwrite = word == "overwrite";
            return 0;
        }
        // The type is checked but not stored, as waveaudio is the only one accepted.
        if (word == "type" && (m_flags & F_TYPE)) {
            if (auto e = Once(m_typeSeen)) return e;
            bool quoted = false;
            const auto type = NextWord(quoted);
            if (!type) return MCIERR_MISSING_VALUE;
            return !quoted && *type == "waveaudio" ? MCIERR_NONE : MCIERR_UNKNOWN_DEVICE;
        }
        if (word == "alias" && (m_flags & F_ALIAS)) {
            if (auto e = Once(m_aliasSeen)) return e;
            if (m_i >= m_t.size()) return MCIERR_MISSING_VALUE;
            const Token& alias = m_t[m_i++];
            const std::string lower = Lower(alias.text);
            // Device() reads these two words as targets, so a device with such an alias could not
            // be addressed by it.
            if (alias.quoted || lower == "all" || lower == "waveaudio") return MCIERR_BAD_ALIAS;
            m_out.name = alias.text;
            return 0;
        }
        if (word == "time" && (m_flags & F_TIME_FORMAT)) return TimeFormat();
        if (word == "can" && (m_flags & F_CAN)) return Capability();
        if (m_flags & F_ITEM) {
            static constexpr std::pair<std::string_view, MciStatusItem> kItems[] = {
                {"mode", MciStatusItem::Mode},
                {"position", MciStatusItem::Position},
                {"length", MciStatusItem::Length},
                {"ready", MciStatusItem::Ready},
            };
            for (const auto& [name, item] : kItems) {
                if (word != name) continue;
                // The mark is shared by the four items, so "status a mode length" is a duplicate,
                // not two questions.
                if (auto e = Once(m_itemSeen)) return e;
                m_out.item = item;
                return 0;
            }
        }
        return MCIERR_UNEXPECTED_WORD;
    }

    unsigned long To()
    {
        // Only "seek" knows the words start and end. The cursor moves only on a match, so any
        // other word is still there for Number() to read.
        if (m_out.verb == MciVerb::Seek && m_i < m_t.size() && !m_t[m_i].quoted) {
            // Words and numbers share this mark: "seek a to 5 to start" is refused though Number()
            // alone would not notice the clash.
            if (m_seekSeen) return MCIERR_DUPLICATE_FLAG;
            const std::string word = Lower(m_t[m_i].text);
            if (word == "start" || word == "end") {
                ++m_i;
                m_seekSeen = true;
                m_out.seekTo = word == "start" ? MciSeekTo::Start : MciSeekTo::End;
                return 0;
            }
        }
        if (auto e = Number(m_out.to)) return e;
        m_seekSeen = true;
        return 0;
    }

    unsigned long TimeFormat()
    {
        if (auto e = Once(m_timeFormatSeen)) return e;
        bool quoted = false;
        const auto format = NextWord(quoted);
        if (!format) return MCIERR_MISSING_VALUE;
        if (quoted || *format != "format") return MCIERR_UNEXPECTED_WORD;
        const auto unit = NextWord(quoted);
        if (!unit) return MCIERR_MISSING_VALUE;
        if (quoted) return MCIERR_UNEXPECTED_WORD;
        // Expects "time format ms" or "time format milliseconds". The unit is not stored, there
        // being just one; "time format bytes" gives MCIERR_TIME_FORMAT.
        return *unit == "milliseconds" || *unit == "ms" ? MCIERR_NONE : MCIERR_TIME_FORMAT;
    }

    unsigned long Capability()
    {
        if (auto e = Once(m_canSeen)) return e;
        bool quoted = false;
        const auto what = NextWord(quoted);
        if (!what) return MCIERR_MISSING_VALUE;
        if (quoted) return MCIERR_UNEXPECTED_WORD;
        if (*what == "play")
            m_out.capability = MciCapability::CanPlay;
        else if (*what == "record")
            m_out.capability = MciCapability::CanRecord;
        else if (*what == "save")
            m_out.capability = MciCapability::CanSave;
        else
            return MCIERR_UNEXPECTED_WORD;
        return 0;
    }

    // Runs after the last word because flags come in any order. Verbs without a case here need
    // none: "save a" is accepted with its path unset.
    unsigned long Complete() const
    {
        switch (m_out.verb) {
        case MciVerb::Open: return m_aliasSeen ? MCIERR_NONE : MCIERR_INCOMPLETE;
        case MciVerb::Seek: return m_seekSeen ? MCIERR_NONE : MCIERR_INCOMPLETE;
        case MciVerb::Status: return m_itemSeen ? MCIERR_NONE : MCIERR_INCOMPLETE;
        case MciVerb::Set: return m_timeFormatSeen ? MCIERR_NONE : MCIERR_INCOMPLETE;
        case MciVerb::Capability: return m_canSeen ? MCIERR_NONE : MCIERR_INCOMPLETE;
        default: return 0;
        }
    }

    std::vector<Token> m_t;
    MciCommand& m_out;
    unsigned m_flags = 0;
    std::size_t m_i = 0;
    // The fields of MciCommand have defaults, so they cannot show whether a word was given:
    // "status a" would look like "status a mode" without these marks.
    bool m_recordModeSeen = false, m_typeSeen = false, m_aliasSeen = false;
    bool m_timeFormatSeen = false, m_canSeen = false, m_itemSeen = false, m_seekSeen = false;
};

}  // namespace

unsigned long ParseMciCommand(std::string_view text, MciCommand& out)
{
    std::vector<Token> tokens;
    if (auto e = Tokenize(text, tokens)) return e;
    return Parser(std::move(tokens), out).Run();
}

// The inverse of the quoted branch of Tokenize(): a"b\c becomes "a\"b\\c". Blanks need no escape
// inside the quotes, and an empty path still yields one argument.
std::string MciQuotePath(std::string_view path)
{
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}
