/*
 * Reads and writes a window's accessible name, description and role through the ATK object of its
 * GTK widget. Every call first looks that object up; without one, setters do nothing and getters
 * return an empty string.
 */
#include "document/AccessibleText.h"

#include <gtk/gtk.h>

#include <wx/window.h>

namespace {

AtkObject* AccessibleOf(wxWindow* window)
{
    // A wxWindow has no handle until its widget is created, so a text set earlier is lost.
    if (!window || !window->GetHandle()) return nullptr;
    // The widget owns this object; callers must not unref it.
    return gtk_widget_get_accessible(window->GetHandle());
}

// ATK returns null for an unset text, which std::string cannot be built from.
std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

// Each set tells the listeners of a change: only a new text is set.
void SetAccessibleName(wxWindow* window, const std::string& name)
{
    AtkObject* object = AccessibleOf(window);
    // Unset counts as empty here, so setting "" on an unnamed object notifies nobody.
    if (object && Text(atk_object_get_name(object)) != name) atk_object_set_name(object, name.c_str());
}

void SetAccessibleDescription(wxWindow* window, const std::string& description)
{
    AtkObject* object = AccessibleOf(window);
    if (object && Text(atk_object_get_description(object)) != description)
        atk_object_set_description(object, description.c_str());
}

void SetAccessibleText(wxWindow* window, const std::string& name, const std::string& description)
{
    SetAccessibleName(window, name);
    SetAccessibleDescription(window, description);
}

void SetAccessibleRole(wxWindow* window, AccessibleRole role)
{
    AtkObject* object = AccessibleOf(window);
    if (!object) return;
    // A new AccessibleRole needs its own case, or the widget keeps its old role.
    switch (role) {
    case AccessibleRole::StatusBar: atk_object_set_role(object, ATK_ROLE_STATUSBAR); break;
    case AccessibleRole::LevelBar: atk_object_set_role(object, ATK_ROLE_LEVEL_BAR); break;
    case AccessibleRole::Label: atk_object_set_role(object, ATK_ROLE_LABEL); break;
    case AccessibleRole::Dialog: atk_object_set_role(object, ATK_ROLE_DIALOG); break;
    }
}

std::string GetAccessibleName(wxWindow* window)
{
    AtkObject* object = AccessibleOf(window);
    return object ? Text(atk_object_get_name(object)) : std::string();
}

std::string GetAccessibleDescription(wxWindow* window)
{
    AtkObject* object = AccessibleOf(window);
    return object ? Text(atk_object_get_description(object)) : std::string();
}
