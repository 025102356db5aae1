#pragma once

#include "app/screens/screen_registry.h"

// The customers screens on the sample business: both modes of the workspace, its two
// dialogs and a customer's detail sheet.
QList<ScreenEntry> customersScreens();
