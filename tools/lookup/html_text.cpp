#include "lookup/html_text.h"

#include <gumbo.h>

#include <memory>
#include <unordered_map>

namespace lookup {
namespace {

// Longer than any named reference (the longest has 33 bytes with its "&" and ";"), so that
// a page made of letters after an "&" costs Gumbo a short piece only.
constexpr std::size_t kLongestReference = 64;

// Each distinct reference costs Gumbo a parse of its own (some 10 µs): a text with more than
// this many distinct references (no lyric, a hostile page) has the rest left as written, so
// that decoding it stays within a tenth of a second.
constexpr std::size_t kMostDistinctReferences = 10000;

bool is_reference_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

struct output_deleter {
  void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

// What Gumbo makes of `reference` ("&" and what may follow it) as the text of a <title>:
// there the tokenizer decodes references and reads no tag, so the text comes back whole.
std::string decoded_reference(std::string_view reference) {
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_TITLE;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  const std::unique_ptr<GumboOutput, output_deleter> output(
      gumbo_parse_with_options(&options, reference.data(), reference.size()));
  if (!output || output->root == nullptr || output->root->type != GUMBO_NODE_ELEMENT) return std::string(reference);
  std::string text;
  const GumboVector& children = output->root->v.element.children;
  for (unsigned int i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) text += child->v.text.text;
  }
  return text;
}

}  // namespace

std::string decoded_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Gumbo parses a whole document for each piece it is given, so each distinct reference is
  // decoded once; a reference is "&", the letters, digits and "#" after it, and a ";" that
  // ends them. Only that piece goes to Gumbo, so that the bytes around it (which Gumbo would
  // normalise: CR LF, NUL, bytes that are not UTF-8) stay as they are.
  std::unordered_map<std::string_view, std::string> decoded;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) break;
    out.append(text, at, amp - at);
    std::size_t end = amp + 1;
    while (end < text.size() && end - amp < kLongestReference && is_reference_byte(text[end])) ++end;
    if (end < text.size() && text[end] == ';') ++end;
    const std::string_view reference = text.substr(amp, end - amp);
    if (reference.size() == 1) {
      out += '&';
    } else {
      auto found = decoded.find(reference);
      if (found != decoded.end()) {
        out += found->second;
      } else if (decoded.size() < kMostDistinctReferences) {
        out += decoded.emplace(reference, decoded_reference(reference)).first->second;
      } else {
        out += reference;
      }
    }
    at = end;
  }
  out.append(text, at);
  return out;
}

}  // namespace lookup
