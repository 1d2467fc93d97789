#pragma once
// Opening a sound file the wave reader refuses but libsndfile reads: the
// user is asked whether to make an 8000 Hz mono copy for the telephone
// (optionally band-limited), and the copy is made into a new temporary file.

#include <string>

#include <wx/string.h>

inline constexpr const char* kAskTelephoneCopy = "%s is %s. Make an 8000 Hz mono copy for the telephone?";
inline constexpr const char* kTelephoneBandLabel = "Limit it to the telephone band (300-3400 Hz)";
inline constexpr const char* kTelephoneCopyLowered = "The copy will be %s.";
inline constexpr const char* kTelephoneBandLowered = "In the telephone band it will be %s.";
inline constexpr const char* kTelephoneCopyNonFinite =
    "Samples that are no numbers (NaN or infinite): %llu, the first at %.3f s. The copy has silence there.";
inline constexpr const char* kMsgTelephoneCopyFailed = "Sorry, couldn't make the copy for the telephone.\n\nError: %s";
// The copy's title: the source's name with this after it, so that saving
// the copy never offers to replace the source.
inline constexpr const char* kTelephoneCopyTitle = "%s (telephone)";
inline constexpr const char* kMsgTelephoneSourceEmpty = "Sorry, couldn't make the copy for the telephone.\n\nThere is no sound in %s.";

struct TelephoneOffer {
    enum Outcome {
        NotReadable,   // libsndfile cannot read it either: nothing was asked
        Declined,      // the user answered No
        Failed,        // the copy could not be made; the user has been told
        Made,
    };
    Outcome outcome = NotReadable;
    std::string workFile;   // Made: the copy, a new temporary file the caller owns
    wxString title;         // Made: a name of its own ("call (telephone).wav")
    wxString folder;        // Made: the source's folder, where Save proposes it
};

TelephoneOffer OfferTelephoneCopy(const std::string& path);
