// SVG pictures: plot panels with axes, bands and curves; the map with its
// colour cells, contours and coastlines.
#include "arven/svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace arven {
namespace {

// Multiplies a one-sigma spread to give the 95 % half-width of the measured band in dating_svg.
constexpr double SIGMA_95 = model::SIGMA_PER_95;
// Divides a measurement's a95 to give its one-sigma angular spread.
constexpr double ALPHA95_PER_SIGMA = model::ALPHA95_PER_SIGMA;
constexpr double DEGREE = geometry::DEGREE;
const char* const FONT = "font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\"";

// Every coordinate and size is written with two decimals, e.g. 3.14159 becomes "3.14".
std::string num(double x) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", x);
    return buffer;
}

// Only these four characters are replaced, which is enough for element content and for attribute
// values in double quotes.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The content is escaped but `attributes` goes in as given, so callers must pass well-formed
// attribute text.
std::string text(double x, double y, const std::string& content, const std::string& attributes = "") {
    return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" " + attributes + ">" + escaped(content) + "</text>\n";
}

// The document's opening: size, white background, provenance as metadata.
std::string begin_document(double width, double height, const Provenance& provenance, const std::string& what) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" + num(height) +
         "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\" " + FONT + " font-size=\"13\">\n";
    s += "<metadata>\n";
    // Each provenance line is escaped so it cannot end the metadata element early.
    for (const std::string& line : provenance_header(provenance, what, nullptr, "")) s += escaped(line) + "\n";
    s += "</metadata>\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    return s;
}

// A step of 1, 2 or 5 times a power of ten giving about `count` ticks over span.
double nice_step(double span, double count) {
    // Example: span 1000 with count 8 gives raw 125 and power 100; 1 × 100 is too small, so 2 ×
    // 100 = 200 is chosen. When raw exceeds 5 × power (e.g. raw 7), the step becomes 10 × power. A
    // zero span is never passed here because limits() widens it first.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) return m * power;
    }
    return 10.0 * power;
}

// One rectangular plot area with linear axes.
struct Panel {
    // The pixel box comes first, then the data ranges mapped onto it.
    double left, top, width, height;     // pixels
    double xmin, xmax, ymin, ymax;       // data

    double px(double x) const { return left + (x - xmin) / (xmax - xmin) * width; }
    // SVG y grows downward, so ymax maps to `top` and ymin to the bottom edge.
    double py(double y) const { return top + (ymax - y) / (ymax - ymin) * height; }

    // Frame, grid, ticks and labels.
    std::string axes(const std::string& xlabel, const std::string& ylabel, const std::string& title) const {
        std::string s;
        s += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(width) + "\" height=\"" +
             num(height) + "\" fill=\"none\" stroke=\"#333\"/>\n";
        // Ticks start at the first multiple of the step at or above xmin. The 1e-9 × step slack
        // keeps a tick that falls exactly on xmax from being lost to rounding in the repeated
        // additions.
        const double xs = nice_step(xmax - xmin, 8);
        for (double x = std::ceil(xmin / xs) * xs; x <= xmax + 1e-9 * xs; x += xs) {
            s += "<line x1=\"" + num(px(x)) + "\" y1=\"" + num(top) + "\" x2=\"" + num(px(x)) + "\" y2=\"" +
                 num(top + height) + "\" stroke=\"#ddd\"/>\n";
            s += text(px(x), top + height + 16, fixed(x, xs < 1 ? 1 : 0), "text-anchor=\"middle\"");
        }
        const double ys = nice_step(ymax - ymin, 5);
        for (double y = std::ceil(ymin / ys) * ys; y <= ymax + 1e-9 * ys; y += ys) {
            s += "<line x1=\"" + num(left) + "\" y1=\"" + num(py(y)) + "\" x2=\"" + num(left + width) + "\" y2=\"" +
                 num(py(y)) + "\" stroke=\"#ddd\"/>\n";
            // Decimals follow the step: below 0.001 gives 5, below 0.1 gives 3, below 1 gives 1,
            // otherwise 0. For example, a step of 0.05 prints 3 decimals.
            s += text(left - 6, py(y) + 4, ys < 1e-3 ? fixed(y, 5) : fixed(y, ys < 1 ? (ys < 0.1 ? 3 : 1) : 0),
                      "text-anchor=\"end\"");
        }
        // An empty x label is skipped, so stacked panels can show it on the bottom panel only.
        if (!xlabel.empty()) s += text(left + width / 2, top + height + 34, xlabel, "text-anchor=\"middle\"");
        // The y label is rotated -90 degrees about its own anchor, 52 px left of the frame.
        s += text(left - 52, top + height / 2, ylabel,
                  "text-anchor=\"middle\" transform=\"rotate(-90 " + num(left - 52) + " " + num(top + height / 2) +
                      ")\"");
        s += text(left, top - 8, title, "font-weight=\"bold\"");
        return s;
    }

    // The points are driven by x.size(), so y must hold at least that many values.
    std::string polyline(const std::vector<double>& x, const std::vector<double>& y, const std::string& style) const {
        std::string s = "<polyline fill=\"none\" " + style + " points=\"";
        for (std::size_t i = 0; i < x.size(); ++i) s += num(px(x[i])) + "," + num(py(y[i])) + " ";
        return s + "\"/>\n";
    }

    // The region between lower and upper along x.
    std::string band(const std::vector<double>& x, const std::vector<double>& lower, const std::vector<double>& upper,
                     const std::string& style) const {
        // The outline runs forward along `upper` and back along `lower`, so the polygon closes
        // into one ring around the band.
        std::string s = "<polygon " + style + " points=\"";
        for (std::size_t i = 0; i < x.size(); ++i) s += num(px(x[i])) + "," + num(py(upper[i])) + " ";
        for (std::size_t i = x.size(); i-- > 0;) s += num(px(x[i])) + "," + num(py(lower[i])) + " ";
        return s + "\"/>\n";
    }

    // A full-height strip from x0 to x1, at least 1 px wide so that a zero-length interval still
    // shows.
    std::string rect_x(double x0, double x1, const std::string& style) const {
        return "<rect x=\"" + num(px(x0)) + "\" y=\"" + num(top) + "\" width=\"" + num(std::max(px(x1) - px(x0), 1.0)) +
               "\" height=\"" + num(height) + "\" " + style + "/>\n";
    }

    // A full-width strip whose height is positive when y1 > y0, because py flips the axis.
    std::string rect_y(double y0, double y1, const std::string& style) const {
        return "<rect x=\"" + num(left) + "\" y=\"" + num(py(y1)) + "\" width=\"" + num(width) + "\" height=\"" +
               num(py(y0) - py(y1)) + "\" " + style + "/>\n";
    }
};

// Data limits with a margin, never empty.
std::pair<double, double> limits(const std::vector<double>& lo, const std::vector<double>& hi) {
    double a = *std::min_element(lo.begin(), lo.end());
    double b = *std::max_element(hi.begin(), hi.end());
    // When all values are equal, the range is widened by 1 each side: 5..5 becomes 4..6, and then
    // 3.9..6.1 with the margin. Otherwise 10..30 becomes 9..31.
    if (!(b > a)) {
        a -= 1.0;
        b += 1.0;
    }
    const double margin = 0.05 * (b - a);
    return {a - margin, b + margin};
}

struct Series {
    // These are parallel vectors with one entry per curve point.
    std::vector<double> t, value, lower, upper;
};

// The curve's declination or inclination with its band.  Declinations are
// unwrapped (whole turns added) so that a curve crossing 180 degrees stays
// one line.
Series series(const std::vector<Direction>& curve, bool dec) {
    Series s;
    for (const Direction& d : curve) {
        double v = dec ? d.dec : d.inc;
        // std::remainder gives the step in [-180, 180], so a value of -179 after 179 becomes 181
        // rather than jumping back. The band is built around the unwrapped value.
        if (dec && !s.value.empty()) v = s.value.back() + std::remainder(v - s.value.back(), 360.0);
        const double e = dec ? d.edec : d.einc;
        s.t.push_back(d.epoch);
        s.value.push_back(v);
        s.lower.push_back(v - e);
        s.upper.push_back(v + e);
    }
    return s;
}

// The model styles are reused for the legend swatches, so each swatch matches its plotted element.
const char* const BAND_STYLE = "fill=\"#9ecae1\" fill-opacity=\"0.6\" stroke=\"none\"";
const char* const CURVE_STYLE = "stroke=\"#08519c\" stroke-width=\"1.8\"";
const char* const MEASURED_BAND = "fill=\"#fdae6b\" fill-opacity=\"0.45\" stroke=\"none\"";
const char* const MEASURED_LINE = "stroke=\"#d94801\" stroke-width=\"1.5\" stroke-dasharray=\"6 3\"";

// The site for a title: signed degrees north and east.
std::string site_title(const Site& site) { return site_text(site.latitude, site.longitude, 2); }

// A colour for t in [0, 1] along a blue - white - red scale.
std::string diverging(double t) {
    // The clamp keeps every component within 0..255, so each prints as two hex digits and
    // "#rrggbb" fits the buffer.
    t = std::clamp(t, 0.0, 1.0);
    const auto mix = [](double a, double b, double u) { return a + (b - a) * u; };
    double r, g, b;
    if (t < 0.5) {
        const double u = t / 0.5;
        // Below 0.5 the colour blends from blue to near-white; for example, t = 0.25 gives u = 0.5
        // and, after truncation, (140, 174, 209), which is "#8caed1".
        r = mix(33, 247, u); g = mix(102, 247, u); b = mix(172, 247, u);
    } else {
        const double u = (t - 0.5) / 0.5;
        r = mix(247, 178, u); g = mix(247, 24, u); b = mix(247, 43, u);
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
    return buffer;
}

}  // namespace

std::string curve_svg(const Provenance& provenance, const Site& site, const std::vector<Direction>& curve) {
    const double width = 900, height = 660;
    std::string s = begin_document(width, height, provenance, "field curve at a site");
    s += text(width / 2, 26, "ARVEN.MA.3 field at " + site_title(site), "text-anchor=\"middle\" font-size=\"17\" font-weight=\"bold\"");
    // front() needs a non-empty curve. With a single point, the time range is widened to one year
    // so that px never divides by zero.
    const double t0 = curve.front().epoch;
    const double t1 = curve.size() > 1 ? curve.back().epoch : t0 + 1.0;
    for (int k = 0; k < 2; ++k) {
        const bool dec = k == 0;
        const Series sr = series(curve, dec);
        const auto [y0, y1] = limits(sr.lower, sr.upper);
        // The declination panel sits at top 70 and the inclination panel at 360; index k selects
        // the values, labels and position together.
        const Panel p{90, 70.0 + k * 290.0, 780, 220, t0, t1, y0, y1};
        s += p.axes(k == 1 ? "Epoch (years AD)" : "", dec ? "Declination (degrees)" : "Inclination (degrees)",
                    dec ? "Declination (true, east of north)" : "Inclination (positive down)");
        // The band is drawn before the curve so that the line lies on top.
        s += p.band(sr.t, sr.lower, sr.upper, BAND_STYLE);
        s += p.polyline(sr.t, sr.value, CURVE_STYLE);
    }
    s += "<rect x=\"90\" y=\"" + num(height - 28) + "\" width=\"18\" height=\"10\" " + BAND_STYLE + "/>\n";
    s += text(114, height - 19, "model's 95 % error band");
    s += "<line x1=\"300\" y1=\"" + num(height - 23) + "\" x2=\"320\" y2=\"" + num(height - 23) + "\" " + CURVE_STYLE + "/>\n";
    s += text(326, height - 19, "model curve");
    return s + "</svg>\n";
}

std::string dating_svg(const Provenance& provenance, const Site& site, const Measurement& m,
                       const std::vector<Direction>& curve, const DatingResult& result) {
    const double width = 900, height = 860;
    std::string s = begin_document(width, height, provenance, "dating");
    s += text(width / 2, 26,
              "Dating at " + site_title(site) + ": D = " + fixed(m.dec, 1) + ", I = " + fixed(m.inc, 1) +
                  ", a95 = " + fixed(m.a95, 1) + " degrees",
              "text-anchor=\"middle\" font-size=\"17\" font-weight=\"bold\"");
    const double t0 = curve.front().epoch;
    const double t1 = curve.back().epoch;
    // This is the one-sigma spread of the measured direction, derived from its a95.
    const double sigma_i = m.a95 / ALPHA95_PER_SIGMA;
    // Index 0 is declination and index 1 is inclination, matching k below. The declination
    // half-band is widened by 1/cos(inc): at an inclination of 60 degrees it is twice the
    // inclination's.
    const double half_band[2] = {SIGMA_95 * sigma_i / std::cos(m.inc * DEGREE), SIGMA_95 * sigma_i};
    // The measured declination on the turn nearest the (unwrapped) curve.
    const Series dec_series = series(curve, true);
    const double middle = 0.5 * (*std::min_element(dec_series.value.begin(), dec_series.value.end()) +
                                 *std::max_element(dec_series.value.begin(), dec_series.value.end()));
    // The measured declination is shifted by whole turns to within 180 of the curve's mid value.
    // For a curve spanning 350..370 the middle is 360, so a measured 5 becomes 365.
    const double measured[2] = {middle + std::remainder(m.dec - middle, 360.0), m.inc};
    // The combined density's HPD intervals are shaded as full-height strips on all three panels.
    // They are drawn first so that everything else lies over them.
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
        // The measured band is added to the data so that the limits keep it in view.
        std::vector<double> lo = sr.lower, hi = sr.upper;
        lo.push_back(measured[k] - half_band[k]);
        hi.push_back(measured[k] + half_band[k]);
        auto [y0, y1] = limits(lo, hi);
        const Panel p{90, 70.0 + k * 230.0, 780, 180, t0, t1, y0, y1};
        s += shade_hpd(p);
        // The strip is held within the panel's y range.
        s += p.rect_y(std::max(measured[k] - half_band[k], y0), std::min(measured[k] + half_band[k], y1), MEASURED_BAND);
        s += p.band(sr.t, sr.lower, sr.upper, BAND_STYLE);
        s += p.polyline(sr.t, sr.value, CURVE_STYLE);
        // The measured value is drawn as a horizontal dashed line across the whole epoch range.
        s += p.polyline({t0, t1}, {measured[k], measured[k]}, MEASURED_LINE);
        // The axes are drawn last here, so the frame, grid and labels sit over the fills.
        s += p.axes("", dec ? "Declination (degrees)" : "Inclination (degrees)",
                    dec ? "Model declination and the measured value" : "Model inclination and the measured value");
    }
    // This takes the pointwise maximum of the three densities, so the y range fits all of them.
    // Each density's value vector must be at least as long as result.epochs.
    std::vector<double> top(result.epochs.size(), 0.0);
    for (const Density* d : {&result.combined, &result.dec, &result.inc}) {
        for (std::size_t i = 0; i < top.size(); ++i) top[i] = std::max(top[i], d->value[i]);
    }
    const double peak = *std::max_element(top.begin(), top.end());
    // Headroom is 8 % above the peak, so 0.004 gives 0.00432. When every density is zero, the
    // range falls back to 0..1 so the axis is not empty.
    const double ymax = peak > 0.0 ? 1.08 * peak : 1.0;
    const Panel p{90, 530, 780, 220, t0, t1, 0.0, ymax};
    s += shade_hpd(p);
    std::vector<double> zeros(result.epochs.size(), 0.0);
    // Using zeros as the lower edge fills the combined density down to the axis.
    s += p.band(result.epochs, zeros, result.combined.value, "fill=\"#31a354\" fill-opacity=\"0.35\" stroke=\"none\"");
    s += p.polyline(result.epochs, result.dec.value, "stroke=\"#756bb1\" stroke-width=\"1.3\"");
    s += p.polyline(result.epochs, result.inc.value, "stroke=\"#e6550d\" stroke-width=\"1.3\"");
    // The combined curve is drawn after the other two so that it lies on top.
    s += p.polyline(result.epochs, result.combined.value, "stroke=\"#006d2c\" stroke-width=\"2\"");
    // A poor fit is said on the picture too: the densities then only rank
    // epochs that all disagree with the measurement.
    double y = p.top + 20;
    for (const std::string& warning : fit_warnings(result)) {
        // Warnings are right-aligned near the top of the density panel, 15 px apart. A white
        // stroke is painted under the fill so they stay legible over the curves.
        s += text(p.left + p.width - 8, y, "Warning: " + warning,
                  "text-anchor=\"end\" font-size=\"11\" fill=\"#a50f15\" stroke=\"white\" stroke-width=\"4\" "
                  "paint-order=\"stroke\"");
        y += 15;
    }
    s += p.axes("Epoch (years AD)", "Probability density (per year)",
                "Densities; combined " + level_text(result.level) + " % highest-density intervals: " +
                    intervals_text(result.combined.hpd, result.epoch_decimals));
    // The legend row sits 30 px above the bottom edge, with its swatches at fixed x positions.
    const double ly = height - 30;
    s += "<line x1=\"90\" y1=\"" + num(ly) + "\" x2=\"110\" y2=\"" + num(ly) + "\" stroke=\"#006d2c\" stroke-width=\"2\"/>\n";
    s += text(116, ly + 4, "combined");
    s += "<line x1=\"200\" y1=\"" + num(ly) + "\" x2=\"220\" y2=\"" + num(ly) + "\" stroke=\"#756bb1\" stroke-width=\"1.3\"/>\n";
    s += text(226, ly + 4, "declination");
    s += "<line x1=\"320\" y1=\"" + num(ly) + "\" x2=\"340\" y2=\"" + num(ly) + "\" stroke=\"#e6550d\" stroke-width=\"1.3\"/>\n";
    s += text(346, ly + 4, "inclination");
    s += "<rect x=\"440\" y=\"" + num(ly - 6) + "\" width=\"18\" height=\"10\" fill=\"#74c476\" fill-opacity=\"0.4\"/>\n";
    s += text(464, ly + 4, level_text(result.level) + " % HPD (combined)");
    s += "<rect x=\"630\" y=\"" + num(ly - 6) + "\" width=\"18\" height=\"10\" " + std::string(MEASURED_BAND) + "/>\n";
    s += text(654, ly + 4, "measured value, 95 %");
    return s + "</svg>\n";
}

std::string map_svg(const Provenance& provenance, const FieldMap& map) {
    const double panel_w = 520;
    // A degree of longitude shrinks by the cosine of latitude, taken here at the map's middle
    // latitude. With a latitude span of 20, a longitude span of 40 and a mid-latitude of 60, the
    // panel height is 520 × 20 / (40 × 0.5) = 520.
    const double aspect = std::cos(0.5 * (MAP_SOUTH + MAP_NORTH) * DEGREE);
    const double panel_h = panel_w * (MAP_NORTH - MAP_SOUTH) / ((MAP_EAST - MAP_WEST) * aspect);
    const double width = 2 * panel_w + 200, height = panel_h + 170;
    std::string s = begin_document(width, height, provenance, "map at epoch " + fixed(map.epoch, 2) + " AD");
    s += text(width / 2, 26, "ARVEN.MA.3 field at " + fixed(map.epoch, 1) + " AD",
              "text-anchor=\"middle\" font-size=\"17\" font-weight=\"bold\"");
    // The nodes are stored row by row by latitude, nlon per row, so node (i, j) is v[i * nlon +
    // j].
    const std::size_t nlon = map.lons.size();
    for (int k = 0; k < 2; ++k) {
        const bool dec = k == 0;
        std::vector<double> v;
        for (const Direction& d : map.nodes) v.push_back(dec ? d.dec : d.inc);
        const double vmin = *std::min_element(v.begin(), v.end());
        const double vmax = *std::max_element(v.begin(), v.end());
        // Declination: white at zero, symmetric; inclination: white at the mid value.
        const double span = dec ? std::max({std::fabs(vmin), std::fabs(vmax), 1.0}) : std::max(0.5 * (vmax - vmin), 1.0);
        const double centre = dec ? 0.0 : 0.5 * (vmin + vmax);
        const Panel p{80.0 + k * (panel_w + 100), 60, panel_w, panel_h, MAP_WEST, MAP_EAST, MAP_SOUTH, MAP_NORTH};
        // The two panels need distinct clip-path ids because they share one document.
        const std::string clip = dec ? "clipdec" : "clipinc";
        s += "<clipPath id=\"" + clip + "\"><rect x=\"" + num(p.left) + "\" y=\"" + num(p.top) + "\" width=\"" +
             num(p.width) + "\" height=\"" + num(p.height) + "\"/></clipPath>\n";
        s += "<g clip-path=\"url(#" + clip + ")\">\n";
        // Each node is shown as a cell one spacing wide, centred on it. The top edge uses lat +
        // half because py flips the axis, and the extra 0.3 px overlap hides seams between
        // neighbouring cells.
        const double half = 0.5 * map.spacing;
        for (std::size_t i = 0; i < map.lats.size(); ++i) {
            for (std::size_t j = 0; j < nlon; ++j) {
                const double x0 = p.px(map.lons[j] - half), x1 = p.px(map.lons[j] + half);
                const double y0 = p.py(map.lats[i] + half), y1 = p.py(map.lats[i] - half);
                s += "<rect x=\"" + num(x0) + "\" y=\"" + num(y0) + "\" width=\"" + num(x1 - x0 + 0.3) + "\" height=\"" +
                     num(y1 - y0 + 0.3) + "\" fill=\"" + diverging(0.5 + 0.5 * (v[i * nlon + j] - centre) / span) +
                     "\"/>\n";
            }
        }
        // Coastlines are drawn over the colour cells, inside the same clip group.
        for (const Polyline& line : coastlines()) {
            std::string pts;
            for (const auto& [lon, lat] : line.points) pts += num(p.px(lon)) + "," + num(p.py(lat)) + " ";
            s += "<polyline fill=\"none\" stroke=\"#222\" stroke-width=\"0.9\" points=\"" + pts + "\"/>\n";
        }
        // Contours are drawn at multiples of a rounded step. For example, 55..78 gives a step of 5
        // and levels 55, 60, 65, 70 and 75.
        const double step = nice_step(vmax - vmin, 8);
        for (double level = std::ceil(vmin / step) * step; level <= vmax; level += step) {
            for (const Polyline& line : contour_lines(map.lats, map.lons, v, level)) {
                std::string pts;
                for (const auto& [lon, lat] : line.points) pts += num(p.px(lon)) + "," + num(p.py(lat)) + " ";
                s += "<polyline fill=\"none\" stroke=\"#000\" stroke-width=\"1.2\" points=\"" + pts + "\"/>\n";
                // Only lines with at least 8 points get a label, placed at their middle point, so
                // short fragments stay unlabelled.
                if (line.points.size() >= 8) {
                    const auto& [lon, lat] = line.points[line.points.size() / 2];
                    s += text(p.px(lon), p.py(lat) + 4, fixed(level, step < 1 ? 1 : 0),
                              "text-anchor=\"middle\" font-size=\"11\" font-weight=\"bold\" stroke=\"white\" "
                              "stroke-width=\"3\" paint-order=\"stroke\"");
                }
            }
        }
        // The clip group is closed before the axes so that ticks and labels outside the frame
        // remain visible.
        s += "</g>\n";
        s += p.axes("Longitude (degrees east)", "Latitude (degrees north)",
                    dec ? "Declination (degrees, true, east of north)" : "Inclination (degrees, positive down)");
        // Colour bar under the panel.
        const double bar_y = p.top + p.height + 48;
        // 100 cells with t = c/99 run from exactly 0 to 1. The end labels centre ± span match the
        // mapping used for the cells.
        for (int c = 0; c < 100; ++c) {
            s += "<rect x=\"" + num(p.left + c * p.width / 100) + "\" y=\"" + num(bar_y) + "\" width=\"" +
                 num(p.width / 100 + 0.5) + "\" height=\"10\" fill=\"" + diverging(c / 99.0) + "\"/>\n";
        }
        s += text(p.left, bar_y + 24, fixed(centre - span, 1), "text-anchor=\"start\"");
        s += text(p.left + p.width / 2, bar_y + 24, fixed(centre, 1), "text-anchor=\"middle\"");
        s += text(p.left + p.width, bar_y + 24, fixed(centre + span, 1), "text-anchor=\"end\"");
    }
    // This is the attribution for the coastline data drawn on both panels.
    s += text(80, height - 10, "Contours labelled in degrees. Coastlines: GSHHG (Wessel and Smith), "
                               "LGPL-3.0-or-later.",
              "font-size=\"11\" fill=\"#555\"");
    return s + "</svg>\n";
}

}  // namespace arven
