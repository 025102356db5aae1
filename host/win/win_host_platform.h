#pragma once

#include <string>
#include <vector>

// The Windows side of the host's start-up, free of Qt so that it builds alone.

// Attaches to the parent's console; a program started under a debugger without
// one gets a console of its own.
void attachHostConsole();

// A console of its own for standard output and error.
void attachDebugConsole();

// COM in the single-threaded apartment model for the window thread (file dialogs).
void initializeComApartment();
void uninitializeComApartment();

// Makes the program's folder the current directory. A path that fills the whole
// buffer may have been cut, so it counts as a failure and changes nothing.
bool setWorkingDirectoryToExecutableFolder();

// The command-line arguments after the program name, as UTF-8. An argument that is
// not valid UTF-16 becomes an empty string and keeps its place.
std::vector<std::string> collectEntrypointArguments();

// UTF-16 to UTF-8; null, empty or invalid text gives empty text.
std::string wideToUtf8(const wchar_t* text);

// Dark or light title bar after the user's "AppsUseLightTheme" setting; left as the
// system draws it when the setting cannot be read. `window` is an HWND.
void applySystemTitleBarTheme(void* window);

// True for the message Windows sends when the colour setting changes (`message` is a MSG*).
bool isColorSettingChange(const void* message);
