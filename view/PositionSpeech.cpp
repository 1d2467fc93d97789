/*
 * Keeps a GTK scale's accessible description equal to its position and length, written as times.
 * SpeakPositionOf hooks one handler to both signals of the scale's adjustment and then calls it
 * once itself, so the text is there before the first change.
 */
#include "view/PositionSpeech.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <gtk/gtk.h>

#include <wx/slider.h>

#include "view/TimeText.h"

namespace {

void Describe(GtkAdjustment* adjustment, gpointer widget)
{
    // Casting a negative double to unsigned is undefined, hence the floor of 0.
    const auto position = static_cast<std::uint32_t>(std::max(0.0, gtk_adjustment_get_value(adjustment)));
    const auto length = static_cast<std::uint32_t>(std::max(0.0, gtk_adjustment_get_upper(adjustment)));
    const std::string text = TimeTextWithTenths(position) + " of " + TimeTextWithTenths(length);
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(widget));
    const char* now = atk_object_get_description(accessible);
    // Tenths hide small steps: 2010 and 2090 both read 00:02.0, so nothing is set between them.
    if (!now || text != now) atk_object_set_description(accessible, text.c_str());   // each set is announced
}

}  // namespace

// The scale's adjustment tells of every new value and range, whoever set it;
// the handlers go with the scale.
void SpeakPositionOf(wxSlider& slider)
{
    GtkWidget* widget = slider.GetHandle();
    if (!GTK_IS_RANGE(widget)) return;
    GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(widget));
    g_signal_connect_object(adjustment, "value-changed", G_CALLBACK(Describe), widget, GConnectFlags(0));
    g_signal_connect_object(adjustment, "changed", G_CALLBACK(Describe), widget, GConnectFlags(0));
    Describe(adjustment, widget);
}
