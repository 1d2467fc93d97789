/*
 * Walks the orphaned recordings and sounds found in the temporary folder, asking about one at a
 * time until one is adopted into the document or the user cancels the save question.
 */
#include "document/RecoveredWork.h"

#include "core/FileServices.h"
#include "core/RecoveryRecord.h"
#include "document/PelorandDoc.h"
#include "document/UserPrompts.h"

void OfferRecoveredWork(CPelorandDoc& doc)
{
    std::vector<recovery::Orphan> orphans = recovery::FindOrphans(files::TempFolder());
    for (recovery::Orphan& orphan : orphans) {
        const recovery::Work& work = orphan.work;
        const wxString name = wxString::FromUTF8(work.path.empty() ? work.title : work.path);
        const wxString text =
            wxString::Format(work.recording ? kMsgRecoverRecording : kMsgRecoverSound, name);
        if (AppMessageBox(text, wxYES_NO | wxICON_QUESTION) != wxYES) {
            recovery::Dismiss(orphan, true);
            continue;
        }
        // The sound in the window may have changes of its own.
        if (!doc.OnSaveModified()) return;
        // Adoption precedes the dismissal, whose false spares the work file: the document now uses
        // it as its working copy.
        doc.AdoptRecoveredWork(work.workFile, work.path, wxString::FromUTF8(work.title));
        recovery::Dismiss(orphan, false);
        return;
    }
}
