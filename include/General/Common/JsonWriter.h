#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include <boost/property_tree/ptree_fwd.hpp>

namespace quiltmere {

/// Writes a property tree as JSON with typed values, followed by a line end.
///
/// A leaf that reads as a number, true, false or null is written bare, a non-integer with 16
/// decimals; wrap a text with `jsonString` to keep it a string. Children without keys make an
/// array, and a single empty one the empty array. The root is always an object.
///
/// Throws `boost::property_tree::json_parser_error`: before writing anything when the root has text
/// or a node has both text and children, and afterwards when the stream has failed.
void write_json(std::ostream& stream, const boost::property_tree::ptree& tree, bool pretty,
                bool escapeSlash);

/// Marks a leaf's text so that `write_json` writes it as a string, whatever it looks like.
std::string jsonString(std::string_view text);

/// The text as it stands between the quotes of a JSON string. Valid UTF-8 passes unchanged.
std::string escapeJson(std::string_view text, bool escapeSlash);

namespace mvs {
using quiltmere::write_json;
}

}  // namespace quiltmere
