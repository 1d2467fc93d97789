/*
 * Creates the handler object for each edit command and moves it into the view, which takes
 * ownership.
 */
#include "record/EditCommands.h"

#include <memory>

#include "record/AudioSourceCommand.h"
#include "record/DeleteCommands.h"
#include "record/HistoryCommands.h"
#include "record/RecordCommand.h"
#include "record/SelectionCommands.h"
#include "record/TrimSilenceCommand.h"
#include "view/PelorandView.h"

void AddEditCommands(CPelorandView& view)
{
    // Handlers such as CDeleteCommands keep a reference to the view, so none of them may outlive
    // it.
    view.AddCommandHandler(std::make_unique<CRecordCommand>(view));
    view.AddCommandHandler(std::make_unique<CDeleteCommands>(view));
    view.AddCommandHandler(std::make_unique<CHistoryCommands>(view));
    view.AddCommandHandler(std::make_unique<CAudioSourceCommand>(view));
    view.AddCommandHandler(std::make_unique<CSelectionCommands>(view));
    view.AddCommandHandler(std::make_unique<CTrimSilenceCommand>(view));
}
