/*
 * Writes one row per file outcome, as CSV or as JSON Lines. Open picks the writer from the file
 * name and hands it the open stream, which the writer then owns. Both writers get their rows from
 * Cells, which turns an outcome into typed cells, and differ only in how they quote them. Failed
 * writes are not reported row by row: the stream remembers them and Close tells, so a caller who
 * wants to know must call Close before destroying the writer.
 */
#include "app/ReportWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "core/TextCase.h"

// The order must match the order in which Cells adds its values, because names and cells are
// paired by index alone.
const char* const kReportColumns[] = {
    "source", "target", "code", "text", "skipped", "coding", "rate", "channels", "bits",
    "duration_s", "active_level_dbov", "activity_pct", "long_term_level_dbov", "peak_dbov",
    "leading_silence_ms", "trailing_silence_ms", "gain_db", "lowering_db", "non_finite_replaced",
};
const int kReportColumnCount = sizeof kReportColumns / sizeof kReportColumns[0];

namespace {

// One cell before quoting: text, or a number already formatted, or nothing.
struct Cell {
    // The CSV writer ignores the kind; the JSON writer needs it to choose between null, a quoted
    // string and a bare value.
    enum Kind { Empty, Text, Number, Boolean } kind = Empty;
    std::string value;
};

Cell TextCell(std::string text) { return {Cell::Text, std::move(text)}; }

// Leaving out values that are not finite also keeps the JSON valid, as it has no notation for
// infinity or NaN.
Cell NumberCell(double value, const char* format = "%.2f")
{
    // Digital silence has no level in dB: the cell stays empty.
    if (!std::isfinite(value))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return {Cell::Number, text};
}

Cell IntegerCell(std::uint64_t value) { return {Cell::Number, std::to_string(value)}; }

// Tests whether a value is there, not whether it is zero: a gain of 0 gives 0.00, a missing one an
// empty cell.
template <typename T>
Cell OptionalCell(const std::optional<T>& value)
{
    return value ? NumberCell(static_cast<double>(*value)) : Cell{};
}

// Adds exactly one cell per column on every path, empty where there is no figure. For rate,
// channels and bits a zero counts as no figure.
std::vector<Cell> Cells(const FileOutcome& o)
{
    std::vector<Cell> cells;
    cells.reserve(kReportColumnCount);
    cells.push_back(TextCell(o.source));
    cells.push_back(o.target.empty() ? Cell{} : TextCell(o.target));
    cells.push_back(IntegerCell(static_cast<std::uint64_t>(o.code)));
    cells.push_back(TextCell(OutcomeText(o)));
    cells.push_back({Cell::Boolean, o.skipped ? "true" : "false"});
    cells.push_back(o.coding.empty() ? Cell{} : TextCell(o.coding));
    cells.push_back(o.rate ? IntegerCell(o.rate) : Cell{});
    cells.push_back(o.channels ? IntegerCell(static_cast<std::uint64_t>(o.channels)) : Cell{});
    cells.push_back(o.bits ? IntegerCell(static_cast<std::uint64_t>(o.bits)) : Cell{});
    cells.push_back(o.durationSeconds ? NumberCell(*o.durationSeconds, "%.3f") : Cell{});
    if (o.level) {
        const SpeechLevel& l = *o.level;
        cells.push_back(l.hasSpeech ? NumberCell(l.activeLevel) : Cell{});
        cells.push_back(NumberCell(100 * l.activity));
        cells.push_back(NumberCell(l.longTermLevel));
        cells.push_back(NumberCell(l.peak));
    } else {
        // Four empty cells stand for the four level columns, so that the silence figures after
        // them stay under their own names.
        cells.resize(cells.size() + 4);
    }
    cells.push_back(OptionalCell(o.leadingSilenceMs));
    cells.push_back(OptionalCell(o.trailingSilenceMs));
    cells.push_back(OptionalCell(o.gainDb));
    cells.push_back(OptionalCell(o.loweringDb));
    cells.push_back(o.nonFiniteReplaced ? IntegerCell(*o.nonFiniteReplaced) : Cell{});
    return cells;
}

// RFC 4180: a field with a separator, a quote or a line break is quoted,
// its quotes doubled.
void WriteCsvField(std::string& line, const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        line += text;
        return;
    }
    line += '"';
    for (char c : text) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

// The length of the UTF-8 sequence at `text`, or 0 when it is not one.
std::size_t Utf8Length(std::string_view text)
{
    // The text must not be empty. The high bits of the first byte give the length: 0xC3 >> 5 is 6,
    // so two bytes. 0xC0 and 0xC1 are refused because they could only encode ASCII in a longer
    // form.
    const auto b = static_cast<unsigned char>(text[0]);
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || n > text.size() || (n == 2 && b < 0xc2))
        return 0;
    // Each following byte must have 10 as its top two bits; 0xA9 >> 6 is 2, so C3 A9 gives 2.
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) >> 6) != 2)
            return 0;
    return n;
}

// A JSON string; bytes of a file name that are no UTF-8 become U+FFFD.
void WriteJsonString(std::string& line, std::string_view text)
{
    line += '"';
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        std::size_t n = Utf8Length(text);
        // Only the one bad byte is skipped, so reading picks up again at the next byte and valid
        // text after it is kept.
        if (n == 0) {
            line += "\\ufffd";
            n = 1;
        } else if (c == '"' || c == '\\') {
            line += '\\';
            line += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            line += escape;
        } else {
            line.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    line += '"';
}

class CsvWriter final : public ReportWriter {
public:
    // The header goes out on construction, so it precedes every row and is there even when no row
    // follows.
    explicit CsvWriter(std::FILE* file) : ReportWriter(file)
    {
        std::string line;
        for (int i = 0; i < kReportColumnCount; ++i) {
            if (i)
                line += ',';
            line += kReportColumns[i];
        }
        line += '\n';
        std::fputs(line.c_str(), m_file);
    }
    void Write(const FileOutcome& outcome) override
    {
        std::string line;
        const auto cells = Cells(outcome);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i)
                line += ',';
            WriteCsvField(line, cells[i].value);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), m_file);
    }
};

class JsonLinesWriter final : public ReportWriter {
public:
    explicit JsonLinesWriter(std::FILE* file) : ReportWriter(file) {}
    void Write(const FileOutcome& outcome) override
    {
        std::string line = "{";
        const auto cells = Cells(outcome);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i)
                line += ',';
            WriteJsonString(line, kReportColumns[i]);
            line += ':';
            // Numbers and booleans were formatted as valid JSON literals by Cells and go out
            // without quotes.
            if (cells[i].kind == Cell::Empty)
                line += "null";
            else if (cells[i].kind == Cell::Text)
                WriteJsonString(line, cells[i].value);
            else
                line += cells[i].value;
        }
        line += "}\n";
        std::fwrite(line.data(), 1, line.size(), m_file);
    }
};

// Only the text is lowered, so the ending must be passed in lower case; REPORT.CSV then matches
// .csv.
bool EndsWith(const std::string& text, std::string_view end)
{
    return LowerCase(text).ends_with(end);
}

}  // namespace

ReportWriter::~ReportWriter()
{
    // Close leaves a null pointer behind, so a closed report is not closed twice.
    if (m_file)
        std::fclose(m_file);
}

std::unique_ptr<ReportWriter> ReportWriter::Open(const std::string& path, std::string& error)
{
    // The name is checked before the file is opened, because opening truncates: a wrong extension
    // leaves an existing file untouched.
    const bool csv = EndsWith(path, ".csv");
    if (!csv && !EndsWith(path, ".jsonl")) {
        error = "the report's name must end in .csv or .jsonl";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "we");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (csv)
        return std::make_unique<CsvWriter>(file);
    return std::make_unique<JsonLinesWriter>(file);
}

bool ReportWriter::Close(std::string& error)
{
    // The error flag has to be read while the stream still exists. fclose can fail as well, since
    // it writes out what is still buffered.
    const bool failed = std::ferror(m_file) != 0;
    const int closed = std::fclose(m_file);
    // The stream is gone even when fclose fails, so the pointer is cleared either way. Neither
    // Write nor Close may be called after this.
    m_file = nullptr;
    if (failed || closed != 0) {
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}
