#pragma once
// A printout's page as a printer gets it: drawn through cairo (as GTK's
// printing draws) into an A4 PDF, then read back with poppler's tools as
// text and as pixels.

#include <filesystem>
#include <string>

#include <wx/image.h>
#include <wx/print.h>

namespace gui {

// Page 1 of `printout` into the PDF `path` (A4, 72 points an inch), with
// the printout's steps as a printer runs them; false when it prints nothing.
bool PrintToPdf(wxPrintout& printout, const std::filesystem::path& path);
// The text of the PDF in reading order (pdftotext -layout).
std::string PdfText(const std::filesystem::path& path);
// Page 1 of the PDF at `dpi` (pdftoppm), in grey.
wxImage PdfPicture(const std::filesystem::path& path, int dpi);

}  // namespace gui
