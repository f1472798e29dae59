#pragma once
// The one way outside JSON text becomes a document: venues, translations, the
// tool's and the checker's input. Nesting is limited so that neither the reader
// nor any later walk over the document can exhaust the stack.
#include <cstddef>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace Velm::Data {

// Venues nest a few levels; this leaves ample room.
constexpr unsigned kMaxJsonDepth = 512;

struct JsonParseResult {
    bool ok = false;
    bool tooDeep = false; // refused: nests deeper than kMaxJsonDepth
    rapidjson::ParseErrorCode code = rapidjson::kParseErrorNone;
    std::size_t offset = 0; // of the error in the text
    explicit operator bool() const { return ok; }
    // "nests deeper than 512 levels" or the reader's own message.
    std::string message() const;
};

// Parses with the default flags into `doc`; on failure `doc` holds nothing useful.
JsonParseResult parseJsonText(std::string_view text, rapidjson::Document& doc);

} // namespace Velm::Data
