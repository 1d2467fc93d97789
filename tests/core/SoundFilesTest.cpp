// Wave and raw files: what is accepted, how chunks are found, what the
// writer produces byte for byte, and hostile files that must fail cleanly.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "TestFiles.h"
#include "core/PosixIo.h"
#include "core/SoundEdit.h"
#include "core/SoundFiles.h"
#include "core/SoundSummary.h"
#include "core/WaveIo.h"
#include "tests/support/WaveForms.h"

namespace {

// The one PCM layout accepted in these tests: one channel, 8000 frames of 2 bytes a second, hence
// 16000 bytes/s. The refused PCM cases below each depart from it, so changing a field here shifts
// what they prove.
const WAVEFORMATEX kPcm = Format(1, 1, 8000, 16000, 2, 16);
// Six bytes make three 16-bit frames. The even length means a data chunk holding them needs no pad
// byte, so padding shows up only in tests that ask for it.
const Bytes kSound = {1, 2, 3, 4, 5, 6};

// Each test gets a new fixture object from GoogleTest. Within one test the cases share a single
// path, and each case overwrites what the last one left there.
class SoundFiles : public ::testing::Test {
protected:
    // Must stay declared before the path below, whose initializer uses it; members are initialized
    // in declaration order.
    ScratchFolder dir;
    std::string file = dir / "sound.wav";

    // Goes through a real file, because the readers take a path. The result is the accepted format
    // tag, or 0 for a refusal.
    int FormatOf(const Bytes& bytes, WAVEFORMATEX* out = nullptr) {
        WriteBytes(file, bytes);
        return ReadWaveFormat(file, out);
    }
    // Writes the bytes again, so it does not depend on FormatOf having run first. An empty
    // optional means the reader refused the sound.
    std::optional<Block> DataOf(const Bytes& bytes) {
        WriteBytes(file, bytes);
        return ReadWaveData(file);
    }
};

Bytes ToBytes(const Block& b) { return {b.data(), b.data() + b.size()}; }

// Decodes the record field by field from little-endian bytes, so the expected values do not come
// from the reader under test. It reads up to index 17, so the caller must pad a shorter record to
// 18 bytes first.
WAVEFORMATEX ParseRecord(const Bytes& p) {
    // Low byte first: 0x80, 0x3E gives 0x80 | 0x3E00 = 16000.
    const auto le16 = [&](std::size_t i) { return static_cast<std::uint16_t>(p[i] | (p[i + 1] << 8)); };
    const auto le32 = [&](std::size_t i) { return static_cast<std::uint32_t>(le16(i) | (le16(i + 2) << 16)); };
    WAVEFORMATEX f;
    f.wFormatTag = le16(0);
    f.nChannels = le16(2);
    f.nSamplesPerSec = le32(4);
    f.nAvgBytesPerSec = le32(8);
    f.nBlockAlign = le16(12);
    f.wBitsPerSample = le16(14);
    f.cbSize = le16(16);
    return f;
}

}  // namespace

TEST_F(SoundFiles, AcceptedFormats) {
    struct Case {
        const char* what;
        WAVEFORMATEX format;
        std::size_t chunkLength;
        int tag;
    };
    // PCM has to match in every field tried here, while tags 6 and 7 pass whatever the other
    // fields say. That is why a 14-byte chunk is enough for A-law but not for PCM: the sample
    // width at offset 14 reads as 0 instead of 16.
    const std::vector<Case> cases = {
        {"PCM, 16-byte chunk", kPcm, 16, 1},
        {"PCM, 18-byte chunk", kPcm, 18, 1},
        {"PCM, longer chunk", kPcm, 40, 1},
        {"PCM 16001 bytes/s", Format(1, 1, 8000, 16001, 2, 16), 18, 0},
        {"PCM stereo", Format(1, 2, 8000, 32000, 4, 16), 18, 0},
        {"PCM 11025 Hz", Format(1, 1, 11025, 22050, 2, 16), 18, 0},
        {"PCM 8 bit", Format(1, 1, 8000, 8000, 1, 8), 18, 0},
        {"PCM block align 1", Format(1, 1, 8000, 16000, 1, 16), 18, 0},
        {"A-law 16000 Hz stereo", Format(6, 2, 16000, 32000, 2, 8), 18, 6},
        {"mu-law odd values", Format(7, 3, 1, 2, 3, 4), 16, 7},
        {"tag 2", Format(2, 1, 8000, 8000, 1, 8), 18, 0},
        {"tag 0", Format(0, 1, 8000, 8000, 1, 8), 18, 0},
        // Shorter records: the fields beyond the chunk read as 0.
        {"A-law, 14-byte chunk (no sample width)", Format(6, 1, 8000, 8000, 1, 8), 14, 6},
        {"mu-law, chunk holding the tag alone", Format(7, 1, 8000, 8000, 1, 8), 2, 7},
        {"PCM, 14-byte chunk (sample width 0)", kPcm, 14, 0},
        {"A-law, chunk too short for the tag", Format(6, 1, 8000, 8000, 1, 8), 1, 0},
    };
    for (const auto& c : cases) {
        // Filled with nines so that a field the reader leaves untouched shows up in the
        // comparison, both on success and on refusal.
        WAVEFORMATEX out = Format(9, 9, 9, 9, 9, 9);
        const Bytes record = FormatRecord(c.format, c.chunkLength);
        const Bytes wave = Riff("WAVE", {Chunk("fmt ", record), Chunk("data", kSound)});
        EXPECT_EQ(FormatOf(wave, &out), c.tag) << c.what;
        // What the chunk holds, padded with zeros to a whole record.
        Bytes padded = record;
        // Also cuts: the 40-byte record loses everything beyond the 18 bytes that are compared.
        padded.resize(kWaveFormatExSize, 0);
        // A refused format must leave the output zeroed, not half filled. The 1-byte chunk shows
        // why the tag decides this: padded with zeros it would parse as tag 6, yet the reader
        // returns 0 for it.
        const WAVEFORMATEX expected = c.tag ? ParseRecord(padded) : WAVEFORMATEX{};
        EXPECT_EQ(out, expected) << c.what;
    }
    // cbSize is taken from an 18-byte record.
    WAVEFORMATEX withExtra = Format(6, 1, 8000, 8000, 1, 8);
    withExtra.cbSize = 2;
    WAVEFORMATEX out;
    EXPECT_EQ(FormatOf(WaveFile(withExtra, kSound), &out), 6);
    EXPECT_EQ(out.cbSize, 2);
}

TEST_F(SoundFiles, ChunksAreFoundInAnyOrder) {
    const Bytes fmt = Chunk("fmt ", FormatRecord(kPcm));
    const Bytes data = Chunk("data", kSound);
    // Three bytes plus a pad byte occupy four. A reader that skips only the stated three would
    // look for the next header one byte early and miss the data chunk.
    const Bytes oddJunk = Chunk("LIST", {1, 2, 3});
    const std::vector<std::pair<const char*, Bytes>> layouts = {
        {"fmt, data", Riff("WAVE", {fmt, data})},
        {"data before fmt", Riff("WAVE", {data, fmt})},
        {"odd chunk between", Riff("WAVE", {fmt, oddJunk, data})},
        {"chunk before the form", [&] {
             Bytes b = Chunk("JUNK", {7, 7, 7});
             const Bytes form = Riff("WAVE", {fmt, data});
             b.insert(b.end(), form.begin(), form.end());
             return b;
         }()},
        {"other RIFF form first", [&] {
             // This form has a data chunk of its own, holding 9, 9. Getting kSound back proves
             // that chunks inside a form other than WAVE are passed over with it.
             Bytes b = Riff("AVI ", {Chunk("data", {9, 9})});
             const Bytes form = Riff("WAVE", {fmt, data});
             b.insert(b.end(), form.begin(), form.end());
             return b;
         }()},
        {"form size past the end of the file", RiffWithSize("WAVE", 0xFFFFFFFF, {fmt, data})},
        // Headers of every size and parity on both sides of the reader's
        // buffer edges (several tens of KiB of small chunks).
        {"thousands of small chunks first", [&] {
             Bytes chunks;
             // Sizes run from 0 to 12 bytes, so with headers and padding the 6000 chunks take
             // 86748 bytes. The run is inserted twice, before data and again before fmt, so both
             // searches have to cross it.
             for (int i = 0; i < 6000; ++i) {
                 const Bytes c = Chunk("JUNK", Bytes(static_cast<std::size_t>(i % 13), 0x5a));
                 chunks.insert(chunks.end(), c.begin(), c.end());
             }
             Bytes body = {'W', 'A', 'V', 'E'};
             body.insert(body.end(), chunks.begin(), chunks.end());
             body.insert(body.end(), data.begin(), data.end());
             body.insert(body.end(), chunks.begin(), chunks.end());
             body.insert(body.end(), fmt.begin(), fmt.end());
             Bytes b = {'R', 'I', 'F', 'F'};
             // The RIFF size counts "WAVE" and the chunks but not the 8 bytes of "RIFF" and the
             // size itself.
             AppendLe32(b, static_cast<std::uint32_t>(body.size()));
             b.insert(b.end(), body.begin(), body.end());
             return b;
         }()},
    };
    for (const auto& [what, bytes] : layouts) {
        EXPECT_EQ(FormatOf(bytes), 1) << what;
        auto block = DataOf(bytes);
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(block) << what;
        EXPECT_EQ(ToBytes(*block), kSound) << what;
    }
}

TEST_F(SoundFiles, HostileFilesFailCleanly) {
    const Bytes fmt = Chunk("fmt ", FormatRecord(kPcm));
    struct Case {
        const char* what;
        Bytes bytes;
        int tag;     // expected ReadWaveFormat
        bool data;   // expected ReadWaveData
    };
    // The two expectations are independent: format and data are looked up separately, so a file
    // without fmt still yields its sound and one without usable data still yields its tag. A chunk
    // counts only inside its form: with a form size of 4, just "WAVE" is covered and both chunks
    // are ignored.
    const std::vector<Case> cases = {
        {"empty file", {}, 0, false},
        {"RIFF form that is not WAVE", Riff("AVI ", {fmt, Chunk("data", kSound)}), 0, false},
        {"no data chunk", Riff("WAVE", {fmt}), 1, false},
        {"no fmt chunk", Riff("WAVE", {Chunk("data", kSound)}), 0, true},
        {"empty data chunk", Riff("WAVE", {fmt, Chunk("data", {})}), 1, false},
        {"data size past the end", Riff("WAVE", {fmt, ChunkWithSize("data", 7, kSound)}), 1, false},
        {"data size 2^32 - 1 (said nothing: read to the end)", Riff("WAVE", {fmt, ChunkWithSize("data", 0xFFFFFFFF, kSound)}), 1, true},
        {"data size 2^32 - 2", Riff("WAVE", {fmt, ChunkWithSize("data", 0xFFFFFFFE, kSound)}), 1, false},
        {"fmt size near 2^32", Riff("WAVE", {ChunkWithSize("fmt ", 0xFFFFFFF0, FormatRecord(kPcm))}), 0, false},
        {"fmt chunk cut short by the file", ChunkWithSize("RIFF", 100, [] {
             Bytes b = {'W', 'A', 'V', 'E'};
             // The chunk claims 18 bytes but only 10 follow. The missing fields are not read as 0
             // here; that applies to a chunk that is short by its own size, not to one the file
             // cuts off.
             const Bytes f = ChunkWithSize("fmt ", 18, FormatRecord(kPcm, 10));
             b.insert(b.end(), f.begin(), f.end());
             return b;
         }()), 0, false},
        {"chunk near 2^32 before data", Riff("WAVE", {fmt, ChunkWithSize("JUNK", 0xFFFFFFFF, {}), Chunk("data", kSound)}), 1, false},
        {"odd chunk without its pad byte", Riff("WAVE", {fmt, Chunk("LIST", {1, 2, 3}, false), Chunk("data", kSound)}), 1, false},
        {"form too small for its chunks", RiffWithSize("WAVE", 4, {fmt, Chunk("data", kSound)}), 0, false},
        {"bare header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}, 0, false},
        {"RF64 data size near 2^64 before fmt", [&] {
             Bytes ds64;
             // The third and fourth words are the low and high halves of the data size, 2^64 - 16.
             // Added to a file offset in 64 bits it would wrap round to a small position, and the
             // fmt chunk behind the data might then be found by accident.
             for (const std::uint32_t v : {100u, 0u, 0xFFFFFFF0u, 0xFFFFFFFFu, 0u, 0u, 0u}) AppendLe32(ds64, v);
             Bytes b = Riff("WAVE", {Chunk("ds64", ds64), ChunkWithSize("data", 0xFFFFFFFF, kSound), fmt});
             // Only the four-letter name changes; the RIFF size and the chunks stay as built.
             std::memcpy(b.data(), "RF64", 4);
             return b;
         }(), 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatOf(c.bytes), c.tag) << c.what;
        EXPECT_EQ(static_cast<bool>(DataOf(c.bytes)), c.data) << c.what;
    }
}

// Sizes that say nothing (streaming recorders leave 0 or 0xFFFFFFFF, and a
// writer past 4 GiB clamps at 0xFFFFFFFF): the sound runs to the end of the
// file. RF64 gives its sizes in "ds64", and only those count.
TEST_F(SoundFiles, RF64AndSizesThatSayNothing) {
    using test_support::AsRf64;
    using test_support::WithSizeFields;
    const Bytes wave = StandardWaveFile(1, kSound);
    const Bytes list = Chunk("LIST", {'I', 'N', 'F', 'O'});
    Bytes rf64WithList = AsRf64(wave);
    // Something must follow the sound here: if the reader ran to the end of the file instead of
    // using the "ds64" size, the LIST bytes would appear in the result.
    rf64WithList.insert(rf64WithList.end(), list.begin(), list.end());
    struct Case {
        const char* what;
        Bytes bytes;
        Bytes sound;          // empty: none
        bool toEndOfFile;
    };
    // WithSizeFields takes the data size first, then the RIFF size; 50 + 6 is the true RIFF size
    // for six bytes of sound. A data size of 0 runs to the end of the file when the RIFF size is 0
    // or 0xFFFFFFFF, but in a form with a real size and another chunk behind it, it means an empty
    // chunk.
    const std::vector<Case> cases = {
        {"data 0xFFFFFFFF", WithSizeFields(wave, 0xFFFFFFFF, 50 + 6), kSound, true},
        {"data 0, RIFF 0 (a recorder that streams)", WithSizeFields(wave, 0, 0), kSound, true},
        {"data 0, RIFF 0xFFFFFFFF", WithSizeFields(wave, 0, 0xFFFFFFFF), kSound, true},
        {"data and RIFF 0xFFFFFFFF", WithSizeFields(wave, 0xFFFFFFFF, 0xFFFFFFFF), kSound, true},
        {"an empty data chunk before another chunk", Riff("WAVE", {Chunk("fmt ", FormatRecord(kPcm)), Chunk("data", {}), list}), {}, false},
        {"RF64", AsRf64(wave), kSound, false},
        {"RF64, a chunk after the data", rf64WithList, kSound, false},
        {"RF64 without ds64", [&] { Bytes b = wave; std::memcpy(b.data(), "RF64", 4); return b; }(), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(file, c.bytes);
        const auto data = ReadWaveData(file);
        // An empty expected sound doubles as "the read must fail", since an empty data chunk is
        // refused rather than returned as an empty block.
        ASSERT_EQ(static_cast<bool>(data), !c.sound.empty());
        // Wrapped in std::string so that the text is compared; two char pointers would compare
        // addresses.
        EXPECT_EQ(ReadWaveFormat(file), c.what == std::string("RF64 without ds64") ? 0 : 1);
        if (!data) continue;
        EXPECT_EQ(ToBytes(*data), c.sound);
        const auto length = ReadWaveDataLength(file);
        ASSERT_TRUE(length);
        EXPECT_EQ(length->present, c.sound.size());
        // The declared length is the resolved one, not the raw field: even where the header says 0
        // or 0xFFFFFFFF it equals the six bytes present.
        EXPECT_EQ(length->declared, c.sound.size());
        EXPECT_EQ(length->toEndOfFile, c.toEndOfFile);
    }
}

// A data chunk the file ends in: refused where the whole sound is needed,
// its part known where the part is wanted.
TEST_F(SoundFiles, ADataChunkCutShortGivesItsPart) {
    // The header promises 16000 bytes and six follow, so the whole-sound read fails while the
    // length query reports both figures.
    WriteBytes(file, Riff("WAVE", {Chunk("fmt ", FormatRecord(kPcm)), ChunkWithSize("data", 16000, kSound)}));
    EXPECT_FALSE(ReadWaveData(file));
    const auto length = ReadWaveDataLength(file);
    ASSERT_TRUE(length);
    EXPECT_EQ(length->present, kSound.size());
    EXPECT_EQ(length->declared, 16000u);
    EXPECT_FALSE(length->toEndOfFile);
    // What the window draws and edits is that part too.
    const auto envelopes = ReadFileEnvelopes(file, 0, 100, 1);
    ASSERT_TRUE(envelopes);
    // Frames come from the bytes present: 6 / 2 = 3, not the 8000 that the header's 16000 bytes
    // would give.
    EXPECT_EQ(envelopes->totalFrames, kSound.size() / 2);
    const auto editable = ProbeWaveSound(file);
    ASSERT_TRUE(editable);
    EXPECT_EQ(editable->frames, kSound.size() / 2);
}

// Past 4 GiB, in sparse files: the RF64 header the writers put there reads
// back with its 64-bit size, and a RIFF clamped at 0xFFFFFFFF reads to the
// end of the file.
TEST_F(SoundFiles, PastFourGiB) {
    // 5368709123 bytes. The ull suffix matters, as the shift would overflow a 32-bit int.
    const std::uint64_t size = (5ull << 30) + 3;   // odd: a pad byte follows
    struct Case {
        const char* what;
        Bytes header;
        std::uint64_t fileSize;
        bool toEndOfFile;
    };
    const auto rf64 = waveio::MakeWaveHeader(6, size);
    EXPECT_EQ(rf64.size(), waveio::kRf64HeaderSize);
    EXPECT_EQ(waveio::HeaderSizeFor(size), waveio::kRf64HeaderSize);
    EXPECT_EQ(waveio::HeaderSizeFor(1000), waveio::kHeaderSize);
    const auto clamped = waveio::MakeHeader(6, 0);
    Bytes clampedHeader(clamped.begin(), clamped.end());
    // The clamped header starts as one for an empty sound; both size fields are then overwritten,
    // so nothing in it tells the real length.
    clampedHeader = test_support::WithSizeFields(clampedHeader, 0xFFFFFFFF, 0xFFFFFFFF);
    // Only the RF64 file gets a pad byte. In the clamped one the sound runs to the end of the
    // file, so a pad byte would be counted as sound and the length would come out one too large.
    const std::vector<Case> cases = {
        {"RF64 as written", Bytes(rf64.data(), rf64.data() + rf64.size()), rf64.size() + size + 1, false},
        {"clamped RIFF", clampedHeader, waveio::kHeaderSize + size, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(file, c.header);
        {
            const int fd = ::open(file.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            // Extends the file past the header without writing the gigabytes; the gap reads back
            // as zeros.
            ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.fileSize)), 0);
            ::close(fd);
        }
        EXPECT_EQ(ReadWaveFormat(file), 6);
        const auto length = ReadWaveDataLength(file);
        ASSERT_TRUE(length);
        EXPECT_EQ(length->present, size);
        EXPECT_EQ(length->declared, size);
        EXPECT_EQ(length->toEndOfFile, c.toEndOfFile);
        std::uint64_t fileSize = 0;
        posixio::UniqueFd fd = posixio::OpenRegularForReading(file.c_str(), fileSize);
        const auto chunk = waveio::FindData(fd.get(), fileSize);
        ASSERT_TRUE(chunk);
        // The sound must start directly after the header, or the lengths above could agree while
        // the position is wrong.
        EXPECT_EQ(chunk->offset, c.header.size());
    }
    // The RF64 header is the plain one after "ds64".
    const auto plain = waveio::MakeHeader(6, 0);
    // The "ds64" chunk takes 36 bytes, so offset 12 in the plain header is 48 here. The ranges
    // cover fmt and the fact chunk's header, and stop before the sample count at 46, which differs
    // because the plain header was made for 0 bytes.
    EXPECT_EQ(Bytes(rf64.data() + 48, rf64.data() + 82), Bytes(plain.data() + 12, plain.data() + 46));
    EXPECT_EQ(Bytes(rf64.data(), rf64.data() + 4), (Bytes{'R', 'F', '6', '4'}));
}

TEST_F(SoundFiles, EveryTruncationOfAValidFile) {
    const Bytes whole = StandardWaveFile(1, kSound);  // fmt ends at 38, data at 64
    // The format is known once the whole fmt chunk is there: 12 bytes of form header, 8 of chunk
    // header and 18 of record make 38. The sound needs all 64, so a cut that loses just its last
    // byte is still refused.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
        EXPECT_EQ(FormatOf(cut), length >= 38 ? 1 : 0) << length;
        EXPECT_FALSE(DataOf(cut)) << length;
    }
    // The uncut file must pass, or the loop would prove nothing about truncation.
    EXPECT_TRUE(DataOf(whole));
}

TEST_F(SoundFiles, NonFilesFailWithoutBlocking) {
    const std::string fifo = dir / "pipe.wav";
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. A reader
    // that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path().string(), dir / "missing.wav"}) {
        EXPECT_EQ(ReadWaveFormat(path), 0) << path;
        EXPECT_FALSE(ReadWaveData(path)) << path;
        EXPECT_FALSE(ReadRawFile(path)) << path;
    }
}

TEST_F(SoundFiles, WriterLayout) {
    for (int tag : {1, 6, 7}) {
        // Odd lengths exercise the pad byte and the empty one a header alone. The order matters
        // too: kSound's 64-byte file is followed by the 58-byte empty one for the next tag, so
        // bytes left over from the longer file would show.
        for (const Bytes& data : {Bytes{}, Bytes{0x11, 0x22, 0x33}, Bytes{1, 2, 3, 4, 5}, kSound}) {
            ASSERT_EQ(WriteWaveFile(file, tag, *Block::CopyOf(data)), tag);
            EXPECT_EQ(ReadBytes(file), StandardWaveFile(tag, data)) << "tag " << tag << ", " << data.size() << " bytes";
        }
    }
    // Spelled out once: tag 7 with 3 bytes is 62 bytes, RIFF size 54,
    // fact 3, data size 3 and a pad byte.
    ASSERT_EQ(WriteWaveFile(file, 7, *Block::CopyOf(Bytes{0xAA, 0xBB, 0xCC})), 7);
    const Bytes written = ReadBytes(file);
    ASSERT_EQ(written.size(), 62u);
    // The low bytes of little-endian fields: the RIFF size is the 62 bytes less the first 8. The
    // offsets are those of the 58-byte header, with the fact count at 46 and the data size at 54.
    EXPECT_EQ(written[4], 54);
    EXPECT_EQ(written[46], 3);
    EXPECT_EQ(written[54], 3);
    EXPECT_EQ(written[61], 0);
    // PCM with 5 bytes: fact 2.
    ASSERT_EQ(WriteWaveFile(file, 1, *Block::CopyOf(Bytes{1, 2, 3, 4, 5})), 1);
    // The count is in whole 16-bit samples, so 5 / 2 rounds down to 2. The odd byte is still
    // stored, as the read-back below shows.
    EXPECT_EQ(ReadBytes(file)[46], 2);

    // The file is replaced, not appended to, and reads back.
    WAVEFORMATEX format;
    EXPECT_EQ(ReadWaveFormat(file, &format), 1);
    WAVEFORMATEX standard;
    GetDefaultFormat(standard, 1);
    EXPECT_EQ(format, standard);
    EXPECT_EQ(ToBytes(*ReadWaveData(file)), (Bytes{1, 2, 3, 4, 5}));

    // The writer does not create missing folders; failure is reported as 0, which is not a tag it
    // writes.
    EXPECT_EQ(WriteWaveFile(dir / "missing/x.wav", 6, *Block::CopyOf(kSound)), 0);
}

TEST_F(SoundFiles, RawFiles) {
    const std::string raw = dir / "call.alw";
    // Ends in a zero byte on purpose: raw content is returned byte for byte, with nothing trimmed
    // or interpreted.
    WriteBytes(raw, {0x01, 0xAB, 0x00});
    auto block = ReadRawFile(raw);
    ASSERT_TRUE(block);
    EXPECT_EQ(ToBytes(*block), (Bytes{0x01, 0xAB, 0x00}));
    WriteBytes(raw, {});
    // An empty raw file is refused, just as an empty data chunk is, so a block that is returned
    // here holds at least one byte.
    EXPECT_FALSE(ReadRawFile(raw));
}

TEST(SoundFileNames, RawFileType) {
    // Only the last extension of the last path component counts, in any letter case, and whatever
    // is not "ulw" falls back to 6, even an empty path. The name ".ulw" counts as an extension
    // here; std::filesystem would treat it as a stem without one.
    const std::vector<std::pair<std::string, int>> cases = {
        {"a.ulw", 7}, {"a.ULW", 7}, {"/home/me/call.Ulw", 7}, {"a.alw", 6}, {"a.ulw.bak", 6},
        {"dir.ulw/name", 6}, {"name", 6}, {"", 6}, {"a.", 6}, {".ulw", 7}, {"a.ulwx", 6}, {"a.ul", 6},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(GetRawFileType(path), type) << path;
}

TEST(SoundFileNames, RawFileName) {
    // Unlike GetRawFileType, which always settles on 6 or 7, this says no to unknown extensions. A
    // 6 from that function therefore does not show that the name is a raw one.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a.alw", true}, {"a.ULW", true}, {"/home/me/call.Alw", true}, {".ulw", true}, {"a.wav", false},
        {"a.alw.wav", false}, {"dir.alw/name", false}, {"name", false}, {"", false}, {"a.", false}, {"a.alwx", false},
    };
    for (const auto& [path, raw] : cases) EXPECT_EQ(IsRawFileName(path), raw) << path;
}

TEST(SoundFileNames, ExtensionsAndDefaultFormats) {
    // The extension comes without its dot, so a caller building a file name has to add it.
    EXPECT_EQ(GetFormatExtension(1), "wav");
    EXPECT_EQ(GetFormatExtension(6), "alw");
    EXPECT_EQ(GetFormatExtension(7), "ulw");
    for (int tag : {0, 2, 8, -1}) EXPECT_EQ(GetFormatExtension(tag), "") << tag;

    struct Case { int tag; WAVEFORMATEX format; };
    for (const auto& [tag, expected] : std::vector<Case>{{1, Format(1, 1, 8000, 16000, 2, 16)},
                                                         {6, Format(6, 1, 8000, 8000, 1, 8)},
                                                         {7, Format(7, 1, 8000, 8000, 1, 8)}}) {
        WAVEFORMATEX out = Format(9, 9, 9, 9, 9, 9);
        // Set separately because Format takes no value for it; GetDefaultFormat has to overwrite
        // this field as well.
        out.cbSize = 9;
        GetDefaultFormat(out, tag);
        EXPECT_EQ(out, expected) << tag;
    }
    // The tag itself is not examined.
    EXPECT_TRUE(IsSupportedPcmFormat(Format(6, 1, 8000, 16000, 2, 16)));
    EXPECT_FALSE(IsSupportedPcmFormat(Format(1, 1, 8000, 16000, 2, 8)));
}

TEST(WaveLimits, SizesNearTheRiffLimit) {
    // The RIFF size (50 + n + pad) must fit in 32 bits.
    EXPECT_TRUE(waveio::FitsInWaveFile(0xFFFFFFFFull - 51));   // even: 2^32 - 2 in all
    EXPECT_FALSE(waveio::FitsInWaveFile(0xFFFFFFFFull - 50));  // odd: its pad makes 2^32
    // Even, so no pad byte is involved: 50 + (2^32 - 50) is 2^32 by itself, one more than the
    // field holds.
    EXPECT_FALSE(waveio::FitsInWaveFile(0xFFFFFFFFull - 49));
    // The low 32 bits of 2^33 are all zero, so a check that narrowed the size first would take
    // this for an empty sound and accept it.
    EXPECT_FALSE(waveio::FitsInWaveFile(1ull << 33));

    // Sample counts of long sounds: n * 8 would overflow 32 bits.
    auto fact = [](int tag, std::uint64_t n) {
        const auto h = waveio::MakeHeader(tag, n);
        // The top byte is widened to 32 bits unsigned before the shift; as an int, a value of 0x80
        // or more shifted by 24 would not fit.
        return static_cast<std::uint32_t>(h[46] | (h[47] << 8) | (h[48] << 16) | (std::uint32_t{h[49]} << 24));
    };
    // 600000000 * 8 is 4800000000, above 4294967295. At one byte per sample the count must equal
    // the byte length.
    EXPECT_EQ(fact(6, 600000000), 600000000u);
    // Two bytes per sample, with the odd last byte dropped: 3000000001 / 2 = 1500000000.
    EXPECT_EQ(fact(1, 3000000001), 1500000000u);
}
