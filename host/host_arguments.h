#pragma once

#include <string>
#include <vector>

// The entry-point arguments: the command-line arguments after the program name, as
// UTF-8. One that is not valid text becomes an empty string and keeps its place.
// On Windows they come from the wide command line; elsewhere from `argv`.
std::vector<std::string> hostEntrypointArguments(int argc, const char* const* argv);
