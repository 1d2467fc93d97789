// The dialogs under a 20 pt desktop font (tests/document/DialogFit.h).
#include <cstdlib>

namespace {
// Read by the test main before the toolkit starts.
const bool kLargeFont = setenv("PEL_TEST_GTK_FONT", "DejaVu Sans 20", 1) == 0;
constexpr char kVariant[] = "20pt";
}  // namespace

#define PEL_DIALOG_FIT_SUITE DialogFitLargeFontTest
#include "tests/document/DialogFit.h"
