/*
 * Shrinks the spans in place, first by shifting and trimming around one band, then by scaling.
 */
#include "view/FormFit.h"

#include <algorithm>

int FitFormWidth(std::vector<FormSpan>& spans, int width, int room, std::size_t stretch)
{
    if (room <= 0 || width <= room || stretch >= spans.size()) return width;
    // A copy, because the loop narrows spans[stretch] itself while later spans are still compared
    // with its old edges.
    const FormSpan band = spans[stretch];
    // Width 500, room 400, band 120: min(100, 60) gives 60, leaving 440 to scale down.
    const int given = std::min(width - room, band.width / 2);
    for (FormSpan& span : spans) {
        if (span.x >= band.x + band.width)
            span.x -= given;
        else if (span.x >= band.x && span.x + span.width <= band.x + band.width)
            span.width = std::max(1, span.width - given);
    }
    width -= given;
    if (width <= room) return width;
    // Still too wide: everything narrower alike.
    for (FormSpan& span : spans) {
        span.x = span.x * room / width;
        span.width = std::max(1, span.width * room / width);
    }
    return room;
}
