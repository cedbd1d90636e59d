/*
 * Checks how normalise_html() rewrites a page and which inline scripts it reports. A table covers
 * single constructs inside the body, and separate tests cover the shape of a whole document, the
 * result of normalising twice, and the script list. The expected texts are exact, white space
 * included, so any change in how pages are written out shows up here.
 */
#include "html_normal_form.h"

#include <gtest/gtest.h>

namespace kestu::pack_assets {
namespace {

// One row of the body table; name appears in the trace when the row fails.
struct Case {
  const char* name;
  std::string_view source;
  std::string_view normal_form;
};

// Each source is parsed after "<body>" (so scripts, comments and templates
// land in the body) and comes back as "<html><head></head><body>…</body></html>";
// the table states only what lies between.
constexpr Case kBodyCases[] = {
    {"attribute without value", "<input disabled>", "<input disabled=\"\">"},
    {"void elements lose their slash", "<br/><img src=a.png />", "<br><img src=\"a.png\">"},
    {"names in lower case, values quoted", "<DIV CLASS=A Id='b'>q</DIV>",
     "<div class=\"A\" id=\"b\">q</div>"},
    {"custom element", "<my-Widget>w</my-Widget>", "<my-widget>w</my-widget>"},
    {"text escaping", "a &amp; b &lt; c &gt; d&nbsp;e \"q\" 'r'",
     "a &amp; b &lt; c &gt; d&nbsp;e \"q\" 'r'"},
    {"attribute escaping", "<p title='x \"y\" &amp; <z>&nbsp;'>",
     "<p title=\"x &quot;y&quot; &amp; &lt;z&gt;&nbsp;\"></p>"},
    {"raw text elements unescaped",
     "<script>if (a < b && c > \"d\") {}</script><style>p > a { content: \"&\" }</style>",
     "<script>if (a < b && c > \"d\") {}</script><style>p > a { content: \"&\" }</style>"},
    {"escapable raw text is escaped", "<textarea>a<b &amp; c</textarea>",
     "<textarea>a&lt;b &amp; c</textarea>"},
    {"comment kept", "<!-- nota -->x", "<!-- nota -->x"},
    {"template contents", "<template><p>t</p></template>", "<template><p>t</p></template>"},
    {"svg names in their adjusted case",
     "<svg viewbox=\"0 0 1 1\"><foreignobject><p>x</p></foreignobject><lineargradient/></svg>",
     "<svg viewBox=\"0 0 1 1\"><foreignObject><p>x</p></foreignObject>"
     "<linearGradient></linearGradient></svg>"},
    {"foreign attribute prefixes",
     "<svg><a xlink:href=\"#x\" xml:lang=\"pt\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"/>"
     "</svg>",
     "<svg><a xlink:href=\"#x\" xml:lang=\"pt\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
     "</a></svg>"},
    {"empty foreign element gets an end tag", "<svg><circle r=1 /></svg>",
     "<svg><circle r=\"1\"></circle></svg>"},
};

TEST(HtmlNormalForm, BodyContent) {
  for (const auto& c : kBodyCases) {
    SCOPED_TRACE(c.name);
    const auto page = normalise_html("<body>" + std::string(c.source));
    // The wrapper has no doctype because the source gives none: the missing html and head elements
    // are supplied, but a doctype is not.
    EXPECT_EQ(page.html,
              "<html><head></head><body>" + std::string(c.normal_form) + "</body></html>");
  }
}

TEST(HtmlNormalForm, DocumentShape) {
  // The doctype, html and head start tags follow each other directly; white
  // space after the body moves inside it, before the closing tags.
  const auto page = normalise_html(
      "<!doctype html>\n<html lang=pt-BR>\n  <head>\n    <title>T</title>\n  </head>\n"
      "  <body>\n    <div id=root></div>\n  </body>\n</html>\n");
  // White space between <html> and <head> is gone, while that between </head> and <body> stays. Of
  // the line breaks after the div, the first, with its two spaces, stood before </body>; the other
  // two stood after </body> and after </html>.
  EXPECT_EQ(page.html,
            "<!DOCTYPE html><html lang=\"pt-BR\"><head>\n    <title>T</title>\n  </head>\n"
            "  <body>\n    <div id=\"root\"></div>\n  \n\n</body></html>");
}

TEST(HtmlNormalForm, NormalFormIsStable) {
  // The source is untidy on purpose: a quote inside an attribute, a <b> still open when </p>
  // arrives, an SVG attribute in the wrong case and trailing line breaks. The first pass has to
  // repair all of it.
  const auto once = normalise_html(
      "<!DOCTYPE html><p title='\"'>a&nbsp;<b>b<svg viewbox=\"0 0 1 1\"></svg></p>\n\n");
  // If a second pass changed anything, the stored text would not be a normal form.
  EXPECT_EQ(normalise_html(once.html).html, once.html);
}

TEST(HtmlNormalForm, InlineScriptsInDocumentOrder) {
  const auto page = normalise_html(
      "<head><script>first()</script><script src=\"/x.js\"></script></head>"
      "<body><script> </script><svg><script>in_svg()</script></svg>"
      "<script type=module>import '/a.js'</script></body>");
  // Four of the five scripts are reported. The one with src is left out as it has no inline text,
  // while the script holding a single space, the one inside svg and the module all count. The
  // texts come back exactly as written, since trimming the space would describe a different
  // script.
  EXPECT_EQ(page.inline_scripts,
            (std::vector<std::string>{"first()", " ", "in_svg()", "import '/a.js'"}));
}

TEST(HtmlNormalForm, PageWithoutScriptsHasNone) {
  // The html, head and body tags are missing here too, so the list must also be empty for a page
  // the parser has to complete.
  EXPECT_TRUE(normalise_html("<!DOCTYPE html><title>x</title><p>y").inline_scripts.empty());
}

}  // namespace
}  // namespace kestu::pack_assets
