#include "html_normal_form.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

namespace kestu::pack_assets {
namespace {

struct OutputDeleter {
  void operator()(GumboOutput* output) const {
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_element(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool is_html(const GumboNode* node, GumboTag tag) {
  return is_element(node) && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
         node->v.element.tag == tag;
}

// The element's local name as the parser produced it: lower case, with the
// tree builder's case fixes for SVG ("foreignObject", "linearGradient").
std::string tag_name(const GumboElement& element) {
  if (element.tag_namespace == GUMBO_NAMESPACE_HTML && element.tag != GUMBO_TAG_UNKNOWN) {
    return gumbo_normalized_tagname(element.tag);
  }
  GumboStringPiece piece = element.original_tag;
  if (piece.data == nullptr || piece.length < 2) return gumbo_normalized_tagname(element.tag);
  gumbo_tag_from_original_text(&piece);
  if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
    if (const char* fixed = gumbo_normalize_svg_tagname(&piece)) return fixed;
  }
  return lower(std::string_view(piece.data, piece.length));
}

// "If current node is an area, base, basefont, bgsound, br, col, embed,
// frame, hr, img, input, keygen, link, meta, param, source, track or wbr
// element, then continue on to the next child node": no content, no end tag.
bool is_void(const GumboElement& element) {
  static constexpr std::array kVoid{
      GUMBO_TAG_AREA,   GUMBO_TAG_BASE,   GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BR,
      GUMBO_TAG_COL,    GUMBO_TAG_EMBED,  GUMBO_TAG_FRAME,    GUMBO_TAG_HR,      GUMBO_TAG_IMG,
      GUMBO_TAG_INPUT,  GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK,     GUMBO_TAG_META,    GUMBO_TAG_PARAM,
      GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK,  GUMBO_TAG_WBR};
  return element.tag_namespace == GUMBO_NAMESPACE_HTML &&
         std::find(kVoid.begin(), kVoid.end(), element.tag) != kVoid.end();
}

// Text under these elements is written literally. (noscript is not among
// them: pages are parsed with scripting disabled, as gumbo does.)
bool has_raw_text(const GumboNode* parent) {
  static constexpr std::array kRaw{GUMBO_TAG_STYLE,    GUMBO_TAG_SCRIPT,  GUMBO_TAG_XMP,
                                   GUMBO_TAG_IFRAME,   GUMBO_TAG_NOEMBED, GUMBO_TAG_NOFRAMES,
                                   GUMBO_TAG_PLAINTEXT};
  return parent != nullptr &&
         std::any_of(kRaw.begin(), kRaw.end(), [&](GumboTag tag) { return is_html(parent, tag); });
}

// "Escaping a string": "&" to "&amp;", U+00A0 to "&nbsp;", "<" to "&lt;",
// ">" to "&gt;", and in attribute mode also '"' to "&quot;" (the standard
// escapes "<" and ">" in attribute values too since 2025).
void append_escaped(std::string& out, std::string_view text, bool attribute_mode) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      out.append("&amp;");
    } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      out.append("&nbsp;");
      ++i;
    } else if (c == '<') {
      out.append("&lt;");
    } else if (c == '>') {
      out.append("&gt;");
    } else if (c == '"' && attribute_mode) {
      out.append("&quot;");
    } else {
      out.push_back(c);
    }
  }
}

// "The attribute's serialized name": the local name, prefixed for the
// XML, XMLNS and XLink namespaces.
std::string attribute_name(const GumboAttribute& attribute) {
  const std::string local = attribute.name;
  switch (attribute.attr_namespace) {
    case GUMBO_ATTR_NAMESPACE_XML:
      return "xml:" + local;
    case GUMBO_ATTR_NAMESPACE_XMLNS:
      return local == "xmlns" ? local : "xmlns:" + local;
    case GUMBO_ATTR_NAMESPACE_XLINK:
      return "xlink:" + local;
    case GUMBO_ATTR_NAMESPACE_NONE:
      break;
  }
  return local;
}

class Serializer {
 public:
  NormalisedPage take() && { return std::move(page_); }

  void document(const GumboNode* root) {
    const GumboDocument& doc = root->v.document;
    if (doc.has_doctype) {
      page_.html.append("<!DOCTYPE ");
      page_.html.append(doc.name);
      page_.html.push_back('>');
    }
    children(root->v.document.children, nullptr);
  }

 private:
  void children(const GumboVector& list, const GumboNode* parent) {
    for (unsigned i = 0; i < list.length; ++i) {
      node(static_cast<const GumboNode*>(list.data[i]), parent);
    }
  }

  void node(const GumboNode* current, const GumboNode* parent) {
    std::string& out = page_.html;
    switch (current->type) {
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        element(current);
        break;
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:  // the HTML parser turns CDATA sections into text
        if (has_raw_text(parent)) {
          out.append(current->v.text.text);
        } else {
          append_escaped(out, current->v.text.text, false);
        }
        break;
      case GUMBO_NODE_COMMENT:
        out.append("<!--");
        out.append(current->v.text.text);
        out.append("-->");
        break;
      case GUMBO_NODE_DOCUMENT:
        break;
    }
  }

  void element(const GumboNode* current) {
    const GumboElement& el = current->v.element;
    std::string& out = page_.html;
    const std::string name = tag_name(el);
    out.push_back('<');
    out.append(name);
    for (unsigned i = 0; i < el.attributes.length; ++i) {
      const auto* attribute = static_cast<const GumboAttribute*>(el.attributes.data[i]);
      out.push_back(' ');
      out.append(attribute_name(*attribute));
      out.append("=\"");
      append_escaped(out, attribute->value, true);
      out.push_back('"');
    }
    out.push_back('>');
    if (is_void(el)) return;
    if (el.tag == GUMBO_TAG_SCRIPT) note_script(el);
    children(el.children, current);
    out.append("</");
    out.append(name);
    out.push_back('>');
  }

  void note_script(const GumboElement& script) {
    std::string text;
    for (unsigned i = 0; i < script.children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(script.children.data[i]);
      if (!is_element(child) && child->type != GUMBO_NODE_COMMENT) text.append(child->v.text.text);
    }
    if (!text.empty()) page_.inline_scripts.push_back(std::move(text));
  }

  NormalisedPage page_;
};

}  // namespace

NormalisedPage normalise_html(std::string_view source) {
  std::unique_ptr<GumboOutput, OutputDeleter> output(
      gumbo_parse_with_options(&kGumboDefaultOptions, source.data(), source.size()));
  Serializer serializer;
  serializer.document(output->document);
  return std::move(serializer).take();
}

}  // namespace kestu::pack_assets
