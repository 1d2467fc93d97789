#include "view/QuietThumb.h"

#include <wx/slider.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

void MoveThumbQuietly(wxSlider& slider, int value)
{
#ifdef __WXGTK3__
    if (slider.GetValue() == value) return;
    GtkWidget* scale = slider.m_scale;
    // Under the pointer the range also works out which of its parts is lit.
    if (!scale || !GTK_IS_RANGE(scale) || !gtk_widget_get_realized(scale) ||
        (gtk_widget_get_state_flags(scale) & GTK_STATE_FLAG_PRELIGHT)) {
        slider.SetValue(value);
        return;
    }
    GtkRange* range = GTK_RANGE(scale);
    GtkAdjustment* adjustment = gtk_range_get_adjustment(range);
    const guint valueChanged = g_signal_lookup("value-changed", GTK_TYPE_ADJUSTMENT);
    const auto match = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);
    // The range's own handler of the adjustment is what queues the resize;
    // anything else listening (assistive technologies) still hears of it.
    if (g_signal_handlers_block_matched(adjustment, match, valueChanged, 0, nullptr, nullptr, range) != 1) {
        g_signal_handlers_unblock_matched(adjustment, match, valueChanged, 0, nullptr, nullptr, range);
        slider.SetValue(value);
        return;
    }
    slider.GTKDisableEvents();
    gtk_adjustment_set_value(adjustment, value);
    g_signal_handlers_unblock_matched(adjustment, match, valueChanged, 0, nullptr, nullptr, range);
    // The thumb's place is worked out in the scale's allocation; this also
    // queues the scale's redraw.
    gtk_widget_queue_allocate(scale);
    g_signal_emit_by_name(range, "value-changed");   // as the range would: wx reads the value here
    slider.GTKEnableEvents();
#else
    slider.SetValue(value);
#endif
}
