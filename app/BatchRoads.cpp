#include "app/BatchRoads.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string_view>
#include <utility>

#include "app/ResampleRoad.h"
#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/QuotedName.h"
#include "core/SilenceTrimFiles.h"
#include "core/SoundFiles.h"
#include "core/SpeechLevelFiles.h"
#include "core/TextCase.h"

namespace {

constexpr const char* kDecodingStopped = "its sound cannot be decoded to its end (the file is damaged or cut short)";
constexpr const char* kOneNonFiniteSample = "a sample that was no number (NaN or infinite) became silence, at %.3f s";
constexpr const char* kNonFiniteSamples =
    "%llu samples that were no numbers (NaN or infinite) became silence, the first at %.3f s";

// The last component of a path; only '/' separates on this platform.
std::string_view NameOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool HasDot(std::string_view name)
{
    return name.find('.') != std::string_view::npos;
}

// The text after the name's last '.', lower-cased; empty without a '.'.
std::string ExtensionOf(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return LowerCase(name.substr(dot + 1));
}

// Wave files are recognised by this extension, in any letter case.
std::string WaveExtension()
{
    return GetFormatExtension(WAVE_FORMAT_PCM);
}

// Where import and export write: the given target, or the source with the
// extension `ext` in place of its own; a name without a '.' gets ".ext".
std::string NameTarget(const std::string& path, const std::string& target, const std::string& ext)
{
    if (target.empty()) {
        if (!HasDot(NameOf(path)))
            return path + "." + ext;
        return path.substr(0, path.rfind('.') + 1) + ext;
    }
    if (!HasDot(NameOf(target)))
        return target + "." + ext;
    return target;
}

std::string SourceItself(const std::string& target)
{
    return "the target " + target + " is the source itself";
}

// A raw target whose extension names the other law: importing it back
// would decode it with the wrong law.
std::string LawMismatch(const std::string& target, int tag)
{
    const std::string ext = ExtensionOf(NameOf(target));
    const bool named = ext == GetFormatExtension(WAVE_FORMAT_ALAW) || ext == GetFormatExtension(WAVE_FORMAT_MULAW);
    const bool law = tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW;
    if (!named || !law || GetRawFileType(NameOf(target)) == tag)
        return {};
    const char* sound = tag == WAVE_FORMAT_ALAW ? "A-law" : "mu-law";
    const char* name = tag == WAVE_FORMAT_ALAW ? "mu-law" : "A-law";
    return "warning: " + QuotedName(target) + ": the sound is " + sound + " but the name says " + name +
           "; importing it back reads it as " + name;
}

// The format switch's coding (or the source's own), scaled to the wanted
// active speech level, from `path` into `target` (empty: in place).
int RunNormalizeRoad(const CPelorandCommandLineInfo& info, const std::string& path,
                     const std::string& target, RoadReport& report,
                     ResultAccess access = ResultAccess::LikeSource, int tag = -1)
{
    if (info.m_normalize == CPelorandCommandLineInfo::NormalizeBadValue)
        return LEVEL_BAD_LEVEL;
    NormalizeRequest request;
    request.highest = info.m_normalize == CPelorandCommandLineInfo::NormalizeHighest;
    request.level = info.m_normalizeLevel;
    NormalizeResult result;
    FileFailure why;
    const int code =
        NormalizeWaveFile(path, tag < 0 ? info.m_nFormatTag : tag, target, request, result, access, &why);
    if (code == LEVEL_WOULD_CLIP)
        report.detail = HighestLevelText(result.highestLevel);
    else if (code != CONV_OK && !why.empty())
        report.detail = why.Describe();
    if (code == CONV_OK && result.gain > 0)
        report.gainDb = 20 * std::log10(result.gain);
    return code;
}

// The silence around the speech of the wave file `path` cut, into `target`
// (empty: in place) coded as `tag` (0: the source's own).
int RunTrimStep(const CPelorandCommandLineInfo& info, const std::string& path, int tag, const std::string& target,
                RoadReport& report, ResultAccess access)
{
    SilenceTrim trim;
    const int code = TrimWaveFile(path, tag, target, info.m_trimMarginMs, trim, access);
    if (code != CONV_OK)
        return code;
    report.leadingSilenceMs = trim.leadingSilenceMs;
    report.trailingSilenceMs = trim.trailingSilenceMs;
    if (!trim.hasSpeech)
        report.warnings.push_back("warning: " + report.source + ": no speech found, nothing trimmed");
    return code;
}

// Trimming first, then normalizing: the wave file `path` (whose own coding
// is `sourceTag`) into `target` (empty: in place).
int RunTrimRoad(const CPelorandCommandLineInfo& info, const std::string& path, int sourceTag,
                const std::string& target, RoadReport& report, ResultAccess access)
{
    if (info.m_normalize == CPelorandCommandLineInfo::NormalizeNone)
        return RunTrimStep(info, path, info.m_nFormatTag, target, report, access);
    if (info.m_normalize == CPelorandCommandLineInfo::NormalizeBadValue)
        return LEVEL_BAD_LEVEL;
    // Trimmed in linear PCM into a scratch file, then scaled and coded.
    const std::string scratch = MakeTempFileName();
    if (scratch.empty())
        return CONV_FILE_IO;
    int code = RunTrimStep(info, path, WAVE_FORMAT_PCM, scratch, report, ResultAccess::Private);
    if (code == CONV_OK) {
        const int tag = info.m_nFormatTag != 0 ? info.m_nFormatTag : sourceTag;
        code = RunNormalizeRoad(info, scratch, target.empty() ? path : target, report, ResultAccess::LikeTarget, tag);
    }
    files::Delete(scratch);
    return code;
}

// "3 samples that were no numbers (NaN or infinite) became silence, the first at 1.250 s"
std::string NonFiniteWarning(std::uint64_t count, double firstSeconds)
{
    char text[160];
    if (count == 1)
        std::snprintf(text, sizeof text, kOneNonFiniteSample, firstSeconds);
    else
        std::snprintf(text, sizeof text, kNonFiniteSamples, static_cast<unsigned long long>(count), firstSeconds);
    return text;
}

// A scratch file of the resampling road could not be made or written: in
// the temporary folder, which the user may change (TMPDIR).
std::string ScratchFailure(int error)
{
    return "cannot write a scratch file in " + QuotedName(files::TempFolder()) + " (TMPDIR): " +
           std::strerror(error != 0 ? error : EIO);
}

// A source the wave reader refuses but libsndfile reads becomes a telephone
// copy: in TARGET, or beside the source with the wave extension.
int RunTelephoneRoad(const ResampleFunctions& resample, const CPelorandCommandLineInfo& info,
                     const std::string& path, const std::string& given, RoadReport& report)
{
    const std::string target = given.empty() ? NameTarget(path, {}, WaveExtension()) : given;
    report.target = target;
    const TelephoneCopyPtr copy = NewTelephoneCopy(resample);
    int code = resample.measure(*copy, path);
    // What the other reader found, for the report.
    report.coding = copy->Source().typeName;
    report.rate = copy->Source().rate;
    report.channels = copy->Source().channels;
    if (code != CONV_OK) {
        // The code's text says less.
        if (copy->Empty())
            report.detail = "cannot read " + QuotedName(path) + ": " + kTelephoneSourceEmpty;
        else if (code == CONV_READ_FAILED)
            report.detail = "cannot read " + QuotedName(path) + ": " + kDecodingStopped;
        else if (code == CONV_FILE_IO)
            report.detail = ScratchFailure(copy->Error());
        return code;
    }
    report.nonFiniteReplaced = copy->NonFiniteSamples();
    if (copy->NonFiniteSamples() > 0)
        report.warnings.push_back("warning: " + QuotedName(path) + ": " +
                                  NonFiniteWarning(copy->NonFiniteSamples(), copy->FirstNonFiniteSeconds()));
    const double gainDb = resample.gainDb(*copy, info.m_nFormatTag, info.m_telephoneBand);
    if (info.m_normalize != CPelorandCommandLineInfo::NormalizeNone || info.m_trim) {
        // Made in linear PCM first (kept within the coding's range when it is
        // only trimmed), then trimmed, scaled and coded as asked; the result
        // gets the permissions a new target (or the one it replaces) has.
        const bool scaled = info.m_normalize != CPelorandCommandLineInfo::NormalizeNone;
        const std::string scratch = MakeTempFileName();
        if (scratch.empty()) {
            report.detail = ScratchFailure(errno);
            return CONV_FILE_IO;
        }
        code = resample.write(*copy, scratch, WAVE_FORMAT_PCM, info.m_telephoneBand, scaled ? 0 : info.m_nFormatTag);
        if (code == CONV_FILE_IO)
            report.detail = ScratchFailure(copy->Error());
        if (code == CONV_OK && info.m_trim)
            code = RunTrimRoad(info, scratch, WAVE_FORMAT_PCM, target, report, ResultAccess::LikeTarget);
        else if (code == CONV_OK)
            code = RunNormalizeRoad(info, scratch, target, report, ResultAccess::LikeTarget);
        files::Delete(scratch);
        if (code == CONV_OK && !scaled) {
            report.loweringDb = gainDb;
            if (gainDb < 0)
                report.notice = resample.describeLowering(gainDb);
        }
        return code;
    }
    code = resample.write(*copy, target, info.m_nFormatTag, info.m_telephoneBand, 0);
    if (code == CONV_FILE_IO)
        report.detail = "cannot write " + QuotedName(target) + ": " + std::strerror(copy->Error());
    if (code == CONV_OK) {
        report.loweringDb = gainDb;
        if (gainDb < 0)
            report.notice = resample.describeLowering(gainDb);
    }
    return code;
}

int RunConvertRoad(const CPelorandCommandLineInfo& info, const std::string& path, const std::string& target,
                   const std::string& sourceExt, RoadReport& report)
{
    if (info.m_resample) {
        if (!target.empty() && ExtensionOf(NameOf(target)) != WaveExtension()) {
            report.detail = "the target must be a ." + WaveExtension() + " file";
            return CONV_BAD_TARGET_TYPE;
        }
        // The wave reader decides first; files nobody reads take the road
        // below. A-law and mu-law waves it accepts at other rates or channel
        // counts are no telephone sound yet: they are resampled too. A band
        // limit asked for applies to every source.
        WAVEFORMATEX format{};
        const int tag = ReadWaveFormat(path, &format);
        const bool telephone = tag != 0 && format.nChannels == 1 && format.nSamplesPerSec == kTelephoneRate;
        if (!telephone || info.m_telephoneBand) {
            // Another reader would make a copy of the part there is: a wave
            // cut short is refused as the wave reader refuses it.
            if (const auto length = ReadWaveDataLength(path); length && length->present < length->declared) {
                FileFailure cut;
                ReadWaveData(path, &cut);
                report.detail = cut.Describe();
                return CONV_NO_MEMORY;
            }
            std::string why;
            const ResampleFunctions* resample = ResampleRoad(&why);
            if (!resample) {
                report.detail = why;
                return CONV_FILE_IO;
            }
            if (resample->isForeignSound(path))
                return RunTelephoneRoad(*resample, info, path, target, report);
        }
    }
    if (sourceExt != WaveExtension()) {
        report.detail = "the source must be a ." + WaveExtension() + " file";
        return CONV_BAD_SOURCE_TYPE;
    }
    if (!target.empty() && ExtensionOf(NameOf(target)) != WaveExtension()) {
        report.detail = "the target must be a ." + WaveExtension() + " file";
        return CONV_BAD_TARGET_TYPE;
    }
    report.target = target.empty() ? path : target;
    if (info.m_trim)
        return RunTrimRoad(info, path, ReadWaveFormat(path), target, report, ResultAccess::LikeSource);
    if (info.m_normalize != CPelorandCommandLineInfo::NormalizeNone)
        return RunNormalizeRoad(info, path, target, report);
    WAVEFORMATEX format;
    GetDefaultFormat(format, info.m_nFormatTag);
    FileFailure why;
    const int code = ConvertWaveFile(path, format, target, ResultAccess::LikeSource, &why);
    if (code != CONV_OK && !why.empty())
        report.detail = why.Describe();
    return code;
}

int RunExportRoad(const std::string& path, const std::string& given, RoadReport& report)
{
    FileFailure why;
    const int tag = ReadWaveFormat(path, nullptr, &why);
    if (tag == 0) {
        report.detail = why.Describe();
        return CONV_BAD_SOURCE_FORMAT;
    }
    const std::string target = NameTarget(path, given, GetFormatExtension(tag));
    report.target = target;
    // Import and export write their target directly, so a target that is
    // the source itself (under any name) would destroy it.
    if (files::IsSameFile(path, target)) {
        report.detail = SourceItself(target);
        return CONV_BAD_TARGET_TYPE;
    }
    const int code = ExportRawFile(path, target, &why);
    if (code != CONV_OK && !why.empty())
        report.detail = why.Describe();
    // Said only of a file that was written.
    if (std::string warning = LawMismatch(target, tag); code == CONV_OK && !warning.empty())
        report.warnings.push_back(std::move(warning));
    return code;
}

int RunImportRoad(const std::string& path, const std::string& given, RoadReport& report)
{
    const int tag = GetRawFileType(NameOf(path));
    const std::string target = NameTarget(path, given, WaveExtension());
    report.target = target;
    if (files::IsSameFile(path, target)) {
        report.detail = SourceItself(target);
        return CONV_BAD_TARGET_TYPE;
    }
    FileFailure why;
    const int code = ImportRawFile(path, tag, target, &why);
    if (code != CONV_OK && !why.empty())
        report.detail = why.Describe();
    return code;
}

}  // namespace

bool TakesARoad(const CPelorandCommandLineInfo& info)
{
    return info.HasConversionSwitch();
}

int RunFileRoad(const CPelorandCommandLineInfo& info, const std::string& path, const std::string& target,
                FileOutcome& out)
{
    out.source = path;
    if (!files::Exists(path))
        return out.code = CONV_SOURCE_MISSING;
    WarnOfSizeReadToEnd(path, out);
    // The convert road is tested first: a valid format (or a level) overrules
    // import and export.
    if (info.TakesConvertRoad())
        out.code = RunConvertRoad(info, path, target, ExtensionOf(NameOf(path)), out);
    else if (info.m_bExport)
        out.code = RunExportRoad(path, target, out);
    else
        out.code = RunImportRoad(path, target, out);
    return out.code;
}

void WarnOfSizeReadToEnd(const std::string& path, FileOutcome& out)
{
    if (const auto length = ReadWaveDataLength(path); length && length->toEndOfFile)
        out.warnings.push_back("warning: " + QuotedName(path) + ": " + kReadToEndOfFile);
}

std::string TargetUnder(const CPelorandCommandLineInfo& info, const std::string& path, const std::string& folder,
                        const std::string& relative)
{
    const std::string base = folder + (folder.ends_with('/') ? "" : "/") + relative;
    if (info.TakesConvertRoad())
        return ExtensionOf(NameOf(path)) == WaveExtension() ? base : NameTarget(base, {}, WaveExtension());
    if (info.m_bExport) {
        const int tag = ReadWaveFormat(path);
        return tag == 0 ? base : NameTarget(base, {}, GetFormatExtension(tag));
    }
    return NameTarget(base, {}, WaveExtension());
}

std::string WrittenTarget(const CPelorandCommandLineInfo& info, const std::string& path, const std::string& target)
{
    if (info.TakesConvertRoad()) {
        if (!target.empty())
            return target;
        return info.m_resample && ExtensionOf(NameOf(path)) != WaveExtension() ? NameTarget(path, {}, WaveExtension())
                                                                                : path;
    }
    if (info.m_bExport) {
        const int tag = ReadWaveFormat(path);
        return tag == 0 ? std::string() : NameTarget(path, target, GetFormatExtension(tag));
    }
    return NameTarget(path, target, WaveExtension());
}

OpenRoad RunOpenRoad(const CPelorandCommandLineInfo& info, const std::string& path, int& exitCode,
                     RoadReport* report)
{
    RoadReport ignored;
    RoadReport& out = report ? *report : ignored;
    out = RoadReport{};
    if (!files::Exists(path)) {
        exitCode = CONV_SOURCE_MISSING;
        return OpenRoad::Done;
    }
    if (!TakesARoad(info))
        return OpenRoad::OpenDocument;
    exitCode = RunFileRoad(info, path, info.m_strTarget, out);
    return OpenRoad::Done;
}
