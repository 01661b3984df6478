// Writes the batch benchmark's input table to standard output, for timing
// `arven date --batch` by hand (scripts/bench-dating.sh).
// Usage: make_batch_input COUNT PER_SITE [COEFFICIENT_FILE]
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "batch_input.hpp"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: make_batch_input COUNT PER_SITE [COEFFICIENT_FILE]\n";
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const int per_site = std::atoi(argv[2]);
    if (count < 1 || per_site < 1) {
        std::cerr << "make_batch_input: COUNT and PER_SITE must be positive whole numbers\n";
        return 2;
    }
    try {
        const arven::Model model = arven::Model::load(argc == 4 ? argv[3] : ARVEN_BUNDLED_COEF);
        std::cout << arven_bench::batch_text(model, count, per_site);
    } catch (const std::exception& e) {
        std::cerr << "make_batch_input: " << e.what() << "\n";
        return 1;
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
