#pragma once
// The report of a run over many files: one row a source, CSV or JSON Lines
// by the report file's extension. Rows are written as files finish, so the
// report never holds more than one row in memory.

#include <cstdio>
#include <memory>
#include <string>

#include "app/FileOutcome.h"

class ReportWriter {
public:
    virtual ~ReportWriter();
    // Opens (creates or truncates) the report at `path`; none when the
    // extension is neither .csv nor .jsonl or the file cannot be made, with
    // the reason in `error`.
    static std::unique_ptr<ReportWriter> Open(const std::string& path, std::string& error);

    virtual void Write(const FileOutcome& outcome) = 0;
    // Flushes and closes; false (and `error`) when the report could not be written whole.
    bool Close(std::string& error);

protected:
    explicit ReportWriter(std::FILE* file) : m_file(file) {}
    std::FILE* m_file;
};

// The column names, in order (also the JSON keys).
extern const char* const kReportColumns[];
extern const int kReportColumnCount;
