// Pictures: every SVG is well-formed XML with an <svg> root (parsed with
// expat) and renders (rsvg-convert, when installed); contours lie where the
// field takes their level.
#include <gtest/gtest.h>

#include <expat.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include <png.h>

#include "formats/embedded_image.hpp"
#include "fieldwork/field_map.hpp"
#include "formats/svg.hpp"
#include "formats/map_csv.hpp"
#include "formats/coastline.hpp"
#include "scratch.hpp"

namespace {

struct XmlCheck {
    std::string root;
    int depth = 0;
    int elements = 0;
};

// Empty when `svg` is well-formed with an <svg> root, else the parser's complaint.
std::string xml_problem(const std::string& svg)
{
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XmlCheck check;
    XML_SetUserData(parser, &check);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char**) {
            auto* c = static_cast<XmlCheck*>(data);
            if (c->depth++ == 0) c->root = name;
            ++c->elements;
        },
        [](void* data, const XML_Char*) { --static_cast<XmlCheck*>(data)->depth; });
    const bool ok = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    std::string problem;
    if (!ok) {
        problem = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                  std::to_string(XML_GetCurrentLineNumber(parser));
    } else if (check.root != "svg") {
        problem = "root element is " + check.root;
    }
    XML_ParserFree(parser);
    return problem;
}

// Renders the file to PNG when rsvg-convert is installed; true if it rendered
// (or cannot be tried here).
bool renders(const std::filesystem::path& svg)
{
    if (!std::filesystem::exists("/usr/bin/rsvg-convert")) return true;
    const std::filesystem::path png = svg.string() + ".png";
    const std::string command = "/usr/bin/rsvg-convert -o '" + png.string() + "' '" + svg.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && std::filesystem::file_size(png) > 1000;
}

TEST(Svg, EveryPictureIsWellFormedAndRenders)
{
    arven_test::Scratch dir;
    auto common = arven_test::common_options();
    // A command line with characters that need escaping in XML ends up in the metadata.
    common.command_line = "arven --out 'a&b<c>.csv' -- \"quoted\"";

    common.svg = (dir / "curve.svg").string();
    arven::CurveOptions curve;
    curve.lat = 48.85;
    curve.lon = 2.35;
    ASSERT_EQ(arven_test::run_curve(common, curve).status, 0);

    common.svg = (dir / "date.svg").string();
    arven::DateOptions date = arven_test::paris_measurement();
    ASSERT_EQ(arven_test::run_date(common, date).status, 0);

    common.svg = (dir / "nodate.svg").string();
    date.dec = 150.0;
    date.inc = -30.0;
    ASSERT_EQ(arven_test::run_date(common, date).status, 0);

    common.svg = (dir / "map.svg").string();
    arven::MapOptions map;
    map.epoch = 1500;
    map.spacing = 1.0;
    ASSERT_EQ(arven_test::run_map(common, map).status, 0);

    for (const char* name : {"curve.svg", "date.svg", "nodate.svg", "map.svg"}) {
        const std::string svg = arven_test::read_file(dir / name);
        EXPECT_EQ(xml_problem(svg), "") << name;
        EXPECT_NE(svg.find("a&amp;b&lt;c&gt;.csv"), std::string::npos) << name;
        EXPECT_TRUE(renders(dir / name)) << name;
        // The bundled demonstration fit says so under the title, not only in the metadata.
        EXPECT_NE(svg.find(">Demonstration coefficients fitted to the global model ARCH10k.1, not a published "
                           "regional model</text>"),
                  std::string::npos)
            << name;
    }
    const std::string poor = arven_test::read_file(dir / "nodate.svg");
    EXPECT_NE(poor.find(">Warning: the measured direction is far from the model at every epoch"), std::string::npos);
    const std::string map_svg = arven_test::read_file(dir / "map.svg");
    EXPECT_NE(map_svg.find("Declination"), std::string::npos);
    EXPECT_NE(map_svg.find("GSHHG"), std::string::npos);
}

// A 0.1-degree map: one raster image per panel (and one per colour bar)
// instead of a rectangle per node, under 2 MB, rendering in a real renderer;
// the projection stated, the colour bars with units, the labels after the
// graticule.
TEST(Svg, FineMapIsOneRasterPerPanel)
{
    arven_test::Scratch dir;
    auto common = arven_test::common_options();
    common.svg = (dir / "fine.svg").string();
    arven::MapOptions map;
    map.epoch = 1500;
    map.spacing = 0.1;
    ASSERT_EQ(arven_test::run_map(common, map).status, 0);
    const std::string svg = arven_test::read_file(dir / "fine.svg");
    EXPECT_LT(svg.size(), 2u << 20);
    EXPECT_EQ(xml_problem(svg), "");
    std::size_t images = 0, rects = 0;
    for (std::size_t at = 0; (at = svg.find("<image ", at)) != std::string::npos; ++at) ++images;
    for (std::size_t at = 0; (at = svg.find("<rect ", at)) != std::string::npos; ++at) ++rects;
    EXPECT_EQ(images, 4u);
    EXPECT_LT(rects, 20u);
    EXPECT_NE(svg.find("href=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos) << "a PNG signature";
    EXPECT_NE(svg.find("Equirectangular projection"), std::string::npos);
    EXPECT_NE(svg.find(">Inclination (degrees)</text>"), std::string::npos);
    // Contour labels come after the graticule in the document, so they are drawn over it.
    const std::size_t graticule = svg.find("stroke-opacity=\"0.7\"");
    const std::size_t label = svg.find("paint-order=\"stroke\"");
    ASSERT_NE(label, std::string::npos);
    EXPECT_LT(graticule, label);
    EXPECT_TRUE(renders(dir / "fine.svg"));
}

// The PNG encoder's output decodes (libpng's reader) to the same pixels;
// base64 follows the standard's test vectors.
TEST(Svg, PngAndBase64RoundTrip)
{
    arven::RgbImage image{7, 3, {}};
    for (int k = 0; k < 7 * 3 * 3; ++k) image.pixels.push_back(static_cast<std::uint8_t>(k * 37 % 256));
    const std::string png = arven::png_bytes(image);
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, png.data(), png.size()));
    EXPECT_EQ(decoded.width, 7u);
    EXPECT_EQ(decoded.height, 3u);
    decoded.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels, image.pixels);
    EXPECT_THROW(arven::png_bytes({2, 2, std::vector<std::uint8_t>(5)}), arven::Error);

    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) EXPECT_EQ(arven::base64(plain), encoded);
    EXPECT_EQ(arven::base64(std::string("\xff\xfe\x00", 3)), "//4A");
}

TEST(Map, ContoursFollowTheirLevel)
{
    // v = lon + 2 lat on a 1-degree grid: the contour at level L is the line
    // lon + 2 lat = L, and marching squares with linear edges find it exactly.
    std::vector<double> lats, lons, v;
    for (int i = 0; i <= 10; ++i) lats.push_back(40 + i);
    for (int j = 0; j <= 15; ++j) lons.push_back(-5 + j);
    for (double lat : lats) {
        for (double lon : lons) v.push_back(lon + 2 * lat);
    }
    const auto lines = arven::contour_lines(lats, lons, v, 95.5);
    ASSERT_EQ(lines.size(), 1u) << "one joined line, not separate segments";
    EXPECT_GT(lines[0].points.size(), 5u);
    for (const auto& [lon, lat] : lines[0].points) EXPECT_NEAR(lon + 2 * lat, 95.5, 1e-12);
    EXPECT_TRUE(arven::contour_lines(lats, lons, v, 500.0).empty());
}

TEST(Map, GridMatchesTheGridProgramsNodesAndRejectsBadSpacing)
{
    const arven::FieldMap map = arven::field_map(arven_test::bundled_model(), 1500, 1.0);
    EXPECT_EQ(map.lats.size(), 26u);
    EXPECT_EQ(map.lons.size(), 46u);
    EXPECT_EQ(map.nodes.size(), 26u * 46u);
    EXPECT_THROW(arven::field_map(arven_test::bundled_model(), 1500, 0.7), arven::Error);
    EXPECT_THROW(arven::field_map(arven_test::bundled_model(), 2000, 1.0), arven::Error);
    EXPECT_FALSE(arven::coastlines().empty());
}

// The nodes computed on several threads land where they belong: the same
// table for any number of threads, each node the field at its own site.
TEST(Map, SameNodesForAnyNumberOfThreads)
{
    const arven::Model& model = arven_test::bundled_model();
    const arven::FieldMap one = arven::field_map(model, 1234.5, 0.5, 1);
    const arven::FieldMap two = arven::field_map(model, 1234.5, 0.5, 2);
    const arven::Provenance provenance = arven::provenance_of(model, "test");
    EXPECT_EQ(arven::map_csv(provenance, two), arven::map_csv(provenance, one));
    EXPECT_EQ(arven::map_csv(provenance, two, 2), arven::map_csv(provenance, two, 1));
    const auto coefficients = model.history().at(1234.5);
    for (const std::size_t i : {std::size_t{0}, std::size_t{17}, one.lats.size() - 1}) {
        for (const std::size_t j : {std::size_t{0}, std::size_t{33}, one.lons.size() - 1}) {
            const arven::Direction d =
                arven::direction_at(arven::make_site(one.lats[i], one.lons[j]), coefficients, 1234.5);
            const arven::Direction& node = two.nodes[i * two.lons.size() + j];
            EXPECT_EQ(node.dec, d.dec);
            EXPECT_EQ(node.einc, d.einc);
        }
    }
}

// The table writes each latitude and longitude once and every node's line
// in one piece: each line is still printf's "%.2f" of the node's six values
// (no minus sign on a zero), in the grid's order.
TEST(Map, TableLinesArePrintfsTextOfEveryNode)
{
    const arven::Model& model = arven_test::bundled_model();
    const arven::FieldMap map = arven::field_map(model, 1234.5, 0.5);
    const std::string text = arven::map_csv(arven::provenance_of(model, "test"), map, 2);
    const auto plain = [](double x) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2f", x);
        return std::string(std::string_view(buffer) == "-0.00" ? "0.00" : buffer);
    };
    std::string expected = "lat,lon,dec,inc,edec,einc\n";
    for (std::size_t i = 0; i < map.lats.size(); ++i) {
        for (std::size_t j = 0; j < map.lons.size(); ++j) {
            const arven::Direction& d = map.nodes[i * map.lons.size() + j];
            expected += plain(map.lats[i]) + "," + plain(map.lons[j]) + "," + plain(d.dec) + "," + plain(d.inc) + "," +
                        plain(d.edec) + "," + plain(d.einc) + "\n";
        }
    }
    const std::size_t table = text.find("lat,lon,");
    ASSERT_NE(table, std::string::npos);
    EXPECT_EQ(text.substr(table), expected);
}

// The map shares work between the sites of a row; every node of the finest
// map is still, bit for bit, the field at its own site as the curve and the
// grid program evaluate it.
TEST(Map, EveryNodeOfTheFinestMapIsTheFieldAtItsSite)
{
    const arven::Model& model = arven_test::bundled_model();
    const double epoch = 1500.0;
    const arven::FieldMap map = arven::field_map(model, epoch, 0.1);
    ASSERT_EQ(map.nodes.size(), 251u * 451u);
    const auto coefficients = model.history().at(epoch);
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    int mismatches = 0;
    for (std::size_t i = 0; i < map.lats.size(); ++i) {
        for (std::size_t j = 0; j < map.lons.size(); ++j) {
            const arven::Direction want =
                arven::direction_at(arven::make_site(map.lats[i], map.lons[j]), coefficients, epoch);
            const arven::Direction& got = map.nodes[i * map.lons.size() + j];
            bool same = true;
            for (const auto& [a, b] :
                 {std::pair{got.dec, want.dec}, std::pair{got.inc, want.inc}, std::pair{got.edec, want.edec},
                  std::pair{got.einc, want.einc}, std::pair{got.north, want.north}, std::pair{got.east, want.east},
                  std::pair{got.down, want.down}, std::pair{got.epoch, want.epoch}}) {
                same = same && bits(a) == bits(b);
            }
            if (!same && ++mismatches <= 10) ADD_FAILURE() << "node " << map.lats[i] << ", " << map.lons[j];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
