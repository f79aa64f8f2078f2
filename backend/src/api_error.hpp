#pragma once
// The error a request answers with: a 4xx status and a message the caller can show.
#include <stdexcept>
#include <string>

namespace lumora {

struct ApiError : std::runtime_error {
  int status;
  ApiError(int s, const std::string& m) : std::runtime_error(m), status(s) {}
};

}  // namespace lumora
