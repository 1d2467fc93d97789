#include "app/BatchRoads.h"

#include <string_view>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/SoundFiles.h"
#include "core/TelephoneCopy.h"
#include "core/TextCase.h"

namespace {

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

// A source the wave reader refuses but libsndfile reads becomes a telephone
// copy: in TARGET, or beside the source with the wave extension.
int RunTelephoneRoad(const CPelorandCommandLineInfo& info, const std::string& path, std::string& notice)
{
    const std::string target = info.m_strTarget.empty() ? NameTarget(path, {}, WaveExtension()) : info.m_strTarget;
    TelephoneCopy copy;
    int code = copy.Measure(path);
    if (code != CONV_OK) {
        if (copy.Empty())
            notice = kTelephoneSourceEmpty;   // clearer than the code's own text
        return code;
    }
    const double gainDb = copy.GainDb(info.m_nFormatTag, info.m_bTelephoneBand);
    code = copy.Write(target, info.m_nFormatTag, info.m_bTelephoneBand);
    if (code == CONV_OK && gainDb < 0)
        notice = DescribeLowering(gainDb);
    return code;
}

int RunConvertRoad(const CPelorandCommandLineInfo& info, const std::string& path,
                   const std::string& sourceExt, std::string& notice)
{
    if (info.m_bResample) {
        if (!info.m_strTarget.empty() && ExtensionOf(NameOf(info.m_strTarget)) != WaveExtension())
            return CONV_BAD_TARGET_TYPE;
        // The wave reader decides first; files nobody reads take the road
        // below. A-law and mu-law waves it accepts at other rates or channel
        // counts are no telephone sound yet: they are resampled too. A band
        // limit asked for applies to every source.
        WAVEFORMATEX format{};
        const int tag = ReadWaveFormat(path, &format);
        const bool telephone = tag != 0 && format.nChannels == 1 && format.nSamplesPerSec == kTelephoneRate;
        if ((!telephone || info.m_bTelephoneBand) && ProbeForeignSound(path))
            return RunTelephoneRoad(info, path, notice);
    }
    if (sourceExt != WaveExtension())
        return CONV_BAD_SOURCE_TYPE;
    if (!info.m_strTarget.empty() && ExtensionOf(NameOf(info.m_strTarget)) != WaveExtension())
        return CONV_BAD_TARGET_TYPE;
    WAVEFORMATEX format;
    GetDefaultFormat(format, info.m_nFormatTag);
    return ConvertWaveFile(path, format, info.m_strTarget);
}

int RunExportRoad(const CPelorandCommandLineInfo& info, const std::string& path)
{
    const int tag = ReadWaveFormat(path);
    if (tag == 0)
        return CONV_BAD_SOURCE_FORMAT;
    const std::string target = NameTarget(path, info.m_strTarget, GetFormatExtension(tag));
    // Import and export write their target directly, so a target that is
    // the source itself (under any name) would destroy it.
    if (files::IsSameFile(path, target))
        return CONV_BAD_TARGET_TYPE;
    return ExportRawFile(path, target);
}

int RunImportRoad(const CPelorandCommandLineInfo& info, const std::string& path)
{
    const int tag = GetRawFileType(NameOf(path));
    const std::string target = NameTarget(path, info.m_strTarget, WaveExtension());
    if (files::IsSameFile(path, target))
        return CONV_BAD_TARGET_TYPE;
    return ImportRawFile(path, tag, target);
}

}  // namespace

OpenRoad RunOpenRoad(const CPelorandCommandLineInfo& info, const std::string& path, int& exitCode,
                     std::string* notice)
{
    std::string ignored;
    std::string& note = notice ? *notice : ignored;
    note.clear();
    if (!files::Exists(path)) {
        exitCode = CONV_SOURCE_MISSING;
        return OpenRoad::Done;
    }
    // The convert road is tested first: a valid format overrules import and export.
    if (info.m_nFormatTag != 0)
        exitCode = RunConvertRoad(info, path, ExtensionOf(NameOf(path)), note);
    else if (info.m_bExport)
        exitCode = RunExportRoad(info, path);
    else if (info.m_bImport)
        exitCode = RunImportRoad(info, path);
    else
        return OpenRoad::OpenDocument;
    return OpenRoad::Done;
}
