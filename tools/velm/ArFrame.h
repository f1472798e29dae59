#pragma once
// One AR overlay frame drawn by `velm render --ar`, over a grey stand-in for
// the camera picture.
#include <ostream>
#include <vector>

#include "Command.h"

namespace Velm::Tools {

// The options the AR frame reads (besides the venue's).
std::vector<OptionSpec> arFrameOptions();
// Renders the frame the command line describes; exit code as for a command.
int renderArFrame(const Args& args, std::ostream& out, std::ostream& err);

} // namespace Velm::Tools
