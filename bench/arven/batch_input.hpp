// The batch benchmark's input: synthetic samples whose directions are the
// model's at random epochs (0..1900 AD) with up to 1.5 degrees of noise,
// a95 2.5 degrees, at random sites over the model's region.
#pragma once

#include <random>
#include <string>

#include "fieldwork/regional_model.hpp"

namespace arven_bench {

// A batch CSV table (header id,lat,lon,dec,inc,a95) of `count` samples,
// `per_site` consecutive samples at each site, the same for every run.
inline std::string batch_text(const arven::Model& model, int count, int per_site)
{
    std::mt19937 random(20261211);
    std::uniform_real_distribution<double> lat(36.0, 59.0), lon(-14.0, 29.0), epoch(0.0, 1900.0), noise(-1.5, 1.5);
    std::string text = "id,lat,lon,dec,inc,a95\n";
    double site_lat = 0.0, site_lon = 0.0;
    for (int i = 0; i < count; ++i) {
        if (i % per_site == 0) {
            site_lat = lat(random);
            site_lon = lon(random);
        }
        const double t = epoch(random);
        const arven::Site site = arven::make_site(site_lat, site_lon);
        const arven::Direction d = arven::direction_at(site, model.history().at(t), t);
        text.append("s").append(std::to_string(i)).append(",");
        text.append(std::to_string(site_lat)).append(",").append(std::to_string(site_lon)).append(",");
        text.append(std::to_string(d.dec + noise(random))).append(",");
        text.append(std::to_string(d.inc + noise(random))).append(",2.5\n");
    }
    return text;
}

}  // namespace arven_bench
