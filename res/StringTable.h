#pragma once
// The string table: command prompts with their tooltips ("prompt\ntooltip"),
// the application's title and idle text, the widths of the status panes, and
// the document template's string. No wx here, so every layer can read it.

#include <string_view>

// The whole text of a string-table entry; empty when there is none.
std::string_view LoadStringResource(int id);
// The status-line prompt (the part before the line break).
std::string_view CommandPrompt(int id);
// The tooltip (the part after the line break); empty when there is none.
std::string_view CommandTooltip(int id);

// Fields of the document template's string (string 128).
enum class DocStringField {
    WindowTitle = 0,     // "Pelorand"
    DocName = 1,         // "Sound"
    FileNewName = 2,     // "Sound"
    FilterName = 3,      // "Sound Files (*.wav)"
    FilterExt = 4,       // ".wav"
    RegFileTypeId = 5,
    RegFileTypeName = 6,
};
std::string_view GetDocString(DocStringField field);
