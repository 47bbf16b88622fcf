#pragma once
// The parts of SVG that crnlist's charts share: coordinates and text as
// SVG writes them, labels and lines, the head of the document with its
// title, and the frame of the chart.

#include <string>
#include <string_view>

namespace crnlist {

// The size of every picture, in pixels: read on a laptop screen.
inline constexpr int plot_width = 960;
inline constexpr int plot_height = 540;

// The frame of a chart, in pixels.
struct Box {
  double left;
  double top;
  double right;
  double bottom;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};

// A pixel coordinate to a tenth of a pixel.
std::string px(double v);

// Text from a file (made printable) with the characters that XML reserves
// written as references.
std::string xml_text(std::string_view text);

// A <text> of class `cls` at (x, y), with more attributes in `extra`;
// `content` is written as it is.
void text(std::string& svg, std::string_view cls, double x, double y, std::string_view anchor,
          std::string_view content, std::string_view extra = {});

// A <line> with the attributes in `style`.
void line(std::string& svg, double x1, double y1, double x2, double y2, std::string_view style);

// The head of the document: its size, the title (already XML text), centred
// over `centre`, on a white ground; the subtitle, when not empty, in small
// type beneath it.
void document_head(std::string& svg, const std::string& title, double centre, std::string_view subtitle);

// The frame's outline.
void frame(std::string& svg, const Box& box);

// A chart without a single value: the empty frame with a note.
void empty_chart(std::string& svg, const Box& box);

// The end of the document.
void document_end(std::string& svg);

}  // namespace crnlist
