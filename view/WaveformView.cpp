#include "view/WaveformView.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include <cairo.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/region.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "platform/mci/Mci.h"
#include "view/RulerTicks.h"
#include "view/TimeText.h"
#include "document/AccessibleText.h"

namespace {

wxColour Mix(const wxColour& a, const wxColour& b, double share)
{
    auto channel = [share](unsigned char x, unsigned char y) {
        return static_cast<unsigned char>(std::lround(x + (y - x) * share));
    };
    return {channel(a.Red(), b.Red()), channel(a.Green(), b.Green()), channel(a.Blue(), b.Blue())};
}

bool IsDark(const wxColour& c) { return 0.299 * c.Red() + 0.587 * c.Green() + 0.114 * c.Blue() < 128; }

// What the selection's label reads: its start, end and length.
constexpr const char* kSelectionLabel = "Selection";

}  // namespace

namespace {

// Everything from the desktop theme, so a dark theme gives a dark pane.
CWaveformView::Palette ThemePalette()
{
    CWaveformView::Palette p;
    p.background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    wxColour accent = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    // A theme whose selection barely stands out from the pane: use its text.
    const auto distance = std::abs(accent.Red() - p.background.Red()) +
                          std::abs(accent.Green() - p.background.Green()) +
                          std::abs(accent.Blue() - p.background.Blue());
    if (distance < 120) accent = Mix(p.background, text, 0.6);
    p.envelope = accent;
    p.rms = IsDark(p.background) ? Mix(accent, text, 0.45) : Mix(accent, text, 0.4);
    p.centre = Mix(p.background, text, 0.25);
    p.ruler = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    p.rulerText = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    p.line = text;
    // The band under the selected wave: the accent, faint enough that the
    // wave drawn in it stays clear.
    p.selection = Mix(p.background, accent, IsDark(p.background) ? 0.4 : 0.3);
    return p;
}

// A pixel of the cache's picture: 0x00RRGGBB in a word, as the toolkit keeps
// an opaque image in memory.
std::uint32_t PixelOf(const wxColour& c)
{
    return static_cast<std::uint32_t>(c.Red()) << 16 | static_cast<std::uint32_t>(c.Green()) << 8 | c.Blue();
}

// A column of pixels, from y0 to y1 inclusive, of a picture `height` high
// whose rows are `stride` pixels apart.
void FillColumn(std::uint32_t* data, std::size_t stride, int height, int x, int y0, int y1, std::uint32_t c)
{
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height - 1);
    std::uint32_t* px = data + static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x);
    for (int y = y0; y <= y1; ++y, px += stride) *px = c;
}

// Per-frame envelopes of interleaved samples.
void AppendFrames(const std::vector<std::int16_t>& samples, unsigned channels, std::vector<EnvelopeBlock>& out)
{
    channels = std::max(1u, channels);
    for (std::size_t at = 0; at + channels <= samples.size(); at += channels) {
        EnvelopeBlock b;
        b.low = b.high = samples[at];
        double squares = 0;
        for (unsigned c = 0; c < channels; ++c) {
            const std::int16_t v = samples[at + c];
            b.low = std::min(b.low, v);
            b.high = std::max(b.high, v);
            squares += static_cast<double>(v) * v;
        }
        b.rms = static_cast<float>(std::sqrt(squares / channels));
        b.frames = 1;
        out.push_back(b);
    }
}

std::uint64_t FileBytes(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

}  // namespace

CWaveformView::CWaveformView(wxWindow* parent, wxWindowID id, const wxRect& area, IWaveformOwner& owner)
    : wxWindow(parent, id, area.GetPosition(), area.GetSize(), wxWANTS_CHARS | wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE),
      m_owner(owner),
      m_followTimer([this] { SyncPosition(); })
{
    SetName(kAccessibleName);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_scrollBar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    Bind(wxEVT_PAINT, &CWaveformView::OnPaint, this);
    Bind(wxEVT_SIZE, &CWaveformView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CWaveformView::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CWaveformView::OnMouse, this);
    Bind(wxEVT_MOTION, &CWaveformView::OnMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &CWaveformView::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &CWaveformView::OnKey, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CWaveformView::OnCaptureLost, this);
    Bind(wxEVT_IDLE, &CWaveformView::OnIdle, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CWaveformView::OnSysColour, this);
    Bind(wxEVT_DPI_CHANGED, &CWaveformView::OnDpiChanged, this);
    m_scrollBar->Bind(wxEVT_SCROLL_THUMBTRACK, &CWaveformView::OnScroll, this);
    m_scrollBar->Bind(wxEVT_SCROLL_CHANGED, &CWaveformView::OnScroll, this);
    m_scrollBar->Bind(wxEVT_SCROLL_LINEUP, &CWaveformView::OnScroll, this);
    m_scrollBar->Bind(wxEVT_SCROLL_LINEDOWN, &CWaveformView::OnScroll, this);
    m_scrollBar->Bind(wxEVT_SCROLL_PAGEUP, &CWaveformView::OnScroll, this);
    m_scrollBar->Bind(wxEVT_SCROLL_PAGEDOWN, &CWaveformView::OnScroll, this);
    TakeTheme();
    UpdateAccessible();
}

CWaveformView::~CWaveformView()
{
    m_followTimer.Stop();
    m_builder.Cancel();
}

void CWaveformView::ShowSound(const std::string& path, bool fit)
{
    m_path = path;
    m_recordingDevice.clear();
    if (fit) {
        // Another sound: nothing of it is selected.
        m_fitWhole = true;
        m_selectionAnchor = m_selectionEdge = 0;
    }
    const std::uint64_t generation = ++m_generation;
    if (path.empty()) {
        m_builder.Cancel();
        AdoptSummary(SoundSummary(), generation);
        return;
    }
    if (FileBytes(path) <= kBuildBesideBytes) {
        m_builder.Cancel();
        AdoptSummary(BuildSoundSummary(path).value_or(SoundSummary()), generation);
        return;
    }
    // A long sound: the one shown stays until this one is summarised.
    m_building = true;
    m_builder.Start(path, [this, generation](std::optional<SoundSummary> summary) {
        auto shared = std::make_shared<SoundSummary>(summary ? std::move(*summary) : SoundSummary());
        CallAfter([this, shared, generation] { AdoptSummary(std::move(*shared), generation); });
    });
}

void CWaveformView::AdoptSummary(SoundSummary summary, std::uint64_t generation)
{
    if (generation != m_generation) return;   // a later sound was asked for
    m_building = false;
    m_summary = std::move(summary);
    m_shownPath = m_path;
    m_fineLoaded = false;
    m_selectionAnchor = std::min(m_selectionAnchor, m_summary.Frames());
    m_selectionEdge = std::min(m_selectionEdge, m_summary.Frames());
    ClampView();
    Invalidate();
    UpdateAccessible();
}

void CWaveformView::SyncPosition() { Sync(false); }

void CWaveformView::FollowTick(int periodMs)
{
    m_tickPeriodMs = std::max(1, periodMs);
    Sync(true);
}

void CWaveformView::EndFollowTicks()
{
    m_tickPeriodMs = 0;
    m_following = false;
    m_followTimer.Stop();
    wxWakeUpIdle();
}

void CWaveformView::Sync(bool tick)
{
    const WaveformPosition where = m_owner.GetWaveformPosition();
    if (!where.recordingDevice.empty())
        UpdateFromRecording(where.recordingDevice, tick);
    else if (!m_recordingDevice.empty())
        ShowSound(m_path, false);   // a recording that kept nothing: the file's sound again
    const bool midwayStep = !tick && where.moving && m_tickPeriodMs > 0;
    SetPosition(where.ms, where.moving, !midwayStep);
    m_following = where.moving;
    if (!where.moving) {
        m_followTimer.Stop();
        return;
    }
    ArmFollowTimer(tick, !where.recordingDevice.empty());
}

// Between the owner's ticks the timer moves the line midway, where that is
// seen, or else only stands by in case the ticks stop coming; without ticks
// it is the line's own pace.
void CWaveformView::ArmFollowTimer(bool tick, bool recording)
{
    int after = kFollowPeriodMs;
    if (m_tickPeriodMs > 0) {
        const double pixelsPerMs = FramesPerMs() / m_framesPerPixel;
        const bool midway = tick && !recording && pixelsPerMs * m_tickPeriodMs / 2 >= kMidwayPixels;
        after = midway ? m_tickPeriodMs / 2 : m_tickPeriodMs * 3 / 2;
    }
    m_followTimer.StartOnce(std::max(1, after));
}

void CWaveformView::SetPosition(std::uint32_t positionMs, bool moving, bool announce)
{
    if (positionMs == m_positionMs) {
        if (announce) UpdateAccessible();   // a midway step may have moved it unannounced
        return;
    }
    const int before = XOf(m_positionMs);
    m_positionMs = positionMs;
    const wxRect area = GetWaveArea();
    const int x = XOf(positionMs);
    if (!m_dragging && !m_fitWhole && (x < area.GetLeft() || x > area.GetRight() + 1)) {
        // Out of sight: page so that the line stands near the left edge (or
        // the middle when it went back before the view).
        const double share = moving ? 0.05 : 0.5;
        m_firstFrame = positionMs * FramesPerMs() - share * area.width * m_framesPerPixel;
        ClampView();
        Invalidate();
    } else if (before != x) {
        // The line's old and new place (3 px each), as one piece when they
        // are near: each piece asked for costs more than the pixels between.
        const int left = std::min(before, x), right = std::max(before, x);
        if (right - left <= kJoinedRepaintPixels) {
            RefreshRect(wxRect(left - 1, area.y, right - left + 3, area.height), false);
        } else {
            RefreshRect(wxRect(before - 1, area.y, 3, area.height), false);
            RefreshRect(wxRect(x - 1, area.y, 3, area.height), false);
        }
    }
    if (announce) UpdateAccessible();
}

void CWaveformView::UpdateFromRecording(std::string_view alias, bool tick)
{
    const auto now = std::chrono::steady_clock::now();
    if (m_recordingDevice == alias && !tick &&
        now - m_lastRecordingDraw < std::chrono::milliseconds(kRecordingDrawPeriodMs))
        return;
    MciSoundFrames state;
    if (MciReadFrames(alias, 0, 0, state) != 0 || !state.recording) return;
    m_lastRecordingDraw = now;
    if (m_recordingDevice != alias) {
        // The recording starts where the line stood when it began.
        m_recordingDevice = std::string(alias);
        const auto start = static_cast<std::uint64_t>(m_positionMs * FramesPerMs());
        m_recordedUpTo = std::min({start, state.recordingAt, m_summary.Frames()});
        m_fineLoaded = false;
    }
    std::uint64_t from = m_recordedUpTo - m_recordedUpTo % SoundSummary::kBaseFrames;
    std::uint64_t to = state.recordingAt;
    // A block is recomputed only from what is written: end on a block edge
    // (the old sound fills the rest of it) or at the end.
    if (to < state.totalFrames) {
        const std::uint64_t edge = (to + SoundSummary::kBaseFrames - 1) / SoundSummary::kBaseFrames *
                                   SoundSummary::kBaseFrames;
        to = std::min(edge, state.totalFrames);
    }
    if (to <= from) return;
    // Read in bounded pieces: when the line stood behind the place where the
    // recording began, the first pass spans old sound that may be hours long,
    // and decoding that whole would hold a second copy of it.
    constexpr std::uint64_t kPieceFrames = std::uint64_t{4096} * SoundSummary::kBaseFrames;
    for (std::uint64_t at = from; at < to; at += kPieceFrames) {
        MciSoundFrames frames;
        if (MciReadFrames(alias, at, std::min(to, at + kPieceFrames), frames) != 0 || frames.samples.empty())
            return;
        if (m_summary.Frames() == 0 && at == 0) m_summary = SoundSummary(frames.framesPerSecond);
        m_summary.Write(at, frames.samples, frames.channels);
        PatchFineFrames(at, frames);
    }
    m_recordedUpTo = state.recordingAt;
    ClampView();
    Invalidate();
}

void CWaveformView::PatchFineFrames(std::uint64_t from, const MciSoundFrames& frames)
{
    if (!m_fineLoaded) return;
    const std::uint64_t end = m_fineFrom + m_fine.size();
    if (from > end) return;   // beyond what is kept: nothing kept changed
    // Kept while the view draws single frames and they stay within a few
    // screens of it (a long recording zoomed in must not keep all of them).
    const double visible = (GetWaveArea().width + 1) * m_framesPerPixel;
    const std::size_t at = static_cast<std::size_t>(from - std::min(from, m_fineFrom));
    const std::size_t count = frames.samples.size() / std::max(1u, frames.channels);
    if (from < m_fineFrom || !(m_framesPerPixel < SoundSummary::kBaseFrames) ||
        static_cast<double>(at + count) > 4 * visible + SoundSummary::kBaseFrames) {
        m_fineLoaded = false;
        std::vector<EnvelopeBlock>().swap(m_fine);
        return;
    }
    std::vector<EnvelopeBlock> fresh;
    fresh.reserve(count);
    AppendFrames(frames.samples, frames.channels, fresh);
    if (m_fine.size() < at + fresh.size()) m_fine.resize(at + fresh.size());
    std::copy(fresh.begin(), fresh.end(), m_fine.begin() + static_cast<std::ptrdiff_t>(at));
}

double CWaveformView::FramesPerMs() const { return m_summary.FramesPerSecond() / 1000.0; }

double CWaveformView::GetMaxFramesPerPixel() const
{
    const int width = std::max(1, GetWaveArea().width);
    return std::max(GetMinFramesPerPixel(), static_cast<double>(m_summary.Frames()) / width);
}

void CWaveformView::ClampView()
{
    const double widest = GetMaxFramesPerPixel();
    if (m_fitWhole || m_framesPerPixel >= widest) {
        m_fitWhole = true;
        m_framesPerPixel = widest;
    }
    m_framesPerPixel = std::clamp(m_framesPerPixel, GetMinFramesPerPixel(), widest);
    const double visible = GetWaveArea().width * m_framesPerPixel;
    const double last = std::max(0.0, static_cast<double>(m_summary.Frames()) - visible);
    m_firstFrame = m_fitWhole ? 0 : std::clamp(m_firstFrame, 0.0, last);
    UpdateScrollBar();
}

void CWaveformView::ZoomAt(double factor, int x)
{
    if (factor <= 0) return;
    const wxRect area = GetWaveArea();
    x = std::clamp(x, area.GetLeft(), area.GetRight() + 1);
    const double anchor = m_firstFrame + (x - area.x) * m_framesPerPixel;
    const double widest = GetMaxFramesPerPixel();
    m_framesPerPixel = std::clamp(m_framesPerPixel / factor, GetMinFramesPerPixel(), widest);
    m_fitWhole = m_framesPerPixel >= widest;
    m_firstFrame = anchor - (x - area.x) * m_framesPerPixel;
    m_fineLoaded = false;
    ClampView();
    Invalidate();
}

void CWaveformView::ZoomFit()
{
    m_fitWhole = true;
    ClampView();
    Invalidate();
}

void CWaveformView::ScrollByPixels(double pixels)
{
    if (m_fitWhole) return;
    m_firstFrame += pixels * m_framesPerPixel;
    ClampView();
    Invalidate();
}

std::uint32_t CWaveformView::PositionAt(int x) const
{
    const wxRect area = GetWaveArea();
    const double frame = std::clamp(m_firstFrame + (x - area.x) * m_framesPerPixel, 0.0,
                                    static_cast<double>(m_summary.Frames()));
    // Rounded up, so that the line of the time found stands on pixel `x`.
    const double ms = std::ceil(frame / FramesPerMs() - 1e-9);
    const double length = std::floor(m_summary.Frames() / FramesPerMs());
    return static_cast<std::uint32_t>(std::clamp(ms, 0.0, length));
}

int CWaveformView::XOf(std::uint32_t positionMs) const
{
    const double x = (positionMs * FramesPerMs() - m_firstFrame) / m_framesPerPixel;
    return GetWaveArea().x + static_cast<int>(std::floor(std::clamp(x, -1e6, 1e6) + 1e-9));
}

int CWaveformView::XOfFrame(std::uint64_t frame) const
{
    const double x = (static_cast<double>(frame) - m_firstFrame) / m_framesPerPixel;
    return GetWaveArea().x + static_cast<int>(std::floor(std::clamp(x, -1e6, 1e6) + 1e-9));
}

std::uint64_t CWaveformView::FirstFrameAt(int x) const
{
    const double frame = std::ceil(m_firstFrame + (x - GetWaveArea().x) * m_framesPerPixel - 1e-9);
    return static_cast<std::uint64_t>(std::clamp(frame, 0.0, static_cast<double>(m_summary.Frames())));
}

FrameRange CWaveformView::GetSelection() const
{
    const std::uint64_t frames = m_summary.Frames();
    return {std::min({m_selectionAnchor, m_selectionEdge, frames}),
            std::min(std::max(m_selectionAnchor, m_selectionEdge), frames)};
}

void CWaveformView::SetSelection(FrameRange range)
{
    if (range.Empty()) range = {PositionFrame(), PositionFrame()};
    SetSelectionEnds(range.begin, range.end);
}

void CWaveformView::SetSelectionEnds(std::uint64_t anchor, std::uint64_t edge)
{
    if (anchor == m_selectionAnchor && edge == m_selectionEdge) return;
    const bool had = HasSelection();
    m_selectionAnchor = anchor;
    m_selectionEdge = edge;
    if (had || HasSelection()) {
        Invalidate();
        UpdateAccessible();
        m_owner.OnWaveformSelection();
    }
}

std::pair<int, int> CWaveformView::SelectionColumns() const
{
    const FrameRange range = GetSelection();
    if (range.Empty()) return {1, 0};
    // Zoomed in, the last sample is as wide as its pixels.
    return {XOfFrame(range.begin), std::max(XOfFrame(range.end - 1), XOfFrame(range.end) - 1)};
}

std::pair<std::uint32_t, std::uint32_t> CWaveformView::SelectionMs() const
{
    const FrameRange range = GetSelection();
    if (range.Empty() || FramesPerMs() <= 0) return {0, 0};
    const double length = std::floor(m_summary.Frames() / FramesPerMs() + 1e-9);
    const double begin = std::ceil(range.begin / FramesPerMs() - 1e-9);
    const double end = range.end >= m_summary.Frames() ? length : std::floor(range.end / FramesPerMs() + 1e-9);
    return {static_cast<std::uint32_t>(std::min(begin, length)), static_cast<std::uint32_t>(std::max(begin, end))};
}

std::string CWaveformView::SelectionText() const
{
    const FrameRange range = GetSelection();
    if (range.Empty() || FramesPerMs() <= 0) return {};
    auto ms = [this](std::uint64_t frames) {
        return static_cast<std::uint32_t>(std::min<double>(std::floor(frames / FramesPerMs() + 1e-9), UINT32_MAX));
    };
    return TimeTextWithTenths(ms(range.begin)) + " - " + TimeTextWithTenths(ms(range.end)) + " (" +
           TimeTextWithTenths(ms(range.Length())) + ")";
}

std::uint64_t CWaveformView::PositionFrame() const
{
    const double frame = std::floor(m_positionMs * FramesPerMs() + 1e-9);
    return static_cast<std::uint64_t>(std::clamp(frame, 0.0, static_cast<double>(m_summary.Frames())));
}

wxRect CWaveformView::GetRulerArea() const
{
    const wxSize client = GetClientSize();
    return {0, 0, client.x, std::min(client.y, m_rulerHeight)};
}

wxRect CWaveformView::GetWaveArea() const
{
    const wxSize client = GetClientSize();
    const int top = GetRulerArea().height;
    const int bar = m_scrollBar ? m_scrollBar->GetSize().y : 0;
    return {0, top, client.x, std::max(0, client.y - top - bar)};
}

void CWaveformView::PlaceParts()
{
    if (!m_scrollBar) return;
    const wxSize client = GetClientSize();
    const int bar = m_scrollBar->GetBestSize().y;
    m_scrollBar->SetSize(0, client.y - bar, client.x, bar);
    ClampView();
    Invalidate();
}

void CWaveformView::UpdateScrollBar()
{
    if (!m_scrollBar) return;
    const double frames = static_cast<double>(m_summary.Frames());
    const int width = std::max(1, GetWaveArea().width);
    // Scroll units of at least a pixel and few enough for an int.
    const double unit = std::max(m_framesPerPixel, frames / 1e6);
    // Rounded, but never a whole sound's width off by a float's last bit.
    const int range = static_cast<int>(std::ceil(frames / unit - 1e-9));
    const int thumb = std::max(1, static_cast<int>(width * m_framesPerPixel / unit + 1e-9));
    const int position = static_cast<int>(m_firstFrame / unit);
    const int shownRange = std::max(range, 1), shownThumb = std::min(thumb, shownRange);
    const int page = std::max(1, thumb * 9 / 10);
    // Setting the same again still makes GTK lay out the whole window (a
    // recording updates this five times a second).
    if (position != m_scrollBar->GetThumbPosition() || shownThumb != m_scrollBar->GetThumbSize() ||
        shownRange != m_scrollBar->GetRange() || page != m_scrollBar->GetPageSize())
        m_scrollBar->SetScrollbar(position, shownThumb, shownRange, page);
    m_scrollBar->Enable(!m_fitWhole && range > thumb);
}

void CWaveformView::OnScroll(wxScrollEvent& event)
{
    const double frames = static_cast<double>(m_summary.Frames());
    const double unit = std::max(m_framesPerPixel, frames / 1e6);
    m_firstFrame = event.GetPosition() * unit;
    ClampView();
    Invalidate();
}

void CWaveformView::Invalidate()
{
    m_cacheValid = false;
    Refresh(false);
}

void CWaveformView::OnSize(wxSizeEvent& event)
{
    PlaceParts();
    event.Skip();
}

void CWaveformView::OnSysColour(wxSysColourChangedEvent& event)
{
    TakeTheme();
    event.Skip();
}

void CWaveformView::OnDpiChanged(wxDPIChangedEvent& event)
{
    UpdateMetrics();
    event.Skip();
}

// A paint asks the window for its font and colours, and a window without
// its own looks both up in the theme every time: they are held as its own,
// and taken again when the theme changes.
void CWaveformView::TakeTheme()
{
    if (m_themeLook) {
        wxWindow::SetFont(wxNullFont);
        wxWindow::SetForegroundColour(wxNullColour);
    }
    // Set by nobody else (or taken here before).
    m_themeLook = !m_hasFont && !m_hasFgCol;
    if (m_themeLook) {
        wxWindow::SetFont(GetFont());
        wxWindow::SetForegroundColour(GetForegroundColour());
        m_inheritFont = m_inheritFgCol = false;   // as SetOwnFont() leaves them
    }
    m_palette = ThemePalette();
    UpdateMetrics();
}

bool CWaveformView::SetFont(const wxFont& font)
{
    if (!wxWindow::SetFont(font)) return false;
    m_themeLook = false;
    UpdateMetrics();
    return true;
}

void CWaveformView::UpdateMetrics()
{
    m_rulerHeight = GetCharHeight() + 6;
    m_labelRoom = -1;
    m_rulerLabels.clear();
    PlaceParts();
}

void CWaveformView::OnPaint(wxPaintEvent&)
{
    const wxSize client = GetClientSize();
    const int height = client.y - (m_scrollBar ? m_scrollBar->GetSize().y : 0);
    // The toolkit's own drawing context of this paint, already clipped to
    // what it repaints: a wxPaintDC would build a graphics context, a font
    // and a pen at every frame. A mirrored layout takes the DC's way.
    cairo_t* cr = GetLayoutDirection() == wxLayout_RightToLeft ? nullptr : GTKPaintContext();
    std::optional<wxPaintDC> dc;
    if (!cr) dc.emplace(this);
    if (client.x <= 0 || height <= 0) return;
    if (!m_cacheValid || !m_cache.IsOk() || m_cache.GetWidth() != client.x || m_cache.GetHeight() != height)
        RenderCache();
    if (!m_cache.IsOk()) return;
    if (cr)
        m_cache.Draw(cr, 0, 0, false);
    else
        dc->DrawBitmap(m_cache, 0, 0);

    const wxRect area = GetWaveArea();
    if (m_summary.Frames() == 0 && m_recordingDevice.empty()) return;   // nothing to point at
    int x = XOf(m_positionMs);
    if (x == area.GetRight() + 1) x = area.GetRight();   // the very end of the sound in view
    if (x < area.GetLeft() || x > area.GetRight()) return;
    if (cr) {
        const wxColour& c = m_palette.line;
        cairo_set_source_rgba(cr, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, c.Alpha() / 255.0);
        cairo_rectangle(cr, x, area.y, 1, area.height);
        cairo_fill(cr);
        return;
    }
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(wxBrush(m_palette.line));
    dc->DrawRectangle(x, area.y, 1, area.height);
}

// The wave is drawn straight into the picture's memory, the ruler over it
// through a memory DC.
void CWaveformView::RenderCache()
{
    const wxSize client = GetClientSize();
    const int height = std::max(1, client.y - (m_scrollBar ? m_scrollBar->GetSize().y : 0));
    if (!m_cache.IsOk() || m_cache.GetWidth() != client.x || m_cache.GetHeight() != height)
        m_cache = wxBitmap(client.x, height, 24);
    if (!m_cache.IsOk()) return;
    const wxRect area = GetWaveArea().Intersect(wxRect(0, 0, client.x, height));
    if (!area.IsEmpty()) {
        cairo_t* cr = m_cache.CairoCreate();
        cairo_surface_t* surface = cairo_get_target(cr);
        cairo_surface_flush(surface);
        if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) {
            const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) / 4;
            auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
            DrawWave(pixels + static_cast<std::size_t>(area.y) * stride + static_cast<std::size_t>(area.x), stride,
                     area);
            cairo_surface_mark_dirty(surface);
        }
        cairo_destroy(cr);
    }
    wxMemoryDC dc(m_cache);
    DrawRuler(dc, GetRulerArea());
    DrawSelectionText(dc, GetRulerArea());
    dc.SelectObject(wxNullBitmap);
    m_cacheValid = true;
}

void CWaveformView::DrawRuler(wxDC& dc, const wxRect& area)
{
    const Palette& palette = m_palette;
    if (area.IsEmpty()) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(palette.ruler));
    dc.DrawRectangle(area);
    dc.SetBrush(wxBrush(palette.centre));
    dc.DrawRectangle(area.x, area.GetBottom(), area.width, 1);
    if (m_summary.Frames() == 0) return;   // an empty document: a calm, empty pane

    dc.SetFont(GetFont());
    dc.SetTextForeground(palette.rulerText);
    const double msPerPixel = m_framesPerPixel / FramesPerMs();
    if (m_labelRoom < 0) m_labelRoom = dc.GetTextExtent("00:00.000").x + 12;
    const int room = m_labelRoom;
    const std::uint32_t step = RulerStep(msPerPixel, room);
    const double firstMs = m_firstFrame / FramesPerMs();
    const double lastMs = firstMs + area.width * msPerPixel;
    const double endMs = m_summary.Frames() / FramesPerMs();
    dc.SetBrush(wxBrush(palette.rulerText));
    for (auto t = static_cast<std::uint64_t>(firstMs / step) * step; t <= lastMs && t <= endMs; t += step) {
        const int x = area.x + static_cast<int>(std::floor((t - firstMs) / msPerPixel + 1e-9));
        if (x < area.x) continue;
        dc.DrawRectangle(x, area.GetBottom() - 3, 1, 3);
        // A label that would run past the ruler's end is left out, not cut.
        const wxBitmap& label = RulerLabel(dc, RulerText(t, step));
        if (x + 3 + label.GetWidth() - 2 * kLabelPad > area.GetRight() + 1) continue;
        dc.DrawBitmap(label, x + 3 - kLabelPad, area.y + 2 - kLabelPad);
    }
}

// The selection's start, end and length at the ruler's right end, over its labels.
void CWaveformView::DrawSelectionText(wxDC& dc, const wxRect& area)
{
    const std::string text = SelectionText();
    if (text.empty() || area.IsEmpty()) return;
    const wxString label = wxString::FromUTF8(std::string(kSelectionLabel) + " " + text);
    dc.SetFont(GetFont());
    const wxSize extent = dc.GetTextExtent(label);
    const int x = std::max(area.x, area.GetRight() - extent.x - 4);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_palette.ruler));
    dc.DrawRectangle(x - 4, area.y, area.GetRight() + 1 - (x - 4), area.height - 1);
    dc.SetTextForeground(m_palette.rulerText);
    dc.DrawText(label, x, area.y + 2);
}

// A label drawn on the ruler's colour, with a margin for the glyphs' edges:
// put where its text would be drawn it gives the same pixels, and a growing
// recording or a scroll redraws the same few labels again and again.
const wxBitmap& CWaveformView::RulerLabel(wxDC& dc, const std::string& text)
{
    if (auto kept = m_rulerLabels.find(text); kept != m_rulerLabels.end()) return kept->second;
    if (m_rulerLabels.size() >= kRulerLabelsKept) m_rulerLabels.clear();
    const wxString label = wxString::FromUTF8(text);
    const wxSize extent = dc.GetTextExtent(label);
    wxBitmap bitmap(extent.x + 2 * kLabelPad, extent.y + 2 * kLabelPad, 24);
    {
        wxMemoryDC labelDc(bitmap);
        labelDc.SetBackground(wxBrush(m_palette.ruler));
        labelDc.Clear();
        labelDc.SetFont(dc.GetFont());
        labelDc.SetTextForeground(m_palette.rulerText);
        labelDc.DrawText(label, kLabelPad, kLabelPad);
    }
    return m_rulerLabels.emplace(text, std::move(bitmap)).first->second;
}

void CWaveformView::DrawWave(std::uint32_t* data, std::size_t stride, const wxRect& area)
{
    const int width = area.width, height = area.height;
    auto fillRow = [&](int y, std::uint32_t c) { std::fill_n(data + static_cast<std::size_t>(y) * stride, width, c); };
    const auto [bandLeft, bandRight] = SelectionColumns();
    const int left = std::max(0, bandLeft - area.x), right = std::min(width - 1, bandRight - area.x);
    for (int y = 0; y < height; ++y) {
        fillRow(y, PixelOf(m_palette.background));
        if (left <= right)
            std::fill_n(data + static_cast<std::size_t>(y) * stride + left, right - left + 1, PixelOf(m_palette.selection));
    }

    const std::uint64_t frames = m_summary.Frames();
    if (frames == 0) return;
    const int centre = height / 2;
    const double half = std::max(1, (height - 2) / 2);
    auto yOf = [&](double v) { return centre - static_cast<int>(std::lround(v * half / 32768.0)); };
    const std::uint32_t envelope = PixelOf(m_palette.envelope), rmsColour = PixelOf(m_palette.rms);

    const bool fine = m_framesPerPixel < SoundSummary::kBaseFrames;
    if (fine) {
        const auto from = static_cast<std::uint64_t>(std::max(0.0, m_firstFrame));
        const auto to = static_cast<std::uint64_t>(m_firstFrame + (width + 1) * m_framesPerPixel) + 1;
        if (!m_fineLoaded || from < m_fineFrom || std::min(to, frames) > m_fineFrom + m_fine.size())
            LoadFineFrames(from, to);
    }
    if (centre < height) fillRow(centre, PixelOf(m_palette.centre));

    std::optional<EnvelopeBlock> previous;
    for (int x = 0; x < width; ++x) {
        const double f0 = m_firstFrame + x * m_framesPerPixel;
        if (f0 >= static_cast<double>(frames)) break;
        const auto first = static_cast<std::uint64_t>(f0);
        const auto end = std::max(first + 1, std::min(frames, static_cast<std::uint64_t>(
                                                                  std::ceil(f0 + m_framesPerPixel))));
        EnvelopeBlock block;
        if (fine) {
            // The single frames of the column, joined as JoinEnvelopes does.
            const std::uint64_t lo = std::max(first, m_fineFrom);
            const std::uint64_t hi = std::min<std::uint64_t>(end, m_fineFrom + m_fine.size());
            if (lo < hi) {
                const EnvelopeBlock* b = m_fine.data() + (lo - m_fineFrom);
                const EnvelopeBlock* last = m_fine.data() + (hi - m_fineFrom);
                std::int16_t low = INT16_MAX, high = INT16_MIN;
                double energy = 0;
                std::uint64_t count = 0;
                for (; b != last; ++b) {
                    if (b->frames == 0) continue;
                    low = std::min(low, b->low);
                    high = std::max(high, b->high);
                    energy += static_cast<double>(b->rms) * b->rms * b->frames;
                    count += b->frames;
                }
                if (count != 0) {
                    block.low = low;
                    block.high = high;
                    block.frames = static_cast<std::uint32_t>(count);
                    block.rms = static_cast<float>(std::sqrt(energy / static_cast<double>(count)));
                }
            }
        } else {
            block = m_summary.Span(first, end, static_cast<std::uint64_t>(m_framesPerPixel));
        }
        if (block.frames == 0) {
            previous.reset();
            continue;
        }
        int high = block.high, low = block.low;
        // Joined to the column before, so a steep trace has no gaps.
        if (previous) {
            if (low > previous->high) low = previous->high;
            if (high < previous->low) high = previous->low;
        }
        previous = block;
        FillColumn(data, stride, height, x, yOf(high), yOf(low), envelope);
        const double rms = std::min<double>(block.rms, std::min(std::abs(high), std::abs(low)));
        if (block.high > 0 && block.low < 0 && rms > 0)
            FillColumn(data, stride, height, x, std::max(yOf(high), yOf(rms)), std::min(yOf(low), yOf(-rms)), rmsColour);
    }
}

void CWaveformView::LoadFineFrames(std::uint64_t from, std::uint64_t to)
{
    // A screen's width either side, so short scrolls need no new read.
    const std::uint64_t span = to - from;
    from = from > span ? from - span : 0;
    to += span;
    m_fine.clear();
    m_fineFrom = from;
    m_fineLoaded = true;
    if (!m_recordingDevice.empty()) {
        MciSoundFrames frames;
        if (MciReadFrames(m_recordingDevice, from, to, frames) == 0) AppendFrames(frames.samples, frames.channels, m_fine);
        return;
    }
    if (m_shownPath.empty()) return;
    if (auto read = ReadFileEnvelopes(m_shownPath, from, to, 1)) m_fine = std::move(read->blocks);
}

int CWaveformView::AnchorX() const
{
    const wxRect area = GetWaveArea();
    const wxPoint mouse = ScreenToClient(wxGetMousePosition());
    if (area.Contains(mouse)) return mouse.x;
    const int line = XOf(m_positionMs);
    if (line >= area.GetLeft() && line <= area.GetRight()) return line;
    return area.x + area.width / 2;
}

void CWaveformView::SeekAt(int x)
{
    if (m_summary.Frames() == 0) return;
    const std::uint32_t ms = PositionAt(x);
    m_owner.OnWaveformSeek(ms);
    SetPosition(ms, false);
}

void CWaveformView::OnMouse(wxMouseEvent& event)
{
    const wxRect area = GetWaveArea();
    if (event.LeftDown()) {
        SetFocus();
        if (!area.Contains(event.GetPosition()) && !GetRulerArea().Contains(event.GetPosition())) return;
        if (m_summary.Frames() == 0) return;
        m_dragging = true;
        m_pressX = event.GetX();
        if (!HasCapture()) CaptureMouse();
        if (event.ShiftDown()) {
            // Extends the selection (or makes one from the position) to the click.
            if (!HasSelection()) m_selectionAnchor = m_selectionEdge = PositionFrame();
            m_selecting = true;
            ExtendTo(event.GetX());
            return;
        }
        m_selecting = false;
        ClearSelection();
        m_seekOpen = true;
        m_owner.OnWaveformSeekBegin();
        SeekAt(event.GetX());
        m_selectionAnchor = m_selectionEdge = FirstFrameAt(event.GetX());
    } else if (event.Dragging() && m_dragging) {
        const int x = std::clamp(event.GetX(), area.GetLeft(), area.GetRight());
        if (!m_selecting && std::abs(x - m_pressX) >= kSelectDragPixels) m_selecting = true;
        if (m_selecting) ExtendTo(x);
    } else if (event.LeftUp() && m_dragging) {
        EndDrag();
    }
}

// A drag to the right covers the pointer's column, one to the left starts
// at it: the band's edges stand where the press and the pointer are.
void CWaveformView::ExtendTo(int x)
{
    const std::uint64_t edge = FirstFrameAt(x) >= m_selectionAnchor ? FirstFrameAt(x + 1) : FirstFrameAt(x);
    ExtendToFrame(edge);
}

void CWaveformView::ExtendToFrame(std::uint64_t frame)
{
    SetSelectionEnds(m_selectionAnchor, std::min(frame, m_summary.Frames()));
}

void CWaveformView::EndDrag()
{
    if (!m_dragging) return;
    m_dragging = false;
    m_selecting = false;
    if (HasCapture()) ReleaseMouse();
    if (std::exchange(m_seekOpen, false)) m_owner.OnWaveformSeekEnd();
    SyncPosition();
}

void CWaveformView::SeekTo(std::uint32_t positionMs)
{
    if (m_summary.Frames() == 0) return;
    m_owner.OnWaveformSeekBegin();
    m_owner.OnWaveformSeek(positionMs);
    m_owner.OnWaveformSeekEnd();
    SyncPosition();
}

void CWaveformView::OnCaptureLost(wxMouseCaptureLostEvent&) { EndDrag(); }

void CWaveformView::OnWheel(wxMouseEvent& event)
{
    const double notches = static_cast<double>(event.GetWheelRotation()) / std::max(1, event.GetWheelDelta());
    if (event.ControlDown() && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL) {
        ZoomAt(std::pow(2.0, notches), event.GetX());
        return;
    }
    // Up or left goes back in time; a notch moves an eighth of the view.
    const double sign = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? 1 : -1;
    ScrollByPixels(sign * notches * std::max(8, GetWaveArea().width / 8));
}

void CWaveformView::OnKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (event.GetModifiers() == wxMOD_SHIFT && m_summary.Frames() != 0) {
        // The selection's moving edge: a pixel's worth of sound at a time, or to an end.
        if (!HasSelection()) m_selectionAnchor = m_selectionEdge = PositionFrame();
        const auto step = static_cast<std::uint64_t>(std::max(1.0, std::round(m_framesPerPixel)));
        switch (key) {
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT: ExtendToFrame(m_selectionEdge - std::min(step, m_selectionEdge)); return;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT: ExtendToFrame(m_selectionEdge + step); return;
        case WXK_HOME:
        case WXK_NUMPAD_HOME: ExtendToFrame(0); return;
        case WXK_END:
        case WXK_NUMPAD_END: ExtendToFrame(m_summary.Frames()); return;
        default: break;
        }
    }
    if (key == WXK_ESCAPE && HasSelection()) {
        ClearSelection();
        return;
    }
    switch (key) {
    case '+':
    case '=':
    case WXK_ADD:
    case WXK_NUMPAD_ADD: ZoomIn(); return;
    case '-':
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT: ZoomOut(); return;
    case WXK_HOME:
    case WXK_NUMPAD_HOME: SeekTo(0); return;
    case WXK_END:
    case WXK_NUMPAD_END: SeekTo(static_cast<std::uint32_t>(std::floor(m_summary.Frames() / FramesPerMs()))); return;
    case WXK_LEFT: ScrollByPixels(-std::max(8, GetWaveArea().width / 8)); return;
    case WXK_RIGHT: ScrollByPixels(std::max(8, GetWaveArea().width / 8)); return;
    default: event.Skip();
    }
}

// At rest the line follows what moved it (a seek, Rewind, an edit) in the
// idle pass after it; a moving position is followed by the ticks and the
// timer alone.
void CWaveformView::OnIdle(wxIdleEvent& event)
{
    if (!m_following) SyncPosition();
    event.Skip();
}

void CWaveformView::UpdateAccessible()
{
    std::string text = kAccessibleName;
    if (m_summary.Frames() != 0) {
        const auto length = static_cast<std::uint32_t>(m_summary.Frames() / FramesPerMs());
        text += ", position " + TimeTextWithTenths(m_positionMs) + " of " + TimeTextWithTenths(length);
        if (HasSelection()) text += ", " + std::string(kSelectionLabel) + " " + SelectionText();
    }
    if (text == m_accessibleText) return;
    m_accessibleText = text;
    SetAccessibleText(this, kAccessibleName, m_accessibleText);
}
