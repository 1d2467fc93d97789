// The dialogs on a screen at twice the size (GDK_SCALE=2, set by CTest;
// tests/document/DialogFit.h).
namespace {
constexpr char kVariant[] = "scale2";
}  // namespace

#define PEL_DIALOG_FIT_SUITE DialogFitScaledTest
#include "tests/document/DialogFit.h"
