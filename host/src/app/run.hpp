#pragma once

namespace lumora {

// The host's start-up sequence; returns the process exit status.
int run(int argc, char** argv);

}  // namespace lumora
