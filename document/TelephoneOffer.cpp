/*
 * Leads a foreign sound file from probing to a finished temporary copy, and reports how far it got
 * in the outcome. The file is measured before the question, because the question tells the user
 * what the copy will lose. Failures of measuring, of naming the temporary file and of writing all
 * meet at one message at the end.
 */
#include "document/TelephoneOffer.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include "core/Conversions.h"
#include "core/FileServices.h"
#include "core/SoundFiles.h"
#include "core/TelephoneCopy.h"
#include "document/UserPrompts.h"
#include "res/Utf8.h"

namespace {

// The copy is linear, but is kept within mu-law's range (the narrowest), so
// that Convert to either law later never clips it either.
constexpr int kRoomFor = WAVE_FORMAT_MULAW;

// What the question says about lowering: with and without the band limit
// the loudest sample differs, and the user chooses only in the question.
wxString LoweringNote(const TelephoneCopy& copy)
{
    const double plain = copy.GainDb(kRoomFor, false);
    const double band = copy.GainDb(kRoomFor, true);
    wxString note;
    if (plain < 0) note = wxString::Format(kTelephoneCopyLowered, FromUtf8(DescribeLowering(plain)));
    // The second sentence appears only if the band limit lowers the sound and its wording differs
    // from the plain one; equal descriptions are told once.
    if (band < 0 && DescribeLowering(band) != DescribeLowering(plain)) {
        if (!note.empty()) note += " ";
        note += wxString::Format(kTelephoneBandLowered, FromUtf8(DescribeLowering(band)));
    }
    return note;
}

}  // namespace

TelephoneOffer OfferTelephoneCopy(const std::string& path)
{
    TelephoneOffer offer;
    // An unreadable file returns with the default outcome, NotReadable, and without a message, so
    // telling the user is left to the caller.
    const auto info = ProbeForeignSound(path);
    if (!info) return offer;

    TelephoneCopy copy;
    int code;
    {
        wxBusyCursor wait;
        code = copy.Measure(path);
    }
    const wxFileName name(FromUtf8(path));
    if (code == CONV_OK) {
        wxString question = wxString::Format(kAskTelephoneCopy, name.GetFullName(),
                                             FromUtf8(DescribeForeignSound(copy.Source())));
        const wxString note = LoweringNote(copy);
        if (!note.empty()) question += "\n\n" + note;
        if (copy.NonFiniteSamples() > 0)
            question += "\n\n" + wxString::Format(kTelephoneCopyNonFinite,
                                                  static_cast<unsigned long long>(copy.NonFiniteSamples()),
                                                  copy.FirstNonFiniteSeconds());
        bool bandLimit = false;
        // Every answer other than Yes counts as declined, and no temporary file exists yet at this
        // point.
        if (Prompts().AskWithCheckBox(question, kTelephoneBandLabel, bandLimit) != wxYES) {
            offer.outcome = TelephoneOffer::Declined;
            return offer;
        }
        const std::string target = MakeTempFileName();
        // An empty name means no temporary file could be made; it becomes an I/O error, to share
        // the failure path below.
        code = target.empty() ? CONV_FILE_IO : CONV_OK;
        if (code == CONV_OK) {
            wxBusyCursor wait;
            // Uses the same kRoomFor as LoweringNote, so the question's figures and the copy rest
            // on the same range.
            code = copy.Write(target, WAVE_FORMAT_PCM, bandLimit, kRoomFor);
        }
        if (code == CONV_OK) {
            offer.outcome = TelephoneOffer::Made;
            offer.workFile = target;
            // GetName drops the source's extension, so "call.flac" gives "call (telephone)" plus
            // the extension for PCM.
            offer.title = wxString::Format(kTelephoneCopyTitle, name.GetName()) + "." +
                          GetFormatExtension(WAVE_FORMAT_PCM);
            offer.folder = name.GetPath();
            return offer;
        }
        // A failed write may leave a partial file, and the caller gets no path to delete it by.
        if (!target.empty()) files::Delete(target);
    }
    const wxString failure = copy.Empty() ? wxString::Format(kMsgTelephoneSourceEmpty, name.GetFullName())
                                          : wxString::Format(kMsgTelephoneCopyFailed, GetConvertErrorText(code));
    AppMessageBox(failure, wxOK | wxICON_EXCLAMATION);
    offer.outcome = TelephoneOffer::Failed;
    return offer;
}
