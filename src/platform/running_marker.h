#pragma once

// On Windows: a named mutex held for the life of the process, by which the
// installer and the uninstaller see that Traduttore is running and ask for it
// to be closed before they replace or remove its files. Elsewhere nothing.
inline constexpr const wchar_t *kRunningMarkerName = L"Local\\Traduttore";

void mark_program_running();
