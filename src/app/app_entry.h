#pragma once

// The one C entry point of the application library. The host creates the
// QApplication and the main window, loads the library from its data folder and
// calls this function once; the application then fills the window.

#include "app/app_export.h"

extern "C" {

// What the host hands the application. Plain C data so that the boundary does
// not depend on C++ name mangling.
struct StorvellaHostContext {
  int structSize;           // sizeof(StorvellaHostContext) as the host knows it
  void* window;             // the host's main window (a QMainWindow*)
  void* messenger;          // the host's channel messenger; may be null
  const char* const* args;  // the command-line arguments after the program name, UTF-8
  int argCount;
};

// Returns 0 when the application has set up its root screen in the window.
STORVELLA_APP_EXPORT int storvella_app_main(const StorvellaHostContext* context);

// Records an error that escaped an event handler (the host catches it in its
// QApplication) in the crash log, under `source`. Never throws and never waits.
STORVELLA_APP_EXPORT void storvella_app_record_uncaught(const char* error, const char* source);

typedef int (*StorvellaAppMainFunction)(const StorvellaHostContext*);
}

#define STORVELLA_APP_ENTRY_NAME "storvella_app_main"
#define STORVELLA_APP_UNCAUGHT_NAME "storvella_app_record_uncaught"
