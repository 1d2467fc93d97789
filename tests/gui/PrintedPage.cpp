/*
 * Drives a wxPrintout through its printing callbacks on a wx device context that draws into a
 * cairo PDF surface, so no printer or dialog is involved. Poppler's command line tools then turn a
 * PDF into text or a picture. The two halves share only the file: the PDF is finished before
 * printing returns, so it can be read at once. A tool that cannot run gives empty text or an image
 * that is not OK, not an error of its own.
 */
#include "tests/gui/PrintedPage.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/imagpng.h>

namespace gui {

namespace {

// A4 is 210 by 297 mm; at 72 points an inch, 210 / 25.4 * 72 is 595.3 and 297 / 25.4 * 72 is
// 841.9, both rounded here.
constexpr int kA4Width = 595;    // points
constexpr int kA4Height = 842;

// A drawing context of a page of known size over a cairo context; the
// graphics context alone does not know its size.
class CPageDCImpl : public wxGCDCImpl {
public:
    CPageDCImpl(wxDC* owner, wxGraphicsContext* context) : wxGCDCImpl(owner) { SetGraphicsContext(context); }
    void DoGetSize(int* width, int* height) const override
    {
        if (width) *width = kA4Width;
        if (height) *height = kA4Height;
    }
    wxSize GetPPI() const override { return {72, 72}; }
};

class CPageDC : public wxDC {
public:
    explicit CPageDC(wxGraphicsContext* context) : wxDC(new CPageDCImpl(this, context)) {}
};

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

}  // namespace

bool PrintToPdf(wxPrintout& printout, const std::filesystem::path& path)
{
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kA4Width, kA4Height);
    cairo_t* cairo = cairo_create(surface);
    bool printed = false;
    {
        // The enclosing block destroys the device context, and the graphics context it owns, while
        // the cairo context they draw on still exists.
        CPageDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cairo));
        printout.SetDC(&dc);
        printout.SetPPIScreen(96, 96);
        printout.SetPPIPrinter(72, 72);
        printout.SetPageSizePixels(kA4Width, kA4Height);
        printout.SetPageSizeMM(210, 297);
        printout.SetPaperRectPixels(wxRect(0, 0, kA4Width, kA4Height));
        printout.OnPreparePrinting();
        int minPage = 0, maxPage = 0, from = 0, to = 0;
        printout.GetPageInfo(&minPage, &maxPage, &from, &to);
        printout.OnBeginPrinting();
        // OnEndDocument follows only an accepted OnBeginDocument, while OnEndPrinting runs in
        // either case.
        if (printout.OnBeginDocument(minPage, maxPage) && printout.HasPage(1)) {
            dc.StartPage();
            printed = printout.OnPrintPage(1);
            dc.EndPage();
            printout.OnEndDocument();
        }
        printout.OnEndPrinting();
        printout.SetDC(nullptr);
    }
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return printed;
}

std::string PdfText(const std::filesystem::path& path) { return Run("pdftotext -layout " + Quoted(path) + " -"); }

wxImage PdfPicture(const std::filesystem::path& path, int dpi)
{
    const std::filesystem::path stem = path.string() + "-page";
    // With -singlefile the tool adds no page number, so its output is exactly the stem plus
    // ".png", the name loaded below.
    Run("pdftoppm -gray -singlefile -png -r " + std::to_string(dpi) + " " + Quoted(path) + " " + Quoted(stem));
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    image.LoadFile(stem.string() + ".png", wxBITMAP_TYPE_PNG);
    return image;
}

}  // namespace gui
