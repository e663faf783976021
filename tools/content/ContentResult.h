#pragma once

#include <string>

namespace PelagoContent {

// The outcome of one step of the content tool: success, or a sentence that tells the user what
// is wrong and with which file. Nothing half written is left behind on failure.
//
//   PelagoContent::Result result = PelagoContent::Publish(options);
//   if (!result.Ok()) { std::cerr << "error: " << result.error << "\n"; }
struct Result {
    std::string error;

    bool Ok() const { return error.empty(); }
    static Result Success() { return {}; }
    static Result Fail(std::string text) { return Result{std::move(text)}; }
};

}  // namespace PelagoContent
