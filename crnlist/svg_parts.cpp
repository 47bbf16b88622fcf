/*
 * Builds an SVG picture by appending markup to one string that the caller owns and passes from
 * call to call. document_head opens the svg element and document_end closes it, so whatever a
 * chart draws has to be appended between those two calls. Strings for content and attributes go in
 * exactly as given, so text taken from a file must pass through xml_text first.
 */
#include "crnlist/svg_parts.hpp"

#include "crnlist/number_text.hpp"
#include "crnlist/printable.hpp"

namespace crnlist {

std::string px(double v) { return fixed_text(v, 1); }

// Each character of the input is looked at once and the output is not scanned again, so the
// ampersand that opens a reference is not itself escaped.
std::string xml_text(std::string_view text) {
  std::string out;
  for (const char c : printable_text(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

void text(std::string& svg, std::string_view cls, double x, double y, std::string_view anchor,
          std::string_view content, std::string_view extra) {
  svg += "<text class=\"";
  svg += cls;
  svg += "\" x=\"" + px(x) + "\" y=\"" + px(y) + "\" text-anchor=\"";
  svg += anchor;
  svg += '"';
  if (!extra.empty()) {
    svg += ' ';
    svg += extra;
  }
  svg += '>';
  svg += content;
  svg += "</text>\n";
}

void line(std::string& svg, double x1, double y1, double x2, double y2, std::string_view style) {
  svg += "<line x1=\"" + px(x1) + "\" y1=\"" + px(y1) + "\" x2=\"" + px(x2) + "\" y2=\"" + px(y2) + "\" ";
  svg += style;
  svg += "/>\n";
}

void document_head(std::string& svg, const std::string& title, double centre, std::string_view subtitle) {
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(plot_width) + "\" height=\"" +
         std::to_string(plot_height) + "\" viewBox=\"0 0 " + std::to_string(plot_width) + ' ' +
         std::to_string(plot_height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<title>" + title + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  // Without a subtitle the title's baseline is at y = 30; with one it moves up to 26, which leaves
  // room for the second line at 43.
  text(svg, "title", centre, subtitle.empty() ? 30 : 26, "middle", title, "font-size=\"16\" font-weight=\"bold\"");
  if (!subtitle.empty()) text(svg, "subtitle", centre, 43, "middle", subtitle, "font-size=\"11\" fill=\"#555555\"");
}

void frame(std::string& svg, const Box& box) {
  svg += "<rect x=\"" + px(box.left) + "\" y=\"" + px(box.top) + "\" width=\"" + px(box.width()) + "\" height=\"" +
         px(box.height()) + "\" fill=\"none\" stroke=\"#333333\"/>\n";
}

void empty_chart(std::string& svg, const Box& box) {
  frame(svg, box);
  // The anchor "middle" centres the note on the frame's midpoint: sides at 60 and 940 give x =
  // 500.0.
  text(svg, "note", (box.left + box.right) / 2, (box.top + box.bottom) / 2, "middle", "no values to show");
}

void document_end(std::string& svg) { svg += "</svg>\n"; }

}  // namespace crnlist
