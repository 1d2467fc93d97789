/*
 * Builds the table of command-line runs and turns one row into what a test needs: argument
 * strings, a filled folder and the files expected afterwards. MakeCases copies the byte fixtures
 * into the rows, and RoadCases() keeps the finished vector for the life of the process. A test
 * calls PrepareFolder first, hands the result of ExpandArgs to the command-line parser, and after
 * the run compares the folder with ExpectedFiles. The three helpers read the row without changing
 * it, so one row can be run again in a fresh folder.
 */
#include "RoadCases.h"

namespace {

// Fixtures. G.711 values: silence is 0xD5 in A-law and 0xFF in mu-law;
// A-law 0xD5 decodes to 8; a raw file stores every code bit-reversed.
const Bytes kPcmSilence = Repeat(0, 8);                 // 4 samples
// Reads kPcmSilence while being built, so it has to stay below it: constants in one source file
// are initialized from top to bottom.
const Bytes kPcmWave = PlainPcmWave(kPcmSilence);
const Bytes kStandardPcmWave = StandardWave(1, kPcmSilence);
// The same eight bytes labelled as two channels, a source that conversion refuses with 31 after
// leaving a copy at the target.
const Bytes kStereoPcmWave = PlainPcmWave(kPcmSilence, 2);
// The two codes differ only in the sign bit and decode to 8 and -8, hence the PCM bytes 08 00 F8
// FF in ConvertToPcm. Export reverses the bits of each byte, which gives AB AA.
const Bytes kALawWave = StandardWave(6, {0xD5, 0x55});
const Bytes kMuLawWave = StandardWave(7, {0xFF, 0x7F});
const Bytes kRaw = {0x01, 0xAB};
const Bytes kRawAsALaw = StandardWave(6, {0x80, 0xD5});
// Import relabels and does not transcode: 0x01 reversed is 0x80 and 0xAB reversed is 0xD5 under
// either law, so only the format tag differs from kRawAsALaw.
const Bytes kRawAsMuLaw = StandardWave(7, {0x80, 0xD5});
// One code byte per 16-bit sample, so the eight data bytes of kPcmSilence shrink to four.
const Bytes kSilenceALaw = StandardWave(6, Repeat(0xD5, 4));
const Bytes kSilenceMuLaw = StandardWave(7, Repeat(0xFF, 4));
// The expected code depends on the road that meets this text: 33 for source.flac, 11 for t.wav and
// 31 for the export of t.txt.
const Bytes kText = ToBytes("not a sound\n");

// The row names also become GoogleTest parameter names, so each has to be unique and made of
// letters and digits.
std::vector<RoadCase> MakeCases()
{
    // An empty last list means that the run may change nothing, not that the folder ends up empty.
    // A failure code does not imply such a list: ConvertStereoLeavesCopy ends with 31 and still
    // expects out.wav. The empty "out dir/placeholder" is there so that its folder exists before
    // the run.
    return {
        // The convert road.
        {"ConvertInPlace", {"source.wav", "/format:alaw"}, {{"source.wav", kPcmWave}}, 0,
         {{"source.wav", kSilenceALaw}}},
        {"ConvertToTarget", {"source.wav", "out.wav", "/format:ulaw"},
         {{"source.wav", kStandardPcmWave}}, 0, {{"out.wav", kSilenceMuLaw}}},
        {"ConvertToPcm", {"a.wav", "b.wav", "-format=PCM"}, {{"a.wav", kALawWave}}, 0,
         {{"b.wav", StandardWave(1, {0x08, 0x00, 0xF8, 0xFF})}}},
        {"ConvertTargetNotWave", {"source.wav", "out.alw", "/format:alaw"},
         {{"source.wav", kPcmWave}}, 34, {}},
        {"ConvertTargetWithoutExtension", {"source.wav", "out", "--format:alaw"},
         {{"source.wav", kPcmWave}}, 34, {}},
        {"ConvertSourceNotWave", {"source.alw", "/format:pcm"}, {{"source.alw", kRaw}}, 33, {}},
        {"ConvertSameFormat", {"source.wav", "/format:pcm"}, {{"source.wav", kPcmWave}}, 35, {}},
        {"ConvertStereoLeavesCopy", {"st.wav", "out.wav", "/format:alaw"},
         {{"st.wav", kStereoPcmWave}}, 31, {{"out.wav", kStereoPcmWave}}},
        {"ConvertKeepsTypedTargetCase", {"s.wav", "Out.WAV", "--format=ulaw"},
         {{"s.wav", kPcmWave}}, 0, {{"Out.WAV", kSilenceMuLaw}}},

        // The convert road with --resample: files the wave reader accepts, and
        // files nobody reads, take it as without the switch.
        {"ResampleAcceptedWave", {"source.wav", "out.wav", "/format:ulaw", "--resample"},
         {{"source.wav", kStandardPcmWave}}, 0, {{"out.wav", kSilenceMuLaw}}},
        {"ResampleSameFormat", {"source.wav", "/format:pcm", "--resample"}, {{"source.wav", kPcmWave}}, 35, {}},
        {"ResampleTargetNotWave", {"source.flac", "out.alw", "/format:alaw", "--resample"},
         {{"source.flac", kText}}, 34, {}},
        {"ResampleUnreadableSource", {"source.flac", "out.wav", "/format:alaw", "--resample"},
         {{"source.flac", kText}}, 33, {}},
        {"ResampleUnreadableWave", {"t.wav", "out.wav", "/format:alaw", "--telephone-band"},
         {{"t.wav", kText}}, 11, {}},
        // Normalizing takes the convert road's names; silence has no level to set.
        {"NormalizeTargetNotWave", {"source.wav", "out.alw", "--normalize=-26"},
         {{"source.wav", kPcmWave}}, 34, {}},
        {"NormalizeSourceNotWave", {"source.alw", "--normalize=max"}, {{"source.alw", kRaw}}, 33, {}},
        {"NormalizeSilence", {"source.wav", "out.wav", "--normalize=-26", "--format=alaw"},
         {{"source.wav", kPcmWave}}, 40, {}},
        {"NormalizeNoLevel", {"source.wav", "--normalize=loud"}, {{"source.wav", kPcmWave}}, 42, {}},

        // The import road and its naming.
        {"ImportALaw", {"x.alw", "/import"}, {{"x.alw", kRaw}}, 0, {{"x.wav", kRawAsALaw}}},
        {"ImportMuLawUpperCase", {"X.ULW", "/IMPORT"}, {{"X.ULW", kRaw}}, 0,
         {{"X.wav", kRawAsMuLaw}}},
        {"ImportNameWithoutDot", {"x", "/import"}, {{"x", kRaw}}, 0, {{"x.wav", kRawAsALaw}}},
        {"ImportTargetWithoutDot", {"x.raw", "out", "/import"}, {{"x.raw", kRaw}}, 0,
         {{"out.wav", kRawAsALaw}}},
        {"ImportFourLettersCount", {"x.alw", "/impossible"}, {{"x.alw", kRaw}}, 0,
         {{"x.wav", kRawAsALaw}}},
        {"ImportEmptyRawFile", {"e.alw", "--import"}, {{"e.alw", {}}}, 11, {}},

        // The export road and its naming.
        {"ExportALaw", {"a.wav", "/export"}, {{"a.wav", kALawWave}}, 0, {{"a.alw", {0xAB, 0xAA}}}},
        {"ExportMuLaw", {"a.wav", "/export"}, {{"a.wav", kMuLawWave}}, 0,
         {{"a.ulw", {0xFF, 0xFE}}}},
        {"ExportTargetWithoutDot", {"a.wav", "b", "/export"}, {{"a.wav", kALawWave}}, 0,
         {{"b.alw", {0xAB, 0xAA}}}},
        {"ExportTargetAsGiven", {"a.wav", "b.raw", "/export"}, {{"a.wav", kALawWave}}, 0,
         {{"b.raw", {0xAB, 0xAA}}}},

        // Which switch wins.
        {"LaterSwitchWins", {"a.alw", "/export", "/import"}, {{"a.alw", kRaw}}, 0,
         {{"a.wav", kRawAsALaw}}},
        {"FormatOverrulesImport", {"a.wav", "/import", "/format:alaw"}, {{"a.wav", kPcmWave}}, 0,
         {{"a.wav", kSilenceALaw}}},

        // A missing source, with and without a switch.
        {"MissingSourceImport", {"missing.wav", "/import"}, {}, 21, {}},
        {"MissingSourceNoSwitch", {"missing.wav"}, {}, 21, {}},

        // Import and export never write over their own source.
        {"ExportPcmWouldOverwrite", {"p.wav", "/export"}, {{"p.wav", kPcmWave}}, 34, {}},
        {"ImportWaveWouldOverwrite", {"w.wav", "/import"}, {{"w.wav", kALawWave}}, 34, {}},
        {"ImportTargetNamesSource", {"b.wav", "b", "/import"}, {{"b.wav", kALawWave}}, 34, {}},
        {"ImportTargetIsSourceSpeltOtherwise", {"a.alw", "./a.alw", "/import"},
         {{"a.alw", kRaw}}, 34, {}},
        {"ExportNotAWave", {"t.txt", "/export"}, {{"t.txt", kText}}, 31, {}},

        // Switches and paths as written on this platform.
        {"DashesAndSwitchFirst", {"--import", "x.alw"}, {{"x.alw", kRaw}}, 0,
         {{"x.wav", kRawAsALaw}}},
        {"SingleDashAnyCase", {"-EXPORT", "a.wav"}, {{"a.wav", kALawWave}}, 0,
         {{"a.alw", {0xAB, 0xAA}}}},
        {"AbsoluteSource", {"@/x.alw", "--import"}, {{"x.alw", kRaw}}, 0, {{"x.wav", kRawAsALaw}}},
        {"AbsolutePathsWithBlanks",
         {"@/in dir/a b.wav", "@/out dir/c d.wav", "/format:ulaw"},
         {{"in dir/a b.wav", kPcmWave}, {"out dir/placeholder", {}}}, 0,
         {{"out dir/c d.wav", kSilenceMuLaw}}},
        {"RelativePathWithBlanks", {"my calls/call one.ULW", "--import"},
         {{"my calls/call one.ULW", kRaw}}, 0, {{"my calls/call one.wav", kRawAsMuLaw}}},
        {"FileAfterDoubleDash", {"--import", "--", "-x.alw"}, {{"-x.alw", kRaw}}, 0,
         {{"-x.wav", kRawAsALaw}}},
    };
}

}  // namespace

const std::vector<RoadCase>& RoadCases()
{
    // Built once, on the first call. The rows copy the constants above, so that call has to come
    // after static initialization.
    static const std::vector<RoadCase> cases = MakeCases();
    return cases;
}

std::vector<std::string> ExpandArgs(const RoadCase& c, const std::filesystem::path& folder)
{
    std::vector<std::string> args;
    // Cuts off the slash together with the @, because joining a folder with "/x.alw" would drop
    // the folder and keep the absolute path. "@/x.alw" becomes x.alw inside the case folder, while
    // "./a.alw" is passed on as written.
    for (const auto& arg : c.args)
        args.push_back(arg.starts_with("@/") ? (folder / arg.substr(2)).string() : arg);
    return args;
}

void PrepareFolder(const RoadCase& c, const std::filesystem::path& folder)
{
    // Makes no folders itself, so a name such as "my calls/call one.ULW" relies on WriteBytes for
    // the folder in it.
    for (const auto& file : c.before)
        WriteBytes(folder / file.name, file.bytes);
}

std::map<std::string, Bytes> ExpectedFiles(const RoadCase& c)
{
    std::map<std::string, Bytes> files;
    for (const auto& file : c.before)
        files[file.name] = file.bytes;
    // Has to come second, so that a changed file replaces its earlier content: in ConvertInPlace
    // source.wav is first kPcmWave, then kSilenceALaw. Files named only in before keep their
    // bytes, so a damaged source shows up in the comparison.
    for (const auto& file : c.after)
        files[file.name] = file.bytes;
    return files;
}
