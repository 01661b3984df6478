/*
 * Keeps a fixed table of bundled models and looks them up by name. Each entry holds a name, the
 * files that make it up, a flag and a citation text, and each file is paired with a 64-digit
 * hexadecimal digest. The table is built once on first use, so every lookup shares it and the
 * references returned stay valid for the rest of the program. An unknown name throws the request
 * Error, and a separate helper joins the names in UNCERTAIN_GLOBAL_MODELS into one text.
 */
#include "request/bundled_models.hpp"

#include "request/error.hpp"
#include "request/model_choice.hpp"

namespace arven {
namespace {

// One citation text shared by the first two entries of the table.
const char* const CONSTABLE_2016 =
    "Constable, C., Korte, M. and Panovska, S. (2016), Earth and Planetary Science Letters 453, 78-86, "
    "doi:10.1016/j.epsl.2016.08.015; model data licensed CC-BY 4.0";

const std::vector<BundledModel>& models()
{
    // A function-local static is initialised exactly once, even with concurrent first calls. The
    // one-file entries name their file after the model and carry the flag false, while the
    // three-file entries carry it true.
    static const std::vector<BundledModel> all = {
        {"ARCH10k.1",
         {{"ARCH10k.1", "c4ad7ffae15fbea56eb532ac052b5f661824f480a1d6b85535ab1c03765aa6c3"}},
         false,
         CONSTABLE_2016},
        {"CALS10k.2",
         {{"CALS10k.2", "2696265282f68a7cbc05436b11fa79523c629d3611edc4cad157e95c02475608"}},
         false,
         CONSTABLE_2016},
        {"ArchKalmag14k.r",
         {{"archkalmag14k_t.dat", "4f502b3f7e6d0f3f85d68f458f07991ce304249f4a20a007fb421568a8dec5f6"},
          {"archkalmag14k_c.dat", "8a87f80a3b6beb01baf2ea128ead32c8ff28c5997f969fcfefb1d4e878fd5637"},
          {"archkalmag14k_ec.dat", "c2bd9e21a6a86f0d4be1b8e861156e87a5614c744c47e921ea2252496a4f1e10"}},
         true,
         "Schanner, M., Korte, M. and Holschneider, M. (2022), Journal of Geophysical Research: Solid Earth 127, "
         "doi:10.1029/2021JB023166"},
        {"SHA.DIF.14k",
         {{"shadif14k_t.dat", "65a55db1e18d4542b8044b7de1290ae8bd6be3427a1fc0a3a93a9d8c81d73692"},
          {"shadif14k_c.dat", "a497e3e32f6374d9439197192ae6ed13e33036f4e21734f3c4b0c372174e3baa"},
          {"shadif14k_ec.dat", "bc8e7850b900ad967ecb58f23cb59d75f3adc0dd0e509812b9616a6a81d51c18"}},
         true,
         "Pavon-Carrasco, F.J., Osete, M.L., Torta, J.M. and De Santis, A. (2014), Earth and Planetary Science "
         "Letters 388, 98-109, doi:10.1016/j.epsl.2013.11.046"},
        {"BIGMUDI4k.1",
         {{"bigmudi4k1_t.dat", "4ba0de01b4c4cafbcdf3c57b81d86a19d1f67c183a790b0fb377e62d67fcaa35"},
          {"bigmudi4k1_c.dat", "53bc493d131690606f404d09846636f894666a16cd4f508ae7e2ae6ef94077f6"},
          {"bigmudi4k1_ec.dat", "b8110ef2bee1540bd65ba89fb9cb3a7575c74b9fcedbf18f83ec60b911bf9dfb"}},
         true,
         "Arneitz, P., Egli, R., Leonhardt, R. and Fabian, K. (2019), Geophysical Research Letters 46, "
         "doi:10.1029/2019GL084166"},
        {"SHAWQ2k",
         {{"shawq2k_t.dat", "08415c1fcc4ee3d62e55365aa35a2c592eb7018f0639b6bc80218010f7a1dd5a"},
          {"shawq2k_c.dat", "459c76ee0f7d0693bc64a15b6de8ce2a729e0a9ba9e84b48ecca25eb895a12b5"},
          {"shawq2k_ec.dat", "e6a1ad8e861d3564f156fc7ff94778381a1ee18653fe25c969e254e5f899b8e5"}},
         true,
         "Campuzano, S.A., Gomez-Paccard, M., Pavon-Carrasco, F.J. and Osete, M.L. (2019), Earth and Planetary "
         "Science Letters 512, 17-26, doi:10.1016/j.epsl.2019.01.050"},
    };
    return all;
}

}  // namespace

const BundledModel& bundled_model(const std::string& name)
{
    // A linear scan in which the first entry whose name matches exactly and case-sensitively is
    // returned.
    for (const BundledModel& model : models()) {
        if (model.name == name) return model;
    }
    throw Error(name + " is not a bundled global model; expected " + model_names());
}

std::string uncertain_model_names()
{
    std::string names;
    // Each name after the first gets a ", " before it, so an empty list gives an empty text and
    // one name gives just that name.
    for (const char* name : UNCERTAIN_GLOBAL_MODELS) names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

}  // namespace arven
