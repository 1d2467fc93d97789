#pragma once
// The printed page of a sound: its file's name, coding, length and active
// speech level, and below them its waveform with a time ruler. It prints
// the whole sound or a range of it (a selection), always on one page.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <wx/print.h>

#include "core/SoundEdit.h"
#include "core/SoundSummary.h"
#include "core/SpeechLevel.h"

struct PrintedSound {
    wxString name;          // the document's title
    std::string path;       // the wave file that holds the sound
    wxString coding;        // as the format pane shows it
    FrameRange range;       // the frames printed; empty: the whole sound
};

class CSoundPrintout : public wxPrintout {
public:
    explicit CSoundPrintout(PrintedSound sound);

    void OnPreparePrinting() override;
    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;

    // What OnPreparePrinting found: the frames printed and their level.
    FrameRange Printed() const { return m_printed; }
    const std::optional<SpeechLevel>& Level() const { return m_level; }

private:
    void DrawText(wxDC& dc, const wxRect& page, int& y);
    void DrawWave(wxDC& dc, const wxRect& box);
    void DrawRuler(wxDC& dc, const wxRect& box);

    PrintedSound m_sound;
    std::uint64_t m_totalFrames = 0;
    std::uint32_t m_framesPerSecond = 8000;
    FrameRange m_printed;
    std::optional<SpeechLevel> m_level;   // none when the sound cannot be read
};
