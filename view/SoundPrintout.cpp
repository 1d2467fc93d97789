/*
 * Lays out a sound on a single page: lines of text, the waveform in a frame, and a time ruler
 * under it. OnPreparePrinting has to run first, because it settles the total length, the frame
 * rate, the printed range and the speech level that the drawing methods read. OnPrintPage then
 * draws from top to bottom: the text moves y down, y places the box, and the wave and the ruler
 * share that box so that their times line up. Positions are kept in frames and become milliseconds
 * only for labels and the ruler.
 */
#include "view/SoundPrintout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <wx/dc.h>

#include "core/Conversions.h"
#include "core/SpeechLevelFiles.h"
#include "core/WaveSampleReader.h"
#include "view/RulerTicks.h"
#include "view/TimeText.h"

namespace {

constexpr const char* kPrintoutTitle = "Pelorand";
constexpr const char* kCodingLine = "Coding: %s";
constexpr const char* kLengthLine = "Length: %s";
constexpr const char* kRangeLine = "Printed: %s to %s (%s)";
constexpr const char* kLevelLine = "Active speech level: %.1f dBov (activity %.0f %%)";
constexpr const char* kNoSpeechLine = "Active speech level: no active speech";
constexpr const char* kUnreadableLine = "Active speech level: the sound cannot be read";

// In the page's logical units: those of the screen (MapScreenSizeToPage).
constexpr int kMargin = 48;         // half an inch
constexpr int kLineGap = 4;
constexpr int kWaveHeight = 320;
constexpr int kTickLength = 6;

// The active level of `range` of the wave file's `frames` frames, read as
// the level measurement reads a file (every sample of every channel).
std::optional<SpeechLevel> MeasureRange(const std::string& path, FrameRange range, std::uint64_t frames)
{
    WaveSampleReader reader;
    if (reader.Open(path) != CONV_OK || frames == 0) return std::nullopt;
    // The channel count comes from the sizes: 32000 samples over 16000 frames make 2. The test for
    // 0 frames above keeps this division defined, and the floor of 1 keeps the sample offsets
    // below from collapsing to 0.
    const std::uint64_t channels = std::max<std::uint64_t>(1, reader.Count() / frames);
    SpeechLevelMeter meter;
    std::vector<std::int16_t> piece(WaveSampleReader::kPieceSamples);
    const std::uint64_t end = std::min(reader.Count(), range.end * channels);
    // Reads at most one piece at a time, so memory does not grow with the range. A failed read
    // gives up the whole result rather than report the level of a part.
    for (std::uint64_t at = range.begin * channels; at < end;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), end - at));
        if (!reader.Read(at, {piece.data(), n})) return std::nullopt;
        meter.Add({piece.data(), n});
        at += n;
    }
    return meter.Result();
}

std::uint32_t Milliseconds(std::uint64_t frames, std::uint32_t framesPerSecond)
{
    // The tiny addition keeps a quotient that lands just under a whole millisecond from being
    // floored to the one before. 12345 frames at 8000 a second are 1543.125 ms and give 1543. The
    // rate must not be 0, which OnPreparePrinting sees to.
    const double ms = std::floor(static_cast<double>(frames) * 1000.0 / framesPerSecond + 1e-9);
    return static_cast<std::uint32_t>(std::min(ms, 4294967295.0));
}

wxString Text(const std::string& text) { return wxString::FromUTF8(text); }

}  // namespace

CSoundPrintout::CSoundPrintout(PrintedSound sound) : wxPrintout(kPrintoutTitle), m_sound(std::move(sound)) {}

void CSoundPrintout::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo)
{
    *minPage = *maxPage = *selPageFrom = *selPageTo = 1;
}

void CSoundPrintout::OnPreparePrinting()
{
    // One block tells the length and rate without reading the sound.
    const auto whole = ReadFileEnvelopes(m_sound.path, 0, 0, 1);
    // A file that cannot be read counts as 0 frames at 8000 a second, so the later divisions by
    // the rate hold and the page still prints its text and an empty frame.
    m_totalFrames = whole ? whole->totalFrames : 0;
    m_framesPerSecond = whole && whole->framesPerSecond ? whole->framesPerSecond : 8000;
    const FrameRange all{0, m_totalFrames};
    // Both ends are clipped to the file: 1000 to 9000 in a sound of 8000 frames prints 1000 to
    // 8000.
    m_printed = m_sound.range.Empty() ? all : FrameRange{std::min(m_sound.range.begin, m_totalFrames),
                                                         std::min(m_sound.range.end, m_totalFrames)};
    if (!whole) {
        m_level.reset();
    } else if (m_printed == all) {
        SpeechLevel level;
        m_level = MeasureWaveFile(m_sound.path, level) == CONV_OK ? std::optional(level) : std::nullopt;
    } else {
        m_level = MeasureRange(m_sound.path, m_printed, m_totalFrames);
    }
}

bool CSoundPrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc || page != 1) return false;
    // Must come before the page rectangle is asked for, since that rectangle is given in the scale
    // in force at the time, and the margins and heights above are in screen units.
    MapScreenSizeToPage();
    const wxRect logical = GetLogicalPageRect();
    const wxRect area(logical.x + kMargin, logical.y + kMargin, logical.width - 2 * kMargin,
                      logical.height - 2 * kMargin);
    int y = area.y;
    DrawText(*dc, area, y);
    // DrawText has moved y below its last line; the wave takes 320 units or whatever height is
    // left, if that is less.
    const wxRect box(area.x, y + 3 * kLineGap, area.width, std::min(kWaveHeight, area.GetBottom() - y));
    DrawWave(*dc, box);
    DrawRuler(*dc, box);
    return true;
}

void CSoundPrintout::DrawText(wxDC& dc, const wxRect& page, int& y)
{
    dc.SetTextForeground(*wxBLACK);
    // Each line advances y by its own height in the current font, so the font has to be set before
    // the call.
    const auto line = [&](const wxString& text) {
        dc.DrawText(text, page.x, y);
        y += dc.GetTextExtent(text).y + kLineGap;
    };
    dc.SetFont(wxFontInfo(14).Bold());
    line(m_sound.name);
    dc.SetFont(wxFontInfo(10));
    line(wxString::Format(kCodingLine, m_sound.coding));
    line(wxString::Format(kLengthLine, Text(TimeTextWithTenths(Milliseconds(m_totalFrames, m_framesPerSecond)))));
    if (m_printed != FrameRange{0, m_totalFrames})
        line(wxString::Format(kRangeLine, Text(TimeTextWithTenths(Milliseconds(m_printed.begin, m_framesPerSecond))),
                              Text(TimeTextWithTenths(Milliseconds(m_printed.end, m_framesPerSecond))),
                              Text(TimeTextWithTenths(Milliseconds(m_printed.Length(), m_framesPerSecond)))));
    if (!m_level)
        line(kUnreadableLine);
    else if (!m_level->hasSpeech)
        line(kNoSpeechLine);
    else
        line(wxString::Format(kLevelLine, m_level->activeLevel, 100 * m_level->activity));
}

void CSoundPrintout::DrawWave(wxDC& dc, const wxRect& box)
{
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxColour(160, 160, 160)));
    dc.DrawRectangle(box);
    const int middle = box.y + box.height / 2;
    dc.DrawLine(box.x, middle, box.GetRight(), middle);
    // The width less the two frame lines becomes an unsigned divisor below: 2 would make it 0, and
    // less would wrap to a huge number.
    if (m_printed.Empty() || box.width <= 2) return;

    // One block of frames for every unit of the page's width.
    const auto columns = static_cast<std::uint64_t>(box.width - 2);
    // Rounded up so that there are never more blocks than columns: 16000 frames over 600 columns
    // give 27 frames a block and thus 593 blocks, where 26 would give 616.
    const std::uint64_t blockFrames = std::max<std::uint64_t>(1, (m_printed.Length() + columns - 1) / columns);
    const auto envelopes = ReadFileEnvelopes(m_sound.path, m_printed.begin, m_printed.end, blockFrames);
    if (!envelopes) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    const double half = (box.height - 4) / 2.0;
    const double count = static_cast<double>(envelopes->blocks.size());
    // Spreads the blocks over the full width when there are fewer of them than columns. With 593
    // blocks and 600 columns, index 593, one past the last, maps to box.x + 601, just where the
    // inner width ends.
    const auto column = [&](std::size_t i) {
        return box.x + 1 + static_cast<int>(static_cast<double>(i) * static_cast<double>(columns) / count);
    };
    for (std::size_t i = 0; i < envelopes->blocks.size(); ++i) {
        const EnvelopeBlock& block = envelopes->blocks[i];
        if (block.frames == 0) continue;
        // Page y grows downwards, so a positive peak is subtracted. In a box 320 high, half is
        // 158, and a high of 16384 reaches 79 units above the middle.
        const int top = middle - static_cast<int>(std::lround(block.high / 32768.0 * half));
        const int bottom = middle - static_cast<int>(std::lround(block.low / 32768.0 * half));
        // Each block covers its columns whole, so the wave has no gaps.
        const int x = column(i);
        // At least one unit each way, so silence still shows as a thin line.
        dc.DrawRectangle(x, top, std::max(1, column(i + 1) - x), std::max(1, bottom - top + 1));
    }
}

void CSoundPrintout::DrawRuler(wxDC& dc, const wxRect& box)
{
    if (m_printed.Empty()) return;
    dc.SetFont(wxFontInfo(8));
    dc.SetTextForeground(*wxBLACK);
    dc.SetPen(*wxBLACK_PEN);
    const double firstMs = static_cast<double>(m_printed.begin) * 1000.0 / m_framesPerSecond;
    const double lengthMs = static_cast<double>(m_printed.Length()) * 1000.0 / m_framesPerSecond;
    const double msPerUnit = lengthMs / box.width;
    // Room for a label with milliseconds plus a gap of 12, whichever label form the step then
    // leads to.
    const int room = dc.GetTextExtent("00:00.000").x + 12;
    const std::uint32_t step = RulerStep(msPerUnit, room);
    const int bottom = box.GetBottom() + 1;
    // Ticks stand on multiples of the step counted from the start of the sound, not of the printed
    // range: a range from 1234 ms with a step of 500 has its first tick at 1500. The small
    // tolerances keep ticks that fall exactly on either end.
    for (auto t = static_cast<std::uint64_t>(std::ceil(firstMs / step - 1e-9)) * step;
         static_cast<double>(t) <= firstMs + lengthMs + 1e-9; t += step) {
        const int x = box.x + static_cast<int>(std::floor((static_cast<double>(t) - firstMs) / msPerUnit + 1e-9));
        dc.DrawLine(x, bottom, x, bottom + kTickLength);
        const wxString label = Text(RulerText(t, step));
        const int width = dc.GetTextExtent(label).x;
        // Centred on its tick, but pushed inwards near the ends so that the text stays within the
        // box's width.
        dc.DrawText(label, std::clamp(x - width / 2, box.x, box.GetRight() - width), bottom + kTickLength + 1);
    }
}
