#include "app/BatchRun.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/BatchRoads.h"
#include "app/FileOutcome.h"
#include "app/LevelReport.h"
#include "app/ProgressLine.h"
#include "app/QualityCheck.h"
#include "app/ReportWriter.h"
#include "app/ResampleRoad.h"
#include "app/SourceWalk.h"
#include "core/FileServices.h"
#include "core/QuotedName.h"
#include "core/SilenceTrimFiles.h"
#include "core/SoundFiles.h"
#include "core/SpeechLevelFiles.h"
#include "core/TextCase.h"

namespace {

// Files under way (found but not yet reported) per worker: enough to keep
// every worker busy while one slow file holds up the order of the lines.
constexpr std::ptrdiff_t kUnderWayPerJob = 8;
constexpr std::ptrdiff_t kMostUnderWay = 1 << 16;

constexpr const char* kTargetTakenTwice = "is the target of an earlier source too";
constexpr const char* kLeadsOut = "its name leads out of the output folder (\"..\")";

enum class RunKind { Convert, Level, Check };

RunKind KindOf(const CPelorandCommandLineInfo& info)
{
    return info.m_check ? RunKind::Check : info.m_level ? RunKind::Level : RunKind::Convert;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExtensionOf(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : LowerCase(name.substr(dot + 1));
}

// Which files found in a folder the run takes.
std::function<bool(const std::string&)> WantedInFolders(const CPelorandCommandLineInfo& info)
{
    const std::string wave = GetFormatExtension(WAVE_FORMAT_PCM);
    if (KindOf(info) == RunKind::Convert && info.m_bImport && !info.TakesConvertRoad())
        return [](const std::string& path) { return IsRawFileName(path); };
    if (KindOf(info) == RunKind::Convert && info.m_resample)
        return [wave](const std::string& path) {
            if (ExtensionOf(path) == wave)
                return true;
            // Without the resampling module no other sound file can be read.
            const ResampleFunctions* resample = ResampleRoad();
            return resample && resample->isForeignSound(path);
        };
    return [wave](const std::string& path) { return ExtensionOf(path) == wave; };
}

std::string CodingName(int tag)
{
    return tag == WAVE_FORMAT_ALAW ? "alaw" : tag == WAVE_FORMAT_MULAW ? "ulaw" : "pcm";
}

// What the source is, before a road may change it.
void DescribeSource(const CPelorandCommandLineInfo& info, const std::string& path, FileOutcome& out)
{
    WAVEFORMATEX format{};
    if (const int tag = ReadWaveFormat(path, &format); tag != 0) {
        out.coding = CodingName(tag);
        out.rate = format.nSamplesPerSec;
        out.channels = format.nChannels;
        out.bits = format.wBitsPerSample;
    } else if (KindOf(info) == RunKind::Convert && info.m_bImport && !info.TakesConvertRoad()) {
        out.coding = CodingName(GetRawFileType(path));
        out.rate = 8000;
        out.channels = 1;
        out.bits = 8;
    }
}

// The level (and, when asked for, the silence) of the wave file at `path`.
int Measure(const std::string& path, bool silence, FileOutcome& out)
{
    SpeechLevel level;
    FileFailure why;
    const int code = MeasureWaveFile(path, level, &why);
    if (code != CONV_OK) {
        if (!why.empty())
            out.detail = why.Describe();
        return code;
    }
    out.level = level;
    WAVEFORMATEX format{};
    ReadWaveFormat(path, &format);
    if (format.nSamplesPerSec != 0)
        out.durationSeconds = static_cast<double>(level.samples) / format.nSamplesPerSec;
    if (silence && !out.leadingSilenceMs) {
        SilenceTrim trim;
        if (FindWaveFileSilence(path, kDefaultTrimMarginMs, trim) == CONV_OK) {
            out.leadingSilenceMs = trim.leadingSilenceMs;
            out.trailingSilenceMs = trim.trailingSilenceMs;
        }
    }
    return CONV_OK;
}

std::uint64_t SizeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Has `target` been written since `source` last changed (as cp -u decides)?
bool TargetIsCurrent(const std::string& source, const std::string& target)
{
    struct stat s {}, t {};
    if (::stat(source.c_str(), &s) != 0 || ::stat(target.c_str(), &t) != 0)
        return false;
    if (s.st_dev == t.st_dev && s.st_ino == t.st_ino)
        return false;   // in place: the source is its own target
    return t.st_mtim.tv_sec > s.st_mtim.tv_sec ||
           (t.st_mtim.tv_sec == s.st_mtim.tv_sec && t.st_mtim.tv_nsec >= s.st_mtim.tv_nsec);
}

// The cores this process may run on, as nproc counts them (a container's
// or taskset's share, not every core of the machine).
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Files may be several: a list, a folder, or more names than SOURCE (and
// TARGET, where there is one).
bool MayBeSeveral(const CPelorandCommandLineInfo& info)
{
    const bool pair = KindOf(info) == RunKind::Convert && !info.NamesManySources();
    if (!info.m_filesFrom.empty() || info.m_files.size() > (pair ? 2u : 1u))
        return true;
    return !info.m_files.empty() && IsFolder(info.m_files.front());
}

struct Work {
    std::uint64_t sequence = 0;
    SourceItem item;
    std::string target;     // as the road takes it (empty: in place, or beside the source)
    std::string written;    // the file the road writes, when known
    bool taken = false;     // an earlier source has the same target
};

class ManyFileRun {
public:
    ManyFileRun(const CPelorandCommandLineInfo& info, std::string program, std::FILE* out, std::FILE* err,
                ReportWriter* report)
        : m_info(info), m_kind(KindOf(info)), m_program(std::move(program)), m_out(out), m_err(err),
          m_report(report), m_progress(err, ::isatty(::fileno(err)) == 1 && MayBeSeveral(info)),
          m_jobs(info.m_jobs > 0 ? info.m_jobs : UsableCores()),
          m_underWay(std::min<std::ptrdiff_t>(kMostUnderWay, kUnderWayPerJob * m_jobs))
    {
    }

    // Finds the sources and works through them; the run's exit code.
    int Run(std::FILE* in, std::string& listError)
    {
        std::vector<std::string> names = m_info.m_files;
        // SOURCE TARGET: one source with its own target (measures and checks
        // have no target: every name is a source).
        if (m_kind == RunKind::Convert && !m_info.NamesManySources() && names.size() == 2 && !IsFolder(names[0])) {
            m_pairTarget = m_info.m_strTarget;
            names.resize(1);
        }
        std::vector<std::jthread> workers;
        for (int i = 0; i < m_jobs; ++i) {
            try {
                workers.emplace_back([this] { WorkerLoop(); });
            } catch (const std::system_error&) {
                break;   // no more threads to be had: fewer workers
            }
        }
        if (workers.empty()) {
            std::fprintf(m_err, "%s: %s (cannot start a thread)\n", m_program.c_str(),
                         GetConvertErrorText(CONV_NO_MEMORY));
            return CONV_NO_MEMORY;
        }

        SourceWalk walk(WantedInFolders(m_info), m_info.m_outFolder);
        bool listRead = walk.Walk(names, m_info.m_filesFrom, in, [&](SourceItem&& item) {
            if (item.named)
                ++m_named;
            Work work;
            work.sequence = m_found;
            work.item = std::move(item);
            PlanTarget(work);
            m_underWay.acquire();
            std::lock_guard lock(m_queueMutex);
            m_queue.push_back(std::move(work));
            ++m_found;
            m_queueChanged.notify_one();
        }, listError);
        {
            std::lock_guard lock(m_queueMutex);
            m_walked = true;
            m_queueChanged.notify_all();
        }
        {
            std::lock_guard lock(m_emitMutex);
            m_allFound = true;
        }
        workers.clear();   // joins them
        // The last state, with the total known, stays on screen until it is cleared.
        m_progress.Update(m_emitted, m_found, true, m_failed, m_bytes);
        m_progress.Clear();
        if (!listRead)
            return CONV_FILE_IO;
        // A run of one source named as a file keeps that file's code.
        if (m_found == 1 && m_named == 1)
            return m_lastCode;
        return m_failed == 0 ? CONV_OK : kExitNotAllFiles;
    }

private:
    void WorkerLoop()
    {
        for (;;) {
            Work work;
            {
                std::unique_lock lock(m_queueMutex);
                m_queueChanged.wait(lock, [this] { return !m_queue.empty() || m_walked; });
                if (m_queue.empty())
                    return;
                work = std::move(m_queue.front());
                m_queue.pop_front();
            }
            FileOutcome outcome = Process(work);
            Emit(work.sequence, std::move(outcome));
        }
    }

    bool WantsMeasure() const { return m_report != nullptr; }

    // Where a source's result goes; decided in the order the sources come,
    // so that of two sources for one target the earlier one keeps it.
    void PlanTarget(Work& work)
    {
        if (m_kind != RunKind::Convert || !work.item.problem.empty())
            return;
        work.target = m_pairTarget;
        if (!m_info.m_outFolder.empty()) {
            if (work.item.relative.empty())
                return;
            work.target = TargetUnder(m_info, work.item.path, m_info.m_outFolder, work.item.relative);
        }
        work.written = WrittenTarget(m_info, work.item.path, work.target);
        if (!work.written.empty())
            work.taken = !Claim(work.written);
    }

    FileOutcome Process(const Work& work)
    {
        const SourceItem& item = work.item;
        FileOutcome out;
        out.source = item.path;
        if (!item.problem.empty()) {
            out.code = CONV_READ_FAILED;
            out.detail = item.problem;
            return out;
        }
        if (m_kind == RunKind::Level) {
            WarnOfSizeReadToEnd(item.path, out);
            out.code = Measure(item.path, WantsMeasure(), out);
            if (WantsMeasure())
                DescribeSource(m_info, item.path, out);
            return out;
        }
        if (m_kind == RunKind::Check)
            return Check(item);

        if (!m_info.m_outFolder.empty() && item.relative.empty()) {
            out.code = CONV_WRITE_FAILED;
            out.detail = kLeadsOut;
            return out;
        }
        const std::string& target = work.target;
        const std::string& written = work.written;
        if (!written.empty()) {
            out.target = written;
            if (work.taken) {
                out.code = CONV_WRITE_FAILED;
                out.detail = written + " " + kTargetTakenTwice;
                return out;
            }
            if (m_info.m_update && TargetIsCurrent(item.path, written)) {
                out.skipped = true;
                return out;
            }
        }
        if (WantsMeasure())
            DescribeSource(m_info, item.path, out);
        if (!m_info.m_outFolder.empty() && !target.empty()) {
            // Files of one folder come one after another: its folder is made once.
            thread_local std::filesystem::path made;
            const auto folder = std::filesystem::path(target).parent_path();
            if (folder != made) {
                std::error_code ec;
                std::filesystem::create_directories(folder, ec);
                // A folder that cannot be made fails the write with its reason.
                made = ec ? std::filesystem::path() : folder;
            }
        }
        RunFileRoad(m_info, item.path, target, out);
        if (out.code == CONV_OK && WantsMeasure()) {
            // The result as delivered, where it is a wave file; else the source.
            if (Measure(out.target, true, out) != CONV_OK)
                Measure(item.path, true, out);
        }
        return out;
    }

    FileOutcome Check(const SourceItem& item)
    {
        FileOutcome out;
        out.source = item.path;
        DescribeSource(m_info, item.path, out);
        if (!files::Exists(item.path)) {
            out.code = CONV_SOURCE_MISSING;
            return out;
        }
        if (ReadWaveFormat(item.path) != 0) {
            out.code = Measure(item.path, CheckNeedsSilence(m_info) || WantsMeasure(), out);
            if (out.code != CONV_OK)
                return out;
        } else {
            // Limits of files the wave reader refuses cannot be measured;
            // passing them unmeasured would pass anything.
            FileFailure why;
            ReadWaveFormat(item.path, nullptr, &why);
            out.code = CONV_BAD_SOURCE_FORMAT;
            out.detail = why.Describe();
            return out;
        }
        out.broken = BrokenLimits(m_info, out);
        if (!out.broken.empty())
            out.code = kExitNotAllFiles;
        return out;
    }

    // Takes `target` for one source; false when an earlier source has it.
    // Only a hash of each name is kept, so a million targets stay small.
    bool Claim(const std::string& target)
    {
        std::error_code ec;
        auto absolute = std::filesystem::absolute(target, ec).lexically_normal().string();
        return m_claimed.insert(std::hash<std::string>{}(absolute)).second;
    }

    // Reports outcomes in the order their sources were found.
    void Emit(std::uint64_t sequence, FileOutcome&& outcome)
    {
        std::lock_guard lock(m_emitMutex);
        m_waiting.emplace(sequence, std::move(outcome));
        bool printed = false;
        for (auto next = m_waiting.find(m_emitted); next != m_waiting.end(); next = m_waiting.find(m_emitted)) {
            Report(next->second);
            printed = true;
            m_waiting.erase(next);
            ++m_emitted;
            m_underWay.release();
        }
        if (printed && m_kind == RunKind::Level)
            std::fflush(m_out);
        m_progress.Update(m_emitted, m_found, m_allFound, m_failed, m_bytes);
    }

    void Report(const FileOutcome& o)
    {
        m_lastCode = o.code;
        m_bytes += SizeOf(o.source);
        const bool lines = !o.warnings.empty() || !o.notice.empty() || o.Failed();
        if (lines)
            m_progress.Clear();
        for (const auto& warning : o.warnings)
            std::fprintf(m_err, "%s: %s\n", m_program.c_str(), OneLine(warning).c_str());
        if (o.Failed()) {
            ++m_failed;
            PrintFileLine(m_err, m_program, o.source, OutcomeText(o));
        } else if (!o.notice.empty()) {
            PrintFileLine(m_err, m_program, o.source, o.notice);
        }
        if (m_kind == RunKind::Level && o.code == CONV_OK && o.level)
            std::fprintf(m_out, "%s\n", FormatLevelLine(o.source, *o.level).c_str());
        if (m_report)
            m_report->Write(o);
    }

    const CPelorandCommandLineInfo& m_info;
    const RunKind m_kind;
    const std::string m_program;
    std::FILE* m_out;
    std::FILE* m_err;
    ReportWriter* m_report;
    ProgressLine m_progress;
    const int m_jobs;
    std::string m_pairTarget;

    std::counting_semaphore<kMostUnderWay> m_underWay;
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<Work> m_queue;
    bool m_walked = false;
    std::atomic<std::uint64_t> m_found{0};
    std::uint64_t m_named = 0;

    std::unordered_set<std::size_t> m_claimed;   // by the thread that finds the sources

    std::mutex m_emitMutex;
    std::map<std::uint64_t, FileOutcome> m_waiting;
    std::uint64_t m_emitted = 0;
    std::uint64_t m_failed = 0;
    std::uint64_t m_bytes = 0;
    int m_lastCode = CONV_OK;
    bool m_allFound = false;
};

}  // namespace

bool IsManyFileRun(const CPelorandCommandLineInfo& info)
{
    if (info.m_files.empty() && info.m_filesFrom.empty())
        return false;
    if (info.NamesManySources() || info.m_check || info.m_update || !info.m_report.empty())
        return true;
    if (info.m_level && info.m_files.size() > 1)
        return true;
    return !info.m_files.empty() && IsFolder(info.m_files.front());
}

int RunManyFiles(const CPelorandCommandLineInfo& info, const std::string& program, std::FILE* in,
                 std::FILE* out, std::FILE* err)
{
    std::unique_ptr<ReportWriter> report;
    if (!info.m_report.empty()) {
        std::string error;
        report = ReportWriter::Open(info.m_report, error);
        if (!report) {
            PrintFileLine(err, program, info.m_report, std::string(GetConvertErrorText(CONV_FILE_IO)) + " (" +
                                                              error + ")");
            return CONV_FILE_IO;
        }
    }
    // Made first, so that a walk that comes upon it (an output folder inside
    // a source folder) knows it and leaves out what this run writes there.
    if (!info.m_outFolder.empty() && KindOf(info) == RunKind::Convert) {
        std::error_code ec;
        std::filesystem::create_directories(info.m_outFolder, ec);
    }
    std::string listError;
    int code = ManyFileRun(info, program, out, err, report.get()).Run(in, listError);
    if (!listError.empty())
        PrintFileLine(err, program, info.m_filesFrom,
                      std::string(GetConvertErrorText(CONV_FILE_IO)) + " (" + listError + ")");
    if (std::string error; report && !report->Close(error)) {
        PrintFileLine(err, program, info.m_report,
                      std::string(GetConvertErrorText(CONV_FILE_IO)) + " (cannot write it: " + error + ")");
        if (code == CONV_OK)
            code = CONV_FILE_IO;
    }
    return code;
}

void PrintFileLine(std::FILE* err, const std::string& program, const std::string& file, const std::string& text)
{
    std::fprintf(err, "%s: %s: %s\n", program.c_str(), QuotedName(file).c_str(), OneLine(text).c_str());
}
