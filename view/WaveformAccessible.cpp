/*
 * Reads and writes the name and description of a window's ATK object through functions found by
 * name at run time. Each public call goes through AccessibleOf, which gives null when an entry
 * point, the window or its native widget is missing; setting then does nothing and reading gives
 * an empty string.
 */
#include "view/WaveformAccessible.h"

#include <dlfcn.h>

#include <wx/window.h>

namespace {

// The few ATK entry points, looked up in the GTK libraries the program is
// linked with (no development headers of GTK are needed to build).
struct Atk {
    using GetAccessible = void* (*)(void*);
    using SetText = void (*)(void*, const char*);
    using GetText = const char* (*)(void*);
    GetAccessible getAccessible = nullptr;
    SetText setName = nullptr, setDescription = nullptr;
    GetText getName = nullptr, getDescription = nullptr;

    Atk()
    {
        getAccessible = reinterpret_cast<GetAccessible>(dlsym(RTLD_DEFAULT, "gtk_widget_get_accessible"));
        setName = reinterpret_cast<SetText>(dlsym(RTLD_DEFAULT, "atk_object_set_name"));
        setDescription = reinterpret_cast<SetText>(dlsym(RTLD_DEFAULT, "atk_object_set_description"));
        getName = reinterpret_cast<GetText>(dlsym(RTLD_DEFAULT, "atk_object_get_name"));
        getDescription = reinterpret_cast<GetText>(dlsym(RTLD_DEFAULT, "atk_object_get_description"));
    }
    // dlsym leaves null for a symbol it can't find, and one null pointer turns the whole feature
    // off.
    bool Ok() const { return getAccessible && setName && setDescription && getName && getDescription; }
};

const Atk& Entries()
{
    // The lookups run once, at the first call, and their result is kept even if it failed.
    static const Atk atk;
    return atk;
}

void* AccessibleOf(wxWindow* window)
{
    const Atk& atk = Entries();
    if (!window || !atk.Ok() || !window->GetHandle()) return nullptr;
    return atk.getAccessible(window->GetHandle());
}

// ATK gives null for a text not set, which std::string must not be built from.
std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

void SetAccessibleText(wxWindow* window, const std::string& name, const std::string& description)
{
    void* object = AccessibleOf(window);
    if (!object) return;
    // Each set tells the listeners of a change; the name seldom changes.
    if (Text(Entries().getName(object)) != name) Entries().setName(object, name.c_str());
    // Set without comparing: CWaveformView::UpdateAccessible already returns early when its text
    // is unchanged.
    Entries().setDescription(object, description.c_str());
}

std::string GetAccessibleName(wxWindow* window)
{
    void* object = AccessibleOf(window);
    return object ? Text(Entries().getName(object)) : std::string();
}

std::string GetAccessibleDescription(wxWindow* window)
{
    void* object = AccessibleOf(window);
    return object ? Text(Entries().getDescription(object)) : std::string();
}
