// SVG pictures: plot panels with axes, bands and curves; the map with its
// colour cells, contours and coastlines.
#include "formats/svg.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "formats/embedded_image.hpp"
#include "decimal/fixed_text.hpp"
#include "formats/coastline.hpp"
#include "formats/dating_text.hpp"
#include "request/region.hpp"

namespace arven {
namespace {

// Multiplying a one-sigma error by this gives the 95 % half band drawn around curves and
// measurements.
constexpr double SIGMA_95 = model::SIGMA_PER_95;
// Dividing an a95 by this gives the one-sigma inclination error.
constexpr double ALPHA95_PER_SIGMA = model::ALPHA95_PER_SIGMA;
constexpr double DEGREE = geometry::DEGREE;
// Set on the root element, so every text element inherits it.
const char* const FONT = "font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\"";

// x as "%.2f" writes it, a minus sign on a negative zero included.
std::string num(double x)
{
    // Every coordinate and size written into the document passes through here, with two decimals.
    char buffer[FIXED_ROOM];
    return std::string(buffer, write_printf_fixed(buffer, x, 2));
}

// Only the four characters that can break markup inside double-quoted attributes or element text
// are replaced, so every attribute here is written with double quotes.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The content is escaped but the attributes go in verbatim, so callers must pass valid attribute
// markup.
std::string text(double x, double y, const std::string& content, const std::string& attributes = "")
{
    return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" " + attributes + ">" + escaped(content) + "</text>\n";
}

// The document's opening: size, white background, `metadata` lines.
std::string begin_document(double width, double height, const std::vector<std::string>& metadata)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" + num(height) +
         "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\" " + FONT + " font-size=\"13\">\n";
    s += "<metadata>\n";
    for (const std::string& line : metadata) s += escaped(line) + "\n";
    s += "</metadata>\n";
    // The white rectangle is the first thing drawn, so everything after it paints over it.
    s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    return s;
}

// The document's opening with the provenance as metadata.
std::string begin_document(double width, double height, const Provenance& provenance, const std::string& what)
{
    // The provenance lines become the metadata block.
    return begin_document(width, height, provenance_header(provenance, what, nullptr, ""));
}

// One rectangular plot area with linear axes.
struct Panel {
    double left, top, width, height;  // pixels
    double xmin, xmax, ymin, ymax;    // data

    // Maps data linearly to pixels: xmin goes to `left` and xmax to left + width. The callers keep
    // xmax above xmin, for example with a one-year range for a single epoch, so the division never
    // meets zero.
    double px(double x) const { return left + (x - xmin) / (xmax - xmin) * width; }
    // The y axis is flipped: with ymin 0, ymax 10, top 70 and height 220, y = 10 maps to 70 and y
    // = 0 maps to 290.
    double py(double y) const { return top + (ymax - y) / (ymax - ymin) * height; }

    // Frame, grid, ticks and labels.
    std::string axes(const std::string& xlabel, const std::string& ylabel, const std::string& title) const
    {
        std::string s;
        s += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(width) + "\" height=\"" +
             num(height) + "\" fill=\"none\" stroke=\"#333\"/>\n";
        // Grid lines start at the first multiple of the step not below xmin. The tolerance of 1e-9
        // steps keeps the last line when the repeated additions drift just past xmax.
        const double xs = round_step(xmax - xmin, 8);
        for (double x = std::ceil(xmin / xs) * xs; x <= xmax + 1e-9 * xs; x += xs) {
            s += "<line x1=\"" + num(px(x)) + "\" y1=\"" + num(top) + "\" x2=\"" + num(px(x)) + "\" y2=\"" +
                 num(top + height) + "\" stroke=\"#ddd\"/>\n";
            // Labels get one decimal when the step is below one, otherwise none.
            s += text(px(x), top + height + 16, fixed(x, xs < 1 ? 1 : 0), "text-anchor=\"middle\"");
        }
        const double ys = round_step(ymax - ymin, 5);
        for (double y = std::ceil(ymin / ys) * ys; y <= ymax + 1e-9 * ys; y += ys) {
            s += "<line x1=\"" + num(left) + "\" y1=\"" + num(py(y)) + "\" x2=\"" + num(left + width) + "\" y2=\"" +
                 num(py(y)) + "\" stroke=\"#ddd\"/>\n";
            // Label decimals follow the step: below 0.001 five, below 0.1 three, below 1 one,
            // otherwise none. A step of 0.05 thus gives labels such as 0.150.
            s += text(left - 6, py(y) + 4, ys < 1e-3 ? fixed(y, 5) : fixed(y, ys < 1 ? (ys < 0.1 ? 3 : 1) : 0),
                      "text-anchor=\"end\"");
        }
        // An empty x label leaves the space blank; stacked panels pass one only for the bottom
        // panel.
        if (!xlabel.empty()) s += text(left + width / 2, top + height + 34, xlabel, "text-anchor=\"middle\"");
        // The y label is rotated by -90 degrees about its own anchor, 52 pixels left of the frame.
        s += text(
            left - 52, top + height / 2, ylabel,
            "text-anchor=\"middle\" transform=\"rotate(-90 " + num(left - 52) + " " + num(top + height / 2) + ")\"");
        s += text(left, top - 8, title, "font-weight=\"bold\"");
        return s;
    }

    // x and y are read pairwise, so they must have the same length.
    std::string polyline(const std::vector<double>& x, const std::vector<double>& y, const std::string& style) const
    {
        std::string s = "<polyline fill=\"none\" " + style + " points=\"";
        for (std::size_t i = 0; i < x.size(); ++i) s += num(px(x[i])) + "," + num(py(y[i])) + " ";
        return s + "\"/>\n";
    }

    // The region between lower and upper along x.
    std::string band(const std::vector<double>& x, const std::vector<double>& lower, const std::vector<double>& upper,
                     const std::string& style) const
    {
        // The upper edge is walked left to right and the lower edge back right to left, so the
        // polygon closes around the band without crossing itself.
        std::string s = "<polygon " + style + " points=\"";
        for (std::size_t i = 0; i < x.size(); ++i) s += num(px(x[i])) + "," + num(py(upper[i])) + " ";
        // Counting down with `i-- > 0` visits index 0 and does nothing for an empty vector.
        for (std::size_t i = x.size(); i-- > 0;) s += num(px(x[i])) + "," + num(py(lower[i])) + " ";
        return s + "\"/>\n";
    }

    std::string rect_x(double x0, double x1, const std::string& style) const
    {
        // The width is at least one pixel, so an interval with equal ends still shows.
        return "<rect x=\"" + num(px(x0)) + "\" y=\"" + num(top) + "\" width=\"" + num(std::max(px(x1) - px(x0), 1.0)) +
               "\" height=\"" + num(height) + "\" " + style + "/>\n";
    }

    std::string rect_y(double y0, double y1, const std::string& style) const
    {
        // py(y1) lies above py(y0) when y1 > y0, so the height is positive only when the caller
        // passes y0 ≤ y1.
        return "<rect x=\"" + num(left) + "\" y=\"" + num(py(y1)) + "\" width=\"" + num(width) + "\" height=\"" +
               num(py(y0) - py(y1)) + "\" " + style + "/>\n";
    }
};

// The colour at t in [0, 1] along `count` evenly spaced RGB stops.
std::array<std::uint8_t, 3> along(const double (*stops)[3], int count, double t)
{
    // Values outside [0, 1] are clamped, and NaN or infinite values take the middle of the scale.
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.5;
    const double at = t * (count - 1);
    // Capping k at count - 2 makes t = 1 fall in the last segment with u = 1 instead of reading
    // past the stops. For three stops and t = 0.75: at = 1.5, k = 1 and u = 0.5, halfway between
    // the second and third stops.
    const int k = std::min(static_cast<int>(at), count - 2);
    const double u = at - k;
    std::array<std::uint8_t, 3> rgb{};
    for (int c = 0; c < 3; ++c) {
        // Each channel is interpolated and rounded to the nearest integer: halfway between 247 and
        // 178 is 212.5, which becomes 213.
        rgb[c] = static_cast<std::uint8_t>(std::lround(stops[k][c] + (stops[k + 1][c] - stops[k][c]) * u));
    }
    return rgb;
}

// Data limits with a margin, never empty.
std::pair<double, double> limits(const std::vector<double>& lo, const std::vector<double>& hi)
{
    // Both vectors must be non-empty.
    double a = *std::min_element(lo.begin(), lo.end());
    double b = *std::max_element(hi.begin(), hi.end());
    // When the data span nothing, for example all values 45, the range becomes 44 to 46, and the
    // margin then widens it to 43.9 to 46.1.
    if (!(b > a)) {
        a -= 1.0;
        b += 1.0;
    }
    // Five percent of the span on each side keeps the curves off the frame.
    const double margin = 0.05 * (b - a);
    return {a - margin, b + margin};
}

struct Series {
    std::vector<double> t, value, lower, upper;
};

// The curve's declination or inclination with its band.  Declinations are
// unwrapped (whole turns added) so that a curve crossing 180 degrees stays
// one line.
Series series(const std::vector<Direction>& curve, bool dec)
{
    Series s;
    for (const Direction& d : curve) {
        double v = dec ? d.dec : d.inc;
        // remainder(v - previous, 360) lies in [-180, 180], so each point lands within half a turn
        // of the one before it: after 179, a declination of -179 becomes 181.
        if (dec && !s.value.empty()) v = s.value.back() + std::remainder(v - s.value.back(), 360.0);
        // The band is the value plus and minus the curve's own edec or einc.
        const double e = dec ? d.edec : d.einc;
        s.t.push_back(d.epoch);
        s.value.push_back(v);
        s.lower.push_back(v - e);
        s.upper.push_back(v + e);
    }
    return s;
}

const char* const BAND_STYLE = "fill=\"#9ecae1\" fill-opacity=\"0.6\" stroke=\"none\"";
const char* const CURVE_STYLE = "stroke=\"#08519c\" stroke-width=\"1.8\"";
const char* const MEASURED_BAND = "fill=\"#fdae6b\" fill-opacity=\"0.45\" stroke=\"none\"";
const char* const MEASURED_LINE = "stroke=\"#d94801\" stroke-width=\"1.5\" stroke-dasharray=\"6 3\"";

// The site for a title: signed degrees north and east.
std::string site_title(const Site& site)
{
    return site_text(site.latitude, site.longitude, 2);
}

// A colour for t in [0, 1] along a blue - white - red scale.
std::array<std::uint8_t, 3> diverging_rgb(double t)
{
    // Three stops: blue at 0, near-white at 0.5 and red at 1.
    static const double STOPS[3][3] = {{33, 102, 172}, {247, 247, 247}, {178, 24, 43}};
    return along(STOPS, 3, t);
}

// A colour for t in [0, 1] along a sequential scale, dark blue through green
// to yellow, its lightness rising throughout.
std::array<std::uint8_t, 3> sequential_rgb(double t)
{
    // Five stops evenly spaced over [0, 1].
    static const double STOPS[5][3] = {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}};
    return along(STOPS, 5, t);
}

// The title of a picture, and under it the demonstration label when the
// coefficients are the bundled demonstration fit.
std::string title_block(double width, const std::string& title, const Provenance& provenance)
{
    std::string s = text(width / 2, 26, title, "text-anchor=\"middle\" font-size=\"17\" font-weight=\"bold\"");
    if (provenance.demonstration) {
        std::string label = DEMONSTRATION_LABEL;
        // Only the first character is upper-cased, through unsigned char as toupper requires.
        label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
        s += text(width / 2, 44, label, "text-anchor=\"middle\" font-size=\"12\" fill=\"#a50f15\"");
    }
    return s;
}

// A map panel's frame with its longitude and latitude ticks outside it.
std::string map_frame(const Panel& p, const std::string& title)
{
    std::string s = "<rect x=\"" + num(p.left) + "\" y=\"" + num(p.top) + "\" width=\"" + num(p.width) +
                    "\" height=\"" + num(p.height) + "\" fill=\"none\" stroke=\"#333\"/>\n";
    // Ticks run every 5 degrees starting from MAP_WEST (and from MAP_SOUTH for latitude), not from
    // multiples of 5.
    for (double lon = MAP_WEST; lon <= MAP_EAST; lon += 5) {
        s += "<line x1=\"" + num(p.px(lon)) + "\" y1=\"" + num(p.top + p.height) + "\" x2=\"" + num(p.px(lon)) +
             "\" y2=\"" + num(p.top + p.height + 4) + "\" stroke=\"#333\"/>\n";
        s += text(p.px(lon), p.top + p.height + 16, fixed(lon, 0), "text-anchor=\"middle\" font-size=\"11\"");
    }
    for (double lat = MAP_SOUTH; lat <= MAP_NORTH; lat += 5) {
        s += "<line x1=\"" + num(p.left - 4) + "\" y1=\"" + num(p.py(lat)) + "\" x2=\"" + num(p.left) + "\" y2=\"" +
             num(p.py(lat)) + "\" stroke=\"#333\"/>\n";
        s += text(p.left - 6, p.py(lat) + 4, fixed(lat, 0), "text-anchor=\"end\" font-size=\"11\"");
    }
    s += text(p.left + p.width / 2, p.top + p.height + 32, "Longitude (degrees east)",
              "text-anchor=\"middle\" font-size=\"12\"");
    s += text(p.left - 34, p.top + p.height / 2, "Latitude (degrees north)",
              "text-anchor=\"middle\" font-size=\"12\" transform=\"rotate(-90 " + num(p.left - 34) + " " +
                  num(p.top + p.height / 2) + ")\"");
    s += text(p.left, p.top - 8, title, "font-weight=\"bold\"");
    return s;
}

}  // namespace

// Draws two stacked panels, declination on top (k = 0) and inclination 290 pixels below it, each
// with the curve's band and line, and then a legend. The curve needs at least one point.
std::string curve_svg(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve)
{
    const double width = 900, height = 660;
    std::string s = begin_document(width, height, provenance, "field curve at a site");
    s += title_block(width, "ARVEN.MA.3 field at " + site_title(site), provenance);
    const double t0 = curve.front().epoch;
    // A single-point curve gets a one-year epoch range, so the panel's x scale is never empty.
    const double t1 = curve.size() > 1 ? curve.back().epoch : t0 + 1.0;
    for (int k = 0; k < 2; ++k) {
        const bool dec = k == 0;
        const Series sr = series(curve, dec);
        const auto [y0, y1] = limits(sr.lower, sr.upper);
        // The panel's y range comes from the band's limits, so the whole band is in view.
        const Panel p{90, 70.0 + k * 290.0, 780, 220, t0, t1, y0, y1};
        s += p.axes(k == 1 ? "Epoch (years AD)" : "", dec ? "Declination (degrees)" : "Inclination (degrees)",
                    dec ? "Declination (true, east of north)" : "Inclination (positive down)");
        s += p.band(sr.t, sr.lower, sr.upper, BAND_STYLE);
        s += p.polyline(sr.t, sr.value, CURVE_STYLE);
    }
    // The legend shows a swatch and a line in the same styles as the panels.
    s += "<rect x=\"90\" y=\"" + num(height - 28) + "\" width=\"18\" height=\"10\" " + BAND_STYLE + "/>\n";
    s += text(114, height - 19, "model's 95 % error band");
    s += "<line x1=\"300\" y1=\"" + num(height - 23) + "\" x2=\"320\" y2=\"" + num(height - 23) + "\" " + CURVE_STYLE +
         "/>\n";
    s += text(326, height - 19, "model curve");
    return s + "</svg>\n";
}

std::string dating_svg(const Provenance& provenance, const Site& site, const Measurement& m,
                       const std::vector<Direction>& curve, const DatingResult& result)
{
    const double width = 900, height = 860;
    std::string s = begin_document(width, height, provenance, "dating");
    s += title_block(width,
                     "Dating at " + site_title(site) + ": D = " + fixed(m.dec, 1) + ", I = " + fixed(m.inc, 1) +
                         ", a95 = " + fixed(m.a95, 1) + " degrees",
                     provenance);
    const double t0 = curve.front().epoch;
    const double t1 = curve.back().epoch;
    // The declination half band is divided by cos(inc): at an inclination of 60 degrees it is
    // twice the inclination's half band.
    const double sigma_i = m.a95 / ALPHA95_PER_SIGMA;
    const double half_band[2] = {SIGMA_95 * sigma_i / std::cos(m.inc * DEGREE), SIGMA_95 * sigma_i};
    // The measured declination on the turn nearest the (unwrapped) curve.
    const Series dec_series = series(curve, true);
    // The middle of the unwrapped curve's range. For a curve running from 350 to 370, the middle
    // is 360, and a measured 5 becomes 360 + remainder(-355, 360) = 365, next to the curve.
    const double middle = 0.5 * (*std::min_element(dec_series.value.begin(), dec_series.value.end()) +
                                 *std::max_element(dec_series.value.begin(), dec_series.value.end()));
    const double measured[2] = {middle + std::remainder(m.dec - middle, 360.0), m.inc};
    // The combined density's highest-density intervals are shaded first in each panel, so the
    // bands and lines are drawn over them.
    const auto shade_hpd = [&](const Panel& p) {
        std::string out;
        for (const Interval& iv : result.combined.hpd) {
            out += p.rect_x(iv.from, iv.to, "fill=\"#74c476\" fill-opacity=\"0.25\" stroke=\"none\"");
        }
        return out;
    };
    for (int k = 0; k < 2; ++k) {
        const bool dec = k == 0;
        Series sr = series(curve, dec);
        // The measured band is added to the limits, so it stays in view even far from the curve.
        std::vector<double> lo = sr.lower, hi = sr.upper;
        lo.push_back(measured[k] - half_band[k]);
        hi.push_back(measured[k] + half_band[k]);
        auto [y0, y1] = limits(lo, hi);
        const Panel p{90, 70.0 + k * 230.0, 780, 180, t0, t1, y0, y1};
        s += shade_hpd(p);
        // The measured band is clamped to the panel's range before drawing.
        s +=
            p.rect_y(std::max(measured[k] - half_band[k], y0), std::min(measured[k] + half_band[k], y1), MEASURED_BAND);
        s += p.band(sr.t, sr.lower, sr.upper, BAND_STYLE);
        s += p.polyline(sr.t, sr.value, CURVE_STYLE);
        // The measured value is a dashed horizontal line across the whole epoch range.
        s += p.polyline({t0, t1}, {measured[k], measured[k]}, MEASURED_LINE);
        // The axes come last, so the frame and labels sit on top of the bands.
        s += p.axes("", dec ? "Declination (degrees)" : "Inclination (degrees)",
                    dec ? "Model declination and the measured value" : "Model inclination and the measured value");
    }
    // Takes the largest of the three densities at each epoch; all three must have one value per
    // epoch.
    std::vector<double> top(result.epochs.size(), 0.0);
    for (const Density* d : {&result.combined, &result.dec, &result.inc}) {
        for (std::size_t i = 0; i < top.size(); ++i) top[i] = std::max(top[i], d->value[i]);
    }
    const double peak = *std::max_element(top.begin(), top.end());
    // The top is 8 % above the highest density; a density that is zero everywhere gets a unit
    // range, which keeps the y scale non-empty.
    const double ymax = peak > 0.0 ? 1.08 * peak : 1.0;
    const Panel p{90, 530, 780, 220, t0, t1, 0.0, ymax};
    s += shade_hpd(p);
    std::vector<double> zeros(result.epochs.size(), 0.0);
    s += p.band(result.epochs, zeros, result.combined.value, "fill=\"#31a354\" fill-opacity=\"0.35\" stroke=\"none\"");
    s += p.polyline(result.epochs, result.dec.value, "stroke=\"#756bb1\" stroke-width=\"1.3\"");
    s += p.polyline(result.epochs, result.inc.value, "stroke=\"#e6550d\" stroke-width=\"1.3\"");
    s += p.polyline(result.epochs, result.combined.value, "stroke=\"#006d2c\" stroke-width=\"2\"");
    // A poor fit is said on the picture too: the densities then only rank
    // epochs that all disagree with the measurement.
    double y = p.top + 20;
    // Each warning is right-aligned at the density panel's top right, 15 pixels below the one
    // before, with a white outline so it stays readable over the curves.
    for (const std::string& warning : fit_warnings(summary_of(result))) {
        s += text(p.left + p.width - 8, y, "Warning: " + warning,
                  "text-anchor=\"end\" font-size=\"11\" fill=\"#a50f15\" stroke=\"white\" stroke-width=\"4\" "
                  "paint-order=\"stroke\"");
        y += 15;
    }
    s += p.axes("Epoch (years AD)", "Probability density (per year)",
                "Densities; combined " + level_text(result.level) +
                    " % highest-density intervals: " + intervals_text(result.combined.hpd, result.epoch_decimals));
    // The legend row sits 30 pixels above the bottom edge.
    const double ly = height - 30;
    s += "<line x1=\"90\" y1=\"" + num(ly) + "\" x2=\"110\" y2=\"" + num(ly) +
         "\" stroke=\"#006d2c\" stroke-width=\"2\"/>\n";
    s += text(116, ly + 4, "combined");
    s += "<line x1=\"200\" y1=\"" + num(ly) + "\" x2=\"220\" y2=\"" + num(ly) +
         "\" stroke=\"#756bb1\" stroke-width=\"1.3\"/>\n";
    s += text(226, ly + 4, "declination");
    s += "<line x1=\"320\" y1=\"" + num(ly) + "\" x2=\"340\" y2=\"" + num(ly) +
         "\" stroke=\"#e6550d\" stroke-width=\"1.3\"/>\n";
    s += text(346, ly + 4, "inclination");
    s += "<rect x=\"440\" y=\"" + num(ly - 6) +
         "\" width=\"18\" height=\"10\" fill=\"#74c476\" fill-opacity=\"0.4\"/>\n";
    s += text(464, ly + 4, level_text(result.level) + " % HPD (combined)");
    s += "<rect x=\"630\" y=\"" + num(ly - 6) + "\" width=\"18\" height=\"10\" " + std::string(MEASURED_BAND) + "/>\n";
    s += text(654, ly + 4, "measured value, 95 %");
    return s + "</svg>\n";
}

namespace {

// One column of a global curve: the declination unwrapped so that a curve
// crossing 180 degrees stays one line.
std::vector<double> global_column(const std::vector<FieldPoint>& curve, int component)
{
    std::vector<double> v;
    for (const FieldPoint& p : curve) {
        // Component 0 is declination, 1 inclination, and any other value intensity.
        double x = component == 0 ? p.dec : component == 1 ? p.inc : p.f;
        // Declination is unwrapped as in `series`, each value within half a turn of the previous
        // one.
        if (component == 0 && !v.empty()) x = v.back() + std::remainder(x - v.back(), 360.0);
        v.push_back(x);
    }
    return v;
}

// The index matches the component numbers used by global_column.
const char* const GLOBAL_LABELS[3] = {"Declination (degrees)", "Inclination (degrees)", "Intensity F (microtesla)"};
const char* const GLOBAL_EPOCH_LABEL = "Epoch (signed astronomical year: 0 = 1 BC)";

}  // namespace

// Draws three stacked panels (declination, inclination, intensity) of a global curve, without
// bands. A single point gets a one-year epoch range.
std::string global_curve_svg(const std::vector<std::string>& metadata, const std::string& title,
                             const std::vector<FieldPoint>& curve)
{
    const double width = 900, height = 800;
    std::string s = begin_document(width, height, metadata);
    s += text(width / 2, 26, title, "text-anchor=\"middle\" font-size=\"17\" font-weight=\"bold\"");
    std::vector<double> t;
    for (const FieldPoint& p : curve) t.push_back(p.epoch);
    const double t0 = t.front(), t1 = t.size() > 1 ? t.back() : t0 + 1.0;
    for (int k = 0; k < 3; ++k) {
        const std::vector<double> v = global_column(curve, k);
        // Passing the column as both lower and upper gives the plain range of its values plus the
        // margin.
        const auto [y0, y1] = limits(v, v);
        const Panel p{90, 60.0 + k * 240.0, 780, 180, t0, t1, y0, y1};
        s += p.axes(k == 2 ? GLOBAL_EPOCH_LABEL : "", GLOBAL_LABELS[k], GLOBAL_LABELS[k]);
        s += p.polyline(t, v, CURVE_STYLE);
    }
    return s + "</svg>\n";
}

std::string global_dating_svg(const std::vector<std::string>& metadata, const std::string& title,
                              const std::vector<FieldPoint>& curve, const std::optional<Measurement>& direction,
                              const std::optional<IntensityMeasurement>& intensity, const ModelSigma& sigma,
                              const IntensityDatingResult& result)
{
    // The measured components, each with its value and 95 % half band.
    struct Measured {
        int component;
        double value, half_band;
    };
    // A direction adds declination and inclination panels, and an intensity adds one more. Each
    // half band combines the measurement's one-sigma error with the model's in quadrature and
    // scales the result to 95 %: with errors 2 and 1.5, hypot gives 2.5.
    std::vector<Measured> measured;
    if (direction) {
        const double sigma_i = direction->a95 / ALPHA95_PER_SIGMA;
        const double sigma_d = sigma_i / std::cos(direction->inc * DEGREE);
        measured.push_back({0, direction->dec, SIGMA_95 * std::hypot(sigma_d, sigma.dec)});
        measured.push_back({1, direction->inc, SIGMA_95 * std::hypot(sigma_i, sigma.inc)});
    }
    if (intensity) measured.push_back({2, intensity->f, SIGMA_95 * std::hypot(intensity->f_error, sigma.f)});
    const double panel_h = 170, gap = 60;
    // Each measured component and the density panel take 230 pixels. A direction alone gives 60 +
    // 3 × 230 + 40 = 790.
    const double width = 900, height = 60 + (static_cast<double>(measured.size()) + 1) * (panel_h + gap) + 40;
    std::string s = begin_document(width, height, metadata);
    s += text(width / 2, 26, title, "text-anchor=\"middle\" font-size=\"17\" font-weight=\"bold\"");
    const std::vector<double>& t = result.epochs;
    // The epochs must be non-empty, and the decimals further down read t[1], which needs at least
    // two.
    const double t0 = t.front(), t1 = t.back();
    const auto shade_hpd = [&](const Panel& p) {
        std::string out;
        for (const Interval& iv : result.combined.hpd) {
            out += p.rect_x(iv.from, iv.to, "fill=\"#74c476\" fill-opacity=\"0.25\" stroke=\"none\"");
        }
        return out;
    };
    double top = 60;
    for (const Measured& m : measured) {
        const std::vector<double> v = global_column(curve, m.component);
        // The measured declination on the turn nearest the (unwrapped) curve.
        double value = m.value;
        if (m.component == 0) {
            const double middle = 0.5 * (*std::min_element(v.begin(), v.end()) + *std::max_element(v.begin(), v.end()));
            // The measured declination is moved by whole turns to the turn nearest the middle of
            // the curve's range, as in dating_svg.
            value = middle + std::remainder(m.value - middle, 360.0);
        }
        std::vector<double> lo = v, hi = v;
        lo.push_back(value - m.half_band);
        hi.push_back(value + m.half_band);
        const auto [y0, y1] = limits(lo, hi);
        const Panel p{90, top, 780, panel_h, t0, t1, y0, y1};
        s += shade_hpd(p);
        s += p.rect_y(std::max(value - m.half_band, y0), std::min(value + m.half_band, y1), MEASURED_BAND);
        s += p.polyline(t, v, CURVE_STYLE);
        s += p.polyline({t0, t1}, {value, value}, MEASURED_LINE);
        s += p.axes("", GLOBAL_LABELS[m.component],
                    std::string("Model and measured ") + (m.component == 0   ? "declination"
                                                          : m.component == 1 ? "inclination"
                                                                             : "intensity"));
        // The next panel starts below this one and its gap, so the density panel lands after the
        // last measured one.
        top += panel_h + gap;
    }
    double peak = 0.0;
    for (const double x : result.combined.value) peak = std::max(peak, x);
    // The peak covers the combined density and each component density that was dated.
    for (const std::optional<FieldDensity>* d : {&result.dec, &result.inc, &result.f}) {
        if (*d) {
            for (const double x : (*d)->value) peak = std::max(peak, x);
        }
    }
    const Panel p{90, top, 780, panel_h, t0, t1, 0.0, peak > 0.0 ? 1.08 * peak : 1.0};
    s += shade_hpd(p);
    const std::vector<double> zeros(t.size(), 0.0);
    s += p.band(t, zeros, result.combined.value, "fill=\"#31a354\" fill-opacity=\"0.35\" stroke=\"none\"");
    const std::pair<const std::optional<FieldDensity>*, const char*> parts[] = {
        {&result.dec, "#756bb1"}, {&result.inc, "#e6550d"}, {&result.f, "#8c564b"}};
    // Only the densities that were dated get a line, each in its own colour.
    for (const auto& [density, colour] : parts) {
        if (*density)
            s += p.polyline(t, (*density)->value, "stroke=\"" + std::string(colour) + "\" stroke-width=\"1.3\"");
    }
    s += p.polyline(t, result.combined.value, "stroke=\"#006d2c\" stroke-width=\"2\"");
    // A poor fit at the best epoch adds a warning in the density panel.
    if (result.combined.p_value < POOR_FIT_P_VALUE) {
        s += text(p.left + p.width - 8, p.top + 20, "Warning: the measurement is far from the model at every epoch",
                  "text-anchor=\"end\" font-size=\"11\" fill=\"#a50f15\"");
    }
    // The epoch decimals follow from the first epoch and the spacing of the first two.
    const int decimals = epoch_decimals(t0, t[1] - t[0]);
    s += p.axes(GLOBAL_EPOCH_LABEL, "Probability density (per year)",
                "Densities; combined " + level_text(result.level) +
                    " % highest-density intervals: " + intervals_text(result.combined.hpd, decimals));
    return s + "</svg>\n";
}

std::string map_svg(const Provenance& provenance, const FieldMap& map, const MapContours& contours)
{
    const double panel_w = 520;
    // Equirectangular: degrees of longitude shortened by the cosine of the
    // middle latitude, where the scale is true.
    const double middle_lat = 0.5 * (MAP_SOUTH + MAP_NORTH);
    const double aspect = std::cos(middle_lat * DEGREE);
    // Longitude degrees are shortened by cos(middle latitude). Spans of 20 degrees of latitude and
    // 40 of longitude with a cosine of 0.7 give 520 × 20 / 28 ≈ 371 pixels.
    const double panel_h = std::round(panel_w * (MAP_NORTH - MAP_SOUTH) / ((MAP_EAST - MAP_WEST) * aspect));
    const double top = 70;
    const double width = 2 * panel_w + 200, height = top + panel_h + 150;
    // Each of the two panels is followed by 100 pixels, and the height adds 150 pixels below the
    // panel for the ticks, the colour bar and the footnote.
    std::string s = begin_document(width, height, provenance, "map at epoch " + fixed(map.epoch, 2) + " AD");
    s += title_block(width, "ARVEN.MA.3 field at " + fixed(map.epoch, 1) + " AD", provenance);
    const std::size_t nlon = map.lons.size();
    const int raster_w = static_cast<int>(panel_w), raster_h = static_cast<int>(panel_h);
    for (int k = 0; k < 2; ++k) {
        const bool dec = k == 0;
        const ComponentContours& component = dec ? contours.dec : contours.inc;
        const double vmin = component.smallest;
        const double vmax = component.largest;
        // Contour levels and colour-bar ticks share one round step; the colour
        // range is rounded out to it.  Declination: a diverging scale white at
        // zero, symmetric; inclination: a sequential scale.
        const double step = component.step;
        std::vector<double> v;  // the component at the nodes, for the raster
        v.reserve(map.nodes.size());
        // The node values are taken in map.nodes order, which the raster indexing below reads row
        // by row.
        for (const Direction& d : map.nodes) v.push_back(dec ? d.dec : d.inc);
        // The colour range is rounded out to whole steps. Declination is then made symmetric about
        // zero, so the scale's white falls at zero: vmin -3.2, vmax 7.5 and step 2 give -4 and 8,
        // and then -8 and 8.
        double lo = std::floor(vmin / step) * step, hi = std::ceil(vmax / step) * step;
        if (dec) {
            hi = std::max(std::fabs(lo), std::fabs(hi));
            lo = -hi;
        }
        // A range that spans nothing gets one step.
        if (!(hi > lo)) hi = lo + step;
        const auto colour_of = [&](double value) {
            // Maps the colour range to [0, 1]; along clamps values outside it.
            const double t = (value - lo) / (hi - lo);
            return dec ? diverging_rgb(t) : sequential_rgb(t);
        };
        const Panel p{80.0 + k * (panel_w + 100), top, panel_w, panel_h, MAP_WEST, MAP_EAST, MAP_SOUTH, MAP_NORTH};

        // The field as one raster: each pixel takes the value interpolated
        // bilinearly between the four nodes around its centre.
        RgbImage image{raster_w, raster_h,
                       std::vector<std::uint8_t>(static_cast<std::size_t>(raster_w) * raster_h * 3)};
        // Bilinear interpolation needs at least two latitudes and two longitudes in the grid.
        const double last_i = static_cast<double>(map.lats.size() - 1);
        const double last_j = static_cast<double>(nlon - 1);
        for (int y = 0; y < raster_h; ++y) {
            // Pixel rows run from north to south, sampled at the pixel centres.
            const double lat = MAP_NORTH - (y + 0.5) / raster_h * (MAP_NORTH - MAP_SOUTH);
            // The fractional row index counts from the first latitude and is clamped to the grid.
            // Capping i0 at size - 2 keeps row i0 + 1 valid, and u reaches 1 on the last row.
            const double fi = std::clamp((lat - map.lats.front()) / map.spacing, 0.0, last_i);
            const std::size_t i0 = std::min(static_cast<std::size_t>(fi), map.lats.size() - 2);
            const double u = fi - static_cast<double>(i0);
            for (int x = 0; x < raster_w; ++x) {
                const double lon = MAP_WEST + (x + 0.5) / raster_w * (MAP_EAST - MAP_WEST);
                const double fj = std::clamp((lon - map.lons.front()) / map.spacing, 0.0, last_j);
                const std::size_t j0 = std::min(static_cast<std::size_t>(fj), nlon - 2);
                const double w = fj - static_cast<double>(j0);
                // Nodes are stored one latitude row after another: a + 1 is the next node east,
                // and a + nlon is the node on the next row.
                const std::size_t a = i0 * nlon + j0;
                const double value =
                    (1 - u) * ((1 - w) * v[a] + w * v[a + 1]) + u * ((1 - w) * v[a + nlon] + w * v[a + nlon + 1]);
                const auto rgb = colour_of(value);
                std::uint8_t* pixel = &image.pixels[(static_cast<std::size_t>(y) * raster_w + x) * 3];
                for (int c = 0; c < 3; ++c) pixel[c] = rgb[c];
            }
        }
        // Each panel needs its own clip id, because both sit in one document.
        const std::string clip = dec ? "clipdec" : "clipinc";
        s += "<clipPath id=\"" + clip + "\"><rect x=\"" + num(p.left) + "\" y=\"" + num(p.top) + "\" width=\"" +
             num(p.width) + "\" height=\"" + num(p.height) + "\"/></clipPath>\n";
        s += "<g clip-path=\"url(#" + clip + ")\">\n";
        // preserveAspectRatio="none" stretches the raster exactly over the panel.
        s += "<image x=\"" + num(p.left) + "\" y=\"" + num(p.top) + "\" width=\"" + num(p.width) + "\" height=\"" +
             num(p.height) + "\" preserveAspectRatio=\"none\" href=\"" + png_data_uri(image) + "\"/>\n";
        // Graticule every 5 degrees, under the coastlines, contours and labels.
        std::string graticule;
        // Only the interior lines are drawn here; map_frame draws the edges.
        for (double lon = MAP_WEST + 5; lon < MAP_EAST; lon += 5) {
            graticule += "M" + num(p.px(lon)) + " " + num(p.top) + "V" + num(p.top + p.height);
        }
        for (double lat = MAP_SOUTH + 5; lat < MAP_NORTH; lat += 5) {
            graticule += "M" + num(p.left) + " " + num(p.py(lat)) + "H" + num(p.left + p.width);
        }
        s += "<path fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"0.7\" stroke-width=\"0.6\" d=\"" + graticule +
             "\"/>\n";
        // Coastlines are drawn over the raster and the graticule, and under the contours.
        for (const Polyline& line : coastlines()) {
            std::string pts;
            for (const auto& [lon, lat] : line.points) pts += num(p.px(lon)) + "," + num(p.py(lat)) + " ";
            s += "<polyline fill=\"none\" stroke=\"#222\" stroke-width=\"0.9\" points=\"" + pts + "\"/>\n";
        }
        std::string labels;
        for (const ComponentContours::Level& contour : component.levels) {
            const double level = contour.value;
            for (const Polyline& line : contour.lines) {
                std::string pts;
                for (const auto& [lon, lat] : line.points) pts += num(p.px(lon)) + "," + num(p.py(lat)) + " ";
                s += "<polyline fill=\"none\" stroke=\"#000\" stroke-width=\"1.1\" points=\"" + pts + "\"/>\n";
                // A closed contour has equal ends, so for it only the point count can qualify it
                // for a label.
                const auto [x0, y0] = line.points.front();
                const auto [x1, y1] = line.points.back();
                // Label lines long enough to carry one, at their middle point.
                if (std::hypot(p.px(x1) - p.px(x0), p.py(y1) - p.py(y0)) >= 60.0 || line.points.size() >= 40) {
                    // The label sits at the middle point of the line, with a white outline behind
                    // it.
                    const auto& [lon, lat] = line.points[line.points.size() / 2];
                    labels += text(p.px(lon), p.py(lat) + 4, fixed(level, step < 1 ? 1 : 0),
                                   "text-anchor=\"middle\" font-size=\"11\" font-weight=\"bold\" stroke=\"white\" "
                                   "stroke-width=\"3\" paint-order=\"stroke\"");
                }
            }
        }
        // The labels are collected and added only after every contour line, so no line crosses
        // over them.
        s += labels;  // above the graticule, coastlines and contours
        // The group is closed before the frame, so the frame and ticks are not clipped.
        s += "</g>\n";
        s += map_frame(p, dec ? "Declination (degrees, true, east of north)" : "Inclination (degrees, positive down)");

        // Colour bar under the panel: the scale's colours with round ticks.
        const double bar_y = p.top + p.height + 52;
        // The bar is 256 pixels, each coloured at its centre value and stretched to the panel's
        // width.
        RgbImage bar{256, 1, std::vector<std::uint8_t>(256 * 3)};
        for (int c = 0; c < 256; ++c) {
            const auto rgb = colour_of(lo + (hi - lo) * (c + 0.5) / 256.0);
            for (int b = 0; b < 3; ++b) bar.pixels[static_cast<std::size_t>(c) * 3 + b] = rgb[b];
        }
        s += "<image x=\"" + num(p.left) + "\" y=\"" + num(bar_y) + "\" width=\"" + num(p.width) +
             "\" height=\"12\" preserveAspectRatio=\"none\" href=\"" + png_data_uri(bar) + "\"/>\n";
        s += "<rect x=\"" + num(p.left) + "\" y=\"" + num(bar_y) + "\" width=\"" + num(p.width) +
             "\" height=\"12\" fill=\"none\" stroke=\"#333\" stroke-width=\"0.6\"/>\n";
        // The tick step is a whole number of contour steps giving at most about ten ticks: a range
        // of 16 with step 2 keeps step 2, and a range of 60 gives 6.
        const double tick_step = step * std::max(1.0, std::ceil((hi - lo) / step / 10.0));
        // Ticks start at the first multiple of the tick step not below lo, with tolerances for
        // rounding at both ends.
        for (double t = std::ceil(lo / tick_step - 1e-9) * tick_step; t <= hi + 1e-9 * tick_step; t += tick_step) {
            // Ticks are placed linearly across the bar, so they line up with the bar's colours.
            const double x = p.left + (t - lo) / (hi - lo) * p.width;
            s += "<line x1=\"" + num(x) + "\" y1=\"" + num(bar_y + 12) + "\" x2=\"" + num(x) + "\" y2=\"" +
                 num(bar_y + 16) + "\" stroke=\"#333\"/>\n";
            s += text(x, bar_y + 28, fixed(t, tick_step < 1 ? 1 : 0), "text-anchor=\"middle\" font-size=\"11\"");
        }
        s += text(p.left + p.width / 2, bar_y + 44, dec ? "Declination (degrees)" : "Inclination (degrees)",
                  "text-anchor=\"middle\" font-size=\"12\"");
    }
    s += text(80, height - 12,
              "Equirectangular projection, true scale at " + fixed(middle_lat, 1) +
                  " N. Contours labelled in degrees. Coastlines: GSHHG (Wessel and Smith), LGPL-3.0-or-later.",
              "font-size=\"11\" fill=\"#555\"");
    return s + "</svg>\n";
}

}  // namespace arven
