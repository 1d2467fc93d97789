/*
 * Carries sounds over the system clipboard as wave files and hands them back in the format the
 * caller wants. A clip put there lives in a data object owned by the clipboard, and a weak pointer
 * to its files tells whether it is still there. While it is, pasting copies its file directly;
 * otherwise the bytes are read from the clipboard. GTK's change signal keeps a flag on whether
 * others offer a sound, so enabling Paste need not wait. InFormat converts what was taken.
 */
#include "record/SoundClipboard.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/SoundEdit.h"
#include "core/SoundFiles.h"
#include "core/TelephoneCopy.h"

namespace {

// A clip's files: the sound in its own coding and, once asked for, linear.
struct ClipFiles {
    std::string sound;
    std::string linear;
    // Runs when the last holder lets go, normally the data object the clipboard drops. The files
    // vanish then, and g_ownClip expires with them.
    ~ClipFiles()
    {
        files::Delete(sound);
        if (!linear.empty()) files::Delete(linear);
    }
};

// The clip this program put on the clipboard, while the clipboard holds it.
std::weak_ptr<ClipFiles> g_ownClip;
// Whether another program's clipboard offers a sound: asked of the display
// without waiting, each time the clipboard changes hands.
bool g_othersHaveSound = false;

void OnClipboardTargets(GtkClipboard*, GdkAtom* atoms, gint count, gpointer)
{
    bool found = false;
    for (gint i = 0; i < count && !found; ++i) {
        gchar* name = gdk_atom_name(atoms[i]);
        // gdk_atom_name returns a new string, so it is copied and then freed.
        const std::string target = name ? name : "";
        g_free(name);
        found = target == kSoundClipFormat;
        for (const char* wave : kWaveClipFormats) found = found || target == wave;
    }
    g_othersHaveSound = found;
    wxWakeUpIdle();   // the Paste command's state follows
}

void OnClipboardOwnerChange(GtkClipboard* clipboard, GdkEvent*, gpointer)
{
    // The answer comes later in OnClipboardTargets; until then the flag keeps its former value.
    gtk_clipboard_request_targets(clipboard, OnClipboardTargets, nullptr);
}

void WatchClipboard()
{
    static bool watching = false;
    if (watching) return;
    // Set before anything can fail, so the signal is connected at most once.
    watching = true;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return;
    g_signal_connect(clipboard, "owner-change", G_CALLBACK(OnClipboardOwnerChange), nullptr);
    // The signal reports only later changes, so what the clipboard holds now has to be asked for
    // once.
    gtk_clipboard_request_targets(clipboard, OnClipboardTargets, nullptr);
}

std::uint64_t SizeOf(const std::string& path)
{
    // The error code keeps file_size from throwing; an unreadable file counts as empty.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

bool ReadInto(const std::string& path, void* buffer, std::uint64_t size)
{
    std::ifstream in(path, std::ios::binary);
    // A file shorter than size sets the stream's fail state, so a partial read counts as failure.
    return in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size)) && in.gcount() == static_cast<std::streamsize>(size);
}

// Offers one clip in three formats and reads its file only when data is asked for. It only gives
// data: for the Set direction it lists no formats and SetData refuses.
class CSoundDataObject : public wxDataObject {
public:
    explicit CSoundDataObject(std::shared_ptr<ClipFiles> clip) : m_clip(std::move(clip)) {}

    wxDataFormat GetPreferredFormat(Direction) const override { return wxDataFormat(kSoundClipFormat); }
    size_t GetFormatCount(Direction dir) const override { return dir == Get ? 3 : 0; }
    void GetAllFormats(wxDataFormat* formats, Direction dir) const override
    {
        if (dir != Get) return;
        formats[0] = wxDataFormat(kSoundClipFormat);
        formats[1] = wxDataFormat(kWaveClipFormats[0]);
        formats[2] = wxDataFormat(kWaveClipFormats[1]);
    }
    size_t GetDataSize(const wxDataFormat& format) const override
    {
        const std::string* path = FileFor(format);
        return path ? static_cast<size_t>(SizeOf(*path)) : 0;
    }
    bool GetDataHere(const wxDataFormat& format, void* buffer) const override
    {
        const std::string* path = FileFor(format);
        return path && ReadInto(*path, buffer, SizeOf(*path));
    }
    bool SetData(const wxDataFormat&, size_t, const void*) override { return false; }

private:
    // Other programs get linear PCM, made from the clip the first time one asks.
    const std::string* FileFor(const wxDataFormat& format) const
    {
        if (format == wxDataFormat(kSoundClipFormat)) return &m_clip->sound;
        WAVEFORMATEX clipFormat;
        // A clip that is PCM already is served from its own file, without a second one.
        if (ReadWaveFormat(m_clip->sound, &clipFormat) == WAVE_FORMAT_PCM) return &m_clip->sound;
        if (m_clip->linear.empty()) {
            std::string linear = MakeTempFileName();
            WAVEFORMATEX pcm;
            GetDefaultFormat(pcm, WAVE_FORMAT_PCM);
            if (linear.empty() || ConvertWaveFile(m_clip->sound, pcm, linear, ResultAccess::Private) != CONV_OK) {
                if (!linear.empty()) files::Delete(linear);
                return nullptr;
            }
            // Kept with the clip, so later requests reuse it and it is deleted along with the
            // clip. After a failed conversion the name stays empty and the next request tries
            // again.
            m_clip->linear = std::move(linear);
        }
        return &m_clip->linear;
    }

    std::shared_ptr<ClipFiles> m_clip;
};

// Bytes of one format from the clipboard into a new temporary file.
std::optional<std::string> ReadFormat(const char* name)
{
    // The clipboard must be open already; ReadClipboardFile sees to that.
    const wxDataFormat format(name);
    if (!wxTheClipboard->IsSupported(format)) return std::nullopt;
    wxCustomDataObject data(format);
    if (!wxTheClipboard->GetData(data) || data.GetSize() == 0) return std::nullopt;
    std::string path = MakeTempFileName();
    if (path.empty()) return std::nullopt;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data.GetData()), static_cast<std::streamsize>(data.GetSize()));
    // Buffered bytes may fail to reach the disk only now, as when it is full, so the flush decides
    // whether the file counts.
    if (!out.flush()) {
        files::Delete(path);
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> ReadClipboardFile()
{
    if (!wxTheClipboard->Open()) return std::nullopt;
    // This program's own format comes first because it carries the sound in its original coding.
    // The wave formats follow in order until one yields a file.
    std::optional<std::string> path = ReadFormat(kSoundClipFormat);
    for (const char* name : kWaveClipFormats)
        if (!path) path = ReadFormat(name);
    wxTheClipboard->Close();
    return path;
}

// `source` (the caller's, consumed) as a wave file of `format`.
std::optional<std::string> InFormat(std::string source, WAVEFORMATEX format)
{
    const auto sound = ProbeWaveSound(source);
    // Without a wanted format a readable sound passes as it is. One that cannot be probed goes on
    // and is tried as default PCM.
    if (sound && (sound->format == format || format.wFormatTag == 0)) return source;
    if (format.wFormatTag == 0) GetDefaultFormat(format, WAVE_FORMAT_PCM);
    std::string target = MakeTempFileName();
    // The starting code stands when neither branch below fits, for example when a stereo format is
    // wanted and the source is mono.
    int code = target.empty() ? CONV_FILE_IO : CONV_BAD_SOURCE_FORMAT;
    if (!target.empty()) {
        // With equal channels and rate only the coding differs, so a plain conversion will do.
        // Otherwise only a mono target at the telephone rate can be made, by TelephoneCopy, which
        // has to measure the source before it writes.
        if (sound && sound->format.nChannels == format.nChannels &&
            sound->format.nSamplesPerSec == format.nSamplesPerSec) {
            code = ConvertWaveFile(source, format, target, ResultAccess::Private);
        } else if (format.nChannels == 1 && format.nSamplesPerSec == kTelephoneRate) {
            TelephoneCopy copy;
            code = copy.Measure(source);
            if (code == CONV_OK) code = copy.Write(target, format.wFormatTag, false);
        }
        // A converted copy must be what the document holds, field for field.
        if (code == CONV_OK) {
            const auto made = ProbeWaveSound(target);
            if (!made || !(made->format == format)) code = CONV_BAD_TARGET_FORMAT;
        }
    }
    // The source is used up whether or not the conversion worked; only the early return above
    // hands it back.
    files::Delete(source);
    if (code != CONV_OK) {
        if (!target.empty()) files::Delete(target);
        return std::nullopt;
    }
    return target;
}

}  // namespace

bool PutSoundOnClipboard(std::string clip)
{
    // The clip's file gets its owner at once, so it is deleted on return if the clipboard cannot
    // be opened or refuses the data.
    auto files = std::make_shared<ClipFiles>();
    files->sound = std::move(clip);
    if (!wxTheClipboard->Open()) return false;
    // wxWidgets takes over the data object. Once this function returns, that object holds the only
    // lasting reference to the files.
    const bool put = wxTheClipboard->SetData(new CSoundDataObject(files));
    wxTheClipboard->Close();
    if (put) g_ownClip = files;
    return put;
}

bool ClipboardHasSound()
{
    // The program's own clip answers at once. For others the first call may say no, until GTK has
    // reported the targets.
    if (!g_ownClip.expired()) return true;
    WatchClipboard();
    return g_othersHaveSound;
}

std::optional<std::string> TakeClipboardSound(const WAVEFORMATEX& format)
{
    std::optional<std::string> source;
    // The lock keeps the clip's files alive during the copy, even if the clipboard changes hands
    // meanwhile.
    if (const auto own = g_ownClip.lock()) {
        // Still ours: the clip's own file, copied (it stays on the clipboard).
        std::string copy = MakeTempFileName();
        // A copy is needed because InFormat consumes its source, while the clip must remain for
        // further pastes.
        if (copy.empty() || files::CopyInto(own->sound, copy) != 0) {
            if (!copy.empty()) files::Delete(copy);
            return std::nullopt;
        }
        source = std::move(copy);
    } else {
        source = ReadClipboardFile();
    }
    if (!source) return std::nullopt;
    return InFormat(std::move(*source), format);
}
