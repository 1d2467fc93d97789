/*
 * Opens one wxFileConfig file, installs it as wxWidgets' global configuration, and reads and
 * writes settings and recent files through that global. OpenProfileStore has to run before the
 * other functions have any effect: without a store, reads give the default or an empty list and
 * writes are dropped. Each write is flushed at once, so a later crash doesn't lose it.
 */
#include "document/Profile.h"

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace {

constexpr const char* kVendor = "Orvessa";
constexpr const char* kApplication = "Pelorand";
constexpr const char* kSection = "Settings";
constexpr const char* kRecentSection = "Recent File List";

wxString SettingsKey(const wxString& entry) { return wxString("/") + kSection + "/" + entry; }

// $XDG_CONFIG_HOME, else ~/.config.
wxString UserConfigFolder()
{
    wxString folder;
    // An unset, empty or relative value falls through to the home folder, so the store's place
    // never depends on the current directory.
    if (wxGetEnv("XDG_CONFIG_HOME", &folder) && wxFileName(folder).IsAbsolute()) return folder;
    return wxFileName::GetHomeDir() + "/.config";
}

// The false keeps wxWidgets from creating a default store of its own, so null means not opened or
// already closed.
wxConfigBase* Store() { return wxConfigBase::Get(false); }

}  // namespace

wxString OpenProfileStore()
{
    const wxString folder = UserConfigFolder() + "/" + kVendor;
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    const wxString path = folder + "/" + kApplication + ".conf";
    auto* config = new wxFileConfig(kApplication, kVendor, path, wxString(), wxCONFIG_USE_LOCAL_FILE);
    // Set returns the store that was installed before, which the caller then owns; deleting null
    // is harmless.
    delete wxConfigBase::Set(config);
    return path;
}

void CloseProfileStore()
{
    if (wxConfigBase* config = wxConfigBase::Set(nullptr)) {
        config->Flush();
        delete config;
    }
}

int GetProfileInt(const wxString& entry, int defaultValue)
{
    wxConfigBase* config = Store();
    return config ? config->ReadLong(SettingsKey(entry), defaultValue) : defaultValue;
}

void WriteProfileInt(const wxString& entry, int value)
{
    if (wxConfigBase* config = Store()) {
        config->Write(SettingsKey(entry), static_cast<long>(value));
        config->Flush();
    }
}

wxString GetProfileString(const wxString& entry, const wxString& defaultValue)
{
    wxConfigBase* config = Store();
    return config ? config->Read(SettingsKey(entry), defaultValue) : defaultValue;
}

void WriteProfileString(const wxString& entry, const wxString& value)
{
    if (wxConfigBase* config = Store()) {
        config->Write(SettingsKey(entry), value);
        config->Flush();
    }
}

wxArrayString LoadRecentFiles(int count)
{
    wxArrayString files;
    wxConfigBase* config = Store();
    if (!config) return files;
    // Entries count from File1; an empty or absent one is skipped and doesn't end the list.
    for (int i = 1; i <= count; ++i) {
        const wxString file = config->Read(wxString::Format("/%s/File%d", kRecentSection, i));
        if (!file.empty()) files.Add(file);
    }
    return files;
}

void SaveRecentFiles(const wxArrayString& files)
{
    wxConfigBase* config = Store();
    if (!config) return;
    // Without this, a list shrinking from five files to three would leave the old File4 and File5
    // to be loaded again.
    config->DeleteGroup(wxString("/") + kRecentSection);
    for (size_t i = 0; i < files.size(); ++i)
        config->Write(wxString::Format("/%s/File%zu", kRecentSection, i + 1), files[i]);
    config->Flush();
}
