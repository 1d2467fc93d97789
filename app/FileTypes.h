#pragma once
// Announces a raw file type to the desktop: a shared-MIME-info package and
// its icon under the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share), written only when no MIME database on the system knows
// the extension yet, so an existing association is never changed. No wx.

#include <string>

// `ext` with or without its dot; `iconId` one of the icon resources;
// `description` the type's display name (may be empty). Returns 1 when the
// type's icon was written, else 0 (the extension was known, or writing failed).
int RegisterFileType(std::string ext, int iconId, const std::string& description);

// The MIME type a raw extension is announced as ("audio/x-alwfile").
std::string MimeTypeForExtension(const std::string& extensionWithoutDot);
// Does any MIME database on the system (user's and shared folders) map
// "*.<ext>" to a type already?
bool IsExtensionKnown(const std::string& extensionWithoutDot);
