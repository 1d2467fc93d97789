/*
 * Opens a sound file through the posixio helper, hands the descriptor to libsndfile and reads
 * interleaved float frames from it. Info and Read depend on a successful Open, which also fills in
 * the sound's description; probing is just an Open followed by a copy of that description.
 * Everything tied to one open file lives in a State that the next Open replaces whole.
 */
#include "core/ForeignSound.h"

#include <sndfile.h>

#include <cstdio>

#include "core/PosixIo.h"

namespace {

// The text before " (" of a libsndfile format name: "FLAC", "WAV", "OGG".
std::string ShortName(const char* name)
{
    std::string text = name ? name : "";
    const auto paren = text.find(" (");
    return paren == std::string::npos ? text : text.substr(0, paren);
}

std::string FormatName(int command, int format)
{
    SF_FORMAT_INFO info{};
    info.format = format;
    // The query needs no open file and returns 0 on success; an unknown format gives an empty
    // name, which TypeName then leaves out.
    if (sf_command(nullptr, command, &info, sizeof info) != 0) return {};
    return ShortName(info.name);
}

std::string TypeName(int format)
{
    // Masking container and coding apart also drops the byte-order bits, which have no place in
    // the name.
    const int major = format & SF_FORMAT_TYPEMASK;
    const int subtype = format & SF_FORMAT_SUBMASK;
    // Extensible wave files are wave files to the user.
    std::string name = FormatName(SFC_GET_FORMAT_INFO, major == SF_FORMAT_WAVEX ? SF_FORMAT_WAV : major);
    const std::string coding = FormatName(SFC_GET_FORMAT_INFO, subtype);
    switch (major) {
    case SF_FORMAT_FLAC:
        return name;   // always lossless integers; the coding adds nothing
    case SF_FORMAT_MPEG:   // "MPEG-1/2 Audio, MPEG Layer III" is what people call MP3
        return subtype == SF_FORMAT_MPEG_LAYER_III ? "MP3" : (coding.empty() ? name : coding);
    case SF_FORMAT_OGG:
        return coding.empty() ? name : name + " " + coding;
    default:
        return coding.empty() ? name : name + ", " + coding;
    }
}

}  // namespace

struct ForeignSoundReader::State {
    posixio::UniqueFd fd;
    SNDFILE* file = nullptr;
    ForeignSoundInfo info;

    ~State()
    {
        // Runs before fd is destroyed, so libsndfile lets go of the file while its descriptor is
        // still open.
        if (file) sf_close(file);
    }
};

ForeignSoundReader::ForeignSoundReader() : m_state(std::make_unique<State>()) {}
ForeignSoundReader::~ForeignSoundReader() = default;

bool ForeignSoundReader::Open(const std::string& path)
{
    m_state = std::make_unique<State>();
    std::uint64_t size = 0;
    m_state->fd = posixio::OpenRegularForReading(path.c_str(), size);
    if (!m_state->fd) return false;
    SF_INFO sfinfo{};
    // SF_FALSE leaves closing the descriptor to fd; otherwise both would close it.
    m_state->file = sf_open_fd(m_state->fd.get(), SFM_READ, &sfinfo, SF_FALSE);
    if (!m_state->file) return false;
    if (sfinfo.samplerate <= 0 || sfinfo.channels <= 0) return false;
    m_state->info.rate = static_cast<std::uint32_t>(sfinfo.samplerate);
    m_state->info.channels = sfinfo.channels;
    m_state->info.frames = sfinfo.frames > 0 ? static_cast<std::uint64_t>(sfinfo.frames) : 0;
    m_state->info.typeName = TypeName(sfinfo.format);
    return true;
}

// The reference is valid only until the next Open, which destroys the State it points into.
const ForeignSoundInfo& ForeignSoundReader::Info() const { return m_state->info; }

std::ptrdiff_t ForeignSoundReader::Read(float* out, std::size_t frames)
{
    if (!m_state->file) return -1;
    // `out` needs room for frames times channels floats: 1024 stereo frames fill 2048.
    const sf_count_t n = sf_readf_float(m_state->file, out, static_cast<sf_count_t>(frames));
    // A short read is passed on as it is; only one that yields nothing asks whether it was an
    // error or the end.
    if (n == 0 && sf_error(m_state->file) != SF_ERR_NO_ERROR) return -1;
    return static_cast<std::ptrdiff_t>(n);
}

std::optional<ForeignSoundInfo> ProbeForeignSound(const std::string& path)
{
    ForeignSoundReader reader;
    if (!reader.Open(path)) return std::nullopt;
    return reader.Info();
}

std::string DescribeForeignSound(const ForeignSoundInfo& info)
{
    std::string channels;
    if (info.channels == 1)
        channels = "mono";
    else if (info.channels == 2)
        channels = "stereo";
    else
        channels = std::to_string(info.channels) + " channels";
    return std::to_string(info.rate) + " Hz " + channels + " (" + info.typeName + ")";
}
