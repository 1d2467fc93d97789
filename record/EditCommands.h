#pragma once
// The commands of this folder, given to the view as handler objects: the
// view binds none of them itself. A new command is a handler object of its
// own, added here.

class CPelorandView;

void AddEditCommands(CPelorandView& view);
