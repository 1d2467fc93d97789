/*
 * Turns a wave file on disk into 16-bit samples on demand. Open settles the format, the descriptor
 * and the place of the sound data, and the reads depend on all three. Read fetches coded bytes
 * through ReadBytes and decodes them by the tag. Positions are counted in samples, not bytes or
 * frames.
 */
#include "core/WaveSampleReader.h"

#include <algorithm>
#include <cerrno>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/G711.h"
#include "core/SoundFiles.h"

int WaveSampleReader::Open(const std::string& path, FileFailure* why)
{
    if (path.empty())
        return CONV_NO_SOURCE;
    if (!files::Exists(path))
        return CONV_SOURCE_MISSING;
    m_path = path;
    m_tag = ReadWaveFormat(path, &m_format, why);
    if (m_tag == 0)
        return CONV_BAD_SOURCE_FORMAT;
    std::uint64_t size = 0;
    m_fd = posixio::OpenRegularForReading(path.c_str(), size);
    if (!m_fd) {
        NoteOpenFailure(why, path, errno);
        return CONV_NO_MEMORY;
    }
    std::string problem;
    const auto chunk = waveio::FindData(m_fd.get(), size, why ? &problem : nullptr);
    if (!chunk) {
        NoteReadFailure(why, path, 0, problem);
        return CONV_NO_MEMORY;
    }
    m_chunk = *chunk;
    return CONV_OK;
}

void WaveSampleReader::NoteFailedRead(FileFailure* why) const
{
    NoteReadFailure(why, m_path, errno);
}

std::size_t WaveSampleReader::BytesPerSample() const
{
    return m_tag == WAVE_FORMAT_PCM ? 2 : 1;
}

std::uint64_t WaveSampleReader::Count() const
{
    // Division drops an incomplete last sample: 7 bytes of linear PCM give 3 samples.
    return m_tag == 0 ? 0 : m_chunk.size / BytesPerSample();
}

bool WaveSampleReader::ReadBytes(std::uint64_t at, std::size_t count, std::uint8_t* out) const
{
    // Subtracting avoids overflow in at + count: with 10 samples, at 8 and count 3 fail because 3
    // > 2.
    if (at > Count() || count > Count() - at)
        return false;
    const std::size_t width = BytesPerSample();
    // Cleared so that an old error is not taken for this read's; NoteFailedRead passes errno on.
    errno = 0;
    return posixio::ReadExactAt(m_fd.get(), out, count * width, m_chunk.offset + at * width);
}

bool WaveSampleReader::Read(std::uint64_t at, std::span<std::int16_t> out) const
{
    const std::size_t width = BytesPerSample();
    // The buffer is shared by all calls on this reader, so they must not overlap.
    m_bytes.resize(out.size() * width);
    if (!ReadBytes(at, out.size(), m_bytes.data()))
        return false;
    const std::uint8_t* b = m_bytes.data();
    switch (m_tag) {
        case WAVE_FORMAT_ALAW:
            std::transform(b, b + out.size(), out.begin(), ALawToLinear);
            break;
        case WAVE_FORMAT_MULAW:
            std::transform(b, b + out.size(), out.begin(), MuLawToLinear);
            break;
        default:
            // Low byte first: 0x34, 0x12 gives 0x1234, and 0xFF, 0xFF gives -1.
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = static_cast<std::int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    }
    return true;
}
