// Side-by-side table and picture of several global models' curves.
#include "formats/comparison_files.hpp"

#include "fieldwork/field_map.hpp"

#include <algorithm>
#include <cmath>

#include "decimal/fixed_text.hpp"
#include "formats/provenance.hpp"
#include "request/bundled_models.hpp"
#include "request/region.hpp"

namespace arven {
namespace {

// Turns each model's one-sigma errors into the half-width of its shaded band in comparison_svg.
// For example, a declination sigma of 0.5 degrees gives a band of ±0.98 degrees around the curve.
constexpr double SIGMA_PER_95 = 1.96;  // a 95 % band is 1.96 one-sigma errors each side

// Colours that stay apart for six curves and in grey print.
const char* const COLOURS[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf", "#8c564b", "#e377c2"};
// Inserted verbatim as an attribute of the root svg element. Its inner quotes are already written
// as attribute text, so it must not be escaped.
const char* const FONT = "font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\"";

// Wraps the index around the eight colours, so a ninth model (k = 8) is drawn in the same colour
// as the first.
const char* colour(std::size_t k)
{
    return COLOURS[k % (sizeof COLOURS / sizeof COLOURS[0])];
}

// x as "%.2f" writes it, a minus sign on a negative zero included.
std::string num(double x)
{
    char buffer[FIXED_ROOM];
    return std::string(buffer, write_printf_fixed(buffer, x, 2));
}

// Replaces the four characters that would end an attribute value or open markup. Apostrophes pass
// through unchanged, and every attribute written in this file is delimited by double quotes.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// Escapes only the content. `attributes` is pasted in as it is, so callers must pass well-formed
// attribute text.
std::string text(double x, double y, const std::string& content, const std::string& attributes = "")
{
    return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" " + attributes + ">" + escaped(content) + "</text>\n";
}

// One plot area with linear axes.
struct Panel {
    // Pixel rectangle of the plot area; y grows downward, as in SVG.
    double left, top, width, height;  // pixels
    // Data range mapped onto that rectangle; comparison_svg fills it from the epochs and the
    // padded band extremes.
    double xmin, xmax, ymin, ymax;    // data

    // Linear map in which xmin lands on left and xmax on left + width. For example, with xmin 0,
    // xmax 100, left 90 and width 840, x = 50 maps to 90 + 0.5 * 840 = 510.
    double px(double x) const { return left + (x - xmin) / (xmax - xmin) * width; }
    // Inverted because SVG y grows downward: ymax lands on top and ymin on top + height.
    double py(double y) const { return top + (ymax - y) / (ymax - ymin) * height; }

    std::string axes(const std::string& xlabel, const std::string& ylabel, const std::string& title) const
    {
        std::string s = "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(width) + "\" height=\"" +
                        num(height) + "\" fill=\"none\" stroke=\"#333\"/>\n";
        // Tick spacing comes from round_step over the data span, asked for 8 steps here and 5 for
        // y. The loop starts at the first multiple of the step not below xmin. The 1e-9 * xs slack
        // keeps a tick that falls exactly on xmax after repeated additions.
        const double xs = round_step(xmax - xmin, 8);
        for (double x = std::ceil(xmin / xs) * xs; x <= xmax + 1e-9 * xs; x += xs) {
            s += "<line x1=\"" + num(px(x)) + "\" y1=\"" + num(top) + "\" x2=\"" + num(px(x)) + "\" y2=\"" +
                 num(top + height) + "\" stroke=\"#e4e4e4\"/>\n";
            // Epoch tick labels are written with no decimals.
            s += text(px(x), top + height + 16, fixed(x, 0), "text-anchor=\"middle\"");
        }
        const double ys = round_step(ymax - ymin, 5);
        for (double y = std::ceil(ymin / ys) * ys; y <= ymax + 1e-9 * ys; y += ys) {
            s += "<line x1=\"" + num(left) + "\" y1=\"" + num(py(y)) + "\" x2=\"" + num(left + width) + "\" y2=\"" +
                 num(py(y)) + "\" stroke=\"#e4e4e4\"/>\n";
            // y tick labels get one decimal only when the step is below 1, so that neighbouring
            // labels stay distinct.
            s += text(left - 6, py(y) + 4, fixed(y, ys < 1 ? 1 : 0), "text-anchor=\"end\"");
        }
        // comparison_svg passes an x label only for the bottom panel, so the upper panels leave no
        // empty text element.
        if (!xlabel.empty()) s += text(left + width / 2, top + height + 34, xlabel, "text-anchor=\"middle\"");
        // The y label is rotated by -90 degrees about its own anchor, 52 pixels left of the panel,
        // so it reads upward along the axis.
        s += text(
            left - 52, top + height / 2, ylabel,
            "text-anchor=\"middle\" transform=\"rotate(-90 " + num(left - 52) + " " + num(top + height / 2) + ")\"");
        s += text(left, top - 8, title, "font-weight=\"bold\"");
        return s;
    }

    std::string polyline(const std::vector<double>& x, const std::vector<double>& y, const std::string& style) const
    {
        std::string points;
        // Iterates over x.size(), so y must hold at least as many values as x.
        for (std::size_t i = 0; i < x.size(); ++i) points += num(px(x[i])) + "," + num(py(y[i])) + " ";
        return "<polyline fill=\"none\" points=\"" + points + "\" " + style + "/>\n";
    }

    std::string band(const std::vector<double>& x, const std::vector<double>& lower, const std::vector<double>& upper,
                     const std::string& style) const
    {
        // The upper edge is walked forward and the lower edge backward, so the polygon outline
        // closes around the band without crossing itself.
        std::string points;
        for (std::size_t i = 0; i < x.size(); ++i) points += num(px(x[i])) + "," + num(py(upper[i])) + " ";
        for (std::size_t i = x.size(); i-- > 0;) points += num(px(x[i])) + "," + num(py(lower[i])) + " ";
        return "<polygon points=\"" + points + "\" " + style + "/>\n";
    }
};

// A component of every curve: values (declinations made continuous, on the
// turn of the first model's first value) and one-sigma errors.
struct Component {
    std::vector<std::vector<double>> value, sigma;
};

// `which` picks the component: 0 is declination, 1 inclination, any other value F. Only
// declinations are shifted by multiples of 360: std::remainder puts each within 180 degrees of the
// curve's previous value. For example, 179 followed by -179 gives 179 + remainder(-358, 360) = 179
// + 2 = 181.
Component component(const std::vector<ComparedCurve>& curves, int which)
{
    Component c;
    double anchor = 0.0;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        std::vector<double> v, s;
        for (const FieldPoint& p : curves[k].points) {
            double x = which == 0 ? p.dec : which == 1 ? p.inc : p.f;
            if (which == 0) {
                // Each later model's first declination is referenced to the first model's first
                // value, so all the curves start on the same turn.
                const double reference = v.empty() ? (k == 0 ? x : anchor) : v.back();
                x = reference + std::remainder(x - reference, 360.0);
                // Set once. For the first model's first point the reference is x itself, so anchor
                // is that raw value.
                if (k == 0 && v.empty()) anchor = x;
            }
            v.push_back(x);
            s.push_back(which == 0 ? p.sigma_dec : which == 1 ? p.sigma_inc : p.sigma_f);
        }
        c.value.push_back(std::move(v));
        c.sigma.push_back(std::move(s));
    }
    return c;
}

}  // namespace

std::vector<std::string> comparison_header(const std::vector<const GlobalSource*>& sources, const std::string& command,
                                           const global::Site& site, const std::string& comment)
{
    // Every line starts with the comment marker and a blank. comparison_svg passes an empty
    // marker, so its metadata lines begin with a single space.
    const std::string c = comment + " ";
    std::vector<std::string> lines;
    lines.push_back(c + "arven " + version() + ": field curves of " + std::to_string(sources.size()) +
                    " global models at one site, side by side");
    lines.push_back(c + "command: " + command);
    lines.push_back(c + "site: " + site_text(site.latitude, site.longitude) +
                    " (degrees north and east, west negative; geodetic, WGS84, height 0)");
    for (const GlobalSource* source : sources) {
        lines.push_back(c + "model " + source->name + ": file " + source->model.path() + ", sha256 " + source->sha256);
        // Only bundled models have an attribution line.
        if (source->bundled) lines.push_back(c + "  source: " + bundled_model(source->name).attribution);
        lines.push_back(c + (source->model.has_uncertainty()
                                 ? "  errors: the model's own, from its coefficients' published one-sigma "
                                   "uncertainties (interpolated linearly between its epochs), carried to first order"
                                 : "  errors: none; the model publishes no uncertainty"));
    }
    lines.push_back(c + "conventions: declination degrees east of north in (-180, 180]; inclination degrees,");
    lines.push_back(c + "  positive down; F total intensity in microtesla; epochs in years AD, negative before");
    lines.push_back(c + "  1 AD (year 0 = 1 BC); sigma columns are one-sigma errors (empty: none published).");
    return lines;
}

std::string comparison_csv(const std::vector<const GlobalSource*>& sources, const std::string& command,
                           const global::Site& site, const std::vector<ComparedCurve>& curves)
{
    std::string out;
    for (const std::string& line : comparison_header(sources, command, site, "#")) out += line + "\n";
    out += "epoch";
    for (const ComparedCurve& curve : curves) {
        // Six columns per model in a fixed order. The row loop below writes its fields in the same
        // order, so the two must change together.
        for (const char* column : {"_dec", "_inc", "_f", "_sigma_dec", "_sigma_inc", "_sigma_f"})
            out += "," + curve.name + column;
    }
    out += "\n";
    // The row count and the epoch column come from the first curve. Every curve is then read at
    // the same index i.
    const std::size_t n = curves.front().points.size();
    for (std::size_t i = 0; i < n; ++i) {
        out += fixed(curves.front().points[i].epoch, 2);
        for (const ComparedCurve& curve : curves) {
            const FieldPoint& p = curve.points[i];
            // Declination and inclination are written with two decimals, F and all sigmas with
            // three.
            out += "," + fixed(p.dec, 2) + "," + fixed(p.inc, 2) + "," + fixed(p.f, 3);
            if (curve.has_errors) {
                out += "," + fixed(p.sigma_dec, 3) + "," + fixed(p.sigma_inc, 3) + "," + fixed(p.sigma_f, 3);
            } else {
                // Three empty fields keep the row's column count equal to the header's for a model
                // without errors.
                out += ",,,";
            }
        }
        out += "\n";
    }
    return out;
}

std::string comparison_svg(const std::vector<const GlobalSource*>& sources, const std::string& command,
                           const global::Site& site, const std::vector<ComparedCurve>& curves)
{
    const double width = 960;
    // Three legend entries per row, rounded up: 4 models give (4 + 2) / 3 = 2 rows.
    const double legend_rows = static_cast<double>((curves.size() + 2) / 3);
    // Three panels 250 pixels apart, the first at 80: the last ends at 80 + 500 + 200 = 780. The
    // legend begins at 90 + 750 + 10 = 850.
    const double legend_top = 90 + 3 * 250 + 10;
    // 22 pixels per legend row plus a 12-pixel margin: two rows give 850 + 44 + 12 = 906.
    const double height = legend_top + 22 * legend_rows + 12;
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" + num(height) +
         "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\" " + FONT + " font-size=\"13\">\n<metadata>\n";
    // The same provenance text as the CSV, escaped so that it stays valid XML inside the metadata
    // element.
    for (const std::string& line : comparison_header(sources, command, site, "")) s += escaped(line) + "\n";
    s += "</metadata>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s += text(width / 2, 28, "Global models at " + site_text(site.latitude, site.longitude, 2),
              "text-anchor=\"middle\" font-size=\"17\" font-weight=\"bold\"");
    s += text(width / 2, 48, "arven " + version() + "; shaded: each model's 95 % band (1.96 sigma of its own error)",
              "text-anchor=\"middle\" fill=\"#555\"");
    std::vector<double> t;
    // Every panel's time axis and x range come from the first curve's epochs.
    for (const FieldPoint& p : curves.front().points) t.push_back(p.epoch);
    const char* const labels[3][2] = {{"Declination (degrees)", "Declination (true, east of north)"},
                                      {"Inclination (degrees)", "Inclination (positive down)"},
                                      {"F (microtesla)", "Intensity F"}};
    for (int which = 0; which < 3; ++which) {
        const Component c = component(curves, which);
        std::vector<std::vector<double>> lower(curves.size()), upper(curves.size());
        // The y range spans every model's 95 % band, not only the curves, so no shading is
        // clipped.
        double y0 = INFINITY, y1 = -INFINITY;
        for (std::size_t k = 0; k < curves.size(); ++k) {
            for (std::size_t i = 0; i < t.size(); ++i) {
                lower[k].push_back(c.value[k][i] - SIGMA_PER_95 * c.sigma[k][i]);
                upper[k].push_back(c.value[k][i] + SIGMA_PER_95 * c.sigma[k][i]);
                y0 = std::min(y0, lower[k].back());
                y1 = std::max(y1, upper[k].back());
            }
        }
        // Pads the range by 4 % on each side. The 1e-6 floor keeps ymin below ymax when all values
        // are equal. For example, a range of 10 to 60 gives a pad of 2 and an axis from 8 to 62.
        const double pad = 0.04 * std::max(y1 - y0, 1e-6);
        // Panels are 840 by 200 pixels starting at x 90, at tops 80, 330 and 580.
        const Panel p{90, 80.0 + which * 250.0, 840, 200, t.front(), t.back(), y0 - pad, y1 + pad};
        s += p.axes(which == 2 ? "Epoch (years AD)" : "", labels[which][0], labels[which][1]);
        for (std::size_t k = 0; k < curves.size(); ++k) {
            // All bands are drawn before any curve, so every curve line lies on top of every
            // shaded band.
            if (curves[k].has_errors) {
                s += p.band(t, lower[k], upper[k],
                            std::string("fill=\"") + colour(k) + "\" fill-opacity=\"0.16\" stroke=\"" + colour(k) +
                                "\" stroke-opacity=\"0.35\" stroke-width=\"0.6\"");
            }
        }
        for (std::size_t k = 0; k < curves.size(); ++k) {
            s += p.polyline(t, c.value[k],
                            std::string("stroke=\"") + colour(k) + "\" stroke-width=\"1.8\"" +
                                (curves[k].has_errors ? "" : " stroke-dasharray=\"7,4\""));
        }
    }
    for (std::size_t k = 0; k < curves.size(); ++k) {
        // Legend columns sit at x 90, 380 and 670. For example, k = 4 goes to column 1, row 1: x
        // 380, y legend_top + 22.
        const double x = 90 + static_cast<double>(k % 3) * 290;
        const double y = legend_top + static_cast<double>(k / 3) * 22;
        // The shaded swatch appears only for models that have a band in the panels.
        if (curves[k].has_errors) {
            s += "<rect x=\"" + num(x) + "\" y=\"" + num(y - 9) + "\" width=\"26\" height=\"12\" fill=\"" + colour(k) +
                 "\" fill-opacity=\"0.16\"/>\n";
        }
        s += "<line x1=\"" + num(x) + "\" y1=\"" + num(y - 3) + "\" x2=\"" + num(x + 26) + "\" y2=\"" + num(y - 3) +
             "\" stroke=\"" + colour(k) + "\" stroke-width=\"2\"" +
             (curves[k].has_errors ? "" : " stroke-dasharray=\"7,4\"") + "/>\n";
        s += text(x + 32, y + 1, curves[k].name + (curves[k].has_errors ? "" : " (no published uncertainty)"));
    }
    return s + "</svg>\n";
}

}  // namespace arven
